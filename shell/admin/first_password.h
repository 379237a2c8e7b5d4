#pragma once

class QWidget;

namespace tarn {

// The step after a successful login on the file database: a user whose stored password is
// empty (a new database's administrator) sets one in the user editor's password panel before
// the program goes on. True when there was nothing to ask or the password was set; false when
// the user cancelled, which ends the program as a cancelled login does. Nothing is asked on
// the server database, which checks passwords itself, nor under automation. GUI thread, its
// data module; throws the database errors.
bool AskPasswordIfEmpty(QWidget *parent = nullptr);

} // namespace tarn
