/*
 * Reads and edits a libxml2 tree through a bare pointer that each method first turns back into an
 * xmlNode. A null handle yields an empty, false or null result, and the navigation methods return
 * null where the tree ends, so calls can be chained and loops can stop on null. Text crosses
 * between QString and the tree as UTF-8, libxml2's internal form.
 */
#include "xml_node.h"

#include "xml_library.h"

#include <libxml/tree.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool TXMLNode::IsElement() const
{
    return m_node != nullptr && XmlNodePtr<xmlNode>(*this)->type == XML_ELEMENT_NODE;
}

QString TXMLNode::NodeName() const
{
    const xmlNodePtr node = XmlNodePtr<xmlNode>(*this);
    if (node == nullptr)
        return {};
    // libxml2's own names for text and comment nodes lack the "#", so the DOM names are given
    // before node->name is read.
    switch (node->type) {
    case XML_TEXT_NODE:
        return u"#text"_s;
    case XML_CDATA_SECTION_NODE:
        return u"#cdata-section"_s;
    case XML_COMMENT_NODE:
        return u"#comment"_s;
    case XML_DOCUMENT_NODE:
        return u"#document"_s;
    default:
        break;
    }
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(node->name));
    // The type is tested first because other node kinds need not have a usable ns field. Prefix
    // "a" with name "b" gives "a:b"; a default namespace has no prefix, so the bare name is
    // returned.
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) &&
        node->ns != nullptr && node->ns->prefix != nullptr)
        return QString::fromUtf8(reinterpret_cast<const char *>(node->ns->prefix)) + u':' + name;
    return name;
}

QString TXMLNode::Text() const
{
    const xmlNodePtr node = XmlNodePtr<xmlNode>(*this);
    if (node == nullptr)
        return {};
    // An element holding one text, the usual value, has that text's content: read where it
    // lies instead of gathered into a copy.
    const xmlNode *only = node->type == XML_ELEMENT_NODE ? node->children : nullptr;
    if (only != nullptr && only->next == nullptr && only->type == XML_TEXT_NODE &&
        only->content != nullptr)
        return QString::fromUtf8(reinterpret_cast<const char *>(only->content));
    // Mixed content, CDATA and nested elements come here; the returned buffer belongs to the
    // caller, hence xmlFree.
    xmlChar *content = xmlNodeGetContent(node);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return text;
}

void TXMLNode::SetText(const QString &text) const
{
    const xmlNodePtr node = XmlNodePtr<xmlNode>(*this);
    if (node == nullptr)
        return;
    const QByteArray utf8 = text.toUtf8();
    if (node->type != XML_ELEMENT_NODE) {
        // Text-like nodes keep their content as it is; nothing is parsed.
        xmlNodeSetContentLen(node, reinterpret_cast<const xmlChar *>(utf8.constData()),
                             int(utf8.size()));
        return;
    }
    // Unlinking moves node->children on to the next child and must come before xmlFreeNode, which
    // does not detach the node itself.
    while (node->children != nullptr) {
        xmlNodePtr child = node->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    // Empty text leaves the element childless. The length is in bytes: "да" passes 4, not 2.
    if (!utf8.isEmpty())
        xmlAddChild(node,
                    xmlNewDocTextLen(node->doc, reinterpret_cast<const xmlChar *>(utf8.constData()),
                                     int(utf8.size())));
}

TXMLNode TXMLNode::ParentNode() const
{
    const xmlNodePtr node = XmlNodePtr<xmlNode>(*this);
    // The root's parent is the document node, reported as null so that an upward walk ends at the
    // root.
    if (node == nullptr || node->parent == nullptr || node->parent->type == XML_DOCUMENT_NODE)
        return {};
    return XmlNodeHandle(node->parent);
}

TXMLNode TXMLNode::FirstChild() const
{
    const xmlNodePtr node = XmlNodePtr<xmlNode>(*this);
    return node != nullptr ? XmlNodeHandle(node->children) : TXMLNode();
}

TXMLNode TXMLNode::NextSibling() const
{
    const xmlNodePtr node = XmlNodePtr<xmlNode>(*this);
    return node != nullptr ? XmlNodeHandle(node->next) : TXMLNode();
}

TXMLNode TXMLNode::FirstChildElement() const
{
    const xmlNodePtr node = XmlNodePtr<xmlNode>(*this);
    // Skips text and comments: in <a>x<b/></a> this gives b, while FirstChild gives the text "x".
    return node != nullptr ? XmlNodeHandle(xmlFirstElementChild(node)) : TXMLNode();
}

TXMLNode TXMLNode::NextSiblingElement() const
{
    const xmlNodePtr node = XmlNodePtr<xmlNode>(*this);
    return node != nullptr ? XmlNodeHandle(xmlNextElementSibling(node)) : TXMLNode();
}

} // namespace tarn
