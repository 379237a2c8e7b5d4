#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

// Properties the depository puts into the META tags of its HTML documents: the kind of the
// document (QVT_DOCTYPE) and how it is printed (ORIENTATION, MARGINTOP ...). The file is read
// as Windows-1251 and only Latin letters are upper-cased, so names and Latin values come back
// upper-cased. Only tags written "<META " with a blank are read, and only in the file's first
// MiB, its head. A file that cannot be read throws EFileError. Pure functions of the file; any
// thread.

// Page margins of a notice; -1 where the notice gives none.
struct THTMLMargins
{
    double Top = -1;
    double Bottom = -1;
    double Left = -1;
    double Right = -1;
};

// One line "NAME=CONTENT" per META tag of the head, in file order; a tag without a name or a
// content gives an empty part.
void ReadHTMLMetaValues(const QString &fileName, QStringList &values);
// The content of the first META tag of that name (any case); '' when there is none.
QString GetHTMLMetaValue(const QString &fileName, const QString &metaName);
QString GetHTMLDocType(const QString &fileName);
QString GetHTMLOrientation(const QString &fileName);
// A margin's content is read with "." and then with "," as the decimal separator; a content
// that is no number throws EConvertError.
THTMLMargins GetHTMLMargins(const QString &fileName);

} // namespace tarn
