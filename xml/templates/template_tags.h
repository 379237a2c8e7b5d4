#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tarn {

// The tag language of the XML templates: "<#" NAME, optionally blanks and attributes, then ">".
// Attributes are name=value pairs separated by blanks or line breaks; a blank inside double
// quotes does not separate. Each pair is URL-decoded as a form value ("+" a blank, "%" and two
// hexadecimal digits the Windows-1251 character of that code) and split at its first "=".
// The writer also strips the quotes from each pair before decoding (TTagQuotes::Strip), the
// loader keeps them (TTagQuotes::Keep). Pure functions; any thread.

enum class TTagQuotes { Strip, Keep };

// A tag's attributes in the order written. Lookups match names exactly and take the first.
class TTagAttributes
{
public:
    void Add(QString name, QString value) { m_items.append({std::move(name), std::move(value)}); }
    // The value; empty when the attribute is missing.
    QString Value(const QString &name) const;
    const QList<std::pair<QString, QString>> &Items() const { return m_items; }

private:
    QList<std::pair<QString, QString>> m_items;
};

// One tag of a template text: where it stands ("<#" at Start, End after its ">"), its name (up
// to the first blank) and the raw text of its attributes.
struct TTemplateTag
{
    qsizetype Start = 0;
    qsizetype End = 0;
    QString Name;
    QString RawAttributes;
};

// The next complete tag at or after from (the tag ends at the first ">" after its "<#");
// nothing when there is none.
std::optional<TTemplateTag> FindTemplateTag(const QString &text, qsizetype from);
// The attributes of a tag's raw text.
TTagAttributes SplitTagAttributes(const QString &raw, TTagQuotes quotes);
// A pair with its quotes removed in matching pairs: scanning from the end, a single or double
// quote opens a pair and the next quote of the same kind closes it; quotes of the other kind
// inside stay, and a quote left without its partner stays too.
QString StripQuotePairs(const QString &pair);
// "+" as a blank, "%XX" as the Windows-1251 character of that code; a "%" not followed by two
// hexadecimal digits stays as it is.
QString DecodeFormValue(const QString &text);

// A template text read once for rendering many times: the texts between the tags and the tags
// with their attributes (quotes stripped). Text outside tags, an unfinished tag included, is
// kept as it is.
struct TParsedTemplate
{
    struct TTag
    {
        QString Name;
        TTagAttributes Attributes;
    };
    // Texts.size() == Tags.size() + 1: the text before each tag and the text after the last.
    QList<QString> Texts;
    QList<TTag> Tags;
};
TParsedTemplate ParseTemplate(const QString &text);

} // namespace tarn
