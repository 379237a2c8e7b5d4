// The tags of TTemplater: field tags, template tags with their loops and conditions.

#include "templater.h"

#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>

#include <QSet>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Turns a tag's attributes into a rule without touching the query, so a rule can be reused for any
// row. A bad condition does not throw here: it is recorded in ConditionValid and raised by
// templateTagInto when the tag is rendered.
TTemplater::TTagRule TTemplater::tagRule(const QString &name, const TTagAttributes &attributes)
{
    TTagRule rule;
    rule.Name = name;
    rule.NamesTemplate = name.compare(u"TEMPLATE"_s, Qt::CaseInsensitive) == 0;
    const QString type = attributes.Value(u"type"_s).toUpper();
    if (type == u"DATE")
        rule.Type = TTagRule::TType::Date;
    else if (type == u"DATETIME")
        rule.Type = TTagRule::TType::DateTime;
    else if (type == u"ISODATETIME")
        rule.Type = TTagRule::TType::IsoDateTime;
    else if (type == u"NUMBER" || type == u"NUMBER_BCD")
        rule.Type = TTagRule::TType::Number;
    rule.ReplaceVal = attributes.Value(u"replaceval"_s);
    rule.Joker = !attributes.Value(u"joker"_s).isEmpty();
    rule.Tag = attributes.Value(u"tag"_s);
    rule.Attribute = attributes.Value(u"attribute"_s);
    rule.AttributeField = attributes.Value(u"fieldname"_s);

    rule.Template = attributes.Value(u"name"_s);
    const QString filter = attributes.Value(u"filter"_s);
    // A non-empty filter wins over criteria, which is then not read at all.
    rule.CurrentOnly = !filter.isEmpty();
    rule.Condition = rule.CurrentOnly ? filter : attributes.Value(u"criteria"_s);
    if (!rule.Condition.isEmpty()) {
        // "==" is looked for first and "!=" only when it is absent. "KIND!=2" gives at = 4, field
        // "KIND", value "2" and Equal false; spaces around the operator would stay in the field
        // and the value.
        qsizetype at = rule.Condition.indexOf(u"=="_s);
        if (at < 0) {
            at = rule.Condition.indexOf(u"!="_s);
            rule.Equal = false;
        }
        rule.ConditionValid = at >= 0;
        rule.ConditionField = rule.Condition.left(std::max<qsizetype>(at, 0));
        rule.ConditionValue = at < 0 ? QString() : rule.Condition.mid(at + 2);
    }
    rule.AllRecord = attributes.Value(u"allrecord"_s).toUpper() == u"TRUE";
    rule.Group = attributes.Value(u"group"_s);
    rule.NextToEnd = attributes.Value(u"nexttoend"_s).toUpper() == u"TRUE";
    return rule;
}

QString TTemplater::HTMLTag(const QString &tagString, const TTagAttributes &tagParams)
{
    QString text;
    TOutput out(text);
    // The rule is new, with Generation -1, so the column is looked up on this call.
    tagInto(out, tagRule(tagString, tagParams));
    return text;
}

void TTemplater::tagInto(TOutput &out, const TTagRule &rule)
{
    // The field pointer belongs to one opening of the query, so it is looked up again once
    // m_generation has moved on. A null result is kept too, which spares template tags a search on
    // each row.
    if (rule.Generation != m_generation) {
        rule.Column = Query().FindField(rule.Name);
        rule.Generation = m_generation;
    }
    // A column comes before the template meaning: if the statement returns a column named
    // TEMPLATE, the tag writes that column.
    if (rule.Column)
        fieldTagInto(out, *rule.Column, rule);
    else if (rule.NamesTemplate)
        templateTagInto(out, rule);
    else
        throw Exception(u"При выгрузке документа не найдено поле <%1>"_s.arg(rule.Name));
}

// Pads with zeros on the left, so 7 in width 2 gives "07". The width must not exceed the four
// slots of the buffer, the value must not be negative, and digits beyond the width are lost.
static void templaterAppendNumber(QString &text, int value, int width)
{
    char16_t digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    text.append(reinterpret_cast<const QChar *>(digits), width);
}

// A date of the database as the document writes it, "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss";
// nothing for a null or the zero date. Written digit by digit: a list writes thousands.
static QString templaterDateText(const QDateTime &value, bool withTime)
{
    if (!value.isValid())
        return {};
    const QDate date = value.date();
    const QTime time = value.time();
    // Only midnight of this day counts as empty; the same day with a time of 08:30 is still
    // written.
    if (date == QDate(1899, 12, 30) && time == QTime(0, 0))
        return {};
    // The digit writer has room for four: year 12024 would come out as "2024", and a negative year
    // would give characters that are not digits.
    if (date.year() < 0 || date.year() > 9999)
        return value.toString(withTime ? u"yyyy-MM-dd HH:mm:ss"_s : u"yyyy-MM-dd"_s);
    QString text;
    text.reserve(19);
    templaterAppendNumber(text, date.year(), 4);
    text += u'-';
    templaterAppendNumber(text, date.month(), 2);
    text += u'-';
    templaterAppendNumber(text, date.day(), 2);
    if (withTime) {
        text += u' ';
        templaterAppendNumber(text, time.hour(), 2);
        text += u':';
        templaterAppendNumber(text, time.minute(), 2);
        text += u':';
        templaterAppendNumber(text, time.second(), 2);
    }
    return text;
}

void TTemplater::fieldTagInto(TOutput &out, const TField &field, const TTagRule &rule)
{
    QString text; // data, escaped where it is written
    QString elementName;
    switch (rule.Type) {
    case TTagRule::TType::Text:
        text = field.AsString();
        break;
    case TTagRule::TType::Number:
        text = field.AsString().replace(u',', u'.');
        break;
    case TTagRule::TType::Date:
        text = templaterDateText(field.AsDateTime(), false);
        break;
    case TTagRule::TType::DateTime:
        text = templaterDateText(field.AsDateTime(), true);
        break;
    case TTagRule::TType::IsoDateTime: {
        const QDateTime value = field.AsDateTime();
        // The time decides both the element name and the format: midnight gives Dt with the date
        // alone, 08:30 gives DtTm with date and time. A null gives Dt with an empty text. The tag
        // attribute has no effect for this type.
        const bool withTime = value.isValid() && value.time() != QTime(0, 0);
        elementName = withTime ? u"DtTm"_s : u"Dt"_s;
        text = templaterDateText(value, withTime);
        break;
    }
    }
    // The map is matched against the escaped value and gives markup.
    const bool mapped = !rule.ReplaceVal.isEmpty() && !rule.Joker;
    // The lookup goes from value to name: with the map "1=A;2=B" a field holding "B" writes "2". A
    // field holding "A&B" is found only if the map spells it "A&amp;B". The result must not be
    // escaped again, which is what the mapped flag tells Element.
    if (mapped)
        text = GetReplaceVal(rule.ReplaceVal, EscapeXMLText(text), false);
    if (elementName.isEmpty())
        elementName = rule.Tag.isEmpty() ? rule.Name : rule.Tag;
    // Tested after the map, so a value mapped to an empty name is left out as well, and the
    // attribute's column is not read for it.
    if (m_omitEmpty && text.isEmpty())
        return;
    out.Element(elementName, rule.Attribute,
                rule.Attribute.isEmpty() ? QString()
                                         : Query().FieldByName(rule.AttributeField).AsString(),
                text, mapped);
}

void TTemplater::templateTagInto(TOutput &out, const TTagRule &rule)
{
    if (!rule.ConditionValid)
        throw Exception(u"Неправильный формат строки filter|criteria \"%1\""_s.arg(rule.Condition));
    // The first walk that applies wins: allrecord, then group, then nexttoend. A tag with both
    // allrecord and group ignores the group.
    if (rule.AllRecord) {
        eachRowInto(out, rule);
    } else if (!rule.Group.isEmpty()) {
        eachGroupInto(out, rule);
    } else if (rule.NextToEnd) {
        // Successive tags walk forward one row each: the row is not given back.
        Query().Next();
        // The row has been taken by now even if the condition fails, so the next such tag starts
        // one row further on.
        if (!Query().Eof() && ruleMatches(rule))
            produceInto(out, rule.Template);
    } else if (ruleMatches(rule)) {
        produceInto(out, rule.Template);
    }
}

bool TTemplater::ruleMatches(const TTagRule &rule)
{
    return RecordMatches(rule.ConditionField, rule.ConditionValue, rule.CurrentOnly, rule.Equal);
}

// Back to a row of the same view after a walk (the cursor on it, not past the end).
static void templaterReturnTo(TQVTQuery &query, int recNo)
{
    // Without a positive row number there is no row to return to, and the cursor stays where the
    // walk left it.
    if (recNo > 0)
        query.SetRecNo(recNo);
}

bool TTemplater::RecordMatches(const QString &field, const QString &value, bool currentOnly,
                               bool equal)
{
    if (field.isEmpty())
        return true;
    TQVTQuery &query = Query();
    const TField &column = query.FieldByName(field);
    auto holds = [&] { return (column.AsString() == value) == equal; };
    if (currentOnly)
        return holds();
    const int start = query.RecNo();
    bool found = false;
    // Next runs once more after a match before found is tested, so the cursor ends beyond the
    // matching row; the return below is needed on success as well as on failure.
    for (query.First(); !query.Eof() && !found; query.Next())
        found = holds();
    templaterReturnTo(query, start);
    return found;
}

// A criteria condition walks the rows inside this loop, which works only because RecordMatches
// puts the cursor back. The walk goes on from wherever the rendered template leaves the cursor, so
// rows that a nested nexttoend consumed are not visited again.
void TTemplater::eachRowInto(TOutput &out, const TTagRule &rule)
{
    TQVTQuery &query = Query();
    const int start = query.RecNo();
    for (query.First(); !query.Eof() && !out.Stopped(); query.Next()) {
        if (ruleMatches(rule))
            produceInto(out, rule.Template);
    }
    templaterReturnTo(query, start);
}

// Renders a group at the first row that meets the condition and has a value not yet written. For
// rows A, B, A the template runs twice: for A over rows 1 and 3, then for B over row 2. The
// condition picks the groups but does not narrow them: rows of the value that fail it are visible
// inside the group too.
void TTemplater::eachGroupInto(TOutput &out, const TTagRule &rule)
{
    TQVTQuery &query = Query();
    const int start = query.RecNo();
    QSet<QString> written;
    for (query.First(); !query.Eof() && !out.Stopped(); query.Next()) {
        if (!ruleMatches(rule))
            continue;
        const QString group = query.FieldByName(rule.Group).AsString();
        if (written.contains(group))
            continue;
        written.insert(group);
        // The row number is taken in the enclosing view, so it may be used only after the inner
        // block has ended and the scope has removed its filter.
        const int row = query.RecNo();
        {
            TGroupScope scope(*this, rule.Group, group);
            produceInto(out, rule.Template);
        }
        templaterReturnTo(query, row);
    }
    templaterReturnTo(query, start);
}

TTemplater::TGroupScope::TGroupScope(TTemplater &templater, const QString &field,
                                     const QString &value)
    : m_templater(templater)
{
    m_templater.m_groupFilters.append({field, value});
    m_templater.installGroupFilters();
    m_templater.Query().First();
}

// Scopes must end in the reverse order of their creation, since the last filter is the one
// removed. The cursor is not restored here; eachGroupInto does that.
TTemplater::TGroupScope::~TGroupScope()
{
    if (!m_templater.m_groupFilters.isEmpty())
        m_templater.m_groupFilters.removeLast();
    m_templater.installGroupFilters();
}

// Must be called after each change of m_groupFilters, because the handler works on its own copy of
// the list.
void TTemplater::installGroupFilters()
{
    TQVTQuery &query = Query();
    if (m_groupFilters.isEmpty()) {
        query.SetFiltered(false);
        query.SetOnFilterRecord({});
        return;
    }
    // Nested groups narrow the rows of the enclosing one.
    query.SetOnFilterRecord([filters = m_groupFilters](TDataSet &dataSet) {
        // A row has to pass all the filters: inside REGION 5, a group on KIND A shows only rows
        // with both. If the column is missing, no row is visible.
        for (const TGroupFilter &filter : filters) {
            const TField *column = dataSet.FindField(filter.Field);
            if (!column || column->AsString() != filter.Value)
                return false;
        }
        return true;
    });
    query.SetFiltered(true);
}

} // namespace tarn
