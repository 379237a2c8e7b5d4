#pragma once

#include <xml/xml_errors.h>

#include <QString>

namespace tarn {

// The base of the streaming readers of XML files too large to load as one document (owner
// registers). Parse walks the file with libxml2's SAX2 parser, building no tree, and rebuilds,
// in XMLText, the text of what it has read: elements with their names and leaf values, without prolog,
// attributes, comments or whitespace between elements. DoElement is called when an element
// with child elements opens (at its first child, before its own opening tag is appended) and
// after its closing tag was appended. A descendant cuts records out of XMLText there and empties
// it (truncate(0) keeps its buffer for the next record), so memory stays bounded by one record.
//
// Leaf values are cleaned as whole values: characters below code 32 dropped, blanks trimmed at
// both ends, "&", ">" and "<" written as entities; text standing in an element before its first
// child is put in front of the next leaf value. Declared entities are not expanded.
//
// A reader may parse several files one after the other; it is used by one thread.
class TSAXCommonReader
{
public:
    TSAXCommonReader();
    virtual ~TSAXCommonReader();
    TSAXCommonReader(const TSAXCommonReader &) = delete;
    TSAXCommonReader &operator=(const TSAXCommonReader &) = delete;

    // Reads the whole file. A file that is missing or not well formed throws EXMLParse whose
    // message begins with a carriage return; an exception that leaves DoElement stops the
    // reading and throws EXMLParse whose message is that exception's message, a carriage return
    // and where the reading stopped.
    virtual void Parse(const QString &fileName);

    // The message of the exception that left DoElement during the last Parse.
    const QString &LastError() const { return m_lastError; }

protected:
    virtual void DoElement(const QString &name, bool isEnd);

    QString &XMLText() { return m_xmlText; }
    const QString &XMLText() const { return m_xmlText; }

private:
    friend class TSAXCommonHandler;
    void openElement(const QString &name);
    void closeElement(const QString &name);
    void callDoElement(const QString &name, bool isEnd);

    QString m_xmlText;
    QString m_lastError;
};

} // namespace tarn
