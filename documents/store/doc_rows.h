#pragma once

#include <documents/codes/doc_codes.h>

#include <QDateTime>
#include <QString>

namespace tarn {

// Typed access to the rows of documents, s_change_log and docs_info, and the readers of a
// document's type, status, number, date, data table and order descriptor. Every function runs
// on the calling thread's data module and connection, which must exist; values are bound.
// Database failures pass to the caller as EDatabaseError.
//
// Readers that start from a doc id share the calling thread's document query slot, so they
// must not be called while a caller iterates over that slot's rows (nothing but these readers
// uses it). An id without a row throws Exception "Недействительный DocID (<id>)"; a reader that
// needs the document's data table throws first, for a type that has none, the text of
// GetDocDataTableOfType.

// The number of the calling thread's document query slot, taken from its data module on the
// thread's first use and kept while that data module lives.
int GetDocQueryIndex();

QString GetDocTypeName(int docId);
TDocType GetDocType(int docId);
QString GetDocStatusName(int docId);
TDocStatus GetDocStatus(int docId);
QString GetDocKeepStatusName(int docId);
TDocKeepStatus GetDocKeepStatus(int docId);
QString GetDocNum(int docId);
// Null when the date is.
QDateTime GetDocDate(int docId);
TDocStateInfo GetDocState(int docId);
// doc_status.description of the document's status.
QString GetDocStatusDescription(int docId);
// reports.out_form of a report.
QString GetReportOutForm(int docId);
// GetDocDataTableOfType of the document's type.
QString GetDocDataTable(int docId);
// order_descriptors.order_type_id through the document's data table.
QString GetOrderTypeId(int docId);
int GetOrderDescId(int docId);
// GetAgreementTableName of the document's order type.
QString GetAgreementTableOfDoc(int docId);

// doc_types.description; "-1" when there is not exactly one row.
QString GetDocTypeDescription(TDocType type);
// The highest doc_id; 0 for an empty table. Not the id of a document just inserted (another
// session may have inserted since): InsertDocument returns that.
int GetMaxDocId();

// Inserts a documents row in keep status "WORK", unread, and answers its new id. Line breaks
// in the number become blanks. The caller runs it in the transaction that also writes the
// type-specific row.
int InsertDocument(TDocType type, const QString &number, TDocStatus status, const QDateTime &date);
// The same with the type's code as stored: received registers of orders on money claims are
// kept as "PRRSTR", which is no TDocType.
int InsertDocument(const QString &typeCode, const QString &number, TDocStatus status,
                   const QDateTime &date);

// Moves the document to the keep status and writes the change-log row "CHNGKEEPSTAT" of
// setting UserID with the old code in p1 and the new in p2, both in one (nested) transaction.
// An unknown id throws before anything is written.
void SetDocKeepStatus(int docId, TDocKeepStatus status);
// documents.doc_read "Y" or "N"; no change-log row.
void SetDocRead(int docId, bool read);
// Deletes the document's orders, tranzit_docs and documents rows in one (nested) transaction.
void DeleteDocumentRows(int docId);

// One s_change_log row stamped with the database's clock; empty texts are stored as null.
void AddChangeLog(int docId, int userId, const QString &eventId, const QString &p1,
                  const QString &p2, const QString &p3, const QString &p4, const QString &p5);
// A docs_info row that becomes the document's only one marked last_info "Y"; line breaks in
// the text become blanks.
void AddDocInfo(int docId, const QString &infoText, const QString &infoType,
                const QDateTime &infoDate);

} // namespace tarn
