/*
 * Element lookup shared by the updater and the table plans. The run and the release date both go
 * through DictElement, whose null result for a null parent lets callers chain lookups without
 * testing each step.
 */
#include "dictionary_layout.h"

#include <xml/xml_doc_helper.h>
#include <xml/xml_errors.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TXMLNode DictElement(const TXMLDocHelper &doc, const TXMLNode &parent, const QString &name)
{
    // A null parent would make the helper start at the root.
    if (!parent)
        return {};
    return doc.SelectNode(parent, name, false, 0);
}

QList<TXMLNode> DictElementRun(const TXMLDocHelper &doc, const TXMLNode &parent,
                               const QString &name)
{
    QList<TXMLNode> run;
    // Only the first element is matched by name. The siblings after it are taken whatever they are
    // called, so nothing else may follow a run inside its parent.
    for (TXMLNode node = DictElement(doc, parent, name); node; node = node.NextSiblingElement())
        run.append(node);
    return run;
}

QString DictReleaseDateText(const TXMLDocHelper &doc)
{
    const TXMLNode root = doc.GetDocumentElement();
    const TXMLNode date = DictElement(doc, root, u"release_date"_s);
    if (!date)
        throw EXMLMustGetValue(u"Не найден элемент XML "_s +
                               TXMLDocHelper::GetNodePathText(root, u"header/release_date"_s));
    return date.Text();
}

} // namespace tarn
