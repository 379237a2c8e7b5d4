/*
 * Describes, as constant tables, how records of the DBF order formats group into orders and which
 * detail rows they produce. DbfOrderFormatOf looks a format up by id and returns a reference that
 * stays valid for the run. The three pledge formats share two column lists, so a change to a list
 * affects them together.
 */
#include "dbf_order_formats.h"

namespace tarn {

// A pledge format's securities: pledged ones unless PAWN_LIST says "N".
static const QList<TDbfSecColumn> &dbfPledgedColumns()
{
    // sec_dir is a fixed "Y" here and "N" in the free list, so the stored row shows which list
    // produced it.
    static const QList<TDbfSecColumn> columns{{u"sec_code", u"SECURITY_C", nullptr},
                                              {u"sec_dir", nullptr, u"Y"},
                                              {u"max_cost", u"MAX_COST", nullptr},
                                              {u"discount_o", u"DISCOUNT_O", nullptr},
                                              {u"discount_i", u"DISCOUNT_I", nullptr}};
    return columns;
}

static const QList<TDbfSecColumn> &dbfFreeColumns()
{
    static const QList<TDbfSecColumn> columns{{u"sec_code", u"SECURITY_C", nullptr},
                                              {u"quantity", u"SECURITY_Q", nullptr},
                                              {u"sec_dir", nullptr, u"N"}};
    return columns;
}

static const QList<TDbfOrderFormat> &dbfOrderFormats()
{
    // A null key makes each record an order of its own, as in format 7; 17 and 21 use the same
    // columns but group records by sec_id. Format 18 writes no details and is listed only for its
    // key, dep_id.
    static const QList<TDbfOrderFormat> formats{
        {1, u"sec_id", TDbfDetail::OrderSec,
         {{u"sec_code", u"SECURITY_C", nullptr}, {u"quantity", u"SECURITY_Q", nullptr}}, {}},
        {2, u"dep_id", TDbfDetail::OrderSec,
         {{u"sec_code", u"SECURITY_C", nullptr},
          {u"quantity", u"AMOUNT", nullptr},
          {u"depo_acc_c", u"DEPO_ACC_C", nullptr}},
         {}},
        {7, nullptr, TDbfDetail::OrderSec, dbfPledgedColumns(), dbfFreeColumns()},
        {8, u"sec_id", TDbfDetail::OrderSec,
         {{u"sec_code", u"SECURITY_C", nullptr},
          {u"quantity", u"SECURITY_Q", nullptr},
          {u"sec_dir", u"SEC_DIR", nullptr}},
         {}},
        {10, nullptr, TDbfDetail::Sections, {}, {}},
        {12, nullptr, TDbfDetail::Anket, {}, {}},
        {13, u"dep_id", TDbfDetail::PayReq, {}, {}},
        {14, nullptr, TDbfDetail::Anket, {}, {}, u"J"},
        {15, nullptr, TDbfDetail::Anket, {}, {}, u"I"},
        {16, u"dep_id", TDbfDetail::AnketSection, {}, {}},
        {17, u"sec_id", TDbfDetail::OrderSec, dbfPledgedColumns(), dbfFreeColumns()},
        {18, u"dep_id", TDbfDetail::None, {}, {}},
        {21, u"sec_id", TDbfDetail::OrderSec, dbfPledgedColumns(), dbfFreeColumns()},
    };
    return formats;
}

const TDbfOrderFormat &DbfOrderFormatOf(int id)
{
    // Stands in for ids without a row, such as 3: no key and no details. Its Id is 0, so callers
    // must keep the id they asked for.
    static const TDbfOrderFormat plain{0, nullptr, TDbfDetail::None, {}, {}};
    for (const TDbfOrderFormat &format : dbfOrderFormats()) {
        if (format.Id == id)
            return format;
    }
    return plain;
}

} // namespace tarn
