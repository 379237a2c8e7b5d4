#include "user_expression.h"

#include "dataset.h"
#include "filter_expression.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The expression as the cutting expects it: commas and ".." in the users' shorthand, quotes
// doubled for the quoted value, single blanks.
static QString normalizedUserExpression(const QString &expression)
{
    QString text = expression;
    text.replace(u',', u" and "_s).replace(u".."_s, u"*"_s).replace(u'\'', u"''"_s);
    text = text.trimmed();
    while (text.contains(u"  "_s))
        text.replace(u"  "_s, u" "_s);
    return text;
}

// The first place where word stands alone between blanks (or the text's ends), case
// sensitive: "AND" is part of a value, not a connector. -1 when there is none.
static qsizetype findUserConnector(const QString &text, QLatin1StringView word)
{
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || text.at(at - 1) == u' ') && (end == text.size() || text.at(end) == u' '))
            return at;
    }
    return -1;
}

QString MakeFieldCondition(const TField &field, const QString &part)
{
    const QString trimmed = part.trimmed();
    QString op = u"="_s;
    QString value = trimmed;
    if (!trimmed.isEmpty() && QStringView(u"><=!").contains(trimmed.front())) {
        op = trimmed.front() == u'!' ? u"<>"_s : QString(trimmed.front());
        value = trimmed.mid(1);
    }
    const QString &name = field.FieldName();
    const QString fieldRef = name.contains(u' ') ? QString(u'"' + name + u'"') : name;
    // Memo fields are plain text columns here, filtered like strings, so they are quoted too.
    const bool quoted = IsTextType(field.DataType()) || IsDateTimeType(field.DataType());
    return fieldRef + u' ' + op + (quoted ? QString(u'\'' + value + u'\'') : value);
}

// The conditions of one field's expression in order, each in parentheses, joined by the
// connector that ended the part before it. *hasOr tells whether "or" joined any of them.
static QString userFieldConditions(const TField &field, const QString &expression, bool *hasOr)
{
    QString rest = normalizedUserExpression(expression);
    QString result;
    *hasOr = false;
    for (;;) {
        const qsizetype andAt = findUserConnector(rest, "and"_L1);
        const qsizetype orAt = findUserConnector(rest, "or"_L1);
        if (andAt < 0 && orAt < 0)
            return result + u'(' + MakeFieldCondition(field, rest) + u')';
        const bool isAnd = orAt < 0 || (andAt >= 0 && andAt < orAt);
        const qsizetype at = isAnd ? andAt : orAt;
        result += u'(' + MakeFieldCondition(field, rest.left(at)) + u')' +
                  (isAnd ? u" and "_s : u" or "_s);
        *hasOr = *hasOr || !isAnd;
        // The connector word and one character more: "and" plus nothing, "or" plus its blank.
        rest = rest.mid(at + 3);
        while (rest.startsWith(u' '))
            rest.remove(0, 1);
    }
}

QString ParseUserExpression(const TFieldExpressions &expressions, const TDataSet &dataSet)
{
    struct TFieldText
    {
        QString Text;
        bool HasOr = false;
    };
    QList<TFieldText> texts;
    for (const TFieldExpression &line : expressions) {
        if (line.Expression.isEmpty())
            continue;
        const TField *field = dataSet.FindField(line.FieldName);
        if (!field)
            throw EFilterError(u"Поле «%1» не найдено"_s.arg(line.FieldName));
        TFieldText text;
        text.Text = userFieldConditions(*field, line.Expression, &text.HasOr);
        texts.append(text);
    }
    // "a or b" on one field and "c" on another must mean (a or b) and c: without parentheses
    // "and" would bind b and c first and let every "a" row through.
    QStringList parts;
    for (const TFieldText &text : texts)
        parts.append(text.HasOr && texts.size() > 1 ? QString(u'(' + text.Text + u')') : text.Text);
    return parts.join(u" and "_s);
}

} // namespace tarn
