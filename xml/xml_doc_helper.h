#pragma once

#include <xml/xml_errors.h>
#include <xml/xml_node.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

namespace tarn {

class TBcd;
class TDataSet;

// One XML document (libxml2 DOM) with what every reader and writer of the workstation's XML
// files needs: elements addressed by short paths, the two date conventions of the depository's
// documents, loading with parse errors by position, saving in the encoding the document
// declares (Windows-1251 for the documents it creates), XSD validation, XSL transformation,
// amounts in words and removal of elements without data.
//
// Paths are element names separated by "/", "\" or "." (empty components are ignored; names
// are compared exactly, with their prefix). A null parent stands for the document element.
//
// Every parse runs without network access, without loading DTDs or external entities and
// without substituting entities. Created by its user for one piece of work and owned by it;
// one thread at a time.
class TXMLDocHelper
{
public:
    // An empty document (no document element); validate-on-parse on.
    TXMLDocHelper();
    ~TXMLDocHelper();
    TXMLDocHelper(const TXMLDocHelper &) = delete;
    TXMLDocHelper &operator=(const TXMLDocHelper &) = delete;

    // The text written before the root by NewDocument.
    static constexpr char16_t kXmlDeclaration[] =
        u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>";
    // The element that wraps a text checked by IsWellFormedFragment.
    static constexpr char16_t kFragmentWrapper[] = u"_QvTSpEcIaLNoDe";
    // The attribute that receives an amount in words.
    static constexpr char16_t kAmountInWritingAttr[] = u"amount_in_writing";

    TXMLNode GetDocumentElement() const;
    // Why the last load failed; ErrorCode 0 after a successful one.
    const TXMLParseError &GetParseError() const;

    // While on (the default), a document that declares a DTD is checked against the
    // declarations it carries itself (an external DTD is never read, so its elements count as
    // undeclared), a failed check fails the load, and LoadFromStream and LoadFromString throw
    // EXMLParse on any failure. Switch it off before loading a document without DTD.
    bool GetValidateOnParse() const;
    void SetValidateOnParse(bool value);

    // Loads the file. A failure leaves the document empty and, with raiseOnError, throws
    // Exception "failed to parse XML document [FileName: <file>, Error: <reason>]". Returns
    // whether it loaded.
    bool LoadFromFile(const QString &fileName, bool raiseOnError);
    // Loads the bytes the stream has left (the encoding as the bytes declare it).
    void LoadFromStream(QIODevice &stream);
    // Loads the text; an encoding named in its declaration is only remembered for saving.
    void LoadFromString(const QString &text);
    // The last load succeeded and the document has a document element.
    bool IsLoaded() const;
    // Switches validate-on-parse off and loads kXmlDeclaration, LF CR, with withDoctype
    // "<!DOCTYPE root>" LF CR, then "<root/>"; the root upper-cased with upperCaseRoot.
    void NewDocument(const QString &rootName, bool upperCaseRoot, bool withDoctype);

    // The document in the encoding its declaration names (UTF-8 without one); characters that
    // encoding lacks become character references. Throws Exception when it cannot be encoded.
    QByteArray SaveToString() const;
    void SaveToStream(QIODevice &stream) const;
    // Replaces the file as a whole (nothing half-written stays); throws EFileError.
    void SaveToFile(const QString &fileName) const;

    // Path lookups; null when nothing is found. Depth 0 searches each component among the
    // children and, below each child that does not match, among its children; depth 1 or more
    // among the children only. With checkParentName the first component is skipped when the
    // starting node bears that name, and a parent whose own name equals the whole path is the
    // result when nothing else is found.
    TXMLNode SelectNode(TXMLNode parent, const QString &path, bool checkParentName = false,
                        int depth = 0) const;
    // The same walk searching each component depth-first: through the whole subtree with
    // maxDepth 0, the children with 1, maxDepth levels otherwise.
    TXMLNode FindNode(TXMLNode parent, const QString &path, bool checkParentName = false,
                      int maxDepth = 0) const;
    bool NodeExists(TXMLNode parent, const QString &path) const;
    static TXMLNode FindAncestor(TXMLNode node, const QString &name);
    // parent's name (nothing for null), then "/" and the path when it is not empty.
    static QString GetNodePathText(TXMLNode parent, const QString &path);

    // The text of the element at path (depth 1). A missing element gives '' or, with
    // mustExist, throws EXMLMustGetValue naming GetNodePathText(parent, path).
    QString GetNodeValue(TXMLNode parent, const QString &path, bool mustExist) const;
    QString MustGetNodeValue(TXMLNode parent, const QString &path) const;
    // GetNodeValue read as an exact decimal with "." as the separator; an empty text gives the
    // null decimal; a text that is no number throws EConvertError.
    TBcd GetNodeBCD(TXMLNode parent, const QString &path, bool mustExist) const;
    static QString GetAttribute(TXMLNode element, const QString &name);
    static bool HasAttribute(TXMLNode element, const QString &name);
    static void SetAttribute(TXMLNode element, const QString &name, const QString &value);
    static void RemoveAttribute(TXMLNode element, const QString &name);

    // A new element as the last child of parent (null: of the document element, or the
    // document element itself when there is none).
    TXMLNode AppendElement(TXMLNode parent, const QString &name);
    // A new element right after node, under the same parent.
    TXMLNode InsertElementAfter(TXMLNode node, const QString &name);
    // Makes sure the chain of nested elements exists below parent and returns the innermost.
    // With useExisting the first child of each wanted name is reused until one is missing;
    // without it every level is created.
    TXMLNode CreateNodePath(TXMLNode parent, const QStringList &names, bool useExisting);
    // Replaces node (not the document element: EArgumentError) by an element of the same name
    // whose content is xmlText read as XML, in the root's default namespace; returns it. A
    // text that does not parse throws EXMLParse and leaves node in place.
    TXMLNode SetInnerXML(TXMLNode node, const QString &xmlText);

    // The older convention: child elements DATETIME/DATE "dd.mm.yyyy" and DATETIME/TIME
    // "hh:nn:ss", reused when present. A null value writes nothing into them unless writeZero,
    // which writes the zero date 30.12.1899 00:00:00.
    void SetStdDateTime(TXMLNode node, bool writeZero, const QDateTime &value);
    // GetStdDateTime of the element at path (depth 1); null when there is none.
    QDateTime GetStdDateTimeAt(TXMLNode parent, const QString &path) const;
    // GetStdDateTime of the element at path (depth 0); a missing one throws EXMLMustGetValue.
    QDateTime MustGetStdDateTime(TXMLNode parent, const QString &path) const;
    // "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss" as the node's text.
    static void SetNodeDate(TXMLNode node, const QDate &value);
    static void SetNodeDateTime(TXMLNode node, const QDateTime &value);
    // The node's text of exactly 10 (19) characters; anything else throws EConvertError.
    static QDate GetNodeDate(TXMLNode node);
    static QDateTime GetNodeDateTime(TXMLNode node);
    // Below the element at path (depth 0): child Dt as a date, else child DtTm as a date-time.
    // Neither (or no element) gives null or, with mustExist, throws EXMLMustGetValue.
    QDateTime GetDtOrDtTm(TXMLNode parent, const QString &path, bool mustExist) const;

    // Whether text is markup that can stand as the content of an element.
    static bool IsWellFormedFragment(const QString &text);

    // Writes fields of the current record as child elements of parent (element names upper-
    // cased, without any "alias." prefix): all but the listed ones (allExcept), or the listed
    // ones in list order. Dates as "yyyy-mm-dd"; null fields leave empty elements.
    void RecordToXML(TXMLNode parent, const TDataSet &dataSet, const QStringList &fields,
                     bool allExcept, bool useExisting);
    // The inverse into the current record, which the caller has put into edit or insert state.
    // A missing element keeps the field, an empty one makes it null; numbers are read with "."
    // or ","; dates as "yyyy-mm-dd". Throws EConvertError for a text that does not convert.
    void XMLToRecord(TXMLNode parent, TDataSet &dataSet, const QStringList &fields, bool allExcept,
                     bool upperCaseNames) const;

    // Validates the document against the XSD file; ErrorCode 0 when it is valid, else the
    // first error. A schema that cannot be read or compiled is reported the same way.
    TXMLParseError ValidateAgainstSchema(const QString &schemaFile) const;
    // The document transformed by the style sheet (a file when one of that name exists, else
    // the style sheet's text). The text declares itself UTF-16, as it is handed over in memory.
    // Throws Exception when the style sheet does not load or the transformation fails.
    QString TransformNode(const QString &styleSheet) const;

    // Sets attribute amount_in_writing of every element at path (each step and every later
    // sibling of the same name) to its amount in words in currency.
    void AddAmountInWords(const QString &path, const QString &currency);
    // For the two depository instructions: the settlement amount in words.
    void AddSettlementAmountInWords();
    // Removes every element without character data (see RemoveEmptyElementsInText); the
    // document may be loaded anew, so node handles must be taken as dangling afterwards.
    void RemoveEmptyElements();

private:
    struct Impl;
    // libxml2's document, for the helper's own files.
    TXMLDocHandle *docHandle() const;
    void loadBytes(const QByteArray &bytes, const QString &url, bool fromText);
    // The file as libxml2 reads it, one buffer at a time.
    void loadFile(const QString &fileName);
    std::unique_ptr<Impl> m_impl;
};

// The older convention read from node: its DATETIME/DATE and DATETIME/TIME children, or its own
// text "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss". A null result is the zero date: no node, both
// texts empty, or without mustExist anything unreadable. With mustExist a null node, a missing
// TIME or an unreadable text throws Exception, an unreadable DATE/TIME pair EConvertError.
QDateTime GetStdDateTime(TXMLNode node, bool mustExist);

// The amount of node in words with its currency: "RUB"/"RUR" roubles and kopecks, "USD",
// "EUR", any other code as "<words> <code> и <hundredths>/100". The amount is rounded to four
// decimals, the hundredths written with two significant digits; hundredths that round up to a
// whole unit add one to the units.
QString AmountInWordsByCurrency(const QString &currency, TXMLNode node);

// A walk over siblings in a fixed order, per thread: after ResetSiblingWalk the first
// NextSiblingIs leaves node where it is, every later one moves it to its next sibling; each
// answers whether node is not null and bears the name.
void ResetSiblingWalk();
bool NextSiblingIs(TXMLNode &node, const QString &name);

} // namespace tarn
