/*
 * Finds the parts of a covering letter that matter to the importer and turns their contents into
 * texts and database values. Checks may stand under SERVICE_MARKS, under a DOC or at the root, so
 * the searches differ in how deep they look and in what order. The findings of a check element are
 * gathered in one place, and the joined text is built from them. Apart from one function that
 * reads a setting and one that may add an element, the code only reads what it is given.
 */
#include "tranzit_letter.h"

#include <foundation/dm/system_settings.h>
#include <xml/xml_doc_helper.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TranzitYesNoAttr(TXMLNode doc, const QString &name)
{
    if (!TXMLDocHelper::HasAttribute(doc, name))
        return u"?"_s;
    // The comparison is exact, so "yes" in small letters gives "N".
    return TXMLDocHelper::GetAttribute(doc, name) == u"YES"_s ? u"Y"_s : u"N"_s;
}

bool TranzitControlOn(const QString &name)
{
    return GetControlVar(u"SYS"_s, name, {}) == u"YES"_s;
}

QVariant TranzitStamp(const QDateTime &value)
{
    // The null carries the date-time type, so the parameter stays typed even without a value.
    return value.isValid() ? QVariant(value) : QVariant(QMetaType(QMetaType::QDateTime));
}

QVariant TranzitText(const QString &text, int width)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text.left(width));
}

TXMLNode TranzitFirstQvtChecking(const TXMLDocHelper &letter)
{
    for (TXMLNode child = letter.GetDocumentElement().FirstChildElement(); child;
         child = child.NextSiblingElement()) {
        if (child.NodeName() == u"QVT_CHECKING"_s)
            return child;
        // The children of an element are searched before its next sibling, so a check inside an
        // early DOC comes ahead of one that stands later at the root.
        for (TXMLNode grand = child.FirstChildElement(); grand;
             grand = grand.NextSiblingElement()) {
            if (grand.NodeName() == u"QVT_CHECKING"_s)
                return grand;
        }
    }
    return {};
}

TXMLNode TranzitRecipientCheckingAtRoot(const TXMLDocHelper &letter)
{
    const TXMLNode first = TranzitFirstQvtChecking(letter);
    const TXMLNode block = first ? first.NextSiblingElement() : TXMLNode();
    if (!block || block.NodeName() != u"RECIPIENT_CHECKING"_s)
        return {};
    // A block under SERVICE_MARKS or a DOC is left out because ReadCheckings meets it there;
    // returning it too would record the same finding twice. With the check directly under the
    // root, the parent is the root itself and the block is returned.
    const TXMLNode parent = block.ParentNode();
    const bool readWithParent =
        parent != letter.GetDocumentElement() &&
        (parent.NodeName() == u"SERVICE_MARKS"_s || parent.NodeName() == u"DOC"_s) &&
        parent.ParentNode() == letter.GetDocumentElement();
    return readWithParent ? TXMLNode() : block;
}

QStringList TranzitCheckingFindings(const TXMLDocHelper &letter, TXMLNode checking,
                                    bool withFacility)
{
    QStringList found;
    bool blocks = false;
    for (TXMLNode block = checking.FirstChildElement(); block;
         block = block.NextSiblingElement()) {
        if (block.NodeName() != u"CHECKING"_s)
            continue;
        // Noted even for a success, so that an element whose blocks all succeed yields nothing
        // instead of falling back to its own text below.
        blocks = true;
        const QString result = TXMLDocHelper::GetAttribute(block, u"RESULT"_s).trimmed();
        if (result == u"SUCCESS"_s)
            continue;
        // Anything but a success is a finding: an error said without its reason must not read
        // as no error at all.
        const QString caption = letter.GetNodeValue(block, u"CAPTION"_s, false).trimmed();
        const QString facility = TXMLDocHelper::GetAttribute(block, u"FACILITY"_s).trimmed();
        // With CAPTION "Bad key" and FACILITY "SIGN" the finding is "SIGN.Bad key" withFacility,
        // otherwise "Bad key". With neither, it is the RESULT, or ERROR if that is empty too.
        if (!caption.isEmpty())
            found << (withFacility && !facility.isEmpty() ? facility + u'.' + caption : caption);
        else if (!facility.isEmpty())
            found << facility;
        else
            found << (result.isEmpty() ? u"ERROR"_s : result);
    }
    if (!blocks && !checking.Text().trimmed().isEmpty())
        found << checking.Text().trimmed();
    return found;
}

QString TranzitCheckingText(const TXMLDocHelper &letter, TXMLNode checking)
{
    return TranzitCheckingFindings(letter, checking, false).join(u' ');
}

QList<TXMLNode> TranzitLetterQvtCheckings(const TXMLDocHelper &letter)
{
    QList<TXMLNode> found;
    const TXMLNode root = letter.GetDocumentElement();
    const TXMLNode marks = letter.SelectNode(root, u"SERVICE_MARKS"_s, false, 1);
    // A letter without SERVICE_MARKS gives a null first parent, which is passed over.
    for (const TXMLNode &parent : {marks, root}) {
        for (TXMLNode child = parent ? parent.FirstChildElement() : TXMLNode(); child;
             child = child.NextSiblingElement()) {
            if (child.NodeName() == u"QVT_CHECKING"_s)
                found << child;
        }
    }
    return found;
}

QList<TXMLNode> TranzitLetterDocs(const TXMLDocHelper &letter)
{
    QList<TXMLNode> docs;
    for (TXMLNode child = letter.GetDocumentElement().FirstChildElement(); child;
         child = child.NextSiblingElement()) {
        if (child.NodeName() == u"DOC"_s)
            docs << child;
    }
    return docs;
}

TXMLNode TranzitChild(TXMLDocHelper &letter, TXMLNode parent, const QString &name)
{
    // A missing element is appended under the parent, so the caller can set its value without a
    // check for null.
    TXMLNode node = letter.SelectNode(parent, name, false, 1);
    return node ? node : letter.AppendElement(parent, name);
}

} // namespace tarn
