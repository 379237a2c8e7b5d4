/*
 * Keeps passwords in two unrelated ways. The reversible pair works on Windows-1251 bytes and a
 * repeating key, which both directions fetch anew, so a text decodes correctly only while the key
 * setting is unchanged. The one-way pair shares a PBKDF2 helper: hashing writes the iteration
 * count and salt beside the result, and verifying derives again from those stored values and
 * compares.
 */
#include "password.h"

#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Current advice for PBKDF2-HMAC-SHA256; stored with every hash, so it can grow without
// invalidating the hashes made before.
static constexpr int kPwIterations = 600000;
static constexpr int kPwSaltBytes = 16;
// This is the full output of SHA-256, so PBKDF2 computes a single block per hash.
static constexpr int kPwHashBytes = 32;
// Stored hashes shorter than this are too weak to accept, longer ones are no hash of ours.
static constexpr int kPwMinHashBytes = 16;
static constexpr int kPwMaxHashBytes = 64;
// A stored count above this is refused rather than computed: the column is not trusted to
// hold a value that would keep the login busy for minutes.
static constexpr int kPwMaxIterations = 10000000;

QString DefaultPasswordKey()
{
    return u"kR3907"_s;
}

QString PasswordKey()
{
    if (const TTARNParamStore *settings = SettingsStore()) {
        const QString key = settings->GetStr(u"PasswordKey"_s);
        // An empty setting must not get through: the scrambling loops take an index modulo the
        // key's length.
        if (!key.isEmpty())
            return key;
    }
    return DefaultPasswordKey();
}

QString EncodePassword(const QString &plain)
{
    const QByteArray bytes = ToWin1251(plain);
    const QByteArray key = ToWin1251(PasswordKey());
    QByteArray scrambled;
    scrambled.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = uchar(bytes.at(i));
        const auto k = uchar(key.at(i % key.size()));
        // Adding 32 wraps within a byte, and decoding subtracts it the same way. For 'A' (0x41)
        // and key character '0' (0x30), the halves 4 and 1 become 0x34 and 0x31, then 0x54 and
        // 0x51, giving "TQ".
        scrambled.append(char(uchar(((c >> 4) ^ k) + 32)));
        scrambled.append(char(uchar(((c & 15) ^ k) + 32)));
    }
    return FromWin1251(scrambled);
}

QString DecodePassword(const QString &scrambled)
{
    const QByteArray bytes = ToWin1251(scrambled);
    const QByteArray key = ToWin1251(PasswordKey());
    QByteArray plain;
    plain.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        // Two scrambled bytes share one key character, hence i / 2. "TQ" with '0' gives back 4 and
        // 1, and (4 << 4) + 1 is 0x41.
        const auto k = uchar(key.at((i / 2) % key.size()));
        const auto high = uchar(k ^ uchar(uchar(bytes.at(i)) - 32));
        const auto low = uchar(k ^ uchar(uchar(bytes.at(i + 1)) - 32));
        plain.append(char(uchar((high << 4) + low)));
    }
    return FromWin1251(plain);
}

// ---- the user password hash ---------------------------------------------------------------------

static QByteArray pwDerive(QByteArray password, const QByteArray &salt, int iterations, int length)
{
    QByteArray derived(length, Qt::Uninitialized);
    const int result = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                         reinterpret_cast<const unsigned char *>(salt.constData()),
                                         int(salt.size()), iterations, EVP_sha256(), length,
                                         reinterpret_cast<unsigned char *>(derived.data()));
    // The password comes by value so that this UTF-8 copy can be wiped, and it is wiped before the
    // result is tested, so the throwing path clears it too.
    OPENSSL_cleanse(password.data(), size_t(password.size()));
    if (result != 1)
        throw Exception(u"Не удалось вычислить хеш пароля"_s);
    return derived;
}

QString HashUserPassword(const QString &password)
{
    QByteArray salt(kPwSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1)
        throw Exception(u"Не удалось получить случайные данные для хеша пароля"_s);
    const QByteArray hash = pwDerive(password.toUtf8(), salt, kPwIterations, kPwHashBytes);
    // '$' is not in the base64 alphabet, so splitting on it gives four parts. With the present
    // constants the text has 14 + 7 + 24 + 1 + 44 = 90 characters.
    return u"pbkdf2-sha256$%1$%2$%3"_s.arg(kPwIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

static QByteArray pwFromBase64(const QString &text)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Malformed base64 comes back empty, which VerifyUserPassword refuses both as a salt and as a
    // hash.
    return decoded ? *decoded : QByteArray();
}

bool VerifyUserPassword(const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return password.isEmpty();
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != u"pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    const QByteArray salt = pwFromBase64(parts.at(2));
    const QByteArray expected = pwFromBase64(parts.at(3));
    // The limits must be tested before deriving, since the count sets the running time and the
    // hash size becomes the output length.
    if (!ok || iterations < 1 || iterations > kPwMaxIterations || salt.isEmpty() ||
        expected.size() < kPwMinHashBytes || expected.size() > kPwMaxHashBytes)
        return false;
    const QByteArray derived = pwDerive(password.toUtf8(), salt, iterations, int(expected.size()));
    return CRYPTO_memcmp(derived.constData(), expected.constData(), size_t(expected.size())) == 0;
}

} // namespace tarn
