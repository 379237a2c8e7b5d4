#include "size_calculator.h"

#include <documents/lookups/db_facts.h>
#include <foundation/connection/worker_data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QThread>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString SizeMBText(qint64 sizeMB)
{
    return u"%1 MБ"_s.arg(sizeMB);
}

TDatabaseSizeTexts DatabaseSizeTexts(int serverKind, qint64 sizeMB)
{
    TDatabaseSizeTexts texts;
    texts.Size = SizeMBText(sizeMB);
    const bool known = serverKind >= 0 && serverKind < int(DBSizeWarningsMB.size());
    const int maximum = known ? DBSizeWarningsMB[size_t(serverKind)] : 0;
    if (maximum == 0) {
        texts.Maximum = u"Не ограничен"_s;
        return texts;
    }
    texts.Maximum = SizeMBText(maximum);
    texts.Reached = sizeMB >= maximum;
    return texts;
}

TSizeCalculator::TSizeCalculator(QString source, QString folder)
    : m_source(std::move(source))
    , m_folder(std::move(folder))
{}

TSizeCalculator::~TSizeCalculator()
{
    Stop();
}

void TSizeCalculator::Start()
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] { execute(); }));
    m_thread->start(QThread::LowPriority);
}

void TSizeCalculator::Terminate()
{
    // The flag first: a statement that starts after the cancel is not run at all.
    m_terminated.store(true);
    m_canceller.Cancel();
}

void TSizeCalculator::Stop()
{
    Terminate();
    if (m_thread)
        m_thread->wait();
}

void TSizeCalculator::execute()
{
    try {
        measure();
    } catch (const Exception &e) {
        WriteLog(u"Размер базы данных не измерен: "_s + e.Message());
    } catch (const std::exception &e) {
        WriteLog(u"Размер базы данных не измерен: "_s + QString::fromUtf8(e.what()));
    }
    Q_EMIT Finished();
}

void TSizeCalculator::measure()
{
    if (m_terminated.load())
        return;
    {
        // Never the GUI thread's connection: QtSql connections belong to their thread.
        const TWorkerDataModule dataModule(m_source);
        if (dataModule.Connection().isEmpty())
            throw Exception(u"Нет соединения с базой данных"_s);
        const QSqlDatabase db = QSqlDatabase::database(dataModule.Connection(), false);
        const TStatementCancelScope cancellable(m_canceller, db);
        const qint64 sizeMB = GetDatabaseSizeMB(db);
        if (m_terminated.load())
            return;
        Q_EMIT DatabaseSizeMeasured(sizeMB);
    }
    if (m_terminated.load())
        return;
    const qint64 bytes = GetFolderSize(m_folder);
    if (!m_terminated.load())
        Q_EMIT FolderSizeMeasured(std::llround(double(bytes) / 1000000.0));
}

} // namespace tarn
