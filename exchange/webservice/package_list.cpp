/*
 * Turns the service's XML package list into a collection in document order. Text that is blank
 * gives an empty collection before the parser is involved; otherwise the first matching element is
 * looked up and its siblings are read until one has another name.
 */
#include "package_list.h"

#include <xml/xml_doc_helper.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<TPackageCollection> ParsePackageList(const QString &listXml)
{
    auto packages = std::make_unique<TPackageCollection>();
    // A service with nothing to offer may send no list at all.
    if (listXml.trimmed().isEmpty())
        return packages;
    TXMLDocHelper doc;
    doc.LoadFromString(listXml);
    const QString packageName = u"package"_s;
    for (TXMLNode node = doc.SelectNode({}, packageName); node && node.NodeName() == packageName;
         node = node.NextSibling()) {
        // Checked before Add, so no half-filled item is created for a bad size. Blanks around the
        // number are trimmed: " 12 " reads as 12.
        const QString sizeText = doc.MustGetNodeValue(node, u"size"_s).trimmed();
        bool ok = false;
        const qint64 size = sizeText.toLongLong(&ok);
        // Digits only: no sign, no blanks inside, no exponent.
        if (!ok || size < 0 || sizeText.startsWith(u'+'))
            throw EConvertError(u"Неверный размер пакета в списке пакетов: «%1»"_s.arg(sizeText));
        TPackageItem &item = packages->Add();
        item.PackageId = doc.MustGetNodeValue(node, u"id"_s);
        item.FileName = doc.MustGetNodeValue(node, u"name"_s);
        item.Size = size;
        item.Hash = doc.MustGetNodeValue(node, u"hash"_s);
    }
    return packages;
}

} // namespace tarn
