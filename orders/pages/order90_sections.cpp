/*
 * Reads the sections of one document and completes each row with values held in memory.
 * OpenSections stores the document id, which EffectiveStatement then puts into the query, and the
 * joined getters look up the page's questionnaires or the typed codes for the row at hand.
 */
#include "order90_sections.h"

#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TO90SectionsTable::TO90SectionsTable(TDataSet &ankets, QObject *parent)
    : TOrderBodyTable(parent)
    , m_ankets(&ankets)
{
    SetTableName(u"o90_sections"_s);
}

TO90SectionsTable::~TO90SectionsTable() = default;

TSqlDataSet::TStatement TO90SectionsTable::EffectiveStatement() const
{
    TStatement statement;
    // The two null casts give the result set real f_or_p and person_c fields, so that the grid has
    // columns to show although the table stores neither.
    statement.Sql = u"select s.*, cast(null as varchar(1)) as f_or_p, "
                    "cast(null as varchar(12)) as person_c from o90_sections s "
                    "where s.doc_id = :doc_id order by s.section_id"_s;
    statement.Params.Set(u"doc_id"_s, m_docId);
    return statement;
}

void TO90SectionsTable::OpenSections(int docId)
{
    if (docId != m_docId)
        Close();
    // The id must be in place before Open, since the statement takes its parameter from it.
    m_docId = docId;
    if (ConnectionName().isEmpty() && DU())
        SetConnectionName(DU()->Connection());
    Open();
    for (const QString &name : {u"f_or_p"_s, u"person_c"_s}) {
        TField &field = FieldByName(name);
        field.ReadOnly = true;
        // An update naming these columns would fail: they exist in the select, not in
        // o90_sections.
        field.ProviderFlags.InUpdate = false;
    }
}

QVariant TO90SectionsTable::joined(const QString &column) const
{
    const QVariant anketId = FieldByName(u"anket_id"_s).Value();
    // A section without a questionnaire, or a questionnaire set that is closed or already
    // destroyed, gives an empty value, which the callers turn into empty text.
    if (anketId.isNull() || !m_ankets || !m_ankets->Active())
        return {};
    return m_ankets->Lookup(u"anket_id"_s, anketId.toInt(), column);
}

QString TO90SectionsTable::JoinedKind() const
{
    return joined(u"f_or_p"_s).toString();
}

QString TO90SectionsTable::JoinedCode() const
{
    const int sectionId = FieldByName(u"section_id"_s).Value().toInt();
    if (HasTypedCode(sectionId))
        return TypedCode(sectionId);
    return joined(u"person_c"_s).toString();
}

} // namespace tarn
