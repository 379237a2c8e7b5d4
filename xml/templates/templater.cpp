/*
 * Renders stored templates for one document, either to a string or into a saved-form builder.
 * Produce and ProduceSavedForm wrap their target in a TOutput and share produce, which adds the
 * envelope if one is named; renderInto then alternates fixed pieces with tags. Fetching a template
 * also opens its own statement, so it replaces the current rows and clears the group filters that
 * rendering depends on. Parsed templates and prepared statements are cached in the object.
 */
#include "templater.h"

#include "load_order_error.h"
#include "template_store.h"

#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTemplater::TTemplater(int docId)
    : m_docId(docId)
    , m_query(std::make_unique<TQuerySlot>())
{}

// Defined here, where TQuerySlot is a complete type, as destroying it through the unique_ptr
// requires.
TTemplater::~TTemplater() = default;

TQVTQuery &TTemplater::Query() const
{
    return m_query->Query();
}

// The statement text is fetched and prepared once per sqlId, but the query runs on every call.
void TTemplater::OpenSQL(const QString &sqlId)
{
    auto statement = m_statements.constFind(sqlId);
    if (statement == m_statements.cend())
        statement = m_statements.insert(sqlId, DocIdStatement(GetStoredSql(sqlId), sqlId));
    // The group filters applied to the rows being replaced, so they go before the new ones arrive.
    // The generation changes with every opening, which tells one set of rows from the next even
    // for the same sqlId.
    m_groupFilters.clear();
    ++m_generation;
    m_query->Open(*statement, {{u"doc_id"_s, m_docId}});
}

TTemplater::TCachedTemplate TTemplater::parsedTemplate(QString text, QString sqlId)
{
    TCachedTemplate parsed;
    // Parsing needs the text, so it must come before the text is moved away below.
    parsed.Parsed = ParseTemplate(text);
    parsed.Text = std::move(text);
    parsed.SqlId = std::move(sqlId);
    // One rule per tag in the same order, so a rule's index also tells which text pieces stand
    // around it.
    for (const TParsedTemplate::TTag &tag : parsed.Parsed.Tags)
        parsed.Rules.append(tagRule(tag.Name, tag.Attributes));
    QList<TXmlMarkup> markup;
    for (const QString &piece : std::as_const(parsed.Parsed.Texts)) {
        // Markup is all or nothing: one piece that cannot be read leaves it unset for the whole
        // template. Text output does not need it, while the builder declines at the first piece.
        std::optional<TXmlMarkup> read = TXmlMarkup::Read(piece);
        if (!read)
            return parsed;
        markup.append(std::move(*read));
    }
    parsed.Markup = std::move(markup);
    return parsed;
}

const TTemplater::TCachedTemplate &TTemplater::fetchTemplate(const QString &name,
                                                             const QString &version)
{
    // The line break keeps the parts apart: without it "A1" with "2" and "A" with "12" would share
    // a key.
    const QString key = name + u'\n' + version;
    auto found = m_templates.constFind(key);
    if (found == m_templates.cend()) {
        const std::optional<TStoredTemplate> row = FindStoredTemplate(name, version);
        if (!row)
            throw ELoadOrder(u"Не найден шаблон <%1>, версия %2"_s.arg(name, version));
        // Held by shared_ptr so that the entry keeps its address when rendering nested templates
        // makes the cache grow; renderInto is still using the reference then.
        found = m_templates.insert(
            key, std::make_shared<TCachedTemplate>(parsedTemplate(row->Text, row->SqlId)));
    }
    const TCachedTemplate &cached = **found;
    // Done for a cached template too: each fetch starts its rows afresh. A template without a
    // statement leaves the current rows in place.
    if (!cached.SqlId.isEmpty())
        OpenSQL(cached.SqlId);
    return cached;
}

// Returns the text only, but still opens the template's statement as fetchTemplate does.
QString TTemplater::GetTemplate(const QString &name, const QString &version)
{
    return fetchTemplate(name, version).Text;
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
        const TFormatItem item = ReadFormatItem(envelope, i);
        if (item.Kind == u'%') {
            text += u'%';
            ++i;
            continue;
        }
        // An item without a position takes the one after the last item used, written position or
        // not. So "%d" then "%s" use 0 and 1, while a plain item after "%1:s" would be 2 and
        // throws.
        const int index = item.Index >= 0 ? item.Index : next;
        // Position and kind must agree: 0 only as "d", 1 only as "s". Anything else, an unreadable
        // item included, is an error.
        if (item.Length > 0 && index == 0 && item.Kind == u'd')
            text += QString::number(version);
        else if (item.Length > 0 && index == 1 && item.Kind == u's')
            text += body;
        else
            throw EConvertError(
                u"Формат конверта <%1> неверен или не подходит к аргументам"_s.arg(envelopeName));
        next = index + 1;
        i += item.Length - 1;
    }
    return text;
}

QString TTemplater::Produce(const QString &templateName, const QString &envelopeName)
{
    QString text;
    TOutput out(text);
    produce(out, templateName, envelopeName);
    return text;
}

// Runs the same rendering as Produce, with the builder as target; the builder's Finish decides
// what is returned.
std::optional<QByteArray> TTemplater::ProduceSavedForm(const QString &templateName,
                                                       const QString &envelopeName,
                                                       QIODevice *sink)
{
    TXmlSavedFormBuilder builder(sink);
    TOutput out(builder);
    produce(out, templateName, envelopeName);
    return builder.Finish();
}

void TTemplater::produce(TOutput &out, const QString &templateName, const QString &envelopeName)
{
    if (envelopeName.isEmpty()) {
        produceInto(out, templateName);
        return;
    }
    bool isNumber = false;
    // The version has to be a whole number only here, since the envelope prints it; without an
    // envelope any text will do.
    const int version = m_version.toInt(&isNumber);
    if (!isNumber)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(m_version));
    // The body is fetched before the envelope, and both may open a statement. An envelope with its
    // own statement therefore supplies the rows for the whole rendering; otherwise the body's rows
    // stay open.
    const QString body = GetTemplate(templateName, m_version);
    const QString envelope = GetTemplate(envelopeName, m_version);
    // The body is now part of the envelope's text, so its tags are rendered in this one pass. The
    // filled text differs by body and version and is parsed anew each time, outside the cache.
    renderInto(out, envelopeName,
               parsedTemplate(templaterFillEnvelope(envelope, version, body, envelopeName), {}));
}

void TTemplater::produceInto(TOutput &out, const QString &name)
{
    renderInto(out, name, fetchTemplate(name, m_version));
}

void TTemplater::renderInto(TOutput &out, const QString &name, const TCachedTemplate &parsed)
{
    // Rendering is determined by the template, the row and the filters: meeting all three again
    // below itself would recurse without end.
    TRenderLevel level{name, Query().RecNo(), m_groupFilters};
    // Only the levels still being rendered are compared. The same template may appear inside
    // itself for another row or under other filters, and any number of times side by side.
    for (const TRenderLevel &outer : std::as_const(m_rendering)) {
        if (outer.RecNo == level.RecNo && outer.Name == level.Name &&
            outer.Filters == level.Filters)
            throw Exception(u"Шаблон <%1> включает сам себя"_s.arg(name));
    }
    m_rendering.append(std::move(level));
    // Removes the level however the function is left, so an exception from a tag cannot leave a
    // stale level that later looks like a recursion.
    struct TLevelEnd
    {
        QList<TRenderLevel> &levels;
        ~TLevelEnd() { levels.removeLast(); }
    } levelEnd{m_rendering};

    out.Piece(parsed, 0);
    // Two tags are written as piece 0, tag 0, piece 1, tag 1, piece 2. A stopped output ends the
    // loop early, since no more of it is wanted.
    for (qsizetype i = 0; i < parsed.Rules.size() && !out.Stopped(); ++i) {
        tagInto(out, parsed.Rules.at(i));
        out.Piece(parsed, i + 1);
    }
}

// A text target takes the piece as written. The builder needs it as read markup and gives up on
// the form when the template has none.
void TTemplater::TOutput::Piece(const TCachedTemplate &parsed, qsizetype index)
{
    if (m_text != nullptr)
        *m_text += parsed.Parsed.Texts.at(index);
    else if (!parsed.Markup)
        m_builder->Decline();
    else
        parsed.Markup->at(index).WriteTo(*m_builder);
}

void TTemplater::TOutput::Element(const QString &name, const QString &attribute,
                                  const QString &attributeValue, const QString &text,
                                  bool textIsMarkup)
{
    // The builder gets the values unescaped, while the text branch below escapes them itself.
    if (m_text == nullptr) {
        m_builder->StartElement(name);
        if (!attribute.isEmpty())
            m_builder->Attribute(attribute, attributeValue);
        // A value map's markup is taken when it is plain text.
        if (textIsMarkup && (text.contains(u'<') || text.contains(u'&') || text.contains(u"]]>")))
            m_builder->Decline();
        else
            m_builder->Text(text);
        m_builder->EndElement(name);
        return;
    }
    QString &out = *m_text;
    out += u'<';
    out += name;
    if (!attribute.isEmpty()) {
        out += u' ';
        out += attribute;
        out += u"=\""_s;
        out += EscapeXMLAttribute(attributeValue);
        out += u'"';
    }
    out += u'>';
    // Markup is inserted as it stands; escaping it would turn its tags into visible text.
    out += textIsMarkup ? text : EscapeXMLText(text);
    out += u"</"_s;
    out += name;
    out += u'>';
}

// One pass over the text, each character written once: the same text as replacing "&", then
// ">", then "<" in turn (what the later steps write holds no character an earlier one
// replaces), without a copy for a text that needs none.
static QString templaterEscape(const QString &value, bool quotes)
{
    // Counts the growth first so that the result is allocated once: "a<b&c" has 5 characters,
    // grows by 3 and 4, and becomes the 12 of "a&lt;b&amp;c".
    qsizetype extra = 0;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            extra += 4;
            break;
        case u'<':
        case u'>':
            extra += 3;
            break;
        case u'"':
        case u'\'':
            extra += quotes ? 5 : 0;
            break;
        default:
            break;
        }
    }
    // Nothing to escape: the value is returned as it is, sharing its data.
    if (extra == 0)
        return value;
    QString text;
    text.reserve(value.size() + extra);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            text += u"&amp;"_s;
            break;
        case u'<':
            text += u"&lt;"_s;
            break;
        case u'>':
            text += u"&gt;"_s;
            break;
        case u'"':
            text += quotes ? u"&quot;"_s : u"\""_s;
            break;
        case u'\'':
            text += quotes ? u"&apos;"_s : u"'"_s;
            break;
        default:
            text += c;
            break;
        }
    }
    return text;
}

// Quotes stay, since element text may hold them unescaped.
QString EscapeXMLText(const QString &value)
{
    return templaterEscape(value, false);
}

// Both kinds of quote are escaped, so the result fits an attribute delimited by either.
QString EscapeXMLAttribute(const QString &value)
{
    return templaterEscape(value, true);
}

// Looks up a "name=value;name=value" map in either direction. By name the first match is returned;
// by value the last one is: in "1=A;2=A" the name "1" gives "A", and the value "A" gives "2".
QString GetReplaceVal(const QString &map, const QString &value, bool byName)
{
    std::optional<QString> result;
    for (const QString &pair : map.split(u';')) {
        const qsizetype equals = pair.indexOf(u'=');
        // An entry without "=" is a name that maps to an empty text. Empty entries count too, so a
        // map ending in ";" also maps the empty text to itself.
        const QString name = equals < 0 ? pair : pair.left(equals);
        const QString mapped = equals < 0 ? QString() : pair.mid(equals + 1);
        if (byName && name == value)
            return mapped;
        if (!byName && mapped == value)
            result = name;
    }
    // The optional tells "no match" from a match whose name is empty; only the first is an error.
    if (!result)
        throw ELoadOrder(u"Несоответствие значения. GetReplaceVal(\"%1\", %2)"_s.arg(map, value));
    return *result;
}

} // namespace tarn
