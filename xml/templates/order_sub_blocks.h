#pragma once

#include <xml/xml_node.h>

#include <QList>
#include <QString>

namespace tarn {

class TTagAttributes;

// The TEMPLATE tags of a loader template: each names a sub-template that maps the block itself,
// or the elements of one name among its children or its following siblings. Pure functions
// except for reading the stored template; used by TOrderLoader on its loading thread.

struct TSubBlockTag
{
    QString Name;         // the sub-template's name
    QString Template;     // its text
    QString Table;        // its rows' table: its own ("table"), else the enclosing block's
    bool Insert = false;  // a table of its own gets new rows; else the enclosing row is updated
    QString Filter;       // the filter pairs its rows carry
    QString Key;          // the key counter it advances, started at 0
    QString Counter;      // the stored counter that numbers the key; empty: counted here
    bool AllKeys = false; // its rows carry every key counter, not only its own
    QString WhereKeys;    // the key counters an update matches
    QString DocIdName;    // the column of the loader's id, when not the usual one
    QString ParentKeys;   // fields of the enclosing block its rows repeat
    bool Joker = false;   // the corrections of the loaded elements apply
    QString Node;         // the element name it maps; empty: the block itself
    bool Sibling = false; // among the block's following siblings, not its children
};

// The tag of a block of table (with its filter pairs) in the document's format version.
TSubBlockTag ReadSubBlockTag(const TTagAttributes &attrs, const QString &table,
                             const QString &filterKeys, const QString &version);

// The elements a tag's mapping walks for the block node: the block itself when the tag names no
// element, else its children or following siblings, every one (the corrections of the loaded
// elements look at all of them; only those of the tag's name are mapped).
QList<TXMLNode> SubBlockCandidates(TXMLNode node, const TSubBlockTag &tag);

// The fixed corrections of order bodies whose sub-blocks change a field of the main row: one
// before the elements are mapped, one after each element; empty when none.
struct TSubBlockFixes
{
    QString Before;
    QString EachBlock;
};
TSubBlockFixes SubBlockFixes(const QString &table, const QString &templateName);

} // namespace tarn
