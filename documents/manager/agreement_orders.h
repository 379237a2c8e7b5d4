#pragma once

#include <QDateTime>
#include <QString>

namespace tarn {

// The values of one order 16/2 or 16/3 made from an agreement: of the exchange, read from its
// trading day, or a transit agreement the depositor concluded. Dates are values, bound when
// written; the payment sum is an exact decimal text ("1500.50").
struct TAgrFields
{
    QString contrag_c;
    QDateTime createdate, execute_dt, expirat_dt;
    QString deal_num;
    QDateTime deal_date;
    QString con_code;
    QString sen_acc, rec_acc;
    QString pay_sum;
    QString pay_curr;
    QString dep_acc_c, cor_acc_c, sec_c, cor_sec_c;
    QString add_info, base_on;
    QString deponent1, deponent2;
    QString sen_bic, rec_bic;
    QString sec_code;
    qint64 quantity = 0;
};

// Writes an "ORDER" document of the type in its active descriptor, status "EDIT", created
// today, with its orders, order170 and order_sec rows and the change-log row "CREATEDOC":
// the number is drawn from "ORDER_NUM" ("_1", "_2"... appended while it is taken today). Runs
// inside the caller's transaction, or one of its own; a number drawn is given back when that
// transaction rolls back. A failed securities line is logged and leaves the order without it.
// Throws the database's errors. GUI thread's data module.
int CreateOrderFromAgreement(const TAgrFields &fields, const QString &orderTypeId);

// The order that settles the transit agreement: 16/2 when the depositor is its seller, else
// 16/3, linked to the agreement (doc_doc 'AGR_ORD'), the agreement moved to "TINPROGRESS",
// all in one transaction. A face amount becomes a number of securities by the face value
// (rounded half to even, with a warning when rounded); a security without a face value stops
// with a warning and nothing written: 0. Throws the database's errors (nothing is kept).
int CreateOrderFromTranzitAgreement(int agreementDocId);

} // namespace tarn
