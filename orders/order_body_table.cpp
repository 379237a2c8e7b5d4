/*
 * Reads the rows of one table that match a key and holds edits back until they are written
 * together. SetKeyCondition comes before opening, EffectiveStatement adds the condition to the
 * query, WritePending sends the cached changes, and AcceptWritten rereads the rows once those
 * writes are to be kept.
 */
#include "order_body_table.h"

#include <foundation/data/write_scope.h>
#include <platform/core/exceptions.h>

#include <QRegularExpression>

#include <QSqlDriver>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOrderBodyTable::TOrderBodyTable(QObject *parent)
    : TQVTADOTable(parent)
{
    SetCachedUpdates(true);
}

TOrderBodyTable::~TOrderBodyTable() = default;

void TOrderBodyTable::SetKeyCondition(const QString &column, const QVariant &value)
{
    // Column names are lower case and unquoted in the schema; quoting keeps them exact.
    static const QRegularExpression identifier(u"^[a-z_][a-z0-9_]*$"_s);
    // Lowered before the test, so "Doc_Id" passes as doc_id while "doc id" throws.
    const QString name = column.toLower();
    if (!identifier.match(name).hasMatch())
        throw EArgumentError(u"Недопустимое имя поля условия: %1"_s.arg(column));
    // Setting the same key again keeps the open rows; a different one closes the table, and the
    // caller has to reopen it.
    if (name == m_keyColumn && value == m_keyValue)
        return;
    Close();
    m_keyColumn = name;
    m_keyValue = value;
}

TSqlDataSet::TStatement TOrderBodyTable::EffectiveStatement() const
{
    TStatement statement = TQVTADOTable::EffectiveStatement();
    if (m_keyColumn.isEmpty())
        return statement;
    // The column comes from code; it is still quoted as an identifier.
    statement.Sql += u" where "_s +
                     Database().driver()->escapeIdentifier(m_keyColumn, QSqlDriver::FieldName) +
                     u" = :body_key"_s;
    statement.Params.Set(u"body_key"_s, m_keyValue);
    return statement;
}

void TOrderBodyTable::WritePending()
{
    // The row still being edited is posted first, or it would be missing from the pending changes.
    if (State() == TDataSetState::Edit || State() == TDataSetState::Insert)
        Post();
    const QList<TRowChange> changes = PendingChanges();
    if (changes.isEmpty())
        return;
    // One scope for all the rows: an exception from any write leaves before Commit.
    const std::unique_ptr<TWriteScope> scope = StartWriteScope();
    for (TRowChange change : changes)
        WriteChange(change);
    scope->Commit();
}

bool TOrderBodyTable::HasPendingChanges() const
{
    if (!Active())
        return false;
    const bool editing = State() == TDataSetState::Edit || State() == TDataSetState::Insert;
    // A row merely put into edit mode, with nothing changed, does not count.
    return (editing && Modified()) || ChangeCount() > 0;
}

void TOrderBodyTable::AcceptWritten()
{
    if (Active())
        Requery();
}

} // namespace tarn
