#pragma once

#include <QList>
#include <QString>

namespace tarn {

// The additional information of destination "08" as its parts: the person entered in the list,
// the person's type ("S", "D" or "L"), the document's number and series, the quantities of
// ordinary and preferred shares, bonds and fund units (decimal texts) and a free note.
struct TAddInfoFields
{
    QString Name, Type, DocNumber, DocSeries;
    QString Ordinary, Preferred, Bonds, Units;
    QString Base;

    bool operator==(const TAddInfoFields &) const = default;
};

// The tags of the parts, in the order they are written.
enum class TAddInfoTag { Name, Type, DocNumber, DocSeries, Ordinary, Preferred, Bonds, Units, Base };

// The stored width of add_info.
inline constexpr int kAddInfoWidth = 254;

// The tagged text: "//" + tag + "/" + trimmed value, in the order of the tags, for every part
// holding more than blanks.
QString BuildAddInfo(const TAddInfoFields &fields);
// Reads a tagged text back: "///" is a slash ending a value, "//" starts a part, the part's
// first "/" ends its tag; tags in any case; a type other than "S", "D", "L" is dropped.
TAddInfoFields ParseAddInfo(const QString &text);

// The number of characters the tagged text has beyond the width; 0 when it fits.
int AddInfoExcess(const TAddInfoFields &fields);

// One finding of CheckAddInfoFields and the part it concerns.
struct TAddInfoError
{
    QString Text;
    TAddInfoTag Part;
};

// The rules of the form for the security group (group "1" shares, "2" bonds, "5" fund units,
// groupName its name): required parts, which quantities the group admits and that some quantity
// is above zero, one kind of security only, and values that read back as written (a value
// holding "//" or beginning with "/" would not).
QList<TAddInfoError> CheckAddInfoFields(const TAddInfoFields &fields, const QString &group,
                                        const QString &groupName);

} // namespace tarn
