/*
 * Keeps the column list of a selection dialog and maps four flat property numbers onto its first
 * two columns, creating them on demand.
 */
#include "code_edit_columns.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TCodeEditColumn::TCodeEditColumn(QString fieldName, QString caption, int width)
    : m_fieldName(std::move(fieldName))
    , m_caption(std::move(caption))
    , m_width(width)
{}

QString TCodeEditColumn::DisplayName() const
{
    return m_fieldName.isEmpty() ? u"TCodeEditColumn"_s : m_fieldName;
}

// The reference is good until the next Add or Clear, since the vector may then move its items.
TCodeEditColumn &TCodeEditColumns::Add(const TCodeEditColumn &column)
{
    m_items.push_back(column);
    return m_items.back();
}

void TCodeEditColumns::ensureTwo()
{
    if (m_items.empty())
        Add({QString(), u"Код"_s, -20});
    if (m_items.size() < 2)
        Add({QString(), u"Наименование"_s, -80});
}

QString TCodeEditColumns::ColumnProp(int index)
{
    ensureTwo();
    // The remainder picks the column and the half picks field or caption: 3 is column 1's caption.
    const TCodeEditColumn &column = m_items[size_t(index % 2)];
    return index < 2 ? column.FieldName() : column.Caption();
}

void TCodeEditColumns::SetColumnProp(int index, const QString &value)
{
    ensureTwo();
    TCodeEditColumn &column = m_items[size_t(index % 2)];
    if (index < 2)
        column.SetFieldName(value);
    else
        column.SetCaption(value);
}

} // namespace tarn
