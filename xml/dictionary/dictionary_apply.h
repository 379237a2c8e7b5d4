#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace tarn {

class Exception;
class TLogViewerLines;
class TUpdater;

// The pending update U of s_update_log applied in two steps, so that the user is asked on the
// GUI thread and the long work may run on a worker. Prepare, on the thread that asks: the stored
// file written to a folder of its own below the setting TempDir, read by TUpdater, and the
// user's questions; false when the update needs a newer schema (the user was warned; it stays
// pending). Apply, after a true Prepare, on any thread with a data module: the tables and the
// row's applied "Y" with the user and time in one transaction. A failure of either rolls back,
// marks the row "E" with the message, writes "Обновление не выполнено:" and the message to log,
// and is re-raised. The extracted file is removed in every case. log may be null (not owned);
// it is written from the thread of each step. The caller holds the dictionary-update lock.
class TDictionaryUpdateRun final
{
public:
    TDictionaryUpdateRun(int updateId, TLogViewerLines *log);
    ~TDictionaryUpdateRun();
    Q_DISABLE_COPY_MOVE(TDictionaryUpdateRun)

    bool Prepare();
    void Apply();

private:
    [[noreturn]] void fail(const Exception &error);

    int m_updateId;
    TLogViewerLines *m_log; // not owned
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TUpdater> m_updater;
    bool m_prepared = false;
};

// Both steps of TDictionaryUpdateRun on the calling thread.
void ApplyDictionaryUpdate(int updateId, TLogViewerLines *log);

// Sets the foundation's schema-check hooks: the command-line dictionary update (TUpdater over
// the action log window, one transaction) and the depository facts of the data fix. Called
// once by the program entry before the login.
void RegisterSchemaCheckHooks();

} // namespace tarn
