#pragma once

#include "doc_unloader.h"

#include <xml/xml_node.h>

#include <QStringList>
#include <QVariantMap>

#include <span>

namespace tarn {

class TXMLDocHelper;

// How a column of a received row is read from its element's text.
enum class TReceivedColumnKind {
    Text,
    Date,    // "yyyy-mm-dd"
    Integer, // whole number
    Number,  // "." or "," before the decimals
};

struct TReceivedColumn
{
    const char16_t *Name;
    TReceivedColumnKind Kind;
};

// A row of a received document read from the children of one element through a fixed list of
// columns: the element named by each upper-cased column name, a missing one leaves the column
// out, an empty one makes it null. Only the listed columns can be written, whatever the file
// carries; every value is bound. A text that is no date or number throws EConvertError naming
// the element.
class TReceivedRowReader
{
public:
    TReceivedRowReader(const TXMLDocHelper &doc, TXMLNode element);

    // The listed columns found below the element, by name.
    QVariantMap Read(std::span<const TReceivedColumn> columns) const;
    // The text of the child element named name (empty when missing).
    QString Text(const QString &name) const;

    // The value of a non-empty text for the column; path names the element in the error.
    static QVariant Convert(const TReceivedColumn &column, const QString &text,
                            const QString &path);
    // Inserts values as one row of table (a name from code).
    static void Insert(const QString &table, const QVariantMap &values);

private:
    const TXMLDocHelper &m_doc;
    TXMLNode m_element;
};

// A sale agreement between two depositors sent as a transit document: the row of
// tranzit_doc_agr_sell of the current version written as a flat image of its columns, with the
// payment requisites of the sides (rouble or currency, by prop_curr) as repeated elements. The
// two kinds share root and version and are told apart by the file's PROP_CURR.
class TTranzitDocAgrSellUnloader : public TCustomDocUnloader
{
public:
    bool MatchesFile(const QString &fileName) const override;
    void UnloadDoc(int docId, const QString &fileName) const override;
    void LoadDoc(const QString &fileName, int docId, int tranzitDocId) const override;
    void InitNewDocument(int sourceTranzitDocId, int targetTranzitDocId) const override;

    const QString &PropCurr() const { return m_propCurr; }

    // Reads a received agreement file into the body row of the transit version and the
    // requisite rows of its kind; returns the kind ("R", "C", or the file's other text, which
    // gets no requisites). The received conversation and LoadDoc share it.
    static QString LoadAgreementRows(const QString &fileName, int tranzitDocId);

    // The fixed text every agreement carries for its peers, word for word.
    static const QString &AgreementRules();

protected:
    TTranzitDocAgrSellUnloader(int orderDescId, QString propCurr);

private:
    QString m_propCurr;
};

// Settled in roubles: requisites in trzt_agr_r_prop.
class TTranzitDocAgrSellRuUnloader final : public TTranzitDocAgrSellUnloader
{
public:
    TTranzitDocAgrSellRuUnloader();
};

// Settled in another currency: requisites in trzt_agr_c_prop.
class TTranzitDocAgrSellCuUnloader final : public TTranzitDocAgrSellUnloader
{
public:
    TTranzitDocAgrSellCuUnloader();
};

} // namespace tarn
