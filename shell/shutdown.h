#pragma once

namespace tarn {

// Program end, run by the program entry after the connection data module has ended: removes
// the files of the temporary file registry and this run's own temporary folder (never anything
// else in TempDir), then frees the settings store (writing section "Params" back) and the
// program log (closing lines). A settings file that cannot be written is reported to the user;
// nothing here throws.
void ShutdownCleanup();

} // namespace tarn
