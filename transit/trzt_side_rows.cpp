/*
 * Narrows a body table to one side of an agreement version. OpenSide stores the side column and
 * value before opening, and EffectiveStatement adds them to the base class's query.
 */
#include "trzt_side_rows.h"

#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

#include <QRegularExpression>
#include <QSqlDriver>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTrztSideRows::TTrztSideRows(QObject *parent)
    : TOrderBodyTable(parent)
{
}

TTrztSideRows::~TTrztSideRows() = default;

void TTrztSideRows::OpenSide(const QString &table, int tranzitDocId, const QString &sideColumn,
                             const QString &side)
{
    static const QRegularExpression identifier(u"^[a-z_][a-z0-9_]*$"_s);
    // The name becomes part of the SQL text, so it is limited to lower-case identifiers: side_no
    // passes, 1side is refused. Checking before Close leaves the open rows untouched when it
    // throws.
    if (!identifier.match(sideColumn).hasMatch())
        throw EArgumentError(u"Недопустимое имя поля условия: %1"_s.arg(sideColumn));
    Close();
    if (ConnectionName().isEmpty() && DU())
        SetConnectionName(DU()->Connection());
    SetTableName(table);
    SetKeyCondition(u"tranzit_doc_id"_s, tranzitDocId);
    m_sideColumn = sideColumn;
    m_side = side;
    Open();
}

TSqlDataSet::TStatement TTrztSideRows::EffectiveStatement() const
{
    TStatement statement = TOrderBodyTable::EffectiveStatement();
    if (m_sideColumn.isEmpty())
        return statement;
    // Starting with "and" relies on the base statement ending in a where clause, which comes from
    // the key condition set in OpenSide.
    statement.Sql += u" and "_s +
                     Database().driver()->escapeIdentifier(m_sideColumn, QSqlDriver::FieldName) +
                     u" = :side_key"_s;
    statement.Params.Set(u"side_key"_s, m_side);
    return statement;
}

} // namespace tarn
