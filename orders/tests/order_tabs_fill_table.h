#pragma once

// What a user enters on the tabbed pages of order 84 (both versions) and "90_1_1": the body
// through the page's controls and the code lists through their list and line dialogs, and the
// directories they look codes up in; shared by their page tests and the table of every seeded
// order version.

#include "order_page_fixture.h"

#include <orders/edit_order.h>
#include <orders/order_view_list.h>

#include <ui/tests/modal_dialog.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <vector>

namespace tarn::test {

// A page of the family with its descriptor and order type (code constants).
struct TTabsPage
{
    const char16_t *Uid;
    int Descriptor;
    const char16_t *OrderType;
    const char16_t *BodyTable;
};

inline constexpr TTabsPage kOrder84v1 = {u"84_1", 26081, u"84", u"order84"};
inline constexpr TTabsPage kOrder84v2 = {u"84_2", 26082, u"84", u"order84"};
inline constexpr TTabsPage kOrder901 = {u"90_1_1", 26091, u"90", u"order901"};

// One page filled: its body entries, then the codes added through the list dialog of the
// button (one line dialog per code, typed into LineInput), stored as "id:type:value" in
// o84_tabs.
struct TTabsCase
{
    TTabsPage Page;
    std::vector<TOrderEntry> Entries;
    const char16_t *Button;
    const char16_t *LineInput;
    QStringList Codes;
    QStringList StoredTabs;
};

// Every page of the family as its page test fills it. The account MS1234567891 of
// DEP000000001 and the depositor DEP000000002 are the test's own.
inline std::vector<TTabsCase> TabsCases()
{
    using namespace Qt::Literals::StringLiterals;
    return {
        {kOrder84v1,
         {{u"DBEdit1", u"MS1234567891", u"depo_acc_c"},
          {u"DBEdit2", u"00000000000000001", u"sec_c"},
          {u"edPermitOperDa", u"1", u"permit_oper_da"},
          {u"edRuleCodeDa", u"R1", u"rule_code_da"},
          {u"edPermitOperNS", u"2", u"permit_oper_ns"},
          {u"edRuleCodeNS", u"R2", u"rule_code_ns"},
          {u"edPermitOper", u"0", u"permit_oper"}},
         u"Button1",
         u"edAccType",
         {u"S"_s, u"D"_s},
         {u"1:AT:S"_s, u"2:AT:D"_s}},
        {kOrder84v2,
         {{u"frmDepAccSec.ceAccount", u"MS1234567891", u"depo_acc_c"},
          {u"DBEdit2", u"00000000000000001", u"sec_c"},
          {u"edPermitOperNS", u"2", u"permit_oper_ns"},
          {u"edRuleCodeNS", u"R2", u"rule_code_ns"},
          {u"DBEdit3", u"Постановление 'суда'", u"based_on"},
          {u"DBEdit4", u"П-15", u"doc_no"},
          {u"edDealDate", u"01.02.2024", u"doc_date", nullptr, true},
          {u"edDocNoOff", u"П-1", u"doc_no_off"},
          {u"edDocDtOff", u"15.01.2024", u"doc_dt_off", nullptr, true}},
         u"Button3",
         u"edDeponent",
         {u"DEP000000002"_s},
         {u"1:DC:DEP000000002"_s}},
        {kOrder901,
         {{u"DBCodeEdit2", u"РЕШЕНИЕ ДЕПОНЕНТА", u"based_on"},
          {u"rgOpenSections", u"2", u"open_sections"}},
         u"btDeposits",
         u"edDeposit",
         {u"DEP000000002"_s},
         {u"1:DP:DEP000000002"_s}},
    };
}

// The block codes in the order a lookup lists them (the first is the default), the reasons,
// the account types D and T (S is the test's own), a section type and the basis of "90_1_1".
inline QStringList TabsDirectoryStatements()
{
    using namespace Qt::Literals::StringLiterals;
    return {
        u"insert into display_values (group_id, field_name, field_value, display_value, "
        "in_use) values ('permit_oper', 'permit_oper', '0', 'Не блокировать', 'Y')"_s,
        u"insert into display_values (group_id, field_name, field_value, display_value, "
        "in_use) values ('permit_oper', 'permit_oper', '1', 'Блокировать', 'Y')"_s,
        u"insert into display_values (group_id, field_name, field_value, display_value, "
        "in_use) values ('permit_oper', 'permit_oper', '2', 'Разблокировать', 'Y')"_s,
        u"insert into o_permit_oper (permit_oper, description) values "
        "('R1', 'Арест'), ('R2', 'Залог')"_s,
        u"insert into account_types (account_type, description) values "
        "('D', 'Депо'), ('T', 'Доверительный')"_s,
        u"insert into section_types (section_type, description) values ('01', 'Основной')"_s,
        u"insert into bases (base) values ('РЕШЕНИЕ ДЕПОНЕНТА')"_s,
    };
}

// Adds codes through the page's button and its list dialog, one line dialog per code, and
// closes the list with OK (or Cancel); listShown, when given, runs on the list before it
// closes. A line dialog that stays open fails the test with what the messages showed
// (refusal()).
inline void AddTabCodes(const TfrmEditOrder &editor, const QString &button,
                        const QString &lineInput, const QStringList &codes, bool accept,
                        const std::function<QString()> &refusal,
                        const std::function<void(QDialog &)> &listShown = {})
{
    using namespace Qt::Literals::StringLiterals;
    WhenModalShown([&](QDialog *list) {
        for (const QString &code : codes) {
            WhenModalShown([&](QDialog *line) {
                auto *edit = line->findChild<QLineEdit *>(lineInput);
                ASSERT_NE(edit, nullptr);
                edit->setFocus();
                QTest::keyClicks(edit, code);
                line->accept();
                if (line->isVisible()) {
                    ADD_FAILURE() << (refusal ? refusal() : QString()).toStdString();
                    line->reject();
                }
            });
            list->findChild<QPushButton *>(u"bt_Add"_s)->click();
        }
        if (listShown)
            listShown(*list);
        accept ? list->accept() : list->reject();
    });
    auto *pressed = editor.Views()->GetView(1)->findChild<QPushButton *>(button);
    ASSERT_NE(pressed, nullptr) << button.toStdString();
    pressed->click();
}

} // namespace tarn::test
