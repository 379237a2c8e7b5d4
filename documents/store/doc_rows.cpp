/*
 * Reads and writes the rows of documents and of their log and info tables with bound SQL on the
 * calling thread's data module. Readers that take a document id go through one query slot per
 * thread: the statement opens there, a missing row becomes an exception, and the value is taken
 * out before the query closes. Readers of a type-specific table chain two such reads, first the
 * document's type, then the table that type names. Writers of several statements put them in a
 * transaction scope that ends with Commit, while single inserts use a kept statement when the
 * thread has such a scope open.
 */
#include "doc_rows.h"

#include "doc_query.h"

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QPointer>
#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// The document query slot

// The slot belongs to one data module: a thread whose data module is freed and made again
// (tests, a restarted worker) takes a new slot instead of reusing a number the new module never
// handed out.
struct TDocQuerySlotState
{
    // QPointer turns null when the module is destroyed, so a new module at the same address still
    // compares unequal; a raw pointer could match and keep the old slot number.
    QPointer<TDU> du;
    // -1 until a slot is taken.
    int slot = -1;
};

static TDocQuerySlotState &docQuerySlotState()
{
    // One instance per thread, built on its first call, so the slot number needs no lock.
    thread_local TDocQuerySlotState state;
    return state;
}

int GetDocQueryIndex()
{
    TDU *du = DU();
    if (!du)
        throw Exception(u"Модуль данных потока не создан"_s);
    TDocQuerySlotState &state = docQuerySlotState();
    if (state.du != du || state.slot < 0) {
        // The module is stored after the slot: if FirstUnusedQuery throws, the comparison above
        // still fails and the next call tries again. Once both are set, say to slot 3, later calls
        // return 3 until the module changes.
        state.slot = du->FirstUnusedQuery();
        state.du = du;
    }
    return state.slot;
}

TQVTQuery &OpenDocQuery(const QString &sql, const QVariantMap &args)
{
    const int slot = GetDocQueryIndex();
    OpenSQLFmt(sql, args, {}, slot);
    // A reference to the slot's own query, not a copy, so callers take out what they need before
    // any other reader of this group runs.
    return DU()->GetSQLs(slot);
}

void CheckDocQueryNotEmpty(const TQVTQuery &query, int docId)
{
    if (query.IsEmpty())
        throw Exception(u"Недействительный DocID (%1)"_s.arg(docId));
}

QVariant ReadDocValue(const QString &sql, int docId, const QVariantMap &args)
{
    QVariantMap all = args;
    // insert replaces an entry of the same key, so docId wins over a "doc_id" already in args.
    all.insert(u"doc_id"_s, docId);
    TQVTQuery &query = OpenDocQuery(sql, all);
    CheckDocQueryNotEmpty(query, docId);
    // The column is looked up by the name the result gives it, so a statement may select any
    // column or expression first.
    const QVariant value = query.GetValue(query.Field(0)->FieldName());
    query.Close();
    return value;
}

int DocsSettingsUserId()
{
    const TTARNParamStore *settings = SettingsStore();
    if (!settings)
        throw Exception(u"Настройки программы не загружены"_s);
    return settings->GetInt(u"UserID"_s);
}

// Line breaks would split the text in the list and in exported files.
static QString docRowsOneLine(QString text)
{
    // Each character is replaced one for one, so a "\r\n" pair leaves two blanks and the length
    // stays the same.
    return text.replace(u'\n', u' ').replace(u'\r', u' ');
}

// An invalid date is stored as null, not as an empty text the server refuses as a timestamp.
static QVariant docRowsDateValue(const QDateTime &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// ---------------------------------------------------------------------------------------------
// Readers

// A code column of the document's row (type, status, keep status), trimmed. column is one of
// the constants below, never input.
static QString docRowsCode(int docId, QStringView column)
{
    // A column name cannot be bound, so it goes into the text while the id is bound. A null column
    // reads as an empty text; only a missing row throws.
    return ReadDocValue(u"select %1 from documents where doc_id = :doc_id"_s.arg(column), docId)
        .toString()
        .trimmed();
}

QString GetDocTypeName(int docId)
{
    return docRowsCode(docId, u"doc_type");
}

TDocType GetDocType(int docId)
{
    return StrToDocType(GetDocTypeName(docId));
}

QString GetDocStatusName(int docId)
{
    return docRowsCode(docId, u"doc_status");
}

TDocStatus GetDocStatus(int docId)
{
    return StrToDocStatus(GetDocStatusName(docId));
}

QString GetDocKeepStatusName(int docId)
{
    return docRowsCode(docId, u"keep_status");
}

TDocKeepStatus GetDocKeepStatus(int docId)
{
    return StrToDocKeepStatus(GetDocKeepStatusName(docId));
}

QString GetDocNum(int docId)
{
    return ReadDocValue(u"select doc_num from documents where doc_id = :doc_id"_s, docId)
        .toString();
}

QDateTime GetDocDate(int docId)
{
    TQVTQuery &query = OpenDocQuery(u"select doc_date from documents where doc_id = :doc_id"_s,
                                    {{u"doc_id"_s, docId}});
    CheckDocQueryNotEmpty(query, docId);
    // The conversion to a date is the query's own, which is why this reader opens the slot itself
    // instead of taking the plain value from ReadDocValue.
    const QDateTime date = query.GetDateTime(u"doc_date"_s);
    query.Close();
    return date;
}

TDocStateInfo GetDocState(int docId)
{
    // One statement for all three codes, so they come from the same reading of the row; three
    // separate readers could see a change in between.
    TQVTQuery &query =
        OpenDocQuery(u"select * from documents where doc_id = :doc_id"_s, {{u"doc_id"_s, docId}});
    CheckDocQueryNotEmpty(query, docId);
    TDocStateInfo state;
    state.DocStatus = StrToDocStatus(query.GetStr(u"doc_status"_s));
    state.DocType = StrToDocType(query.GetStr(u"doc_type"_s));
    state.KeepStatus = StrToDocKeepStatus(query.GetStr(u"keep_status"_s));
    query.Close();
    return state;
}

QString GetDocStatusDescription(int docId)
{
    // The inner join drops a document whose status has no doc_status row, so that case also ends
    // in the invalid DocID exception.
    return ReadDocValue(u"select ds.description from documents d inner join doc_status ds "
                        "on d.doc_status = ds.doc_status where d.doc_id = :doc_id"_s,
                        docId)
        .toString();
}

QString GetReportOutForm(int docId)
{
    return ReadDocValue(u"select out_form from reports where doc_id = :doc_id"_s, docId).toString();
}

QString GetDocDataTable(int docId)
{
    return GetDocDataTableOfType(GetDocType(docId));
}

// The data table's name comes from the code table of document types, never from input.
QString GetOrderTypeId(int docId)
{
    // Must finish before the next statement opens, since it reads the type through the same slot.
    const QString table = GetDocDataTable(docId);
    // The comma join works as an inner join: a document without a row in its data table, or whose
    // descriptor id matches nothing, throws just like an unknown id.
    return ReadDocValue(u"select od.order_type_id from "_s + table +
                            u" o, order_descriptors od where o.order_desc_id = od.order_desc_id "
                            "and o.doc_id = :doc_id"_s,
                        docId)
        .toString();
}

int GetOrderDescId(int docId)
{
    const QString table = GetDocDataTable(docId);
    // A null order_desc_id comes back as 0.
    return ReadDocValue(u"select order_desc_id from "_s + table + u" where doc_id = :doc_id"_s,
                        docId)
        .toInt();
}

QString GetAgreementTableOfDoc(int docId)
{
    return GetAgreementTableName(GetOrderTypeId(docId));
}

QString GetDocTypeDescription(TDocType type)
{
    return GetSQLValueFmt(u"select description from doc_types where doc_type = :doc_type"_s,
                          {{u"doc_type"_s, DocTypeToStr(type)}})
        .toString();
}

int GetMaxDocId()
{
    // max over an empty table still returns one row, holding null, and toInt makes that 0.
    return GetSQLValue(u"select max(doc_id) as maxid from documents"_s).toInt();
}

// ---------------------------------------------------------------------------------------------
// Writers

int InsertDocument(TDocType type, const QString &number, TDocStatus status, const QDateTime &date)
{
    return InsertDocument(DocTypeToStr(type), number, status, date);
}

int InsertDocument(const QString &typeCode, const QString &number, TDocStatus status,
                   const QDateTime &date)
{
    // The id of this very row: another connection may insert between an insert and a
    // highest-id query.
    const QString sql =
        u"insert into documents (doc_date, doc_type, doc_num, doc_status, keep_status, "
        "doc_read) values (:doc_date, :doc_type, :doc_num, :doc_status, 'WORK', 'N') "
        "returning doc_id"_s;
    // In the order of the placeholders.
    const QVariantList values{docRowsDateValue(date), typeCode, docRowsOneLine(number),
                              DocStatusToStr(status)};
    // A run of thousands of documents (a file's load) reads the key off its kept statement.
    if (TKeptStatementsScope *kept = TKeptStatementsScope::Current()) {
        // Values are bound by position here, so swapping two entries of the list would put each
        // into the other's column. An empty answer gives -1 instead of an id.
        const QVariantList ids = kept->ColumnInOrder(sql, values);
        return ids.isEmpty() ? -1 : ids.first().toInt();
    }
    // Bound by name from the same converted list, so both paths store the same row: a number
    // "12\n3" is kept as "12 3" either way.
    return GetSQLValueFmt(sql, {{u"doc_date"_s, values.at(0)},
                                {u"doc_type"_s, values.at(1)},
                                {u"doc_num"_s, values.at(2)},
                                {u"doc_status"_s, values.at(3)}})
        .toInt();
}

void SetDocKeepStatus(int docId, TDocKeepStatus status)
{
    // The change and its log row commit or roll back together.
    TTransactionScope transaction;
    const QString code = KeepStatusToStr(status);
    // Logged before the update because GetDocKeepStatusName reads the status still stored; after
    // it, p1 and p2 would both hold the new code.
    AddChangeLog(docId, DocsSettingsUserId(), u"CHNGKEEPSTAT"_s, GetDocKeepStatusName(docId), code,
                 {}, {}, {});
    ExecSQLFmt(u"update documents set keep_status = :code where doc_id = :doc_id"_s,
               {{u"code"_s, code}, {u"doc_id"_s, docId}});
    transaction.Commit();
}

void SetDocRead(int docId, bool read)
{
    // An id without a row updates nothing and is not reported.
    ExecSQLFmt(u"update documents set doc_read = :doc_read where doc_id = :doc_id"_s,
               {{u"doc_read"_s, read ? u"Y"_s : u"N"_s}, {u"doc_id"_s, docId}});
}

void DeleteDocumentRows(int docId)
{
    TTransactionScope transaction;
    const QVariantMap args{{u"doc_id"_s, docId}};
    // The documents row goes last, so rows that refer to it are gone by then. An id without rows
    // deletes nothing, and no statement here addresses docs_info or s_change_log.
    ExecSQLFmt(u"delete from orders where doc_id = :doc_id"_s, args);
    ExecSQLFmt(u"delete from tranzit_docs where doc_id = :doc_id"_s, args);
    ExecSQLFmt(u"delete from documents where doc_id = :doc_id"_s, args);
    transaction.Commit();
}

static QVariant docRowsNullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

void AddChangeLog(int docId, int userId, const QString &eventId, const QString &p1,
                  const QString &p2, const QString &p3, const QString &p4, const QString &p5)
{
    // The clock expression is part of the SQL text and not a bound value, so event_time has no
    // entry in the list below: eight values for eight placeholders, with the event id third.
    const QString sql =
        u"insert into s_change_log (doc_id, user_id, event_time, event_id, p1, p2, p3, p4, p5) "
        "values (:doc_id, :user_id, "_s +
        GetCurrentDateForSQLStatement() + u", :event_id, :p1, :p2, :p3, :p4, :p5)"_s;
    // In the order of the placeholders.
    const QVariantList values{docId,
                              userId,
                              eventId,
                              docRowsNullIfEmpty(p1),
                              docRowsNullIfEmpty(p2),
                              docRowsNullIfEmpty(p3),
                              docRowsNullIfEmpty(p4),
                              docRowsNullIfEmpty(p5)};
    if (TKeptStatementsScope *kept = TKeptStatementsScope::Current()) {
        kept->RunInOrder(sql, values);
        return;
    }
    ExecSQLFmt(sql, {{u"doc_id"_s, values.at(0)},
                     {u"user_id"_s, values.at(1)},
                     {u"event_id"_s, values.at(2)},
                     {u"p1"_s, values.at(3)},
                     {u"p2"_s, values.at(4)},
                     {u"p3"_s, values.at(5)},
                     {u"p4"_s, values.at(6)},
                     {u"p5"_s, values.at(7)}});
}

void AddDocInfo(int docId, const QString &infoText, const QString &infoType,
                const QDateTime &infoDate)
{
    // Together, so a failed insert never leaves the document without its newest row marked.
    TTransactionScope transaction;
    // The old marks are cleared before the insert; in the reverse order this update would also
    // reset the new row to 'N'.
    ExecSQLFmt(u"update docs_info set last_info = 'N' where doc_id = :doc_id"_s,
               {{u"doc_id"_s, docId}});
    ExecSQLFmt(u"insert into docs_info (doc_id, info_type, info_date, info_text, last_info) "
               "values (:doc_id, :info_type, :info_date, :info_text, 'Y')"_s,
               {{u"doc_id"_s, docId},
                {u"info_type"_s, infoType},
                {u"info_date"_s, docRowsDateValue(infoDate)},
                {u"info_text"_s, docRowsOneLine(infoText)}});
    transaction.Commit();
}

} // namespace tarn
