#include "document_manager.h"

#include "doc_body_rows.h"
#include "doc_numbers.h"
#include "stored_statement.h"
#include "tranzit_versions.h"

#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kCannotCopyType[] = u"Такой тип документа не может быть скопирован";

bool TDocManager::CopyToNewDoc(int docId)
{
    ClearLastError();
    if (!UserMay(u"CREATE"_s))
        return false;
    const TDocType type = GetDocType(docId);
    if (type != TDocType::dtOrder && type != TDocType::dtPattern && type != TDocType::dtTranzit) {
        SetLastError(QString::fromUtf16(kCannotCopyType));
        return false;
    }
    return CopyAndOpen(docId, type);
}

bool TDocManager::CopyAndOpen(int docId, TDocType docType)
{
    const QString orderTypeId = GetOrderTypeId(docId);
    if (orderTypeId == u"QVT0STND"_s) {
        SetLastError(u"Алгоритм копирования документа данного вида не реализован.\r"
                     "Копирование невозможно"_s);
        return false;
    }
    // A direction is copied with its owner list, which only the owner lists can copy.
    if (orderTypeId == GetOrder62TypeId() && !m_parts.OwnerLists.CopyOwnerList) {
        SetLastError(QString::fromUtf16(kCannotCopyType));
        return false;
    }
    QString number;
    int newDocId = 0;
    if (!CopyDocumentRows(docId, docType, number, newDocId))
        return false;
    EditNewOrDiscard(newDocId, docId, number);
    return true;
}

// The descriptor a copy is made by: the source's, or the active one of its order type when
// the source's is no longer active.
struct TDocCopyDescriptor
{
    QString OrderTypeId;
    int DescId = 0;
    QString DocType;
};

// Empty when the source's descriptor is inactive and its order type has no active one.
static std::optional<TDocCopyDescriptor> docCopyDescriptor(int docId)
{
    TQuerySlot row;
    row.Open(u"select od.isactive, od.order_type_id, od.order_desc_id, o.doc_type "
             "from order_descriptors od, doc_order_desc o "
             "where od.order_desc_id = o.order_desc_id and o.doc_id = :doc_id"_s,
             {{u"doc_id"_s, docId}});
    if (IsEmptyDS(row.Query()))
        throw Exception(u"Недействительный DocID (%1)"_s.arg(docId));
    TDocCopyDescriptor descriptor{row->GetStr(u"order_type_id"_s).trimmed(),
                                  row->GetInt(u"order_desc_id"_s),
                                  row->GetStr(u"doc_type"_s).trimmed()};
    if (row->GetStr(u"isactive"_s).trimmed() != u"N"_s)
        return descriptor;
    TQuerySlot active;
    active.Open(u"select od.order_type_id, od.order_desc_id, oc.doc_type "
                "from order_descriptors od, order_codes oc "
                "where oc.order_type_id = od.order_type_id and od.order_type_id = :type "
                "and od.isactive = 'Y'"_s,
                {{u"type"_s, descriptor.OrderTypeId}});
    if (IsEmptyDS(active.Query()))
        return std::nullopt;
    LogInfoMsg(u"Формат копируемого документа устарел.\r"
               "Создаваемый документ будет преобразован к новому формату"_s);
    return TDocCopyDescriptor{active->GetStr(u"order_type_id"_s).trimmed(),
                              active->GetInt(u"order_desc_id"_s),
                              active->GetStr(u"doc_type"_s).trimmed()};
}

// Rows copied under new ids of their own counter, named like their id column.
struct TDocCopyKeyedRows
{
    TDocRowSet Rows;
    QString IdColumn;
    QList<qint32> Ids;
};

// Rows of the order's body that are copied row by row, read and given their new keys before
// the copy's transaction: the counters write on a connection of their own, which the file
// database would keep waiting behind the transaction's write lock.
struct TDocCopyRows
{
    QList<TDocRowSet> Plain;
    QList<TDocCopyKeyedRows> Keyed;
    // A direction's owner list, copied by the owner lists after its header row.
    bool OwnerList = false;
};

static TDocCopyKeyedRows docCopyKeyedRows(TDocRowSet rows, const QString &idColumn)
{
    QList<qint32> ids;
    for (qsizetype i = 0; i < rows.Rows.size(); ++i)
        ids << DocCounters().NextId(idColumn);
    return {std::move(rows), idColumn, ids};
}

static TDocCopyRows docCopyReadRows(int docId, const QString &orderTypeId)
{
    TDocCopyRows rows;
    if (orderTypeId == u"07"_s) {
        rows.Plain << ReadDocRows(u"o07_payment_req"_s, u"doc_id"_s, docId)
                   << ReadDocRows(u"o07_pay_req_sec"_s, u"doc_id"_s, docId);
    } else if (QStringList{u"35"_s, u"35/1"_s, u"37"_s, u"36"_s, u"38"_s, u"38/1"_s}.contains(
                   orderTypeId)) {
        rows.Keyed << docCopyKeyedRows(ReadDocRows(u"order_doc_bases"_s, u"doc_id"_s, docId),
                                       u"order_doc_base_id"_s)
                   << docCopyKeyedRows(ReadDocRows(u"person_reg_docs"_s, u"person_id"_s, docId,
                                                   u"person_type = 'O'"_s),
                                       u"person_reg_doc_id"_s);
    } else if (orderTypeId == GetOrder62TypeId()) {
        // The header with every column, the rests under new ids, then the list.
        rows.Plain << ReadDocRows(u"ol_order62"_s, u"doc_id"_s, docId);
        rows.Keyed << docCopyKeyedRows(ReadDocRows(u"ol_order62_rest"_s, u"doc_id"_s, docId),
                                       u"ol_order62_rest_id"_s);
        rows.OwnerList = true;
    }
    return rows;
}

// The descriptor's stored copy statements: the first takes (body table, new id, body table,
// source id), every later one (new id, source id).
static void docCopyRunStoredStatements(int descId, int sourceId, int newDocId)
{
    QStringList statements;
    QString bodyTable;
    {
        TQuerySlot rows;
        rows.Open(u"select sqls.sql_str, od.body_table, sd.num "
                  "from sqls, sql_descriptors sd, order_descriptors od "
                  "where od.order_desc_id = :desc_id and sd.order_desc_id = od.order_desc_id "
                  "and sd.sql_type = 'CPY' and sd.sql_id = sqls.sql_id order by sd.num"_s,
                  {{u"desc_id"_s, descId}});
        PreScan(&rows.Query());
        while (Scan(rows.Query())) {
            if (statements.isEmpty())
                bodyTable = rows->GetStr(u"body_table"_s).trimmed();
            statements << rows->GetStr(u"sql_str"_s);
        }
    }
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QVariantList args = i == 0 ? QVariantList{bodyTable, newDocId, bodyTable, sourceId}
                                         : QVariantList{newDocId, sourceId};
        ExecSQL(FormatStoredStatement(statements.at(i), args));
    }
}

static void docCopyOrderBody(int sourceId, int newDocId, int descId, const QString &number,
                             const TDocCopyRows &rows, const TOwnerListOperations &ownerLists)
{
    ExecSQLFmt(u"insert into orders (doc_id, deposit_c, contrag_c, contr_d_id, createdate, "
               "execute_dt, expirat_dt, order_desc_id) select cast(:new_id as integer), "
               "deposit_c, contrag_c, contr_d_id, createdate, execute_dt, expirat_dt, "
               "cast(:desc_id as integer) from orders where doc_id = :source_id"_s,
               {{u"new_id"_s, newDocId}, {u"desc_id"_s, descId}, {u"source_id"_s, sourceId}});
    const QDate today = QDate::currentDate();
    const QDateTime midnight(today, QTime(0, 0));
    const int period = GetDocOrderPeriod(sourceId);
    ExecSQLFmt(u"update orders set contr_d_id = :number, createdate = :createdate, "
               "execute_dt = :execute_dt, expirat_dt = :expirat_dt where doc_id = :new_id"_s,
               {{u"number"_s, number},
                {u"createdate"_s, midnight},
                {u"execute_dt"_s, midnight},
                {u"expirat_dt"_s, QDateTime(today.addDays(period - 1), QTime(23, 59, 59))},
                {u"new_id"_s, newDocId}});
    docCopyRunStoredStatements(descId, sourceId, newDocId);
    for (const TDocRowSet &plain : rows.Plain)
        InsertDocRows(plain, newDocId);
    for (const TDocCopyKeyedRows &keyed : rows.Keyed)
        InsertDocRows(keyed.Rows, newDocId, keyed.IdColumn, keyed.Ids);
    if (rows.OwnerList) {
        if (!ownerLists.CopyOwnerList)
            throw Exception(QString::fromUtf16(kCannotCopyType));
        ownerLists.CopyOwnerList(sourceId, newDocId);
    }
    ExecSQLFmt(u"insert into order_sec (doc_id, sec_dir, sec_code, quantity, depo_acc_c, "
               "discount_i, discount_o, max_cost, section_code, sec_id, certificate) "
               "select cast(:new_id as integer), sec_dir, sec_code, quantity, depo_acc_c, "
               "discount_i, discount_o, max_cost, section_code, sec_id, certificate "
               "from order_sec where doc_id = :source_id"_s,
               {{u"new_id"_s, newDocId}, {u"source_id"_s, sourceId}});
}

bool TDocManager::CopyDocumentRows(int docId, TDocType docType, QString &number, int &newDocId)
{
    try {
        const std::optional<TDocCopyDescriptor> descriptor = docCopyDescriptor(docId);
        if (!descriptor) {
            SetLastError(u"Формат копируемого документа устарел.\rКопирование невозможно"_s);
            return false;
        }
        const TDocCopyRows rows = docCopyReadRows(docId, descriptor->OrderTypeId);
        number = DrawDocNumber(docType, descriptor->OrderTypeId);
        // Copying a pattern makes an order.
        const TDocType newType =
            docType == TDocType::dtPattern ? TDocType::dtOrder : StrToDocType(descriptor->DocType);

        TTransactionScope transaction;
        newDocId = InsertDocument(newType, number, TDocStatus::dsEdit,
                                  QDateTime(QDate::currentDate(), QTime(0, 0)));
        SetCurrentDocID(newDocId);
        AddChangeLog(newDocId, DocManagerUserId(), u"CREATEDOC"_s, QString::number(docId), {}, {},
                     {}, {});
        if (docType == TDocType::dtTranzit)
            CopyTranzitBody(docId, newDocId, descriptor->DescId);
        else
            docCopyOrderBody(docId, newDocId, descriptor->DescId, number, rows, m_parts.OwnerLists);
        transaction.Commit();
        return true;
    } catch (const Exception &e) {
        // A loss says in its own words what became of the copy: a commit lost on the way may
        // have stored it, which only the server can tell.
        if (IsLostConnection(e))
            throw;
        SetLastError(u"Не удалось скопировать документ. \r\n"_s + e.Message());
        return false;
    }
}

} // namespace tarn
