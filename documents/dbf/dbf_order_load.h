#pragma once

#include "dbf_order_loader.h"
#include "dbf_order_rows.h"

#include <documents/codes/doc_codes.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>

namespace tarn {

class TDataSet;
class TField;
class TKeptStatementsScope;

// One file's load: the file's records walked once, a change of the format's key field starting
// the next order (its documents, orders and body rows, unless the order is refused or already
// there), every record adding its detail rows. What a load looks up once per order type (the
// descriptor, the body table) and the import status are read once. Every statement an order
// repeats is kept prepared in the load's scope. The dataset, log and kept statements must
// outlive it. Calling thread's data module, inside the load's transaction.
class TDbfOrderLoad final
{
public:
    TDbfOrderLoad(TDataSet &dbf, int format, const TOrderLoadLog &log, QList<QByteArray> signatures,
                  TKeptStatementsScope &kept);
    TDbfOrderLoad(const TDbfOrderLoad &) = delete;
    TDbfOrderLoad &operator=(const TDbfOrderLoad &) = delete;

    // The documents made, in file order; throws as LoadOrdersFromDBF says.
    QList<int> Run();

private:
    bool startOrder(int recordNo);
    bool skipExisting(const QString &number);
    bool numberRefused(const QString &number);
    const QVariant &orderDesc();
    const QString &bodyTable();
    const TField &createDate();

    TDataSet &m_dbf;
    int m_format;
    const TOrderLoadLog &m_log;
    QString m_orderType;
    TKeptStatementsScope &m_kept;
    // The record's fields every order reads, looked up once; null when the file lacks one.
    const TField *m_typeField;
    const TField *m_numberField;
    const TField *m_contragentField;
    const TField *m_createDateField = nullptr; // on the first order's lookup
    TDbfOrderRows m_rows;
    std::map<QString, QVariant> m_orderDescs;
    std::map<QString, QString> m_bodyTables;
    std::optional<TDocStatus> m_importStatus;
    QList<int> m_made;
};

} // namespace tarn
