/*
 * Turns an XSD into a tree of items and answers from it whether a field bound to an element must,
 * may or must not be filled. LoadSchema first has libxml2 compile the bytes, then parses them
 * again into the helper's own document, and a walker goes through that document adding items below
 * an unnamed root. Callers then find items by path, put the entered text into Value and ask
 * RequiredState, which works its answer out anew from the bounds and values on each call.
 * NormalizeChoices is a separate step after loading; until it runs, the alternatives of a choice
 * keep their schema minimum. Items hold handles to nodes of the helper's document, so the two
 * belong together.
 */
#include "xsd_schema.h"

#include <xml/xml_library.h>

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// TXSDItem

TXSDItem::TXSDItem(TXSDItem *parent, TXSDItemKind kind, const QString &name, int minOccurs,
                   int maxOccurs, TXMLNode schemaItem)
    : Name(name)
    , MinOccurs(minOccurs)
    , MaxOccurs(maxOccurs)
    , Kind(kind)
    , SchemaItem(schemaItem)
    , m_parent(parent)
{}

// The returned reference survives later additions: the vector holds pointers, so its growth moves
// those and not the items. WalkModelGroup relies on this when it keeps a group item while siblings
// are added.
TXSDItem &TXSDItem::AddChild(TXSDItemKind kind, const QString &name, int minOccurs, int maxOccurs,
                             TXMLNode schemaItem)
{
    m_children.push_back(
        std::make_unique<TXSDItem>(this, kind, name, minOccurs, maxOccurs, schemaItem));
    return *m_children.back();
}

QString TXSDItem::DisplayName() const
{
    switch (Kind) {
    case TXSDItemKind::Choice:
        return u"*"_s;
    case TXSDItemKind::Sequence:
        return u"-"_s;
    case TXSDItemKind::Element:
        break;
    }
    return Name;
}

// Prohibition is tested before the minimum, so an item with a minimum of 1 below a prohibited
// element is still Prohibited. Example: optional A holds B (minimum 1) and C (minimum 0). With all
// of them empty A is not active and B is Optional; once C gets a value A is active and B becomes
// Required.
TXSDRequiredState TXSDItem::RequiredState() const
{
    if (MaxOccurs == 0)
        return TXSDRequiredState::Prohibited;
    if (IsUnderProhibited())
        return TXSDRequiredState::Prohibited;
    if (MinOccurs == 0)
        return TXSDRequiredState::Optional;
    if (m_parent != nullptr && !m_parent->IsActive())
        return TXSDRequiredState::Optional;
    return TXSDRequiredState::Required;
}

bool TXSDItem::IsActive() const
{
    // The question climbs through the parents only while each minimum is exactly 1, and ends at
    // the root, which is active by definition. An optional item therefore needs a value of its own
    // or one below it.
    return m_parent == nullptr || !Value.isEmpty() || (MinOccurs == 1 && m_parent->IsActive()) ||
           HasFilledDescendant();
}

bool TXSDItem::HasFilledDescendant() const
{
    // Looks at all levels below the item but not at the item's own Value, which IsActive tests
    // separately.
    return std::any_of(m_children.begin(), m_children.end(), [](const auto &child) {
        return !child->Value.isEmpty() || child->HasFilledDescendant();
    });
}

bool TXSDItem::IsUnderProhibited() const
{
    // The climb starts at the parent because RequiredState has already tested the item's own
    // bound. It has to stop before the root, which LoadSchema creates with a MaxOccurs of 0;
    // counting that bound would prohibit the whole tree.
    for (const TXSDItem *parent = m_parent; parent != nullptr; parent = parent->m_parent) {
        // The top-level elements (below the root item) are never prohibited.
        if (parent->m_parent == nullptr || parent->m_parent->m_parent == nullptr)
            return false;
        if (parent->MaxOccurs == 0)
            return true;
    }
    return false;
}

// Returns the first match in schema order, where the contents of a choice or sequence are searched
// before its later siblings.
TXSDItem *TXSDItem::FindChild(const QString &name) const
{
    for (const auto &child : m_children) {
        if (child->DisplayName().compare(name, Qt::CaseInsensitive) == 0)
            return child.get();
        // Only unnamed groups are looked through. Descending into elements would let a path
        // segment skip a level and match a grandchild.
        if (child->Kind != TXSDItemKind::Element) {
            if (TXSDItem *found = child->FindChild(name))
                return found;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The walk over the schema document

namespace {

constexpr const char kXsdNamespace[] = "http://www.w3.org/2001/XMLSchema";

// The walk stopped: the tree grew past its limit.
struct TXSDTooLarge
{
};

// Compares the namespace and not the prefix, so xs:element, xsd:element and an unprefixed element
// under a default XSD namespace all match. Text and comment nodes fail the type test, which lets
// the loops pass every child node here.
bool isXsd(const xmlNode *node, const char *localName)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           xmlStrEqual(node->ns->href, BAD_CAST kXsdNamespace) &&
           xmlStrEqual(node->name, BAD_CAST localName);
}

QString attribute(const xmlNode *node, const char *name)
{
    // libxml2 returns a newly allocated string that the caller must free, hence the copy into a
    // QString before xmlFree.
    xmlChar *value = xmlGetNoNsProp(node, BAD_CAST name);
    if (value == nullptr)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(value)).trimmed();
    xmlFree(value);
    return text;
}

bool hasAttribute(const xmlNode *node, const char *name)
{
    return xmlHasNsProp(node, BAD_CAST name, nullptr) != nullptr;
}

// An occurrence bound; an absent one is 1.
int occurs(const xmlNode *node, const char *name)
{
    const QString text = attribute(node, name);
    if (text.isEmpty())
        return 1;
    if (text == u"unbounded"_s)
        return kXSDUnbounded;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Text that is not a number, or a negative one, counts as the default of 1.
    if (!ok || value < 0)
        return 1;
    // Clamping keeps a large bound within int: 3000000000 becomes 2147483647, the same value as
    // unbounded.
    return int(std::min<qlonglong>(value, kXSDUnbounded));
}

QString localPart(const QString &qname)
{
    const qsizetype colon = qname.indexOf(u':');
    return colon < 0 ? qname : qname.mid(colon + 1);
}

// The qualified name's prefix names the XSD namespace: a built-in type.
bool isBuiltIn(const xmlNode *node, const QString &qname)
{
    const qsizetype colon = qname.indexOf(u':');
    const QByteArray prefix = colon < 0 ? QByteArray() : qname.left(colon).toUtf8();
    // A null prefix asks for the default namespace in scope at the node. So "xs:string" is
    // resolved through the declaration of xs, and a bare "string" through the default one.
    const xmlNs *ns =
        xmlSearchNs(node->doc, const_cast<xmlNode *>(node),
                    colon < 0 ? nullptr : reinterpret_cast<const xmlChar *>(prefix.constData()));
    return ns != nullptr && xmlStrEqual(ns->href, BAD_CAST kXsdNamespace);
}

} // namespace

// Walks the schema's nodes recursively and adds items as it meets them, parents before children.
// It keeps plain pointers to nodes, so the document must outlive it. One walker serves all
// top-level elements of a load, so that the item count covers the whole tree.
class TSchemaDocHelper::TWalker
{
public:
    explicit TWalker(const xmlNode *schema)
    {
        // Named complex types are collected before any element is walked, because an element may
        // refer to a type declared further down.
        for (const xmlNode *node = schema->children; node != nullptr; node = node->next) {
            if (isXsd(node, "complexType"))
                m_types.insert(attribute(node, "name"), node);
        }
    }

    void AddElement(const xmlNode *element, TXSDItem &parent)
    {
        const bool isRef = hasAttribute(element, "ref");
        const QString name =
            isRef ? localPart(attribute(element, "ref")) : attribute(element, "name");
        // For a reference, the name is the local part of ref and the bounds are those written on
        // the reference itself.
        TXSDItem &item = add(parent, TXSDItemKind::Element, name, occurs(element, "minOccurs"),
                             occurs(element, "maxOccurs"), element);
        if (isRef)
            return;
        if (const xmlNode *type = elementType(element))
            WalkComplexType(type, item);
    }

    void WalkComplexType(const xmlNode *type, TXSDItem &item)
    {
        // A named type already open on this path would be walked for ever.
        if (std::find(m_path.begin(), m_path.end(), type) != m_path.end())
            return;
        // The path is a stack of the types open at this moment, not a list of those already seen.
        // Two sibling elements of the same type are both expanded, while a type nested in itself
        // is stopped.
        m_path.push_back(type);
        for (const xmlNode *node = type->children; node != nullptr; node = node->next) {
            if (isXsd(node, "complexContent")) {
                for (const xmlNode *derived = node->children; derived != nullptr;
                     derived = derived->next)
                    walkDerivation(derived, item);
            } else {
                walkContentModel(node, item);
            }
        }
        m_path.pop_back();
    }

    void WalkParticle(const xmlNode *particle, TXSDItem &item)
    {
        if (isXsd(particle, "element"))
            AddElement(particle, item);
        else if (isXsd(particle, "all") || isXsd(particle, "sequence") || isXsd(particle, "choice"))
            WalkModelGroup(particle, item);
        // Group references, wildcards, attributes and annotations add nothing.
    }

    void WalkModelGroup(const xmlNode *group, TXSDItem &item)
    {
        // Direct elements go into the parent's item and nested groups get an item of their own. A
        // sequence of a, a choice of b and c, then d gives the children a, "*" and d, with b and c
        // below "*". The kind and bounds of a shared group item are those of the first nested
        // group.
        TXSDItem *groupItem = nullptr;
        for (const xmlNode *particle = group->children; particle != nullptr;
             particle = particle->next) {
            if (isXsd(particle, "element")) {
                AddElement(particle, item);
            } else if (isXsd(particle, "group") || isXsd(particle, "all")) {
                WalkParticle(particle, item);
            } else if (isXsd(particle, "choice") || isXsd(particle, "sequence")) {
                // Every nested choice or sequence of one group shares the item of the first.
                if (groupItem == nullptr)
                    groupItem = &add(
                        item,
                        isXsd(particle, "choice") ? TXSDItemKind::Choice : TXSDItemKind::Sequence,
                        {}, occurs(particle, "minOccurs"), occurs(particle, "maxOccurs"), particle);
                WalkParticle(particle, *groupItem);
            }
        }
    }

private:
    // An extension is its base's content followed by its own; a restriction restates the
    // content it keeps.
    void walkDerivation(const xmlNode *derived, TXSDItem &item)
    {
        const bool extension = isXsd(derived, "extension");
        if (!extension && !isXsd(derived, "restriction"))
            return;
        if (extension) {
            const QString base = attribute(derived, "base");
            // A built-in base such as xs:anyType has no declaration here to walk.
            if (!isBuiltIn(derived, base)) {
                // The lookup gives null for a name not declared at the top of this schema, such as
                // one from an import, and the base then adds nothing.
                if (const xmlNode *type = m_types.value(localPart(base)))
                    WalkComplexType(type, item);
            }
        }
        for (const xmlNode *node = derived->children; node != nullptr; node = node->next)
            walkContentModel(node, item);
    }

    // The content model goes straight into the element's item. A choice there has no item to
    // make its alternatives optional, so they are marked for NormalizeChoices.
    void walkContentModel(const xmlNode *particle, TXSDItem &item)
    {
        // Only items this particle adds may be marked. If an extension's base left 2 children and
        // its own choice adds 3, indexes 2 to 4 are marked and the base's stay as they were.
        const size_t before = item.Children().size();
        WalkParticle(particle, item);
        if (isXsd(particle, "choice")) {
            for (size_t i = before; i < item.Children().size(); ++i)
                item.Children()[i]->Alternative = true;
        }
    }

    // The complex type of an element: its inline one or the named one it refers to; null for
    // simple and built-in types.
    const xmlNode *elementType(const xmlNode *element) const
    {
        for (const xmlNode *node = element->children; node != nullptr; node = node->next) {
            if (isXsd(node, "complexType"))
                return node;
        }
        const QString type = attribute(element, "type");
        // The built-in test must come before the lookup, which drops the prefix: otherwise xs:date
        // would find a complex type of the schema's own named date.
        if (type.isEmpty() || isBuiltIn(element, type))
            return nullptr;
        return m_types.value(localPart(type));
    }

    TXSDItem &add(TXSDItem &parent, TXSDItemKind kind, const QString &name, int minOccurs,
                  int maxOccurs, const xmlNode *node)
    {
        // Item number 100000 is still accepted and the next one throws. The exception leaves all
        // levels of the recursion at once and is caught in LoadSchema.
        if (++m_count > kMaxItems)
            throw TXSDTooLarge();
        return parent.AddChild(kind, name, minOccurs, maxOccurs,
                               XmlNodeHandle(const_cast<xmlNode *>(node)));
    }

    QHash<QString, const xmlNode *> m_types;
    std::vector<const xmlNode *> m_path;
    int m_count = 0;
};

// ---------------------------------------------------------------------------------------------
// TSchemaDocHelper

TSchemaDocHelper::TSchemaDocHelper()
{
    m_doc.SetValidateOnParse(false);
}

TSchemaDocHelper::~TSchemaDocHelper() = default;

// Whether libxml2 compiles the schema. Compiling trims the document it reads, so it gets a copy
// of its own.
static bool xsdCompiles(const QByteArray &xsd)
{
    TXmlErrorCapture quiet;
    const xmlDocPtr doc =
        xmlReadMemory(xsd.constData(), int(xsd.size()), nullptr, nullptr, SafeXmlParseOptions());
    if (doc == nullptr)
        return false;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(doc);
    xmlSchemaPtr schema = parser != nullptr ? xmlSchemaParse(parser) : nullptr;
    const bool compiles = schema != nullptr;
    if (schema != nullptr)
        xmlSchemaFree(schema);
    if (parser != nullptr)
        xmlSchemaFreeParserCtxt(parser);
    // libxml2 leaves a document handed to a schema parser context with its creator. It is freed
    // last, after the schema and the context that refer to it.
    xmlFreeDoc(doc);
    return compiles;
}

bool TSchemaDocHelper::LoadSchema(const QByteArray &xsd)
{
    // Compiling comes before the walk, so the walker meets only schemas libxml2 accepts.
    if (m_root != nullptr || !xsdCompiles(xsd))
        return false;
    // QBuffer needs a non-const array; the copy shares its data with xsd.
    QByteArray bytes = xsd;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    m_doc.LoadFromStream(buffer);
    const auto *schema = XmlNodePtr<const xmlNode>(m_doc.GetDocumentElement());
    if (!m_doc.IsLoaded() || !isXsd(schema, "schema"))
        return false;

    // The tree grows in a local and moves into m_root only when complete. A failed load drops the
    // partial tree and leaves IsLoaded false.
    auto root = std::make_unique<TXSDItem>(nullptr, TXSDItemKind::Element, QString(), 0, 0);
    try {
        TWalker walker(schema);
        for (const xmlNode *node = schema->children; node != nullptr; node = node->next) {
            if (isXsd(node, "element"))
                walker.AddElement(node, *root);
        }
    } catch (const TXSDTooLarge &) {
        return false;
    }
    m_root = std::move(root);
    return true;
}

const std::vector<std::unique_ptr<TXSDItem>> &TSchemaDocHelper::GetRootItems() const
{
    // The method returns a reference, so the empty answer needs an object that outlives the call.
    static const std::vector<std::unique_ptr<TXSDItem>> none;
    return m_root != nullptr ? m_root->Children() : none;
}

// An empty xmlPath gives the top-level item itself. Segments are taken one at a time, so "a\b//c"
// is looked up as a, b, c, and the first segment not found ends the search with null.
TXSDItem *TSchemaDocHelper::FindItem(const QString &rootName, const QString &xmlPath) const
{
    if (m_root == nullptr)
        return nullptr;
    TXSDItem *item = nullptr;
    if (!rootName.isEmpty())
        item = m_root->FindChild(rootName);
    else if (m_root->HasChildren())
        item = m_root->Children().front().get();
    static const QRegularExpression separators(u"[/\\\\]"_s);
    for (const QString &segment : xmlPath.split(separators, Qt::SkipEmptyParts)) {
        if (item == nullptr)
            break;
        item = item->FindChild(segment);
    }
    return item;
}

// A choice between b and c, each with a minimum of 1, would have both Required as soon as the
// parent is active. Lowering the minimum to 0 makes RequiredState answer Optional for both.
// Running it again changes nothing.
static void normalizeChoices(TXSDItem &item)
{
    for (const auto &child : item.Children()) {
        if ((item.Kind == TXSDItemKind::Choice || child->Alternative) && child->MinOccurs == 1)
            child->MinOccurs = 0;
        normalizeChoices(*child);
    }
}

void TSchemaDocHelper::NormalizeChoices()
{
    if (m_root != nullptr)
        normalizeChoices(*m_root);
}

} // namespace tarn
