#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace tarn {

// The orders row of a new order: addressee (deposit_c), sender (contrag_c), number, the
// creation, execution and expiry moments, descriptor and creator; Description null unless
// given. Every value bound; in the caller's transaction, after InsertDocument.
struct TNewOrderRow
{
    int DocId = 0;
    int OrderDescId = 0;
    QString DepositCode;
    QString ContragentCode;
    QString Number;
    QDateTime Created;
    QDateTime Execute;
    QDateTime Expiry;
    QVariant CreatedBy;
    QVariant Description;
};
void InsertOrderRow(const TNewOrderRow &row);

} // namespace tarn
