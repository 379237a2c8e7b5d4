#pragma once

#include "load_order_error.h"
#include "template_tags.h"

#include <xml/xml_node.h>

#include <foundation/data/field.h>

#include <platform/core/exceptions.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

namespace tarn {

class TXMLDocHelper;
class TCustomDocUnloader;
struct TDocDescriptorRef;

// A document that fails its XSD schema. Shown to the user as information; the message only.
class EValidateErorr : public EInfoException
{
public:
    using EInfoException::EInfoException;
    QString ClassName() const override;
};

// What FindXMLDocType found of a document kind.
struct TDocInfo
{
    int OrderDescId = 0;
    bool IsVersion = false;
    int DescriptorId = 0; // doc_version_id when IsVersion, else order_desc_id
    QString XmlVersion;
    int XmlTemplateId = 0;
    QString BodyTable;
    QString OrderTypeId;
};

// The value of an element text to bind into its column by the field's type: null for an empty
// text; text types with "&amp;", "&gt;", "&lt;" decoded and line breaks as blanks ("STRINGn"
// cut to n characters first); "DATE" and "DATETIME" as "yyyy-MM-dd HH:mm:ss" texts of the
// wall-clock time written (EConvertError when the text does not fit "yyyy-mm-dd" or
// "yyyy-mm-dd hh:nn:ss"); "NUMBER" with "." as the separator; "NUMBER_BCD" the unchanged text
// once it passes the 18.14 decimal check, or with "." when column (the type of the column it
// goes to) is numeric. Anything that is no number of its type, and an unknown type, throws
// ELoadOrder.
QVariant ValueToSQL(const QString &value, const QString &type,
                    TFieldType column = TFieldType::Unknown);

// The next "<#" tag of a template at or after position from (counted from 1): its name and
// attributes as the loader reads them (quotes kept, URL-decoded). Answers the position after
// its ">", 0 when there is no further complete tag.
qsizetype NextTag(qsizetype from, const QString &text, QString &tagName, TTagAttributes &attrs);
// Filter pairs "name==value" joined by ";": prev (when keepPrev), then next without its
// double quotes.
QString AppendFilter(const QString &prev, const QString &next, bool keepPrev);
// The pairs of a filter text, in order; a part without "==" is skipped.
QList<std::pair<QString, QString>> FilterPairs(const QString &filter);

// 0 for the root "Batch", 2 for an owner register unless a covering letter beside the file makes
// it a transit document, 1 otherwise.
int GetLoadKind(const QString &root, const QString &fileName);
// Whether the covering letter "winf.xml" (found ignoring case) in the file's folder names the
// file with the identification code "4RESTR08".
bool IsRegisterTransitFile(const QString &fileName);

// The kind of a document: byTemplateName 0 matches key against the descriptors' order type,
// 1 and 2 against the template names. All values are bound.
bool FindXMLDocType(int byTemplateName, const QString &key, TDocInfo &info, const QString &version);

// Checks the loaded document against the XSD of the descriptor; throws EValidateErorr.
void ValidateXMLDoc(const TXMLDocHelper &doc, const TDocDescriptorRef &ref);
void ValidateXMLFileBySchema(const QString &fileName, const TDocDescriptorRef &ref);
void ValidateXMLFileForDoc(const QString &fileName, int docId);

// Loads a file into new rows in one transaction (a savepoint inside a caller's transaction):
// all or nothing. Answers the new doc_id.
int LoadXMLDocument(const QString &fileName, bool checkDuplicates);
// Loads the body of a file into a document whose header rows exist; answers docId. What the
// load passed over (a format check whose schema the database does not hold) is appended to
// warnings, when given, in words.
int LoadXMLIntoExistingDoc(int docId, int tranzitDocId, const QString &fileName,
                           QStringList *warnings = nullptr);

// Makes LoadXMLDocument the program's LoadDocumentFromXML and installs it and
// ValidateXMLFileForDoc as the document store's hooks. Called once at start-up.
void RegisterXmlLoader();

// A statement of the body with the values to bind; the loader's id goes at IdAt.
struct TLoaderStatement
{
    QString Sql;
    QVariantList Values;
    qsizetype IdAt = -1;
    bool DocIdOnly = false; // the fixed corrections are keyed by the documents row
};

// The loader of one file. The body is mapped to statements before anything is written, so
// every refusal of its values comes before the first row and counter ids are drawn while no
// transaction of this load holds the database.
class TOrderLoader final
{
public:
    TOrderLoader(bool checkDuplicates, bool validateAtLoading);
    ~TOrderLoader();
    Q_DISABLE_COPY_MOVE(TOrderLoader)

    // For LoadXMLIntoExistingDoc.
    void SetExistingDoc(int docId, int tranzitDocId);
    // Loads the file; answers DocId.
    int Execute(const QString &fileName);
    // What the last load passed over, in words: a format check whose schema the database does
    // not hold (also written to the program log).
    const QStringList &Warnings() const { return m_warnings; }

    // The block mapping, public for the tests of the statements it makes.
    void LoadBlock(TXMLNode node, const QString &templ, const QString &table, bool insert,
                   const QString &filterKeys, const QString &key, const QString &counterName,
                   bool allKeys, const QString &whereKeys, const QString &docIdName);
    static QString FirstTagName(const QString &templ);
    const QList<TLoaderStatement> &Statements() const { return m_statements; }

private:
    struct TFieldValue
    {
        QString Column;
        QVariant Value;
    };
    // A tag with the attributes the field mapping asks of every block read once.
    struct TLoaderTag
    {
        QString Name;
        TTagAttributes Attrs;
        bool IsTemplate = false;
        bool Skip = false;
        bool Joker = false;
        QString Element;
        QString Type;
        QString ReplaceVal;
        QString Default;
        QString Attribute;
        QString FieldName;
        // The quoted columns in the table last written through this tag (resolved once).
        mutable QString ColumnsTable;
        mutable QString QuotedColumn;
        mutable TFieldType ColumnType = TFieldType::Unknown;
        mutable QString QuotedAttributeColumn;
    };
    // What the blocks of one template tag share: their insert statements by the fields found,
    // and the filter pairs with their columns.
    struct TBlockSite
    {
        bool TagsReady = false;
        QList<TLoaderTag> Tags;
        QString FirstTag;
        QHash<QByteArray, QString> InsertSql;
        bool FilterReady = false;
        QStringList FilterColumns;
        QVariantList FilterValues;
        // The fields of the enclosing block that its rows repeat (the tag's "parentkeys"), so
        // that a line knows the row it belongs to: the quoted columns and the values read.
        QStringList ParentColumns;
        QVariantList ParentValues;
    };

    void Load();
    QString GetDocVersion() const;
    void DetectDocType(TXMLNode root);
    void PlanBody(TXMLNode root, TXMLNode current);
    void Write(TXMLNode root, TXMLNode current);
    int CreateDocumentHeader(TXMLNode root, TXMLNode node);
    void CreateTranzitDoc();
    void InsertOrderRow(TXMLNode root, TXMLNode node);
    void SetTranzitDocVersion();
    void StoreAsTransitFile();
    void ValidateLoaded();
    void RunStatements();

    void LoadBlock(TXMLNode node, const QString &templ, const QString &table, bool insert,
                   const QString &filterKeys, const QString &key, const QString &counterName,
                   bool allKeys, const QString &whereKeys, const QString &docIdName,
                   TBlockSite &site);
    // The quoted columns of table named (separated by ",") with the values of the fields as the
    // block's element holds them, typed as its template's tags say; a field the template or the
    // element lacks is null.
    QList<std::pair<QString, QVariant>> ParentKeyValues(TXMLNode node,
                                                        const QList<TLoaderTag> &tags,
                                                        const QString &names,
                                                        const QString &table);
    // The fields found with their quoted columns; shape gets one character per tag.
    QList<TFieldValue> ReadFields(TXMLNode node, const QList<TLoaderTag> &tags,
                                  const QString &table, QByteArray &shape);
    void NextKeyValue(const QString &key, const QString &counterName);
    int GetID() const;
    QString DocIdColumn(const QString &docIdName) const;
    void ApplyJoker(TXMLNode node);
    void AddFixed(const QString &sql);
    QString Table(const QString &name);
    // The quoted column of table named so; type, when given, gets its type.
    QString Column(const QString &table, const QString &name, TFieldType *type = nullptr);
    qint64 &KeyValue(const QString &name);
    // A template's tags, scanned once per load (a copy shares them: sub-blocks add templates).
    QList<TLoaderTag> Tags(const QString &templ);

    bool m_checkDuplicates;
    bool m_validateAtLoading;
    QStringList m_warnings;
    int m_loadKind = 0;
    std::unique_ptr<TXMLDocHelper> m_doc;
    int m_docId = 0;
    int m_tranzitDocId = 0;
    QList<std::pair<QString, qint64>> m_keyValues;
    int m_xmlTemplateId = 0;
    QString m_bodyTable;
    bool m_existingDoc = false;
    int m_orderDescId = 0;
    bool m_isVersion = false;
    int m_descriptorId = 0;
    QString m_orderTypeId;
    QString m_fileName;
    QString m_version;
    const TCustomDocUnloader *m_unloader = nullptr;
    QList<TLoaderStatement> m_statements;
    // What the catalog said of the names met so far, quoted: tables, and columns by table.
    QHash<QString, QString> m_tables;
    QHash<QString, QHash<QString, std::pair<QString, TFieldType>>> m_columns;
    QHash<QString, QList<TLoaderTag>> m_tags;
};

} // namespace tarn
