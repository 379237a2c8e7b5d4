// Orders 16/4 (version 1), 17/4 and 17/5 as a user makes them: created in the new-document
// dialog on their descriptors, filled through the page's controls, saved and reopened; the
// periodicity of 16/4 and the depositor lookups and defaults of the pledge deals.

#include "order_fill_tables.h"
#include "order_page_fixture.h"

#include <orders/edit_order.h>
#include <orders/pages/db_radio_group.h>
#include <orders/pages/order164_174_views.h>

#include <foundation/data/field.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <tests/support/test_databases.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/bcd_string_edit.h>

#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::TOrderCase;

// The fixture prepares the directories, CreateOn makes a document on a chosen descriptor, and
// FillSaveReopen gives the base class a callback that does the same for one table row. The tests
// either run that whole cycle or open an editor on a new document and drive its controls.
class Orders164174Test : public test::OrderPageTest
{
protected:
    void SetUp() override
    {
        OrderPageTest::SetUp();
        // The rest of the setup works through m_db, so it runs just when the base setup reports
        // ready.
        if (!m_ready)
            return;
        // The script call returns an error text, so an empty string means success; a failure ends
        // SetUp before the inserts.
        ASSERT_EQ(test::RunSchemaScript(m_db->db(), u"320_order164_174_rows.sql"_s), QString());
        AddParticipants({{u"DEP000000002"_s, u"Клиент"_s, true, true}});
        // FillSaveReopen later writes RU0001 and RU0002 into order_sec, so the codes in the two
        // places must agree.
        Exec(u"insert into securities (security_c, short_name, isactive) values "
             "('RU0001', 'Акция первая', 'Y'), ('RU0002', 'Акция вторая', 'Y')"_s);
        Exec(u"insert into currencies (currency_code, name) values ('USD', 'Доллар США'), "
             "('RUB', 'Рубль')"_s);
    }
    // The descriptor is activated before the order is created, because 16/4 exists on more than
    // one descriptor and the type alone does not choose the version. DEP000000001 becomes the
    // initiator.
    int CreateOn(int descriptor, const QString &orderType)
    {
        ActivateDescriptor(descriptor);
        return CreateOrderIn(orderType, u"DEP000000001"_s);
    }
    void FillSaveReopen(const TOrderCase &c)
    {
        OrderPageTest::FillSaveReopen(c, [this](const TOrderCase &made) {
            // The securities rows are keyed by the new id, so they go in after creation and before
            // the id is handed back for filling. A 'C' row and a 'D' row cover both lists; 16/4
            // has the body table order164 and skips them.
            const int docId = CreateOn(made.Descriptor, QString::fromUtf16(made.OrderType));
            // Both securities lists of a pledge deal are required.
            if (QString::fromUtf16(made.BodyTable) == u"order174"_s)
                Exec(u"insert into order_sec (doc_id, sec_dir, sec_code, quantity) values "
                     "(:d, 'C', 'RU0001', '10'), (:d, 'D', 'RU0002', '5')"_s,
                     {{u"d"_s, docId}});
            return docId;
        });
    }
};

TEST_P(Orders164174Test, CreatedFilledSavedAndReopenedAsEntered)
{
    // 17/4 and 17/5 share a body table and a set of entries and differ in descriptor and type.
    const std::vector<TOrderCase> cases = {
        {u"164_1", 24001, u"16/4", u"order164", test::Order164Entries()},
        {u"174_1", 24003, u"17/4", u"order174", test::Order174Entries()},
        {u"175_1", 24004, u"17/5", u"order174", test::Order174Entries()},
    };
    for (const TOrderCase &c : cases)
        FillSaveReopen(c);
}

// With Q chosen, 250 is entered; D then disables the field and its label and empties payment_su.
// Going back to Q gives an enabled but empty field, so the old 250 is not restored.
TEST_P(Orders164174Test, DailyPaymentsTakeNoAmountAndNoMinusIsTyped)
{
    const int docId = CreateOn(24001, u"16/4"_s);
    ASSERT_GT(docId, 0);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    auto *page = qobject_cast<TfrmOrder164View *>(&Page(*editor));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->rgPeriod()->Value(), u"Q"_s); // a new document's default
    TDBBCDStringEdit *amount = page->edPayment_su();
    Type(*amount, u"250"_s);
    Leave(*amount);
    // End puts the caret behind the digits, so a minus that got through would show as 250-.
    QTest::keyClick(amount, Qt::Key_End);
    QTest::keyClick(amount, '-');
    EXPECT_EQ(amount->text(), u"250"_s);

    page->rgPeriod()->Button(u"D"_s)->click();
    EXPECT_FALSE(amount->isEnabled());
    EXPECT_FALSE(Control<QLabel>(*editor, u"lbPayment_su"_s)->isEnabled());
    EXPECT_EQ(page->FieldText(u"payment_su"_s), QString());
    page->rgPeriod()->Button(u"Q"_s)->click();
    EXPECT_TRUE(amount->isEnabled());
    EXPECT_EQ(amount->text(), QString());
}

TEST_P(Orders164174Test, PledgeDealsListDepositorsByReceiverAndFillThePledgeDepositor)
{
    // This own code is also the receiver of the second case, the one that expects the clients
    // list.
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
    const int docId = CreateOn(24003, u"17/4"_s);
    ASSERT_GT(docId, 0);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    auto *page = qobject_cast<TfrmOrder174BaseView *>(&Page(*editor));
    ASSERT_NE(page, nullptr);
    // 17/4 fills the pledge depositor with the initiator when the page is shown.
    EXPECT_EQ(page->FieldText(u"deponent3"_s), u"DEP000000001"_s);

    struct Case
    {
        const char16_t *receiver;
        const char16_t *sql;
        const char16_t *caption;
    };
    // There is one receiver for each outcome. The last follows two that set a query, so its empty
    // strings also prove that the previous list is dropped.
    const Case cases[] = {
        {u"QVT000000000", u"select person_code, short_name from q_deponents", u"Депоненты"},
        {u"DEP000000001", u"select person_code, short_name from q_clients",
         u"Клиенты и инвесторы"},
        {u"DEP000000002", u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.receiver).toStdString());
        page->Params()->SetStr(u"Receiver"_s, QString::fromUtf16(c.receiver));
        // Activate comes after the parameter change, so the lookups are read as the page sets them
        // for the new receiver.
        page->Activate();
        for (int side = 1; side <= 3; ++side) {
            EXPECT_EQ(page->CEDeponent(side)->GetSQLText(), QString::fromUtf16(c.sql));
            EXPECT_EQ(page->CEDeponent(side)->CaptionDialog(), QString::fromUtf16(c.caption));
        }
    }

    // 17/5 fills it with the counterparty chosen.
    const int other = CreateOn(24004, u"17/5"_s);
    ASSERT_GT(other, 0);
    const std::unique_ptr<TfrmEditOrder> editor175 = OpenEditor(other);
    auto *page175 = qobject_cast<TfrmOrder174BaseView *>(&Page(*editor175));
    ASSERT_NE(page175, nullptr);
    EXPECT_EQ(page175->FieldText(u"deponent3"_s), QString());
    // The code is one added in SetUp. Unlike 17/4, deponent3 starts empty here and is read again
    // only after the counterparty field has been left.
    Type(*page175->CEKontrAgent(), u"DEP000000002"_s);
    Leave(*page175->CEKontrAgent());
    EXPECT_EQ(page175->FieldText(u"deponent3"_s), u"DEP000000002"_s);
}

// Each test above runs once on SQLite and once on PostgreSQL, so the SQL in this fixture has to
// suit both.
INSTANTIATE_TEST_SUITE_P(BothKinds, Orders164174Test,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
