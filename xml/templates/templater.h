#pragma once

#include <xml/templates/template_tags.h>
#include <xml/xml_saved_form_builder.h>

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace tarn {

class TField;
class TQuerySlot;
class TQVTQuery;

// Renders the XML templates of one document against the rows of its statement. A field tag
// writes a column of the current row as an element; a template tag renders another template
// for the current row, for every row ("allrecord"), once per value of a column ("group"), or
// for the next row ("nexttoend"), when its condition ("filter" on the current row, "criteria"
// on any row) holds. Nested templates read the row the enclosing loop stands on; loops return
// to the row they started from, "nexttoend" does not.
//
// Lives for one document, on the calling thread; the query is a slot of the thread's data
// module, given back when the templater goes. Templates and statements are read once each.
class TTemplater final
{
public:
    explicit TTemplater(int docId);
    ~TTemplater();
    TTemplater(const TTemplater &) = delete;
    TTemplater &operator=(const TTemplater &) = delete;

    int DocId() const { return m_docId; }
    // A field tag whose value is empty writes nothing (batch orders).
    bool OmitEmpty() const { return m_omitEmpty; }
    void SetOmitEmpty(bool value) { m_omitEmpty = value; }
    // The format version wanted; templates are chosen by it.
    const QString &Version() const { return m_version; }
    void SetVersion(const QString &version) { m_version = version; }

    TQVTQuery &Query() const;

    // Opens the statement sqlId on the query with the document id bound. Throws ELoadOrder
    // "Не найден sql_id - <id>" and the database's errors.
    void OpenSQL(const QString &sqlId);
    // GetTemplateText with the same choice and error; a template naming a statement of its own
    // reopens the query with it, so the rows in effect are those of the last such template.
    QString GetTemplate(const QString &name, const QString &version);
    // The named template rendered; with an envelope, the envelope rendered with the version (an
    // integer: anything else throws EConvertError before anything is fetched) and the
    // template's text in its two places. A template that would include itself again on the same
    // row throws Exception instead of recursing without end.
    QString Produce(const QString &templateName, const QString &envelopeName = {});
    // What Produce renders, as the bytes XmlStreamSavedForm writes for that text, built as it is
    // rendered (no text, no parse); nothing when the rendering holds what only the parsing paths
    // take (TXmlSavedFormBuilder), and then the rest is not rendered. The same errors as
    // Produce. The templater is spent: a fresh one renders the text. With a sink the bytes go
    // there as they are made and the value holds the rest (the builder's sink).
    std::optional<QByteArray> ProduceSavedForm(const QString &templateName,
                                               const QString &envelopeName = {},
                                               QIODevice *sink = nullptr);

    // The text that replaces one tag (field or template tag). A tag that is neither throws
    // Exception "При выгрузке документа не найдено поле <name>".
    QString HTMLTag(const QString &tagString, const TTagAttributes &tagParams);
    // No field: true. currentOnly: whether the current row's field text equals value (equal)
    // or differs from it; otherwise whether any row's does, the current row kept.
    bool RecordMatches(const QString &field, const QString &value, bool currentOnly, bool equal);

private:
    // What a tag asks for, read from its attributes once per template.
    struct TTagRule
    {
        enum class TType { Text, Date, DateTime, IsoDateTime, Number };

        QString Name;
        bool NamesTemplate = false; // "TEMPLATE" in any case
        // Field tags.
        TType Type = TType::Text;
        QString ReplaceVal; // applied unless Joker
        bool Joker = false;
        QString Tag;
        QString Attribute;
        QString AttributeField;
        // Template tags: the template, its condition, how it walks the rows.
        QString Template;
        QString Condition;
        QString ConditionField;
        QString ConditionValue;
        bool ConditionValid = true;
        bool CurrentOnly = false;
        bool Equal = true;
        bool AllRecord = false;
        QString Group;
        bool NextToEnd = false;
        // The column of the tag's name, looked up once per opening of the query.
        mutable int Generation = -1;
        mutable const TField *Column = nullptr;
    };
    struct TCachedTemplate
    {
        QString Text;
        QString SqlId;
        TParsedTemplate Parsed;
        QList<TTagRule> Rules;
        // The texts between the tags as markup; nothing when one is not markup the builder
        // takes.
        std::optional<QList<TXmlMarkup>> Markup;
    };
    // Where a rendering goes: its text, or a builder of the saved form.
    class TOutput
    {
    public:
        explicit TOutput(QString &text)
            : m_text(&text)
        {}
        explicit TOutput(TXmlSavedFormBuilder &builder)
            : m_builder(&builder)
        {}
        // The builder declined: the rendering stops.
        bool Stopped() const { return m_builder != nullptr && m_builder->Declined(); }
        // The text before tag index of a template (after the last for index Rules.size()).
        void Piece(const TCachedTemplate &parsed, qsizetype index);
        // A field tag's element; text is data, or the markup a value map gave.
        void Element(const QString &name, const QString &attribute, const QString &attributeValue,
                     const QString &text, bool textIsMarkup);

    private:
        QString *m_text = nullptr;                 // not owned
        TXmlSavedFormBuilder *m_builder = nullptr; // not owned
    };
    struct TGroupFilter
    {
        QString Field;
        QString Value;
        friend bool operator==(const TGroupFilter &, const TGroupFilter &) = default;
    };
    // A template being rendered, on its row under its filters.
    struct TRenderLevel
    {
        QString Name;
        int RecNo = 0;
        QList<TGroupFilter> Filters;
    };
    // The rows of one group value visible while it lives (the dataset's own filter, so values
    // are compared as they are, quotes and all), the cursor on the first of them.
    class TGroupScope
    {
    public:
        TGroupScope(TTemplater &templater, const QString &field, const QString &value);
        ~TGroupScope();
        TGroupScope(const TGroupScope &) = delete;
        TGroupScope &operator=(const TGroupScope &) = delete;

    private:
        TTemplater &m_templater;
    };

    static TTagRule tagRule(const QString &name, const TTagAttributes &attributes);
    static TCachedTemplate parsedTemplate(QString text, QString sqlId);
    // The template of name in the templater's version, its statement opened when it has one.
    const TCachedTemplate &fetchTemplate(const QString &name, const QString &version);
    void produce(TOutput &out, const QString &templateName, const QString &envelopeName);
    void produceInto(TOutput &out, const QString &name);
    void renderInto(TOutput &out, const QString &name, const TCachedTemplate &parsed);
    void tagInto(TOutput &out, const TTagRule &rule);
    void fieldTagInto(TOutput &out, const TField &field, const TTagRule &rule);
    void templateTagInto(TOutput &out, const TTagRule &rule);
    void eachRowInto(TOutput &out, const TTagRule &rule);
    void eachGroupInto(TOutput &out, const TTagRule &rule);
    bool ruleMatches(const TTagRule &rule);
    void installGroupFilters();

    int m_docId = 0;
    bool m_omitEmpty = false;
    QString m_version;
    std::unique_ptr<TQuerySlot> m_query;
    int m_generation = 0; // counts the openings of the query
    QHash<QString, std::shared_ptr<TCachedTemplate>> m_templates;
    QHash<QString, QString> m_statements;
    QList<TGroupFilter> m_groupFilters;
    QList<TRenderLevel> m_rendering;
};

// "&" as "&amp;", then ">" as "&gt;", then "<" as "&lt;".
QString EscapeXMLText(const QString &value);
// EscapeXMLText and both quotes, for a text inside an attribute.
QString EscapeXMLAttribute(const QString &value);
// The value map of "replaceval": pairs name=value separated by ";". byName: the value of the
// first pair named value; otherwise the name of the last pair whose value is value. Exact
// comparisons. No such pair throws ELoadOrder "Несоответствие значения. GetReplaceVal("<map>",
// <value>)".
QString GetReplaceVal(const QString &map, const QString &value, bool byName);

} // namespace tarn
