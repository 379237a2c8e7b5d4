#include "xml_file_head.h"

#include "xml_library.h"

#include <libxml/xmlreader.h>

#include <QFile>

#include <memory>

namespace tarn {

namespace {

struct TTextReaderFree
{
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};
using TTextReader = std::unique_ptr<xmlTextReader, TTextReaderFree>;

TTextReader xmlHeadReader(const QString &path)
{
    return TTextReader(
        xmlReaderForFile(QFile::encodeName(path).constData(), nullptr,
                         SafeXmlParseOptions() | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Reads to the next element's start; false at the end, on an error or with no reader.
bool xmlHeadNextElement(xmlTextReaderPtr reader)
{
    if (reader == nullptr)
        return false;
    int read = 0;
    while ((read = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT)
            return true;
    }
    return false;
}

QString xmlHeadName(xmlTextReaderPtr reader)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(xmlTextReaderConstName(reader)));
}

// Reads to the start of the first element on the path below the document element; false when
// there is none or the file is no well-formed XML before it.
bool xmlHeadFindPath(xmlTextReaderPtr reader, const QStringList &names)
{
    // open[d] is the name of the open element at depth d below the document element, for as
    // long as every element above it is on the path.
    QStringList open;
    while (xmlHeadNextElement(reader)) {
        const int depth = xmlTextReaderDepth(reader);
        if (depth == 0 || depth > names.size() || depth - 1 > open.size())
            continue;
        open.resize(depth - 1);
        if (xmlHeadName(reader) != names.at(depth - 1))
            continue;
        open.append(names.at(depth - 1));
        if (open.size() == names.size())
            return true;
    }
    return false;
}

} // namespace

QString XmlFileRootName(const QString &path)
{
    // The errors of a file that is no XML are the answer, not news: nothing is printed.
    TXmlErrorCapture quiet;
    const TTextReader reader = xmlHeadReader(path);
    return xmlHeadNextElement(reader.get()) ? xmlHeadName(reader.get()) : QString();
}

bool XmlFileHasElementPath(const QString &path, const QStringList &names)
{
    TXmlErrorCapture quiet;
    const TTextReader reader = xmlHeadReader(path);
    return reader && xmlHeadFindPath(reader.get(), names);
}

std::optional<QString> XmlFileElementText(const QString &path, const QStringList &names)
{
    TXmlErrorCapture quiet;
    const TTextReader reader = xmlHeadReader(path);
    if (!reader || !xmlHeadFindPath(reader.get(), names))
        return std::nullopt;
    xmlChar *text = xmlTextReaderReadString(reader.get());
    // Nothing read: an element without content, unless the file breaks inside it, where the
    // reader goes no further.
    if (text == nullptr)
        return xmlTextReaderRead(reader.get()) == 1 ? std::optional<QString>(QString())
                                                    : std::nullopt;
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(text));
    xmlFree(text);
    return value;
}

} // namespace tarn
