/*
 * Moves documents through their workflow statuses, singly or as a batch over a selection. A single
 * move makes a TDocTransitionRun and hands it to RunTransition, which starts it, runs the extra
 * steps and then moves, leaving the run's refusal as the calling thread's last error. The road to
 * sending chains such moves under one lock, and ProcessDocs drives an operation over a list with a
 * question, a syntax check and progress. The batch methods also answer true when the user declines
 * the question, so true there does not prove that a document changed.
 */
#include "document_manager.h"

#include "doc_lock.h"
#include "doc_manager_texts.h"
#include "doc_transition_run.h"

#include <documents/lookups/program_flags.h>
#include <documents/store/doc_rows.h>
#include <documents/store/user_permissions.h>

#include <foundation/dm/data_module.h>
#include <foundation/services/exchange_services.h>
#include <foundation/services/message_service.h>
#include <foundation/services/order_services.h>
#include <foundation/services/progress_services.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The stages stop at the first that answers false, so steps work on a started run and nothing
// moves after a refused step. Empty steps count as passed.
bool TDocManager::RunTransition(TDocTransitionRun &run, const std::function<bool()> &steps)
{
    ClearLastError();
    const bool done = run.Start() && (!steps || steps()) && run.Move();
    // Written on success too, replacing whatever the steps left as last error, so a step has to
    // give its reason through run.Refuse.
    SetLastError(run.Refusal());
    return done;
}

bool TDocManager::DoneEdit(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::DoneEdit);
    return RunTransition(run, [&] {
        return UpgradeDocFormat(docId, true) ||
               run.Refuse(QString::fromUtf16(kDocOperationNotApplicable));
    });
}

bool TDocManager::DoneChecking(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::DoneChecking);
    return RunTransition(run, [&] {
        // A document already past EDIT is not converted here: with an outdated format
        // UpgradeDocFormat shows its message and answers false, which ends the move.
        return UpgradeDocFormat(docId, true) ||
               run.Refuse(QString::fromUtf16(kDocOperationNotApplicable));
    });
}

bool TDocManager::ConfirmDelivery(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmDelivery);
    return RunTransition(run);
}

bool TDocManager::ConfirmAccept(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmAccept);
    return RunTransition(run);
}

bool TDocManager::ConfirmNotAccept(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmNotAccept);
    return RunTransition(run);
}

bool TDocManager::ConfirmExec(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmExec);
    return RunTransition(run);
}

bool TDocManager::ConfirmNotExec(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmNotExec);
    return RunTransition(run);
}

bool TDocManager::Rollback(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::Rollback);
    // The step runs between Start and Move, so a document whose rollback Start refuses keeps its
    // prepared files.
    return RunTransition(run, [&] {
        // Files a transit document was prepared with exist only where the exchange made them.
        const auto &dropPrepared = ExchangeServices().DeletePreparedTranzitFiles;
        if (run.State().DocType == TDocType::dtTranzit && dropPrepared)
            dropPrepared(docId);
        // Reached without the hook as well: having nothing to delete does not stop the rollback.
        return true;
    });
}

// From dsEdit this runs DoneEdit, DoneChecking and SignDocument, from dsCheck the last two, from
// dsSign only SignDocument. A step that answers false ends the road, and the moves made before it
// are not taken back here.
bool TDocManager::PrepareToSend(int docId)
{
    ClearLastError();
    const TDocStateInfo state = GetDocState(docId);
    if (state.KeepStatus != kTransitionKeepStatus) {
        SetLastError(QString::fromUtf16(kDocOperationNotApplicable));
        return false;
    }
    // Read once, before the first move: the tests below choose the steps by the starting status,
    // so a document that began in dsEdit still goes through DoneChecking after DoneEdit has moved
    // it.
    const TDocStatus status = state.DocStatus;
    if (status != TDocStatus::dsEdit && status != TDocStatus::dsCheck &&
        status != TDocStatus::dsSign)
        return false;
    // One lock for the whole road, so nobody moves the document between its steps.
    const TDocLockScope lock(docId, true);
    if (!lock.Granted())
        return false;
    if (status == TDocStatus::dsEdit && !DoneEdit(docId))
        return false;
    if (status != TDocStatus::dsSign && !DoneChecking(docId))
        return false;
    return SignDocument(docId);
}

// The active descriptor of the order type; 0 when it has none.
static int wfActiveDescriptor(const QString &orderTypeId)
{
    TQuerySlot slot;
    TQVTQuery &active = slot.Open(u"select order_desc_id from order_descriptors "
                                  "where order_type_id = :type and isactive = 'Y'"_s,
                                  {{u"type"_s, orderTypeId}});
    return active.IsEmpty() ? 0 : active.GetInt(u"order_desc_id"_s);
}

// table: the document's data table, a code constant of its type.
static void wfSwitchDescriptor(const QString &table, int docId, int descId)
{
    // Only the table name is joined into the text, since SQL does not bind identifiers; the
    // numbers go as parameters.
    ExecSQLFmt(u"update "_s + table + u" set order_desc_id = :desc_id where doc_id = :doc_id"_s,
               {{u"desc_id"_s, descId}, {u"doc_id"_s, docId}});
    // The versions of order 35 differ in whether the payment is received.
    if (descId >= 114 && descId <= 116) {
        // Descriptor 115 writes 'Y', 114 and 116 write 'N'; with other descriptors order35 keeps
        // its flag.
        ExecSQLFmt(u"update order35 set reciv_payment = :flag where doc_id = :doc_id"_s,
                   {{u"flag"_s, descId == 115 ? u"Y"_s : u"N"_s}, {u"doc_id"_s, docId}});
    }
}

// mustConvert changes only the wording of the question: declining answers false either way, and
// the caller decides what that stops.
bool TDocManager::UpgradeDocFormat(int docId, bool mustConvert)
{
    if (AutoExportImportShown().load())
        return true;
    const TDocType type = GetDocType(docId);
    if (type != TDocType::dtOrder && type != TDocType::dtPattern && type != TDocType::dtTranzit)
        return true;
    // The data table is a code constant of the document's type.
    const QString table = GetDocDataTable(docId);
    QString orderTypeId;
    {
        // The slot has a block of its own, so it is given up before the next query, the question
        // and the update.
        TQuerySlot slot;
        TQVTQuery &format = slot.Open(
            u"select od.order_type_id, od.isactive, d.doc_status, od.order_desc_id from "_s +
                table +
                u" o, order_descriptors od, documents d where o.doc_id = :doc_id "
                "and od.order_desc_id = o.order_desc_id and o.doc_id = d.doc_id"_s,
            {{u"doc_id"_s, docId}});
        // A document without a descriptor row, or with isactive other than 'N', counts as current
        // and passes.
        if (format.IsEmpty() || format.GetStr(u"isactive"_s) != u"N"_s)
            return true;
        // Only a document still in EDIT may change its descriptor; in a later status the user gets
        // the message without a question.
        if (format.GetStr(u"doc_status"_s) != DocStatusToStr(TDocStatus::dsEdit)) {
            LogInfoMsg(u"Внимание! Формат документа устарел. "_s);
            return false;
        }
        orderTypeId = format.GetStr(u"order_type_id"_s);
    }
    const int activeDescId = wfActiveDescriptor(orderTypeId);
    // The old format is inactive and there is no active one to convert to.
    if (activeDescId == 0) {
        LogInfoMsg(u"Внимание! Формат документа устарел. "_s);
        return false;
    }
    const QString question =
        u"Внимание! Формат документа устарел. "_s +
        (mustConvert ? u"Для продолжения операции необходимо преобразовать документ. "_s
                     : QString()) +
        u"\rПреобразовать его к новому формату?"_s;
    if (!LogYesNoMsg(question, nullptr, MB_YESNO | MB_ICONQUESTION))
        return false;
    wfSwitchDescriptor(table, docId, activeDescId);
    return true;
}

bool TDocManager::SyntaxCheck(int docId, bool reportSuccess)
{
    const TDocLockScope lock(docId, GetDocStatus(docId) == TDocStatus::dsEdit);
    // A refused lock counts as passed, so a batch goes on to its operation instead of stopping
    // here.
    if (!lock.Granted())
        return true;
    IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get();
    // Without order editing there is no checker to run.
    return !ruler || ruler->CheckDocument(docId, reportSuccess);
}

bool TDocManager::SignDocs(const TDocIdList &ids)
{
    return ProcessDocs(ids, u"Подписать"_s, u"Подписание"_s, &TDocManager::SignDocument);
}

bool TDocManager::PrepareDocsToSend(const TDocIdList &ids)
{
    return ProcessDocs(ids, u"Подготовить к отправке"_s, u"Подготовка к отправке"_s,
                       &TDocManager::PrepareToSend);
}

// Closes the progress window however the batch ends.
struct TWorkflowProgressGuard
{
    TWorkflowProgressGuard() = default;
    ~TWorkflowProgressGuard() { HideProgressWindow(); }
    Q_DISABLE_COPY_MOVE(TWorkflowProgressGuard)
};

// Takes ids in order and stops at the first failed check, refusal or exception; documents handled
// before that stay as they are. verb goes into the question and the error text, noun into the
// progress line. An empty list, a failed save or a declined question answers true with nothing
// run.
bool TDocManager::ProcessDocs(const TDocIdList &ids, const QString &verb, const QString &noun,
                              bool (TDocManager::*operation)(int))
{
    ClearLastError();
    if (ids.isEmpty())
        return true;
    bool checkEach = true;
    if (IsEditorOpen()) {
        if (!SaveOpenEditor(true))
            return true;
        // Once an open editor has been saved and closed, SyntaxCheck is left out for the whole
        // list.
        checkEach = false;
    }
    if (!ConfirmForSelection(ids, verb))
        return true;
    const TWorkflowProgressGuard progress;
    const qsizetype count = ids.size();
    bool result = true;
    for (qsizetype i = 0; i < count; ++i) {
        const int docId = ids.at(i);
        try {
            if (count > 1) {
                // The percentage is of documents already finished, rounded up: with three
                // documents it shows 0, 34 and 67, beside the numbers 1, 2 and 3.
                ShowProgressWindow(int((i * 100 + count - 1) / count),
                                   u"%1 документа %2 из %3"_s.arg(noun).arg(i + 1).arg(count));
            }
            if (checkEach && !SyntaxCheck(docId, false))
                break;
            result = (this->*operation)(docId) && result;
        } catch (const EAbort &) {
            // A cancellation passes on with its own text; this handler has to stand before the
            // general one, which would reword it.
            throw;
        } catch (Exception &e) {
            if (ExchangeServices().StartAppFlasher)
                ExchangeServices().StartAppFlasher(false);
            // The failure keeps its class, so an expected one (a refused crypto session, a
            // settings problem) is still shown as what it is, not as an internal error.
            e.ReplaceMessage(u"Не удалось %1 документ: \r\n%2"_s.arg(verb, e.Message()));
            // A bare throw passes on the caught object with its new text; "throw e" would copy it
            // as a plain Exception and lose its class.
            throw;
        }
        if (!result)
            break;
    }
    return result;
}

bool TDocManager::SignAllReadyOrders()
{
    ClearLastError();
    // Asked once for the whole batch, using the permission that the signing transition itself
    // names.
    if (!UserHasPermission(DocTransitionRule(TDocTransition::SignDocument).Permission.toString())) {
        SetLastError(QString::fromUtf16(kDocNoPermission));
        return false;
    }
    // The ids are collected first, so signing does not run while a query that selects by status is
    // still being read.
    QList<int> ready;
    {
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(u"select doc_id from documents where doc_type = 'ORDER' "
                                    "and doc_status = 'SIGN' and keep_status = 'WORK'"_s);
        PreScan(&rows);
        while (Scan(rows))
            ready << rows.GetInt(u"doc_id"_s);
    }
    if (ready.isEmpty()) {
        LogMsgBox(u"Нет готовых к подписанию поручений"_s, nullptr, MB_ICONWARNING);
        return true;
    }
    if (!LogYesNoMsg(u"Вы действительно хотите подписать %1 поручений"_s.arg(ready.size())))
        return true;
    bool allSigned = true;
    // SignDocument stands left of &&, so an earlier refusal does not skip it: if the second of
    // three orders is refused, the third is still tried and the answer is false.
    for (int docId : ready)
        allSigned = SignDocument(docId) && allSigned;
    return allSigned;
}

// The result of RunDocTransition is dropped, so one refusal does not hold up the rest, and the
// callers do not learn of it.
void TDocManager::MarkDocsStatus(const TDocIdList &ids, TDocTransition mark)
{
    // A document locked elsewhere is passed over; the lock told the user.
    for (int docId : ids)
        RunDocTransition(docId, mark);
}

bool TDocManager::MarkAsProcessed(const TDocIdList &ids)
{
    ClearLastError();
    if (!ConfirmForSelection(ids, u"Пометить как обработанные"_s))
        return true;
    MarkDocsStatus(ids, TDocTransition::MarkProcessed);
    // The first document's type decides for the whole selection; the test for an empty list has to
    // come before ids.first(), which needs an element.
    if (!ids.isEmpty() && SettingsStore()->GetBool(u"AutoMoveProcessedToArchive"_s) &&
        GetDocType(ids.first()) == TDocType::dtReport)
        MoveToArchive(ids);
    return true;
}

bool TDocManager::MarkAsNotProcessed(const TDocIdList &ids)
{
    ClearLastError();
    if (ConfirmForSelection(ids, u"Пометить как не обработанные"_s))
        MarkDocsStatus(ids, TDocTransition::MarkNotProcessed);
    return true;
}

} // namespace tarn
