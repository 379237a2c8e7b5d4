/*
 * Keeps one depo_id row in a cached-update query through opening, editing and saving. Open puts an
 * editable row into Insert or Edit, the setters write only in those two states, and Save posts the
 * row and then brings the dataset into line with the answered key. The loaded texts are refreshed
 * after opening and after saving.
 */
#include "rzq_identifier_row.h"

#include "rzq_db.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kIdTable = u"depo_id"_s;

void FollowStoredRow(TDataSet &row, const QVariant &key)
{
    if (row.State() != TDataSetState::Edit && row.State() != TDataSetState::Insert)
        return;
    if (key.isNull()) {
        // The state must be read before Cancel changes it: a row in Insert vanishes with Cancel,
        // so only a stored one is left to delete.
        const bool stored = row.State() == TDataSetState::Edit;
        row.Cancel();
        if (stored && !row.IsEmpty())
            row.Delete();
        row.Append();
        return;
    }
    row.FieldByName(u"pk"_s).SetValue(key);
    row.Post();
    row.Edit();
}

TRZQIdentifierRow::TRZQIdentifierRow()
    : m_table(std::make_unique<TQVTQuery>())
{
    m_table->SetCachedUpdates(true);
}

TRZQIdentifierRow::~TRZQIdentifierRow() = default;

void TRZQIdentifierRow::Open(const QVariant &key, bool readOnly, const QString &newIssuer)
{
    OpenRZQTable(*m_table, kIdTable, key, readOnly, true);
    if (m_table->State() == TDataSetState::Insert && !newIssuer.isEmpty())
        m_table->FieldByName(u"issuer"_s).SetValue(newIssuer);
    else if (!readOnly && m_table->State() == TDataSetState::Browse)
        m_table->Edit();
    m_loadedId = Id();
    m_loadedIssuer = Issuer();
}

QString TRZQIdentifierRow::Id() const
{
    // An empty dataset has no current row to read, except while a new one is being inserted.
    return m_table->IsEmpty() && m_table->State() != TDataSetState::Insert
               ? QString()
               : m_table->FieldByName(u"id"_s).AsString();
}

QString TRZQIdentifierRow::Issuer() const
{
    return m_table->IsEmpty() && m_table->State() != TDataSetState::Insert
               ? QString()
               : m_table->FieldByName(u"issuer"_s).AsString();
}

void TRZQIdentifierRow::set(const QString &field, const QString &text)
{
    if (m_table->State() == TDataSetState::Edit || m_table->State() == TDataSetState::Insert)
        m_table->FieldByName(field).SetValue(text.isEmpty() ? QVariant() : QVariant(text));
}

void TRZQIdentifierRow::SetId(const QString &id)
{
    set(u"id"_s, id);
}

void TRZQIdentifierRow::SetIssuer(const QString &issuer)
{
    set(u"issuer"_s, issuer);
}

QVariant TRZQIdentifierRow::Save()
{
    const QVariant key = PostRZQRecord(*m_table, kIdTable, TRZQKey::Detail);
    // Read before FollowStoredRow, which on a null key replaces the row with a blank one.
    const QString issuer = Issuer();
    FollowStoredRow(*m_table, key);
    // A row started anew keeps the issuer it had: the party's INN stays an INN.
    if (key.isNull() && !issuer.isEmpty())
        SetIssuer(issuer);
    m_loadedId = Id();
    m_loadedIssuer = Issuer();
    return key;
}

} // namespace tarn
