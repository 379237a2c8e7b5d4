// Root and version of XML files, and the per-thread sibling walk.

#include "xml_file_utils.h"

#include "xml_doc_helper.h"

#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString GetXMLRootName(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return {};
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromFile(fileName, false);
    return doc.GetDocumentElement().NodeName();
}

void GetXMLRootAndVersion(const QString &fileName, QString &root, QString &version)
{
    // For a missing file both outputs keep the caller's values.
    if (!QFileInfo::exists(fileName))
        return;
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromFile(fileName, false);
    const TXMLNode element = doc.GetDocumentElement();
    if (!element)
        throw Exception(u"Не удалось определить корневой элемент xml-файла"_s);
    const TXMLNode versionNode = doc.SelectNode(element, u"version"_s, false, 1);
    if (!versionNode)
        throw Exception(u"Не удалось определить версию xml-файла"_s);
    // Assigned only after both checks, so a throw leaves root and version unchanged.
    root = element.NodeName();
    version = versionNode.Text();
}

// One flag per thread, not per walk: a walk started inside another shares its state.
static bool &xmlSiblingWalkStarted()
{
    thread_local bool started = false;
    return started;
}

void ResetSiblingWalk()
{
    xmlSiblingWalkStarted() = false;
}

// The first call after ResetSiblingWalk tests node itself, later ones step first. From the first
// of siblings A, A, B, asking for "A" gives true, true, false and leaves node on B. Without the
// reset, a new walk would skip its first node.
bool NextSiblingIs(TXMLNode &node, const QString &name)
{
    if (xmlSiblingWalkStarted())
        node = node.NextSibling();
    else
        xmlSiblingWalkStarted() = true;
    return node && node.NodeName() == name;
}

} // namespace tarn
