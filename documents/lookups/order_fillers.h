#pragma once

#include <QString>

#include <vector>

namespace tarn {

class TDataSet;
class TQuerySlot;

// The summary columns of table orders, which the document list shows without opening an
// order's body tables. Each is at most 255 characters wide, depz_with at most 10.
struct TOrderSummary
{
    QString depo_acc_code;
    QString section_code;
    QString depz_with;
    QString contragent;
    QString sec_code_count;
    QString secur_name;
    QString base;
    QString detalisation;

    bool operator==(const TOrderSummary &) const = default;
};

// Which side of the account an order moves securities on (column depz_with).
enum class TDepzWith { None, Debit, Credit };

// One row of the filler table: the order types it serves, each in square brackets and run
// together ("[10][12][16]"), the statement that reads the order's body (binding :doc_id), the
// body columns copied as they stand into the account, section and counterparty, the side, what
// else the body's first row sets, what further lists it adds, and whether the order's
// securities make up sec_code_count and secur_name.
struct TOrderFieldFiller
{
    QString OrderTypeKeys;
    QString BodySql;
    // Columns of the body's first row; empty: not taken from the body.
    QString AccountColumn;
    QString SectionColumn;
    QString ContragentColumn;
    TDepzWith DepzWith = TDepzWith::None;
    // Sets further values from the body's first row, after the columns above; may be null.
    // Neither the columns nor this apply when the body has no row.
    void (*FromBody)(TOrderSummary &summary, const TDataSet &row) = nullptr;
    // Adds values from further statements of the order, run on the given slot; may be null.
    void (*FromLists)(TOrderSummary &summary, TQuerySlot &slot, int docId) = nullptr;
    bool Securities = false;
};

// Rewrites the summary columns of orders from their body tables after an order was saved in
// the editor or loaded from an XML file; nothing else writes them. Holds the table of fillers,
// in which no two rows serve the same order type. GUI thread (the calling thread's data
// module); not re-entrant.
class TFillFieldsForOrderList final
{
public:
    TFillFieldsForOrderList();

    // Rewrites the eight columns of the order: the first filler serving its type reads the
    // body and writes every column, an unset one as the empty text, each cut to its column's
    // width. A document without an orders row or of a type no filler serves is left alone.
    // Database failures pass as EDatabaseError, the query slot given back first.
    void FillFields(int docId) const;
    // The values FillFields would write, without writing them; nothing set when no filler
    // serves the order.
    bool ComputeSummary(int docId, TOrderSummary &summary) const;
    // The filler serving the order type, or null.
    const TOrderFieldFiller *FillerFor(const QString &orderTypeId) const;

private:
    std::vector<TOrderFieldFiller> m_fillers;
};

// The program's registry, made on first use.
TFillFieldsForOrderList &GetFillFieldsForOrderList();

// Whether "[" + orderTypeId + "]" occurs among the filler's keys.
bool IsFillerFor(const TOrderFieldFiller &filler, const QString &orderTypeId);
// The text, or when longer than max characters its first max - 3 followed by "...".
QString TruncateWithEllipsis(const QString &text, int max);
// name, then " № " and the number when there is one, then " от " and the date when there is one.
QString FormatBase(const QString &name, const QString &number, const QString &date);

} // namespace tarn
