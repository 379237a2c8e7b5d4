#pragma once

#include <QString>

namespace tarn {

// libxml2's node and document, never defined here: the headers stay free of the C library.
struct TXMLNodeHandle;
struct TXMLDocHandle;

// A node of a TXMLDocHelper's document, or null. A plain handle that does not own the node: it
// stays valid while the node is in its document, and dangles once the node is removed or the
// document is loaded anew (RemoveEmptyElements reloads it, SetInnerXML and SetText remove
// nodes). Used on the thread of its document.
class TXMLNode
{
public:
    TXMLNode() = default;
    // For the library's own files.
    explicit TXMLNode(TXMLNodeHandle *handle)
        : m_node(handle)
    {}
    TXMLNodeHandle *Handle() const { return m_node; }

    bool IsNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    bool IsElement() const;

    // The qualified name of an element ("prefix:name"); "#text", "#cdata-section", "#comment"
    // for those nodes.
    QString NodeName() const;
    // The text of the node and all its descendants (entity references of the document's own DTD
    // included); empty for a null node.
    QString Text() const;
    // Replaces the node's children by one text node holding the text as it is (no markup is
    // read from it).
    void SetText(const QString &text) const;

    TXMLNode ParentNode() const;
    TXMLNode FirstChild() const;
    TXMLNode NextSibling() const;
    // The first child that is an element, and the next sibling that is one.
    TXMLNode FirstChildElement() const;
    TXMLNode NextSiblingElement() const;

    friend bool operator==(const TXMLNode &a, const TXMLNode &b) = default;

private:
    TXMLNodeHandle *m_node = nullptr;
};

} // namespace tarn
