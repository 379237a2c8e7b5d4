/*
 * Lists which page classes, list filler and DBF body rule belong to each order type. The table
 * only describes: RegisterOrderTypes walks the records and passes their parts to the registries,
 * and CreateOrderViews later finds a page class by the UID it reads from order_views. The page
 * headers are needed in full because OrderPage creates a function that constructs the class and
 * converts it to TfrmBaseOrderView. Each class listed must therefore have a constructor taking the
 * owner widget, a static AppliesToDocType, and Qt meta data of its own, from which its name for
 * messages is taken.
 */
#include "order_type_table.h"

#include <orders/pages/ank_of_deal_view.h>
#include <orders/pages/file_frame.h>
#include <orders/pages/order01_03_views.h>
#include <orders/pages/order02_view.h>
#include <orders/pages/order04_view.h>
#include <orders/pages/order05_06_views.h>
#include <orders/pages/order07_views.h>
#include <orders/pages/order07_views2.h>
#include <orders/pages/order10_views.h>
#include <orders/pages/order12_view.h>
#include <orders/pages/order13_view.h>
#include <orders/pages/order164_174_views.h>
#include <orders/pages/order164_view2.h>
#include <orders/pages/order170_views.h>
#include <orders/pages/order35_views.h>
#include <orders/pages/order35_views4.h>
#include <orders/pages/order36_views.h>
#include <orders/pages/order36_views4.h>
#include <orders/pages/order40_views.h>
#include <orders/pages/order4c_views.h>
#include <orders/pages/order70_view.h>
#include <orders/pages/order90_views.h>
#include <orders/pages/order91_view.h>
#include <orders/pages/order_history_frame.h>
#include <orders/pages/order_reg_view.h>
#include <orders/pages/order_tabs_views.h>
#include <orders/pages/redempt_report_view.h>
#include <orders/pages/report_frame.h>
#include <orders/pages/transfer_family_views.h>
#include <orders/pages/transfer_variant_views.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Builds a new vector on each call. The factory copies each page class as it registers it, so the
// vector need not outlive registration. The vector is filled from an initializer list, which
// copies the records, so TOrderTypeRecord has to stay copyable; its Unloader is a plain function
// pointer and allows that. To add a type, append a record with its code and pages. The UIDs must
// match order_views.editor_uid apart from letter case, and must be unique across the whole table,
// including those DealOrderPages returns, since the factory keeps only the first class under a
// UID.
std::vector<TOrderTypeRecord> OrderTypeRecords()
{
    using F = TOrderFillerKind;
    using R = TDbfBodyRuleKind;
    // Designated initializers must follow the member order of TOrderTypeRecord, and a member left
    // out keeps its default: types 04 and 10/2 name no filler, so none is registered for them. The
    // order of pages here does not set the order of tabs, which comes from
    // order_views.page_number. For example, a row with editor_uid "164_2" leads to
    // TfrmOrder164View2 of type 16/4; if that entry were removed, the document would still open,
    // with the not-found page in that place. The entry "regform" must stay, because
    // RegisterOrderPages looks for it to tell whether the types are already registered.
    return {
        // The tabs every order shows and the deal questionnaire of the deal orders.
        {.Pages = {OrderPage<TfrmOrderRegView>(u"regform"), OrderPage<TReportFrame>(u"reports"),
                   OrderPage<TOrderHistroryFrame>(u"history"), OrderPage<TFileFrame>(u"files"),
                   OrderPage<TfrmAnkOfDealView>(u"ANK_DEAL_1")}},
        // The account, questionnaire and section orders.
        {.TypeCode = u"01"_s,
         .Pages = {OrderPage<TfrmOrder01View>(u"01_1"), OrderPage<TfrmOrder01View2>(u"01_2"),
                   OrderPage<TfrmOrder01View3>(u"01_3")},
         .Filler = F::Order01},
        {.TypeCode = u"02"_s, .Pages = {OrderPage<TfrmOrder02View>(u"02_1")}, .Filler = F::Order02},
        {.TypeCode = u"03"_s,
         .Pages = {OrderPage<TfrmOrder03View>(u"03_1"), OrderPage<TfrmOrder03View2>(u"03_2"),
                   OrderPage<TfrmOrder03View3>(u"03_3")},
         .Filler = F::Order03},
        {.TypeCode = u"05"_s,
         .Pages = {OrderPage<TfrmOrder05View>(u"05_1"), OrderPage<TfrmOrder05View2>(u"05_2"),
                   OrderPage<TfrmOrder05View3>(u"05_3"), OrderPage<TfrmOrder05View4>(u"05_4")},
         .Filler = F::Order05},
        {.TypeCode = u"06"_s,
         .Pages = {OrderPage<TfrmOrder06View>(u"06_1"), OrderPage<TfrmOrder06View2>(u"06_2")},
         .Filler = F::Order06},
        {.TypeCode = u"90"_s,
         .Pages = {OrderPage<TfrmOrder90View>(u"90_1"), OrderPage<TfrmOrder90View2>(u"90_2"),
                   OrderPage<TfrmOrder90View3>(u"90_3"), OrderPage<TfrmOrder901View>(u"90_1_1")},
         .Filler = F::Order90},
        {.TypeCode = u"91"_s, .Pages = {OrderPage<TfrmOrder91View>(u"91_1")}, .Filler = F::Order91},
        // Orders 04, 70, 84 and 85.
        {.TypeCode = u"04"_s, .Pages = {OrderPage<TfrmOrder04View>(u"04_1")}},
        {.TypeCode = u"70"_s,
         .Pages = {OrderPage<TfrmOrder70View>(u"70_1")},
         .Filler = F::Order70,
         .DbfRule = R::Order70},
        {.TypeCode = u"84"_s,
         .Pages = {OrderPage<TfrmOrder84View>(u"84_1"), OrderPage<TfrmOrder84View2>(u"84_2")}},
        {.TypeCode = u"85"_s, .Pages = {OrderPage<TfrmOrder85View>(u"85_1")}},
        // Order 07, the payment requests.
        {.TypeCode = u"07"_s,
         .Pages = {OrderPage<TfrmOrder07View>(u"07_1"), OrderPage<TfrmOrder07View2>(u"07_2")},
         .Filler = F::Order07},
        // The transfers on order10: the filler says which side the list shows.
        {.TypeCode = u"10"_s,
         .Pages = {OrderPage<TfrmOrder10View>(u"10_1")},
         .Filler = F::Order10Debit},
        {.TypeCode = u"10/2"_s, .Pages = {OrderPage<TfrmOrder102View>(u"102_1")}},
        {.TypeCode = u"11"_s,
         .Pages = {OrderPage<TfrmOrder11View>(u"11_1")},
         .Filler = F::Order10Loro},
        {.TypeCode = u"12"_s,
         .Pages = {OrderPage<TfrmOrder12View>(u"12_1")},
         .Filler = F::Order10Debit},
        {.TypeCode = u"13"_s,
         .Pages = {OrderPage<TfrmOrder13View>(u"13_1")},
         .Filler = F::Order10LoroContract},
        {.TypeCode = u"13/0"_s,
         .Pages = {OrderPage<TfrmOrder130View>(u"130_1")},
         .Filler = F::Order10LoroContract},
        {.TypeCode = u"13/1"_s,
         .Pages = {OrderPage<TfrmOrder131View>(u"131_1")},
         .Filler = F::Order10LoroContract},
        {.TypeCode = u"16"_s,
         .Pages = {OrderPage<TfrmOrder16View>(u"16_1")},
         .Filler = F::Order10Debit},
        {.TypeCode = u"16/1"_s,
         .Pages = {OrderPage<TfrmOrder161View>(u"161_1")},
         .Filler = F::Order10Corr},
        {.TypeCode = u"20"_s,
         .Pages = {OrderPage<TfrmOrder20View>(u"20_1")},
         .Filler = F::Order10DebitOwn},
        {.TypeCode = u"20/1"_s,
         .Pages = {OrderPage<TfrmOrder201View>(u"201_1")},
         .Filler = F::Order10DebitOwn},
        {.TypeCode = u"20/2"_s,
         .Pages = {OrderPage<TfrmOrder202View>(u"202_1")},
         .Filler = F::Order10DebitOwn},
        {.TypeCode = u"30"_s,
         .Pages = {OrderPage<TfrmOrder30View>(u"30_1")},
         .Filler = F::Order10Credit},
        {.TypeCode = u"31"_s,
         .Pages = {OrderPage<TfrmOrder31View>(u"31_1")},
         .Filler = F::Order10DebitOwn},
        // Orders 16/4, 17/4 and 17/5.
        {.TypeCode = u"16/4"_s,
         .Pages = {OrderPage<TfrmOrder164View>(u"164_1"), OrderPage<TfrmOrder164View2>(u"164_2")},
         .Filler = F::Order164},
        {.TypeCode = u"17/4"_s,
         .Pages = {OrderPage<TfrmOrder174View>(u"174_1")},
         .Filler = F::Order174Debit},
        {.TypeCode = u"17/5"_s,
         .Pages = {OrderPage<TfrmOrder175View>(u"175_1")},
         .Filler = F::Order174Credit},
        // The deal orders on order170, four versions each.
        {.TypeCode = u"16/2"_s,
         .Pages = DealOrderPages(TDealType::o162),
         .Filler = F::Order170Debit,
         .DbfRule = R::Order170},
        {.TypeCode = u"16/3"_s,
         .Pages = DealOrderPages(TDealType::o163),
         .Filler = F::Order170Credit,
         .DbfRule = R::Order170},
        {.TypeCode = u"17/0"_s,
         .Pages = DealOrderPages(TDealType::o170),
         .Filler = F::Order170Debit,
         .DbfRule = R::Order170},
        {.TypeCode = u"17/1"_s,
         .Pages = DealOrderPages(TDealType::o171),
         .Filler = F::Order170Credit,
         .DbfRule = R::Order170},
        {.TypeCode = u"17/2"_s,
         .Pages = DealOrderPages(TDealType::o172),
         .Filler = F::Order170Debit,
         .DbfRule = R::Order170},
        {.TypeCode = u"17/3"_s,
         .Pages = DealOrderPages(TDealType::o173),
         .Filler = F::Order170Credit,
         .DbfRule = R::Order170},
        {.TypeCode = u"17/6"_s,
         .Pages = DealOrderPages(TDealType::o176),
         .Filler = F::Order170Own,
         .DbfRule = R::Order170},
        {.TypeCode = u"17/7"_s,
         .Pages = DealOrderPages(TDealType::o177),
         .Filler = F::Order170Own,
         .DbfRule = R::Order170},
        {.TypeCode = u"17/20"_s,
         .Pages = DealOrderPages(TDealType::o1720),
         .Filler = F::Order170Debit,
         .DbfRule = R::Order170},
        {.TypeCode = u"17/30"_s,
         .Pages = DealOrderPages(TDealType::o1730),
         .Filler = F::Order170Debit,
         .DbfRule = R::Order170},
        // The registrar orders 35 to 38.
        {.TypeCode = u"35"_s,
         .Pages = {OrderPage<TfrmOrder35View>(u"35_1"), OrderPage<TfrmOrder35View2>(u"35_2"),
                   OrderPage<TfrmOrder35View3>(u"35_3"), OrderPage<TfrmOrder35View4>(u"35_4"),
                   OrderPage<TfrmOrder35View5>(u"35_5")},
         .Filler = F::Order35},
        {.TypeCode = u"35/1"_s,
         .Pages = {OrderPage<TfrmOrder351View>(u"351_1"), OrderPage<TfrmOrder351View3>(u"351_3"),
                   OrderPage<TfrmOrder351View4>(u"351_4"), OrderPage<TfrmOrder351View5>(u"351_5")},
         .Filler = F::Order35},
        {.TypeCode = u"37"_s,
         .Pages = {OrderPage<TfrmOrder37View>(u"37_1"), OrderPage<TfrmOrder37View2>(u"37_2"),
                   OrderPage<TfrmOrder37View3>(u"37_3"), OrderPage<TfrmOrder37View4>(u"37_4"),
                   OrderPage<TfrmOrder37View5>(u"37_5")},
         .Filler = F::Order35},
        {.TypeCode = u"36"_s,
         .Pages = {OrderPage<TfrmOrder36View>(u"36_1"), OrderPage<TfrmOrder36View2>(u"36_2"),
                   OrderPage<TfrmOrder36View4>(u"36_4"), OrderPage<TfrmOrder36View5>(u"36_5")},
         .Filler = F::Order36},
        {.TypeCode = u"38"_s,
         .Pages = {OrderPage<TfrmOrder38View>(u"38_1"), OrderPage<TfrmOrder38View2>(u"38_2"),
                   OrderPage<TfrmOrder38View4>(u"38_4"), OrderPage<TfrmOrder38View5>(u"38_5")},
         .Filler = F::Order36},
        {.TypeCode = u"38/1"_s,
         .Pages = {OrderPage<TfrmOrder381View>(u"381_1")},
         .Filler = F::Order381},
        // The report requests 40 to 48 and 4C.
        {.TypeCode = u"40"_s,
         .Pages = {OrderPage<TfrmOrder40View>(u"40_1"), OrderPage<TfrmOrder40_2View>(u"40_2")},
         .Filler = F::Order40,
         .DbfRule = R::Order40},
        {.TypeCode = u"41"_s,
         .Pages = {OrderPage<TfrmOrder41View>(u"41_1"), OrderPage<TfrmOrder41View2>(u"41_2")},
         .Filler = F::Order40,
         .DbfRule = R::Order40},
        {.TypeCode = u"42"_s,
         .Pages = {OrderPage<TfrmOrder42View>(u"42_1"), OrderPage<TfrmOrder42View1>(u"42_2")},
         .Filler = F::Order40,
         .DbfRule = R::Order40},
        {.TypeCode = u"43"_s,
         .Pages = {OrderPage<TfrmOrder43View>(u"43_1")},
         .Filler = F::Order40,
         .DbfRule = R::Order40},
        {.TypeCode = u"44"_s,
         .Pages = {OrderPage<TfrmOrder44View>(u"44_1")},
         .Filler = F::Order40,
         .DbfRule = R::Order40},
        {.TypeCode = u"48"_s,
         .Pages = {OrderPage<TfrmOrder48View>(u"48_1")},
         .Filler = F::Order40,
         .DbfRule = R::Order40},
        {.TypeCode = u"4C"_s,
         .Pages = {OrderPage<TfrmOrder4CView>(u"4C_1"), OrderPage<TfrmOrder4CView2>(u"4C_2")},
         .Filler = F::Order4C},
        // The dealer's report of redemption payments.
        {.TypeCode = u"4DLOTCH"_s, .Pages = {OrderPage<TfrmRedemptReportView>(u"rd_RedemptRep")}},
    };
}

} // namespace tarn
