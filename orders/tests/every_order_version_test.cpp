// Every seeded page version of the account, questionnaire and section orders (01, 02, 03, 05,
// 06, 90), of the registrar orders (35, 35/1, 37, 36, 38, 38/1, versions 1 to 5), of the
// report requests (40 to 44, 48, 4C), of the
// transfer orders on order10 (10 to 13, 16, 16/1, 20 to 20/2, 85, 30, 31, 13/0, 13/1), of the
// deal orders (16/2, 16/3, 17/x), of orders 04, 70, 91, 16/4 (both versions), 17/4 and 17/5
// and of the tabbed pages (84 in both versions, "90_1_1"), older versions included: made in
// the new-document dialog while its descriptor is the active one, filled through the page's
// controls and dialogs (questionnaires, sections, securities lines, bases, code lists), saved,
// reopened, written as XML and loaded back into a new document, which must hold and show the
// same. The table runs as one test per family.

#include "order07_test_frames.h"
#include "order07_test_support.h"
#include "order_fill_tables.h"
#include "order_page_fixture.h"
#include "order_tabs_fill_table.h"
#include "registrar_fill_table.h"
#include "report_request_fill_table.h"
#include "test_anketa_form.h"
#include "test_list_frame.h"
#include "transfer_fill_table.h"

#include <orders/edit_order.h>
#include <orders/edit_sec_line.h>
#include <orders/order_view_list.h>
#include <orders/pages/add_section_form.h>
#include <orders/pages/ank_of_deal_view.h>
#include <orders/pages/db_radio_group.h>
#include <orders/pages/order90_sections.h>
#include <orders/pages/order07_dest_rules.h>
#include <orders/pages/order07_views.h>
#include <orders/pages/order90_views.h>
#include <orders/pages/order_doc_bases.h>
#include <orders/pages/order_anket_base_view.h>
#include <orders/sec_list.h>

#include <documents/tests/doc_test_database.h>
#include <platform/core/exceptions.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/date_edit.h>
#include <ui/tests/clerk_typing.h>
#include <ui/tests/modal_dialog.h>
#include <xml/document_loader.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/order_loader.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <array>
#include <optional>
#include <tuple>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::TOrderEntry;

namespace {

// The directory the tests look codes up in.
constexpr char16_t kOwn[] = u"DEP000000001";    // the workstation's depositor, the initiator
constexpr char16_t kOther[] = u"DEP000000002";  // another depositor, an investor
constexpr char16_t kClient[] = u"CLI000000001"; // a client
constexpr char16_t kOwnAccount[] = u"MS1234567891";
constexpr char16_t kOwnL[] = u"MS0000000011";
constexpr char16_t kOwnS[] = u"MS0000000022";
constexpr char16_t kClientS[] = u"MS0000000055";
constexpr char16_t kSection1[] = u"10000000000000001";
constexpr char16_t kSection2[] = u"20000000000000002";
constexpr char16_t kBase[] = u"Договор купли-продажи № 5";
constexpr char16_t kDealAccount[] = u"MS9876543214"; // the counterparty's depo account
constexpr char16_t kRepoSection[] = u"37000000000000001"; // a repo's section
constexpr char16_t kDealBase[] = u"Договор РЕПО № 7 от 01.02.2024";
constexpr char16_t kBridgeSecurity[] = u"RU0007"; // settled over the bridge as well

// Rows of a table of the document besides its body, each its columns joined by "|" (null
// empty), in key order. Table, columns and key are code constants of the test.
struct TStoredRows
{
    const char16_t *Table;
    const char16_t *Columns;
    const char16_t *Key;
    QStringList Rows;
    bool InXml = true; // written to the order's XML and read back from it
};

// The stand-ins for the directories' requisite frames a page embeds.
enum class TRequisiteFrames
{
    None,
    Order07Frames, // the order-07 frames, as the 16/4 page of version 2 takes them
    TestFrames,    // the tests' small frames, in the order-07 dialogs of version 2
};

// One seeded page version: the order type the new-document dialog makes on its descriptor,
// what the user types (Entries), what the page fills itself (Kept: defaults shown in a control,
// or columns only written, without a control), the lists entered through the page's dialogs
// (Lines) and the rows they store.
struct TVersionCase
{
    const char16_t *Uid;
    int Descriptor;
    const char16_t *OrderType;
    const char16_t *BodyTable;
    std::vector<TOrderEntry> Entries;
    std::vector<TOrderEntry> Kept;
    void (*Lines)(const TfrmEditOrder &editor) = nullptr;
    std::vector<TStoredRows> Stored;
    TRequisiteFrames Frames = TRequisiteFrames::None;
};

QString Str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A control of the editor's page (any of the class when name is empty).
template <class T> T *PageChild(const TfrmEditOrder &editor, const QString &name = {})
{
    T *child = editor.Views()->GetView(1)->findChild<T *>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// Replaces the text of a dialog's edit and leaves it, without Enter (a dialog's OK).
void TypeInDialog(QLineEdit &edit, const QString &text)
{
    test::TypeAndLeave(edit, text, false);
}

// Adds a line to the securities list through the line dialog, typing each edit's text.
void AddSecLineTo(TfrmSecList &list, const std::vector<std::pair<QString, QString>> &typed)
{
    test::WhenModalShown([typed](QDialog *dialog) {
        const auto &line = *qobject_cast<TfrmEditSecLine *>(dialog);
        for (const auto &[edit, text] : typed) {
            line.Edit(edit)->setFocus();
            QTest::keyClicks(line.Edit(edit), text);
        }
        dialog->findChild<QPushButton *>(u"BitBtn1"_s)->click();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the line dialog stays open";
            dialog->reject();
        }
    });
    list.bt_AddClick();
}

// Adds a line to the securities list of the order's page.
void AddSecLine(const TfrmEditOrder &editor,
                const std::vector<std::pair<QString, QString>> &typed)
{
    if (auto *list = PageChild<TfrmSecList>(editor))
        AddSecLineTo(*list, typed);
}

// A new questionnaire through the page's button "Анкета >>", with a name and an INN.
void EnterQuestionnaire(const TfrmEditOrder &editor, const QString &button, const QString &name,
                        const QString &inn)
{
    test::ConfirmAnketaForm(name, inn);
    if (auto *clicked = PageChild<QAbstractButton>(editor, button))
        clicked->click();
}

// Runs the section dialog of the next bt_Add: act fills it, then OK.
void AddSection(TfrmOrder90View &page, const std::function<void(TAddSectionForm &)> &act)
{
    test::WhenModalShown([act](QDialog *shown) {
        auto *dialog = qobject_cast<TAddSectionForm *>(shown);
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        dialog->findChild<QPushButton *>(u"btnOK"_s)->click();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the section dialog stays open";
            dialog->reject();
        }
    });
    page.bt_AddClick();
}

// The lines of each family, as a user enters them.

void Order01Lines(const TfrmEditOrder &editor)
{
    EnterQuestionnaire(editor, u"BitBtnAnketa"_s, u"ООО «Ромашка»"_s, u"7701234567"_s);
    for (const char16_t *section : {kSection1, kSection2})
        AddSecLine(editor, {{u"edSection"_s, Str(section)}});
}

void Order03Lines(const TfrmEditOrder &editor)
{
    EnterQuestionnaire(editor, u"BitBtnAnketa"_s, u"ООО «Ромашка»"_s, u"7701234567"_s);
}

void Order05Lines(const TfrmEditOrder &editor)
{
    EnterQuestionnaire(editor, u"btAnketa"_s, u"ООО «Ромашка»"_s, u"7701234567"_s);
}

void Order06Lines(const TfrmEditOrder &editor)
{
    EnterQuestionnaire(editor, u"btAnketa"_s, u"Иванов Иван Иванович"_s, u"770123456789"_s);
}

// A section without a questionnaire and one with a new questionnaire of an individual.
void Order90Lines(const TfrmEditOrder &editor)
{
    auto &page = dynamic_cast<TfrmOrder90View &>(*editor.Views()->GetView(1));
    AddSection(page, [](TAddSectionForm &dialog) {
        TypeInDialog(*dialog.ceSection(), Str(kSection1));
        dialog.rgAction()->Button(u"0"_s)->click();
    });
    AddSection(page, [](TAddSectionForm &dialog) {
        TypeInDialog(*dialog.ceSection(), Str(kSection2));
        dialog.rgAction()->Button(u"1"_s)->click();
        TypeInDialog(*dialog.edPersonCod(), Str(kOther));
        dialog.rgAnketType()->Button(u"I"_s)->click();
        test::ConfirmAnketaForm(u"Петров Пётр Петрович"_s, u"770987654321"_s);
        dialog.btnAnketa()->click();
    });
}

void TransferLines(const TfrmEditOrder &editor)
{
    AddSecLine(editor, {{u"edSecCode"_s, u"RU0001"_s}, {u"edSecQuantity"_s, u"10"_s}});
    AddSecLine(editor, {{u"edSecCode"_s, u"RU0002"_s}, {u"edSecQuantity"_s, u"2.5"_s}});
}

// The pledged securities and those given for them, each list of a pledge deal (17/4, 17/5).
void PledgeDealLines(const TfrmEditOrder &editor)
{
    const std::pair<const char *, QString> lists[] = {{"frmSecList1", u"RU0001"_s},
                                                      {"frmSecList2", u"RU0002"_s}};
    for (const auto &[name, security] : lists) {
        if (auto *list = PageChild<TfrmSecList>(editor, QString::fromLatin1(name)))
            AddSecLineTo(*list, {{u"edSecCode"_s, security}, {u"edSecQuantity"_s, u"5"_s}});
    }
}

// The deal's security on the order's page, where the page shows its list, and the pledged one
// on the deal's questionnaire.
void DealLines(const TfrmEditOrder &editor)
{
    for (TfrmBaseOrderView *page : *editor.Views()) {
        auto *list = page->findChild<TfrmSecList *>();
        if (!list || list->isHidden())
            continue;
        const bool pledge = qobject_cast<TfrmAnkOfDealView *>(page) != nullptr;
        AddSecLineTo(*list, {{u"edSecCode"_s, pledge ? u"RU0002"_s : u"RU0001"_s},
                             {u"edSecQuantity"_s, u"10"_s}});
    }
}

// The deal's parties in the test's directories; a repo is known by the counterparty's section.
test::TDealParties DealParties(const char16_t *counterpartySection)
{
    return {kOther, kDealAccount, counterpartySection, kOwn, kOwnAccount, kSection1, kDealBase};
}

// The four page versions of each deal order type (order170), the oldest first. A type shows
// the source and its securities list, the payment, the additional-information frame instead
// of the panel, and the deal's questionnaire with the pledged securities as its layout says;
// 17/0 and 17/1 ask the questionnaire of a repo only, known by the counterparty's section.
void AddDealCases(std::vector<TVersionCase> &cases)
{
    struct TDealLayout
    {
        const char16_t *OrderType;
        int Descriptors; // the version's descriptor is this times 10 plus the version
        // shows the source and its list, the payment, the frame; has the questionnaire;
        // enters a repo
        bool Source, Payment, InfoFrame, Questionnaire, Repo;
        std::array<const char16_t *, 4> Uids;
    };
    const TDealLayout layouts[] = {
        {u"16/2", 2562, true, true, true, false, false, {u"162_1", u"162_2", u"162_3", u"162_4"}},
        {u"16/3", 2563, true, true, true, false, false, {u"163_1", u"163_2", u"163_3", u"163_4"}},
        {u"17/0", 2510, true, true, false, true, true, {u"170_1", u"170_2", u"170_3", u"170_4"}},
        {u"17/1", 2511, true, true, false, true, true, {u"171_1", u"171_2", u"171_3", u"171_4"}},
        {u"17/2", 2512, true, true, false, false, false, {u"172_1", u"172_2", u"172_3", u"172_4"}},
        {u"17/3", 2513, true, true, false, false, false, {u"173_1", u"173_2", u"173_3", u"173_4"}},
        {u"17/6", 2516, false, true, false, true, false, {u"176_1", u"176_2", u"176_3", u"176_4"}},
        {u"17/7", 2517, false, true, false, true, false, {u"177_1", u"177_2", u"177_3", u"177_4"}},
        {u"17/20", 2520, true, true, false, false, false,
         {u"1720_1", u"1720_2", u"1720_3", u"1720_4"}},
        {u"17/30", 2530, true, false, false, false, false,
         {u"1730_1", u"1730_2", u"1730_3", u"1730_4"}},
    };
    for (const TDealLayout &layout : layouts) {
        TStoredRows lines = {u"order_sec", u"sec_dir, sec_code, quantity", u"sec_code", {}};
        if (layout.Source)
            lines.Rows << u"N|RU0001|10"_s;
        if (layout.Questionnaire)
            lines.Rows << u"Y|RU0002|10"_s;
        for (int version = 1; version <= 4; ++version) {
            cases.push_back({layout.Uids.at(version - 1),
                             layout.Descriptors * 10 + version,
                             layout.OrderType,
                             u"order170",
                             test::DealEntries(DealParties(layout.Repo ? kRepoSection : kSection1),
                                               layout.Source, layout.Payment, version,
                                               version >= 3 && !layout.InfoFrame),
                             {},
                             DealLines,
                             {lines}});
        }
    }
}

// The transfer types on order10 with the inputs of their page tests.
void AddTransferCases(std::vector<TVersionCase> &cases, const TStoredRows &lines)
{
    for (const test::transfer::TTypeCase &type : test::transfer::TypeCases()) {
        std::vector<TOrderEntry> entries;
        for (const test::transfer::TInput &input : type.Inputs)
            entries.push_back({input.Edit, input.Value, input.Field, nullptr,
                               Str(input.Field) == u"BASED_DATE"_s});
        std::vector<TOrderEntry> kept;
        for (const auto &[field, value] : type.Written)
            kept.push_back({nullptr, value, field});
        cases.push_back({type.Uid, type.Descriptor, type.Type, u"order10", std::move(entries),
                         std::move(kept), TransferLines, {lines}});
    }
}

// Pages with the inputs of their page tests: the registrar pages of versions 1 to 3 and the
// report requests.
void AddPageTestCases(std::vector<TVersionCase> &cases)
{
    for (const auto &family :
         {test::Order35Cases(), test::Order36Cases(), test::ReportRequestCases()}) {
        for (const test::TOrderCase &c : family)
            cases.push_back({c.Uid, c.Descriptor, c.OrderType, c.BodyTable, c.Entries});
    }
}

// What a registrar page of versions 4 and 5 takes after its entries: the receiver from the
// directory and a basis, through their frames.
void RegistrarV4Lines(const TfrmEditOrder &editor)
{
    const test::TV4Page *page = test::V4PageOf(editor);
    ASSERT_NE(page, nullptr);
    test::CompleteV4Page(editor, *page);
}

// The registrar pages of versions 4 and 5 as their page test fills them, on a security settled
// over the bridge too, so that no page warns; besides, what each kind writes itself.
void AddRegistrarV4Cases(std::vector<TVersionCase> &cases)
{
    // The templates of these versions write the body and the parties, not the bases.
    const TStoredRows bases = {
        u"order_doc_bases", u"qvt_code, ddoc_num", u"qvt_code", {u"Q1|Д-1"_s}, false};
    for (const test::TV4Page &page : test::kV4Pages) {
        const QString uid = Str(page.Uid);
        std::vector<TOrderEntry> entries = test::V4SettlementEntries(page, kBridgeSecurity);
        for (const TOrderEntry &entry : test::V4Entries(page))
            entries.push_back(entry);
        std::vector<TOrderEntry> kept;
        if (uid.startsWith(u"38"_s))
            kept.push_back({u"FrameRegistratorCode.edReestrCode", u"MC0079900000", u"reestr_cod"});
        if (page.Deliver) {
            kept.push_back({u"frameReceiver.edClientCode", u"CTR2", u"receiver_code"});
            kept.push_back({nullptr, u"I", u"pr_jur_or_ind"});
            kept.push_back({nullptr, u"N", u"promise_ch"});
        }
        if (uid.startsWith(u"37"_s))
            kept.push_back({nullptr, u"Y", u"need_cvit"});
        if (uid.startsWith(u"351"_s))
            kept.push_back({nullptr, u"Y", u"reciv_payment"});
        cases.push_back({page.Uid, page.Descriptor, page.OrderType,
                         page.Deliver ? u"order36" : u"order35", std::move(entries),
                         std::move(kept), RegistrarV4Lines, {bases}});
    }
}

// A rouble requisite with two lines and a currency one with its line, through the page's
// requisite and line dialogs.
void Order07Lines(const TfrmEditOrder &editor)
{
    using Steps = test::Order07Steps;
    auto &page = dynamic_cast<TfrmOrder07View &>(*editor.Views()->GetView(1));
    Steps::InDialog(*page.bt_Add(), [](QDialog *form) {
        Steps::FillRouble(form);
        Steps::AddLine(form, {u"RU0002"_s, Str(kOwnL), QString()});
        Steps::AddLine(form, {u"RU0002"_s, Str(kOwnS), Str(kSection1)});
    });
    Steps::InDialog(*page.bt_AddCurr(), [](QDialog *form) {
        Steps::FillCurrency(form);
        Steps::AddLine(form, {u"US0001"_s, u"MS0000000033"_s, QString()});
    });
}

// Both versions of order 07: the destination typed, the requisites and lines entered in
// their dialogs (a new document numbers its first requisite 2, the lines go on one counter).
void AddOrder07Cases(std::vector<TVersionCase> &cases)
{
    const TStoredRows requisites = {
        u"o07_payment_req", u"pay_req_id, prop_curr, currency_c", u"pay_req_id",
        {u"2|R|RUB"_s, u"3|C|USD"_s}};
    const TStoredRows lines = {u"o07_pay_req_sec",
                               u"pay_req_sec_id, pay_req_id, security_c, depo_acc_c",
                               u"pay_req_sec_id",
                               {u"2|2|RU0002|MS0000000011"_s, u"3|2|RU0002|MS0000000022"_s,
                                u"4|3|US0001|MS0000000033"_s}};
    for (const auto &[uid, descriptor, frames] :
         {std::tuple{u"07_1", 23001, TRequisiteFrames::None},
          std::tuple{u"07_2", 23002, TRequisiteFrames::TestFrames}}) {
        cases.push_back({uid,
                         descriptor,
                         u"07",
                         u"order07",
                         {{u"ceRekvizitAssignment", u"01", u"destinatio"}},
                         {{nullptr, u"I", u"change"}, {nullptr, kOwn, u"person_cod"}},
                         Order07Lines,
                         {requisites, lines},
                         frames});
    }
}

// The code lists of a tabbed page (84, "90_1_1"), added through its list dialog as its page
// test adds them.
void TabsLines(const TfrmEditOrder &editor)
{
    const QString uid = editor.Views()->GetView(1)->EditorUID();
    for (const test::TTabsCase &c : test::TabsCases()) {
        if (Str(c.Page.Uid) == uid)
            test::AddTabCodes(editor, Str(c.Button), Str(c.LineInput), c.Codes, true, {});
    }
}

void AddTabsCases(std::vector<TVersionCase> &cases)
{
    for (test::TTabsCase &c : test::TabsCases()) {
        const TStoredRows tabs = {
            u"o84_tabs", u"cast(tab_id as varchar(10)) || ':' || tab_type || ':' || tab_value",
            u"tab_id", std::move(c.StoredTabs)};
        cases.push_back({c.Page.Uid, c.Page.Descriptor, c.Page.OrderType, c.Page.BodyTable,
                         std::move(c.Entries), {}, TabsLines, {tabs}});
    }
}

std::vector<TVersionCase> VersionCases()
{
    // What the families store besides their body.
    const TStoredRows legalQuestionnaire = {u"ankets",
                                             u"anket_id, f_or_p, person_c, name, inn",
                                             u"anket_id",
                                             {u"1|J|DEP000000002|ООО «Ромашка»|7701234567"_s}};
    const TStoredRows individualQuestionnaire = {
        u"ankets",
        u"anket_id, f_or_p, person_c, name, inn",
        u"anket_id",
        {u"1|I|DEP000000002|Иванов Иван Иванович|770123456789"_s}};
    const TStoredRows sectionQuestionnaire = {
        u"ankets",
        u"anket_id, f_or_p, person_c, name, inn",
        u"anket_id",
        {u"1|I|DEP000000002|Петров Пётр Петрович|770987654321"_s}};
    const TStoredRows order01Sections = {u"order_sec",
                                          u"sec_id, section_code",
                                          u"sec_id",
                                          {u"1|10000000000000001"_s, u"2|20000000000000002"_s}};
    const TStoredRows order90Sections = {
        u"o90_sections",
        u"section_id, section_co, change, anket_id",
        u"section_id",
        {u"1|10000000000000001|0|"_s, u"2|20000000000000002|1|1"_s}};
    const TStoredRows transferLines = {u"order_sec",
                                        u"sec_dir, sec_code, quantity",
                                        u"sec_code",
                                        {u"|RU0001|10"_s, u"|RU0002|2.5"_s}};
    const std::vector<TOrderEntry> order01 = {
        {u"edContrNum", u"Д-16/2024", u"contr_num"},
        {u"dtContrDate", u"15.01.2024", u"contr_date", nullptr, true},
        {u"CEAcc_type", u"S", u"account_t"},
        {u"CEStore", kOther, u"person_c"},
        {u"rbChange", u"1", u"change"},
    };
    // Saving writes the two fixed columns.
    const std::vector<TOrderEntry> order01Kept = {
        {nullptr, u"N", u"trans_not"},
        {nullptr, u"1", u"dp_is_oper"},
    };
    const std::vector<TOrderEntry> order03 = {
        {u"CESchetNum", kOwnAccount, u"depo_acc_c"},
        {u"CESchetIn", kSection1, u"section_c"},
        {u"CEOperator", kOther, u"person_c"},
        {u"RBChange", u"1", u"change"},
    };
    // Version 1 offers "Новая", the later ones the kinds of questionnaire change.
    const auto order05 = [](const char16_t *change) {
        return std::vector<TOrderEntry>{{u"rgChange", change, u"change"},
                                        {u"CEAnketaCode", kOther, u"person_c"}};
    };
    const std::vector<TOrderEntry> order90 = {
        {u"ceDepoAccount", kOwnAccount, u"depo_acc_c"},
        {u"ceBase", u"Открытие разделов", u"base_on"},
    };
    const std::vector<TOrderEntry> order30 = {
        {u"edDeponent1_code", kOwn, u"deponent_c"},
        {u"edDeponent1", kOwnS, u"dep_acc_c"},
        {u"edAccount1_part2", kSection1, u"sec_c"},
        {u"DBCodeEdit1", kClientS, u"loro_acc_c"},
        {u"edBase", kBase, u"base_on"},
    };
    const std::vector<TOrderEntry> order130 = {
        {u"edSource1_code", kOwn, u"deponent_c"},
        {u"edSource1", kOwnL, u"dep_acc_c"},
        {u"edAccount1_part1", kSection1, u"sec_c"},
        {u"edDeponent1_code", kClient, u"loro_depon"},
        {u"edDeponent1", kClientS, u"loro_acc_c"},
        {u"edAccount1_part2", kSection2, u"loro_sec_c"},
    };
    // The receiving side and basis of a transfer under a settlement agreement.
    const std::vector<TOrderEntry> order130Kept = {
        {u"edDeponent2_code", u"MS0003000000", u"corr_code"},
        {u"edDeponent2", u"MZ9403170585", u"cor_acc_c"},
        {u"edAccount2_part2", u"22000000000000000", u"cor_sec_c"},
        {u"edBase", u"Договор об отступном", u"base_on"},
    };
    const std::vector<TStoredRows> order01Rows = {legalQuestionnaire, order01Sections};
    const std::vector<TStoredRows> order90Rows = {order90Sections, sectionQuestionnaire};
    std::vector<TVersionCase> cases = {
        {u"01_1", 21011, u"01", u"order01", order01, order01Kept, Order01Lines, order01Rows},
        {u"01_2", 21012, u"01", u"order01", order01, order01Kept, Order01Lines, order01Rows},
        {u"01_3", 21013, u"01", u"order01", order01, order01Kept, Order01Lines, order01Rows},
        {u"02_1",
         21021,
         u"02",
         u"order02",
         {{u"edDepoAccC", kOwnAccount, u"depo_acc_c"},
          {u"DBCodeEdit3", u"Расторжение договора", u"base_on"},
          {u"edContractN", u"Д-02", u"contract_n"},
          {u"dtContractD", u"16.01.2024", u"contract_d", nullptr, true}},
         // The depositor defaults to the initiator.
         {{u"edDeponentC", kOwn, u"deponent_c"}}},
        {u"03_1", 21031, u"03", u"order03", order03, {}, Order03Lines, {legalQuestionnaire}},
        {u"03_2", 21032, u"03", u"order03", order03, {}, Order03Lines, {legalQuestionnaire}},
        {u"03_3", 21033, u"03", u"order03", order03, {}, Order03Lines, {legalQuestionnaire}},
        {u"05_1", 21051, u"05", u"order05", order05(u"1"), {}, Order05Lines,
         {legalQuestionnaire}},
        {u"05_2", 21052, u"05", u"order05", order05(u"5"), {}, Order05Lines,
         {legalQuestionnaire}},
        {u"05_3", 21053, u"05", u"order05", order05(u"5"), {}, Order05Lines,
         {legalQuestionnaire}},
        {u"05_4", 21054, u"05", u"order05", order05(u"5"), {}, Order05Lines,
         {legalQuestionnaire}},
        {u"06_1", 21061, u"06", u"order06", order05(u"1"), {}, Order06Lines,
         {individualQuestionnaire}},
        {u"06_2", 21062, u"06", u"order06", order05(u"5"), {}, Order06Lines,
         {individualQuestionnaire}},
        {u"90_1", 21901, u"90", u"order90", order90, {}, Order90Lines, order90Rows},
        {u"90_2", 21902, u"90", u"order90", order90, {}, Order90Lines, order90Rows},
        {u"90_3", 21903, u"90", u"order90", order90, {}, Order90Lines, order90Rows},
        {u"30_1", 21300, u"30", u"order10", order30, {}, TransferLines, {transferLines}},
        {u"31_1", 21310, u"31", u"order10", order30, {}, TransferLines, {transferLines}},
        {u"130_1", 21130, u"13/0", u"order10", order130, order130Kept, TransferLines,
         {transferLines}},
        {u"131_1", 21131, u"13/1", u"order10", order130, order130Kept, TransferLines,
         {transferLines}},
    };
    AddPageTestCases(cases);
    AddRegistrarV4Cases(cases);
    AddTabsCases(cases);
    AddOrder07Cases(cases);
    AddDealCases(cases);
    AddTransferCases(cases, transferLines);
    cases.push_back({u"04_1", 504, u"04", u"order04", test::Order04Entries()});
    cases.push_back({u"70_1", 570, u"70", u"order70", test::Order70Entries()});
    cases.push_back({u"91_1", 591, u"91", u"order91", test::Order91Entries()});
    cases.push_back({u"164_1", 24001, u"16/4", u"order164", test::Order164Entries()});
    cases.push_back({u"164_2", 24002, u"16/4", u"order164", test::Order164V2Entries(), {},
                     nullptr, {}, TRequisiteFrames::Order07Frames});
    const TStoredRows pledgeLines = {u"order_sec",
                                      u"sec_dir, sec_code, quantity",
                                      u"sec_code",
                                      {u"C|RU0001|5"_s, u"D|RU0002|5"_s}};
    cases.push_back({u"174_1", 24003, u"17/4", u"order174", test::Order174Entries(), {},
                     PledgeDealLines, {pledgeLines}});
    cases.push_back({u"175_1", 24004, u"17/5", u"order174", test::Order174Entries(), {},
                     PledgeDealLines, {pledgeLines}});
    return cases;
}

// The table runs in parts, each a test of its own, to keep each run short.
enum class TFamily
{
    Questionnaire, // the account, questionnaire and section orders
    Transfer,
    Deal,      // 16/2, 16/3 and 17/0 to 17/3
    LaterDeal, // 17/6, 17/7, 17/20 and 17/30
    Registrar,     // 35, 35/1, 37, 36, 38 and 38/1, versions 1 to 3
    RegistrarV4,   // 35, 35/1, 37, 36 and 38, versions 4 and 5 (their frames)
    ReportRequest, // 40 to 44, 48 and 4C
    Other,         // 04, 07, 70, 84, 90_1_1, 91, 16/4, 17/4 and 17/5
};

TFamily FamilyOf(const TVersionCase &c)
{
    const QString table = Str(c.BodyTable);
    if (table == u"order170"_s) {
        return QStringList{u"17/6"_s, u"17/7"_s, u"17/20"_s, u"17/30"_s}.contains(
                   Str(c.OrderType))
                   ? TFamily::LaterDeal
                   : TFamily::Deal;
    }
    if (table == u"order10"_s)
        return TFamily::Transfer;
    if (table == u"order35"_s || table == u"order36"_s)
        return c.Descriptor / 1000 == 26 ? TFamily::RegistrarV4 : TFamily::Registrar;
    if (table == u"order40"_s || table == u"order4c"_s)
        return TFamily::ReportRequest;
    if (table != u"order901"_s &&
        QStringList{u"01"_s, u"02"_s, u"03"_s, u"05"_s, u"06"_s, u"90"_s}.contains(
            Str(c.OrderType)))
        return TFamily::Questionnaire;
    return TFamily::Other;
}

} // namespace

class EveryOrderVersionTest : public test::OrderPageTest
{
protected:
    EveryOrderVersionTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        test::TTestAnketaForm::Install();
        m_previousLoader = SetDocumentLoader(&LoadXMLDocument);
        Exec(u"insert into persons (person_code, short_name, is_deponent, is_client, f_or_p) "
             "values ('QVT000000000', 'Депозитарий', 'N', 'N', 'J'), "
             "('DEP000000001', 'Свой депонент', 'Y', 'N', 'J'), "
             "('DEP000000002', 'Инвестор', 'Y', 'Y', 'I'), "
             "('DEP000000003', 'Депонент', 'Y', 'N', 'J'), "
             "('CLI000000001', 'Клиент', 'N', 'Y', 'I')"_s);
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('DEP000000001', 'S', 'MS1234567891'), ('DEP000000001', 'L', 'MS0000000011'), "
             "('DEP000000001', 'S', 'MS0000000022'), ('CLI000000001', 'S', 'MS0000000055')"_s);
        Exec(u"update persons set self_code = 'SELF01' where person_code = 'CLI000000001'"_s);
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('DEP000000002', 'L', 'MS0000000033'), ('DEP000000002', 'S', 'MS0000000044')"_s);
        Exec(u"insert into sections (person_code, account_code, section_type, section_code) "
             "values ('DEP000000001', 'MS1234567891', '01', '10000000000000001')"_s);
        Exec(u"insert into account_types (account_type, description) values "
             "('S', 'Собственный')"_s);
        Exec(u"insert into bases (base) values ('Договор купли-продажи № 5'), "
             "('Расторжение договора'), ('Открытие разделов'), (:deal)"_s,
             {{u"deal"_s, Str(kDealBase)}});
        Exec(u"insert into currencies (currency_code, name) values ('RUB', 'Рубль'), "
             "('USD', 'Доллар США')"_s);
        Exec(u"insert into o_add_percent (add_percent, description) values "
             "('1', 'Начисляются'), ('2', 'Не начисляются')"_s);
        Exec(u"insert into o_state_deal (state_deal, description) values "
             "('1', 'Первая часть'), ('2', 'Вторая часть')"_s);
        Exec(u"insert into securities (security_c, short_name, dc) values "
             "('RU0001', 'Акции А', 'QVT'), ('RU0002', 'Облигации Б', 'QVT')"_s);
        // RU0002 is a share of kind "1" by IS0000000001, as order 07 of version 2 wants it.
        Exec(u"update securities set issuer_code = 'IS0000000001', sec_type_07 = '1', "
             "face_currency = 'RUB' where security_c = 'RU0002'"_s);
        Exec(u"insert into securities (security_c, short_name, issuer_code, sec_type_07, "
             "face_currency) values ('US0001', 'Расписки', 'IS0000000001', '1', 'USD')"_s);
        Exec(u"insert into securities (security_c, short_name, isactive, qvt_dcc_bridge, "
             "sec_type_07, dc) values ('RU0007', 'Акция по мосту', 'Y', 'Y', '1', 'QVT')"_s);
        for (const QStringList &statements :
             {test::RegistrarDirectoryStatements(), test::RegistrarV4DirectoryStatements(),
              test::ReportRequestDirectoryStatements(), test::TabsDirectoryStatements(),
              test::Order07V2DirectoryStatements()}) {
            for (const QString &statement : statements)
                Exec(statement);
        }
    }
    void TearDown() override
    {
        if (m_ready) {
            SetDocumentLoader(std::move(m_previousLoader));
            test::TTestAnketaForm::Uninstall();
            // The destination rules of order 07 are kept per database.
            FreeCheckerToDest();
        }
        OrderPageTest::TearDown();
    }

    // A new order made in the new-document dialog while the case's descriptor is the active
    // one of its type, as on an installation still offering that page version.
    int CreateOn(const TVersionCase &c)
    {
        ActivateDescriptor(c.Descriptor);
        const QString orderType = Str(c.OrderType);
        return CreateOrderIn(orderType, Str(kOwn), [&orderType](QDialog &shown) {
            // The dialog ends the execution period of 13/0 at 31.12.2004.
            if (orderType != u"13/0"_s)
                return;
            for (const QString &date : {u"ed_createdate"_s, u"ed_execute_dt"_s})
                shown.findChild<TqvtDateEdit *>(date)->SetDate(QDate(2004, 12, 1));
        });
    }

    // The texts of a check of every page of the editor, as its save runs them.
    static QStringList EditorCheckTexts(const TfrmEditOrder &editor)
    {
        SyntaxChecker().BeginCheck(nullptr);
        for (TfrmBaseOrderView *page : *editor.Views())
            page->SyntaxCheck(page->DocID());
        QStringList texts;
        const TListError &results = SyntaxChecker().Results();
        for (int i = 0; i < results.Count(); ++i)
            texts << QString::number(results.GetItem(i).Level) + u' ' + results.GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return texts;
    }

    QStringList RowsOf(int docId, const TStoredRows &rows) const
    {
        QSqlQuery query(m_db->db());
        EXPECT_TRUE(query.prepare(u"select "_s + Str(rows.Columns) + u" from "_s +
                                  Str(rows.Table) + u" where doc_id = :d order by "_s +
                                  Str(rows.Key)));
        query.bindValue(u":d"_s, docId);
        EXPECT_TRUE(query.exec()) << Str(rows.Table).toStdString();
        QStringList found;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.isNull(i) ? QString() : query.value(i).toString());
            found << values.join(u'|');
        }
        return found;
    }

    // The document's stored body columns and lines are what the case entered; of a document
    // read from XML, the lines the XML carries.
    void ExpectStored(int docId, const TVersionCase &c, bool fromXml = false) const
    {
        for (const auto *entries : {&c.Entries, &c.Kept}) {
            for (const TOrderEntry &entry : *entries) {
                EXPECT_EQ(Stored(docId, Str(c.BodyTable), Str(entry.Column), entry.IsDate),
                          Str(entry.Stored ? entry.Stored : entry.Typed))
                    << Str(entry.Column).toStdString();
            }
        }
        for (const TStoredRows &rows : c.Stored) {
            if (rows.InXml || !fromXml) {
                EXPECT_EQ(RowsOf(docId, rows), rows.Rows) << Str(rows.Table).toStdString();
            }
        }
    }

    // Opened in the editor, the document shows the version's page with what was entered, its
    // lists included, and nothing to save.
    static void ExpectShown(int docId, const TVersionCase &c, bool fromXml = false)
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmBaseOrderView &page = Page(*editor);
        EXPECT_EQ(page.EditorUID(), Str(c.Uid));
        for (const auto *entries : {&c.Entries, &c.Kept}) {
            for (const TOrderEntry &entry : *entries) {
                if (entry.Control) {
                    EXPECT_EQ(Shown(*editor, entry), Str(entry.Typed))
                        << Str(entry.Control).toStdString();
                }
            }
        }
        for (const TStoredRows &rows : c.Stored) {
            if (fromXml && !rows.InXml)
                continue;
            // The code lists of a tabbed page show in their dialog only, and the lines of
            // order 07 those of one requisite at a time.
            if (Str(rows.Table) != u"o84_tabs"_s && Str(rows.Table) != u"o07_pay_req_sec"_s) {
                EXPECT_EQ(ShownRows(*editor, Str(rows.Table)), rows.Rows.size())
                    << Str(rows.Table).toStdString();
            }
        }
        EXPECT_FALSE(editor->IsModified());
    }

    // How many rows of the table the editor's lists show (the securities of all its pages).
    static qsizetype ShownRows(const TfrmEditOrder &editor, const QString &table)
    {
        const TfrmBaseOrderView &page = Page(editor);
        if (table == u"order_sec"_s) {
            qsizetype lines = 0;
            for (const TfrmBaseOrderView *each : *editor.Views()) {
                for (const TfrmSecList *list : each->findChildren<TfrmSecList *>())
                    lines += list->Count();
            }
            return lines;
        }
        if (table == u"o90_sections"_s) {
            const auto *sections = qobject_cast<const TfrmOrder90View *>(&page);
            return sections ? sections->Sections().RecordCount() : -1;
        }
        if (table == u"o07_payment_req"_s) {
            const auto *order07 = qobject_cast<const TfrmOrder07View *>(&page);
            return order07 ? order07->Requisites().RecordCount() : -1;
        }
        if (table == u"order_doc_bases"_s) {
            const auto *bases = page.findChild<TfrmOrderDocBases *>();
            return bases ? bases->Rows().RecordCount() : -1;
        }
        const auto *questionnaires = qobject_cast<const TfrmOrderAnketBaseView *>(&page);
        return questionnaires ? questionnaires->Ankets().RecordCount() : -1;
    }

    // Made, filled, saved, reopened; written as XML and loaded back into a new document.
    void MakeSaveReopenAndReload(const TVersionCase &c)
    {
        std::optional<test::TOrder164RequisiteFrames> order07Frames;
        std::optional<test::TOrder07TestFrames> testFrames;
        if (c.Frames == TRequisiteFrames::Order07Frames)
            order07Frames.emplace();
        else if (c.Frames == TRequisiteFrames::TestFrames)
            testFrames.emplace();
        const QString uid = Str(c.Uid);
        const int docId = CreateOn(c);
        ASSERT_GT(docId, 0);
        {
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            ASSERT_EQ(Page(*editor).EditorUID(), uid);
            for (const TOrderEntry &entry : c.Entries)
                Enter(*editor, entry);
            if (c.Lines)
                c.Lines(*editor);
            editor->resize(900, 700);
            editor->show();
            QApplication::sendPostedEvents();
            EXPECT_TRUE(test::TShotFolder::HasContent(
                m_shots.Save(*editor, u"version_"_s + uid)));
            // A save with errors would show them: every page must have none.
            const QStringList errors = EditorCheckTexts(*editor);
            ASSERT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
            ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
        }
        ExpectStored(docId, c);
        ExpectShown(docId, c);

        const QString file = m_dir.filePath(uid + u".xml"_s);
        int loaded = 0;
        try {
            DocToXMLFile(docId, file, false);
            loaded = LoadDocumentFromXML(file, false);
        } catch (const Exception &e) {
            FAIL() << "XML: " << e.Message().toStdString();
        }
        ASSERT_GT(loaded, docId);
        EXPECT_EQ(Value(u"select order_desc_id from orders where doc_id = :d"_s,
                        {{u"d"_s, loaded}}),
                  QVariant(c.Descriptor));
        ExpectStored(loaded, c, true);
        ExpectShown(loaded, c, true);
    }

    void RunFamily(TFamily family)
    {
        for (const TVersionCase &c : VersionCases()) {
            if (FamilyOf(c) != family)
                continue;
            SCOPED_TRACE(Str(c.Uid).toStdString());
            MakeSaveReopenAndReload(c);
        }
    }

    TDocumentLoader m_previousLoader;
    const test::TShotFolder m_shots;
    // The bases frame of the registrar pages of versions 4 and 5 lists through it.
    const test::TTestListFrame::TInstalled m_lists;
};

TEST_P(EveryOrderVersionTest, QuestionnaireOrderIsSavedReopenedAndReadBackFromItsXml)
{
    RunFamily(TFamily::Questionnaire);
}

TEST_P(EveryOrderVersionTest, TransferOrderIsSavedReopenedAndReadBackFromItsXml)
{
    RunFamily(TFamily::Transfer);
}

TEST_P(EveryOrderVersionTest, DealOrderIsSavedReopenedAndReadBackFromItsXml)
{
    RunFamily(TFamily::Deal);
}

TEST_P(EveryOrderVersionTest, LaterDealOrderIsSavedReopenedAndReadBackFromItsXml)
{
    RunFamily(TFamily::LaterDeal);
}

TEST_P(EveryOrderVersionTest, RegistrarOrderIsSavedReopenedAndReadBackFromItsXml)
{
    RunFamily(TFamily::Registrar);
}

TEST_P(EveryOrderVersionTest, RegistrarOrderOfTheFramesIsSavedReopenedAndReadBackFromItsXml)
{
    RunFamily(TFamily::RegistrarV4);
}

TEST_P(EveryOrderVersionTest, ReportRequestIsSavedReopenedAndReadBackFromItsXml)
{
    RunFamily(TFamily::ReportRequest);
}

TEST_P(EveryOrderVersionTest, OtherOrderIsSavedReopenedAndReadBackFromItsXml)
{
    RunFamily(TFamily::Other);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, EveryOrderVersionTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
