#pragma once

#include <documents/codes/doc_codes.h>

#include <QDate>
#include <QString>
#include <QStringList>

namespace tarn {

// Order descriptors, period codes, the categories of order types (doc_type_categories), the
// order-number uniqueness test and the status of imported documents. Calling thread's data
// module, bound values, database failures as EDatabaseError; readers by doc id throw as those
// of doc_rows.h.

// Which descriptor a document was made by: a doc_version_id of a transit document when
// IsVersion, otherwise an order_desc_id.
struct TDocDescriptorRef
{
    bool IsVersion = false;
    int Id = 0;
};

// ol_advice.provision of the notice; olpN when there is no row.
TOLProvision GetOLAdviceProvision(int docId);
// The active descriptor of the order type (the first row). Throws Exception "Тип поручения
// "<code>" в базе данных не зарегистрирован либо не активен." when there is none.
int GetActiveOrderDescId(const QString &orderTypeId);
// doc_version_id of the document's data-table row: versionId is set whenever the row exists;
// true when it does and the value is above 0.
bool GetTranzitDocVersionId(int docId, int &versionId);
// (true, version) for a transit document with a version, else (false, GetOrderDescId).
TDocDescriptorRef GetDocDescriptorRef(int docId);

// order_codes.period of the document's order type, hde_def_period where period is null, 3
// where there is no row (an unknown doc id included).
int GetDocOrderPeriod(int docId);
int GetOrderTypePeriods(const QString &orderTypeId);
// order_codes.hde_max_period; 0 for null, -1 when there is not exactly one row.
int GetHdeMaxPeriod(const QString &orderTypeId);

// Whether doc_type_categories lists the order type under the category (any of the categories,
// trimmed; an empty list answers false).
bool IsOrderTypeInCategory(const QString &category, const QString &orderTypeId);
bool IsOrderTypeInCategories(const QStringList &categories, const QString &orderTypeId);
// Documents addressed to registrars: categories "DRV", "RPO", "RDC".
bool IsRegistrarDocType(const QString &orderTypeId);
bool IsRZQDocType(const QString &orderTypeId);
bool IsRDCDocType(const QString &orderTypeId);

// Whether the transit document is printed through the XML document view.
bool IsPrintedAsXML(int docId);

// Whether no other order of the same creation date carries the number: directions ("62",
// "63") are compared with directions only, other orders with other orders. excludedDocId
// above 0 leaves that document out. Line breaks in the number count as blanks, as they are
// stored.
bool IsOrderNumberUnique(const QString &number, const QString &orderTypeId, int excludedDocId,
                         const QDate &createDate);

// dsEdit while anyone runs the automatic export/import (lock AUTO_IE); otherwise the system
// parameter IMPORT_STATE (created with "IMPORT" when missing).
TDocStatus GetImportDocStatus();

} // namespace tarn
