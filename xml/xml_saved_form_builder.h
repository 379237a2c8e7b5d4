#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

class QIODevice;

namespace tarn {

// A Windows-1251 document built from a renderer's markup and data, in the bytes
// XmlStreamSavedForm writes for the rendered text, without the text and without its parse. It
// takes the common renderings only and declines the rest, as that pass steps aside for the tree:
// an element below the root without data, blank text the parser would keep, anything not
// well-formed (a name that is not a plain ASCII name, end tags out of order, characters XML does
// not allow, text outside the root), another encoding. After a decline every call is ignored and
// Finish gives nothing: the caller then renders the text and takes the parsing path, which
// also reports the error.
class TXmlSavedFormBuilder final
{
public:
    // With a sink (not owned) the bytes made are handed to it in pieces as the document grows,
    // so a long document is never held whole; Finish then gives the bytes not handed on yet.
    // What the sink got is the document's start only when Finish gives a value.
    explicit TXmlSavedFormBuilder(QIODevice *sink = nullptr);

    // The XML declaration; it must come before anything else.
    void Declaration(QStringView version, QStringView encoding, int standalone);
    void StartElement(QStringView name);
    // An attribute of the element just started; the value as data (escaped here).
    void Attribute(QStringView name, QStringView value);
    void EndElement(QStringView name);
    // Character data, escaped here; a text node may come in many pieces.
    void Text(QStringView text);

    bool Declined() const { return m_declined; }
    void Decline() { m_declined = true; }
    // The document's bytes, declaration included (with a sink: those it did not get);
    // nothing when declined or unfinished.
    std::optional<QByteArray> Finish();

private:
    struct TOpen
    {
        qsizetype NameAt = 0; // the name's bytes in m_names
        qsizetype NameSize = 0;
        bool TagOpen = true; // no child yet, ">" not written
        bool HasData = false;
        bool HadText = false; // blank text after a text child is the parser's to keep
    };

    void flushBlanks(bool beforeEndTag);
    void openContent();
    bool nameAccepted(QStringView name) const;
    void writeName(QStringView name);
    bool writeAcceptedName(QStringView name);
    // Writes text as data; false when it holds a character XML does not allow.
    template <bool Attribute> bool writeData(QStringView text);
    // The place for bytes more bytes after the ones written; m_size grows as they are written.
    char *room(qsizetype bytes)
    {
        if (m_out.size() - m_size < bytes)
            grow(bytes);
        return m_data + m_size;
    }
    // Hands the bytes written to the sink when there are enough of them, else makes room.
    void grow(qsizetype bytes);
    void put(char c) { *room(1) = c, ++m_size; }
    template <qsizetype Size> void put(const char (&text)[Size])
    {
        std::memcpy(room(Size - 1), text, Size - 1);
        m_size += Size - 1;
    }

    // The document's bytes: m_size of them written, the rest of m_out is room (grown by
    // doubling, in place where the allocator can). The declaration is written first. Written
    // bytes are never read again, so they may go to the sink at any time.
    QByteArray m_out;
    QIODevice *m_sink = nullptr;
    char *m_data = nullptr; // m_out's bytes
    qsizetype m_size = 0;
    std::vector<TOpen> m_open;
    std::string m_names; // the open elements' names, one after another
    std::vector<QStringView> m_attributes; // the names of the element just started
    QString m_blanks;       // blank text since the last markup, its fate not known yet
    bool m_inText = false;  // in a text node with data
    bool m_afterCr = false; // the last character written was a CR written as a LF
    bool m_inStartTag = false;
    bool m_started = false;
    bool m_seenRoot = false;
    bool m_declined = false;
    QByteArray m_version;
    QByteArray m_encoding;
    int m_standalone = -1;
};

// One piece of a template's literal text read as markup once, replayed into a builder at every
// rendering. Read refuses (nothing) what the builder does not take from a template: comments,
// processing instructions other than the declaration, CDATA, a DOCTYPE, character and entity
// references other than the five predefined ones, a tag left unfinished at the piece's end,
// "]]>" in text, and anything not well-formed inside the piece.
class TXmlMarkup
{
public:
    static std::optional<TXmlMarkup> Read(QStringView text);
    void WriteTo(TXmlSavedFormBuilder &builder) const;

private:
    enum class TKind { Declaration, Start, Attribute, End, Text };
    struct TToken
    {
        TKind Kind = TKind::Text;
        QString Name;  // the version for the declaration
        QString Value; // the encoding for the declaration
        int Standalone = -1;
    };
    QList<TToken> m_tokens;
    friend class TXmlMarkupReader;
};

} // namespace tarn
