/*
 * Turns a transit agreement into an order and ties the two together. CreateAgrRelatedOrder checks
 * the user and calls CreateOrderFromTranzitAgreement, which finds the agreement's current version,
 * picks the order type and gathers requisites and quantity into TAgrFields.
 * CreateOrderFromAgreement then draws a number, writes the document with its order, body and
 * securities rows and returns the document id. With that id the caller links order and agreement
 * and moves the agreement's status. LoadFromRTS stands apart and only opens an import dialog.
 */
#include "agreement_orders.h"

#include "doc_numbers.h"
#include "doc_transition_run.h"
#include "document_manager.h"

#include <documents/codes/doc_codes.h>
#include <documents/lookups/system_params.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <documents/store/order_rows.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QDate>

#include <cmath>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The depository, the addressee of every order.
static constexpr char16_t kAgrDepositoryCode[] = u"QVT000000000";

// A free number for today: the drawn one, else with "_1", "_2"... appended in turn.
static QString agrOrderNumber(const QString &drawn, const QString &orderTypeId)
{
    QString number = drawn;
    // The suffixes pile up instead of replacing one another: when "17" and "17_1" are taken, the
    // third try is "17_1_2".
    for (int attempt = 1;
         !IsOrderNumberUnique(number, orderTypeId, 0, QDate::currentDate()); ++attempt)
        number += u'_' + QString::number(attempt);
    return number;
}

int CreateOrderFromAgreement(const TAgrFields &f, const QString &orderTypeId)
{
    // The number is drawn outside the transaction that uses it (the counters' rule) and given
    // back when that transaction rolls back. The give-back is registered once the transaction
    // is open: outside one it would run at once, as after a commit, and a number of an order
    // rolled back would be lost.
    const QString drawn = DocCounters().NextValue(u"ORDER_NUM"_s);
    TTransactionScope transaction;
    // drawn is captured by value because the callback runs when the transaction ends. The counter
    // gets back the value it issued, not the number with suffixes made from it.
    AfterTransactionEnds([drawn](bool committed) {
        if (!committed)
            DocCounters().ReturnValue(u"ORDER_NUM"_s, drawn);
    });
    const QString number = agrOrderNumber(drawn, orderTypeId);
    // The document row comes first, since its id keys all the rows written below.
    const int docId =
        InsertDocument(TDocType::dtOrder, number, TDocStatus::dsEdit, QDateTime::currentDateTime());
    const int orderDescId = GetActiveOrderDescId(orderTypeId);
    InsertOrderRow({.DocId = docId,
                    .OrderDescId = orderDescId,
                    .DepositCode = QString::fromUtf16(kAgrDepositoryCode),
                    .ContragentCode = f.contrag_c,
                    .Number = number,
                    .Created = f.createdate,
                    .Execute = f.execute_dt,
                    .Expiry = f.expirat_dt,
                    .CreatedBy = DocManagerUserId()});
    // The body goes to order170 whichever orderTypeId the caller passes. An empty pay_sum is
    // stored as null, and deal_num is cut to its first 16 characters.
    ExecSQLFmt(u"insert into order170 (doc_id, con_code, pay_sum, deal_num, deal_date, pay_curr, "
               "dep_acc_c, cor_acc_c, sec_c, cor_sec_c, deponent1, deponent2, add_info, base_on, "
               "sen_acc, sen_bic, rec_acc, rec_bic) values (:doc_id, :con_code, :pay_sum, "
               ":deal_num, :deal_date, :pay_curr, :dep_acc_c, :cor_acc_c, :sec_c, :cor_sec_c, "
               ":deponent1, :deponent2, :add_info, :base_on, :sen_acc, :sen_bic, :rec_acc, "
               ":rec_bic)"_s,
               {{u"doc_id"_s, docId},
                {u"con_code"_s, f.con_code},
                {u"pay_sum"_s, f.pay_sum.isEmpty() ? QVariant() : QVariant(f.pay_sum)},
                {u"deal_num"_s, f.deal_num.left(16)},
                {u"deal_date"_s, f.deal_date},
                {u"pay_curr"_s, f.pay_curr},
                {u"dep_acc_c"_s, f.dep_acc_c},
                {u"cor_acc_c"_s, f.cor_acc_c},
                {u"sec_c"_s, f.sec_c},
                {u"cor_sec_c"_s, f.cor_sec_c},
                {u"deponent1"_s, f.deponent1},
                {u"deponent2"_s, f.deponent2},
                {u"add_info"_s, f.add_info},
                {u"base_on"_s, f.base_on},
                {u"sen_acc"_s, f.sen_acc},
                {u"sen_bic"_s, f.sen_bic},
                {u"rec_acc"_s, f.rec_acc},
                {u"rec_bic"_s, f.rec_bic}});
    // The order stands without its securities line when that fails: the line runs under a
    // savepoint, since a failed statement would abort the whole transaction on the server.
    RunTolerated(
        [&] {
            ExecSQLFmt(u"insert into order_sec (doc_id, sec_code, sec_dir, quantity) values "
                       "(:doc_id, :sec_code, 'N', :quantity)"_s,
                       {{u"doc_id"_s, docId},
                        {u"sec_code"_s, f.sec_code},
                        {u"quantity"_s, QString::number(f.quantity)}});
        },
        [&](const Exception &e) {
            // The order is still committed and its id returned as usual, so the caller does not
            // learn of the lost line from the result.
            WriteLog(
                u"Поручение %1: строка ценных бумаг не записана: %2"_s.arg(number, e.Message()));
        });
    // Written before the commit, so the log entry stands or falls with the order it records.
    AddChangeLog(docId, DocManagerUserId(), u"CREATEDOC"_s, {}, {}, {}, {}, {});
    transaction.Commit();
    return docId;
}

// ---------------------------------------------------------------------------------------------
// From a transit agreement

// The settlement requisites of one side ('S', 'B', 'C') in the agreement's table of them.
struct TAgrSideProps
{
    // Code holds ow_b_swift for the currency kind and bank_bic for the other one.
    QString Account, Code;
};

static TAgrSideProps agrSideProps(int tranzitDocId, const QString &propCurr, const QString &side)
{
    // Table and columns come from code constants chosen by the kind, never from the row.
    const bool currency = propCurr.toUpper() == u"C"_s;
    const QString sql = currency ? u"select ow_acc as acc, ow_b_swift as bic from trzt_agr_c_prop "
                                   "where tranzit_doc_id = :t and seller_or_buyer = :side"_s
                                 : u"select pay_accoun as acc, bank_bic as bic from "
                                   "trzt_agr_r_prop where tranzit_doc_id = :t and "
                                   "seller_or_buyer = :side"_s;
    TQuerySlot query;
    query.Open(sql, {{u"t"_s, tranzitDocId}, {u"side"_s, side}});
    // A side without requisites is no error: its account and code go into the order empty.
    if (query->IsEmpty())
        return {};
    return {query->FieldByName(u"acc"_s).Text(), query->FieldByName(u"bic"_s).Text()};
}

// The number of securities of a face amount; nullopt (after the warning) when the security has
// no face value.
static std::optional<qint64> agrQuantityOfFaceAmount(const QString &security, qint64 amount)
{
    const QVariant face =
        GetSQLValueFmt(u"select face_value from securities where security_c = :s"_s,
                       {{u"s"_s, security}});
    bool isNumber = false;
    const double value = face.toString().toDouble(&isNumber);
    // The value lookup answers -1 unless exactly one row matches, so value <= 0 also catches an
    // unknown security. It keeps the division below from a zero face value as well.
    if (face.isNull() || !isNumber || value <= 0) {
        ShowWarning(u"Не смог найти указанный выпуск или не указан номинал!"_s);
        return std::nullopt;
    }
    // An amount of 5000 at a face value of 1000 gives 5 pieces and no warning. An amount of 2700
    // gives 2.7, rounded to 3; 3 * 1000 is not 2700, so the user is warned, yet the order goes on
    // with 3.
    const qint64 quantity = qint64(std::nearbyint(double(amount) / value));
    if (qint64(std::nearbyint(double(quantity) * value)) != amount)
        ShowWarning(u"Указанное в номинале количество переведено в штуки с округлением!"_s);
    return quantity;
}

static QDateTime agrEndOfDay(const QDateTime &day)
{
    // Keeps the day and replaces the time, so an order executed on its value date stays valid
    // until 23:59:59 of that same day.
    return QDateTime(day.date(), QTime(23, 59, 59));
}

int CreateOrderFromTranzitAgreement(int agreementDocId)
{
    // The version id keys the agreement's detail tables below, while agreementDocId remains the
    // key for the link and the status.
    const int version =
        GetSQLValueFmt(u"select tranzit_doc_id from tranzit_docs where doc_id = :d and "
                       "is_current = 'Y'"_s,
                       {{u"d"_s, agreementDocId}})
            .toInt();
    const QString ownCode = GetOwnCode();
    const QVariant seller = GetSQLValueFmt(
        u"select tdas.tranzit_doc_id from tranzit_doc_agr_sell tdas, tranzit_docs td where "
        "td.tranzit_doc_id = tdas.tranzit_doc_id and tdas.with_deponent_code = :own and "
        "tdas.tranzit_doc_id = :t"_s,
        {{u"own"_s, ownCode}, {u"t"_s, version}});
    // A failed lookup answers -1, so without version > 0 two misses would compare equal and choose
    // 16/2. The type is 16/2 when the own code is the agreement's with_deponent_code, else 16/3.
    const QString orderType = seller.toInt() == version && version > 0 ? u"16/2"_s : u"16/3"_s;

    // Spans the reading, the new order, the link and the status change; each early exit below
    // leaves without reaching Commit.
    TTransactionScope transaction;
    TQuerySlot agreement;
    agreement.Open(u"select d.doc_date, d.doc_num, td.*, tdas.* from documents d, tranzit_docs "
                   "td, tranzit_doc_agr_sell tdas where td.tranzit_doc_id = tdas.tranzit_doc_id "
                   "and tdas.tranzit_doc_id = :t and d.doc_id = td.doc_id"_s,
                   {{u"t"_s, version}});
    // Also the end for an agreement without a current version: its version id of -1 matches no
    // row.
    if (agreement->IsEmpty())
        throw Exception(u"Не найден договор (DocID=%1)"_s.arg(agreementDocId));
    const auto text = [&agreement](const char16_t *name) {
        return agreement->FieldByName(QString::fromUtf16(name)).Text();
    };
    // Keeps the raw value where null, a date or a number matters; text serves the columns copied
    // as text.
    const auto value = [&agreement](const char16_t *name) {
        return agreement->FieldByName(QString::fromUtf16(name)).Value();
    };

    const QString propCurr = text(u"prop_curr");
    const TAgrSideProps clearing = agrSideProps(version, propCurr, u"C"_s);
    const TAgrSideProps buyer = agrSideProps(version, propCurr, u"B"_s);
    const TAgrSideProps sellerProps = agrSideProps(version, propCurr, u"S"_s);

    qint64 quantity = value(u"quantity").toLongLong();
    if (text(u"qty_type") == u"FAMT"_s) {
        const std::optional<qint64> pieces =
            agrQuantityOfFaceAmount(text(u"security_code"), quantity);
        // The user has already seen the warning, so this is a quiet exit: 0 means no order, and
        // nothing has been written yet.
        if (!pieces)
            return 0;
        quantity = *pieces;
    }

    TAgrFields f;
    f.contrag_c = ownCode;
    f.createdate = QDateTime::currentDateTime();
    const QDateTime valueDate = value(u"value_date").toDateTime();
    f.execute_dt = valueDate;
    // Without a value date both execution and expiry stay invalid instead of getting a made-up
    // time.
    f.expirat_dt = valueDate.isValid() ? agrEndOfDay(valueDate) : QDateTime();
    f.con_code = text(u"contragent_code");
    // The price keeps its kopecks: rounded to them, not to whole roubles.
    const QVariant price = value(u"deal_price");
    // 1234.5 becomes "1234.50". A null price becomes an empty text, which CreateOrderFromAgreement
    // stores as null and not as zero.
    f.pay_sum = price.isNull() ? QString() : QString::number(price.toDouble(), 'f', 2);
    f.deal_num = text(u"doc_num");
    f.deal_date = value(u"doc_date").toDateTime();
    f.pay_curr = text(u"currency_settle");
    f.dep_acc_c = text(u"with_depo_acc_code");
    f.cor_acc_c = text(u"dep_depo_acc_code");
    f.sec_c = text(u"with_section_code");
    f.cor_sec_c = text(u"dep_section_code");
    f.deponent1 = text(u"with_acc_ow_code");
    f.deponent2 = text(u"dep_acc_ow_code");
    // When the agreement has no clearing requisites, this leaves the bare prefix "/BIC/".
    f.add_info = u"/BIC/"_s + clearing.Code;
    f.sen_acc = buyer.Account;
    f.sen_bic = buyer.Code;
    f.rec_acc = sellerProps.Account;
    f.rec_bic = sellerProps.Code;
    f.sec_code = text(u"security_code");
    f.quantity = quantity;
    // All agreement columns have been copied into f by now; text and value read through this query
    // and must not be called after it is closed.
    agreement.Query().Close();

    const int newDocId = CreateOrderFromAgreement(f, orderType);
    // The agreement is doc1 and the order doc2; code reading this relation relies on that
    // direction.
    ExecSQLFmt(u"insert into doc_doc (doc1_id, doc2_id, relation_type) values (:a, :o, "
               "'AGR_ORD')"_s,
               {{u"a"_s, agreementDocId}, {u"o"_s, newDocId}});
    // A second order of an agreement under way leaves it so; a settled one takes none.
    if (GetDocStatus(agreementDocId) != TDocStatus::dsTINPROGRESS &&
        !RunDocTransition(agreementDocId, TDocTransition::AgreementInProgress))
        throw Exception(u"Не удалось изменить статус договора (DocID=%1)"_s.arg(agreementDocId));
    // Comes last, so a refused status change throws before the link and the order are committed
    // here.
    transaction.Commit();
    return newDocId;
}

// Answers 0 both when the user may not act and when the face amount could not be converted; other
// failures leave as exceptions.
int TDocManager::CreateAgrRelatedOrder(int docId)
{
    ClearLastError();
    if (!userMayActOrSay())
        return 0;
    return CreateOrderFromTranzitAgreement(docId);
}

bool TDocManager::LoadFromRTS()
{
    ClearLastError();
    // The dialog is an optional callback, tested before the user's rights, so its absence is
    // reported to everyone in the same way.
    if (!m_parts.Presenter.ShowImportFromRTSDialog)
        throw EInfoException(u"Импорт из ЦЭД РТС недоступен в этой сборке программы"_s);
    if (userMayActOrSay())
        m_parts.Presenter.ShowImportFromRTSDialog();
    // True does not mean that something was imported: it is returned also when the user may not
    // act and no dialog was shown.
    return true;
}

} // namespace tarn
