#pragma once

namespace tarn {

// Program end: empties the temporary folder named by the setting TempDir, then frees the
// settings store (writing section "Params" back) and the program log (closing lines).
// A settings file that cannot be written is reported to the user; nothing here throws.
void ShutdownCleanup();

} // namespace tarn
