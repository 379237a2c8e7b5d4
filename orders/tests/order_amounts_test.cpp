// The money fields of the order pages as a clerk types into them, on both databases: a digit
// past the bounds the order's rules give is refused as it is typed, an amount put in whole with
// more decimals than the field keeps is refused (in words when it stays in the edit until the
// clerk leaves it), and the largest amount the rules allow is stored exactly and shown again.
// One row per order type, its versions' page families among them.

#include "order_page_fixture.h"
#include "registrar_fill_table.h"
#include "test_list_frame.h"

#include <orders/edit_order.h>
#include <orders/order_view_list.h>

#include <foundation/dm/transaction.h>
#include <tests/support/widget_shot.h>
#include <ui/edits/bcd_string_edit.h>

#include <QApplication>
#include <QScrollArea>
#include <QTest>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

struct TAmountField
{
    const char16_t *Page; // the page that holds the edit
    int Descriptor;
    const char16_t *OrderType;
    const char16_t *Edit;
    const char16_t *Table; // constants of the test
    const char16_t *Column;
    int IntDigits;
    int Decimals;
};

// What the order pages' rules allow: "Сумма (цена) сделки" and "Сумма платежа" at most
// 9999999999999.99, the deal questionnaire's credit likewise and its rate 12 digits with 3
// decimals.
constexpr TAmountField kAmountFields[] = {
    {u"35_1", 22011, u"35", u"edSEC_PRICE", u"order35", u"sec_price", 13, 2},
    {u"351_3", 22023, u"35/1", u"edSEC_PRICE", u"order35", u"sec_price", 13, 2},
    {u"37_4", 26034, u"37", u"edSEC_PRICE", u"order35", u"sec_price", 13, 2},
    {u"35_5", 26015, u"35", u"edSEC_PRICE", u"order35", u"sec_price", 13, 2},
    {u"36_2", 22042, u"36", u"edSEC_PRICE", u"order36", u"sec_price", 13, 2},
    {u"381_1", 22061, u"38/1", u"edSEC_PRICE", u"order36", u"sec_price", 13, 2},
    {u"36_4", 26044, u"36", u"edSEC_PRICE", u"order36", u"sec_price", 13, 2},
    {u"38_5", 26055, u"38", u"edSEC_PRICE", u"order36", u"sec_price", 13, 2},
    {u"164_1", 24001, u"16/4", u"edPayment_su", u"order164", u"payment_su", 13, 2},
    {u"164_2", 24002, u"16/4", u"edPayment_su", u"order164", u"payment_su", 13, 2},
    {u"170_1", 25101, u"17/0", u"DBSum", u"order170", u"pay_sum", 13, 2},
    {u"1720_4", 25204, u"17/20", u"DBSum", u"order170", u"pay_sum", 13, 2},
    {u"162_4", 25624, u"16/2", u"DBSum", u"order170", u"pay_sum", 13, 2},
    {u"ANK_DEAL_1", 25164, u"17/6", u"edSUM_CREDIT", u"order170", u"sum_credit", 13, 2},
    {u"ANK_DEAL_1", 25164, u"17/6", u"edRATE_CREDI", u"order170", u"rate_credi", 12, 3},
};

} // namespace

class OrderAmountsTest : public test::OrderPageTest
{
protected:
    OrderAmountsTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        AddClientAccountAndSecurity();
        Exec(u"insert into currencies (currency_code, name) values ('RUB', 'Рубль')"_s);
        for (const QStringList &statements :
             {test::RegistrarDirectoryStatements(), test::RegistrarV4DirectoryStatements()}) {
            for (const QString &statement : statements)
                Exec(statement);
        }
        Exec(u"insert into o_add_percent (add_percent, description) values "
             "('1', 'Начисляются'), ('2', 'Не начисляются')"_s);
        Exec(u"insert into o_state_deal (state_deal, description) values "
             "('1', 'Первая часть'), ('2', 'Вторая часть')"_s);
    }

    int CreateOn(const TAmountField &field)
    {
        ActivateDescriptor(field.Descriptor);
        return CreateOrderIn(QString::fromUtf16(field.OrderType), u"DEP000000001"_s);
    }
    static TfrmBaseOrderView &PageOf(const TfrmEditOrder &editor, const TAmountField &field)
    {
        return editor.Views()->ViewByUID(QString::fromUtf16(field.Page));
    }
    static TDBBCDStringEdit &EditOf(const TfrmEditOrder &editor, const TAmountField &field)
    {
        auto *edit =
            PageOf(editor, field).findChild<TDBBCDStringEdit *>(QString::fromUtf16(field.Edit));
        Q_ASSERT(edit);
        return *edit;
    }
    // Writes every page as the editor's save does, without the checks an unfinished order
    // fails (their list would wait for the clerk).
    static void WritePages(const TfrmEditOrder &editor)
    {
        {
            TTransactionScope transaction;
            for (TfrmBaseOrderView *page : *editor.Views())
                page->Save();
            transaction.Commit();
        }
        for (TfrmBaseOrderView *page : *editor.Views())
            page->SaveCommitted();
    }
    // The column as stored, its exact decimals as text; a constant of the test.
    QString StoredAmount(int docId, const TAmountField &field) const
    {
        const QString sql = u"select cast(%1 as varchar(40)) from %2 where doc_id = :d"_s.arg(
            QString::fromUtf16(field.Column), QString::fromUtf16(field.Table));
        return Value(sql, {{u"d"_s, docId}}).toString();
    }

    test::TTestListFrame::TInstalled m_lists;
};

TEST_P(OrderAmountsTest, EveryMoneyFieldKeepsWhatItsRulesAllowAndRefusesTheRest)
{
    const test::TShotFolder shots;
    for (const TAmountField &field : kAmountFields) {
        const QString name = QString::fromUtf16(field.Page) + u'/' + QString::fromUtf16(field.Edit);
        SCOPED_TRACE(name.toStdString());
        const QString integers(field.IntDigits, u'9');
        const QString largest = integers + u',' + QString(field.Decimals, u'9');
        const int docId = CreateOn(field);
        ASSERT_GT(docId, 0);
        {
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            editor->ShowPage(PageOf(*editor, field).PageIndex());
            editor->show();
            TDBBCDStringEdit &edit = EditOf(*editor, field);
            ASSERT_TRUE(edit.isEnabled() && !edit.isReadOnly());
            edit.setFocus();

            // Typed: the digit past each bound does not go in.
            QTest::keyClicks(&edit, QString(field.IntDigits + 1, u'9'));
            EXPECT_EQ(edit.text(), integers);
            QTest::keyClicks(&edit, u","_s + QString(field.Decimals + 1, u'9'));
            EXPECT_EQ(edit.text(), largest);
            Leave(edit);

            // Put in whole, as a paste does: never rounded to the field's decimals.
            const qsizetype shown = (*m_messages)->Shown().size();
            edit.setFocus();
            edit.selectAll();
            edit.insert(u"1,"_s + QString(field.Decimals + 3, u'7'));
            const bool held = edit.text() != largest;
            Leave(edit);
            EXPECT_EQ(edit.text(), largest);
            if (held) {
                ASSERT_EQ((*m_messages)->Shown().size(), shown + 1);
                EXPECT_EQ((*m_messages)->Shown().last(),
                          u"Введено слишком много знаков после запятой (максимальное количество "
                          u"знаков - %1)"_s.arg(field.Decimals));
            } else {
                EXPECT_EQ((*m_messages)->Shown().size(), shown);
            }
            // The picture shows the amount, however far down its page.
            for (QWidget *up = edit.parentWidget(); up; up = up->parentWidget()) {
                if (auto *scrolled = qobject_cast<QScrollArea *>(up))
                    scrolled->ensureWidgetVisible(&edit);
            }
            QApplication::sendPostedEvents();
            EXPECT_TRUE(test::TShotFolder::HasContent(
                shots.Save(*editor, u"amount_"_s + QString(name).replace(u'/', u'_'))));
            WritePages(*editor);
        }
        EXPECT_EQ(StoredAmount(docId, field), QString(largest).replace(u',', u'.'));
        const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
        EXPECT_EQ(EditOf(*reopened, field).text(), largest);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, OrderAmountsTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
