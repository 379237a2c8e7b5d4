#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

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

// The rules of a table (compared ignoring case); null when the table has none.
const TDbfBodyTableRule *DbfBodyTableRule(const QString &table);

} // namespace tarn
