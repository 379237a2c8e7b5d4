#pragma once

#include <QString>

namespace tarn {

// Two ways of keeping a password, for two purposes.
//
// The scramble (EncodePassword / DecodePassword) is reversible: it keeps passwords the program
// must hand on later (mail accounts, the crypto server) out of plain sight in the settings
// file. It is no protection against anyone who has the program. Its key is the setting
// PasswordKey; DefaultPasswordKey() when the setting is empty. Texts pass through Windows-1251,
// the code page of the settings file: a character outside it is scrambled as '?'.
//
// The user password hash (HashUserPassword / VerifyUserPassword) is one-way: table s_users keeps
// a salted PBKDF2-HMAC-SHA256 hash of each user's password, as
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
//
// All functions are thread-safe.

// The built-in scramble key: one lower-case Latin letter, one upper-case, four digits.
QString DefaultPasswordKey();
// Setting PasswordKey of the settings store, or DefaultPasswordKey() when it is empty or there
// is no store.
QString PasswordKey();

// Twice as long as plain: each byte becomes two characters, its high and low half each mixed
// with the next key character (the key repeats after its last character).
QString EncodePassword(const QString &plain);
// The reverse of EncodePassword with the same key. A last character without its pair is
// ignored.
QString DecodePassword(const QString &scrambled);

// A new hash of password (UTF-8) with a fresh random salt. Takes a noticeable fraction of a
// second on purpose. Throws Exception when the system cannot give random bytes.
QString HashUserPassword(const QString &password);
// True when password matches stored, compared in constant time. An empty stored value means
// that the user has no password: only the empty password matches. A stored value that is not
// a hash of the form above matches nothing.
bool VerifyUserPassword(const QString &password, const QString &stored);

} // namespace tarn
