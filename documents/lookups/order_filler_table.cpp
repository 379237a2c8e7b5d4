/*
 * Builds the table that tells how the summary of each kind of order is drawn from the database. An
 * entry holds a body query, the columns copied straight into the summary, and optional callbacks:
 * FromBody takes further values from the body's row, FromLists runs queries of its own through the
 * slot. The columns are copied first, then FromBody runs, then FromLists, so a later step can see
 * or replace what an earlier one set. Kinds that differ only in the side shown share one query and
 * are generated from small arrays.
 */
#include "order_filler_table.h"

#include <foundation/data/dataset.h>
#include <foundation/dm/data_module.h>

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The column must be in the select list of the query that produced the row. Nulls come out empty,
// dates and numbers in the program's format.
static QString fillerCol(const TDataSet &row, const char16_t *column)
{
    return OrderFillerText(row, QString::fromUtf16(column));
}

// The first column of every row of a statement about the order.
static QStringList fillerColumnList(TQuerySlot &slot, const QString &sql, int docId)
{
    // The values are gathered into a list of their own, so the caller can open the next statement
    // on the same slot.
    TQVTQuery &query = slot.Open(sql, {{u"doc_id"_s, docId}});
    QStringList values;
    PreScan(&query);
    // Reading by the first field's name lets a statement select any single column and still get
    // the shared formatting.
    while (Scan(query))
        values << OrderFillerText(query, query.Field(0)->FieldName());
    return values;
}

// old;new, or whichever of the two is not empty.
static void fillerAppend(QString &target, const QString &value)
{
    // Empty values leave no gap: "A", "" and "C" give "A;C", so the second entry of one list need
    // not belong to the second entry of another.
    if (!target.isEmpty() && !value.isEmpty())
        target += u';';
    target += value;
}

// Code X with quantity 10 gives "X 10 шт.". The row must carry both security_c and security_q.
static QString fillerSecurityCount(const TDataSet &row)
{
    return fillerCol(row, u"security_c") + u' ' + fillerCol(row, u"security_q") + u" шт."_s;
}

// ---- bodies shared by several rows -----------------------------------------------------------

static QString fillerOrder10Sql()
{
    // One select serves all the sides of order10, so it carries three account and section pairs.
    // Persons is joined twice, for the correspondent and for the deponent; the alias
    // dep_short_name keeps the second name apart from the first. The outer joins keep the order's
    // row when a person is not found.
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
    // pay_sum is read only by fillerOrder170Base; the entries that use fillerBaseOn with this
    // query leave it unshown.
    return u"select dep_acc_c, sec_c, cor_acc_c, cor_sec_c, base_on, con_code, p.short_name, "
           "pay_sum from order170 o170 left outer join persons p "
           "on o170.con_code = p.person_code where doc_id = :doc_id"_s;
}

static void fillerOrder170Base(TOrderSummary &s, const TDataSet &row)
{
    s.base = fillerCol(row, u"base_on");
    s.detalisation = fillerCol(row, u"pay_sum");
}

static QString fillerOrder174Sql()
{
    return u"select dep_acc_c, sec_c, cor_acc_c, cor_sec_c, con_code, base_on, p.short_name "
           "from order174 o174 left outer join persons p on o174.con_code = p.person_code "
           "where doc_id = :doc_id"_s;
}

static void fillerBaseOn(TOrderSummary &s, const TDataSet &row)
{
    s.base = fillerCol(row, u"base_on");
}

static void fillerPersonDetail(TOrderSummary &s, const TDataSet &row)
{
    // The body query must select person_c; orders 03, 05 and 06 share this function.
    s.detalisation = fillerCol(row, u"person_c");
}

// Pledge and its release: the price as detail, one security with its quantity.
static void fillerPledgeBody(TOrderSummary &s, const TDataSet &row)
{
    // Here short_name is the name of the security, while in the transfer queries it is the name of
    // a person. A query used with this function must join securities and leave that column name to
    // it.
    s.detalisation = fillerCol(row, u"sec_price");
    s.sec_code_count = fillerSecurityCount(row);
    s.secur_name = fillerCol(row, u"short_name");
}

// ---- the table -------------------------------------------------------------------------------

std::vector<TOrderFieldFiller> MakeOrderFieldFillers()
{
    using D = TDepzWith;
    using K = TOrderFillerKind;
    // Lookup by kind takes the first match, so a second entry of the same kind would never be
    // reached. Designated initializers have to follow the order in which the members are declared;
    // members left out keep their defaults.
    std::vector<TOrderFieldFiller> f;
    f.push_back({
        .Kind = K::Order01,
        .BodySql = u"select contr_num, contr_date, person_c from order01 where doc_id = :doc_id"_s,
        .FromBody =
            [](TOrderSummary &s, const TDataSet &r) {
                // With no name part, number 12 and date 05.03.2020 give " № 12 от 05.03.2020",
                // including the space FormatBase puts before the sign.
                s.base = FormatBase({}, fillerCol(r, u"contr_num"), fillerCol(r, u"contr_date"));
                s.detalisation = fillerCol(r, u"person_c");
            },
        .FromLists =
            [](TOrderSummary &s, TQuerySlot &slot, int docId) {
                // The sections are rows of order_sec rather than a column of the body, so they
                // need a statement of their own.
                s.section_code =
                    fillerColumnList(
                        slot, u"select section_code from order_sec where doc_id = :doc_id"_s, docId)
                        .join(u"; "_s);
            },
    });
    f.push_back({
        .Kind = K::Order02,
        .BodySql = u"select depo_acc_c, base_on, contract_n, contract_d from order02 "
                   "where doc_id = :doc_id"_s,
        .AccountColumn = u"depo_acc_c"_s,
        .FromBody =
            [](TOrderSummary &s, const TDataSet &r) {
                // Unlike order01, this basis starts with the text of base_on, followed by the
                // contract's number and date.
                s.base = FormatBase(fillerCol(r, u"base_on"), fillerCol(r, u"contract_n"),
                                    fillerCol(r, u"contract_d"));
            },
    });
    f.push_back({
        .Kind = K::Order03,
        .BodySql = u"select depo_acc_c, person_c, section_c from order03 where doc_id = :doc_id"_s,
        .AccountColumn = u"depo_acc_c"_s,
        .SectionColumn = u"section_c"_s,
        .FromBody = fillerPersonDetail,
    });
    f.push_back({
        .Kind = K::Order05,
        .BodySql = u"select person_c from order05 where doc_id = :doc_id"_s,
        .FromBody = fillerPersonDetail,
    });
    f.push_back({
        .Kind = K::Order06,
        .BodySql = u"select person_c from order06 where doc_id = :doc_id"_s,
        .FromBody = fillerPersonDetail,
    });
    f.push_back({
        .Kind = K::Order07,
        .BodySql = u"select destinatio from order07 where doc_id = :doc_id"_s,
        .FromBody = [](TOrderSummary &s,
                       const TDataSet &r) { s.detalisation = fillerCol(r, u"destinatio"); },
        .FromLists =
            [](TOrderSummary &s, TQuerySlot &slot, int docId) {
                // Each security of the request is a row with its own account and section.
                // security_c is qualified because both joined tables have it.
                TQVTQuery &q =
                    slot.Open(u"select o07.security_c, depo_acc_c, section_co, s.short_name "
                              "from o07_pay_req_sec o07 left outer join securities s "
                              "on s.security_c = o07.security_c where doc_id = :doc_id"_s,
                              {{u"doc_id"_s, docId}});
                PreScan(&q);
                while (Scan(q)) {
                    // The four lists grow together, row by row, and repeats are kept: two
                    // securities on account A1 give "A1;A1". Nothing is shortened here; the width
                    // is applied when the summary is written.
                    fillerAppend(s.section_code, fillerCol(q, u"section_co"));
                    fillerAppend(s.depo_acc_code, fillerCol(q, u"depo_acc_c"));
                    fillerAppend(s.sec_code_count, fillerCol(q, u"security_c"));
                    fillerAppend(s.secur_name, fillerCol(q, u"short_name"));
                }
            },
    });

    // Transfers between accounts: which account, section and counterparty the list shows
    // depends on the side the order moves securities on.
    struct TSide
    {
        // The names are plain UTF-16 pointers so that the arrays can be constexpr; addSides turns
        // them into QString. An empty name means that the summary field is not copied and stays
        // empty.
        TOrderFillerKind kind;
        const char16_t *account;
        const char16_t *section;
        const char16_t *contragent;
        TDepzWith side;
    };
    // The same order10 row is read from different sides. The loro kinds show the loro account,
    // with either the garb text or the correspondent's name as the counterparty. Order10Corr shows
    // the cor account as credited, and there the counterparty is the deponent.
    static constexpr TSide kOrder10Sides[] = {
        {K::Order10Debit, u"dep_acc_c", u"sec_c", u"short_name", D::Debit},
        {K::Order10DebitOwn, u"dep_acc_c", u"sec_c", u"", D::Debit},
        {K::Order10Credit, u"dep_acc_c", u"sec_c", u"short_name", D::Credit},
        {K::Order10Loro, u"loro_acc_c", u"loro_sec_c", u"garb", D::Debit},
        {K::Order10LoroContract, u"loro_acc_c", u"loro_sec_c", u"short_name", D::Debit},
        {K::Order10Corr, u"cor_acc_c", u"cor_sec_c", u"dep_short_name", D::Credit},
    };
    // Debit shows the dep account and credit the cor account of the same row; the counterparty is
    // the person of con_code on both.
    static constexpr TSide kOrder170Sides[] = {
        {K::Order170Debit, u"dep_acc_c", u"sec_c", u"short_name", D::Debit},
        {K::Order170Credit, u"cor_acc_c", u"cor_sec_c", u"short_name", D::Credit},
    };
    // Both sides of these are the depositor's own: only the counterparty and the basis say
    // anything.
    static constexpr TSide kOrder170OwnSides[] = {
        {K::Order170Own, u"", u"", u"short_name", D::None},
    };
    static constexpr TSide kOrder174Sides[] = {
        {K::Order174Debit, u"dep_acc_c", u"sec_c", u"short_name", D::Debit},
        {K::Order174Credit, u"cor_acc_c", u"cor_sec_c", u"short_name", D::Credit},
    };
    // The lambda is generic because the arrays differ in length. Every entry made here sets
    // Securities, so the engine adds the codes and names from order_sec after the callbacks;
    // fromBody therefore needs to supply only the basis and the details.
    const auto addSides = [&f](const auto &sides, const QString &sql,
                               void (*fromBody)(TOrderSummary &, const TDataSet &)) {
        for (const TSide &side : sides) {
            f.push_back({
                .Kind = side.kind,
                .BodySql = sql,
                .AccountColumn = QString::fromUtf16(side.account),
                .SectionColumn = QString::fromUtf16(side.section),
                .ContragentColumn = QString::fromUtf16(side.contragent),
                .DepzWith = side.side,
                .FromBody = fromBody,
                .Securities = true,
            });
        }
    };
    addSides(kOrder174Sides, fillerOrder174Sql(), fillerBaseOn);
    // There is no account or section to show: the bic column serves as the counterparty and the
    // payment sum as the detail.
    f.push_back({
        .Kind = K::Order164,
        .BodySql = u"select bic, payment_su from order164 o164 where doc_id = :doc_id"_s,
        .ContragentColumn = u"bic"_s,
        .DepzWith = D::Credit,
        .FromBody = [](TOrderSummary &s,
                       const TDataSet &r) { s.detalisation = fillerCol(r, u"payment_su"); },
    });
    f.push_back({
        .Kind = K::Order35,
        .BodySql = u"select dep_acc_c, sec_c, full_name, sender_cod, sec_price, o35.security_c, "
                   "security_q, short_name from order35 o35 left outer join securities s "
                   "on s.security_c = o35.security_c where doc_id = :doc_id"_s,
        .AccountColumn = u"dep_acc_c"_s,
        .SectionColumn = u"sec_c"_s,
        .ContragentColumn = u"full_name"_s,
        .DepzWith = D::Credit,
        .FromBody =
            [](TOrderSummary &s, const TDataSet &r) {
                // The column copy has already put full_name into contragent, so the sender's code
                // is used only when that name is null or blank. This relies on FromBody running
                // after the copy.
                if (s.contragent.isEmpty())
                    s.contragent = fillerCol(r, u"sender_cod");
                fillerPledgeBody(s, r);
            },
    });

    f.push_back({
        .Kind = K::Order70,
        .BodySql = u"select undo_reg_n, base_on from order70 where doc_id = :doc_id"_s,
        .FromBody =
            [](TOrderSummary &s, const TDataSet &r) {
                s.detalisation = fillerCol(r, u"undo_reg_n");
                s.base = fillerCol(r, u"base_on");
            },
    });
    f.push_back({
        .Kind = K::Order90,
        .BodySql = u"select depo_acc_c, base_on from order90 where doc_id = :doc_id"_s,
        .AccountColumn = u"depo_acc_c"_s,
        .FromBody = fillerBaseOn,
        .FromLists =
            [](TOrderSummary &s, TQuerySlot &slot, int docId) {
                // Both lists come from separate tables and are read one after the other through
                // the same slot. An order with no rows in a table gets an empty text for that
                // list.
                s.section_code =
                    fillerColumnList(
                        slot, u"select section_co from o90_sections where doc_id = :doc_id"_s,
                        docId)
                        .join(u" ; "_s);
                s.detalisation =
                    fillerColumnList(slot, u"select person_c from ankets where doc_id = :doc_id"_s,
                                     docId)
                        .join(u" ; "_s);
            },
    });
    f.push_back({
        .Kind = K::Order91,
        .BodySql = u"select depo_acc_c, section_co, base_on from order91 where doc_id = :doc_id"_s,
        .AccountColumn = u"depo_acc_c"_s,
        .SectionColumn = u"section_co"_s,
        .FromBody = fillerBaseOn,
    });
    f.push_back({
        .Kind = K::Order4C,
        .BodySql = u"select rep_form from order4c where doc_id = :doc_id"_s,
        .FromBody = [](TOrderSummary &s,
                       const TDataSet &r) { s.detalisation = fillerCol(r, u"rep_form"); },
    });
    f.push_back({
        .Kind = K::Order40,
        .BodySql = u"select depo_acc_c, section_c, rep_form, o40.security_c, s.short_name "
                   "from order40 o40 left outer join securities s "
                   "on s.security_c = o40.security_c where doc_id = :doc_id"_s,
        .AccountColumn = u"depo_acc_c"_s,
        .SectionColumn = u"section_c"_s,
        .FromBody =
            [](TOrderSummary &s, const TDataSet &r) {
                // The query selects no quantity, so this field holds the bare security code.
                s.sec_code_count = fillerCol(r, u"security_c");
                s.secur_name = fillerCol(r, u"short_name");
                s.detalisation = fillerCol(r, u"rep_form");
            },
    });

    // The debit counterpart of order35. Its query has no sender_cod, so an empty full_name leaves
    // the counterparty empty.
    f.push_back({
        .Kind = K::Order36,
        .BodySql = u"select dep_acc_c, sec_c, full_name, sec_price, o36.security_c, security_q, "
                   "short_name from order36 o36 left outer join securities s "
                   "on s.security_c = o36.security_c where doc_id = :doc_id"_s,
        .AccountColumn = u"dep_acc_c"_s,
        .SectionColumn = u"sec_c"_s,
        .ContragentColumn = u"full_name"_s,
        .DepzWith = D::Debit,
        .FromBody = fillerPledgeBody,
    });
    // Reads table order36 too, but shows the receiving account as credited, with the deponent as
    // the counterparty. The alias deponent_n keeps the person's name from clashing with the
    // security's short_name, which fillerPledgeBody reads. No section column is named, so the
    // section stays empty.
    f.push_back({
        .Kind = K::Order381,
        .BodySql = u"select recv_acc_c, sec_price, o36.security_c, security_q, s.short_name, "
                   "p.short_name as deponent_n from (order36 o36 left outer join securities s "
                   "on s.security_c = o36.security_c) left outer join persons p "
                   "on p.person_code = o36.deponent_c where doc_id = :doc_id"_s,
        .AccountColumn = u"recv_acc_c"_s,
        .ContragentColumn = u"deponent_n"_s,
        .DepzWith = D::Credit,
        .FromBody = fillerPledgeBody,
    });

    addSides(kOrder170Sides, fillerOrder170Sql(), fillerOrder170Base);
    // Shares the order170 query but takes only base_on from FromBody. Its side is None, which
    // leaves depz_with empty.
    addSides(kOrder170OwnSides, fillerOrder170Sql(), fillerBaseOn);
    addSides(kOrder10Sides, fillerOrder10Sql(), fillerOrder10Base);
    return f;
}

} // namespace tarn
