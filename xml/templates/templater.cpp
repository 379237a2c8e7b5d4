#include "templater.h"

#include "load_order_error.h"
#include "template_store.h"

#include <foundation/dm/data_module.h>
#include <foundation/text/text_quoting.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

struct TTemplater::TCachedTemplate
{
    TStoredTemplate Row;
    TParsedTemplate Parsed;
};

TTemplater::TTemplater(int docId)
    : m_docId(docId)
    , m_query(std::make_unique<TQuerySlot>())
{}

TTemplater::~TTemplater() = default;

TQVTQuery &TTemplater::Query() const
{
    return m_query->Query();
}

void TTemplater::OpenSQL(const QString &sqlId)
{
    auto statement = m_statements.constFind(sqlId);
    if (statement == m_statements.cend())
        statement = m_statements.insert(sqlId, DocIdStatement(GetStoredSql(sqlId), sqlId));
    m_groupFilters.clear();
    m_query->Open(*statement, {{u"doc_id"_s, m_docId}});
}

const TTemplater::TCachedTemplate &TTemplater::cachedTemplate(const QString &name,
                                                               const QString &version)
{
    const QString key = name + u'\n' + version;
    auto found = m_templates.constFind(key);
    if (found == m_templates.cend()) {
        const std::optional<TStoredTemplate> row = FindStoredTemplate(name, version);
        if (!row)
            throw ELoadOrder(u"Не найден шаблон <%1>, версия %2"_s.arg(name, version));
        found = m_templates.insert(
            key, std::make_shared<TCachedTemplate>(TCachedTemplate{*row, ParseTemplate(row->Text)}));
    }
    return **found;
}

QString TTemplater::GetTemplate(const QString &name, const QString &version)
{
    const TCachedTemplate &found = cachedTemplate(name, version);
    if (!found.Row.SqlId.isEmpty())
        OpenSQL(found.Row.SqlId);
    return found.Row.Text;
}

// The envelope's items in order: the first takes the version, the second the template's text
// ("%d" and "%s", or with their position "%0:d", "%1:s"); "%%" is a "%". The inserted text is
// not read again, so a "%" in it stays.
static QString templaterFillEnvelope(const QString &envelope, int version, const QString &body,
                                     const QString &envelopeName)
{
    QString text;
    text.reserve(envelope.size() + body.size());
    int next = 0;
    for (qsizetype i = 0; i < envelope.size(); ++i) {
        const QChar c = envelope.at(i);
        if (c != u'%') {
            text += c;
            continue;
        }
        if (i + 1 < envelope.size() && envelope.at(i + 1) == u'%') {
            text += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int index = next;
        while (j < envelope.size() && envelope.at(j).isDigit())
            ++j;
        if (j > i + 1 && j < envelope.size() && envelope.at(j) == u':') {
            index = envelope.mid(i + 1, j - i - 1).toInt();
            ++j;
        } else {
            j = i + 1;
        }
        const QChar kind = j < envelope.size() ? envelope.at(j).toLower() : QChar();
        if (index == 0 && kind == u'd')
            text += QString::number(version);
        else if (index == 1 && kind == u's')
            text += body;
        else
            throw EConvertError(u"Формат конверта <%1> неверен или не подходит к аргументам"_s.arg(
                envelopeName));
        next = index + 1;
        i = j;
    }
    return text;
}

QString TTemplater::Produce(const QString &templateName, const QString &envelopeName)
{
    if (envelopeName.isEmpty()) {
        GetTemplate(templateName, m_version);
        return render(templateName, cachedTemplate(templateName, m_version).Parsed);
    }
    bool isNumber = false;
    const int version = m_version.toInt(&isNumber);
    if (!isNumber)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(m_version));
    const QString body = GetTemplate(templateName, m_version);
    const QString envelope = GetTemplate(envelopeName, m_version);
    return render(envelopeName,
                  ParseTemplate(templaterFillEnvelope(envelope, version, body, envelopeName)));
}

QString TTemplater::render(const QString &name, const TParsedTemplate &parsed)
{
    // Rendering is determined by the template, the row and the filters: meeting all three again
    // below itself would recurse without end.
    const QString state = renderState(name);
    if (m_rendering.contains(state))
        throw Exception(u"Шаблон <%1> включает сам себя"_s.arg(name));
    m_rendering.append(state);
    struct TRenderingLevel
    {
        QStringList &levels;
        ~TRenderingLevel() { levels.removeLast(); }
    } level{m_rendering};

    QString text = parsed.Texts.front();
    for (qsizetype i = 0; i < parsed.Tags.size(); ++i) {
        const TParsedTemplate::TTag &tag = parsed.Tags.at(i);
        text += HTMLTag(tag.Name, tag.Attributes);
        text += parsed.Texts.at(i + 1);
    }
    return text;
}

QString EscapeXMLText(const QString &value)
{
    return TextToXMLEntities(value);
}

QString EscapeXMLAttribute(const QString &value)
{
    QString text = TextToXMLEntities(value);
    text.replace(u'"', u"&quot;"_s).replace(u'\'', u"&apos;"_s);
    return text;
}

QString GetReplaceVal(const QString &map, const QString &value, bool byName)
{
    std::optional<QString> result;
    for (const QString &pair : map.split(u';')) {
        const qsizetype equals = pair.indexOf(u'=');
        const QString name = equals < 0 ? pair : pair.left(equals);
        const QString mapped = equals < 0 ? QString() : pair.mid(equals + 1);
        if (byName && name == value)
            return mapped;
        if (!byName && mapped == value)
            result = name;
    }
    if (!result)
        throw ELoadOrder(u"Несоответствие значения. GetReplaceVal(\"%1\", %2)"_s.arg(map, value));
    return *result;
}

} // namespace tarn
