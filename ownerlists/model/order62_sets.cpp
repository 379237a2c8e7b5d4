// The owner-list model's table of datasets: it drives loading, links and writing.

#include "order62_sets.h"

#include <foundation/data/dataset.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/dm/counters.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace o62 {
namespace {

// Describes each dataset of the model as one table row and offers small helpers over it, so that
// code elsewhere can handle sets by index. Every query is limited to one document through :doc_id,
// with child sets joined up to their register list. The master index and link field then narrow a
// child set to its current parent. The blocked query is shared by three sets that differ only in
// the :category value, which is why they read one table without mixing rows.
#define OL_BLOCKED_SQL                                                                            \
    u"select bl.* from ((ol_blocked bl inner join ol_sec_balances sb on (bl.ol_sec_balance_id = " \
    "sb.ol_sec_balance_id)) inner join ol_shareholders sh on (sb.ol_shareholder_id = "            \
    "sh.ol_shareholder_id)) inner join ol_register_list rl on (sh.ol_register_id = "              \
    "rl.ol_register_id) where rl.doc_id = :doc_id and blocked_category = :category "              \
    "order by bl.ol_blocked_id"

// SetInfo and KeyOf index this table directly, so its order must match the set constants of
// TDBOrder62. A row holds the table, key field, master set (-1 for none), link field, query,
// blocked category and a flag. The flag is true for the four sets whose tables store the owner as
// person_id with person_type 'O2'. Their queries rename person_id to ol_shareholder_id so that
// they link to shareholders by the same field name as the others, and a column added to those
// tables must also be added to the query.
constexpr TSetInfo kOrder62Sets[TDBOrder62::kDataSetCount] = {
    {u"ol_order62_rest", u"ol_order62_rest_id", -1, nullptr,
     u"select * from ol_order62_rest where doc_id = :doc_id order by ol_order62_rest_id", nullptr,
     false},
    {u"ol_register_list", u"ol_register_id", -1, nullptr,
     u"select * from ol_register_list where doc_id = :doc_id order by ol_register_id", nullptr,
     false},
    {u"ol_shareholders", u"ol_shareholder_id", TDBOrder62::dsRegisterLists, u"ol_register_id",
     u"select sh.* from ol_shareholders sh inner join ol_register_list rl on (sh.ol_register_id = "
     "rl.ol_register_id) where rl.doc_id = :doc_id order by sh.ol_shareholder_id",
     nullptr, false},
    {u"ol_sec_balances", u"ol_sec_balance_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select sb.* from (ol_sec_balances sb inner join ol_shareholders sh on "
     "(sb.ol_shareholder_id = sh.ol_shareholder_id)) inner join ol_register_list rl on "
     "(sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id "
     "order by sb.ol_sec_balance_id",
     nullptr, false},
    {u"ol_blocked", u"ol_blocked_id", TDBOrder62::dsSecBalances, u"ol_sec_balance_id",
     OL_BLOCKED_SQL, u"BLK", false},
    {u"ol_blocked", u"ol_blocked_id", TDBOrder62::dsSecBalances, u"ol_sec_balance_id",
     OL_BLOCKED_SQL, u"FRZ", false},
    {u"ol_blocked", u"ol_blocked_id", TDBOrder62::dsSecBalances, u"ol_sec_balance_id",
     OL_BLOCKED_SQL, u"SPB", false},
    {u"person_reg_docs", u"person_reg_doc_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select pr.person_reg_doc_id, pr.person_id as ol_shareholder_id, pr.person_type, "
     "pr.doc_type, pr.doc_num, pr.doc_ser, pr.doc_date, pr.org, pr.doc_type_name, pr.doc_place "
     "from (person_reg_docs pr inner join ol_shareholders sh on (pr.person_id = "
     "sh.ol_shareholder_id and pr.person_type = 'O2')) inner join ol_register_list rl on "
     "(sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id "
     "order by pr.person_id, pr.person_reg_doc_id",
     nullptr, true},
    {u"phones", u"phone_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select ph.phone_id, ph.person_id as ol_shareholder_id, ph.person_type, ph.phone_type, "
     "ph.phone_num from (phones ph inner join ol_shareholders sh on (ph.person_id = "
     "sh.ol_shareholder_id and ph.person_type = 'O2')) inner join ol_register_list rl on "
     "(sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id order by ph.phone_id",
     nullptr, true},
    {u"ol_tax_exempts", u"ol_tax_exempt_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select te.* from (ol_tax_exempts te inner join ol_shareholders sh on "
     "(te.ol_shareholder_id = sh.ol_shareholder_id)) inner join ol_register_list rl on "
     "(sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id "
     "order by te.ol_tax_exempt_id",
     nullptr, false},
    {u"ol_codes", u"ol_codes_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select sd.ol_codes_id, sd.person_id as ol_shareholder_id, sd.person_type, sd.id, "
     "sd.scheme_name, sd.issuer from (ol_codes sd inner join ol_shareholders sh on "
     "(sd.person_id = sh.ol_shareholder_id and sd.person_type = 'O2')) inner join "
     "ol_register_list rl on (sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id "
     "order by sd.ol_codes_id",
     nullptr, true},
    {u"bank_props", u"bank_prop_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select bp.prop_curr, bp.bank_name, bp.bank_city, bp.bank_bic, bp.bank_corr, bp.inn, "
     "bp.pay_accoun, bp.addition, bp.currency_c, bp.ow_acc_n1, bp.ow_acc_n2, bp.ow_addr1, "
     "bp.ow_addr2, bp.owner_inn, bp.owner_iin, bp.ow_acc, bp.ow_swift, bp.ow_bn_n1, bp.ow_bn_n2, "
     "bp.ow_bn_a1, bp.ow_bn_a2, bp.ow_b_swift, bp.ow_b_bic, bp.bank_acc_c, bp.md_bn_n1, "
     "bp.md_bn_n2, bp.md_bn_a1, bp.md_bn_a2, bp.md_b_swift, bp.md_b_bic, bp.kpp, bp.proper_cod, "
     "bp.pay_name, bp.person_code, bp.person_type, bp.bank_prop_id, "
     "bp.person_id as ol_shareholder_id, bp.bp_add_info from (bank_props bp inner join "
     "ol_shareholders sh on ((bp.person_id = sh.ol_shareholder_id) and (bp.person_type = "
     "'O2'))) inner join ol_register_list rl on (sh.ol_register_id = rl.ol_register_id) "
     "where rl.doc_id = :doc_id order by bp.bank_prop_id",
     nullptr, true},
};

#undef OL_BLOCKED_SQL

} // namespace

// The index is not checked and must lie between 0 and kDataSetCount - 1. The reference stays
// valid, as the table is static.
const TSetInfo &SetInfo(int index)
{
    return kOrder62Sets[index];
}

// Accepts null, which the table uses for a missing link field or category, and returns a null
// string for it. Other text must end in a zero character.
QString Text(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// The three ol_blocked sets give the same name here, so their new rows draw ids from one counter
// and share the table's key range.
QString KeyOf(int index)
{
    return Text(kOrder62Sets[index].Key);
}

// True for a new row as well as a changed one: callers use it to decide whether there is something
// to post or cancel.
bool Editing(const TDataSet &set)
{
    return set.State() == TDataSetState::Edit || set.State() == TDataSetState::Insert;
}

// The key's field name selects the counter, so callers pass the same name as the field they fill.
qint32 NextId(const QString &key)
{
    return DocCounters().NextId(key);
}

} // namespace o62

// Names the fields that are looked up repeatedly, grouped by use. AddSecBalance addresses them by
// position through the o62::nb and o62::nr constants, so the order of names in NewBalance and
// NewBalanceRest must stay in step with those. The two lists differ in length and spelling:
// state_regi of a rest, for example, is copied to state_reg_num of a balance, while the id, issuer
// and total have no source in the rest.
TDBOrder62::TFieldsUsed::TFieldsUsed()
    : ScrolledHolder({u"ol_shareholder_id"_s})
    , ScrolledBalance({u"ol_sec_balance_id"_s})
    , NewBalance({u"ol_sec_balance_id"_s, u"proprietary_security_code"_s, u"state_reg_num"_s,
                  u"ps_issuer"_s, u"isin_identifier"_s, u"short_name"_s, u"total_quantity"_s})
    , NewBalanceRest({u"security_code"_s, u"state_regi"_s, u"isin_code"_s, u"short_name"_s})
    , OrderCurrency({u"currency_code"_s})
{
}

} // namespace tarn
