// The account, questionnaire and section orders (01, 02, 03, 05, 06, 90) with their later page
// versions, and the transfer variants 30, 31, 13/0 and 13/1: made in the new-document dialog
// or on an older descriptor, filled through the page's controls and dialogs, saved, reopened
// and copied, with a small questionnaire form installed as the directories install theirs.

#include "order_page_fixture.h"
#include "test_anketa_form.h"

#include <orders/edit_order.h>
#include <orders/editor_doc_operations.h>
#include <orders/order_editor_factory.h>
#include <orders/order_pages.h>
#include <orders/order_view_list.h>
#include <orders/page_not_found_view.h>
#include <orders/pages/add_section_form.h>
#include <orders/pages/db_radio_group.h>
#include <orders/pages/order01_03_views.h>
#include <orders/pages/order05_06_views.h>
#include <orders/pages/order10_base_view.h>
#include <orders/pages/order90_sections.h>
#include <orders/pages/order90_views.h>

#include <documents/services/order_services.h>
#include <documents/tests/doc_manager_fixture.h>
#include <documents/tests/doc_test_database.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/date_edit.h>
#include <ui/tests/clerk_typing.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSqlQuery>
#include <QTimer>

#include <functional>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using test::TTestAnketaForm;
// A code no directory knows is typed without Enter, which would offer the lookup.
using test::ReplaceText;

// The statements the seed script adds besides the catalog, which the test databases keep.
static constexpr char16_t kSeededStatements[] =
    u"('O01CPY', 'O02CPY', 'O03CPY', 'O05CPY', 'O06CPY', 'O90CPY', 'O30CPY', 'ANKCPY', "
    u"'O90SCPY')";

static void reseedQuestionnaireOrders(const QSqlDatabase &db)
{
    ASSERT_EQ(test::ExecSql(db, u"delete from sql_descriptors where order_desc_id between 21000 "
                                "and 21999"_s),
              QString());
    ASSERT_EQ(test::ExecSql(db, u"delete from sqls where sql_id in "_s +
                                    QString::fromUtf16(kSeededStatements)),
              QString());
    ASSERT_EQ(test::RunSchemaScript(db, u"211_questionnaire_order_types.sql"_s), QString());
}

class QuestionnaireOrdersTest : public test::OrderPageTest
{
protected:
    void SetUp() override
    {
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        reseedQuestionnaireOrders(m_db->db());
        TTestAnketaForm::Install();
        Exec(u"insert into persons (person_code, short_name, is_deponent, is_client, f_or_p) "
             "values ('QVT000000000', 'Депозитарий', 'N', 'N', 'J'), "
             "('DEP000000001', 'Свой депонент', 'Y', 'N', 'J'), "
             "('DEP000000002', 'Клиент', 'Y', 'Y', 'I')"_s);
        if (!SettingsStore()) {
            CreateSettingsStore();
            m_ownSettings = true;
        }
    }
    void TearDown() override
    {
        if (m_ownSettings)
            FreeSettingsStore();
        TTestAnketaForm::Uninstall();
        OrderPageTest::TearDown();
    }

    // A new order of the type from the new-document dialog (its active descriptor), then put
    // on the descriptor given (an older page version) when there is one.
    int CreateOrder(const QString &orderType, int descriptor = 0)
    {
        const int docId = CreateOrderIn(orderType, u"DEP000000001"_s, [&](QDialog &shown) {
            if (orderType == u"13/0"_s) {
                // The dialog ends the execution period of 13/0 at 31.12.2004.
                for (const QString &date : {u"ed_createdate"_s, u"ed_execute_dt"_s})
                    shown.findChild<TqvtDateEdit *>(date)->SetDate(QDate(2004, 12, 1));
            }
        });
        if (descriptor)
            Exec(u"update orders set order_desc_id = :od where doc_id = :d"_s,
                 {{u"od"_s, descriptor}, {u"d"_s, docId}});
        return docId;
    }
    static void Choose(const TfrmEditOrder &editor, const QString &group, const QString &value)
    {
        Control<TDBRadioGroup>(editor, group)->Button(value)->click();
    }
    QString Stored(const QString &sql, int docId) const
    {
        const QVariant value = Value(sql, {{u"d"_s, docId}});
        return value.isNull() ? u"<null>"_s : value.toString();
    }
    // Sets columns of the document's body row, making the row first: the new-document dialog
    // makes none, the page's first save does. Table and assignments are the test's constants.
    void SetBody(const QString &table, int docId, const QString &assignments)
    {
        Exec(u"insert into "_s + table + u" (doc_id) select :d from documents where doc_id = :d2 "
             "and not exists (select 1 from "_s + table + u" where doc_id = :d3)"_s,
             {{u"d"_s, docId}, {u"d2"_s, docId}, {u"d3"_s, docId}});
        Exec(u"update "_s + table + u" set "_s + assignments + u""_s);
    }
    int Ankets(int docId) const
    {
        return Value(u"select count(*) from ankets where doc_id = :d"_s, {{u"d"_s, docId}})
            .toInt();
    }
    // Saves the editor; a page with errors fails the test instead of showing them.
    bool SaveChecked(TfrmEditOrder &editor) const
    {
        quint8 level = 0;
        TfrmBaseOrderView &page = Page(editor);
        const QStringList texts = CheckTexts(page, level, [&page] {
            page.CheckDetails(SyntaxChecker().Results());
        });
        if (!texts.isEmpty()) {
            ADD_FAILURE() << texts.join(u'|').toStdString();
            return false;
        }
        // Errors of the other pages show a window: it fails the test and is closed.
        auto saving = std::make_shared<bool>(true);
        QTimer::singleShot(0, qApp, [saving] {
            auto *shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!*saving || !shown)
                return;
            QStringList seen;
            for (const QWidget *child : shown->findChildren<QWidget *>()) {
                if (const auto *view = qobject_cast<const QAbstractItemView *>(child)) {
                    for (int row = 0; view->model() && row < view->model()->rowCount(); ++row)
                        seen << view->model()->index(row, 0).data().toString();
                }
            }
            ADD_FAILURE() << "errors on saving: " << seen.join(u'|').toStdString();
            shown->reject();
        });
        const QScopeGuard done([saving] { *saving = false; });
        return editor.Save(true);
    }
    void SetQvt(bool on) { SettingsStore()->SetBool(u"QVT"_s, on); }

    bool m_ownSettings = false;
};

TEST_P(QuestionnaireOrdersTest, EveryPageVersionOpensItsDocumentsWithItsOwnClass)
{
    struct Case
    {
        const char16_t *uid;
        const char *className;
        const char16_t *orderType;
        int descriptor; // 0: the active one of the new-document dialog
    };
    const Case cases[] = {
        {u"01_1", "tarn::TfrmOrder01View", u"01", 21011},
        {u"01_2", "tarn::TfrmOrder01View2", u"01", 21012},
        {u"01_3", "tarn::TfrmOrder01View3", u"01", 0},
        {u"02_1", "tarn::TfrmOrder02View", u"02", 0},
        {u"03_1", "tarn::TfrmOrder03View", u"03", 21031},
        {u"03_2", "tarn::TfrmOrder03View2", u"03", 21032},
        {u"03_3", "tarn::TfrmOrder03View3", u"03", 0},
        {u"05_1", "tarn::TfrmOrder05View", u"05", 21051},
        {u"05_2", "tarn::TfrmOrder05View2", u"05", 21052},
        {u"05_3", "tarn::TfrmOrder05View3", u"05", 21053},
        {u"05_4", "tarn::TfrmOrder05View4", u"05", 0},
        {u"06_1", "tarn::TfrmOrder06View", u"06", 21061},
        {u"06_2", "tarn::TfrmOrder06View2", u"06", 0},
        {u"90_1", "tarn::TfrmOrder90View", u"90", 21901},
        {u"90_2", "tarn::TfrmOrder90View2", u"90", 21902},
        {u"90_3", "tarn::TfrmOrder90View3", u"90", 0},
        {u"30_1", "tarn::TfrmOrder30View", u"30", 0},
        // 31 and 13/1 are the depository's own: inactive until its installation.
        {u"31_1", "tarn::TfrmOrder31View", u"30", 21310},
        {u"130_1", "tarn::TfrmOrder130View", u"13/0", 0},
        {u"131_1", "tarn::TfrmOrder131View", u"13/0", 21131},
    };
    EXPECT_EQ(Value(u"select count(*) from order_descriptors where order_desc_id between 21000 "
                    "and 21999 and isactive = 'Y'"_s),
              QVariant(8));
    for (const Case &c : cases) {
        const QString uid = QString::fromUtf16(c.uid);
        SCOPED_TRACE(uid.toStdString());
        ASSERT_NE(test::ProgramOrderPages().Find(uid), nullptr);
        const int docId = CreateOrder(QString::fromUtf16(c.orderType), c.descriptor);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        ASSERT_EQ(editor->Views()->Count(), 5);
        EXPECT_STREQ(Page(*editor).metaObject()->className(), c.className);
        editor->resize(900, 700);
        editor->show();
        QApplication::sendPostedEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(
            test::TShotFolder().Save(*editor, u"page_"_s + uid)));
    }
}

TEST_P(QuestionnaireOrdersTest, FilledSavedAndReopenedAsEntered)
{
    Exec(u"insert into account_types (account_type, description) values ('S', 'Собственный')"_s);
    // Order 01: the agreement, the account type, the depositor with a new questionnaire.
    const int doc01 = CreateOrder(u"01"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(doc01);
        Type(*Control<QLineEdit>(*editor, u"edContrNum"_s), u"Д-16/2024"_s);
        Type(*Control<QLineEdit>(*editor, u"CEAcc_type"_s), u"S"_s);
        Type(*Control<QLineEdit>(*editor, u"CEStore"_s), u"DEP000000002"_s);
        Choose(*editor, u"rbChange"_s, u"1"_s);
        test::ConfirmAnketaForm(u"ООО \"Ромашка\""_s, u"7701234567"_s);
        Control<QAbstractButton>(*editor, u"BitBtnAnketa"_s)->click();
        ASSERT_TRUE(SaveChecked(*editor)) << (*m_messages)->Shown().join(u'|').toStdString();
    }
    EXPECT_EQ(Stored(u"select contr_num || '|' || account_t || '|' || person_c || '|' || change "
                     "|| '|' || dp_is_oper || '|' || trans_not from order01 where doc_id = :d"_s,
                     doc01),
              u"Д-16/2024|S|DEP000000002|1|1|N"_s);
    EXPECT_EQ(Stored(u"select f_or_p || '|' || name || '|' || inn from ankets where doc_id = :d"_s,
                     doc01),
              u"J|ООО \"Ромашка\"|7701234567"_s);
    {
        const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(doc01);
        EXPECT_EQ(Control<QLineEdit>(*reopened, u"CEStore"_s)->text(), u"DEP000000002"_s);
        EXPECT_EQ(Control<TDBRadioGroup>(*reopened, u"rbChange"_s)->Value(), u"1"_s);
        EXPECT_FALSE(reopened->IsModified());
    }

    // Order 02: the depositor defaults to the initiator; the account and the basis.
    const int doc02 = CreateOrder(u"02"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(doc02);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"edDeponentC"_s)->text(), u"DEP000000001"_s);
        Type(*Control<QLineEdit>(*editor, u"edDepoAccC"_s), u"MS1234567891"_s);
        Type(*Control<QLineEdit>(*editor, u"DBCodeEdit3"_s), u"ЗАЯВЛЕНИЕ 'А'"_s);
        ASSERT_TRUE(SaveChecked(*editor));
    }
    EXPECT_EQ(Stored(u"select deponent_c || '|' || depo_acc_c || '|' || base_on from order02 "
                     "where doc_id = :d"_s,
                     doc02),
              u"DEP000000001|MS1234567891|ЗАЯВЛЕНИЕ 'А'"_s);

    // Order 03: account, section, operator with a new questionnaire of an individual.
    const int doc03 = CreateOrder(u"03"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(doc03);
        Type(*Control<QLineEdit>(*editor, u"CESchetNum"_s), u"MS1234567891"_s);
        Type(*Control<QLineEdit>(*editor, u"CESchetIn"_s), u"00000000000000001"_s);
        Type(*Control<QLineEdit>(*editor, u"CEOperator"_s), u"DEP000000002"_s);
        Choose(*editor, u"RBChange"_s, u"1"_s);
        (*m_messages)->QueueAnswer(IDYES); // "Изменить тип анкеты?"
        Choose(*editor, u"rbAnketType"_s, u"I"_s);
        test::ConfirmAnketaForm(u"Иванов И.И."_s);
        Control<QAbstractButton>(*editor, u"BitBtnAnketa"_s)->click();
        ASSERT_TRUE(SaveChecked(*editor));
    }
    EXPECT_EQ(Stored(u"select depo_acc_c || '|' || section_c || '|' || person_c || '|' || change "
                     "from order03 where doc_id = :d"_s,
                     doc03),
              u"MS1234567891|00000000000000001|DEP000000002|1"_s);
    EXPECT_EQ(Stored(u"select f_or_p || '|' || name from ankets where doc_id = :d"_s, doc03),
              u"I|Иванов И.И."_s);

    // Orders 05 and 06: the kind of change and the questionnaire.
    for (const auto &[orderType, table, kind] :
         {std::tuple{u"05"_s, u"order05"_s, u"J"_s}, std::tuple{u"06"_s, u"order06"_s, u"I"_s}}) {
        SCOPED_TRACE(orderType.toStdString());
        const int docId = CreateOrder(orderType);
        {
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            Choose(*editor, u"rgChange"_s, u"5"_s);
            Type(*Control<QLineEdit>(*editor, u"CEAnketaCode"_s), u"DEP000000002"_s);
            test::ConfirmAnketaForm(u"Анкета "_s + orderType, u"123"_s);
            Control<QAbstractButton>(*editor, u"btAnketa"_s)->click();
            ASSERT_TRUE(SaveChecked(*editor));
        }
        EXPECT_EQ(Stored(u"select change || '|' || person_c from "_s + table +
                             u" where doc_id = :d"_s,
                         docId),
                  u"5|DEP000000002"_s);
        EXPECT_EQ(Stored(u"select f_or_p || '|' || name || '|' || person_c from ankets where "
                         "doc_id = :d"_s,
                         docId),
                  kind + u"|Анкета "_s + orderType + u"|DEP000000002"_s);
        const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
        EXPECT_EQ(Control<TDBRadioGroup>(*reopened, u"rgChange"_s)->Value(), u"5"_s);
        EXPECT_FALSE(reopened->IsModified());
    }
}

TEST_P(QuestionnaireOrdersTest, Order01And03QuestionnaireChoice)
{
    // The depositor defaults to the own code only for an order to the depository.
    for (const auto &[receiver, expected] : {std::pair{u"QVT000000000"_s, u"DEP000000001"_s},
                                             std::pair{u"DEP000000002"_s, QString()}}) {
        SCOPED_TRACE(receiver.toStdString());
        const int docId = CreateOrder(u"01"_s);
        Exec(u"update orders set deposit_c = :r where doc_id = :d"_s,
             {{u"r"_s, receiver}, {u"d"_s, docId}});
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        EXPECT_EQ(Control<QLineEdit>(*editor, u"CEStore"_s)->text(), expected);
    }

    for (const auto &[orderType, changeGroup, personEdit, table] :
         {std::tuple{u"01"_s, u"rbChange"_s, u"CEStore"_s, u"order01"_s},
          std::tuple{u"03"_s, u"RBChange"_s, u"CEOperator"_s, u"order03"_s}}) {
        SCOPED_TRACE(orderType.toStdString());
        // Order 01 on its first page: the coding rule of "01_3" would refuse the code as typed.
        const int docId = CreateOrder(orderType, orderType == u"01"_s ? 21011 : 0);
        {
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            // Look-alike Cyrillic letters of a changed code are stored Latin ("Е" and "Р"
            // typed in the Cyrillic layout).
            ReplaceText(*Control<QLineEdit>(*editor, personEdit), u"D\u0415\u0420000000009"_s);
            Choose(*editor, changeGroup, u"1"_s);
            // No to "Изменить тип анкеты?" keeps the kind.
            TDBRadioGroup &kind = *Control<TDBRadioGroup>(*editor, u"rbAnketType"_s);
            EXPECT_EQ(kind.Value(), u"J"_s);
            (*m_messages)->QueueAnswer(IDNO);
            kind.Button(u"I"_s)->click();
            EXPECT_EQ(kind.Value(), u"J"_s);
            EXPECT_EQ((*m_messages)->Shown().last(), u"Изменить тип анкеты?"_s);
            test::ConfirmAnketaForm(u"Первая"_s, u"7701234567"_s);
            Control<QAbstractButton>(*editor, u"BitBtnAnketa"_s)->click();
            ASSERT_TRUE(SaveChecked(*editor));
        }
        EXPECT_EQ(Stored(u"select person_c from "_s + table + u" where doc_id = :d"_s, docId),
                  u"DEP000000009"_s);
        EXPECT_EQ(Ankets(docId), 1);
        {
            // "Существующая" disables the button and the kind, and drops the questionnaire.
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            Choose(*editor, changeGroup, u"0"_s);
            EXPECT_FALSE(Control<QAbstractButton>(*editor, u"BitBtnAnketa"_s)->isEnabled());
            EXPECT_FALSE(Control<TDBRadioGroup>(*editor, u"rbAnketType"_s)->isEnabled());
            ASSERT_TRUE(SaveChecked(*editor));
        }
        EXPECT_EQ(Ankets(docId), 0);
        EXPECT_EQ(Stored(u"select change from "_s + table + u" where doc_id = :d"_s, docId),
                  u"0"_s);
    }

    // A read-only document keeps the kind whatever the user clicks.
    const int docId = CreateOrder(u"01"_s);
    SetBody(u"order01"_s, docId, u"change = '1'"_s);
    Exec(u"insert into ankets (doc_id, anket_id, f_or_p, person_c) values (:d, 1, 'I', 'X')"_s,
         {{u"d"_s, docId}});
    Exec(u"update documents set doc_status = 'CHECK' where doc_id = :d"_s, {{u"d"_s, docId}});
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TDBRadioGroup &kind = *Control<TDBRadioGroup>(*editor, u"rbAnketType"_s);
    EXPECT_EQ(kind.Value(), u"I"_s);
    (*m_messages)->QueueAnswer(IDYES);
    kind.Button(u"J"_s)->click();
    EXPECT_EQ(kind.Value(), u"I"_s);
}

TEST_P(QuestionnaireOrdersTest, Orders05And06KindsOfChangeCodesAndLatinLetters)
{
    struct Case
    {
        const char *name;
        const char16_t *orderType;
        int descriptor;
        bool qvt;
        QStringList values;
    };
    const Case cases[] = {
        {"05 v1", u"05", 21051, false, {u"1"_s, u"0"_s}},
        {"05 v2 without QVT", u"05", 21052, false, {u"0"_s, u"5"_s, u"3"_s}},
        {"05 v2 with QVT",
         u"05",
         21052,
         true,
         {u"2"_s, u"0"_s, u"5"_s, u"3"_s, u"1"_s, u"4"_s}},
        {"06 v2 without QVT", u"06", 0, false, {u"0"_s, u"5"_s, u"3"_s}},
        {"06 v2 with QVT", u"06", 0, true, {u"0"_s, u"5"_s, u"3"_s, u"1"_s, u"4"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetQvt(c.qvt);
        const std::unique_ptr<TfrmEditOrder> editor =
            OpenEditor(CreateOrder(QString::fromUtf16(c.orderType), c.descriptor));
        QStringList values;
        for (const TDBRadioGroup::TItem &item :
             Control<TDBRadioGroup>(*editor, u"rgChange"_s)->Items())
            values << item.Value;
        EXPECT_EQ(values, c.values);
    }
    SetQvt(false);

    // From version 2 a questionnaire code with a space cannot be saved.
    for (const QString &orderType : {u"05"_s, u"06"_s}) {
        SCOPED_TRACE(orderType.toStdString());
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder(orderType));
        Choose(*editor, u"rgChange"_s, u"3"_s);
        ReplaceText(*Control<QLineEdit>(*editor, u"CEAnketaCode"_s), u"DEP 1"_s);
        QString reason = u"x"_s;
        EXPECT_FALSE(Page(*editor).CanSave(reason));
        EXPECT_TRUE(reason.isEmpty());
    }
    // Cyrillic look-alikes are stored Latin, the code changed or not (version 1).
    for (const auto &[orderType, descriptor] : {std::pair{u"05"_s, 21051}, {u"06"_s, 21061}}) {
        SCOPED_TRACE(orderType.toStdString());
        const int docId = CreateOrder(orderType, descriptor);
        SetBody(u"order"_s + orderType, docId, u"change = '1', person_c = 'АВС000000001'"_s);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        Choose(*editor, u"rgChange"_s, u"0"_s);
        ASSERT_TRUE(SaveChecked(*editor));
        EXPECT_EQ(Stored(u"select person_c from order"_s + orderType + u" where doc_id = :d"_s,
                         docId),
                  u"ABC000000001"_s);
    }
}

TEST_P(QuestionnaireOrdersTest, AnErroneousQuestionnaireIsOneErrorOnItsButton)
{
    struct Case
    {
        const char16_t *orderType;
        const char16_t *body; // chooses the first item of the questionnaire choice
        const char16_t *button;
    };
    const Case cases[] = {
        {u"06", u"change = '0', person_c = 'DEP000000002'",
         u"btAnketa"},
        {u"01", u"change = '1', person_c = 'DEP000000002'",
         u"BitBtnAnketa"},
        {u"05", u"change = '0', person_c = 'DEP000000002'",
         u"btAnketa"},
    };
    for (const Case &c : cases) {
        const QString orderType = QString::fromUtf16(c.orderType);
        SCOPED_TRACE(orderType.toStdString());
        const int docId = CreateOrder(orderType);
        SetBody(u"order"_s + orderType, docId, QString::fromUtf16(c.body));
        // Without a name and an INN: the form's check reports two errors.
        Exec(u"insert into ankets (doc_id, anket_id, f_or_p, person_c) values "
             "(:d, 1, :k, 'DEP000000002')"_s,
             {{u"d"_s, docId}, {u"k"_s, orderType == u"06"_s ? u"I"_s : u"J"_s}});
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmBaseOrderView &page = Page(*editor);
        quint8 level = 0;
        const QStringList texts = CheckTexts(page, level, [] {
            SyntaxChecker().AddError(lvError, u"Ошибка другой страницы"_s, nullptr, 0);
        });
        EXPECT_EQ(texts,
                  (QStringList{u"2 Ошибка другой страницы"_s, u"2 В анкете есть ошибки."_s}));
        EXPECT_EQ(level, 2);
        SyntaxChecker().BeginCheck(nullptr);
        page.SyntaxCheck(docId);
        const TListError &results = SyntaxChecker().Results();
        ASSERT_EQ(results.Count(), 1);
        EXPECT_EQ(results.GetItem(0).Control, Control<QWidget>(*editor, QString::fromUtf16(c.button)));
        EXPECT_EQ(results.GetItem(0).PageIndex, 1);
        SyntaxChecker().EndCheck();
    }
}

TEST_P(QuestionnaireOrdersTest, Order01CodingRuleFromJune2009NamesTheWholeCode)
{
    struct Case
    {
        const char16_t *person;
        QDate today;
        QStringList texts;
    };
    const QString broken = u"2 Депозитарный код ZZZ000000009 инвестора не соответствует правилу "
                           "кодирования анкет участников."_s;
    const Case cases[] = {
        {u"ZZZ000000009", QDate(2009, 5, 31), {}},
        {u"ZZZ000000009", QDate(2009, 6, 1), {broken}},
        {u"ZZZ000000009", QDate(2024, 3, 1), {broken}},
        // The first seven characters of the initiator's or the receiver's code pass.
        {u"DEP0000XXXXX", QDate(2024, 3, 1), {}},
        {u"QVT0000XXXXX", QDate(2024, 3, 1), {}},
    };
    for (const Case &c : cases) {
        const QString person = QString::fromUtf16(c.person);
        SCOPED_TRACE(person.toStdString() + ' ' + c.today.toString(Qt::ISODate).toStdString());
        const int docId = CreateOrder(u"01"_s);
        SetBody(u"order01"_s, docId, u"change = '0', person_c = '"_s + person + u"'"_s);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        auto &page = static_cast<TfrmOrder01View &>(Page(*editor));
        page.SetClock([today = c.today] { return today; });
        quint8 level = 0;
        EXPECT_EQ(CheckTexts(page, level), c.texts);
    }
}

// Runs the section dialog the next bt_Add or bt_Edit shows: act fills it, then OK.
static void FillSectionDialog(const std::function<void(TAddSectionForm &)> &act)
{
    test::WhenModalShown([act](QDialog *shown) {
        auto *dialog = qobject_cast<TAddSectionForm *>(shown);
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        dialog->findChild<QPushButton *>(u"btnOK"_s)->click();
        if (dialog->isVisible())
            dialog->reject();
    });
}

TEST_P(QuestionnaireOrdersTest, Order90SectionsWithTheirQuestionnaires)
{
    const int docId = CreateOrder(u"90"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        auto &page = static_cast<TfrmOrder90View &>(Page(*editor));
        ReplaceText(*page.ceDepoAccount(), u"MS1234567891"_s);
        for (const QString &code :
             {u"00000000000000001"_s, u"00000000000000002"_s, u"00000000000000003"_s}) {
            FillSectionDialog([code](TAddSectionForm &dialog) {
                Type(*dialog.ceSection(), code);
                dialog.rgAction()->Button(u"0"_s)->click();
            });
            page.bt_AddClick();
        }
        EXPECT_EQ(page.Sections().RecordCount(), 3);
        // Deleting section 2 leaves its number unused.
        ASSERT_TRUE(page.Sections().Locate(u"section_id"_s, 2));
        (*m_messages)->QueueAnswer(IDYES);
        page.bt_DelClick();
        EXPECT_EQ((*m_messages)->Shown().last(), u"Удалить раздел «00000000000000002»?"_s);
        // A 16-character code asks; No keeps it. An existing questionnaire is referred to by
        // its code, stored Latin and shown as typed.
        FillSectionDialog([this](TAddSectionForm &dialog) {
            Type(*dialog.ceSection(), u"0000000000000004"_s);
            dialog.rgAction()->Button(u"2"_s)->click();
            ReplaceText(*dialog.edPersonCod(), u"АВС000000001"_s);
            (*m_messages)->QueueAnswer(IDNO);
            test::TShotFolder().Save(dialog, u"add_section_form"_s);
        });
        page.bt_AddClick();
        EXPECT_TRUE((*m_messages)->Shown().contains(
            u"Длина поля «Раздел счета депо» должна быть равна 17.\rИсправить введенное "
            "значение?"_s));
        ASSERT_TRUE(page.Sections().Locate(u"section_id"_s, 4));
        EXPECT_EQ(page.Sections().JoinedCode(), u"АВС000000001"_s);
        // A new questionnaire of an individual.
        FillSectionDialog([](TAddSectionForm &dialog) {
            Type(*dialog.ceSection(), u"00000000000000005"_s);
            dialog.rgAction()->Button(u"1"_s)->click();
            Type(*dialog.edPersonCod(), u"DEP000000002"_s);
            dialog.rgAnketType()->Button(u"I"_s)->click();
            test::ConfirmAnketaForm(u"Петров П.П."_s);
            dialog.btnAnketa()->click();
        });
        page.bt_AddClick();
        EXPECT_EQ(page.NextSectionID(), 6);
        editor->show();
        QApplication::sendPostedEvents();
        test::TShotFolder().Save(*editor, u"order90_sections"_s);
        ASSERT_TRUE(SaveChecked(*editor)) << (*m_messages)->Shown().join(u'|').toStdString();
    }
    QStringList stored;
    QSqlQuery rows(m_db->db());
    rows.prepare(u"select s.section_id, s.section_co, s.change, a.person_c, a.f_or_p from "
                 "o90_sections s left join ankets a on a.doc_id = s.doc_id and "
                 "a.anket_id = s.anket_id where s.doc_id = :d order by s.section_id"_s);
    rows.bindValue(u":d"_s, docId);
    ASSERT_TRUE(rows.exec());
    while (rows.next())
        stored << QStringList{rows.value(0).toString(), rows.value(1).toString(),
                              rows.value(2).toString(), rows.value(3).toString(),
                              rows.value(4).toString()}
                      .join(u'|');
    EXPECT_EQ(stored, (QStringList{u"1|00000000000000001|0||"_s, u"3|00000000000000003|0||"_s,
                                   u"4|0000000000000004|2|ABC000000001|"_s,
                                   u"5|00000000000000005|1|DEP000000002|I"_s}));

    // Reopened: the grid's texts; a new section numbered after the stored ones; "Новая" turned
    // "Без анкеты" drops the questionnaire on OK.
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        auto &page = static_cast<TfrmOrder90View &>(Page(*editor));
        EXPECT_FALSE(editor->IsModified());
        EXPECT_EQ(page.NextSectionID(), 6);
        ASSERT_TRUE(page.Sections().Locate(u"section_id"_s, 5));
        EXPECT_EQ(page.grdSectionschangeGetText(page.Sections().FieldByName(u"change"_s), true),
                  u"Новая"_s);
        EXPECT_EQ(page.grdSectionsf_or_pGetText(page.Sections().FieldByName(u"f_or_p"_s), true),
                  u"Физ. лицо"_s);
        FillSectionDialog(
            [](TAddSectionForm &dialog) { dialog.rgAction()->Button(u"0"_s)->click(); });
        page.bt_EditClick();
        ASSERT_TRUE(SaveChecked(*editor));
    }
    EXPECT_EQ(Value(u"select count(*) from ankets where doc_id = :d and f_or_p = 'I'"_s,
                    {{u"d"_s, docId}}),
              QVariant(0));
    EXPECT_EQ(Stored(u"select change from o90_sections where doc_id = :d and section_id = 5"_s,
                     docId),
              u"0"_s);
}

TEST_P(QuestionnaireOrdersTest, Order90CancelRestoresTheQuestionnaireAndKindsShowErrors)
{
    const int docId = CreateOrder(u"90"_s);
    Exec(u"insert into ankets (doc_id, anket_id, f_or_p, person_c, name) values "
         "(:d, 1, 'J', 'DEP000000001', 'Первая'), (:d, 2, 'X', 'DEP000000002', 'Вторая')"_s,
         {{u"d"_s, docId}});
    Exec(u"insert into o90_sections (doc_id, section_id, section_co, change, anket_id) values "
         "(:d, 1, '00000000000000001', '1', 1), (:d, 2, '00000000000000002', '1', 2)"_s,
         {{u"d"_s, docId}});
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        auto &page = static_cast<TfrmOrder90View &>(Page(*editor));
        ASSERT_TRUE(page.Sections().Locate(u"section_id"_s, 2));
        EXPECT_EQ(page.grdSectionsf_or_pGetText(page.Sections().FieldByName(u"f_or_p"_s), true),
                  u"ОШИБКА! X"_s);
        ASSERT_TRUE(page.Sections().Locate(u"section_id"_s, 1));
        test::WhenModalShown([](QDialog *shown) {
            auto *dialog = qobject_cast<TAddSectionForm *>(shown);
            dialog->rgAction()->Button(u"0"_s)->click();
            dialog->reject();
        });
        page.bt_EditClick();
        EXPECT_EQ(page.Sections().FieldByName(u"change"_s).AsString(), u"1"_s);
        ASSERT_TRUE(SaveChecked(*editor));
    }
    EXPECT_EQ(Ankets(docId), 2);

    // A read-only document: the dialog's inputs are locked and OK checks nothing.
    Exec(u"update documents set doc_status = 'CHECK' where doc_id = :d"_s, {{u"d"_s, docId}});
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    auto &page = static_cast<TfrmOrder90View &>(Page(*editor));
    bool locked = false;
    test::WhenModalShown([&locked](QDialog *shown) {
        auto *dialog = qobject_cast<TAddSectionForm *>(shown);
        locked = dialog->ceSection()->isReadOnly() && !dialog->rgAction()->isEnabled() &&
                 !dialog->rgAnketType()->isEnabled() && dialog->edPersonCod()->isReadOnly();
        dialog->findChild<QPushButton *>(u"btnOK"_s)->click();
        EXPECT_FALSE(dialog->isVisible());
        if (dialog->isVisible())
            dialog->reject();
    });
    page.bt_EditClick();
    EXPECT_TRUE(locked);
}

TEST_P(QuestionnaireOrdersTest, Order90LaterVersionsCheckSectionsAndTheAccount)
{
    // 90_3 without sections: its own error, then 90_2's account check.
    const int empty = CreateOrder(u"90"_s);
    SetBody(u"order90"_s, empty, u"depo_acc_c = 'MS1234567890'"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(empty);
        quint8 level = 0;
        EXPECT_EQ(CheckTexts(Page(*editor), level),
                  (QStringList{u"2 Должен быть указан хотя бы один раздел."_s,
                               u"2 Неверно указан счет депо \"MS1234567890\""_s}));
        EXPECT_EQ(level, 2);
    }
    // 90_2: a rule of sec_checks reported on the section's grid row.
    const int docId = CreateOrder(u"90"_s, 21902);
    Exec(u"insert into o90_sections (doc_id, section_id, section_co, change) values "
         "(:d, 1, '00000000000000001', '0'), (:d, 2, null, '0')"_s,
         {{u"d"_s, docId}});
    Exec(u"insert into sec_checks (order_desc_id, variant, field_name, required, caption) "
         "values (21902, '1', 'section_co', 1, 'Код раздела')"_s);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    SyntaxChecker().BeginCheck(nullptr);
    Page(*editor).CheckDetails(SyntaxChecker().Results());
    const TListError &results = SyntaxChecker().Results();
    ASSERT_EQ(results.Count(), 1);
    EXPECT_EQ(results.GetItem(0).Control, Control<QWidget>(*editor, u"grdSections"_s));
    EXPECT_EQ(results.GetItem(0).KeyField, u"section_id"_s);
    EXPECT_EQ(results.GetItem(0).KeyValue.toInt(), 2);
    SyntaxChecker().EndCheck();
}

TEST_P(QuestionnaireOrdersTest, TransferVariantsKeepTheirPanelsAndDefaults)
{
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder(u"30"_s));
        auto &page = static_cast<TfrmOrder10BaseView &>(Page(*editor));
        for (const auto &[panel, shown] :
             {std::pair{TTransferPanel::Source1, false}, {TTransferPanel::Deponent1, true},
              {TTransferPanel::TargetGroup, false}, {TTransferPanel::BaseDoc, false},
              {TTransferPanel::Base, true}, {TTransferPanel::ClientAccount, true}})
            EXPECT_EQ(page.PanelShown(panel), shown) << int(panel);
    }
    const int fresh = CreateOrder(u"13/0"_s);
    const int typed = CreateOrder(u"13/0"_s);
    SetBody(u"order10"_s, typed, u"cor_acc_c = 'MS0000000001', base_on = 'Иное'"_s);
    for (const auto &[docId, expected] :
         {std::pair{fresh, u"MZ9403170585|22000000000000000|MS0003000000|Договор об отступном"_s},
          std::pair{typed, u"MS0000000001|22000000000000000|MS0003000000|Иное"_s}}) {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        const TfrmBaseOrderView &page = Page(*editor);
        EXPECT_EQ(QStringList({page.FieldText(u"COR_ACC_C"_s), page.FieldText(u"COR_SEC_C"_s),
                               page.FieldText(u"CORR_CODE"_s), page.FieldText(u"BASE_ON"_s)})
                      .join(u'|'),
                  expected);
    }
}

TEST_P(QuestionnaireOrdersTest, TheQuickViewShowsAnOrder05AsItsQuestionnaire)
{
    const int docId = CreateOrder(u"05"_s);
    SetBody(u"order05"_s, docId, u"change = '0', person_c = 'DEP000000001'"_s);
    Exec(u"insert into ankets (doc_id, anket_id, f_or_p, person_c, name, inn) values "
         "(:d, 1, 'J', 'DEP000000001', 'ООО \"Ромашка\"', '7701234567')"_s,
         {{u"d"_s, docId}});
    QScrollArea box;
    box.resize(600, 400);
    test::ProgramOrderPages().ShowOrderPreview(docId, &box);
    ASSERT_NE(box.widget(), nullptr);
    const auto forms = box.widget()->findChildren<TTestAnketaForm *>();
    ASSERT_EQ(forms.size(), 1);
    EXPECT_FALSE(forms.front()->isEnabled());
    EXPECT_FALSE(forms.front()->isHidden());
    EXPECT_TRUE(forms.front()->findChild<QWidget *>(u"pnBottom"_s)->isHidden());
    EXPECT_EQ(forms.front()->findChild<QLineEdit *>(u"edName"_s)->text(), u"ООО \"Ромашка\""_s);
    const auto pages = box.widget()->findChildren<TfrmOrder05View4 *>();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.front()->isHidden());
    box.show();
    QApplication::sendPostedEvents();
    EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(box, u"quick_view_05"_s)));

    // Without the directories' forms the page itself is shown.
    TTestAnketaForm::Uninstall();
    QScrollArea plain;
    test::ProgramOrderPages().ShowOrderPreview(docId, &plain);
    ASSERT_NE(plain.widget(), nullptr);
    const auto shownPages = plain.widget()->findChildren<TfrmOrder05View4 *>();
    ASSERT_EQ(shownPages.size(), 1);
    EXPECT_FALSE(shownPages.front()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, QuestionnaireOrdersTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// Copying through the document manager, with the editor's answer faked: a copy of each type
// carries its body, questionnaires and sections.
class QuestionnaireOrderCopyTest : public test::DocManagerTest
{
protected:
    void SetUp() override
    {
        test::DocManagerTest::SetUp();
        if (!m_ready)
            return;
        reseedQuestionnaireOrders(m_db->db());
    }
};

TEST_P(QuestionnaireOrderCopyTest, ACopyKeepsBodyQuestionnairesAndSections)
{
    Grant({u"CREATE"_s});
    struct Case
    {
        int descriptor;
        const char16_t *bodyInsert; // :d the document
        const char16_t *bodyRead;
    };
    const Case cases[] = {
        {21013,
         u"insert into order01 (doc_id, contr_num, contr_date, account_t, dp_is_oper, corr_code, "
         "trans_not, person_c, change) values (:d, 'Д-1', '2024-03-01 00:00:00', 'S', '1', "
         "'MS1', 'N', 'DEP000000002', '1')",
         u"select contr_num || account_t || dp_is_oper || corr_code || trans_not || person_c || "
         "change from order01"},
        {21021,
         u"insert into order02 (doc_id, deponent_c, depo_acc_c, base_on, contract_n) values "
         "(:d, 'DEP1', 'MS1', 'ОСН', 'N1')",
         u"select deponent_c || depo_acc_c || base_on || contract_n from order02"},
        {21033,
         u"insert into order03 (doc_id, depo_acc_c, section_c, change, person_c) values "
         "(:d, 'MS1', '00000000000000001', '1', 'DEP2')",
         u"select depo_acc_c || section_c || change || person_c from order03"},
        {21054, u"insert into order05 (doc_id, change, person_c) values (:d, '5', 'DEP2')",
         u"select change || person_c from order05"},
        {21062, u"insert into order06 (doc_id, change, person_c) values (:d, '3', 'DEP2')",
         u"select change || person_c from order06"},
        {21903, u"insert into order90 (doc_id, depo_acc_c, base_on) values (:d, 'MS1', 'ОСН')",
         u"select depo_acc_c || base_on from order90"},
        {21300,
         u"insert into order10 (doc_id, dep_acc_c, deponent_c, base_on) values "
         "(:d, 'MS1', 'DEP1', 'ОСН')",
         u"select dep_acc_c || deponent_c || base_on from order10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.descriptor);
        const int source = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
        Exec(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, contr_d_id, "
             "createdate) values (:d, :od, 'QVT000000000', 'DEP000000001', 'A-1', "
             "'2024-03-01 00:00:00')"_s,
             {{u"d"_s, source}, {u"od"_s, c.descriptor}});
        Exec(QString::fromUtf16(c.bodyInsert), {{u"d"_s, source}});
        Exec(u"insert into ankets (doc_id, anket_id, f_or_p, person_c, name) values "
             "(:d, 1, 'J', 'DEP2', 'Анкета'), (:d, 2, null, 'DEP3', null)"_s,
             {{u"d"_s, source}});
        Exec(u"insert into o90_sections (doc_id, section_id, section_co, change, anket_id) "
             "values (:d, 1, 'S1', '1', 1), (:d, 3, 'S3', '2', 2)"_s,
             {{u"d"_s, source}});
        int copy = 0;
        m_editor->OnEdit = [&copy](int docId, bool) {
            copy = docId;
            return true;
        };
        ASSERT_TRUE(m_manager.CopyToNewDoc(source)) << m_manager.GetLastError().toStdString();
        ASSERT_NE(copy, 0);
        const QString bodyRead = QString::fromUtf16(c.bodyRead) + u" where doc_id = :d"_s;
        EXPECT_EQ(Value(bodyRead, {{u"d"_s, copy}}), Value(bodyRead, {{u"d"_s, source}}));
        const bool questionnaires = c.descriptor != 21021 && c.descriptor != 21300;
        const QString ankets = u"select count(*) from ankets where doc_id = :d"_s;
        EXPECT_EQ(Value(ankets, {{u"d"_s, copy}}), QVariant(questionnaires ? 2 : 0));
        const QString sections =
            u"select count(*) from o90_sections s inner join ankets a on a.doc_id = s.doc_id "
            "and a.anket_id = s.anket_id where s.doc_id = :d"_s;
        EXPECT_EQ(Value(sections, {{u"d"_s, copy}}), QVariant(c.descriptor == 21903 ? 2 : 0));
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, QuestionnaireOrderCopyTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
