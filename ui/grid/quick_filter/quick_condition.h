#pragma once

#include <foundation/data/field.h>

#include <QString>
#include <QStringList>

namespace tarn {

// The marks a quick-filter edit offers in its menu; typed by hand they filter alike, in any
// letter case.
QString QuickFilterEmptyMark();    // "<Пусто>"
QString QuickFilterNotEmptyMark(); // "<Не пусто>"

// Fields no quick filter looks at (binary and long-text fields): their edits are ignored.
bool IsQuickFilterIgnoredType(TFieldType type);

// What one quick-filter edit's text asks of a row, prepared once per change of the text so that
// a row visit only compares. A value.
class TQuickCondition
{
public:
    TQuickCondition() = default;
    explicit TQuickCondition(const QString &text);

    // An empty text asks nothing: the edit is skipped.
    bool IsEmpty() const { return m_empty; }
    // Whether the current row of field's dataset passes: a null number fails; an empty text
    // passes the empty mark, a non-empty one the not-empty mark; otherwise the row's text must
    // contain one of the "|"-separated words, in any letter case.
    bool Passes(const TField &field) const;

private:
    bool m_empty = true;
    bool m_emptyMark = false;
    bool m_notEmptyMark = false;
    QStringList m_words; // lower case, none empty
};

} // namespace tarn
