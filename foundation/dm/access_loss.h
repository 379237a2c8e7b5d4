#pragma once

#include <QString>

#include <exception>

namespace tarn {

class Exception;

// A program whose server login lost its access to the database (its user deleted, which takes
// the login's role out of the database's owner role): every statement on the program's tables is
// refused with "permission denied". That is not a fault of the program but the end of its work
// with the database: the clerk reads it in words, and what runs by itself stops. A refusal of one
// table, sequence or function (a right revoked on the server by hand) is no such end: it is said
// as the refusal it is, and the program goes on.

// Whether error is the server's refusal: an EDatabaseError with the server's code of "permission
// denied" (42501), or its refusal of the login itself, which a new connection of a program whose
// user was deleted meets. Wrappers on the way to the window pass such an error on as it is, for
// the window to decide what it means (IsAccessLost).
bool IsAccessRefusal(const std::exception &error);

// Whether error means that the login lost its access to the database: the server refuses the
// login, or it refused a right and the catalog says that the login is no longer a user of the
// database (no member of the role that owns the program's tables). The catalog is asked on the
// calling thread's connection outside a transaction only; when it cannot be asked, the refusal is
// no loss. Never throws.
bool IsAccessLost(const std::exception &error);

// The words for the clerk: that his access to the database was closed, by his removal from the
// database's users when the server's catalog tells so, and that what he typed stays in the
// windows but cannot be stored. The catalog is asked as IsAccessLost asks it; when it cannot be
// asked, the words leave the cause out. Never throws.
QString AccessLostText();

// The same in a few words, for the status bar.
QString AccessLostStatusText();

// The words for a refusal that is no loss of access (IsAccessRefusal, not IsAccessLost): the
// server's own, which name the table, sequence or function, and that the action was not done.
QString AccessRefusalText(const Exception &error);

} // namespace tarn
