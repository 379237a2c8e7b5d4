#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn {

// What is asked of a received file before it is loaded, read through libxml2's streaming reader
// one buffer at a time: a file that is no XML costs its first bytes, an XML file of any size a
// buffer and the open elements, never the whole file. The encoding comes from the file, as for a
// loaded document; network, DTDs and entities stay off.

// The qualified name of the document element; empty when the file cannot be read or is no
// well-formed XML up to that element's start.
QString XmlFileRootName(const QString &path);

// Whether the document element has a child names[0], that one a child names[1], and so on
// (qualified names, case kept). Read up to the first such element, the whole file when there is
// none; false too when the file is no well-formed XML before it.
bool XmlFileHasElementPath(const QString &path, const QStringList &names);

// The text of the first element on that path (as XmlFileHasElementPath finds it): every text
// below it, joined, as a loaded document reads an element's value; nothing when there is no
// such element or the file is no well-formed XML before it.
std::optional<QString> XmlFileElementText(const QString &path, const QStringList &names);

} // namespace tarn
