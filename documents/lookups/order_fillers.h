#pragma once

#include <QString>

#include <map>
#include <memory>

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

// The fillers this library knows, by the body they read and the side they show; which order
// type a filler serves is its type's record (orders/order_types).
enum class TOrderFillerKind {
    Order01,
    Order02,
    Order03,
    Order05,
    Order06,
    Order07,
    Order10Debit,        // the depositor's account and counterparty, debit
    Order10DebitOwn,     // the depositor's account without counterparty, debit
    Order10Credit,       // the depositor's account and counterparty, credit
    Order10Loro,         // the loro account, the counterparty as typed, debit
    Order10LoroContract, // the loro account and counterparty, debit
    Order10Corr,         // the correspondent's account, the depositor as counterparty, credit
    Order164,
    Order170Debit,
    Order170Credit,
    Order170Own, // both sides the depositor's own: counterparty and basis only
    Order174Debit,
    Order174Credit,
    Order35,
    Order36,
    Order381,
    Order40,
    Order4C,
    Order70,
    Order90,
    Order91,
};

// One filler: its kind, the statement that reads the order's body (binding :doc_id), the body
// columns copied as they stand into the account, section and counterparty, the side, what else the
// body's first row sets, what further lists it adds, and whether the order's securities make up
// sec_code_count and secur_name.
struct TOrderFieldFiller
{
    TOrderFillerKind Kind;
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

// The filler of that kind; constant for the run, any thread.
const TOrderFieldFiller &OrderFieldFiller(TOrderFillerKind kind);

// Rewrites the summary columns of orders from their body tables after an order was saved in
// the editor or loaded from an XML file; nothing else writes them. Holds the filler of each
// order type, registered by the types' records. Registration happens before any window; after
// it, GUI thread (the calling thread's data module); not re-entrant.
class TFillFieldsForOrderList final
{
public:
    // Makes the filler serve the order type (compared exactly); the filler is not owned and
    // must outlive the registry. A type registered twice throws EArgumentError.
    void Register(const QString &orderTypeId, const TOrderFieldFiller &filler);

    // Rewrites the eight columns of the order: the filler serving its type reads the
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
    std::map<QString, const TOrderFieldFiller *> m_fillers;
};

// The program's registry, filled by the order types' records. SetFillFieldsForOrderList
// installs another (tests) and hands back the one it replaces; installing null puts an empty
// registry in place.
TFillFieldsForOrderList &GetFillFieldsForOrderList();
std::unique_ptr<TFillFieldsForOrderList>
SetFillFieldsForOrderList(std::unique_ptr<TFillFieldsForOrderList> registry);

// The text, or when longer than max characters its first max - 3 followed by "...".
QString TruncateWithEllipsis(const QString &text, int max);
// name, then " № " and the number when there is one, then " от " and the date when there is one.
QString FormatBase(const QString &name, const QString &number, const QString &date);

} // namespace tarn
