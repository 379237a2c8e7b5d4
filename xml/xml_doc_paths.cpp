// Element lookup by path, values, attributes and building of elements.

#include "xml_doc_helper.h"

#include "xml_library.h"

#include <foundation/text/bcd.h>

#include <QList>

#include <cstring>

#include <libxml/tree.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using TXmlPathSearch = xmlNodePtr (*)(xmlNodePtr parent, const QByteArray &name, int levels);

// Calls visit with each name between "/", "\\" and "." (empty ones left out), in UTF-8. Walked by
// hand: a path is split for every lookup, and a regular expression costs more than the lookup.
template <typename Visit>
static void xmlPathEachComponent(const QString &path, Visit &&visit)
{
    const QStringView text(path);
    qsizetype start = 0;
    // The loop runs one step past the last character so that the end of the text closes the last
    // name like a separator. "a//b." yields "a" and "b". Since "." separates too, an element whose
    // own name contains a dot cannot be reached as a component.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'/' && text[i] != u'\\' && text[i] != u'.')
            continue;
        if (i > start)
            visit(text.sliced(start, i - start).toUtf8());
        start = i + 1;
    }
}

// Whether an element bears the qualified name.
static bool xmlPathNameIs(const xmlNode *node, const QByteArray &name)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return false;
    const char *local = reinterpret_cast<const char *>(node->name);
    // An element in a default namespace has a namespace without a prefix and is matched by its
    // bare name, like one without a namespace.
    if (node->ns == nullptr || node->ns->prefix == nullptr)
        return name == local;
    const char *prefix = reinterpret_cast<const char *>(node->ns->prefix);
    const qsizetype prefixLength = qsizetype(std::strlen(prefix));
    // The length test comes first because at() must stay within the name. For prefix "ns" and name
    // "ns:DATE", position 2 must be ":" and the rest from position 3 must equal the local name. A
    // bare "DATE" does not find ns:DATE.
    return name.size() > prefixLength && name.at(prefixLength) == ':' &&
           std::strncmp(name.constData(), prefix, size_t(prefixLength)) == 0 &&
           name.mid(prefixLength + 1) == local;
}

// The children in document order, and below each child that does not match its own children.
static xmlNodePtr xmlPathSearchTwoLevels(xmlNodePtr parent, const QByteArray &name, int)
{
    // Each child's own children are searched before the next child is looked at, so a match below
    // an earlier child wins over a later direct child: for children A (holding X) and X, the X
    // inside A is returned. The unused last parameter keeps the signature of TXmlPathSearch.
    for (xmlNodePtr child = xmlFirstElementChild(parent); child != nullptr;
         child = xmlNextElementSibling(child)) {
        if (xmlPathNameIs(child, name))
            return child;
        for (xmlNodePtr grandChild = xmlFirstElementChild(child); grandChild != nullptr;
             grandChild = xmlNextElementSibling(grandChild))
            if (xmlPathNameIs(grandChild, name))
                return grandChild;
    }
    return nullptr;
}

// Direct children only. CreateNodePath uses it as well, so that it reuses exactly the elements at
// the wanted level.
static xmlNodePtr xmlPathSearchChildren(xmlNodePtr parent, const QByteArray &name, int)
{
    for (xmlNodePtr child = xmlFirstElementChild(parent); child != nullptr;
         child = xmlNextElementSibling(child))
        if (xmlPathNameIs(child, name))
            return child;
    return nullptr;
}

// Depth first through `levels` levels below parent; 0 means the whole subtree.
static xmlNodePtr xmlPathSearchSubtree(xmlNodePtr parent, const QByteArray &name, int levels)
{
    for (xmlNodePtr child = xmlFirstElementChild(parent); child != nullptr;
         child = xmlNextElementSibling(child)) {
        if (xmlPathNameIs(child, name))
            return child;
        // A limit counts down with each level: 3 searches the children, then passes 2 and 1, and 1
        // goes no deeper. 0 is passed on as 0 and so stays unlimited.
        if (levels != 1)
            if (xmlNodePtr found = xmlPathSearchSubtree(child, name, levels > 1 ? levels - 1 : 0))
                return found;
    }
    return nullptr;
}

// Resolves the path one component at a time, each search starting from the previous match. There
// is no going back: if the first match for "a" has no "b", the path a/b gives null even when a
// later "a" has one. A path without components returns the start itself.
static xmlNodePtr xmlPathWalk(xmlNodePtr start, const QString &path, bool checkParentName,
                              TXmlPathSearch search, int levels)
{
    if (start == nullptr)
        return nullptr;
    xmlNodePtr current = start;
    bool first = true;
    xmlPathEachComponent(path, [&](const QByteArray &name) {
        // The first name may be the start's own.
        const bool own = first && checkParentName && xmlPathNameIs(start, name);
        first = false;
        // The visitor cannot stop the splitting, so after a failed search the null is kept and the
        // remaining names are skipped.
        if (!own && current != nullptr)
            current = search(current, name, levels);
    });
    return current;
}

TXMLNode TXMLDocHelper::SelectNode(TXMLNode parent, const QString &path, bool checkParentName,
                                   int depth) const
{
    const TXMLNode start = parent ? parent : GetDocumentElement();
    // Any depth other than 0 means children only; the number itself is not passed on.
    const TXmlPathSearch search = depth == 0 ? xmlPathSearchTwoLevels : xmlPathSearchChildren;
    const TXMLNode found =
        XmlNodeHandle(xmlPathWalk(XmlNodePtr<xmlNode>(start), path, checkParentName, search, 0));
    // The walk already answers a plain path that names the parent. This comparison takes the path
    // unsplit, which matters for a parent whose name contains a separator, such as "a.b". It
    // applies only to a parent that was given, not to the document element standing in for null.
    if (!found && checkParentName && parent && parent.NodeName() == path)
        return parent;
    return found;
}

TXMLNode TXMLDocHelper::FindNode(TXMLNode parent, const QString &path, bool checkParentName,
                                 int maxDepth) const
{
    const TXMLNode start = parent ? parent : GetDocumentElement();
    // Unlike depth 0 of SelectNode, which looks two levels down for each component, 0 here means
    // the whole subtree; a negative maxDepth is treated as 0.
    const TXMLNode found =
        XmlNodeHandle(xmlPathWalk(XmlNodePtr<xmlNode>(start), path, checkParentName,
                                  xmlPathSearchSubtree, qMax(maxDepth, 0)));
    if (!found && checkParentName && parent && parent.NodeName() == path)
        return parent;
    return found;
}

bool TXMLDocHelper::NodeExists(TXMLNode parent, const QString &path) const
{
    // Depth 0 means that an element one level deeper than the path says also counts as existing.
    return !SelectNode(parent, path, false, 0).IsNull();
}

TXMLNode TXMLDocHelper::FindAncestor(TXMLNode node, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    // The search begins at the parent, so the node itself is not a result even if it bears the
    // name.
    for (TXMLNode current = node.ParentNode(); current; current = current.ParentNode())
        if (xmlPathNameIs(XmlNodePtr<xmlNode>(current), wanted))
            return current;
    return {};
}

QString TXMLDocHelper::GetNodePathText(TXMLNode parent, const QString &path)
{
    // The path is appended as the caller wrote it, with its own separators, because the text
    // serves for messages and not for lookups.
    QString text = parent.NodeName();
    if (!path.isEmpty())
        text += u'/' + path;
    return text;
}

QString TXMLDocHelper::GetNodeValue(TXMLNode parent, const QString &path, bool mustExist) const
{
    const TXMLNode node = SelectNode(parent, path, false, 1);
    // Only a missing element counts as an error. One that is present but empty passes mustExist
    // and gives an empty text.
    if (!node && mustExist)
        throw EXMLMustGetValue(u"Не найден элемент XML "_s + GetNodePathText(parent, path));
    return node.Text();
}

QString TXMLDocHelper::MustGetNodeValue(TXMLNode parent, const QString &path) const
{
    return GetNodeValue(parent, path, true);
}

TBcd TXMLDocHelper::GetNodeBCD(TXMLNode parent, const QString &path, bool mustExist) const
{
    // The path text goes along so that the conversion can name the element. A required element
    // that is missing throws in GetNodeValue, before any conversion.
    return XmlTextToBCD(GetNodeValue(parent, path, mustExist), GetNodePathText(parent, path));
}

// The attribute of an element by its qualified name.
static xmlAttrPtr xmlPathAttribute(const TXMLNode &element, const QString &name)
{
    const xmlNodePtr node = XmlNodePtr<xmlNode>(element);
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return nullptr;
    const QByteArray wanted = name.toUtf8();
    // Compares prefix and local name together, so "type" does not match xsi:type and the caller
    // has to ask for "xsi:type". libxml2 keeps namespace declarations apart from the properties,
    // so "xmlns" is not found here.
    for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
        QByteArray qualified = reinterpret_cast<const char *>(attr->name);
        if (attr->ns != nullptr && attr->ns->prefix != nullptr)
            qualified = reinterpret_cast<const char *>(attr->ns->prefix) + (':' + qualified);
        if (qualified == wanted)
            return attr;
    }
    return nullptr;
}

QString TXMLDocHelper::GetAttribute(TXMLNode element, const QString &name)
{
    const xmlAttrPtr attr = xmlPathAttribute(element, name);
    // libxml2's attribute and node structures begin with the same fields, which makes the cast
    // possible. A missing attribute gives a null string; HasAttribute is the clear way to tell it
    // from an empty one.
    return attr != nullptr ? XmlNodeHandle(reinterpret_cast<xmlNodePtr>(attr)).Text() : QString();
}

bool TXMLDocHelper::HasAttribute(TXMLNode element, const QString &name)
{
    return xmlPathAttribute(element, name) != nullptr;
}

void TXMLDocHelper::SetAttribute(TXMLNode element, const QString &name, const QString &value)
{
    // A null handle or a node that is no element is ignored without an error. xmlSetProp replaces
    // the value of an attribute that already exists.
    const xmlNodePtr node = XmlNodePtr<xmlNode>(element);
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return;
    // A prefixed name takes the namespace the prefix has at the element, when it has one.
    xmlSetProp(node, BAD_CAST name.toUtf8().constData(), BAD_CAST value.toUtf8().constData());
}

void TXMLDocHelper::RemoveAttribute(TXMLNode element, const QString &name)
{
    if (const xmlAttrPtr attr = xmlPathAttribute(element, name))
        xmlRemoveProp(attr);
}

TXMLNode TXMLDocHelper::AppendElement(TXMLNode parent, const QString &name)
{
    const xmlDocPtr doc = reinterpret_cast<xmlDocPtr>(docHandle());
    // The element gets no namespace, and libxml2 keeps a name such as "p:X" whole as its local
    // name. xmlPathNameIs still finds it, because without a namespace it compares the whole name.
    const xmlNodePtr element =
        xmlNewDocNode(doc, nullptr, BAD_CAST name.toUtf8().constData(), nullptr);
    const xmlNodePtr target = parent ? XmlNodePtr<xmlNode>(parent) : xmlDocGetRootElement(doc);
    // In an empty document the new element becomes the root. CreateNodePath relies on this to
    // build a path from nothing.
    if (target == nullptr)
        xmlDocSetRootElement(doc, element);
    else
        xmlAddChild(target, element);
    return XmlNodeHandle(element);
}

TXMLNode TXMLDocHelper::InsertElementAfter(TXMLNode node, const QString &name)
{
    const xmlNodePtr anchor = XmlNodePtr<xmlNode>(node);
    // Null is an error here, while AppendElement takes it to mean the document element: without an
    // anchor there is no position to insert at.
    if (anchor == nullptr)
        throw EArgumentError(u"InsertElementAfter: нет узла, за которым вставить элемент"_s);
    const xmlNodePtr element =
        xmlNewDocNode(anchor->doc, nullptr, BAD_CAST name.toUtf8().constData(), nullptr);
    // The new element goes directly behind the anchor, so inserting A and then B after the same
    // node N leaves the order N, B, A.
    xmlAddNextSibling(anchor, element);
    return XmlNodeHandle(element);
}

TXMLNode TXMLDocHelper::CreateNodePath(TXMLNode parent, const QStringList &names, bool useExisting)
{
    TXMLNode current = parent ? parent : GetDocumentElement();
    bool searching = useExisting && current;
    for (const QString &name : names) {
        if (searching) {
            const TXMLNode existing = XmlNodeHandle(
                xmlPathSearchChildren(XmlNodePtr<xmlNode>(current), name.toUtf8(), 0));
            if (existing) {
                current = existing;
                continue;
            }
            // Below a newly created element there is nothing to reuse, so the search ends for
            // good. For DATETIME, DATE with an existing DATETIME that lacks DATE, the first is
            // reused and the second created.
            searching = false;
        }
        current = AppendElement(current, name);
    }
    return current;
}

TXMLNode TXMLDocHelper::SetInnerXML(TXMLNode node, const QString &xmlText)
{
    const xmlNodePtr target = XmlNodePtr<xmlNode>(node);
    // The parent of the document element is the document node and not an element, which is how the
    // root is refused.
    if (target == nullptr || target->parent == nullptr || target->parent->type != XML_ELEMENT_NODE)
        throw EArgumentError(u"SetInnerXML: заменить можно только элемент внутри документа"_s);
    QString xmlns;
    const xmlNodePtr root = xmlDocGetRootElement(target->doc);
    if (root != nullptr && root->ns != nullptr && root->ns->href != nullptr) {
        QString uri = QString::fromUtf8(reinterpret_cast<const char *>(root->ns->href));
        // "&" has to be replaced first; otherwise the ampersands of the other replacements would
        // be escaped again.
        uri.replace(u'&', u"&amp;"_s).replace(u'"', u"&quot;"_s).replace(u'<', u"&lt;"_s);
        xmlns = u" xmlns=\""_s + uri + u'"';
    }
    TXMLDocHelper fragment;
    // Validate-on-parse stays on in the fragment, so a text that does not parse throws here,
    // before the target is touched. The wrapper carries only the name and the namespace, so
    // attributes of the old element are not taken over.
    fragment.LoadFromString(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><%1%2>%3</%1>"_s.arg(
        node.NodeName(), xmlns, xmlText));
    // The fragment frees its tree when it goes out of scope, so a deep copy belonging to the
    // target's document is needed.
    const xmlNodePtr copy =
        xmlDocCopyNode(XmlNodePtr<xmlNode>(fragment.GetDocumentElement()), target->doc, 1);
    if (copy == nullptr)
        throw Exception(u"SetInnerXML: не удалось скопировать элемент"_s);
    xmlAddPrevSibling(target, copy);
    // The copy is already in place in front of the target, so the position is kept. The target
    // must be unlinked before it is freed, and from then on handles to it or to anything below it
    // dangle.
    xmlUnlinkNode(target);
    xmlFreeNode(target);
    // The copy declares the root's namespace again; the declaration of the root serves. 1 is
    // libxml2's option to remove such redundant declarations, which its headers do not name.
    xmlDOMWrapReconcileNamespaces(nullptr, copy, 1);
    return XmlNodeHandle(copy);
}

bool TXMLDocHelper::IsWellFormedFragment(const QString &text)
{
    // A quick refusal before any parse: the markup must open as many tags as it closes.
    const QString framed = u' ' + text + u' ';
    // The blanks around the text keep a piece at each end from being dropped as empty. For "a<b/>"
    // both splits give 2 pieces; unframed, the split at ">" would give only 1.
    if (framed.split(u'<', Qt::SkipEmptyParts).size() !=
        framed.split(u'>', Qt::SkipEmptyParts).size())
        return false;
    TXMLDocHelper probe;
    // With validation off LoadFromString does not throw on a parse error but leaves an empty
    // document, which the last line tests.
    probe.SetValidateOnParse(false);
    const QString wrapper = QString::fromUtf16(kFragmentWrapper);
    // The wrapper supplies the single root that XML demands, so plain characters, several elements
    // side by side or an empty text are accepted as well.
    probe.LoadFromString(QString::fromUtf16(kXmlDeclaration) + u" <"_s + wrapper + u'>' + text +
                         u"</"_s + wrapper + u'>');
    return !probe.GetDocumentElement().IsNull();
}

} // namespace tarn
