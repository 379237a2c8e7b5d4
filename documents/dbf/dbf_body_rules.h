#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace tarn {

class TDataSet;
class TDbfTableWriter;

// What the order loader sets in a row of a body table beyond the record's same-named fields:
// the numbering of questionnaires, sections and payment requests within the order, the
// descriptor and signature of the orders row, the defaults of some order types. Calling
// thread's data module (the numbering reads the rows written so far).

// The row being written with what the rules read of the load.
struct TDbfBodyRow
{
    const TDataSet &Dbf;
    TDbfTableWriter &Row;
    int DocId;
    bool NewOrder;
    int Format;
    QString OrderType;
    QVariant OrderDescId; // the descriptor of the order type in the file's format
    QByteArray Signature; // the record's signature bytes as the file keeps them
};

// Before: after the record's fields are copied; After: once every Before has run.
using TDbfBodyRule = void (*)(TDbfBodyRow &);

struct TDbfBodyTableRule
{
    const char16_t *Table;
    TDbfBodyRule Before;
    TDbfBodyRule After;
};

// The rules of the order types' own body tables; which type writes a table is its type's record
// (orders/order_types).
enum class TDbfBodyRuleKind {
    Order40,  // the report requests: open_close 0 when the file leaves it empty
    Order70,  // the cancel order: no contract
    Order170, // the deal orders: the report form by whether a credit sum is given
};
// The rule of that kind; constant for the run.
const TDbfBodyTableRule &DbfBodyRuleOf(TDbfBodyRuleKind kind);

// The rules by table: the loader's own (the orders row and the detail tables it numbers) from
// the start, the order types' body tables as their records register them. Filled before any
// load; read by every thread afterwards.
class TDbfBodyRules final
{
public:
    TDbfBodyRules();
    TDbfBodyRules(const TDbfBodyRules &) = delete;
    TDbfBodyRules &operator=(const TDbfBodyRules &) = delete;

    // Adds the rule of its table (compared ignoring case); the rule is not owned. The same rule
    // again changes nothing (the types sharing a body table each name it); another rule for a
    // table that has one throws EArgumentError.
    void Register(const TDbfBodyTableRule &rule);
    // Null when the table has no rule.
    const TDbfBodyTableRule *Find(const QString &table) const;

private:
    std::vector<const TDbfBodyTableRule *> m_rules;
};

// The program's rules.
TDbfBodyRules &DbfBodyRules();

// The program's rule of a table; null when the table has none.
const TDbfBodyTableRule *DbfBodyTableRule(const QString &table);

} // namespace tarn
