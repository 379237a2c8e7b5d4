#pragma once

#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <QByteArray>
#include <QString>

#include <limits>
#include <memory>
#include <vector>

namespace tarn {

// What an item of a schema's element tree stands for.
enum class TXSDItemKind : quint8 { Element = 0, Choice = 1, Sequence = 2 };

// Whether a field bound to an item must, may or must not be filled.
enum class TXSDRequiredState : quint8 { Optional = 0, Required = 1, Prohibited = 2 };

// maxOccurs="unbounded".
inline constexpr int kXSDUnbounded = std::numeric_limits<int>::max();

// One particle of a schema as the required-field rules see it: an element, or an unnamed choice
// or sequence nested in a content model, with its occurrence bounds, and the text the user has
// entered into the field bound to it. Owns its children. GUI thread.
class TXSDItem final
{
public:
    TXSDItem(TXSDItem *parent, TXSDItemKind kind, const QString &name, int minOccurs, int maxOccurs,
             TXMLNode schemaItem = {});
    Q_DISABLE_COPY_MOVE(TXSDItem)

    QString Name;      // empty for a choice or sequence
    int MinOccurs = 0; // 0 for the children of a choice once choices are normalised
    int MaxOccurs = 0; // 0: not allowed
    QString Value;     // the text of the bound field, empty when none
    TXSDItemKind Kind = TXSDItemKind::Element;
    TXMLNode SchemaItem; // the declaration it was made from; null for the root item
    // An alternative of the choice that is its parent's whole content model: that choice has no
    // item of its own, and normalising makes it optional as a choice item's children are.
    bool Alternative = false;

    TXSDItem *Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<TXSDItem>> &Children() const { return m_children; }
    bool HasChildren() const { return !m_children.empty(); }
    TXSDItem &AddChild(TXSDItemKind kind, const QString &name, int minOccurs, int maxOccurs,
                       TXMLNode schemaItem);

    // The name for an element, "*" for a choice, "-" for a sequence.
    QString DisplayName() const;
    // Not allowed when its bound is 0 or it stands below a prohibited element; required when its
    // minimum is not 0 and its parent is in use; optional otherwise.
    TXSDRequiredState RequiredState() const;
    // In use: the root, an item with a value or a filled descendant, or one its parent in use
    // requires (minimum exactly 1).
    bool IsActive() const;
    bool HasFilledDescendant() const;
    // Some ancestor below the top level has the bound 0.
    bool IsUnderProhibited() const;

    // Finds name among children as a path segment does: case ignored, choices and sequences
    // searched through depth first where they do not match themselves.
    TXSDItem *FindChild(const QString &name) const;

private:
    TXSDItem *m_parent; // null for the root item
    std::vector<std::unique_ptr<TXSDItem>> m_children;
};

// An XSD held in memory and its elements as a tree of TXSDItem: the top-level elements below an
// unnamed root item, each complex type's content model walked into its element's item. The
// walk reads the schema document itself: inline and named complex types, sequence, choice and
// all, an extension as its base's particles followed by its own; element references are leaves,
// group references and wildcards add nothing. A named type met again inside itself (a legal
// recursive schema) is not walked again on that path, so its element stays a leaf. GUI thread.
class TSchemaDocHelper final
{
public:
    TSchemaDocHelper();
    ~TSchemaDocHelper();
    Q_DISABLE_COPY_MOVE(TSchemaDocHelper)

    // The most items a schema's tree may have: a type used many times inside types used many
    // times grows the tree as a product of the counts, and a few kilobytes of schema would
    // otherwise ask for more memory than there is.
    static constexpr int kMaxItems = 100000;

    // Reads the schema from bytes and builds its tree: false when it is not XML, not a schema
    // libxml2 compiles, or its tree would exceed kMaxItems. Includes and imports are not
    // followed by the tree. A helper loads once.
    bool LoadSchema(const QByteArray &xsd);
    bool IsLoaded() const { return m_root != nullptr; }

    // The items of the top-level elements, in schema order; empty before a schema is loaded.
    const std::vector<std::unique_ptr<TXSDItem>> &GetRootItems() const;
    TXSDItem *RootItem() const { return m_root.get(); }
    // The item of xmlPath ("a/b" or "a\b", empty segments skipped, choices and sequences left
    // out) below the top-level element rootName (the first one when empty); null when the path
    // is not in the schema.
    TXSDItem *FindItem(const QString &rootName, const QString &xmlPath) const;
    // Every element directly inside a choice becomes optional.
    void NormalizeChoices();

private:
    class TWalker;

    TXMLDocHelper m_doc;
    std::unique_ptr<TXSDItem> m_root;
};

} // namespace tarn
