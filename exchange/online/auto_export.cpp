/*
 * Runs one export turn at a time: it receives new documents, then works through the rows of
 * pg_exports that have status 'A'. Document rows are unpacked into new folders below the inbox,
 * and other rows are written as receipts below the engine's sent folder. A row set to 'D' is not
 * selected again, so the status column carries the progress from one turn to the next. Activation
 * prepares the folders, the receiver and the optional plug-in, and has to succeed before turns can
 * rely on them.
 */
#include "auto_export.h"

#include "auto_ie_engine.h"

#include <documents/filestore/file_store.h>
#include <documents/services/flasher_services.h>
#include <documents/store/tranzit_doc_rows.h>
#include <exchange/dictionary/auto_ie_exception.h>
#include <exchange/incoming/order_receiver.h>
#include <foundation/core/program_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <xml/checks/registrar_doc_errors.h>
#include <xml/print/tranzit_print_view.h>

#include <QDir>
#include <QLibrary>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kPluginEntry[] = u"MessageDownloaded";

TAutoExport::TAutoExport(TExchangerEventsWaiter *window, TAutoIEEngine &engine)
    : TOnlineReceiver(window)
    , m_engine(engine)
{
    AutoExport = true;
}

TAutoExport::~TAutoExport()
{
    if (m_plugin)
        m_plugin->unload();
}

QString TAutoExport::Name() const
{
    return u"TAutoExport"_s;
}

void TAutoExport::SetInboxFolder(const QString &folder)
{
    const QString value = WithTrailingSlash(folder);
    // Compared after the slash is added, so "/out" and "/out/" count as the same folder and do not
    // stop the exchanger.
    if (value == m_inbox)
        return;
    SetActive(false);
    m_inbox = value;
}

void TAutoExport::SetPluginName(const QString &name)
{
    if (name == m_pluginName)
        return;
    SetActive(false);
    m_pluginName = name;
}

void TAutoExport::Activate()
{
    TOnlineReceiver::Activate();
    m_engine.CheckFolders();
    TOrderReceiver *receiver = nullptr;
    try {
        // A refusal from the receiver's choice is turned into the exchange's own exception;
        // exceptions of other types pass through unchanged.
        receiver = &ActiveReceiver();
    } catch (const ERefusal &) {
        throw AutoIEException(u"Не указан способ получения документов из ЖВТ"_s);
    }
    if (!receiver->Initialize())
        throw AutoIEException(u"Не удалось подготовить способ получения документов из ЖВТ"_s);
    loadPlugin();
    if (!QDir().mkpath(m_inbox))
        throw AutoIEException(
            u"Не удалось создать папку для исходящих документов\r«%1»"_s.arg(m_inbox));
}

void TAutoExport::Deactivate()
{
    // The library stays loaded while the exchanger lives; a new activation loads it again.
    m_entry = nullptr;
    // The entry pointer leads into the library's code, so it is cleared before the library is
    // unloaded. Destroying a QLibrary does not unload it, hence the explicit call.
    if (m_plugin)
        m_plugin->unload();
    m_plugin.reset();
}

void TAutoExport::loadPlugin()
{
    // Drops the plug-in of an earlier activation, so an empty name or a failed load leaves
    // PluginLoaded() false.
    Deactivate();
    if (m_pluginName.isEmpty())
        return;
    // A bare name of a library in the program folder: a stored path or a name the loader
    // would look up elsewhere never loads code from outside the installation.
    const bool bare = PlainFileName(m_pluginName) == m_pluginName;
    auto plugin = std::make_unique<QLibrary>(ProgramDir() + u'/' + m_pluginName);
    // The name test comes first and short-circuits: with "sub/x" load() is not called at all.
    if (!bare || !plugin->load())
        throw AutoIEException(u"Ошибка загрузки внешнего модуля (%1)"_s.arg(m_pluginName));
    m_entry = plugin->resolve(QString::fromUtf16(kPluginEntry).toLatin1().constData());
    if (!m_entry) {
        // m_plugin is not set yet, so neither Deactivate nor the destructor would unload this
        // library.
        plugin->unload();
        throw AutoIEException(u"Не найдена точка входа %1 во внешнем модуле %2"_s.arg(
            QString::fromUtf16(kPluginEntry), m_pluginName));
    }
    m_plugin = std::move(plugin);
}

void TAutoExport::ExecuteEx()
{
    TExchangerEvents &events = Events();
    events.DoText(Name(), u"TAutoExport.ExecuteEx: begin"_s);
    // Receiving runs before the semaphore is taken and outside the try block, so its exceptions
    // leave this method. If the semaphore is not obtained, the export is skipped and the queue
    // waits for a later turn.
    TOnlineReceiver::ExecuteEx();
    {
        const TSemaphoreHold semaphore(m_engine);
        if (semaphore.Held()) {
            try {
                // An exception ends the whole pass, not just one row; the rows not reached keep
                // status 'A' and are read again next time.
                exportQueue();
            } catch (const std::exception &e) {
                const auto *own = dynamic_cast<const Exception *>(&e);
                // The hook hands the flashing to the GUI thread.
                if (const auto &flash = FlasherServices().StartAppFlasher)
                    flash(false);
                events.DoError(Name(), u"%1: %2"_s.arg(own ? own->ClassName() : u"Exception"_s,
                                                      QString::fromUtf8(e.what())));
            }
        }
    }
    events.DoText(Name(), u"TAutoExport.ExecuteEx: end"_s);
}

void TAutoExport::exportQueue()
{
    struct TRow
    {
        int DocId;
        QString MesType;
        qint64 FileId;
    };
    std::vector<TRow> rows;
    {
        // The rows are copied out and the slot's scope ends before the export starts, because the
        // loop below opens slots of its own and updates the same table.
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(u"select doc_id, mes_type, file_id from pg_exports "
                                     "where status = 'A' order by doc_id"_s);
        for (query.First(); !query.Eof(); query.Next())
            rows.push_back({query.GetInt(u"doc_id"_s), query.GetStr(u"mes_type"_s),
                            query.GetValue(u"file_id"_s).toLongLong()});
    }
    TExchangerEvents &events = Events();
    events.DoText(Name(), u"Prepare process: PackagesCount=%1"_s.arg(rows.size()));
    for (const TRow &row : rows) {
        events.DoText(Name(), u"Begin process doc, doc_id=%1, MesType=%2"_s.arg(row.DocId)
                                  .arg(row.MesType));
        if (row.MesType == u"DOC"_s) {
            // No markDone here: the row keeps status 'A', and the loop goes on with the next one.
            if (!exportDocument(row.DocId))
                continue;
        } else {
            exportReceipt(row.DocId, row.MesType, row.FileId);
        }
        // Marked after the files are written, so a document whose export throws stays queued
        // instead of being lost.
        markDone(row.DocId, row.MesType);
        events.DoText(Name(), u"Mark package processed"_s);
    }
}

void TAutoExport::markDone(int docId, const QString &mesType)
{
    // Both columns are needed: a document and a receipt may be queued under the same doc_id, and
    // finishing one must not finish the other.
    ExecSQLFmt(u"update pg_exports set status = 'D' where doc_id = :doc and mes_type = :type"_s,
               {{u"doc"_s, docId}, {u"type"_s, mesType}});
}

void TAutoExport::exportReceipt(int docId, const QString &mesType, qint64 fileId)
{
    QString folder;
    bool imported = false;
    {
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(u"select folder_name from pg_imports where doc_id = :doc"_s,
                                   {{u"doc"_s, docId}});
        imported = !row.Eof();
        if (imported)
            folder = row.GetStr(u"folder_name"_s);
    }
    if (!imported) {
        const QString text = u"Пришла квитанция о получении документа, который не найден в "
                             "списке импортированных документов"_s;
        TRegistrarDocErrors errors;
        errors.AddError(text, 2, 1);
        errors.SaveToDB(GetCurrentTranzitDocId(docId));
        // Marked before the file is written, so a throw further down does not bring the same
        // refusal back on the next turn.
        markDone(docId, mesType);
        Events().DoError(Name(), text);
    } else if (PlainFileName(folder) != folder) {
        // The folder is one of SENT's own: a stored name that leads elsewhere is not followed.
        Events().DoError(Name(), u"Недопустимое имя папки «%1» в списке импортированных "
                                 "документов"_s.arg(folder));
        folder.clear();
    }
    // The folder "A12" gives "A12/" below the sent folder; an empty one gives the sent folder
    // itself.
    const QString target = m_engine.SentFolder() + (folder.isEmpty() ? QString() : folder + u'/');
    if (!QDir().mkpath(target))
        throw AutoIEException(u"Не удалось создать папку «%1»"_s.arg(target));
    const QString file =
        target + (mesType == u"REC_ACK"_s ? u"Received.xml"_s : u"ReceivedQVT.xml"_s);
    ExtractStoredFile(fileId, file, true, true);
    Events().DoText(Name(), u"Copy receipt to %1"_s.arg(file));
}

bool TAutoExport::exportDocument(int docId)
{
    // Document 57 asks for a folder named after "57" below the inbox; an empty result means that
    // none could be made.
    const QString folder = MakeUniqueFolder(m_inbox, QString::number(docId));
    if (folder.isEmpty()) {
        Events().DoError(Name(), u"Не удалось создать папку для выгрузки документа («%1»)"_s.arg(
                                     m_inbox + QString::number(docId)));
        return false;
    }
    ExtractImportPackageFiles(docId, folder);
    // Placed beside the unpacked files; the name is appended directly, so the folder has to end
    // with a slash.
    SaveRegistrarDocErrors(docId, folder + u"Error.XML"_s, {}, false);
    Events().DoText(Name(), u"Copying document to %1"_s.arg(folder));
    return true;
}

} // namespace tarn
