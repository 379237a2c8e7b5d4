#pragma once

#include <xml/xml_node.h>

#include <QList>
#include <QString>

namespace tarn {

class TXMLDocHelper;

// Where the elements of a dictionary update file sit. Two layouts arrive: the dictionary's own
// (release_date a child of the root, table_name and field_defs children of the table element)
// and the depository's (release_date inside header, table_name and field_defs inside the
// table's table_header). Every element is looked up as a child of its parent or, when no child
// bears the name, as a grandchild (the helper's SelectNode with depth 0), so one reader takes
// both.

// The element named name below parent as described; null when there is none or parent is null.
TXMLNode DictElement(const TXMLDocHelper &doc, const TXMLNode &parent, const QString &name);

// The first element named name below parent (found as DictElement) and every element sibling
// after it: the columns of field_defs, the records of a table, the values of a record.
QList<TXMLNode> DictElementRun(const TXMLDocHelper &doc, const TXMLNode &parent,
                               const QString &name);

// The text of the update's release date below the root. Throws EXMLMustGetValue naming
// "<root>/header/release_date" when the file has none.
QString DictReleaseDateText(const TXMLDocHelper &doc);

} // namespace tarn
