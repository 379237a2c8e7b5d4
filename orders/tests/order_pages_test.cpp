// The page framework: the registry, the rules of order_checks and the page list of a document.

#include "order_test_pages.h"

#include <orders/edit_order.h>
#include <orders/page_not_found_view.h>

#include <foundation/settings/param_store.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using test::TTestBodyPage;
using test::TTestHeadPage;
using test::TTestRefusingPage;

// A uid belongs to the class registered first, whatever the letter case: a later class under the
// same uid is refused and reported. Here "10_1" stays with TTestHeadPage, and "AB_1" is refused
// because "ab_1" is taken.
TEST(OrderEditorFactory, KeepsTheFirstClassOfAUidInAnyCaseAndWarnsOnce)
{
    test::ScopedScriptedMessages messages;
    TOrderEditorFactory factory;
    factory.RegisterView<TTestHeadPage>(u"10_1"_s);
    factory.RegisterView<TTestBodyPage>(u"10_1"_s);
    factory.RegisterView<TTestRefusingPage>(u"ab_1"_s);
    factory.RegisterView<TTestBodyPage>(u"AB_1"_s);

    EXPECT_EQ(factory.Find(u"10_1"_s)->ClassName, u"TTestHeadPage"_s);
    EXPECT_EQ(factory.Find(u"Ab_1"_s)->ClassName, u"TTestRefusingPage"_s);
    EXPECT_EQ(factory.Find(u"10_2"_s), nullptr);
    // The list keeps the spelling of the first registration, so "AB_1" neither adds an entry nor
    // changes "ab_1".
    EXPECT_EQ(factory.UIDs(), (QStringList{u"10_1"_s, u"ab_1"_s}));
    // Four registrations with two uids taken twice give two messages. The lookups above add none,
    // not even the one for the unknown "10_2".
    ASSERT_EQ(messages->Shown().size(), 2);
    EXPECT_EQ(messages->Shown().front(),
              u"Попытка двойной регистрации OrderView с UID = 10_1\rНовый класс TTestBodyPage, "
              "ранее зарегистрированный TTestHeadPage"_s);
}

class OrderPagesTest : public test::OrderEditingTest
{
};

TEST_P(OrderPagesTest, PagesFollowOrderViewsAndAnUnregisteredUidGivesTheNotFoundPage)
{
    // The empty page list keeps AddOrder() from writing order_views rows, which leaves the
    // descriptor free for the rows below.
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {});
    // Rows written out of page order.
    const int desc = Descriptor(u"10"_s);
    // Page numbers 3, 1, 2 must come out as the tabs T_head, X_9, T_body. No class is registered
    // for X_9.
    for (const auto &[uid, number] : {std::pair{u"T_body"_s, 3}, {u"T_head"_s, 1}, {u"X_9"_s, 2}})
        Exec(u"insert into order_views (order_desc_id, editor_uid, page_number) "
             "values (:od, :uid, :n)"_s,
             {{u"od"_s, desc}, {u"uid"_s, uid}, {u"n"_s, number}});

    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    const auto *tabs = editor.findChild<QTabWidget *>(u"PageControl1"_s);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), u"Рег. форма"_s);
    // With no page class to supply a caption, the tab shows the uid itself.
    EXPECT_EQ(tabs->tabText(1), u"X_9"_s);
    EXPECT_EQ(tabs->tabText(2), u"Договор"_s);
    const auto *missing = qobject_cast<TfrmPageNotFoundView *>(editor.Views()->GetView(1));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->findChild<QLabel *>(u"lbError"_s)->text(),
              u"Программная ошибка: закладка «X_9» недоступна"_s);
    // PageIndex() counts from 0 by tab position, so page_number 1 becomes index 0. The not-found
    // page takes its place in the count like the others.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(editor.Views()->GetView(i)->PageIndex(), i);
    editor.show();
    EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(editor, u"order_editor"_s)));
    tabs->findChild<QTabBar *>()->setCurrentIndex(1);
    QApplication::sendPostedEvents(); // the new tab's layout
    EXPECT_TRUE(test::TShotFolder::HasContent(
        test::TShotFolder().Save(editor, u"order_editor_missing_page"_s)));

    // The document still saves around the missing page.
    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-77"_s);
    EXPECT_TRUE(editor.Save(true));
    EXPECT_EQ(Value(u"select contr_d_id from orders where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"N-77"_s));
    // One save leaves one CHANGE row, although the editor holds three pages.
    EXPECT_EQ(ChangeRows(docId), 1);
}

// Every case starts from values that satisfy all three rules and then changes one field, so a case
// yields one result at most and that result can be pinned to its rule.
TEST_P(OrderPagesTest, RulesGiveTheirMessagesLevelsAndPage)
{
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {});
    const int desc = Descriptor(u"10"_s);
    // The rules differ in how they leave the length out: 0 for contr_d_id and null for contrag_c.
    // Neither limits the length, since "N-1" and "A-1(2)" pass, while deposit_c must have 12
    // characters.
    Exec(u"insert into order_checks (order_desc_id, variant, field_name, required, length, "
         "caption, check_type) values (:od, '1', 'contr_d_id', 'Y', 0, 'Исходящий №', null), "
         "(:od2, '1', 'deposit_c', 'N', 12, 'Получатель', null), "
         "(:od3, '1', 'contrag_c', 'N', null, 'Инициатор', 'R')"_s,
         {{u"od"_s, desc}, {u"od2"_s, desc}, {u"od3"_s, desc}});
    // The page runs without an editor here, so the test itself hands over the descriptor that the
    // rules are stored under, and does so before Open().
    auto params = std::make_unique<TParamStore>();
    params->SetInt(u"OrderDescID"_s, desc);
    TTestHeadPage page(nullptr);
    page.SetOwnParams(std::move(params));
    // An index other than 0 shows that results carry the page's own index and not a default.
    page.SetPageIndex(2);
    page.Open(docId);

    struct Case
    {
        const char *name;
        const char16_t *field;
        const char16_t *value;
        bool paintedBack;
        const char16_t *control; // of the one result; null: none
        quint8 level;
        const char16_t *text;
    };
    // "QVT00000000" has 11 characters against the required 12 and gives level 1, while an empty
    // value is not measured at all. The Latin rule refuses a space as well as Cyrillic, although
    // its message speaks of Russian letters, and it accepts digits, a hyphen and brackets.
    const Case cases[] = {
        {"required empty", u"contr_d_id", u"", false, u"ed_contr_d_id", 2,
         u"Обязательное поле \"Исходящий №\" должно быть заполнено"},
        {"required painted back", u"contr_d_id", u"", true, nullptr, 0, nullptr},
        {"length differs", u"deposit_c", u"QVT00000000", false, u"ed_deposit_c", 1,
         u"В поле \"Получатель\" должно быть значение длиной 12 символов"},
        {"length of an empty field", u"deposit_c", u"", false, nullptr, 0, nullptr},
        {"Latin rule, a space", u"contrag_c", u"DEP 1", false, u"ed_contrag_c", 2,
         u"В поле \"Инициатор\" не должно содержаться русских символов"},
        {"Latin rule, Cyrillic", u"contrag_c", u"DEPЖ1", false, u"ed_contrag_c", 2,
         u"В поле \"Инициатор\" не должно содержаться русских символов"},
        {"Latin rule passes", u"contrag_c", u"A-1(2)", false, nullptr, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page.SetField(u"contr_d_id"_s, u"N-1"_s);
        page.SetField(u"deposit_c"_s, u"QVT000000000"_s);
        page.SetField(u"contrag_c"_s, u"DEP000000001"_s);
        page.SetField(QString::fromUtf16(c.field), QString::fromUtf16(c.value));
        // One page serves all cases, so the marks have to be set or cleared on each pass. With the
        // marks cleared, an empty required field gives no error, so the required rule depends on
        // them.
        if (c.paintedBack)
            page.ClearRequiredMarks();
        else
            page.MarkRequiredFields(u"1"_s);
        // The checker is shared, and the counts below are per case, so each pass has to begin a
        // new check before the page adds its results.
        SyntaxChecker().BeginCheck(nullptr);
        // The page returns the level of its result, or 0 when it has none.
        EXPECT_EQ(page.SyntaxCheck(docId), c.level);
        const TListError &results = SyntaxChecker().Results();
        if (!c.control) {
            EXPECT_EQ(results.Count(), 0);
            continue;
        }
        ASSERT_EQ(results.Count(), 1);
        const TRecError &error = results.GetItem(0);
        EXPECT_EQ(error.Level, c.level);
        EXPECT_EQ(error.Text, QString::fromUtf16(c.text));
        EXPECT_EQ(error.PageIndex, 2);
        ASSERT_NE(error.Control, nullptr);
        EXPECT_EQ(error.Control->objectName(), QString::fromUtf16(c.control));
    }
    SyntaxChecker().EndCheck();
}

// Finding no rules for one variant must not be remembered as an answer for the next one.
TEST_P(OrderPagesTest, AVariantCheckedAfterAnotherWithoutRulesStillRunsItsRules)
{
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {});
    const int desc = Descriptor(u"10"_s);
    // The single rule belongs to variant "2", so the first check below has nothing to apply.
    Exec(u"insert into order_checks (order_desc_id, variant, field_name, required, caption) "
         "values (:od, '2', 'contr_d_id', 'Y', 'Исходящий №')"_s,
         {{u"od"_s, desc}});
    auto params = std::make_unique<TParamStore>();
    params->SetInt(u"OrderDescID"_s, desc);
    TTestHeadPage page(nullptr);
    page.SetOwnParams(std::move(params));
    page.Open(docId);
    page.SetField(u"contr_d_id"_s, QString());

    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_EQ(page.SyntaxCheck(docId), 0); // variant "1" has no rule
    // The same page object moves on to variant "2". If it had kept the empty rule set of the first
    // check, the result would again be 0 and not 2.
    page.MarkRequiredFields(u"2"_s);
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_EQ(page.SyntaxCheck(docId), 2);
    EXPECT_EQ(SyntaxChecker().ErrorLines().size(), 1);
    SyntaxChecker().EndCheck();
}

TEST_P(OrderPagesTest, TheQuickViewShowsTheSecondPageOfAnOrderReadOnly)
{
    // T_head becomes page 1 and T_body page 2, so the preview is expected to hold the body page.
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {u"T_head"_s, u"T_body"_s});
    QScrollArea box;
    m_factory.ShowOrderPreview(docId, &box);
    ASSERT_NE(box.widget(), nullptr);
    const auto bodies = box.widget()->findChildren<TTestBodyPage *>();
    ASSERT_EQ(bodies.size(), 1);
    // Read-only is reached by disabling the whole page, not its separate edits.
    EXPECT_FALSE(bodies.front()->isEnabled());
    EXPECT_EQ(bodies.front()->DocID(), docId);
    EXPECT_TRUE(box.widget()->findChildren<TTestHeadPage *>().isEmpty());

    // A document that is not an order leaves the box without a widget.
    QScrollArea reportBox;
    m_factory.ShowOrderPreview(AddDoc(TDocType::dtReport, TDocStatus::dsReceived), &reportBox);
    EXPECT_EQ(reportBox.widget(), nullptr);
}

// Each TEST_P above runs once per database kind. The factory test is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(BothKinds, OrderPagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
