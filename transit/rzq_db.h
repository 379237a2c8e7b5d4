#pragma once

#include <QString>
#include <QVariant>

namespace tarn {

class TDataSet;
class TSqlDataSet;

// The database routines the RZQ bank's pages and frames read and write their rows with: a
// document's header row in depo_order_adm or depo_order_inv keyed by its tranzit_doc_id, and
// the detail rows in the depo_ tables keyed by pk, which the database numbers. Everything runs
// on the calling thread's data module and connection; every value is bound, and table and
// column names must be plain SQL identifiers (EArgumentError otherwise).

// The one form code of the order type of the transit version among the centre's paper forms;
// empty when there is none or more than one.
QString GetSingleFormCode(const QString &dc, int tranzitDocId);
// The distribution centre of the version's final recipient (tranzit_docs.depositary_code, a
// transit participant); "-1" when there is not exactly one.
QString RZQDocumentDC(int tranzitDocId);

inline int IntIfThen(bool flag, int a, int b)
{
    return flag ? a : b;
}
// The value as an integer to bind when its text reads as one; null otherwise (null, empty,
// not a number, and -1, the mark of an absent record).
QVariant VarToSQLInteger(const QVariant &value);

// The row is being edited or inserted.
bool IsEditingRow(const TDataSet &dataSet);
// Whether the dataset has no row, or every field of its current row other than keyField
// (compared ignoring case) is null or an empty text.
bool IsRecordEmptyExceptKey(const TDataSet &dataSet, const QString &keyField);

// How a row is keyed: a detail row by pk, which the database numbers and which is never
// written; a header row by its own tranzit_doc_id, written like its other columns.
enum class TRZQKey { Detail, Header };

// Writes the current row of dataSet into table with SQL of its own and answers the row's key;
// the dataset itself is not posted (the caller cancels or closes it). A detail row that holds
// nothing beyond its key is deleted instead (when it was stored) and answers null. A row in
// insert state is inserted: a detail row answers the key the database gave it (returning), a
// header row its own tranzit_doc_id; any other row is updated by its key. Failures pass to the
// caller, whose transaction undoes the body.
QVariant PostRZQRecord(const TDataSet &dataSet, const QString &table, TRZQKey key);

// Opens the row of table with the key (bound; a key that is no integer opens no row), read-only
// or not; an editable dataset left without a row gets a new one when appendIfEmpty.
void OpenRZQTable(TSqlDataSet &dataSet, const QString &table, const QVariant &pk, bool readOnly,
                  bool appendIfEmpty);

} // namespace tarn
