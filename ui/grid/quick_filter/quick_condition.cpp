#include "quick_condition.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString QuickFilterEmptyMark()
{
    return u"<Пусто>"_s;
}

QString QuickFilterNotEmptyMark()
{
    return u"<Не пусто>"_s;
}

bool IsQuickFilterIgnoredType(TFieldType type)
{
    return type == TFieldType::Blob || type == TFieldType::Memo;
}

TQuickCondition::TQuickCondition(const QString &text)
    : m_empty(text.isEmpty())
    , m_emptyMark(text.compare(QuickFilterEmptyMark(), Qt::CaseInsensitive) == 0)
    , m_notEmptyMark(text.compare(QuickFilterNotEmptyMark(), Qt::CaseInsensitive) == 0)
{
    // Only "|" separates words: blanks belong to them. A text of "|" alone keeps no word and
    // so lets no row through.
    for (const QString &word : text.split(u'|', Qt::SkipEmptyParts))
        m_words.append(word.toLower());
}

// Texts and dates are compared as the user sees them while editing; a null text or date reads
// as an empty text. Other types are compared by their value's text, and a null one fails.
static bool quickConditionReadsEditText(TFieldType type)
{
    return IsTextType(type) || IsDateTimeType(type);
}

bool TQuickCondition::Passes(const TField &field) const
{
    QString value;
    if (quickConditionReadsEditText(field.DataType())) {
        value = field.Text();
    } else {
        if (field.IsNull())
            return false;
        value = field.AsString();
    }
    if (m_emptyMark && value.isEmpty())
        return true;
    if (m_notEmptyMark && !value.isEmpty())
        return true;
    // The words are lower-cased once; a case-blind search spares lower-casing every value.
    for (const QString &word : m_words) {
        if (value.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace tarn
