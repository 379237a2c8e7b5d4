#include "migration_thread.h"

namespace tarn {

TMigrationThread::TMigrationThread(TMigrationOptions options, QObject *parent)
    : QThread(parent)
    , m_options(std::move(options))
{}

void TMigrationThread::run()
{
    // First in and last out: every wait of the run on the server is one Join may end.
    const TRunServerWaits::TScope waits(m_waits);
    TMigrationRun migration(m_options);
    // The run lives on this thread; its lines are passed on, queued to the receivers' threads.
    connect(&migration, &TMigrationRun::LogLine, this, &TMigrationThread::LogLine,
            Qt::DirectConnection);
    connect(&migration, &TMigrationRun::ReplaceLastLine, this, &TMigrationThread::ReplaceLastLine,
            Qt::DirectConnection);
    m_succeeded = migration.Run();
    m_error = migration.ErrorText();
    m_fileErrors = migration.FileErrors();
    m_usersWithAccess = migration.UsersWithAccess();
    m_programUserCodes = migration.ProgramUserCodes();
    m_formerUsers = migration.FormerUsers();
}

} // namespace tarn
