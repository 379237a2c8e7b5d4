#pragma once

#include <documents/codes/doc_codes.h>

#include <QColor>
#include <QStringList>

#include <array>

namespace tarn {

// The row colours of the document list by document status, kept per user as the user property
// CUSTOMCOLORS: entries separated by blanks, each a status code, "=" and a colour as a decimal
// number in blue-green-red byte order.
using TStatusColors = std::array<QColor, kDocStatusCount>;

// What a user without the property gets (the trailing blank belongs to it).
inline constexpr char16_t kDefaultStatusColorText[] =
    u"ACCEPT=48896 EXECUTE=12632256 NACCEPT=5332142 NEXECUTE=5332142 RCVD=12632256 "
    u"AGREED=48896 TFINISHED=12632256 TNACCEPT=5332142 TINPROGRESS=48896 RECEIVED=12632256 ";

struct TStatusColorTable
{
    QStringList lines;    // "CODE=value", one entry each, as the colour window edits them
    TStatusColors colors; // by TDocStatus
};

// A colour number in blue-green-red byte order.
QColor ColorFromBgr(qint64 value);

// Parses the property's text: NULs dropped, blanks and their runs split the entries, the entries
// of the background-mode statuses (OLPROGRESS, OLDELAY, OLEXPIRE, OLFINISH) added with their
// colours when missing. Statuses without an entry, and entries whose value is no integer, get
// background; an unknown code colours dsUnknown.
TStatusColorTable ParseStatusColorText(const QString &text, const QColor &background);

// The user's stored property CUSTOMCOLORS, or kDefaultStatusColorText when he has none. The
// calling thread's data module; database failures are thrown.
QString StoredStatusColorText(int userId);

} // namespace tarn
