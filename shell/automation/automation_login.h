#pragma once

namespace tarn {

class TDm;

// The login of a program the automation bus started: the connection data module's start-up
// (connection, the configured automation user, session row, schema check, session lock) with
// nothing shown: what it would show goes to the program log. On failure setting UserID is
// emptied, so the next automation call tries again, and Exception is thrown with what the
// login would have shown. GUI thread.
void LoginForAutomation(TDm &dm);

} // namespace tarn
