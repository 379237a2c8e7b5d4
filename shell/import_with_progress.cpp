/*
 * Imports the files a user chose along two paths: stretches of XML and DBF documents run through
 * TDocFileImport on a worker, and packages go one at a time through a receive run.
 * ImportDocumentFiles alternates between them, and the position kept in the import object lets
 * each new run resume at the next file. Failures come back as text, which leads to a question or,
 * at the last file, to an exception.
 */
#include "import_with_progress.h"

#include <documents/dbf/dbf_order_loader.h>
#include <documents/lookups/order_fillers.h>
#include <documents/services/flasher_services.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/package_processor.h>
#include <exchange/incoming/receive_run.h>
#include <foundation/core/work_control.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>
#include <ui/forms/wait_cursor.h>
#include <ui/progress/progress_runner.h>
#include <xml/document_loader.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString importFailureText(const QString &fileName, const QString &reason)
{
    return u"Не удалось загрузить документ [%1] \r%2"_s.arg(fileName, reason);
}

bool IsPackageFile(const QString &fileName)
{
    return IsIncomingPackageName(QFileInfo(fileName).fileName());
}

TDocFileImport::TDocFileImport(QStringList files)
    : m_files(std::move(files))
{}

bool IsOrderDbfFile(const QString &fileName)
{
    // suffix() takes what follows the last dot, so "orders.01.DBF" counts as a DBF file.
    return QFileInfo(fileName).suffix().compare(u"dbf"_s, Qt::CaseInsensitive) == 0;
}

// The action log window lives on the GUI thread: a load on a worker hands its lines there (the
// GUI thread keeps serving events behind the progress window).
static TOrderLoadLog importLoadLog()
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return ActionLogOfLoad();
    QObject *gui = QCoreApplication::instance();
    return {[gui] { QMetaObject::invokeMethod(gui, [] { ClearLogViewer(); }, Qt::QueuedConnection); },
            [gui](const QString &line) {
                // The line is captured by value: the queued call runs later, when the loader's
                // string may be gone.
                QMetaObject::invokeMethod(gui, [line] { ShowLogLine(line); }, Qt::QueuedConnection);
            }};
}

// The loaders write the documents under a savepoint of this transaction, the fillers their
// summary columns; a failure of either takes back all of the file.
QList<int> ImportDocumentsOfFile(const QString &fileName, bool checkDuplicates)
{
    TTransactionScope transaction;
    // Only the XML loader takes checkDuplicates; for a DBF file the flag has no effect.
    const QList<int> docIds = IsOrderDbfFile(fileName)
                                  ? LoadOrdersFromDBF(fileName, importLoadLog())
                                  : QList<int>{LoadDocumentFromXML(fileName, checkDuplicates)};
    for (const int docId : docIds)
        GetFillFieldsForOrderList().FillFields(docId);
    transaction.Commit();
    return docIds;
}

int ImportDocumentFile(const QString &fileName, bool checkDuplicates)
{
    const QList<int> docIds = ImportDocumentsOfFile(fileName, checkDuplicates);
    // Only the DBF branch can give an empty list, as the XML branch puts its one id in. The
    // transaction is already committed by now.
    if (docIds.isEmpty())
        throw EInfoException(u"Из файла не загружено ни одного поручения"_s);
    return docIds.last();
}

QList<int> TDocFileImport::importOne(const QString &fileName)
{
    // A file of another kind is a failure the user hears of, not a file silently passed over.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix != u"xml"_s && suffix != u"dbf"_s)
        throw EInfoException(
            u"Файлы такого типа не загружаются: выберите документы XML или DBF либо пакеты ZIP "
                "или CRY."_s);
    return ImportDocumentsOfFile(fileName, true);
}

void TDocFileImport::Run(TWorkControl &control)
{
    // Cleared for each run, so that a resumed run is not taken for failed because of the one
    // before.
    m_failure.clear();
    const qsizetype count = m_files.size();
    while (!AtEnd() && !IsPackageFile(Current()) && !control.CancelRequested()) {
        const QString fileName = Current();
        const qsizetype index = m_next;
        // The percentage is rounded up from the files already done: with three files it reports 0,
        // 34 and 67.
        control.Report(int((index * 100 + count - 1) / count),
                       u"Загрузка документа %1 из %2"_s.arg(index + 1).arg(count));
        // Advanced before the load, so that a file that throws is not tried again and AtEnd()
        // already tells whether it was the last.
        ++m_next;
        try {
            m_imported.append(importOne(fileName));
        } catch (const Exception &error) {
            m_failure = importFailureText(fileName, error.Message());
            return;
        } catch (const std::exception &error) {
            m_failure = importFailureText(fileName, QString::fromLocal8Bit(error.what()));
            return;
        }
    }
}

// A package the user chose is received as from the exchange folder, by a run of its own.
static bool receivePackageFile(const QString &fileName)
{
    TFileReceiver receiver(fileName);
    TReceiveRun run(receiver);
    {
        // The block ends the wait cursor before the progress window opens.
        const TWaitCursor wait;
        // Nothing to run is not a cancel: the caller goes on with the next file.
        if (!run.Prepare())
            return false;
    }
    const bool cancelled = RunWithProgress(
        u"Прием документов"_s, [&run](TWorkControl &control) { run.Run(&control); });
    // Reported after a cancel too, for what was received until then.
    run.Report();
    return cancelled;
}

// A failure before the last file: flash, and ask whether to go on.
static bool continueAfterFailure(const QString &failure)
{
    const TFlasherServices &flasher = FlasherServices();
    if (flasher.StartAppFlasher)
        flasher.StartAppFlasher(true);
    const bool goOn = LogMsgBox(failure + u"\rПродолжить загрузку остальных документов?"_s,
                                nullptr, MB_YESNO | MB_ICONWARNING) == IDYES;
    if (flasher.StopAppFlasher)
        flasher.StopAppFlasher();
    return goOn;
}

QList<int> ImportDocumentFiles(const QStringList &files)
{
    TDocFileImport import(files);
    while (!import.AtEnd()) {
        bool cancelled = false;
        QString failure;
        if (IsPackageFile(import.Current())) {
            // Name and step are taken before the receive, so that a package that throws is already
            // behind the position tested below.
            const QString fileName = import.Current();
            import.Skip();
            try {
                cancelled = receivePackageFile(fileName);
            } catch (const Exception &error) {
                failure = importFailureText(fileName, error.Message());
            }
        } else {
            cancelled = RunWithProgress(u"Загрузка документов"_s,
                                        [&import](TWorkControl &control) { import.Run(control); });
            failure = import.FailureText();
        }
        if (!failure.isEmpty()) {
            // With no file left there is nothing to ask. Documents of earlier files stay
            // committed, though their ids are not returned.
            if (import.AtEnd())
                throw EInfoException(failure);
            if (!continueAfterFailure(failure))
                break;
            // After a Yes the cancel flag is not looked at; the loop takes the next file.
            continue;
        }
        if (cancelled)
            break;
    }
    return import.Imported();
}

} // namespace tarn
