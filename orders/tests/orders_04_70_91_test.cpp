// Orders 04, 70 and 91 as a user makes them: created in the new-document dialog, filled
// through the page's controls in the editor, saved and reopened; order 91's chooser and check.

#include "order_fill_tables.h"
#include "order_page_fixture.h"

#include <orders/dep_acc_sec.h>
#include <orders/edit_order.h>
#include <orders/editor_doc_operations.h>
#include <orders/order_editor_factory.h>
#include <orders/order_pages.h>
#include <orders/order_view_list.h>
#include <orders/page_not_found_view.h>
#include <orders/pages/db_radio_group.h>
#include <orders/pages/order91_view.h>

#include <documents/services/order_services.h>
#include <documents/tests/doc_manager_fixture.h>
#include <documents/tests/doc_test_database.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/control_access.h>
#include <ui/tests/modal_dialog.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One control of a page as the user fills it (a radio group: the value of the button
// clicked), and the body column it lands in.
using TPageEntry = test::TOrderEntry;

struct TPageCase
{
    const char *Name;
    const char16_t *OrderType;
    const char16_t *BodyTable;
    std::vector<TPageEntry> Entries;
};

} // namespace

class Orders047091Test : public test::OrderPageTest
{
protected:
    void SetUp() override
    {
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        // The seeded order types 04, 70 and 91, as a new database has them.
        ASSERT_EQ(test::RunSchemaScript(m_db->db(), u"206_order04_70_91_rows.sql"_s), QString());
        // 2 is a client, 3 only a depositor: the depository's counterparties include both.
        AddParticipants({{u"DEP000000002"_s, u"Клиент"_s, true, true},
                         {u"DEP000000003"_s, u"Депонент"_s, true, false}});
    }
    // A new order of the type made through the new-document dialog, the initiator typed.
    int CreateOrder(const QString &orderType, const QString &initiator = u"DEP000000001"_s)
    {
        return CreateOrderIn(orderType, initiator);
    }
    static void Enter(const TfrmEditOrder &editor, const TPageEntry &entry)
    {
        const QString name = QString::fromUtf16(entry.Control);
        if (auto *group = Page(editor).findChild<TDBRadioGroup *>(name))
            group->Button(QString::fromUtf16(entry.Typed))->click();
        else if (auto *edit = Control<QLineEdit>(editor, name))
            Type(*edit, QString::fromUtf16(entry.Typed));
    }
    static QString Shown(const TfrmEditOrder &editor, const TPageEntry &entry)
    {
        const QString name = QString::fromUtf16(entry.Control);
        if (auto *group = Page(editor).findChild<TDBRadioGroup *>(name))
            return group->Value();
        return Control<QLineEdit>(editor, name)->text();
    }
    QString Stored(int docId, const QString &table, const TPageEntry &entry) const
    {
        // Table and column are constants of the test.
        const QVariant value = Value(u"select "_s + QString::fromUtf16(entry.Column) + u" from "_s +
                                         table + u" where doc_id = :d"_s,
                                     {{u"d"_s, docId}});
        return entry.IsDate ? value.toDateTime().toString(u"dd.MM.yyyy"_s) : value.toString();
    }
};

TEST_P(Orders047091Test, CreatedFilledSavedAndReopenedAsEntered)
{
    const std::vector<TPageCase> cases = {
        {"04", u"04", u"order04", test::Order04Entries()},
        {"70", u"70", u"order70", test::Order70Entries()},
        {"91", u"91", u"order91", test::Order91Entries()},
    };
    for (const TPageCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString orderType = QString::fromUtf16(c.OrderType);
        const QString table = QString::fromUtf16(c.BodyTable);
        const int docId = CreateOrder(orderType);
        ASSERT_GT(docId, 0);
        {
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            for (const TPageEntry &entry : c.Entries)
                Enter(*editor, entry);
            editor->show();
            QApplication::sendPostedEvents();
            EXPECT_TRUE(test::TShotFolder::HasContent(
                test::TShotFolder().Save(*editor, u"order_"_s + orderType)));
            ASSERT_TRUE(editor->Save(true));
        }
        for (const TPageEntry &entry : c.Entries)
            EXPECT_EQ(Stored(docId, table, entry), QString::fromUtf16(entry.Typed))
                << QString::fromUtf16(entry.Column).toStdString();
        EXPECT_EQ(
            Value(u"select count(*) from "_s + table + u" where doc_id = :d"_s, {{u"d"_s, docId}}),
            QVariant(1));
        EXPECT_EQ(Value(u"select o.contrag_c || '|' || o.deposit_c || '|' || od.order_type_id || "
                        "'|' || d.doc_type || '|' || d.doc_status from orders o, "
                        "order_descriptors od, documents d where o.doc_id = :d and "
                        "od.order_desc_id = o.order_desc_id and d.doc_id = o.doc_id"_s,
                        {{u"d"_s, docId}}),
                  QVariant(u"DEP000000001|QVT000000000|"_s + orderType + u"|ORDER|EDIT"_s));

        const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
        for (const TPageEntry &entry : c.Entries)
            EXPECT_EQ(Shown(*reopened, entry), QString::fromUtf16(entry.Typed))
                << QString::fromUtf16(entry.Control).toStdString();
        EXPECT_FALSE(reopened->IsModified());
    }
}

TEST_P(Orders047091Test, CodesShowTheNamesOfTheirDirectories)
{
    Exec(u"insert into o_serv_place (servplace, description) values ('M', 'Москва')"_s);
    Exec(u"insert into o_status (status, description) values ('N', 'Без ограничений')"_s);
    Exec(u"insert into bases (base) values ('ДОГОВОР КУПЛИ-ПРОДАЖИ')"_s);
    struct Case
    {
        const char16_t *orderType;
        const char16_t *edit;
        const char16_t *typed;
        const char16_t *nameDisplay; // null: the code is its own name
        const char16_t *name;
    };
    const Case cases[] = {
        {u"04", u"ed_serv_place", u"M", u"ed_serv_place_name", u"Москва"},
        {u"04", u"ed_status", u"N", u"ed_status_name", u"Без ограничений"},
        {u"04", u"ed_trsys_code", u"DEP000000003", u"ed_trsys_code_name", u"Депонент"},
        {u"70", u"ed_undo_type", u"91", u"ed_undo_type_name", u"Поручение по разделу счета депо"},
        {u"70", u"ed_base_on", u"ДОГОВОР КУПЛИ-ПРОДАЖИ", nullptr, nullptr},
        {u"91", u"ed_base_on", u"ДОГОВОР КУПЛИ-ПРОДАЖИ", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const QString edit = QString::fromUtf16(c.edit);
        SCOPED_TRACE(edit.toStdString());
        const std::unique_ptr<TfrmEditOrder> editor =
            OpenEditor(CreateOrder(QString::fromUtf16(c.orderType)));
        auto *code = Control<TDBCodeEdit>(*editor, edit);
        Type(*code, QString::fromUtf16(c.typed));
        EXPECT_TRUE(code->Found());
        if (!c.nameDisplay)
            continue;
        const QString display = QString::fromUtf16(c.nameDisplay);
        const QString name = Page(*editor).findChild<QLineEdit *>(display)
                                 ? Control<QLineEdit>(*editor, display)->text()
                                 : Control<QPlainTextEdit>(*editor, display)->toPlainText();
        EXPECT_EQ(name, QString::fromUtf16(c.name));
    }
}

TEST_P(Orders047091Test, AReadOnlyQuestionnaireKeepsItsKind)
{
    const int docId = CreateOrder(u"04"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        Control<TDBRadioGroup>(*editor, u"rgChange"_s)->Button(u"1"_s)->click();
        ASSERT_TRUE(editor->Save(true));
    }
    Exec(u"update documents set doc_status = 'CHECK' where doc_id = :d"_s, {{u"d"_s, docId}});
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TDBRadioGroup &change = *Control<TDBRadioGroup>(*editor, u"rgChange"_s);
    EXPECT_EQ(change.Value(), u"1"_s);
    EXPECT_FALSE(change.Button(u"0"_s)->isEnabled());
    change.Button(u"0"_s)->click();
    EXPECT_EQ(change.Value(), u"1"_s);
    EXPECT_FALSE(editor->IsModified());
}

TEST_P(Orders047091Test, Order91OffersCounterpartiesOnlyWhenTheDepositoryInitiates)
{
    struct Case
    {
        const char *name;
        const char16_t *initiator;
        bool offersDepositor; // DEP000000003, a depositor who is no client
    };
    const Case cases[] = {
        {"the depository", u"QVT000000000", true},
        {"a depositor", u"DEP000000001", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString initiator = QString::fromUtf16(c.initiator);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder(u"91"_s, initiator));
        TDBCodeEdit &deponent = *Control<TfrmDepAccSec>(*editor, u"frmDepAccSec"_s)->ceDeponent();
        EXPECT_EQ(deponent.text(), initiator) << "the initiator is the default";
        Type(deponent, u"DEP000000003"_s);
        EXPECT_EQ(deponent.Found(), c.offersDepositor);
        Type(deponent, u"DEP000000002"_s);
        EXPECT_TRUE(deponent.Found()) << "a client is offered either way";
        EXPECT_EQ(Control<QLabel>(*editor, u"lbDep"_s)->text(), u"Депонента"_s);
    }
}

TEST_P(Orders047091Test, Order91KeepsAChangedDepositorOnReopening)
{
    const int docId = CreateOrder(u"91"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        Type(*Control<QLineEdit>(*editor, u"ceDeponent"_s), u"DEP000000002"_s);
        ASSERT_TRUE(editor->Save(true));
    }
    const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
    EXPECT_EQ(Control<QLineEdit>(*reopened, u"ceDeponent"_s)->text(), u"DEP000000002"_s);
    EXPECT_FALSE(reopened->IsModified());
}

TEST_P(Orders047091Test, Order91ListsOnlyTheAccountsOfADepositorWhoseCodeHoldsAQuote)
{
    Exec(u"insert into accounts (person_code, account_type, account_code) values "
         "('DEP''1', 'S', 'MS0000000010'), ('DEP''1', 'L', 'ML0000000010'), "
         "('DEP000000002', 'S', 'MS0000000020')"_s);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder(u"91"_s));
    TfrmDepAccSec &chooser = *Control<TfrmDepAccSec>(*editor, u"frmDepAccSec"_s);
    Type(*chooser.ceDeponent(), u"DEP'1"_s);
    chooser.ceAccountEnter();
    TDBCodeEdit &account = *chooser.ceAccount();
    ASSERT_TRUE(account.OpenLookup());
    QStringList listed;
    TDataSet &lookup = account.GetLookupDataSet();
    for (lookup.First(); !lookup.Eof(); lookup.Next())
        listed << lookup.FieldByName(u"account_code"_s).AsString();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{u"ML0000000010"_s, u"MS0000000010"_s}));
    EXPECT_EQ(account.CaptionDialog(), u"Счета депонента DEP'1"_s);
}

TEST_P(Orders047091Test, Order91RefusesAnInvalidDepoAccountWhateverTheRules)
{
    const int docId = CreateOrder(u"91"_s);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    auto &page = static_cast<TfrmOrder91View &>(Page(*editor));
    QLineEdit &account = *page.DepAccSec()->ceAccount();
    struct Case
    {
        const char *name;
        const char16_t *account;
        quint8 level;
        QStringList texts;
    };
    const Case cases[] = {
        {"empty", u"", 0, {}},
        {"valid", u"MS1234567891", 0, {}},
        {"wrong check digit",
         u"MS1234567890",
         2,
         {u"2 Неверно указан счет депо \"MS1234567890\""_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Type(account, QString::fromUtf16(c.account));
        quint8 level = 0;
        EXPECT_EQ(CheckTexts(page, level), c.texts);
        EXPECT_EQ(level, c.level);
    }
}

TEST_P(Orders047091Test, OrderChecksRulesFindEveryBoundFieldOfOrders04And70)
{
    struct Case
    {
        const char16_t *orderType;
        QStringList fields;
    };
    const Case cases[] = {
        {u"04",
         {u"partic_c"_s, u"trsys_code"_s, u"person_c"_s, u"npartic_c"_s, u"name"_s, u"inn"_s,
          u"jury_addr"_s, u"post_addr"_s, u"telephone"_s, u"fax"_s, u"swift"_s, u"e_mail"_s,
          u"serv_place"_s, u"status"_s}},
        {u"70",
         {u"contr_d_id"_s, u"createdate"_s, u"undo_type"_s, u"undo_reg_n"_s, u"undo_date"_s,
          u"base_on"_s}},
    };
    for (const Case &c : cases) {
        const QString orderType = QString::fromUtf16(c.orderType);
        SCOPED_TRACE(orderType.toStdString());
        for (const QString &field : c.fields)
            Exec(u"insert into order_checks (order_desc_id, variant, field_name, required, "
                 "caption) values (:od, '1', :f, 'Y', :f2)"_s,
                 {{u"od"_s, Descriptor(orderType)}, {u"f"_s, field}, {u"f2"_s, field}});
        const int docId = CreateOrder(orderType);
        // The cancellation's dates come empty from the dialog, as every other field.
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        quint8 level = 0;
        QStringList expected;
        for (const QString &field : c.fields)
            expected << u"2 Обязательное поле \"%1\" должно быть заполнено"_s.arg(field);
        QStringList texts = CheckTexts(Page(*editor), level);
        texts.sort();
        expected.sort();
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(level, 2);
    }
}

TEST_P(Orders047091Test, EverySeededPageResolvesToItsClass)
{
    const TOrderEditorFactory &pages = test::ProgramOrderPages();
    for (const auto &[uid, className] : {std::pair{u"04_1"_s, u"TfrmOrder04View"_s},
                                         {u"70_1"_s, u"TfrmOrder70View"_s},
                                         {u"91_1"_s, u"TfrmOrder91View"_s}}) {
        ASSERT_NE(pages.Find(uid), nullptr) << uid.toStdString();
        EXPECT_EQ(pages.Find(uid)->ClassName, className);
    }
    for (const QString &orderType : {u"04"_s, u"70"_s, u"91"_s}) {
        SCOPED_TRACE(orderType.toStdString());
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder(orderType));
        ASSERT_EQ(editor->Views()->Count(), 5);
        for (int i = 0; i < editor->Views()->Count(); ++i)
            EXPECT_EQ(qobject_cast<TfrmPageNotFoundView *>(editor->Views()->GetView(i)), nullptr)
                << i;
    }
}

// Copying through the document manager, with the editor's answer faked.
class Order04CopyTest : public test::DocManagerTest
{
protected:
    void SetUp() override
    {
        test::DocManagerTest::SetUp();
        if (!m_ready)
            return;
        ASSERT_EQ(test::RunSchemaScript(m_db->db(), u"206_order04_70_91_rows.sql"_s),
                      QString());
    }
};

TEST_P(Order04CopyTest, ACopyCarriesEveryColumnOfTheQuestionnaire)
{
    Grant({u"CREATE"_s});
    const int source = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    Exec(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, contr_d_id, "
         "createdate) values (:d, 504, 'QVT000000000', 'DEP000000001', 'A-1', "
         "'2024-03-01 00:00:00')"_s,
         {{u"d"_s, source}});
    Exec(u"insert into order04 (doc_id, change, partic_c, trsys_code, person_c, npartic_c, name, "
         "inn, jury_addr, post_addr, telephone, fax, swift, e_mail, serv_place, status) values "
         "(:d, '0', 'P1', 'DEP000000002', 'DEP000000003', 'TS''1', 'ООО \"Ромашка\"', "
         "'7701234567', 'Москва, 1', 'Москва, 2', '+7 495', '+7 496', 'ABCDRUMM', 'a@b.ru', "
         "'M', 'N')"_s,
         {{u"d"_s, source}});
    int copy = 0;
    m_editor->OnEdit = [&copy](int docId, bool) {
        copy = docId;
        return true;
    };

    ASSERT_TRUE(m_manager.CopyToNewDoc(source)) << m_manager.GetLastError().toStdString();

    ASSERT_NE(copy, 0);
    ASSERT_NE(copy, source);
    const auto questionnaire = [this](int docId) {
        return Value(u"select change || '|' || partic_c || '|' || trsys_code || '|' || person_c "
                     "|| '|' || npartic_c || '|' || name || '|' || inn || '|' || jury_addr || "
                     "'|' || post_addr || '|' || telephone || '|' || fax || '|' || swift || '|' "
                     "|| e_mail || '|' || serv_place || '|' || status from order04 "
                     "where doc_id = :d"_s,
                     {{u"d"_s, docId}});
    };
    EXPECT_EQ(questionnaire(copy), questionnaire(source));
    EXPECT_EQ(questionnaire(copy).toString().count(u'|'), 14);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Order04CopyTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

INSTANTIATE_TEST_SUITE_P(BothKinds, Orders047091Test,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
