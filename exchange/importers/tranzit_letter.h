#pragma once

#include <xml/xml_node.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace tarn {

class TXMLDocHelper;

// Reading a transit package's covering letter and the values its rows are written with, for
// TTranzitImporter. Pure functions except TranzitControlOn (the control settings); the receive
// run's thread.

// "Y" for "YES", "N" for any other value, "?" when the attribute is absent.
QString TranzitYesNoAttr(TXMLNode doc, const QString &name);
// Whether the "SYS" control variable of that name is "YES".
bool TranzitControlOn(const QString &name);
// A date-time bound as itself, or null.
QVariant TranzitStamp(const QDateTime &value);
// The text cut to width, or null when empty.
QVariant TranzitText(const QString &text, int width);
// A parameters file's date: "yyyy-MM-dd" as the formats write it, or the older "dd.MM.yyyy";
// invalid when neither.
QDateTime TranzitParamDate(const QString &text);

// The first QVT_CHECKING among the root's children and grandchildren, in document order.
TXMLNode TranzitFirstQvtChecking(const TXMLDocHelper &letter);
// The RECIPIENT_CHECKING the recipient put right after the letter's first QVT_CHECKING, when
// that stands outside SERVICE_MARKS and the DOCs (a depository that keeps its checks at the
// root), where nothing else reads it; null otherwise.
TXMLNode TranzitRecipientCheckingAtRoot(const TXMLDocHelper &letter);
// What a check element (QVT_CHECKING, RECIPIENT_CHECKING) finds: the captions of its CHECKING
// blocks whose RESULT is "ERROR" (a block without a caption: its FACILITY, else its RESULT),
// joined with blanks; one that says "SUCCESS" finds nothing. An element without CHECKING blocks
// finds its own text. Trimmed; empty: nothing found.
QString TranzitCheckingText(const TXMLDocHelper &letter, TXMLNode checking);
// The DOC elements of the letter, in order.
QList<TXMLNode> TranzitLetterDocs(const TXMLDocHelper &letter);
// The child element of that name, made when missing.
TXMLNode TranzitChild(TXMLDocHelper &letter, TXMLNode parent, const QString &name);

} // namespace tarn
