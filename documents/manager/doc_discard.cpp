#include "document_manager.h"

#include "doc_body_rows.h"
#include "doc_lock.h"
#include "doc_numbers.h"
#include "stored_statement.h"

#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The body rows of a new order or pattern (by doc_id) and of a new transit document (by the
// tranzit_doc_id of its current version), besides the descriptor's body table.
static QStringList docDiscardOrderTables()
{
    return {u"order_sec"_s,       u"ankets"_s,   u"o90_sections"_s,   u"o07_payment_req"_s,
            u"o07_pay_req_sec"_s, u"o84_tabs"_s, u"order_doc_bases"_s};
}

static QStringList docDiscardTranzitTables()
{
    return {u"trzt_agr_c_prop"_s,      u"trzt_agr_r_prop"_s,    u"tranzit_doc_agr_sell"_s,
            u"trzt_SubscrList"_s,      u"pg_client_info"_s,     u"pg_person_dtl_info"_s,
            u"pg_InstToDeliver"_s,     u"pg_ReqForStatement"_s, u"pg_based_info"_s,
            u"rd_payments"_s,          u"rd_owners"_s,          u"rc_credi_letter"_s};
}

static void docDiscardOrderBody(int docId, const TOwnerListOperations &ownerLists)
{
    QString bodyTable;
    {
        TQuerySlot row;
        row.Open(u"select od.body_table, od.template_id from order_descriptors od, orders o "
                 "where o.doc_id = :doc_id and od.order_desc_id = o.order_desc_id"_s,
                 {{u"doc_id"_s, docId}});
        if (!IsEmptyDS(row.Query()))
            bodyTable = row->GetStr(u"body_table"_s).trimmed();
    }
    // Without the owner lists there is no owner list to empty.
    if (ownerLists.ClearOwnerList)
        ownerLists.ClearOwnerList(docId);
    if (!bodyTable.isEmpty()) {
        if (!IsPlainSqlIdentifier(bodyTable))
            throw Exception(u"Недопустимое имя таблицы тела документа: %1"_s.arg(bodyTable));
        ExecSQLFmt(u"delete from "_s + bodyTable + u" where doc_id = :doc_id"_s,
                   {{u"doc_id"_s, docId}});
    }
    DeleteRowsFromTables(docDiscardOrderTables(), u"doc_id"_s, docId);
    // The copy of an order's persons (see the copy of its bases) goes with it.
    ExecSQLFmt(u"delete from person_reg_docs where person_id = :doc_id and person_type = 'O'"_s,
               {{u"doc_id"_s, docId}});
    ExecSQLFmt(u"delete from doc_doc where doc1_id = :d1 or doc2_id = :d2"_s,
               {{u"d1"_s, docId}, {u"d2"_s, docId}});
}

static void docDiscardTranzitBody(int docId)
{
    const QVariant current = GetSQLValueFmt(
        u"select tranzit_doc_id from tranzit_docs where doc_id = :doc_id and is_current = 'Y'"_s,
        {{u"doc_id"_s, docId}});
    const int tranzitDocId = current.toInt();
    {
        TQuerySlot agreement;
        agreement.Open(u"select file_id, prop_curr from tranzit_doc_agr_sell "
                       "where tranzit_doc_id = :id"_s,
                       {{u"id"_s, tranzitDocId}});
        if (!IsEmptyDS(agreement.Query()) && !agreement->FieldByName(u"file_id"_s).IsNull())
            ExecSQLFmt(u"delete from files where file_id = :file_id"_s,
                       {{u"file_id"_s, agreement->GetInt(u"file_id"_s)}});
    }
    ExecSQLFmt(u"delete from person_reg_docs where person_id = :id "
               "and person_type in ('S', 'D', 'R')"_s,
               {{u"id"_s, tranzitDocId}});
    DeleteRowsFromTables(docDiscardTranzitTables(), u"tranzit_doc_id"_s, tranzitDocId);
}

// Runs removeRows in one transaction that first makes sure the calling thread still holds the
// document's lock: a lock an administrator removed may have let another workstation take the
// document, whose work must not vanish under it. False, with the reason shown, when it does not.
static bool docDiscardUnderLock(int docId, const std::function<void()> &removeRows)
{
    std::optional<QString> refusal;
    {
        TTransactionScope transaction;
        refusal = DocWriteRefusal(docId, HeldDocLockId(docId), TDocWrite::Discard);
        if (!refusal) {
            removeRows();
            transaction.Commit();
            return true;
        }
    }
    LogWarningMsg(*refusal);
    return false;
}

bool TDocManager::EditNewUnderLock(int newDocId, bool isNew,
                                   const std::function<void()> &removeRows,
                                   const std::function<void()> &afterRemoval)
{
    bool edited = false;
    {
        // A refusal was shown by the lock: another workstation took the document between its
        // creation and here, and it is his now.
        TDocLockScope lock(newDocId, true);
        if (!lock.Granted())
            return false;
        try {
            edited = OpenInEditor(newDocId, isNew);
        } catch (...) {
            if (docDiscardUnderLock(newDocId, removeRows))
                afterRemoval();
            throw;
        }
        if (!edited && docDiscardUnderLock(newDocId, removeRows))
            afterRemoval();
    }
    return edited;
}

void TDocManager::EditNewOrDiscard(int newDocId, int sourceDocId, const QString &number)
{
    SetCurrentDocID(newDocId);
    const TDocType type = GetDocType(newDocId);
    // Read before the rows go: the counter depends on the order type.
    const QString orderTypeId = GetOrderTypeId(newDocId);
    const TOwnerListOperations &ownerLists = m_parts.OwnerLists;
    EditNewUnderLock(
        newDocId, true,
        [&] {
            if (type == TDocType::dtOrder || type == TDocType::dtPattern)
                docDiscardOrderBody(newDocId, ownerLists);
            else if (type == TDocType::dtTranzit)
                docDiscardTranzitBody(newDocId);
            DeleteDocumentRows(newDocId);
        },
        // After the commit: the counter's own connection cannot write while this one holds the
        // file database's write lock.
        [&] { ReturnDocNumber(type, orderTypeId, number); });
    SetCurrentDocID(sourceDocId);
    ServeEditorQueue();
}

} // namespace tarn
