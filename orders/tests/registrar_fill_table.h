#pragma once

// What a user types into the receive and deliver pages of the registrar orders 35, 35/1, 37,
// 36, 38 and 38/1 (versions 1 to 3, and 4 and 5 through their shared frames), and the
// directories they look codes up in; shared by their page tests and the table of every seeded
// order version.

#include "order_page_fixture.h"
#include "test_list_frame.h"

#include <orders/edit_order.h>
#include <orders/order_body_table.h>
#include <orders/order_view_list.h>
#include <orders/pages/client_requisites_frames.h>
#include <orders/pages/order36_views4.h>
#include <orders/pages/order_doc_bases.h>

#include <ui/edits/date_edit.h>
#include <ui/tests/clerk_typing.h>
#include <ui/tests/modal_dialog.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <iterator>
#include <vector>

namespace tarn::test {

// The registrars (the bridge's MC0079900000 among them), the senders' contragents, SND1 with
// one account and SND2 with two, and an operation mode. The persons DEP000000001 and
// DEP000000002 and the account MS1234567891 are the test's own.
inline QStringList RegistrarDirectoryStatements()
{
    using namespace Qt::Literals::StringLiterals;
    return {
        u"insert into persons (person_code, short_name, is_deponent, is_client) values "
        "('MC0079900000', 'Регистратор моста', 'Y', 'N'), "
        "('MC0002500000', 'Второй регистратор', 'Y', 'N'), "
        "('MC0099900000', 'Другой регистратор', 'Y', 'N')"_s,
        u"insert into contragents (contragent_id, person_code, name) values "
        "(1, 'SND1', 'ООО \"Один счет\"'), (2, 'SND2', 'ООО \"Два счета\"')"_s,
        u"insert into contragentaccounts (contragent_acc_id, contragent_id, account_code) "
        "values (1, 1, 'ACC-ONE'), (2, 2, 'ACC-A'), (3, 2, 'ACC-B')"_s,
        u"insert into o_oper_mode (oper_mode, description) values ('1', 'Режим')"_s,
    };
}

// What every receive page (order35) takes; the versions add their own.
inline std::vector<TOrderEntry> Order35Entries(int version)
{
    std::vector<TOrderEntry> entries = {
        {u"edDEP_ACC_C", u"MS1234567891", u"dep_acc_c"},
        {u"edSEC_C", u"00000000000000001", u"sec_c"},
        {u"edCLIENT_COD", u"DEP000000002", u"client_cod"},
        {u"edSENDER_COD", u"SND2", u"sender_cod"},
        {u"edFULL_NAME", u"ООО \"Отправитель\" 'О'", u"full_name"},
        {u"edSR_ACC_C", u"ЛС-12345", u"sr_acc_c"},
        {u"edDOC_TYPE", u"Договор", u"doc_type"},
        {u"edDOC_NUM", u"Д-1", u"doc_num"},
        {u"edDOC_DATE", u"01.02.2024", u"doc_date", nullptr, true},
        {u"edDOC2_NUM", u"Д-2", u"doc2_num"},
        {u"edDOC2_DATE", u"02.02.2024", u"doc2_date", nullptr, true},
        {u"edDOC3_NUM", u"Д-3", u"doc3_num"},
        {u"edDOC3_DATE", u"03.02.2024", u"doc3_date", nullptr, true},
        {u"edBASE_ON", u"Копия договора", u"base_on"},
        {u"edSECURITY_C", u"RU0001", u"security_c"},
        {u"edSECURITY_Q", u"1000,5", u"security_q"},
        {u"edSEC_PRICE", u"1234567890123,45", u"sec_price", u"1234567890123.45"},
        {u"edCURR_CODE", u"RUB", u"curr_code"},
    };
    if (version >= 2) {
        entries.push_back({u"edREESTR_BIC", u"ABCDRUMM", u"reestr_bic"});
        entries.push_back({u"edADD_INFO", u"Срочно", u"add_info"});
        entries.push_back({u"edOPER_DATE", u"05.02.2024", u"oper_date", nullptr, true});
        entries.push_back({u"edOPER_NUM", u"OP-7", u"oper_num"});
        entries.push_back({u"cbOPER_MARK", u"Y", u"oper_mark"});
    }
    return entries;
}

// Every seeded receive page of versions 1 to 3 (order35), with what each version adds.
inline std::vector<TOrderCase> Order35Cases()
{
    std::vector<TOrderCase> cases;
    const auto add = [&cases](const char16_t *uid, int descriptor, const char16_t *type,
                              int version, const std::vector<TOrderEntry> &extra) {
        std::vector<TOrderEntry> entries = Order35Entries(version);
        entries.insert(entries.end(), extra.begin(), extra.end());
        cases.push_back({uid, descriptor, type, u"order35", std::move(entries)});
    };
    const std::vector<TOrderEntry> v1Operation = {
        {u"edOPER_NUM", u"OP-1", u"oper_num"},
        {u"edOPER_DATE", u"04.02.2024", u"oper_date", nullptr, true},
        {u"cbOPER_MARK", u"Y", u"oper_mark"},
    };
    add(u"35_1", 22011, u"35", 1, v1Operation);
    add(u"35_2", 22012, u"35", 2, {});
    add(u"35_3", 22013, u"35", 3, {{u"cbRECIV_PAYMENT", u"Y", u"reciv_payment"}});
    add(u"351_1", 22021, u"35/1", 1, {{u"cbOPER_MARK", u"N", u"oper_mark"}});
    add(u"351_3", 22023, u"35/1", 3, {});
    add(u"37_1", 22031, u"37", 1, {{u"edREESTR_COD", u"MC0002500000", u"reestr_cod"}});
    // The bridge's registrar and a settlement BIC exclude each other.
    add(u"37_2", 22032, u"37", 2, {{u"edREESTR_COD", u"", u"reestr_cod"}});
    add(u"37_3", 22033, u"37", 3, {{u"edREESTR_COD", u"", u"reestr_cod"}});
    return cases;
}

// What every deliver page (order36) takes; version 2 adds its own, and a bridge page (38 from
// version 2) asks no receiver's identity.
inline std::vector<TOrderEntry> Order36Entries(int version, bool bridge)
{
    std::vector<TOrderEntry> entries = {
        {u"edDEP_ACC_C", u"MS1234567891", u"dep_acc_c"},
        {u"edDEPONENT_C", u"DEP000000001", u"deponent_c"},
        {u"edSEC_C", u"00000000000000001", u"sec_c"},
        {u"edCLIENT_COD", u"DEP000000002", u"client_cod"},
        {u"edACC_TYPE", u"1", u"acc_type"},
        {u"edRECV_ACC_C", u"ЛС-777", u"recv_acc_c"},
        {u"edFULL_NAME", u"Иванов Иван Иванович", u"full_name"},
        {u"rbPROMISE_Y", u"Y", u"promise_ch"},
        {u"edDOC_TYPE", u"Договор", u"doc_type"},
        {u"edDOC_NUM", u"Д-1", u"doc_num"},
        {u"edDOC_DATE", u"01.02.2024", u"doc_date", nullptr, true},
        {u"edDOC2_NUM", u"Д-2", u"doc2_num"},
        {u"edDOC2_DATE", u"02.02.2024", u"doc2_date", nullptr, true},
        {u"edDOC3_NUM", u"Д-3", u"doc3_num"},
        {u"edDOC3_DATE", u"03.02.2024", u"doc3_date", nullptr, true},
        {u"edBASE_ON", u"Копия договора", u"base_on"},
        {u"edSECURITY_C", u"RU0001", u"security_c"},
        {u"edSECURITY_Q", u"25", u"security_q"},
        // The exact amount as text on both servers.
        {u"edSEC_PRICE", u"1000,5", u"cast(sec_price as varchar(30))", u"1000.50"},
        {u"edCURR_CODE", u"RUB", u"curr_code"},
    };
    if (!bridge) {
        const TOrderEntry identity[] = {
            {u"cbIS_ACCOUNT", u"Y", u"is_account"},
            {u"edRECV_NAME", u"Паспорт", u"recv_name"},
            {u"edRECV_PART", u"4500", u"recv_part"},
            {u"edRECV_NUM", u"123456", u"recv_num"},
            {u"edRECV_DATE", u"10.10.2010", u"recv_date", nullptr, true},
            {u"edRECV_ORGAN", u"ОВД района", u"recv_organ"},
        };
        entries.insert(entries.end(), std::begin(identity), std::end(identity));
    }
    if (version >= 2 && !bridge) {
        entries.push_back({u"edOPER_DATE", u"05.02.2024", u"oper_date", nullptr, true});
        entries.push_back({u"edADD_INFO", u"Срочно", u"add_info"});
        entries.push_back({u"cbNEED_CVIT", u"N", u"need_cvit"});
    }
    return entries;
}

// Every seeded deliver page of versions 1 and 2 (order36), with what each version adds.
inline std::vector<TOrderCase> Order36Cases()
{
    std::vector<TOrderCase> cases = {
        {u"36_1", 22041, u"36", u"order36", Order36Entries(1, false)},
        {u"36_2", 22042, u"36", u"order36", Order36Entries(2, false)},
        {u"38_1", 22051, u"38", u"order36", Order36Entries(1, false)},
        {u"38_2", 22052, u"38", u"order36", Order36Entries(2, true)},
        {u"381_1", 22061, u"38/1", u"order36", Order36Entries(1, false)},
    };
    cases[1].Entries.push_back({u"edREESTR_BIC", u"ABCDRUMM", u"reestr_bic"});
    cases[1].Entries.push_back({u"edREESTR_COD", u"", u"reestr_cod"});
    cases[2].Entries.push_back({u"edREESTR_COD", u"MC0002500000", u"reestr_cod"});
    return cases;
}

// A page of versions 4 and 5 with its descriptor and order type (code constants).
struct TV4Page
{
    const char16_t *Uid;
    int Descriptor;
    const char16_t *OrderType;
    bool Deliver; // order36, else order35
};

inline constexpr TV4Page kV4Pages[] = {
    {u"35_4", 26014, u"35", false},    {u"35_5", 26015, u"35", false},
    {u"351_4", 26024, u"35/1", false}, {u"351_5", 26025, u"35/1", false},
    {u"37_4", 26034, u"37", false},    {u"37_5", 26035, u"37", false},
    {u"36_4", 26044, u"36", true},     {u"36_5", 26045, u"36", true},
    {u"38_4", 26054, u"38", true},     {u"38_5", 26055, u"38", true},
};

// What the frames of versions 4 and 5 look up: the individual contragent CTR2 with its
// passport, the kinds of bases and accounts, and the settlement places (a depository, the main
// registrar, the bridge, RDK and one known by its BIC).
inline QStringList RegistrarV4DirectoryStatements()
{
    using namespace Qt::Literals::StringLiterals;
    return {
        u"insert into contragents (contragent_id, person_code, short_name, name, bic, f_or_p) "
        "values (12, 'CTR2', 'Иванов', 'Иванов Иван Иванович', null, 'INDV')"_s,
        u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, "
        "doc_num) values (101, 12, 'DR', 'PASS', '4501 123456')"_s,
        u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
        "swift_code, fixed_name, base_qvt_code, display_order, in_use) values "
        "('BASE', 'Q1', 'P1', 'Договор купли-продажи', 'SWA', 'Y', 'N', 1, 'Y'), "
        "('ACCT', 'A1', '01', 'Счет владельца', null, 'Y', 'N', 1, 'Y'), "
        "('ACCT', 'A2', '02', 'Счет номинального держателя', null, 'Y', 'N', 2, 'Y')"_s,
        u"insert into settl_places (settl_place_id, person_code, settl_bic, settl_name, in_use) "
        "values (1, 'REG000000001', null, 'Депозитарий Первый', 'Y'), "
        "(2, 'MC0009800000', null, 'Главный реестр', 'Y'), "
        "(3, 'MC0079900000', null, 'Мост', 'Y'), (4, 'RDK', null, 'РДК', 'Y'), "
        "(5, null, 'PLACEBIC001', 'Место по BIC', 'Y')"_s,
    };
}

// The settlement place of the page, then its security, as a user enters them first (the
// securities offered follow the place): the deliver orders 36 at the main registrar, the bridge
// orders 37 at the bridge, the others at a depository; a new 38 fixes the bridge itself.
inline std::vector<TOrderEntry> V4SettlementEntries(const TV4Page &page, const char16_t *security)
{
    using namespace Qt::Literals::StringLiterals;
    const QString uid = QString::fromUtf16(page.Uid);
    std::vector<TOrderEntry> entries;
    if (uid.startsWith(u"36"_s))
        entries.push_back({u"FrameRegistratorCode.edReestrCode", u"MC0009800000", u"reestr_cod"});
    else if (uid.startsWith(u"37"_s))
        entries.push_back({u"FrameRegistratorCode.edReestrCode", u"MC0079900000", u"reestr_cod"});
    else if (!uid.startsWith(u"38"_s))
        entries.push_back({u"FrameRegistratorCode.edReestrCode", u"REG000000001", u"reestr_cod"});
    entries.push_back({u"edSECURITY_C", security, u"security_c"});
    return entries;
}

// What every page takes through its controls after the place and the security, and what each
// kind adds.
inline std::vector<TOrderEntry> V4Entries(const TV4Page &page)
{
    using namespace Qt::Literals::StringLiterals;
    std::vector<TOrderEntry> entries = {
        {u"frmDepAccSec1.ceAccount", u"MS1234567891", u"dep_acc_c"},
        {u"frmDepAccSec1.ceSection", u"00000000000000001", u"sec_c"},
        {u"edSECURITY_Q", u"1000,5", u"security_q"},
        {u"edSEC_PRICE", u"1234,56", u"sec_price", u"1234.56"},
        {u"edCURR_CODE", u"RUB", u"curr_code"},
        {u"edADD_INFO", u"Срочно 'сегодня'", u"add_info"},
        {u"DBEdit1", u"Копия договора", u"base_on"},
    };
    const QString uid = QString::fromUtf16(page.Uid);
    const bool version5 = uid.endsWith(u"_5"_s);
    if (!page.Deliver) {
        entries.push_back({u"frameSender.edFullName", u"ООО \"Отправитель\"", u"full_name"});
        entries.push_back({u"frameSender.edAccount", u"ЛС-12345", u"sr_acc_c"});
        entries.push_back({u"frameClientSender.edFullName", u"Петров П.П.", u"pr_client_name"});
        entries.push_back({u"frameClientSender.edAccount", u"ЛС-9", u"pr_client_acc"});
        if (!uid.startsWith(u"351"_s))
            entries.push_back({u"edOperNum", u"OP-7", u"oper_num"});
        if (version5)
            entries.push_back({u"frameClientReceiver.edFullName", u"Сидоров С.С.", u"client_name"});
        else
            entries.push_back({u"edCLIENT_COD", u"DEP000000002", u"client_cod"});
    } else {
        entries.push_back({u"frameReceiver.edAccount", u"ЛС-777", u"recv_acc_c"});
        entries.push_back({u"frameReceiver.edACC_TYPE", u"02", u"acc_type"});
        entries.push_back({u"frameReceiverClientReq.edAccount", u"ЛС-8", u"pr_client_acc"});
        if (version5)
            entries.push_back(
                {u"frameSenderClientReq.edFullName", u"Сидоров С.С.", u"client_name"});
        else
            entries.push_back({u"edCLIENT_COD", u"DEP000000002", u"client_cod"});
    }
    return entries;
}

// The page of versions 4 and 5 the editor shows, by its UID; null for another page.
inline const TV4Page *V4PageOf(const TfrmEditOrder &editor)
{
    const QString uid = editor.Views()->GetView(1)->EditorUID();
    for (const TV4Page &page : kV4Pages) {
        if (QString::fromUtf16(page.Uid) == uid)
            return &page;
    }
    return nullptr;
}

// A basis added through the bases frame's dialog: the depository's code of a kind with a fixed
// name, its number and date. The frame's list must be the tests' one (TTestListFrame).
inline void AddV4Basis(const TfrmEditOrder &editor, const QString &number)
{
    using namespace Qt::Literals::StringLiterals;
    const auto *bases =
        editor.Views()->GetView(1)->findChild<TfrmOrderDocBases *>(u"frmOrderDocBases"_s);
    ASSERT_NE(bases, nullptr);
    auto *list = dynamic_cast<TTestListFrame *>(bases->List());
    ASSERT_NE(list, nullptr);
    WhenModalShown([number](QDialog *shown) {
        auto *dialog = qobject_cast<TfrmOrderDocBase *>(shown);
        ASSERT_NE(dialog, nullptr);
        // Typed and left without Enter, which is the dialog's OK.
        TypeAndLeave(*dialog->edQVTCode(), u"Q1"_s, false);
        TypeAndLeave(*dialog->edDocNum(), number, false);
        TypeAndLeave(*dialog->edDocDate(), u"01.02.2024"_s, false);
        dialog->findChild<QPushButton *>(u"btOk"_s)->click();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the basis dialog stays open";
            dialog->reject();
        }
    });
    list->btAdd()->click();
}

// What follows the entries on a page of versions 4 and 5: on a deliver page the individual
// CTR2 from the directory, who brings the passport (through a registrar the documents are
// needed; the bridge of 38 is a depository and takes none), then the basis "Д-1".
inline void CompleteV4Page(const TfrmEditOrder &editor, const TV4Page &page)
{
    using namespace Qt::Literals::StringLiterals;
    if (page.Deliver) {
        auto &view = dynamic_cast<TfrmOrder36BaseView4 &>(*editor.Views()->GetView(1));
        auto *receiver = view.findChild<TframeClientRequisitionsEx *>(u"frameReceiver"_s);
        ASSERT_NE(receiver, nullptr);
        TypeAndLeave(*receiver->edClientCode(), u"CTR2"_s);
        EXPECT_EQ(view.Documents()->RecordCount(), 1);
        if (QString::fromUtf16(page.Uid).startsWith(u"38"_s)) {
            view.Documents()->First();
            view.Documents()->Delete();
        }
    }
    AddV4Basis(editor, u"Д-1"_s);
}

} // namespace tarn::test
