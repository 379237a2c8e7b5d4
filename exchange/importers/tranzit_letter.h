#pragma once

#include <xml/xml_node.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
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

// The first QVT_CHECKING among the root's children and grandchildren, in document order.
TXMLNode TranzitFirstQvtChecking(const TXMLDocHelper &letter);
// The RECIPIENT_CHECKING the recipient put right after the letter's first QVT_CHECKING, when
// that stands outside SERVICE_MARKS and the DOCs (a depository that keeps its checks at the
// root), where nothing else reads it; null otherwise.
TXMLNode TranzitRecipientCheckingAtRoot(const TXMLDocHelper &letter);
// What a check element (QVT_CHECKING, RECIPIENT_CHECKING) finds: the caption of each CHECKING
// block whose RESULT is not "SUCCESS" ("FACILITY.CAPTION" withFacility; a block without a
// caption: its FACILITY, else its RESULT); an element without CHECKING blocks finds its own
// text. Trimmed; empty: nothing found.
QStringList TranzitCheckingFindings(const TXMLDocHelper &letter, TXMLNode checking,
                                    bool withFacility);
// Those findings, captions alone, joined with blanks.
QString TranzitCheckingText(const TXMLDocHelper &letter, TXMLNode checking);
// The depository's check elements of the letter itself, wherever it puts them: the
// QVT_CHECKING children of SERVICE_MARKS, then those of the root, in document order. A DOC's
// own are read with the DOC.
QList<TXMLNode> TranzitLetterQvtCheckings(const TXMLDocHelper &letter);
// The DOC elements of the letter, in order.
QList<TXMLNode> TranzitLetterDocs(const TXMLDocHelper &letter);
// The child element of that name, made when missing.
TXMLNode TranzitChild(TXMLDocHelper &letter, TXMLNode parent, const QString &name);

} // namespace tarn
