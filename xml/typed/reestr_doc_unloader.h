#pragma once

#include <xml/typed/doc_unloader.h>
#include <xml/typed/element_readers.h>
#include <xml/xml_doc_helper.h>

#include <QDateTime>
#include <QString>

namespace tarn {

class TQVTQuery;

// What one call of a registrar-style kind works on: the document, its body row (keyed by
// doc_id or by tranzit_doc_id), the working XML document and, while the document is written,
// the body row's query. Made by the call on its own stack, so calls on one kind from several
// threads never meet.
struct TReestrDocCall
{
    TReestrDocCall(int docId, int tranzitDocId, TBodyRow row);
    TReestrDocCall(const TReestrDocCall &) = delete;
    TReestrDocCall &operator=(const TReestrDocCall &) = delete;

    int DocId = 0;
    int TranzitDocId = 0;
    TBodyRow Row;
    TXMLDocHelper XMLDoc;
    const TQVTQuery *BodyQuery = nullptr; // not owned; set while the document is written
};

// Base of the kinds that write their document element by element from one body row and read
// it back element by element: the version and the common header, the copy of a transit body,
// and the helpers that move one element into one column. Descendants add their elements in
// WriteBody and LoadBody.
class TCustomReestrDocUnloader : public TCustomDocUnloader
{
public:
    // tableName must be a plain SQL identifier (EArgumentError otherwise). keyByDocId: the body
    // rows belong to a document that is no transit document and are keyed by doc_id.
    TCustomReestrDocUnloader(QString root, QString version, QString tableName, int orderDescId,
                             bool versionAsAttribute, bool keyByDocId = false);

    bool KeyByDocId() const { return m_keyByDocId; }

    // A new document with the kind's root as written (no DOCTYPE), WriteBody over the body row
    // of the document (by doc_id, or by its current transit version), elements without data
    // removed, saved over fileName. An error before the save leaves fileName as it was.
    void UnloadDoc(int docId, const QString &fileName) const override;
    // PrepareLoad, then LoadBody.
    void LoadDoc(const QString &fileName, int docId, int tranzitDocId) const override;
    // Copies the source version's body row, its persons (pg_person_dtl_info) with their
    // registration documents (person_reg_docs of types D, R, S, C) and its bases
    // (pg_based_info) to the target version, each copy with a new id from the counters
    // "person_dtl_id", "person_reg_doc_id" and "based_info_id", in one (nested) transaction.
    // The ids are drawn before anything is written: on the file database the counters cannot
    // draw while the caller's transaction has written, so a caller calls it before writing.
    void InitNewDocument(int sourceTranzitDocId, int targetTranzitDocId) const override;

protected:
    // Inserts the empty body row of the call and loads the file (a file that does not parse
    // leaves the document empty).
    virtual void PrepareLoad(TReestrDocCall &call, const QString &fileName) const;
    // Reads the loaded document into the body rows; nothing in the base.
    virtual void LoadBody(TReestrDocCall &call) const;
    // Writes the document's elements from the body query; the base writes WriteHeader.
    virtual void WriteBody(TReestrDocCall &call) const;
    // After the header's own elements; nothing in the base.
    virtual void WriteHeaderExtra(TReestrDocCall &call, TXMLNode header) const;

    // The version (the root's attribute "version" with a child "version" of "1", or the child
    // "version" with the kind's version) and the element "header" with doc_num and
    // doc_date/date of the document, then WriteHeaderExtra. An unknown document throws
    // "Недействительный DocID (<id>)".
    void WriteHeader(TReestrDocCall &call) const;

    // Appends name (and below it "date" when withDateChild) holding the date "yyyy-mm-dd"; a
    // null date appends nothing.
    static void WriteDateElement(TReestrDocCall &call, TXMLNode parent, const QString &name,
                                 bool withDateChild, const QDateTime &value);
    // Appends out_doc_num, in_doc_num, out_doc_date/date and in_reg_date/date from the four
    // columns of the body query; ReadDocLink reads them back from node (null: nothing), the
    // numbers cut to 15 characters.
    static void WriteDocLink(TReestrDocCall &call, TXMLNode parent, const QString &outNumColumn,
                             const QString &inNumColumn, const QString &outDateColumn,
                             const QString &inRegDateColumn);
    static void ReadDocLink(TReestrDocCall &call, TXMLNode node, const QString &outNumColumn,
                            const QString &inNumColumn, const QString &outDateColumn,
                            const QString &inRegDateColumn);
    // The body column add_info as the element add_info: its markup as child elements when it is
    // a well-formed fragment, else its text. ReadAddInfo stores the child markup of parent's
    // add_info when it holds elements, else its text with "&lt;", "&gt;", "&amp;" decoded;
    // at most 254 characters either way.
    static void WriteAddInfo(TReestrDocCall &call, TXMLNode parent);
    static void ReadAddInfo(TReestrDocCall &call, TXMLNode parent);

    // The element readers on the call's document and body row.
    static QString ReadText(TReestrDocCall &call, TXMLNode parent, const QString &path,
                            int maxLength, const QString &column);
    static void ReadNumber(TReestrDocCall &call, TXMLNode parent, const QString &path,
                           const QString &column);
    static void ReadNumberText(TReestrDocCall &call, TXMLNode parent, const QString &path,
                               const QString &column);
    static void ReadDate(TReestrDocCall &call, TXMLNode parent, const QString &path,
                         const QString &column);
    static QString WriteText(TReestrDocCall &call, const QString &text, const QString &column,
                             int maxLength);

    // Appends name holding text.
    static TXMLNode AppendTextElement(TReestrDocCall &call, TXMLNode parent, const QString &name,
                                      const QString &text);

private:
    TBodyRow bodyRow(int docId, int tranzitDocId) const;

    bool m_keyByDocId = false;
};

} // namespace tarn
