// Documents made from a corporate action: orders 62 and 63, the notice of consent and the
// amended owner list. Each is one transaction that reads the corporate action first, so an
// unknown action or a refused right leaves no row behind.

#include "doc_numbers.h"
#include "document_manager.h"

#include <documents/lookups/system_params.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <documents/store/order_rows.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <QDate>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The depository, the addressee of every order.
static constexpr char16_t kCorpActionDepositoryCode[] = u"QVT000000000";

namespace {

// Reads one corporate action as trimmed texts plus its fixing date. createFromCorpAction calls it
// after opening the transaction and before its first insert.
TDocManager::TCorpActionFacts readCorpAction(int corpActionId)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select reference, corp_action_code, fixing_dat, issuer_cod, "
                                 "issuer_nam from ol_corp_actions where corp_action_id = :id"_s,
                                 {{u"id"_s, corpActionId}});
    // Throwing instead of returning empty facts leaves the caller's transaction uncommitted, so
    // the number already drawn goes back to its counter.
    if (query.IsEmpty())
        throw Exception(u"Недействительный corp_action_id (%1)"_s.arg(corpActionId));
    const QVariant fixing = query.GetValue(u"fixing_dat"_s);
    // A NULL fixing date is passed on as an invalid QVariant, so a body can tell "no date" from a
    // real one. Order 63 binds this value as it stands.
    return {query.GetStr(u"reference"_s).trimmed(), query.GetStr(u"corp_action_code"_s).trimmed(),
            query.FieldByName(u"fixing_dat"_s).IsNull() ? QVariant() : fixing,
            query.GetStr(u"issuer_cod"_s).trimmed(), query.GetStr(u"issuer_nam"_s).trimmed()};
}

} // namespace

// The frame shared by the three kinds of document: it draws the number, writes the document and
// order rows, lets body add the row of its own table, then logs and commits. Returns the new
// document id, or -1 when the CREATE right is refused, before a number is drawn. Errors from the
// reads, the inserts or body go to the caller as exceptions, and nothing is committed.
int TDocManager::createFromCorpAction(
    const QString &orderTypeId, int corpActionId,
    const std::function<void(int docId, const TCorpActionFacts &)> &body)
{
    ClearLastError();
    if (!UserMay(u"CREATE"_s))
        return -1;
    // Consent notices are numbered from a counter of their own; orders 62 and 63 share
    // DIRECTION_NUM, so a 62 and a 63 made one after the other take successive draws from the same
    // counter.
    const QString counter = orderTypeId == u"ASADVICE"_s ? u"ASADVICE_NUM"_s : u"DIRECTION_NUM"_s;
    // Drawn before the transaction (the counters' rule), given back when it rolls back.
    const QString number = DocCounters().NextValue(counter);
    TTransactionScope transaction;
    // Registered before the first step that can throw inside the transaction, so a failed read
    // also returns the number. The lambda holds copies of the counter name and number, because it
    // must not depend on this function's locals when it runs.
    AfterTransactionEnds([counter, number](bool committed) {
        if (!committed)
            DocCounters().ReturnValue(counter, number);
    });
    const TCorpActionFacts action = readCorpAction(corpActionId);
    const int orderDescId = GetActiveOrderDescId(orderTypeId);
    // The date is taken once, so the document and its order carry the same day even if midnight
    // passes during the inserts.
    const QDate today = QDate::currentDate();
    const int docId = InsertDocument(TDocType::dtOrder, number, TDocStatus::dsEdit,
                                     QDateTime(today, QTime(0, 0)));
    // The order is valid for the day it is made: created and executed at 00:00, expiring at 23:59
    // of the same date.
    InsertOrderRow({.DocId = docId,
                    .OrderDescId = orderDescId,
                    .DepositCode = QString::fromUtf16(kCorpActionDepositoryCode),
                    .ContragentCode = GetOwnCode(),
                    .Number = number,
                    .Created = QDateTime(today, QTime(0, 0)),
                    .Execute = QDateTime(today, QTime(0, 0)),
                    .Expiry = QDateTime(today, QTime(23, 59)),
                    .CreatedBy = DocManagerUserId()});
    // The document and order rows exist by now, so body can refer to docId. If it throws, they are
    // undone with it.
    body(docId, action);
    AddChangeLog(docId, DocManagerUserId(), u"CREATEDOC"_s, {}, {}, {}, {}, {});
    transaction.Commit();
    return docId;
}

// Order 62 keeps the id of the corporate action beside its reference and starts with the function
// 'NEWM', which CreateAmendedOrder62 later overwrites.
int TDocManager::CreateOrder62FromCorpAction(int corpActionId)
{
    return createFromCorpAction(
        u"62"_s, corpActionId, [corpActionId](int docId, const TCorpActionFacts &action) {
            ExecSQLFmt(u"insert into ol_order62 (doc_id, message_function, "
                       "corporate_action_reference_qvt, corp_action_id) values (:doc_id, 'NEWM', "
                       ":reference, :corp_action_id)"_s,
                       {{u"doc_id"_s, docId},
                        {u"reference"_s, action.Reference},
                        {u"corp_action_id"_s, corpActionId}});
        });
}

// Order 63 stores the facts of the action themselves, not its id, so its row does not name the
// ol_corp_actions record. The lambda may hold the owner-list operations by reference because body
// is called before createFromCorpAction returns.
int TDocManager::CreateOrder63FromCorpAction(int corpActionId)
{
    return createFromCorpAction(
        u"63"_s, corpActionId,
        [corpActionId, &lists = m_parts.OwnerLists](int docId, const TCorpActionFacts &action) {
            // Security and account come from optional operations. When one is not set, its column
            // gets an empty text and the order is still made.
            const QString security = lists.CorpActionSecurityCode
                                         ? lists.CorpActionSecurityCode(corpActionId)
                                         : QString();
            const QString account =
                lists.CorpActionAccountCode ? lists.CorpActionAccountCode(corpActionId) : QString();
            ExecSQLFmt(u"insert into order63 (doc_id, reference, corp_type_code, fixing_date, "
                       "security_code, depo_acc_code, issuer_code, issuer_name) values (:doc_id, "
                       ":reference, :corp_type_code, :fixing_date, :security_code, "
                       ":depo_acc_code, :issuer_code, :issuer_name)"_s,
                       {{u"doc_id"_s, docId},
                        {u"reference"_s, action.Reference},
                        {u"corp_type_code"_s, action.CorpActionCode},
                        {u"fixing_date"_s, action.FixingDate},
                        {u"security_code"_s, security},
                        {u"depo_acc_code"_s, account},
                        {u"issuer_code"_s, action.IssuerCode},
                        {u"issuer_name"_s, action.IssuerName}});
        });
}

int TDocManager::CreateAsAdvice(int corpActionId)
{
    return createFromCorpAction(
        u"ASADVICE"_s, corpActionId, [corpActionId](int docId, const TCorpActionFacts &action) {
            ExecSQLFmt(u"insert into as_advice (doc_id, corp_action_id, reference) values "
                       "(:doc_id, :corp_action_id, :reference)"_s,
                       {{u"doc_id"_s, docId},
                        {u"corp_action_id"_s, corpActionId},
                        {u"reference"_s, action.Reference}});
        });
}

// Makes an order 62 and turns it into an amendment. Empty parts of the list are dropped, so "A;;B"
// gives A and B; an empty list makes the order without copying owners, and sourceDocId is then
// unused.
int TDocManager::CreateAmendedOrder62(int corpActionId, int sourceDocId,
                                      const QString &shareholderCodes)
{
    const QStringList codes = shareholderCodes.split(u';', Qt::SkipEmptyParts);
    const auto &copy = m_parts.OwnerLists.CopyShareholdersToAmendedList;
    // Refused before the transaction opens, so no number is drawn. Without codes the copy
    // operation is not needed and may be unset.
    if (!codes.isEmpty() && !copy) {
        ClearLastError();
        SetLastError(u"Копирование списка владельцев недоступно в этой версии программы."_s);
        return -1;
    }
    // The order, its function and the copied clients stand or fall together.
    TTransactionScope transaction;
    // Runs its own transaction scope inside this one, so a failure in the update or the copy below
    // must undo the order as well.
    const int docId = CreateOrder62FromCorpAction(corpActionId);
    if (docId <= 0)
        return docId;
    // The row was just inserted with 'NEWM' by the call above, so this has to follow it.
    ExecSQLFmt(u"update ol_order62 set message_function = 'AMND' where doc_id = :doc_id"_s,
               {{u"doc_id"_s, docId}});
    if (!codes.isEmpty())
        copy(sourceDocId, docId, codes);
    transaction.Commit();
    return docId;
}

} // namespace tarn
