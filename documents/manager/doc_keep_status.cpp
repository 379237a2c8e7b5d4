/*
 * Moves documents between work, the archive and the recycle bin, one at a time or as a selected
 * list. The operations on one document all go through ChangeKeepStatus, which checks the
 * permission and holds the edit lock while the status changes. The list operations each describe
 * their texts and their single operation in a TKeepStatusRun and leave the loop to
 * RunKeepStatusList. ArchiveAllProcessedDocs finds its documents by a query instead and sets their
 * status itself.
 */
#include "document_manager.h"

#include "doc_lock.h"

#include <documents/services/flasher_services.h>
#include <documents/services/progress_services.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool TDocManager::ChangeKeepStatus(int docId, TDocKeepStatus newKeepStatus,
                                   const QString &permissionCode, bool checkPermission)
{
    ClearLastError();
    if (checkPermission && !UserMay(permissionCode))
        return false;
    // Taken in every status: a workstation that holds the document must not see it vanish
    // into the archive or the recycle bin under its hands. A refusal has been shown by the
    // lock and changes nothing.
    TDocLockScope lock(docId, true);
    if (lock.Granted())
        SetDocKeepStatus(docId, newKeepStatus);
    return true;
}

bool TDocManager::DeleteDocument(int docId, bool checkPermission)
{
    return ChangeKeepStatus(docId, TDocKeepStatus::dksDel, u"DELETE"_s, checkPermission);
}

// The document returns to work whatever its status was before the deletion, so one deleted out of
// the archive does not go back there.
bool TDocManager::UndeleteDocument(int docId, bool checkPermission)
{
    return ChangeKeepStatus(docId, TDocKeepStatus::dksWork, u"UNDELETE"_s, checkPermission);
}

bool TDocManager::ArchiveDocument(int docId, bool checkPermission)
{
    return ChangeKeepStatus(docId, TDocKeepStatus::dksArchive, u"ARCHIVE"_s, checkPermission);
}

bool TDocManager::UnarchiveDocument(int docId, bool checkPermission)
{
    return ChangeKeepStatus(docId, TDocKeepStatus::dksWork, u"UNARCHIVE"_s, checkPermission);
}

// What sets one list operation apart from another. It holds plain pointers only, so that each run
// can be a constexpr constant.
struct TDocManager::TKeepStatusRun
{
    // Put in front of the rest of the question in ConfirmForSelection.
    const char16_t *Verb;
    const char16_t *Progress; // %1 the document's position from 1, %2 their number
    // Stands before the exception's message; the closing \r puts that message on its own line.
    const char16_t *Prefix;
    const char16_t *Question;
    bool (TDocManager::*Operation)(int docId, bool checkPermission);
    bool CheckEveryDocument; // otherwise the permission is checked for the first one only
};

// Stops at the first operation that answers false and passes that on. An exception is shown with
// the question whether to continue; a document that failed this way does not change the result, so
// stopping there still answers true.
bool TDocManager::RunKeepStatusList(const TDocIdList &ids, const TKeepStatusRun &run)
{
    ClearLastError();
    if (!ConfirmForSelection(ids, QString::fromUtf16(run.Verb)))
        return true;
    // The destructor hides the progress window on each way out of the loop, including the rethrow
    // below.
    struct TProgressEnd
    {
        ~TProgressEnd() { HideProgressWindow(); }
    } progressEnd;
    const qsizetype count = ids.size();
    bool result = true;
    for (qsizetype i = 0; i < count && result; ++i) {
        // Percentage of the documents already done, rounded up: with three documents the window
        // shows 0, 34 and 67. A single document gets no window.
        if (count > 1)
            ShowProgressWindow(int((i * 100 + count - 1) / count),
                               LogFormat(QString::fromUtf16(run.Progress), i + 1, count));
        try {
            // The first document is checked in each run, so a missing permission ends the list
            // before anything has changed.
            result = (this->*run.Operation)(ids[i], run.CheckEveryDocument || i == 0);
        } catch (const Exception &e) {
            // Either flasher function may be unset, hence the tests before the calls. The flasher
            // runs while the question waits for its answer.
            const TFlasherServices &flasher = FlasherServices();
            if (flasher.StartAppFlasher)
                flasher.StartAppFlasher(false);
            // After the last document there is nothing left to continue with, so the exception
            // goes to the caller instead of a question. This covers a list of one as well.
            if (i == count - 1)
                throw;
            const bool goOn = LogMsgBox(QString::fromUtf16(run.Prefix) + e.Message() + u'\r' +
                                            QString::fromUtf16(run.Question),
                                        nullptr, MB_YESNO | MB_ICONWARNING) == IDYES;
            if (flasher.StopAppFlasher)
                flasher.StopAppFlasher();
            if (!goOn)
                break;
        }
    }
    return result;
}

bool TDocManager::MoveToArchive(const TDocIdList &ids)
{
    static constexpr TKeepStatusRun run{
        u"Архивировать",
        u"Архивирование документа %1 из %2",
        u"Ошибка при переносе документа в архив\r",
        u"Продолжить архивирование остальных документов?",
        &TDocManager::ArchiveDocument,
        false};
    return RunKeepStatusList(ids, run);
}

bool TDocManager::UndoArchive(const TDocIdList &ids)
{
    static constexpr TKeepStatusRun run{
        u"Восстановить",
        u"Восстановдение документа %1 из %2",
        u"Ошибка при восстановление документа из архива\r",
        u"Продолжить восстановление остальных документов?",
        &TDocManager::UnarchiveDocument,
        false};
    return RunKeepStatusList(ids, run);
}

bool TDocManager::DeleteDocs(const TDocIdList &ids)
{
    static constexpr TKeepStatusRun run{
        u"Удалить",
        u"Удаление документа %1 из %2",
        u"Ошибка при удалении документа\r",
        u"Продолжить удаление остальных документов?",
        &TDocManager::DeleteDocument,
        false};
    // ConfirmForSelection skips its question only for exactly one document, so without this an
    // empty list would ask the user to delete nothing.
    if (ids.isEmpty()) {
        ClearLastError();
        return true;
    }
    return RunKeepStatusList(ids, run);
}

bool TDocManager::UndoDeletion(const TDocIdList &ids)
{
    static constexpr TKeepStatusRun run{
        u"Восстановить",
        u"Восстановление документа %1 из %2",
        u"Ошибка при восстановлении документа\r",
        u"Продолжить восстановление остальных документов?",
        &TDocManager::UndeleteDocument,
        true};
    // Unlike the other runs, this one has the permission checked for every document.
    return RunKeepStatusList(ids, run);
}

// An empty result and a declined question both answer true; false comes with a missing permission
// or an exception, whose text goes into the last error.
bool TDocManager::ArchiveAllProcessedDocs()
{
    ClearLastError();
    if (!UserMay(u"ARCHIVE"_s))
        return false;
    // Shared by the count and the selection so that the number in the question and the documents
    // archived follow the same conditions. The leading blank separates it from the column list.
    static constexpr auto processed =
        u" from documents where doc_type in ('REPORT', 'TRANZIT') and doc_status = 'PRCSD' "
        "and keep_status = 'WORK'";
    try {
        const int count =
            GetSQLValue(u"select count(doc_id) as count_rec"_s + QString::fromUtf16(processed))
                .toInt();
        if (count == 0) {
            LogMsgBox(u"Нет обработанных отчетов"_s, nullptr, MB_ICONWARNING);
            return true;
        }
        if (!LogYesNoMsgFmt(u"Вы действительно хотите архивировать \r%1 обработанных отчетов"_s,
                            nullptr, MB_YESNO | MB_ICONQUESTION, count))
            return true;
        // The ids are gathered first, so the query is finished before the updates change the
        // keep_status it filters on.
        TDocIdList ids;
        {
            TQuerySlot rows;
            rows.Open(u"select doc_id"_s + QString::fromUtf16(processed));
            PreScan(&rows.Query());
            while (Scan(rows.Query()))
                ids << rows->GetInt(u"doc_id"_s);
        }
        for (int id : ids)
            SetDocKeepStatus(id, TDocKeepStatus::dksArchive);
    } catch (const Exception &e) {
        SetLastError(u"Ошибка архивирования. \r"_s + e.Message());
        return false;
    }
    return true;
}

} // namespace tarn
