/*
 * Loads documents from the outbox subfolders into the database, takes them through checking and
 * signing, sends them and clears their folders away. ExecuteEx does this under the engine's
 * semaphore: GetFileList fills m_items, loadItem handles an item in one transaction, sendItem runs
 * after the commit, and MoveProcessedDocsToSentFolder ends the run. The item's State links the
 * steps, since sending and the move to SENT both look for "SEND". A folder that cannot be read or
 * loaded goes to ReportFolderError, and the run continues with the next item.
 */
#include "auto_import.h"

#include "auto_ie_engine.h"
#include "auto_ie_params.h"

#include <documents/filestore/file_store.h>
#include <documents/manager/doc_numbers.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <documents/store/document_collection.h>
#include <documents/store/tranzit_doc_rows.h>
#include <documents/lookups/system_params.h>
#include <exchange/dictionary/auto_ie_exception.h>
#include <exchange/dictionary/update_xml_preparer.h>
#include <exchange/outgoing/order_sender.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <foundation/system/system_info.h>
#include <xml/document_loader.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kCoveringLetter[] = u"winf.xml";
static constexpr int kTranzitDescriptor = 57;

static bool isTranzitType(const QString &docType)
{
    return docType.compare(u"TRZT"_s, Qt::CaseInsensitive) == 0;
}

// The folder's own name (its last part).
static QString folderName(const QString &folder)
{
    // cleanPath drops the trailing slash first; for "out/A/" fileName alone would return an empty
    // name instead of "A".
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

// Leaves the reason of a refusal beside the rejected files, with the local time at which it was
// written. The folder must already exist.
void WriteErrorXml(const QString &folder, const QString &text)
{
    TXMLDocHelper doc;
    doc.NewDocument(u"error"_s, false, false);
    const TXMLNode root = doc.GetDocumentElement();
    doc.AppendElement(root, u"time"_s)
        .SetText(QDateTime::currentDateTime().toString(u"dd.MM.yyyy hh:mm:ss"_s));
    doc.AppendElement(root, u"description"_s).SetText(text);
    doc.SaveToFile(WithTrailingSlash(folder) + u"error.xml"_s);
}

TAutoImport::TAutoImport(TExchangerEventsWaiter *window, TAutoImportParts parts,
                         TAutoIEEngine &engine)
    : TOnlineSender(window)
    , m_parts(std::move(parts))
    , m_engine(engine)
{}

QString TAutoImport::Name() const
{
    return u"TAutoImport"_s;
}

// Names are compared after normalising, so "out" and "out/" count as the same folder and leave a
// running import alone. A real change deactivates first, so that the next Activate creates the new
// folder.
void TAutoImport::SetOutboxFolder(const QString &folder)
{
    const QString value = WithTrailingSlash(folder);
    if (value == m_outbox)
        return;
    SetActive(false);
    m_outbox = value;
}

// Makes the target folders before the outbox, so a run does not start without a place for its
// results. A folder that cannot be made ends the activation with an AutoIEException.
void TAutoImport::Activate()
{
    TOnlineSender::Activate();
    m_engine.CheckFolders();
    if (!QDir().mkpath(m_outbox))
        throw AutoIEException(
            u"Не удалось создать папку для входящих документов\r«%1»"_s.arg(m_outbox));
}

void TAutoImport::ExecuteEx()
{
    TExchangerEvents &events = Events();
    events.DoText(Name(), u"TAutoImport.ExecuteEx: begin"_s);
    TOnlineSender::ExecuteEx();
    {
        // The inner block bounds the lock: it is let go of before the closing log line, also when
        // an exception leaves the block. When the lock was not obtained, the folders stay
        // untouched in this run.
        const TSemaphoreHold semaphore(m_engine);
        if (semaphore.Held()) {
            GetFileList();
            events.DoText(Name(), u"GetFileList: DocsCount = %1"_s.arg(m_items.size()));
            int sent = 0;
            for (TDocItem &item : m_items) {
                try {
                    loadItem(item);
                } catch (const std::exception &e) {
                    const QString message = QString::fromUtf8(e.what());
                    // ShiftToDesiredState may have set State before the failure, even to "SEND" if
                    // the commit itself threw. Clearing it keeps the item out of the move to SENT.
                    item.State.clear();
                    ReportFolderError(item.Folder(), u' ' + message);
                    events.DoText(Name(), u"Exception: "_s + message);
                    continue;
                }
                // The count covers documents that have left SEND, not the loaded ones: three
                // loaded with one failed send give 2.
                if (sendItem(item))
                    ++sent;
            }
            MoveProcessedDocsToSentFolder();
            events.DoText(Name(), u"MoveProcessedDocsToSentFolder"_s);
            events.DoCount(Name(), sent);
        }
    }
    events.DoText(Name(), u"TAutoImport.ExecuteEx: end"_s);
}

// Commit comes last, so an exception from the insert or from a status step leaves the scope
// uncommitted. The caller catches it and reports the folder.
void TAutoImport::loadItem(TDocItem &item)
{
    TExchangerEvents &events = Events();
    TTransactionScope transaction;
    InsertIntoDatabase(item);
    events.DoText(Name(), u" InsertIntoDatabase"_s);
    events.DoText(Name(), u" DocId=%1; FolderName=%2; DocType=%3"_s.arg(item.DocId)
                              .arg(item.Folder(), item.DocType));
    ShiftToDesiredState(item);
    events.DoText(Name(), u" ShiftToDesiredState"_s);
    transaction.Commit();
}

bool TAutoImport::sendItem(const TDocItem &item)
{
    if (item.State != u"SEND"_s)
        return false;
    // After the commit: signing stores the signed files once its transaction has ended, and the
    // send run reads them from the store. A failed send keeps the document in SEND, where the
    // next turn's send finds it, and its folder goes to SENT as loaded.
    try {
        TDocumentCollection docs;
        docs.Add(item.DocId);
        SendDocuments(ActiveSender(), docs, {}, false);
    } catch (const std::exception &e) {
        Events().DoError(Name(), u"Exception: "_s + QString::fromUtf8(e.what()));
        return false;
    }
    Events().DoText(Name(), u" PrepareSenderAndSend"_s);
    // A send can return without an exception and still leave the document in SEND, so the stored
    // status decides whether it counts as sent.
    return GetDocStatusName(item.DocId) != u"SEND"_s;
}

void TAutoImport::GetFileList()
{
    m_items.clear();
    // Read anew for each listing, so a changed setting takes effect with the next run.
    const bool autoSendQvt = ReadAutoIEFlag(TAutoIEParam::AutoSendQvt);
    const QStringList folders =
        QDir(m_outbox).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &name : folders)
        readFolder(m_outbox + name, autoSendQvt);
}

// Picks the reader for one folder: the covering letter wins when present, and the depository route
// is a fallback that needs the setting. Exceptions end here, so one bad folder does not stop the
// listing of the others.
void TAutoImport::readFolder(const QString &folder, bool autoSendQvt)
{
    const QString winf = folder + u'/' + QString::fromUtf16(kCoveringLetter);
    try {
        if (QFileInfo(winf).isFile())
            ReadCoveringLetter(winf, m_items);
        else if (autoSendQvt)
            ReadDepositoryFolder(folder, m_items);
        else
            throw AutoIEException(u"Неверно сформирован документ для отправки - отсутствует файл "
                                  "описания «winf.xml»"_s);
    } catch (const std::exception &e) {
        ReportFolderError(folder, QString::fromUtf8(e.what()));
    }
}

// Creates the document and its transit data, sets item.DocId, then writes the routing codes to the
// current transit version. Both branches use Files.first(), so the item must hold at least one
// file. The transit branch stores the whole file list, while the other loads the first file alone.
void TAutoImport::InsertIntoDatabase(TDocItem &item)
{
    if (isTranzitType(item.DocType)) {
        // Has to precede AddToFiles below, so that the store takes the file as the preparer left
        // it. The check covers the first file, in any letter case.
        if (QFileInfo(item.Files.first()).fileName().compare(u"update.xml"_s,
                                                             Qt::CaseInsensitive) == 0)
            TUpdateXMLPreparer(item.Files.first()).Prepare();
        const QString number = DocCounters().NextValue(u"TRZT_NUM"_s);
        item.DocId = InsertDocument(TDocType::dtTranzit, number, TDocStatus::dsEdit,
                                    QDateTime::currentDateTime());
        // Without a settings store the change log entry gets user 0.
        const int userId = SettingsStore() ? SettingsStore()->GetInt(u"UserID"_s) : 0;
        AddChangeLog(item.DocId, userId, u"CREATEDOC"_s, {}, {}, {}, {}, {});
        // The returned id is the version the files are registered with below. The row starts
        // unencrypted and without a recipient; the updates at the end fill these in.
        const int tranzitDocId =
            GetSQLValueFmt(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, "
                           "conversation_id, originator_code, store_in_qvt, encrypted, "
                           "delivery_timed_out) values (:doc, :desc, 'Y', :conversation, "
                           ":originator, 'Y', 'N', 'N') returning tranzit_doc_id"_s,
                           {{u"doc"_s, item.DocId},
                            {u"desc"_s, kTranzitDescriptor},
                            {u"conversation"_s, CreateGUIDString()},
                            {u"originator"_s, GetOwnCode()}})
                .toInt();
        for (const QString &file : std::as_const(item.Files)) {
            const qint64 fileId = AddToFiles(file, u"TRZT"_s, false, true);
            // A file is tied in twice: to the document through doc_file, and to the transit
            // version through RegisterTranzitFile under a freshly made send name.
            ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) values (:doc, "
                       ":file, 'TRNZT_FILE')"_s,
                       {{u"doc"_s, item.DocId}, {u"file"_s, fileId}});
            RegisterTranzitFile(tranzitDocId, fileId, NewTranzitSendName());
        }
    } else {
        item.DocId = LoadDocumentFromXML(item.Files.first(), true);
    }
    const int version = GetCurrentTranzitDocId(item.DocId);
    // The encryption flag is written together with the recipient, so without a recipient code
    // item.Encrypted has no effect here. The one code fills both recipient_code and
    // contragent_code.
    if (!item.RecipientCode.isEmpty())
        ExecSQLFmt(u"update tranzit_docs set recipient_code = :code, contragent_code = :code, "
                   "encrypted = :encrypted where tranzit_doc_id = :id"_s,
                   {{u"code"_s, item.RecipientCode},
                    {u"encrypted"_s, item.Encrypted ? u"Y"_s : u"N"_s},
                    {u"id"_s, version}});
    if (!item.DepositaryCode.isEmpty())
        ExecSQLFmt(u"update tranzit_docs set depositary_code = :code where tranzit_doc_id = :id"_s,
                   {{u"code"_s, item.DepositaryCode}, {u"id"_s, version}});
}

// Applies the three transitions in order and records the status after each success. If DoneEdit
// succeeds and DoneChecking returns false, State is "CHECK" and the exception names "SIGN", the
// status not reached. Without a recipient code no transition runs and State keeps its value, so a
// new item is not sent.
void TAutoImport::ShiftToDesiredState(TDocItem &item)
{
    if (item.RecipientCode.isEmpty())
        return;
    struct TStep
    {
        const char16_t *Status;
        // A reference into m_parts, which outlives the loop, so the callbacks are not copied.
        const std::function<bool(int)> &Move;
    };
    const TStep steps[] = {{u"CHECK", m_parts.DoneEdit},
                           {u"SIGN", m_parts.DoneChecking},
                           {u"SEND", m_parts.SignDocument}};
    for (const TStep &step : steps) {
        const QString status = QString::fromUtf16(step.Status);
        // Calling an empty std::function would throw std::bad_function_call; this check names the
        // status that could not be reached instead.
        if (!step.Move)
            throw AutoIEException(
                u"Не удалось привести документ к состоянию %1. Переходы документов не "
                "установлены"_s.arg(status));
        if (!step.Move(item.DocId))
            throw AutoIEException(u"Не удалось привести документ к состоянию %1. %2"_s.arg(
                status, DocumentManager().GetLastError()));
        item.State = status;
    }
}

// Works in two passes, copying first and deleting afterwards, because several items can share a
// source folder. The test is State, not the outcome of the send, so a document whose send failed
// is moved as well.
void TAutoImport::MoveProcessedDocsToSentFolder()
{
    struct TMoved
    {
        QString Source;
        bool Complete;
    };
    std::vector<TMoved> moved;
    for (const TDocItem &item : m_items) {
        if (item.State != u"SEND"_s)
            continue;
        const QString source = item.Folder();
        const QString name = folderName(source);
        // Items from one folder get separate targets: two items from "A" go to "A" and "A-1" when
        // both names are free.
        const QString target = MakeUniqueFolder(m_engine.SentFolder(), name);
        bool complete = !target.isEmpty();
        if (complete) {
            QStringList files = item.Files;
            const QString winf = source + u'/' + QString::fromUtf16(kCoveringLetter);
            if (QFileInfo(winf).isFile() && !files.contains(winf))
                files << winf;
            // Whatever else the back-office left there goes along: the source goes as a whole.
            for (const QFileInfo &other :
                 QDir(source).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (!files.contains(other.absoluteFilePath()))
                    files << other.absoluteFilePath();
            }
            for (const QString &file : std::as_const(files)) {
                const QString copy = target + QFileInfo(file).fileName();
                // QFile::copy refuses to overwrite, so a file already under that name has to go
                // first.
                QFile::remove(copy);
                // The copy stands before complete in the expression so that it still runs after an
                // earlier failure; the other way round, && would skip the remaining files.
                complete = QFile::copy(file, copy) && complete;
            }
            // Stores the name actually made, which may carry a suffix, so the row leads to the
            // right folder under SENT.
            ExecSQLFmt(u"insert into pg_imports (doc_id, folder_name) values (:doc, :folder)"_s,
                       {{u"doc"_s, item.DocId}, {u"folder"_s, folderName(target)}});
        }
        if (!complete)
            Events().DoError(Name(), u"Не удалось скопировать документ из папки «%1» в папку "
                                     "обработанных документов"_s.arg(source));
        moved.push_back({source, complete});
    }
    // A folder several items came from goes once every copy of it arrived.
    for (const TMoved &each : moved) {
        // If "A" gave two items and the copy to "A-1" failed, both entries see the incomplete one
        // and "A" stays. If both arrived, the first entry deletes "A" and the existence check
        // skips the second.
        const bool allArrived = std::all_of(moved.begin(), moved.end(), [&each](const TMoved &m) {
            return m.Source != each.Source || m.Complete;
        });
        if (allArrived && QFileInfo::exists(each.Source))
            QDir(each.Source).removeRecursively();
    }
}

// Takes a rejected folder out of the outbox, so that the next run does not read it again, and logs
// the reason in either case. When no target can be made, the source stays as it is and no
// error.xml is written.
void TAutoImport::ReportFolderError(const QString &folder, const QString &text)
{
    const QString target = MakeUniqueFolder(m_engine.ErrorsFolder(), folderName(folder));
    if (target.isEmpty()) {
        Events().DoError(Name(), u"Не удалось создать папку «%1»\rдля переноса ошибочного "
                                 "документа.\rИсходная папка документа «%2»\r"_s.arg(
                                     m_engine.ErrorsFolder() + folderName(folder), folder));
    } else {
        // Everything in the folder moves; the folder goes only once it is empty, so a file that
        // could not move stays where the back-office left it.
        for (const QFileInfo &entry : QDir(folder).entryInfoList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            const QString to = target + entry.fileName();
            // The second try is for files: MoveFileUnique gets those that could not be renamed. A
            // subfolder that fails to rename stays, and rmdir then leaves the source in place
            // because it is not empty.
            if (!QDir().rename(entry.absoluteFilePath(), to) && entry.isFile())
                MoveFileUnique(entry.absoluteFilePath(), to);
        }
        QDir().rmdir(folder);
        // Written after the moves, so the new error.xml does not stand in the way of a file of
        // that name coming from the source.
        WriteErrorXml(target, text);
    }
    Events().DoError(Name(), text);
}

} // namespace tarn
