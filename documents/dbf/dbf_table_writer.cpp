#include "dbf_table_writer.h"

#include <foundation/data/qvt_query.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/data/sql_resolver.h>
#include <foundation/db/statement.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <platform/core/exceptions.h>

#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The table's columns: a dataset opened on none of the table's rows, so its fields are the
// columns as every dataset of the program reads them. It converts values as its fields do and
// keeps the log of its failed statements.
class TDbfTableWriter::TColumns final : public TQVTADOQuery
{
public:
    explicit TColumns(const QString &table)
    {
        setObjectName(u"DbfLoad_"_s + table);
        SetConnectionName(DU()->Connection());
        SetSQL(u"select * from "_s + table + u" where 1 = 0"_s);
        Open();
    }

    // A value set into the field, in the form the dataset keeps it. The fields of a plain
    // table's columns are neither read-only nor required and have no hooks: setting a value is
    // only this conversion.
    QVariant Kept(const TField &field, const QVariant &value) const
    {
        return NormalizeFieldValue(field.DataType(), StoredValue(field, value));
    }
};

// One INSERT of the table, prepared once.
struct TDbfTableWriter::TKeptInsert
{
    const TSqlResolver::TInsertShape *Shape;
    TKeptStatement Statement;
};

// The row's values of an INSERT's placeholders, each in its column's form and then as it is
// bound, made when the statement asks for it.
class TDbfTableWriter::TRowBinds final : public TBindValues
{
public:
    TRowBinds(TDbfTableWriter &writer, const std::vector<int> &fields)
        : m_writer(writer)
        , m_fields(fields)
    {}

    qsizetype Count() const override { return qsizetype(m_fields.size()); }
    const QVariant &At(qsizetype i) override
    {
        const int field = m_fields[size_t(i)];
        const QVariant &value = m_writer.m_row->Values.at(field);
        // An unset value, most of a row's, is in every form.
        if (!value.isValid())
            return m_unset;
        m_value = m_writer.m_dbValues[size_t(field)](
            m_writer.m_db, ColumnValue(*m_writer.m_columns->Field(field), value));
        return m_value;
    }

private:
    TDbfTableWriter &m_writer;
    const std::vector<int> &m_fields;
    QVariant m_value;
    const QVariant m_unset;
};

TDbfTableWriter::TDbfTableWriter(const QString &table, const TDataSet &dbf)
    : m_columns(std::make_unique<TColumns>(table))
    , m_db(m_columns->Database())
    , m_row(std::make_unique<TRowChange>())
{
    std::vector<const TField *> fields;
    for (int i = 0; i < m_columns->FieldCount(); ++i) {
        const TField *column = m_columns->Field(i);
        fields.push_back(column);
        if (const TField *from = dbf.FindField(column->FieldName()))
            m_fromDbf.emplace_back(i, from);
    }
    m_resolver = std::make_unique<TSqlResolver>(m_db, m_columns->UpdateTable(), fields);
    m_dbValues.resize(fields.size());
    m_row->Kind = TUpdateStatus::Inserted;
}

TDbfTableWriter::~TDbfTableWriter() = default;

void TDbfTableWriter::StartRow()
{
    m_row->Values.fill(QVariant(), m_columns->FieldCount());
}

void TDbfTableWriter::set(int column, const QVariant &value)
{
    m_row->Values[column] = m_columns->Kept(*m_columns->Field(column), value);
}

void TDbfTableWriter::Set(const QString &column, const QVariant &value)
{
    // The rules name the same few columns row after row, spelled the same.
    for (const auto &[name, index] : m_named) {
        if (name == column)
            return set(index, value);
    }
    const int index = m_columns->FieldByName(column).Index();
    m_named.emplace_back(column, index);
    set(index, value);
}

void TDbfTableWriter::CopyFromDbf()
{
    for (const auto &[column, from] : m_fromDbf)
        set(column, ValueFromDBF(*from, m_columns->Field(column)->DataType()));
}

TDbfTableWriter::TKeptInsert &TDbfTableWriter::keptInsert()
{
    // Nothing reads a written row's key back: the INSERT returns none.
    const TSqlResolver::TInsertShape &shape = m_resolver->InsertShape(*m_row, false);
    for (const std::unique_ptr<TKeptInsert> &insert : m_inserts) {
        if (insert->Shape == &shape)
            return *insert;
    }
    try {
        return *m_inserts.emplace_back(
            std::make_unique<TKeptInsert>(TKeptInsert{&shape, {QSqlQuery(m_db), shape.Sql}}));
    } catch (const Exception &e) {
        m_columns->LogError(e);
        throw;
    }
}

void TDbfTableWriter::WriteRow()
{
    TKeptInsert &insert = keptInsert();
    TRowBinds binds(*this, insert.Shape->Fields);
    try {
        insert.Statement.Run(insert.Shape->Sql, insert.Shape->Placeholders, binds);
    } catch (const Exception &e) {
        m_columns->LogError(e);
        throw;
    }
}

} // namespace tarn
