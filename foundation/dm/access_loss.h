#pragma once

#include <QString>

#include <exception>

namespace tarn {

// A program whose server login lost its access to the database (its user deleted, which takes
// the login's role out of the database's owner role, or a right revoked on the server): every
// statement on the program's tables is refused with "permission denied". That is not a fault of
// the program but the end of its work with the database: the clerk reads it in words, and what
// runs by itself stops.

// Whether error is such a refusal: an EDatabaseError with the server's code of "permission
// denied" (42501), or the server's refusal of the login itself (the deletion ended it), which a
// new connection of the program meets.
bool IsAccessLost(const std::exception &error);

// The words for the clerk: that his access to the database was closed, by his removal from the
// database's users when the server's catalog tells so (the login is no member of the role that
// owns the program's tables), and that what he typed stays in the windows but cannot be stored.
// The catalog is asked on the calling thread's connection outside a transaction only; when it
// cannot be asked, the words leave the cause out. Never throws.
QString AccessLostText();

// The same in a few words, for the status bar.
QString AccessLostStatusText();

} // namespace tarn
