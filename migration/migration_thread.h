#pragma once

#include "migration_run.h"

#include <foundation/db/statement_cancel.h>

#include <QThread>

namespace tarn {

// Runs a TMigrationRun on a thread of its own, so the window keeps answering; its progress lines
// reach the window by queued signals. Finished carries the outcome.
class TMigrationThread final : public QThread
{
    Q_OBJECT
public:
    explicit TMigrationThread(TMigrationOptions options, QObject *parent = nullptr);

    bool Succeeded() const { return m_succeeded; }
    const QString &ErrorText() const { return m_error; }
    int FileErrors() const { return m_fileErrors; }
    const QStringList &UsersWithAccess() const { return m_usersWithAccess; }
    const QStringList &ProgramUserCodes() const { return m_programUserCodes; }
    const QStringList &FormerUsers() const { return m_formerUsers; }
    // Asks the run to stop (any thread): it ends at its next row or step with
    // MigrationCancelledText(), its transaction rolled back; Finished follows as for a failure.
    void Cancel() { requestInterruption(); }
    // Cancels the run and waits for the thread's end, a wait of the run on a server that does
    // not answer ended meanwhile (the cancel request, then the cut: TRunServerWaits), so that the
    // window closing waits a few seconds at most, whatever the server does.
    void Join()
    {
        Cancel();
        m_waits.EndAndJoin(*this);
    }
    // Whether the run ended because Cancel was asked.
    bool Cancelled() const { return !m_succeeded && m_error == MigrationCancelledText(); }

Q_SIGNALS:
    void LogLine(const QString &text);
    void ReplaceLastLine(const QString &text);

protected:
    void run() override;

private:
    TMigrationOptions m_options;
    TRunServerWaits m_waits; // every wait of the run on the server
    bool m_succeeded = false;
    QString m_error;
    int m_fileErrors = 0;
    QStringList m_usersWithAccess;
    QStringList m_programUserCodes;
    QStringList m_formerUsers;
};

} // namespace tarn
