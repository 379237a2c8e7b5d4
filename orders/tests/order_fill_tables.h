#pragma once

// What a user types into the pages of orders 04, 70, 91, 16/4, 17/4, 17/5 and the deal orders
// 16/2, 16/3 and 17/x, shared by their page tests and the table of every seeded order version.

#include "order_page_fixture.h"

#include <orders/pages/order07_requisite_frames.h>

#include <ui/forms/directory_services.h>
#include <ui/code_edit/code_edit.h>

#include <vector>

namespace tarn::test {

// A new participant of a trading system, with the whole card. Typed codes: DEP000000002 a
// client depositor, DEP000000003 a depositor.
inline std::vector<TOrderEntry> Order04Entries()
{
    return {{u"rgChange", u"0", u"change"},
            {u"ed_partic_c", u"PART0001", u"partic_c"},
            {u"ed_trsys_code", u"DEP000000002", u"trsys_code"},
            {u"ed_person_c", u"DEP000000003", u"person_c"},
            {u"ed_npartic_c", u"TS-77", u"npartic_c"},
            {u"ed_name", u"ООО \"Ромашка\" 'Р'", u"name"},
            {u"ed_inn", u"7701234567", u"inn"},
            {u"ed_jury_addr", u"Москва, ул. Тверская, 1", u"jury_addr"},
            {u"ed_post_addr", u"Москва, а/я 5", u"post_addr"},
            {u"ed_telephone", u"+7 495 000-00-00", u"telephone"},
            {u"ed_fax", u"+7 495 000-00-01", u"fax"},
            {u"ed_swift", u"ABCDRUMM", u"swift"},
            {u"ed_e_mail", u"info@example.ru", u"e_mail"},
            {u"ed_serv_place", u"M", u"serv_place"},
            {u"ed_status", u"N", u"status"}};
}

// The cancellation of an order 04.
inline std::vector<TOrderEntry> Order70Entries()
{
    return {{u"ed_contr_d_id", u"N'5", u"contr_d_id"},
            {u"ed_createdate", u"01.02.2024", u"createdate", nullptr, true},
            {u"ed_undo_type", u"04", u"undo_type"},
            {u"ed_undo_reg_n", u"R-16", u"undo_reg_n"},
            {u"ed_undo_date", u"03.02.2024", u"undo_date", nullptr, true},
            {u"ed_base_on", u"ДОГОВОР 'А'", u"base_on"}};
}

// A section of the account MS1234567891 of the client depositor DEP000000002.
inline std::vector<TOrderEntry> Order91Entries()
{
    return {{u"ceDeponent", u"DEP000000002", u"deponent_c"},
            {u"ceAccount", u"MS1234567891", u"depo_acc_c"},
            {u"ceSection", u"00000000000000001", u"section_co"},
            {u"ed_base_on", u"ДОГОВОР", u"base_on"}};
}

// A currency payment of order 16/4, version 1, quarterly.
inline std::vector<TOrderEntry> Order164Entries()
{
    return {{u"edBic", u"CHASUS33XXX", u"bic"},
            {u"DBEdit2", u"40702810900000000001", u"facial_acc"},
            {u"rgPeriod", u"Q", u"period"},
            {u"edPayment_su", u"1000,5", u"cast(payment_su as varchar(30))", u"1000.50"},
            {u"ceCurrencyCode", u"USD", u"currency_c"},
            {u"edOw_acc", u"US0012345678", u"ow_acc"},
            {u"edOw_acc_n1", u"JOHN SMITH", u"ow_acc_n1"},
            {u"edOw_b_swift", u"CHASUS33", u"ow_b_swift"}};
}

// A currency payment of order 16/4, version 2, quarterly, under the deal С-5; the receiver's
// requisites typed into the currency frame.
inline std::vector<TOrderEntry> Order164V2Entries()
{
    return {{u"edBic", u"CHASUS33XXX", u"bic"},
            {u"DBEdit2", u"40702810900000000001", u"facial_acc"},
            {u"rgPeriod", u"Q", u"period"},
            {u"edPayment_su", u"99,9", u"cast(payment_su as varchar(30))", u"99.90"},
            {u"edDealNum", u"С-5", u"deal_num"},
            {u"edDealDate", u"02.03.2024", u"deal_date", nullptr, true},
            {u"ceCurrencyCode", u"USD", u"currency_c"},
            {u"edOw_acc", u"US0012345678", u"ow_acc"},
            {u"edOw_acc_n1", u"JOHN SMITH", u"ow_acc_n1"}};
}

// For its life, the order-07 requisite frames stand for the directories' rouble and currency
// frames that the 16/4 page of version 2 embeds; the currency frame's own currency edit is
// renamed out of the way, the page's edit being the one typed into. GUI thread.
class TOrder164RequisiteFrames
{
public:
    TOrder164RequisiteFrames()
    {
        DirectoryServices().CreateRubleRequisitesFrame = [](QWidget *parent) {
            return static_cast<TFrameBaseTypeF *>(new TfrmRubleRequisitions(parent));
        };
        DirectoryServices().CreateCurrencyRequisitesFrame = [](QWidget *parent) {
            using namespace Qt::Literals::StringLiterals;
            auto *frame = new TfrmCurrencyReq(parent);
            frame->ceCurrencyCode()->setObjectName(u"ceFrameCurrency"_s);
            return static_cast<TFrameBaseTypeF *>(frame);
        };
    }
    ~TOrder164RequisiteFrames()
    {
        DirectoryServices().CreateRubleRequisitesFrame = nullptr;
        DirectoryServices().CreateCurrencyRequisitesFrame = nullptr;
    }
    Q_DISABLE_COPY_MOVE(TOrder164RequisiteFrames)
};

// A pledge deal of orders 17/4 and 17/5 (their securities lists are entered apart).
inline std::vector<TOrderEntry> Order174Entries()
{
    return {
        {u"CEKontrAgent", u"DEP000000002", u"con_code"},
        {u"edDealNum", u"С-17", u"deal_num"},
        {u"edDealDate", u"01.02.2024", u"deal_date", nullptr, true},
        {u"CEDeponent3", u"DEP000000001", u"deponent3"},
        {u"CESchetNum", u"ZL1234567890", u"base_acc"},
        {u"CEZalogRazdel", u"00000000000000009", u"base_sec"},
        {u"CEDeponent1", u"DEP000000001", u"deponent1"},
        {u"CEDepoOut", u"MS1234567891", u"dep_acc_c"},
        {u"CESchetOut", u"00000000000000001", u"sec_c"},
        {u"CEDeponent2", u"DEP000000002", u"deponent2"},
        {u"CEDepoIn", u"MS1234567892", u"cor_acc_c"},
        {u"CESchetIn", u"00000000000000002", u"cor_sec_c"},
        {u"CEBaseOn", u"ДОГОВОР ЗАЛОГА", u"base_on"},
    };
}

// The parties of a deal and its basis, codes the test's directories know.
struct TDealParties
{
    const char16_t *Counterparty; // also the receiving depositor
    const char16_t *CounterpartyAccount;
    const char16_t *CounterpartySection;
    const char16_t *Source;
    const char16_t *SourceAccount;
    const char16_t *SourceSection;
    const char16_t *Base;
};

// What a deal page (order170) takes, by the parts its layout shows: the source, the payment
// (with the banks' BICs from version 2), the additional information on the panel and the
// blocking of the securities from version 4.
inline std::vector<TOrderEntry> DealEntries(const TDealParties &parties, bool source, bool payment,
                                            int version, bool panelInfo)
{
    std::vector<TOrderEntry> entries = {
        {u"CEKontrAgent", parties.Counterparty, u"con_code"},
        {u"CEDeponent2", parties.Counterparty, u"deponent2"},
        {u"CEDepoIn", parties.CounterpartyAccount, u"cor_acc_c"},
        {u"CESchetIn", parties.CounterpartySection, u"cor_sec_c"},
        {u"edDEAL_NUM", u"С-'15'; drop", u"deal_num"},
        {u"edDEAL_DATE", u"05.02.2024", u"deal_date", nullptr, true},
        {u"CEBase", parties.Base, u"base_on"},
    };
    if (source) {
        entries.push_back({u"CEDeponent1", parties.Source, u"deponent1"});
        entries.push_back({u"CEDepoOut", parties.SourceAccount, u"dep_acc_c"});
        entries.push_back({u"CESchetOut", parties.SourceSection, u"sec_c"});
    }
    if (payment) {
        entries.push_back({u"edSEN_ACC", u"40702810200000000001", u"sen_acc"});
        entries.push_back({u"CECurrency", u"RUB", u"pay_curr"});
        entries.push_back({u"DBSum", u"1234567890123,45", u"pay_sum", u"1234567890123.45"});
        entries.push_back({u"edREC_ACC", u"40702810200000000002", u"rec_acc"});
        if (version >= 2) {
            entries.push_back({u"DBEdit1", u"044525225", u"sen_bic"});
            entries.push_back({u"DBEdit2", u"044525000", u"rec_bic"});
        }
    }
    if (panelInfo)
        entries.push_back({u"edADD_INFO", u"Срочно", u"add_info"});
    if (version >= 4)
        entries.push_back({u"cbBlockSecurities", u"Y", u"block_securities"});
    return entries;
}

} // namespace tarn::test
