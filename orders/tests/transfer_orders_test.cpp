// The transfer orders on order10: each type created in the new-document dialog, filled through
// its page, saved and read back; the defaults the types fill; their checks; the registered
// pages of the seeded types; the fields of their lookups; bound values in the narrowed lookups.

#include "transfer_fill_table.h"

#include <orders/edit_order.h>
#include <orders/edit_sec_line.h>
#include <orders/editor_doc_operations.h>
#include <orders/order_editor_factory.h>
#include <orders/order_pages.h>
#include <orders/order_view_list.h>
#include <orders/page_not_found_view.h>
#include <orders/pages/order10_base_view.h>
#include <orders/pages/order12_view.h>
#include <orders/sec_list.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/tests/modal_dialog.h>

#include <QFocusEvent>
#include <QPushButton>
#include <QTest>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The codes the tests type and the inputs of each type.
using namespace test::transfer;

QString Str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

class TransferOrdersTest : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        m_messages = std::make_unique<test::ScopedScriptedMessages>();
        static const bool registered = [] {
            RegisterOrderPages({});
            return true;
        }();
        Q_UNUSED(registered);
        // The document manager is not part of these tests: documents keep their format.
        EditorDocOperations() = {};
        // The seeded transfer order types, as a new database has them.
        ASSERT_EQ(test::RunSchemaScript(m_db->db(), u"201_transfer_order_types.sql"_s), QString());
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, Str(kOwn));
        // The new-order dialog reads the right at its OK.
        Grant({u"CREATE"_s});
        Exec(u"insert into persons (person_code, short_name, is_deponent, is_client, self_code) "
             "values ('DEP000000001', 'Свой депонент', 'Y', null, null), "
             "('DEP000000002', 'Другой депонент', 'Y', null, null), "
             "('CLI000000001', 'Клиент', null, 'Y', 'SELF01'), "
             "('QVT000000000', 'Депозитарий', 'Y', null, null)"_s);
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('DEP000000001', 'L', 'MS0000000011'), ('DEP000000001', 'S', 'MS0000000022'), "
             "('DEP000000002', 'L', 'MS0000000033'), ('DEP000000002', 'S', 'MS0000000044'), "
             "('CLI000000001', 'S', 'MS0000000055')"_s);
        Exec(u"insert into securities (security_c, short_name, dc) values "
             "('RU0001', 'Акции А', 'QVT'), ('RU0002', 'Облигации Б', 'QVT')"_s);
        Exec(u"insert into bases (base) values (:b)"_s, {{u"b"_s, Str(kBase)}});
    }
    void TearDown() override
    {
        // The dialog's numbers come from the counters, which keep the database's connection.
        FreeCounterList();
        m_messages.reset();
        DocStoreTest::TearDown();
    }

    // A new order of the type made in the new-document dialog, from the own depositor to the
    // receiver; its number goes into m_number.
    int NewOrder(const QString &type, const QString &receiver = u"QVT000000000"_s)
    {
        TfrmNewOrder dialog(TDocTypeExt::dteOrder);
        test::WhenModalShown([&](QDialog *shown) {
            auto *code = shown->findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
            code->SetCode(type);
            code->CheckExit();
            m_number = shown->findChild<QLineEdit *>(u"ed_contr_d_id"_s)->text();
            shown->accept();
        });
        EXPECT_TRUE(dialog.Execute()) << type.toStdString();
        const int docId = dialog.NewDocId();
        Exec(u"update orders set deposit_c = :r where doc_id = :d"_s,
             {{u"r"_s, receiver}, {u"d"_s, docId}});
        return docId;
    }
    // The editor on the document with the type's page active.
    static std::unique_ptr<TfrmEditOrder> OpenEditor(int docId)
    {
        auto editor = std::make_unique<TfrmEditOrder>(OrderEditorFactory());
        editor->resize(760, 900);
        editor->OpenDocument(docId);
        editor->ShowPage(1);
        return editor;
    }
    static TfrmOrder10BaseView &Page(const TfrmEditOrder &editor)
    {
        auto *page = qobject_cast<TfrmOrder10BaseView *>(editor.Views()->GetView(1));
        Q_ASSERT(page);
        return *page;
    }
    template <class T = QLineEdit>
    static T *Input(const TfrmOrder10BaseView &page, const char16_t *name)
    {
        T *input = page.findChild<T *>(QString::fromUtf16(name));
        Q_ASSERT(input);
        return input;
    }
    // Types the text into the input as the user does and leaves it.
    static void Enter(QLineEdit *input, const QString &text)
    {
        input->setFocus();
        input->selectAll();
        // As typed (the key simulation knows only ASCII).
        input->insert(text);
        if (auto *code = qobject_cast<TCustomCodeEdit *>(input))
            code->CheckExit();
        TFieldBinder::Of(input)->UpdateRecord();
    }
    // Adds a line to the securities list through its dialog.
    static void AddSecurity(TfrmSecList &list, const QString &code, const QString &quantity)
    {
        test::WhenModalShown([&](QDialog *dialog) {
            auto &line = *qobject_cast<TfrmEditSecLine *>(dialog);
            QTest::keyClicks(line.Edit(u"edSecCode"_s), code);
            QTest::keyClicks(line.Edit(u"edSecQuantity"_s), quantity);
            dialog->findChild<QPushButton *>(u"BitBtn1"_s)->click();
        });
        list.bt_AddClick();
    }
    // Saves the order with one securities line, which its checks want.
    static void SaveWithOneLine(TfrmEditOrder &editor)
    {
        AddSecurity(Page(editor).SecList(), u"RU0001"_s, u"1"_s);
        ASSERT_TRUE(editor.Save(true));
    }
    QVariant Body(int docId, const QString &column) const
    {
        // The column is a constant of the test.
        return Value(u"select "_s + column + u" from order10 where doc_id = :d"_s,
                     {{u"d"_s, docId}});
    }
    QStringList CheckTexts(TfrmOrder10BaseView &page, quint8 &level)
    {
        SyntaxChecker().BeginCheck(nullptr);
        level = page.SyntaxCheck(page.DocID());
        QStringList texts;
        const TListError &results = SyntaxChecker().Results();
        for (int i = 0; i < results.Count(); ++i)
            texts << results.GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return texts;
    }

    std::unique_ptr<test::ScopedScriptedMessages> m_messages;
    QString m_number;
};

TEST_P(TransferOrdersTest, EachTypeIsCreatedFilledSavedAndReadBack)
{
    const test::TShotFolder shots;
    for (const TTypeCase &c : TypeCases()) {
        const QString type = Str(c.Type);
        SCOPED_TRACE(type.toStdString());
        const int docId = NewOrder(type);
        {
            auto editor = OpenEditor(docId);
            TfrmOrder10BaseView &page = Page(*editor);
            EXPECT_STREQ(page.metaObject()->className(), c.PageClass);
            for (const TInput &input : c.Inputs)
                Enter(Input(page, input.Edit), Str(input.Value));
            AddSecurity(page.SecList(), u"RU0001"_s, u"10"_s);
            AddSecurity(page.SecList(), u"RU0002"_s, u"2.5"_s);
            // Shown, so that the picture has the window's real layout.
            editor->show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(test::TShotFolder::HasContent(
                shots.Save(*editor, u"transfer_"_s + QString(type).replace(u'/', u'_'))));
            ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'\n').toStdString();
        }
        for (const TInput &input : c.Inputs) {
            const QVariant stored = Body(docId, Str(input.Field));
            const QString text = QString::fromUtf16(input.Field) == u"BASED_DATE"_s
                                     ? stored.toDateTime().toString(u"dd.MM.yyyy"_s)
                                     : stored.toString();
            EXPECT_EQ(text, Str(input.Value)) << Str(input.Edit).toStdString();
        }
        for (const auto &[field, value] : c.Written)
            EXPECT_EQ(Body(docId, Str(field)).toString(), Str(value));
        EXPECT_EQ(
            Value(u"select count(*) from order_sec where doc_id = :d and ((sec_code = 'RU0001' "
                  "and quantity = '10') or (sec_code = 'RU0002' and quantity = '2.5'))"_s,
                  {{u"d"_s, docId}})
                .toInt(),
            2);
        EXPECT_EQ(
            Value(u"select count(*) from order_sec where doc_id = :d"_s, {{u"d"_s, docId}}).toInt(),
            2);
        EXPECT_EQ(Value(u"select o.contr_d_id || '|' || d.doc_num || '|' || d.doc_status || '|' "
                        "|| o.contrag_c || '|' || od.order_type_id from orders o, documents d, "
                        "order_descriptors od where d.doc_id = o.doc_id and "
                        "od.order_desc_id = o.order_desc_id and o.doc_id = :d"_s,
                        {{u"d"_s, docId}})
                      .toString(),
                  u"%1|%1|EDIT|%2|%3"_s.arg(m_number, Str(kOwn), type));

        // Reopened, the page shows what was entered.
        auto editor = OpenEditor(docId);
        TfrmOrder10BaseView &page = Page(*editor);
        for (const TInput &input : c.Inputs)
            EXPECT_EQ(Input(page, input.Edit)->text(), Str(input.Value)) << Str(input.Edit).toStdString();
        EXPECT_EQ(page.SecList().Count(), 2);
        EXPECT_FALSE(editor->IsModified());
    }
}

TEST_P(TransferOrdersTest, DefaultsFillOnlyEmptyFieldsOfANewOrder)
{
    struct Case
    {
        const char *name;
        const char16_t *type;
        const char16_t *receiver;
        std::vector<std::pair<const char16_t *, const char16_t *>> expected;
    };
    const Case cases[] = {
        {"order 10 to a depositor: the initiator and its S account",
         u"10",
         kOther,
         {{u"DEPONENT_C", kOwn}, {u"DEP_ACC_C", kOwnS}}},
        {"order 10 to the depository: the initiator only",
         u"10",
         u"QVT000000000",
         {{u"DEPONENT_C", kOwn}, {u"DEP_ACC_C", u""}}},
        {"order 11: the own code, its first L account, whole sections",
         u"11",
         u"QVT000000000",
         {{u"DEPONENT_C", kOwn},
          {u"DEP_ACC_C", kOwnL},
          {u"SEC_C", u"00000000000000000"},
          {u"COR_SEC_C", u"00000000000000000"}}},
        {"order 12: the first own S account and the own code",
         u"12",
         u"QVT000000000",
         {{u"DEPONENT_C", kOwn}, {u"DEP_ACC_C", kOwnS}}},
        {"order 13: the initiator and its L account",
         u"13",
         u"QVT000000000",
         {{u"DEPONENT_C", kOwn}, {u"DEP_ACC_C", kOwnL}}},
        {"order 16: the sending depositor is the initiator",
         u"16",
         u"QVT000000000",
         {{u"DEPONENT_C", kOwn}, {u"CORR_CODE", u""}}},
        {"order 161: the receiving depositor is the initiator",
         u"16/1",
         u"QVT000000000",
         {{u"DEPONENT_C", u""}, {u"CORR_CODE", kOwn}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = NewOrder(Str(c.type), Str(c.receiver));
        auto editor = OpenEditor(docId);
        TfrmOrder10BaseView &page = Page(*editor);
        const TDataSet &body = *TFieldBinder::Of(page.edBase())->DataSet();
        for (const auto &[field, value] : c.expected)
            EXPECT_EQ(body.FieldByName(Str(field)).Text(), Str(value)) << Str(field).toStdString();
    }

    // Order 12: typing a receiving sub-depository writes its first L account at once.
    {
        auto editor = OpenEditor(NewOrder(u"12"_s));
        TfrmOrder10BaseView &page = Page(*editor);
        Enter(page.edTarget1_code(), Str(kOther));
        EXPECT_EQ(page.edTarget1()->text(), Str(kOtherL));
    }

    // Order 12 without a sub-depository: entering the receiving account keeps every L account,
    // and the account picked names its owner as the sub-depository without being replaced by
    // the owner's first account.
    {
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('DEP000000002', 'L', 'MS0000000077')"_s);
        auto editor = OpenEditor(NewOrder(u"12"_s));
        TfrmOrder12View &page = static_cast<TfrmOrder12View &>(Page(*editor));
        QFocusEvent entered(QEvent::FocusIn);
        QCoreApplication::sendEvent(page.edTarget1(), &entered);
        EXPECT_EQ(page.edTarget1()->GetSQLText(),
                  u"select * from accounts where account_type = 'L' "_s);
        Enter(page.edTarget1(), u"MS0000000077"_s);
        page.edTarget1ButtonClick();
        EXPECT_EQ(page.edTarget1_code()->text(), Str(kOther));
        EXPECT_EQ(page.edTarget1()->text(), u"MS0000000077"_s);
    }

    // Order 16: a depositor fills an empty account with its L account, another depositor
    // afterwards leaves it.
    {
        auto editor = OpenEditor(NewOrder(u"16"_s));
        TfrmOrder10BaseView &page = Page(*editor);
        Enter(page.edDeponent2_code(), Str(kOther));
        EXPECT_EQ(page.edDeponent2()->text(), Str(kOtherL));
        Enter(page.edDeponent2_code(), Str(kOwn));
        EXPECT_EQ(page.edDeponent2()->text(), Str(kOtherL));
    }

    // Order 13: the client's account follows its owner only on an order opened for editing.
    const int order13 = NewOrder(u"13"_s);
    {
        auto editor = OpenEditor(order13);
        TfrmOrder10BaseView &page = Page(*editor);
        Enter(page.edDeponent1_code(), Str(kClient));
        EXPECT_EQ(page.edDeponent1()->text(), QString());
        SaveWithOneLine(*editor);
    }
    {
        auto editor = OpenEditor(order13);
        TfrmOrder10BaseView &page = Page(*editor);
        Enter(page.edDeponent1_code(), Str(kClient));
        EXPECT_EQ(page.edDeponent1()->text(), Str(kClientS));
    }

    // Reopening keeps a depositor the user changed.
    const int order10 = NewOrder(u"10"_s, Str(kOther));
    {
        auto editor = OpenEditor(order10);
        Enter(Page(*editor).edDeponent1_code(), Str(kOther));
        SaveWithOneLine(*editor);
    }
    auto editor = OpenEditor(order10);
    EXPECT_EQ(Page(*editor).edDeponent1_code()->text(), Str(kOther));
    EXPECT_FALSE(editor->IsModified());
}

TEST_P(TransferOrdersTest, ChecksOfAccountsAndTheSecuritiesList)
{
    // A rule that passes: the receiving depositor is filled.
    Exec(u"insert into order_checks (order_desc_id, variant, field_name, required, caption) "
         "values (10100, '1', 'CORR_CODE', 'Y', 'Депонент')"_s);
    auto editor = OpenEditor(NewOrder(u"10"_s));
    TfrmOrder10BaseView &page = Page(*editor);
    Enter(page.edDeponent2_code(), Str(kOther));
    quint8 level = 0;
    EXPECT_EQ(CheckTexts(page, level), QStringList{u"Список бумаг не должен быть пустым"_s});
    EXPECT_EQ(level, lvError);

    AddSecurity(page.SecList(), u"RU0001"_s, u"1"_s);
    Enter(page.edDeponent2(), u"MS0000000010"_s);
    EXPECT_EQ(CheckTexts(page, level), QStringList{u"Неверно указан счет депо \"MS0000000010\""_s});
    EXPECT_EQ(level, lvError);
    Enter(page.edDeponent2(), Str(kOtherS));
    EXPECT_EQ(CheckTexts(page, level), QStringList());
    EXPECT_EQ(level, 0);

    // Order 85 checks only what it shows: the receiving account stays empty.
    auto order85 = OpenEditor(NewOrder(u"85"_s));
    TfrmOrder10BaseView &page85 = Page(*order85);
    EXPECT_FALSE(page85.PanelShown(TTransferPanel::TargetGroup));
    Enter(page85.edDeponent1(), Str(kOwnS));
    AddSecurity(page85.SecList(), u"RU0002"_s, u"3"_s);
    EXPECT_EQ(CheckTexts(page85, level), QStringList());
    EXPECT_EQ(level, 0);
}

TEST_P(TransferOrdersTest, EverySeededTypeBuildsItsPages)
{
    for (const TTypeCase &c : TypeCases()) {
        const QString type = Str(c.Type);
        SCOPED_TRACE(type.toStdString());
        const QString uid = QString(type).remove(u'/') + u"_1"_s;
        const TOrderViewClass *registered = OrderEditorFactory().Find(uid);
        ASSERT_NE(registered, nullptr);
        EXPECT_EQ(registered->ClassName, QString::fromLatin1(c.PageClass).section(u"::"_s, -1));
        auto editor = OpenEditor(NewOrder(type));
        ASSERT_EQ(editor->Views()->Count(), 5);
        for (int i = 0; i < editor->Views()->Count(); ++i)
            EXPECT_EQ(qobject_cast<TfrmPageNotFoundView *>(editor->Views()->GetView(i)), nullptr)
                << i;
    }
}

// Every lookup of every seeded type, as the page opens and once its inputs are filled and
// entered (accounts and sections narrowed to their owners), runs and returns the fields its
// columns show: a column naming a field its statement lacks shows no code or no name.
TEST_P(TransferOrdersTest, EveryLookupReturnsTheFieldsItsColumnsShow)
{
    for (const TTypeCase &c : TypeCases()) {
        const QString type = Str(c.Type);
        SCOPED_TRACE(type.toStdString());
        auto editor = OpenEditor(NewOrder(type));
        TfrmOrder10BaseView &page = Page(*editor);
        const QList<TDBCodeEdit *> edits = page.findChildren<TDBCodeEdit *>();
        const auto checkLookups = [&](const char *when) {
            SCOPED_TRACE(when);
            for (TDBCodeEdit *edit : edits) {
                if (edit->GetSQLText().isEmpty())
                    continue;
                SCOPED_TRACE(edit->objectName().toStdString());
                ASSERT_TRUE(edit->OpenLookup()) << edit->GetSQLText().toStdString();
                for (const TCodeEditColumn &column : edit->Columns())
                    EXPECT_NE(edit->GetLookupDataSet().FindField(column.FieldName()), nullptr)
                        << column.FieldName().toStdString() << " in "
                        << edit->GetSQLText().toStdString();
            }
        };
        checkLookups("opened");
        for (const TInput &input : c.Inputs)
            Enter(Input(page, input.Edit), Str(input.Value));
        for (TDBCodeEdit *edit : edits) {
            QFocusEvent entered(QEvent::FocusIn);
            QCoreApplication::sendEvent(edit, &entered);
        }
        checkLookups("filled");
    }
}

TEST_P(TransferOrdersTest, AccountLookupsNarrowToTheirPersonBoundAsAValue)
{
    Exec(u"insert into accounts (person_code, account_type, account_code) values "
         "('Q''1', 'S', 'MS0000000066')"_s);
    auto editor = OpenEditor(NewOrder(u"10"_s));
    TfrmOrder10BaseView &page = Page(*editor);
    for (const auto &[person, accounts] :
         {std::pair{u"Q'1"_s, 1}, std::pair{u"A' OR 'A'='A"_s, 0}}) {
        SCOPED_TRACE(person.toStdString());
        page.edDeponent1_code()->setText(person);
        page.edDeponent1Enter();
        ASSERT_TRUE(page.edDeponent1()->OpenLookup());
        TSqlDataSet &lookup = page.edDeponent1()->GetLookupDataSet();
        EXPECT_EQ(lookup.RecordCount(), accounts);
        EXPECT_EQ(page.edDeponent1()->CaptionDialog(), u"Счета депонента "_s + person);
    }

    // Order 102 offers the initiator's accounts whatever depositor is typed.
    auto order102 = OpenEditor(NewOrder(u"10/2"_s));
    TfrmOrder10BaseView &page102 = Page(*order102);
    page102.edDeponent1_code()->setText(Str(kOther));
    page102.edDeponent1Enter();
    ASSERT_TRUE(page102.edDeponent1()->OpenLookup());
    EXPECT_EQ(page102.edDeponent1()->GetLookupDataSet().RecordCount(), 2);
    EXPECT_EQ(page102.edDeponent1()->CaptionDialog(), u"Счета депонента "_s + Str(kOwn));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TransferOrdersTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
