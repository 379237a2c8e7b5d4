// The tags of TTemplater: field tags, template tags with their loops and conditions.

#include "templater.h"

#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TTemplater::HTMLTag(const QString &tagString, const TTagAttributes &tagParams)
{
    if (const TField *field = Query().FindField(tagString))
        return fieldTag(*field, tagString, tagParams);
    if (tagString.compare(u"TEMPLATE"_s, Qt::CaseInsensitive) == 0)
        return templateTag(tagParams);
    throw Exception(u"При выгрузке документа не найдено поле <%1>"_s.arg(tagString));
}

// A date of the database as the document writes it; nothing for a null or the zero date.
static QString templaterDateText(const QDateTime &value, const QString &pattern)
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return value.isValid() && value != zero ? value.toString(pattern) : QString();
}

QString TTemplater::fieldTag(const TField &field, const QString &tagString,
                             const TTagAttributes &params)
{
    QString text = EscapeXMLText(field.AsString());
    QString elementName;
    const QString type = params.Value(u"type"_s).toUpper();
    if (type == u"DATE") {
        text = templaterDateText(field.AsDateTime(), u"yyyy-MM-dd"_s);
    } else if (type == u"DATETIME") {
        text = templaterDateText(field.AsDateTime(), u"yyyy-MM-dd HH:mm:ss"_s);
    } else if (type == u"ISODATETIME") {
        const QDateTime value = field.AsDateTime();
        const bool withTime = value.isValid() && value.time() != QTime(0, 0);
        elementName = withTime ? u"DtTm"_s : u"Dt"_s;
        text = templaterDateText(value, withTime ? u"yyyy-MM-dd HH:mm:ss"_s : u"yyyy-MM-dd"_s);
    } else if (type == u"NUMBER" || type == u"NUMBER_BCD") {
        text.replace(u',', u'.');
    }
    const QString replaceVal = params.Value(u"replaceval"_s);
    if (!replaceVal.isEmpty() && params.Value(u"joker"_s).isEmpty())
        text = GetReplaceVal(replaceVal, text, false);
    if (elementName.isEmpty()) {
        elementName = params.Value(u"tag"_s);
        if (elementName.isEmpty())
            elementName = tagString;
    }
    if (m_omitEmpty && text.isEmpty())
        return {};
    QString attribute;
    const QString attributeName = params.Value(u"attribute"_s);
    if (!attributeName.isEmpty()) {
        const QString source = Query().FieldByName(params.Value(u"fieldname"_s)).AsString();
        attribute = u' ' + attributeName + u"=\""_s + EscapeXMLAttribute(source) + u'"';
    }
    return u'<' + elementName + attribute + u'>' + text + u"</"_s + elementName + u'>';
}

QString TTemplater::templateTag(const TTagAttributes &params)
{
    const QString filter = params.Value(u"filter"_s);
    const bool currentOnly = !filter.isEmpty();
    const QString condition = currentOnly ? filter : params.Value(u"criteria"_s);
    QString field;
    QString value;
    bool equal = true;
    if (!condition.isEmpty()) {
        qsizetype at = condition.indexOf(u"=="_s);
        if (at < 0) {
            at = condition.indexOf(u"!="_s);
            equal = false;
        }
        if (at < 0)
            throw Exception(
                u"Неправильный формат строки filter|criteria \"%1\""_s.arg(condition));
        field = condition.left(at);
        value = condition.mid(at + 2);
    }
    const QString name = params.Value(u"name"_s);
    if (params.Value(u"allrecord"_s).toUpper() == u"TRUE")
        return renderEachRow(name, field, value, currentOnly, equal);
    const QString group = params.Value(u"group"_s);
    if (!group.isEmpty())
        return renderEachGroup(name, group, field, value, currentOnly, equal);
    if (params.Value(u"nexttoend"_s).toUpper() == u"TRUE") {
        // Successive tags walk forward one row each: the row is not given back.
        Query().Next();
        if (Query().Eof() || !RecordMatches(field, value, currentOnly, equal))
            return {};
        return Produce(name);
    }
    return RecordMatches(field, value, currentOnly, equal) ? Produce(name) : QString();
}

// Back to a row of the same view after a walk (the cursor on it, not past the end).
static void templaterReturnTo(TQVTQuery &query, int recNo)
{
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
    for (query.First(); !query.Eof() && !found; query.Next())
        found = holds();
    templaterReturnTo(query, start);
    return found;
}

QString TTemplater::renderEachRow(const QString &name, const QString &field, const QString &value,
                                  bool currentOnly, bool equal)
{
    TQVTQuery &query = Query();
    const int start = query.RecNo();
    QString text;
    for (query.First(); !query.Eof(); query.Next()) {
        if (RecordMatches(field, value, currentOnly, equal))
            text += Produce(name);
    }
    templaterReturnTo(query, start);
    return text;
}

QString TTemplater::renderEachGroup(const QString &name, const QString &groupField,
                                    const QString &field, const QString &value, bool currentOnly,
                                    bool equal)
{
    TQVTQuery &query = Query();
    const int start = query.RecNo();
    QSet<QString> written;
    QString text;
    for (query.First(); !query.Eof(); query.Next()) {
        if (!RecordMatches(field, value, currentOnly, equal))
            continue;
        const QString group = query.FieldByName(groupField).AsString();
        if (written.contains(group))
            continue;
        written.insert(group);
        const int row = query.RecNo();
        {
            TGroupScope scope(*this, groupField, group);
            text += Produce(name);
        }
        templaterReturnTo(query, row);
    }
    templaterReturnTo(query, start);
    return text;
}

TTemplater::TGroupScope::TGroupScope(TTemplater &templater, const QString &field,
                                     const QString &value)
    : m_templater(templater)
{
    m_templater.m_groupFilters.append({field, value});
    m_templater.installGroupFilters();
    m_templater.Query().First();
}

TTemplater::TGroupScope::~TGroupScope()
{
    if (!m_templater.m_groupFilters.isEmpty())
        m_templater.m_groupFilters.removeLast();
    m_templater.installGroupFilters();
}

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
        for (const TGroupFilter &filter : filters) {
            const TField *column = dataSet.FindField(filter.Field);
            if (!column || column->AsString() != filter.Value)
                return false;
        }
        return true;
    });
    query.SetFiltered(true);
}

QString TTemplater::renderState(const QString &name) const
{
    QString state = name + u'\n' + QString::number(Query().RecNo());
    for (const TGroupFilter &filter : m_groupFilters)
        state += u'\n' + filter.Field + u'=' + filter.Value;
    return state;
}

} // namespace tarn
