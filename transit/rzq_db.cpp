/*
 * Moves single rows between datasets and the database with SQL built from the dataset's own
 * fields. OpenRZQTable loads a detail row by its key and may start a new one; after editing,
 * PostRZQRecord turns the row into a delete, an insert or an update and answers the key the caller
 * has to keep. Names are checked before they are joined into a statement, while values travel as
 * bound parameters. Nothing is remembered between calls.
 */
#include "rzq_db.h"

#include <documents/manager/stored_statement.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kRZQDetailKey = u"pk"_s;
static const QString kRZQHeaderKey = u"tranzit_doc_id"_s;

// A name cannot be bound like a value, so it has to pass here before it becomes part of the SQL
// text.
static const QString &rzqIdentifier(const QString &name)
{
    if (!IsPlainSqlIdentifier(name))
        throw EArgumentError(u"Недопустимое имя таблицы или поля: «%1»"_s.arg(name));
    return name;
}

QString GetSingleFormCode(const QString &dc, int tranzitDocId)
{
    TQuerySlot slot;
    TQVTQuery &codes = slot.Open(
        u"select fc.code from dl_form_code fc where fc.dc = :dc and fc.code in (select "
        "fcot.form_code from dl_form_code_order_code fcot where fcot.dc = :dc and "
        "fcot.order_type_id = (select od.order_type_id from tranzit_docs td, order_descriptors od "
        "where od.order_desc_id = td.order_desc_id and td.tranzit_doc_id = :id)) order by fc.code"_s,
        {{u"dc"_s, dc}, {u"id"_s, tranzitDocId}});
    // Two matching codes give an empty text just as none does, so a caller can prefill the code
    // only when there is no choice to make.
    return codes.RecordCount() == 1 ? codes.GetStr(u"code"_s) : QString();
}

QString RZQDocumentDC(int tranzitDocId)
{
    return GetSQLValueFmt(
               u"select dc.distribution_center from tranzit_contragents tc, distribution_centers dc "
               "where dc.person_code = tc.person_code and tc.person_code = (select "
               "td.depositary_code from tranzit_docs td where td.tranzit_doc_id = :id)"_s,
               {{u"id"_s, tranzitDocId}})
        .toString();
}

bool IsEditingRow(const TDataSet &dataSet)
{
    return dataSet.State() == TDataSetState::Edit || dataSet.State() == TDataSetState::Insert;
}

// Spaces around the number are ignored: " 42 " gives 42, while "12.5", an empty text and "-1" give
// null.
QVariant VarToSQLInteger(const QVariant &value)
{
    bool isInteger = false;
    const int number = value.toString().trimmed().toInt(&isInteger);
    return isInteger && number != -1 ? QVariant(number) : QVariant();
}

bool IsRecordEmptyExceptKey(const TDataSet &dataSet, const QString &keyField)
{
    // A row in insert state is not stored yet, so its fields are examined even when the dataset
    // counts as empty.
    if (dataSet.IsEmpty() && dataSet.State() != TDataSetState::Insert)
        return true;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &field = *dataSet.Field(i);
        if (field.FieldName().compare(keyField, Qt::CaseInsensitive) == 0)
            continue;
        if (!field.IsNull() && !field.AsString().isEmpty())
            return false;
    }
    return true;
}

QVariant PostRZQRecord(const TDataSet &dataSet, const QString &table, TRZQKey key)
{
    rzqIdentifier(table);
    const bool detail = key == TRZQKey::Detail;
    const QString &keyField = detail ? kRZQDetailKey : kRZQHeaderKey;
    // An inserted row has no stored key, so a detail row left blank in that state is dropped below
    // without a delete.
    const QVariant keyValue = dataSet.State() == TDataSetState::Insert || dataSet.IsEmpty()
                                  ? QVariant()
                                  : VarToSQLInteger(dataSet.FieldByName(keyField).Value());
    if (detail && IsRecordEmptyExceptKey(dataSet, keyField)) {
        if (!keyValue.isNull())
            ExecSQLFmt(u"delete from "_s + table + u" where pk = :key"_s, {{u"key"_s, keyValue}});
        return {};
    }
    QStringList columns;
    QVariantMap values;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &field = *dataSet.Field(i);
        // The database numbers pk, so it is left out of the columns; a header's tranzit_doc_id
        // stays in, because an insert must supply it.
        if (detail && field.FieldName().compare(keyField, Qt::CaseInsensitive) == 0)
            continue;
        columns << rzqIdentifier(field.FieldName());
        // The prefix keeps the column binds apart from rzq_key, so a header update can set
        // tranzit_doc_id and search by it in one statement.
        values.insert(u"rzq_p_"_s + field.FieldName(), field.Value());
    }
    if (dataSet.State() == TDataSetState::Insert) {
        QStringList binds;
        for (const QString &column : columns)
            binds << u":rzq_p_"_s + column;
        const QString insert = u"insert into "_s + table + u" ("_s + columns.join(u", "_s) +
                               u") values ("_s + binds.join(u", "_s) + u')';
        if (!detail) {
            ExecSQLFmt(insert, values);
            return dataSet.FieldByName(keyField).Value();
        }
        TQuerySlot slot;
        TQVTQuery &inserted = slot.Open(insert + u" returning pk"_s, values);
        return inserted.FieldByName(u"pk"_s).Value();
    }
    // With a null key the where clause would match nothing and the edit would be lost without an
    // error.
    if (keyValue.isNull())
        throw EArgumentError(u"Запись таблицы %1 без ключа не может быть изменена"_s.arg(table));
    QStringList assignments;
    for (const QString &column : columns)
        assignments << column + u" = :rzq_p_"_s + column;
    values.insert(u"rzq_key"_s, keyValue);
    ExecSQLFmt(u"update "_s + table + u" set "_s + assignments.join(u", "_s) + u" where "_s +
                   keyField + u" = :rzq_key"_s,
               values);
    return keyValue;
}

void OpenRZQTable(TSqlDataSet &dataSet, const QString &table, const QVariant &pk, bool readOnly,
                  bool appendIfEmpty)
{
    dataSet.Close();
    dataSet.SetConnectionName(DU()->Connection());
    dataSet.SetSQL(u"select * from "_s + rzqIdentifier(table) + u" where pk = :pk"_s);
    // A null key matches no row, so an editable dataset opened without a key goes on to a new row
    // when appendIfEmpty is set.
    dataSet.SetParam(u"pk"_s, VarToSQLInteger(pk));
    dataSet.SetReadOnly(readOnly);
    dataSet.Open();
    if (!readOnly && dataSet.IsEmpty() && appendIfEmpty)
        dataSet.Append();
}

} // namespace tarn
