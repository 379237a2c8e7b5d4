#pragma once

#include "dbf_order_sec_rows.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>

namespace tarn {

class TDataSet;
class TDbfTableWriter;
class TKeptStatementsScope;
struct TDbfBodyTableRule;

// The rows one DBF file's records append: each table's row copied from the record through one
// writer per table (made on its first row) with the table's rules, and the detail rows of the
// file's format. The dataset and the kept statements must outlive it. Calling thread's data
// module, inside the load's transaction.
class TDbfOrderRows final
{
public:
    // The order the rows belong to.
    struct TOrder
    {
        int DocId = 0;
        QString OrderType;
        QVariant OrderDescId; // the descriptor of the order type in the file's format
    };

    // signatures: the signature bytes of each record shown, in order.
    TDbfOrderRows(const TDataSet &dbf, int format, QList<QByteArray> signatures,
                  TKeptStatementsScope &kept);
    ~TDbfOrderRows();
    TDbfOrderRows(const TDbfOrderRows &) = delete;
    TDbfOrderRows &operator=(const TDbfOrderRows &) = delete;

    // The current record's row of the table; newOrder: the record starts the order.
    void Append(const QString &table, const TOrder &order, bool newOrder);
    // The current record's detail rows; samePayReq: it continues the payment request before.
    void AppendDetails(const TOrder &order, bool newOrder, bool samePayReq);

private:
    struct TTable
    {
        std::unique_ptr<TDbfTableWriter> Writer;
        const TDbfBodyTableRule *Rule; // not owned: a constant table
    };

    void execBound(const TBoundStatement &statement);

    const TDataSet &m_dbf;
    int m_format;
    QList<QByteArray> m_signatures;
    TKeptStatementsScope &m_kept;
    const TOrderSecRows m_secRows;
    std::map<QString, TTable> m_tables;
};

} // namespace tarn
