#include "order_filler_table.h"

#include <foundation/data/dataset.h>
#include <foundation/dm/data_module.h>

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The depz_with values: which side of the account the order moves securities on.
static QString fillerDebit()
{
    return u"Списание"_s;
}

static QString fillerCredit()
{
    return u"Зачисление"_s;
}

static QString fillerCol(const TDataSet &row, const char16_t *column)
{
    return OrderFillerText(row, QString::fromUtf16(column));
}

// The first column of every row of a statement about the order.
static QStringList fillerColumnList(TQuerySlot &slot, const QString &sql, int docId)
{
    TQVTQuery &query = slot.Open(sql, {{u"doc_id"_s, docId}});
    QStringList values;
    PreScan(&query);
    while (Scan(query))
        values << OrderFillerText(query, query.Field(0)->FieldName());
    return values;
}

// old;new, or whichever of the two is not empty.
static void fillerAppend(QString &target, const QString &value)
{
    if (!target.isEmpty() && !value.isEmpty())
        target += u';';
    target += value;
}

static QString fillerSecurityCount(const TDataSet &row)
{
    return fillerCol(row, u"security_c") + u' ' + fillerCol(row, u"security_q") + u" шт."_s;
}

static QString fillerOrder10Sql()
{
    return u"select dep_acc_c, sec_c, corr_code, loro_acc_c, loro_sec_c, cor_acc_c, cor_sec_c, "
           "garb, base_on, based_numb, based_date, p.short_name, "
           "p1.short_name as dep_short_name from (order10 o10 left outer join persons p "
           "on o10.corr_code = p.person_code) left outer join persons p1 "
           "on o10.deponent_c = p1.person_code where doc_id = :doc_id"_s;
}

static void fillerOrder10Base(TOrderSummary &s, const TDataSet &row)
{
    s.base = FormatBase(fillerCol(row, u"base_on"), fillerCol(row, u"based_numb"),
                        fillerCol(row, u"based_date"));
}

static QString fillerOrder170Sql()
{
    return u"select dep_acc_c, sec_c, cor_acc_c, cor_sec_c, base_on, con_code, p.short_name, "
           "pay_sum from order170 o170 left outer join persons p "
           "on o170.con_code = p.person_code where doc_id = :doc_id"_s;
}

static void fillerOrder170Base(TOrderSummary &s, const TDataSet &row)
{
    s.contragent = fillerCol(row, u"short_name");
    s.base = fillerCol(row, u"base_on");
    s.detalisation = fillerCol(row, u"pay_sum");
}

static std::vector<TOrderFieldFiller> fillerSimpleOrders()
{
    std::vector<TOrderFieldFiller> f;
    f.push_back({u"[01]"_s,
                 u"select contr_num, contr_date, person_c from order01 where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.base = FormatBase({}, fillerCol(r, u"contr_num"), fillerCol(r, u"contr_date"));
                     s.detalisation = fillerCol(r, u"person_c");
                 },
                 [](TOrderSummary &s, TQuerySlot &slot, int docId) {
                     s.section_code = fillerColumnList(
                         slot, u"select section_code from order_sec where doc_id = :doc_id"_s, docId)
                                          .join(u"; "_s);
                 }});
    f.push_back({u"[02]"_s,
                 u"select depo_acc_c, base_on, contract_n, contract_d from order02 "
                 "where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.base = FormatBase(fillerCol(r, u"base_on"), fillerCol(r, u"contract_n"),
                                         fillerCol(r, u"contract_d"));
                     s.depo_acc_code = fillerCol(r, u"depo_acc_c");
                 }});
    f.push_back({u"[03]"_s,
                 u"select depo_acc_c, person_c, section_c from order03 where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.detalisation = fillerCol(r, u"person_c");
                     s.depo_acc_code = fillerCol(r, u"depo_acc_c");
                     s.section_code = fillerCol(r, u"section_c");
                 }});
    f.push_back({u"[05]"_s, u"select person_c from order05 where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.detalisation = fillerCol(r, u"person_c");
                 }});
    f.push_back({u"[06]"_s, u"select person_c from order06 where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.detalisation = fillerCol(r, u"person_c");
                 }});
    f.push_back({u"[07]"_s, u"select destinatio from order07 where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.detalisation = fillerCol(r, u"destinatio");
                 },
                 [](TOrderSummary &s, TQuerySlot &slot, int docId) {
                     TQVTQuery &q = slot.Open(
                         u"select o07.security_c, depo_acc_c, section_co, s.short_name "
                         "from o07_pay_req_sec o07 left outer join securities s "
                         "on s.security_c = o07.security_c where doc_id = :doc_id"_s,
                         {{u"doc_id"_s, docId}});
                     PreScan(&q);
                     while (Scan(q)) {
                         fillerAppend(s.section_code, fillerCol(q, u"section_co"));
                         fillerAppend(s.depo_acc_code, fillerCol(q, u"depo_acc_c"));
                         fillerAppend(s.sec_code_count, fillerCol(q, u"security_c"));
                         fillerAppend(s.secur_name, fillerCol(q, u"short_name"));
                     }
                 }});
    return f;
}

static std::vector<TOrderFieldFiller> fillerTransferOrders()
{
    std::vector<TOrderFieldFiller> f;
    f.push_back({u"[17/4]"_s,
                 u"select dep_acc_c, sec_c, con_code, base_on, p.short_name from order174 o174 "
                 "left outer join persons p on o174.con_code = p.person_code "
                 "where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.depo_acc_code = fillerCol(r, u"dep_acc_c");
                     s.section_code = fillerCol(r, u"sec_c");
                     s.depz_with = fillerDebit();
                     s.contragent = fillerCol(r, u"short_name");
                     s.base = fillerCol(r, u"base_on");
                 },
                 nullptr, true});
    f.push_back({u"[17/5]"_s,
                 u"select con_code, cor_acc_c, cor_sec_c, base_on, p.short_name "
                 "from order174 o174 left outer join persons p "
                 "on o174.con_code = p.person_code where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.depo_acc_code = fillerCol(r, u"cor_acc_c");
                     s.section_code = fillerCol(r, u"cor_sec_c");
                     s.depz_with = fillerCredit();
                     s.contragent = fillerCol(r, u"short_name");
                     s.base = fillerCol(r, u"base_on");
                 },
                 nullptr, true});
    f.push_back({u"[16/4]"_s,
                 u"select bic, payment_su from order164 o164 where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.depz_with = fillerCredit();
                     s.contragent = fillerCol(r, u"bic");
                     s.detalisation = fillerCol(r, u"payment_su");
                 }});
    f.push_back({u"[35][35/1][37]"_s,
                 u"select dep_acc_c, sec_c, full_name, sender_cod, sec_price, o35.security_c, "
                 "security_q, short_name from order35 o35 left outer join securities s "
                 "on s.security_c = o35.security_c where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.depo_acc_code = fillerCol(r, u"dep_acc_c");
                     s.section_code = fillerCol(r, u"sec_c");
                     s.depz_with = fillerCredit();
                     s.contragent = fillerCol(r, u"full_name");
                     if (s.contragent.isEmpty())
                         s.contragent = fillerCol(r, u"sender_cod");
                     s.detalisation = fillerCol(r, u"sec_price");
                     s.sec_code_count = fillerSecurityCount(r);
                     s.secur_name = fillerCol(r, u"short_name");
                 }});
    return f;
}

static std::vector<TOrderFieldFiller> fillerAccountOrders()
{
    std::vector<TOrderFieldFiller> f;
    f.push_back({u"[70]"_s, u"select undo_reg_n, base_on from order70 where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.detalisation = fillerCol(r, u"undo_reg_n");
                     s.base = fillerCol(r, u"base_on");
                 }});
    f.push_back({u"[90]"_s, u"select depo_acc_c, base_on from order90 where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.depo_acc_code = fillerCol(r, u"depo_acc_c");
                     s.base = fillerCol(r, u"base_on");
                 },
                 [](TOrderSummary &s, TQuerySlot &slot, int docId) {
                     s.section_code =
                         fillerColumnList(
                             slot, u"select section_co from o90_sections where doc_id = :doc_id"_s,
                             docId)
                             .join(u" ; "_s);
                     s.detalisation =
                         fillerColumnList(
                             slot, u"select person_c from ankets where doc_id = :doc_id"_s, docId)
                             .join(u" ; "_s);
                 }});
    f.push_back({u"[91]"_s,
                 u"select depo_acc_c, section_co, base_on from order91 where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.depo_acc_code = fillerCol(r, u"depo_acc_c");
                     s.section_code = fillerCol(r, u"section_co");
                     s.base = fillerCol(r, u"base_on");
                 }});
    f.push_back({u"[4C]"_s, u"select rep_form from order4c where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.detalisation = fillerCol(r, u"rep_form");
                 }});
    f.push_back({u"[40][41][42][43][44][48]"_s,
                 u"select depo_acc_c, section_c, rep_form, o40.security_c, s.short_name "
                 "from order40 o40 left outer join securities s "
                 "on s.security_c = o40.security_c where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.depo_acc_code = fillerCol(r, u"depo_acc_c");
                     s.section_code = fillerCol(r, u"section_c");
                     s.sec_code_count = fillerCol(r, u"security_c");
                     s.secur_name = fillerCol(r, u"short_name");
                     s.detalisation = fillerCol(r, u"rep_form");
                 }});
    return f;
}

static std::vector<TOrderFieldFiller> fillerPledgeOrders()
{
    std::vector<TOrderFieldFiller> f;
    f.push_back({u"[36][38]"_s,
                 u"select dep_acc_c, sec_c, full_name, sec_price, o36.security_c, security_q, "
                 "short_name from order36 o36 left outer join securities s "
                 "on s.security_c = o36.security_c where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.depo_acc_code = fillerCol(r, u"dep_acc_c");
                     s.section_code = fillerCol(r, u"sec_c");
                     s.depz_with = fillerDebit();
                     s.contragent = fillerCol(r, u"full_name");
                     s.detalisation = fillerCol(r, u"sec_price");
                     s.sec_code_count = fillerSecurityCount(r);
                     s.secur_name = fillerCol(r, u"short_name");
                 }});
    f.push_back({u"[38/1]"_s,
                 u"select recv_acc_c, sec_price, o36.security_c, security_q, s.short_name, "
                 "p.short_name as deponent_n from (order36 o36 left outer join securities s "
                 "on s.security_c = o36.security_c) left outer join persons p "
                 "on p.person_code = o36.deponent_c where doc_id = :doc_id"_s,
                 [](TOrderSummary &s, const TDataSet &r) {
                     s.depo_acc_code = fillerCol(r, u"recv_acc_c");
                     s.depz_with = fillerCredit();
                     s.contragent = fillerCol(r, u"deponent_n");
                     s.detalisation = fillerCol(r, u"sec_price");
                     s.sec_code_count = fillerSecurityCount(r);
                     s.secur_name = fillerCol(r, u"short_name");
                 }});
    return f;
}

static std::vector<TOrderFieldFiller> fillerOrder170Family()
{
    std::vector<TOrderFieldFiller> f;
    f.push_back({u"[16/2][17/0][17/2][17/20][17/30]"_s, fillerOrder170Sql(),
                 [](TOrderSummary &s, const TDataSet &r) {
                     fillerOrder170Base(s, r);
                     s.depo_acc_code = fillerCol(r, u"dep_acc_c");
                     s.section_code = fillerCol(r, u"sec_c");
                     s.depz_with = fillerDebit();
                 },
                 nullptr, true});
    f.push_back({u"[16/3][17/1][17/3]"_s, fillerOrder170Sql(),
                 [](TOrderSummary &s, const TDataSet &r) {
                     fillerOrder170Base(s, r);
                     s.depo_acc_code = fillerCol(r, u"cor_acc_c");
                     s.section_code = fillerCol(r, u"cor_sec_c");
                     s.depz_with = fillerCredit();
                 },
                 nullptr, true});
    // Both sides of these orders are the depositor's own: only the counterparty and the
    // basis say anything.
    f.push_back({u"[17/6][17/7]"_s, fillerOrder170Sql(),
                 [](TOrderSummary &s, const TDataSet &r) {
                     fillerOrder170Base(s, r);
                     s.detalisation.clear();
                 },
                 nullptr, true});
    return f;
}

static std::vector<TOrderFieldFiller> fillerOrder10Family()
{
    std::vector<TOrderFieldFiller> f;
    f.push_back({u"[10][12][16]"_s, fillerOrder10Sql(),
                 [](TOrderSummary &s, const TDataSet &r) {
                     fillerOrder10Base(s, r);
                     s.depo_acc_code = fillerCol(r, u"dep_acc_c");
                     s.section_code = fillerCol(r, u"sec_c");
                     s.contragent = fillerCol(r, u"short_name");
                     s.depz_with = fillerDebit();
                 },
                 nullptr, true});
    f.push_back({u"[20][20/1][20/2][31]"_s, fillerOrder10Sql(),
                 [](TOrderSummary &s, const TDataSet &r) {
                     fillerOrder10Base(s, r);
                     s.depo_acc_code = fillerCol(r, u"dep_acc_c");
                     s.section_code = fillerCol(r, u"sec_c");
                     s.depz_with = fillerDebit();
                 },
                 nullptr, true});
    f.push_back({u"[30]"_s, fillerOrder10Sql(),
                 [](TOrderSummary &s, const TDataSet &r) {
                     fillerOrder10Base(s, r);
                     s.depo_acc_code = fillerCol(r, u"dep_acc_c");
                     s.section_code = fillerCol(r, u"sec_c");
                     s.contragent = fillerCol(r, u"short_name");
                     s.depz_with = fillerCredit();
                 },
                 nullptr, true});
    f.push_back({u"[11]"_s, fillerOrder10Sql(),
                 [](TOrderSummary &s, const TDataSet &r) {
                     fillerOrder10Base(s, r);
                     s.depo_acc_code = fillerCol(r, u"loro_acc_c");
                     s.section_code = fillerCol(r, u"loro_sec_c");
                     s.contragent = fillerCol(r, u"garb");
                     s.depz_with = fillerDebit();
                 },
                 nullptr, true});
    f.push_back({u"[13][13/0][13/1]"_s, fillerOrder10Sql(),
                 [](TOrderSummary &s, const TDataSet &r) {
                     fillerOrder10Base(s, r);
                     s.depo_acc_code = fillerCol(r, u"loro_acc_c");
                     s.section_code = fillerCol(r, u"loro_sec_c");
                     s.contragent = fillerCol(r, u"short_name");
                     s.depz_with = fillerDebit();
                 },
                 nullptr, true});
    f.push_back({u"[16/1]"_s, fillerOrder10Sql(),
                 [](TOrderSummary &s, const TDataSet &r) {
                     fillerOrder10Base(s, r);
                     s.depo_acc_code = fillerCol(r, u"cor_acc_c");
                     s.section_code = fillerCol(r, u"cor_sec_c");
                     s.contragent = fillerCol(r, u"dep_short_name");
                     s.depz_with = fillerCredit();
                 },
                 nullptr, true});
    return f;
}

std::vector<TOrderFieldFiller> MakeOrderFieldFillers()
{
    std::vector<TOrderFieldFiller> all;
    for (auto &&group : {fillerSimpleOrders(), fillerTransferOrders(), fillerAccountOrders(),
                         fillerPledgeOrders(), fillerOrder170Family(), fillerOrder10Family()}) {
        all.insert(all.end(), group.begin(), group.end());
    }
    return all;
}

} // namespace tarn
