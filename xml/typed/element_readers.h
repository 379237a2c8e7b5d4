#pragma once

#include <xml/xml_node.h>

#include <QString>

namespace tarn {

class TXMLDocHelper;

// The body row a received element is read into. Table and key column come from a document
// kind's constants and must be plain SQL identifiers (EArgumentError otherwise); the key is
// bound.
struct TBodyRow
{
    QString Table;
    QString KeyColumn;
    int Key = 0;
};

// Readers that move one element of a received document into one column of a body row, and
// writers of the "Yes"/"No" flags. The element is found by TXMLDocHelper::SelectNode (depth 0)
// below parent (null: the document element). A missing element writes nothing, and so does an
// empty text. Values are bound; the column name, like the row's names, comes from code. Each
// update runs on the calling thread's data module; database failures pass as EDatabaseError
// except where said.

// The element's text, cut to maxLength characters when maxLength > 0, stored by
// WriteColumnText; returns the cut text (empty when the element is missing).
QString ReadNodeText(const TXMLDocHelper &doc, TXMLNode parent, const QString &path, int maxLength,
                     const TBodyRow &row, const QString &column);
// Stores text, cut as above and with line breaks made blanks; returns the cut text. A failing
// update is tolerated: it is undone alone (a savepoint inside an open transaction) and written
// to the program log, and the caller goes on.
QString WriteColumnText(const QString &text, const TBodyRow &row, const QString &column,
                        int maxLength);
// The element's text read as an exact number ("." or "," before the decimals) and stored as
// the number, in the scale of a decimal column. A text that is no number throws EConvertError
// naming the element's path, and nothing is written.
void ReadNodeNumber(const TXMLDocHelper &doc, TXMLNode parent, const QString &path,
                    const TBodyRow &row, const QString &column);
// The same number stored as a text column, written with the program's decimal separator.
void ReadNodeNumberText(const TXMLDocHelper &doc, TXMLNode parent, const QString &path,
                        const TBodyRow &row, const QString &column);
// The element's text, a date "yyyy-mm-dd", stored as a date. Any other text throws
// EConvertError "'<text>' is not a valid date".
void ReadNodeDate(const TXMLDocHelper &doc, TXMLNode parent, const QString &path,
                  const TBodyRow &row, const QString &column);
// "Yes" stores 'Y', "No" 'N' (exact case); any other text writes nothing.
void ReadNodeYesNo(const TXMLDocHelper &doc, TXMLNode parent, const QString &path,
                   const TBodyRow &row, const QString &column);

// "Y" gives "Yes", "N" "No", anything else an empty text; YesNoToYN the reverse.
QString YNToYesNo(const QString &value);
QString YesNoToYN(const QString &value);

} // namespace tarn
