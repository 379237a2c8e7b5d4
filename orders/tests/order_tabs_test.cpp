// The tabbed order pages as a user makes them: order 84 in both versions and "90_1_1", created
// in the new-document dialog, filled through their controls and their code lists, saved and
// reopened; the block codes' defaults and rules, and what "90_1_1" keeps of its depositories.

#include "order_page_fixture.h"
#include "order_tabs_fill_table.h"

#include <orders/edit_order.h>
#include <orders/order_body_table.h>
#include <orders/pages/db_radio_group.h>
#include <orders/pages/order_tabs_views.h>

#include <foundation/data/field.h>
#include <foundation/dm/transaction.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>
#include <ui/tests/modal_dialog.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::TOrderEntry;

using test::kOrder84v1;
using test::kOrder84v2;
using test::kOrder901;
using test::TTabsPage;

// Fixture for the tabbed pages. It adds the accounts, depositors and directory codes that the
// tests type, and wraps the steps they share: creating an order on a chosen version, adding codes
// through the dialogs and reading the stored codes back.
class OrderTabsTest : public test::OrderPageTest
{
protected:
    // Set in the constructor because GoogleTest calls SetUp() after it, so the base setup already
    // sees the choice.
    OrderTabsTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        OrderPageTest::SetUp();
        // Without a ready database the inserts below would have nothing to run against.
        if (!m_ready)
            return;
        // This depositor is the code typed into the lists of "84_2" and "90_1_1". It is a
        // different one from DEP000000001, for whom the orders are created.
        AddParticipants({{u"DEP000000002"_s, u"Второй депонент"_s, true, false}});
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('DEP000000001', 'S', 'MS1234567891')"_s);
        // Type S is added here and D and T come from the directory statements. Together they are
        // the three account types the tests type in.
        Exec(u"insert into account_types (account_type, description) values "
             "('S', 'Собственный')"_s);
        for (const QString &statement : test::TabsDirectoryStatements())
            Exec(statement);
    }

    // Creates an order that opens on the given page and returns its document id, which callers
    // check to be above 0. Both versions of order 84 share the type "84", so the descriptor (26081
    // or 26082) has to be activated before the order is created.
    int CreateOn(const TTabsPage &page)
    {
        ActivateDescriptor(page.Descriptor);
        return CreateOrderIn(QString::fromUtf16(page.OrderType), u"DEP000000001"_s);
    }
    static TfrmBaseOrderTabsView &TabsPage(const TfrmEditOrder &editor)
    {
        // A cast to a reference throws std::bad_cast when the page is not of this family, so a
        // wrong page fails the test at once instead of giving a null pointer.
        return dynamic_cast<TfrmBaseOrderTabsView &>(Page(editor));
    }
    // Adds codes through the page's button and the list dialog, one line dialog per code, and
    // closes the list with OK (or Cancel).
    void AddCodes(const TfrmEditOrder &editor, const QString &button, const QString &lineInput,
                  const QStringList &codes, bool accept = true, const QString &shot = {})
    {
        // Both callbacks capture by reference, the second one a parameter of this method, so they
        // must not outlive the call.
        test::AddTabCodes(
            editor, button, lineInput, codes, accept,
            [this] { return (*m_messages)->Shown().join(u'|'); },
            [&shot](QDialog &list) {
                // The picture is taken after the codes are added and before the list closes, so it
                // shows the filled list.
                if (!shot.isEmpty()) {
                    EXPECT_TRUE(
                        test::TShotFolder::HasContent(test::TShotFolder().Save(list, shot)));
                }
            });
    }
    // The stored code lists of the document as "id:type:value" in id order.
    QStringList StoredTabs(int docId) const
    {
        // Reads one row per query by moving the offset: a count of 2 gives queries with n = 0 and
        // n = 1. The order by tab_id is what keeps the offsets pointing at successive rows. A
        // document without codes gives an empty list.
        QStringList rows;
        const int count =
            Value(u"select count(*) from o84_tabs where doc_id = :d"_s, {{u"d"_s, docId}}).toInt();
        for (int i = 0; i < count; ++i)
            rows << Value(u"select cast(tab_id as varchar(10)) || ':' || tab_type || ':' || "
                          "tab_value from o84_tabs where doc_id = :d order by tab_id "
                          "limit 1 offset :n"_s,
                          {{u"d"_s, docId}, {u"n"_s, i}})
                        .toString();
        return rows;
    }
    // Writes the row directly, past the pages and dialogs, so a test can start from a document
    // that already has codes. The caller picks the id and must not repeat one it has used for the
    // document.
    void AddStoredTab(int docId, int tabId, const QString &type, const QString &value)
    {
        Exec(u"insert into o84_tabs (doc_id, tab_id, tab_type, tab_value) "
             "values (:d, :id, :t, :v)"_s,
             {{u"d"_s, docId}, {u"id"_s, tabId}, {u"t"_s, type}, {u"v"_s, value}});
    }
    // Leaves the editor shown. The posted events are delivered first so that pending layout work
    // is done before the picture is taken.
    static void Shoot(TfrmEditOrder &editor, const QString &name)
    {
        editor.show();
        QApplication::sendPostedEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(editor, name)));
    }
};

// Runs each table entry through the whole path: create, fill, check, save, compare with the
// database, reopen and compare with the controls.
TEST_P(OrderTabsTest, EveryPageIsFilledWithItsListsSavedAndReopened)
{
    for (const test::TTabsCase &c : test::TabsCases()) {
        const QString uid = QString::fromUtf16(c.Page.Uid);
        SCOPED_TRACE(uid.toStdString());
        const QString table = QString::fromUtf16(c.Page.BodyTable);
        const int docId = CreateOn(c.Page);
        ASSERT_GT(docId, 0);
        {
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            // Confirms that activating the descriptor led to the intended version before anything
            // is typed.
            ASSERT_EQ(Page(*editor).EditorUID(), uid);
            // The order of the entries matters: a reason's edit is disabled until its block code
            // takes a reason, so "edPermitOperNS" with "2" has to come before "edRuleCodeNS" with
            // "R2".
            for (const TOrderEntry &entry : c.Entries)
                Enter(*editor, entry);
            AddCodes(*editor, QString::fromUtf16(c.Button), QString::fromUtf16(c.LineInput),
                     c.Codes, true, u"tabs_"_s + uid);
            EXPECT_TRUE(editor->IsModified());
            Shoot(*editor, u"order_"_s + uid);
            // The checks run before the save, so a broken rule is reported by its own text and not
            // just as a failed save.
            const QStringList errors = CheckTexts(Page(*editor));
            ASSERT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
            // The block ends after the save and destroys the editor, so what follows is read from
            // the database and a new editor, not from the state of the old one.
            ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
        }
        // Stored values are compared in the form they were typed. IsDate marks the columns that
        // need converting, such as doc_date typed as "01.02.2024".
        for (const TOrderEntry &entry : c.Entries) {
            EXPECT_EQ(Stored(docId, table, QString::fromUtf16(entry.Column), entry.IsDate),
                      QString::fromUtf16(entry.Typed))
                << QString::fromUtf16(entry.Column).toStdString();
        }
        EXPECT_EQ(StoredTabs(docId), c.StoredTabs);
        const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
        for (const TOrderEntry &entry : c.Entries)
            EXPECT_EQ(Shown(*reopened, entry), QString::fromUtf16(entry.Typed))
                << QString::fromUtf16(entry.Control).toStdString();
        // Loading and displaying the document must not count as a change.
        EXPECT_FALSE(reopened->IsModified());
    }
}

// Covers the defaults of a new document and the numbering of its codes, then the two ways of
// dropping codes: cancelling the document and cancelling the list dialog.
TEST_P(OrderTabsTest, ANew84TakesTheFirstBlockCodeThriceAndNumbersItsAccountTypes)
{
    const int docId = CreateOn(kOrder84v1);
    ASSERT_GT(docId, 0);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    // "0" is the first block code in the directory, and each of the three fields takes it without
    // any input.
    for (const QString &field : {u"permit_oper_da"_s, u"permit_oper_ns"_s, u"permit_oper"_s})
        EXPECT_EQ(Page(*editor).FieldText(field), u"0"_s) << field.toStdString();
    EXPECT_EQ(Control<QLineEdit>(*editor, u"edPermitOperDaName"_s)->text(), u"Не блокировать"_s);
    // The table of codes stays closed until a list is opened; creating and opening the document
    // does not touch it.
    EXPECT_FALSE(TabsPage(*editor).tblTabs()->Active());

    // Ids follow the order of entry, so S, D, T are stored as 1, 2, 3.
    AddCodes(*editor, u"Button1"_s, u"edAccType"_s, {u"S"_s, u"D"_s, u"T"_s});
    ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    EXPECT_EQ(StoredTabs(docId), (QStringList{u"1:AT:S"_s, u"2:AT:D"_s, u"3:AT:T"_s}));

    // Codes added and then cancelled with the document leave the stored lists as they were;
    // so does a list dialog closed with Cancel.
    AddCodes(*editor, u"Button2"_s, u"edSecType"_s, {u"01"_s});
    // T is already stored, so if the cancel below failed to drop this line, the comparison at the
    // end would show an extra code.
    AddCodes(*editor, u"Button1"_s, u"edAccType"_s, {u"T"_s});
    EXPECT_TRUE(editor->IsModified());
    // One cancel has to drop the pending lines of both lists, the section type and the account
    // type.
    Page(*editor).Cancel();
    EXPECT_FALSE(TabsPage(*editor).tblTabs()->HasPendingChanges());
    // Here the line dialog is accepted but the list is closed with Cancel, which has to discard
    // the line with it.
    AddCodes(*editor, u"Button1"_s, u"edAccType"_s, {u"T"_s}, false);
    // The save has no codes left to write but must still succeed and leave the stored rows alone.
    ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    EXPECT_EQ(StoredTabs(docId), (QStringList{u"1:AT:S"_s, u"2:AT:D"_s, u"3:AT:T"_s}));
}

// Follows the block codes of version 2 through their rules: "1" and "2" take a reason, "2" also
// requires the number and date of the lifted block, and "0" takes no reason.
TEST_P(OrderTabsTest, Version2RequiresTheLiftedBlocksBasisAndTheFirstEmptyReason)
{
    const int docId = CreateOn(kOrder84v2);
    ASSERT_GT(docId, 0);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        Enter(*editor, {u"frmDepAccSec.ceAccount", u"MS1234567891", u"depo_acc_c"});
        auto *reasonNs = Control<QLineEdit>(*editor, u"edRuleCodeNS"_s);
        EXPECT_FALSE(reasonNs->isEnabled());
        // Block code "2" for new sections with its reason given: the lifted block's number and
        // date are the two errors.
        Enter(*editor, {u"edPermitOperNS", u"2", u"permit_oper_ns"});
        EXPECT_TRUE(reasonNs->isEnabled());
        Enter(*editor, {u"edRuleCodeNS", u"R2", u"rule_code_ns"});
        // Each text starts with its level, here 2. The reason R2 is already given, so it does not
        // appear among the errors.
        EXPECT_EQ(CheckTexts(Page(*editor)),
                  (QStringList{u"2 Обязательное поле 'Номер основания снимаемой блокировки' "
                               "должно быть заполнено"_s,
                               u"2 Обязательное поле 'Дата основания снимаемой блокировки' "
                               "должно быть заполнено"_s}));
        // Two codes that take a reason without one: only the first empty reason is reported.
        Enter(*editor, {u"edDocNoOff", u"П-1", u"doc_no_off"});
        Enter(*editor, {u"edDocDtOff", u"15.01.2024", u"doc_dt_off", nullptr, true});
        Enter(*editor, {u"edPermitOperDa", u"1", u"permit_oper_da"});
        Enter(*editor, {u"edPermitOper", u"1", u"permit_oper"});
        EXPECT_EQ(CheckTexts(Page(*editor)),
                  (QStringList{u"2 Обязательное поле 'Причина блокировки' должно быть "
                               "заполнено"_s}));
        // Both blocks with code "1" need a reason before the save, although the check named one of
        // them. Filling this one alone would leave "edRuleCode" as the next empty reason.
        Enter(*editor, {u"edRuleCodeDa", u"R1", u"rule_code_da"});
        Enter(*editor, {u"edRuleCode", u"R1", u"rule_code"});
        ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    }
    EXPECT_EQ(Stored(docId, u"order84"_s, u"rule_code_ns"_s), u"R2"_s);

    // A code other than "1" or "2" on a stored document clears its saved reason and disables
    // the reason's edit.
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    Shoot(*editor, u"order_84_2_rules"_s);
    // Goes from "2" with the saved reason R2 to "0", the case where an old reason could be left
    // behind.
    Enter(*editor, {u"edPermitOperNS", u"0", u"permit_oper_ns"});
    EXPECT_FALSE(Control<QLineEdit>(*editor, u"edRuleCodeNS"_s)->isEnabled());
    // The field is emptied as soon as the code changes, before any save.
    EXPECT_EQ(Page(*editor).FieldText(u"rule_code_ns"_s), QString());
    EXPECT_EQ(CheckTexts(Page(*editor)), QStringList());
    ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    EXPECT_EQ(Stored(docId, u"order84"_s, u"rule_code_ns"_s), QString());
    // The reason of another block keeps its value, so the clearing is limited to the block whose
    // code changed.
    EXPECT_EQ(Stored(docId, u"order84"_s, u"rule_code_da"_s), u"R1"_s);
}

// Enter in a box of the shown editor confirms the box and presses none of the page's buttons:
// the list of account types stays shut.
TEST_P(OrderTabsTest, EnterInABoxOfTheShownEditorPressesNoPageButton)
{
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(kOrder84v2));
    editor->show();
    QString opened;
    // A dialog opened by the key press would run its own event loop and hold up the test. The
    // timer fires inside that loop, notes the dialog's class and closes it, so the test fails with
    // a name instead of hanging.
    QTimer::singleShot(0, editor.get(), [&opened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    auto *box = Control<QLineEdit>(*editor, u"edPermitOperNS"_s);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    // When no dialog opened, the timer is still waiting. It fires here, finds no modal window and
    // leaves the string empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
}

TEST_P(OrderTabsTest, Order901ShowsDepositoriesForSubDepositoriesOnlyAndDropsThemOtherwise)
{
    const int docId = CreateOn(kOrder901);
    ASSERT_GT(docId, 0);
    // A DP row and an AT row are stored beforehand, so the test can tell dropping the depositories
    // from dropping all codes.
    AddStoredTab(docId, 1, u"DP"_s, u"DEP000000002"_s);
    AddStoredTab(docId, 2, u"AT"_s, u"S"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        auto *group = Control<TDBRadioGroup>(*editor, u"rgOpenSections"_s);
        auto *deposits = Control<QPushButton>(*editor, u"btDeposits"_s);
        EXPECT_EQ(group->Value(), u"3"_s);
        // isVisible() is false for a child of a window that is not shown, so without this the
        // check that the button is hidden would prove nothing.
        editor->show();
        EXPECT_FALSE(deposits->isVisible());
        group->Button(u"2"_s)->click();
        EXPECT_TRUE(deposits->isVisible());
        // "Субдепозитарии" kept and no list opened: the body row only.
        ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
        // Saving with choice "2" did not need the table of codes, and both rows stay.
        EXPECT_FALSE(TabsPage(*editor).tblTabs()->Active());
        EXPECT_EQ(StoredTabs(docId), (QStringList{u"1:DP:DEP000000002"_s, u"2:AT:S"_s}));
        // Another choice, no list opened in this session: the depositories go all the same.
        group->Button(u"1"_s)->click();
        EXPECT_FALSE(deposits->isVisible());
        Shoot(*editor, u"order_90_1_1_choice"_s);
        ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    }
    EXPECT_EQ(Stored(docId, u"order901"_s, u"open_sections"_s), u"1"_s);
    // The AT row keeps its id 2; the rows left are not renumbered.
    EXPECT_EQ(StoredTabs(docId), (QStringList{u"2:AT:S"_s}));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, OrderTabsTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
