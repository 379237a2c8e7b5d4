#pragma once

#include <QString>

namespace tarn {

class TLogViewerLines;

// Applies the pending update U of s_update_log: its stored file is written to a folder of its
// own below the setting TempDir, read by TUpdater and applied in one transaction; the row then
// becomes applied "Y" with the user and time. An update that needs a newer schema only warns
// and stays pending. A failure rolls everything back, marks the row "E" with the message,
// writes "Обновление не выполнено:" and the message to log, and is re-raised. The extracted
// file is removed in every case. log may be null (not owned). GUI thread; the caller holds the
// dictionary-update lock.
void ApplyDictionaryUpdate(int updateId, TLogViewerLines *log);

// Sets the foundation's schema-check hooks: the command-line dictionary update (TUpdater over
// the action log window, one transaction) and the depository facts of the data fix. Called
// once by the program entry before the login.
void RegisterSchemaCheckHooks();

} // namespace tarn
