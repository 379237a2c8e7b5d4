#pragma once

#include <foundation/connection/login_answer.h>

#include <QString>

#include <functional>
#include <optional>

namespace tarn {

// The start-up login: who the user is (the login dialog, the operating-system user, or the
// configured automation user), whether table s_users accepts them, and the session row in
// table user_activity. Runs on the GUI thread, on its data module's connection, right after the
// connection data module has opened it.
//
// Settings used: UserName, Password (never written back), UserID, ComputerName and ActivityID
// (this run only), NTAuthentication, AutomationUser.

// The login dialog: asked with what the connection opens (the database file, or the database
// and its server), the proposed name and whether "remember the name" starts checked; nothing
// on Cancel.
using TLoginPrompt = std::function<std::optional<TLoginAnswer>(
    const QString &databaseName, const QString &proposedName, bool rememberName)>;

// Installs the login dialog (the program entry; tests install a scripted one) and hands back
// the previous one. Without one, the login is cancelled.
TLoginPrompt SetLoginPrompt(TLoginPrompt prompt);

// Asks for name and password to databaseName (as TLoginPrompt) and puts them into settings
// UserName and Password; false when cancelled. Under automation no dialog is shown and the
// answer is true.
bool ShowLoginDialog(const QString &databaseName);

// The user of s_users to log in as under automation: setting AutomationUser, "admin" when empty.
QString AutomationUserName();

// Whether an active user of that code (matched without regard to case; the name is a bound
// value) exists and, on the file database, the password matches its hash. On the server the
// server has checked the password already; under automation no password is checked. Sets
// setting UserID when it passes. Throws the database errors.
bool CheckUser(const QString &userName, const QString &password);

// The whole check after the connection opened: the user (CheckUser with UserName and Password,
// or the automation user), no running copy of the program (RefuseRunningCopy), the session
// row, the schema version. A refusal or failure is shown here; false then (the session row may
// then be open: the caller closes it with LogoutUser).
bool LoginToDatabase();

// Whether another copy of the program runs for this user (setting UserID) on this computer:
// a session row of theirs left open whose process is alive, not this process. When so, the
// refusal is shown (and logged) and the answer is true; rows of ended processes are no
// obstacle. Throws the database errors and EOSError when the computer name cannot be read.
bool RefuseRunningCopy();

// Writes the session row with this process's id (its id from the insert itself into setting
// ActivityID) and closes the sessions this user left open on this computer, in one
// transaction. Throws the database errors (the transaction is then rolled back) and EOSError
// when the computer name cannot be read.
void RecordLogin();

// Closes this run's session row when there is one and the connection is open. Throws the
// database errors.
void LogoutUser();

} // namespace tarn
