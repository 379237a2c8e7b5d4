/*
 * Measures the database and then a folder on a worker thread, and passes each size on as a signal.
 * Start runs MeasureSizes inside a TWorkerRun. Terminate reaches it in two ways: the run's flag,
 * which MeasureSizes looks at between steps, and m_canceller, which both threads share and which
 * stops the statement in progress. DatabaseSizeTexts separately turns a size into the texts to
 * display.
 */
#include "size_calculator.h"

#include <documents/lookups/db_facts.h>
#include <foundation/core/work_control.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <ui/progress/worker_run.h>

#include <QSqlDatabase>

#include <cmath>
#include <optional>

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
    // A kind outside the table is treated like an entry of 0, as having no limit; the range check
    // must come before the indexing.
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

void MeasureSizes(const QString &folder, const TWorkControl &control,
                  TStatementCanceller *canceller, const std::function<void(qint64)> &database,
                  const std::function<void(qint64)> &files)
{
    if (control.CancelRequested())
        return;
    // Never the GUI thread's connection: QtSql connections belong to their thread.
    if (!DU() || DU()->Connection().isEmpty())
        throw Exception(u"Нет соединения с базой данных"_s);
    {
        // The false keeps this lookup from opening a closed connection. The block ends the handle
        // and the cancel scope before the folder is walked, which needs neither.
        const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
        std::optional<TStatementCancelScope> cancellable;
        if (canceller)
            cancellable.emplace(*canceller, db);
        const qint64 sizeMB = GetDatabaseSizeMB(db);
        if (control.CancelRequested())
            return;
        database(sizeMB);
    }
    const qint64 bytes = GetFolderSize(folder);
    // Rounds to the nearest unit: 1,499,999 bytes give 1 and 1,500,000 give 2. A cancel during the
    // walk drops the result.
    if (!control.CancelRequested())
        files(std::llround(double(bytes) / 1000000.0));
}

TSizeCalculator::TSizeCalculator(QString folder)
    : m_folder(std::move(folder))
{}

TSizeCalculator::~TSizeCalculator()
{
    Stop();
}

void TSizeCalculator::Start()
{
    // m_run stays set after the measurement has ended, so a second Start does nothing until Stop
    // has released it.
    if (m_run)
        return;
    m_run = std::make_unique<TWorkerRun>([this](TWorkControl &control) {
        MeasureSizes(
            m_folder, control, &m_canceller,
            [this](qint64 sizeMB) { Q_EMIT DatabaseSizeMeasured(sizeMB); },
            [this](qint64 sizeMB) { Q_EMIT FolderSizeMeasured(sizeMB); });
    });
    connect(m_run.get(), &TWorkerRun::Finished, this, &TSizeCalculator::finished);
    m_run->Start(QThread::LowPriority);
}

void TSizeCalculator::Terminate()
{
    // The flag first: a statement that starts after the cancel is not run at all.
    if (m_run)
        m_run->Cancel();
    m_canceller.Cancel();
}

void TSizeCalculator::Stop()
{
    Terminate();
    // Destroying the run waits for its thread; the cancel before it keeps that wait short.
    m_run.reset();
}

void TSizeCalculator::finished()
{
    // The worker's exception was kept by the run and is rethrown here only to get at its text.
    // Finished is emitted afterwards in either case.
    if (const std::exception_ptr failure = m_run->Failure()) {
        try {
            std::rethrow_exception(failure);
        } catch (const Exception &e) {
            WriteLog(u"Размер базы данных не измерен: "_s + e.Message());
        } catch (const std::exception &e) {
            WriteLog(u"Размер базы данных не измерен: "_s + QString::fromUtf8(e.what()));
        }
    }
    Q_EMIT Finished();
}

} // namespace tarn
