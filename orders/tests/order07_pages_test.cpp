// Order 07 of version 1 as a user makes it, on both databases: the document made in the
// new-document dialog, requisites added and edited in the requisite dialog with their lines,
// saved and reopened; the requisite dialog's Cancel, line numbering, destination "05", the KPP
// rule, its checks and read-only mode; the page's buttons, deletion and checks.

#include <orders/edit_order.h>
#include <orders/editor_doc_operations.h>
#include <orders/order_editor_factory.h>
#include <orders/order_pages.h>
#include <orders/order_body_table.h>
#include <orders/order_view_list.h>
#include <orders/pages/db_radio_group.h>
#include <orders/pages/order07_payment_req_form.h>
#include <orders/pages/order07_payment_req_sec.h>
#include <orders/pages/order07_requisite_frames.h>
#include <orders/pages/order07_views.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <foundation/services/order_services.h>
#include <foundation/settings/param_store.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A line as the user types it into the line dialog.
struct TTypedLine
{
    QString Security, Account, Section;
};

} // namespace

// The program's page registry, filled once for the whole test program; what the registration
// installs besides is taken back (other tests install their own services).
static const TOrderEditorFactory &order07Pages()
{
    if (!OrderEditorFactory().Find(u"07_1"_s)) {
        RegisterOrderPages();
        EditorDocOperations() = {};
        OrderServices().EditOrderRuler.reset();
        OrderServices().ShowOrderPreview = {};
    }
    return OrderEditorFactory();
}

class Order07PagesTest : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        ASSERT_EQ(test::RunSchemaScript(m_db->db(), u"301_order07_rows.sql"_s), QString());
        // Offered, on its version-1 descriptor.
        Exec(u"update order_codes set in_use = 'Y' where order_type_id = '07'"_s);
        Exec(u"update order_descriptors set isactive = case order_desc_id when 23001 then 'Y' "
             "else 'N' end where order_type_id = '07'"_s);
        m_messages = std::make_unique<test::ScopedScriptedMessages>();
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        Exec(u"insert into persons (person_code, short_name, is_deponent, is_client) values "
             "('QVT000000000', 'Депозитарий', 'N', 'N'), "
             "('DEP000000001', 'Свой депонент', 'Y', 'N'), "
             "('DEP000000002', 'Клиент', 'Y', 'Y')"_s);
        Exec(u"insert into o_dest_types (dest_type_id, destination_name, use_dest) values "
             "('01', 'Дивиденды', 'Y'), ('05', 'Доходы по акциям', 'Y')"_s);
        Exec(u"insert into securities (security_c, short_name, issuer_code) values "
             "('RU0001', 'Облигации ОФЗ', 'MS0093900000'), ('RU0002', 'Акции', 'IS0000000001')"_s);
    }
    void TearDown() override
    {
        FreeCounterList();
        m_messages.reset();
        DocStoreTest::TearDown();
    }

    int CreateOrder(const QString &initiator = u"DEP000000001"_s)
    {
        TfrmNewOrder dialog(TDocTypeExt::dteOrder);
        test::WhenModalShown([&](QDialog *shown) {
            auto *code = shown->findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
            code->SetCode(u"07"_s);
            code->CheckExit();
            shown->findChild<TCodeEdit *>(u"ed_contrag_c"_s)->SetCode(initiator);
            shown->accept();
            if (shown->isVisible()) {
                ADD_FAILURE() << "refused: " << (*m_messages)->Shown().join(u'|').toStdString();
                shown->reject();
            }
        });
        EXPECT_TRUE(dialog.Execute());
        return dialog.NewDocId();
    }
    static std::unique_ptr<TfrmEditOrder> OpenEditor(int docId)
    {
        auto editor = std::make_unique<TfrmEditOrder>(order07Pages());
        editor->OpenDocument(docId);
        editor->ShowPage(1);
        return editor;
    }
    static TfrmOrder07View &Page(const TfrmEditOrder &editor)
    {
        auto *page = qobject_cast<TfrmOrder07View *>(editor.Views()->GetView(1));
        Q_ASSERT(page);
        return *page;
    }

    // Enters the text as a user would and leaves the edit; no Return, which in a dialog is
    // its OK.
    static void Type(QLineEdit &edit, const QString &text)
    {
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        edit.insert(text);
        Q_EMIT edit.editingFinished();
    }
    // A code of the page, confirmed with Return as the user leaves it.
    static void TypeCode(QLineEdit &edit, const QString &text)
    {
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        edit.insert(text);
        QTest::keyClick(&edit, Qt::Key_Return);
    }
    template <class T> static T &Child(const QWidget *owner, const QString &name)
    {
        T *child = owner->findChild<T *>(name);
        if (!child)
            throw std::runtime_error("no control " + name.toStdString());
        return *child;
    }
    // Adds a line in the requisite dialog through its line dialog.
    static void AddLine(QDialog *form, const TTypedLine &line, bool ok = true)
    {
        test::WhenModalShown([line, ok](QDialog *dialog) {
            Type(Child<QLineEdit>(dialog, u"edSecCode"_s), line.Security);
            Type(Child<QLineEdit>(dialog, u"ceDepoAccCode"_s), line.Account);
            Type(Child<QLineEdit>(dialog, u"ceSection"_s), line.Section);
            ok ? dialog->accept() : dialog->reject();
        });
        Child<QAbstractButton>(form, u"bt_Add"_s).click();
    }
    static void FillRouble(QDialog *form, const QString &bic = u"044525000"_s)
    {
        Type(Child<QLineEdit>(form, u"edBankName"_s), u"ПАО Банк"_s);
        Type(Child<QLineEdit>(form, u"edBankCity"_s), u"Москва"_s);
        Type(Child<QLineEdit>(form, u"edBankBIC"_s), bic);
        Type(Child<QLineEdit>(form, u"edBankCorr"_s), u"30101810400000000225"_s);
        Type(Child<QLineEdit>(form, u"edINN"_s), u"7701234567"_s);
        Type(Child<QLineEdit>(form, u"edPayName"_s), u"ООО Ромашка"_s);
        Type(Child<QLineEdit>(form, u"edPayAccoun"_s), u"40702810000000000001"_s);
    }
    static void FillCurrency(QDialog *form)
    {
        Type(Child<QLineEdit>(form, u"ceCurrencyCode"_s), u"USD"_s);
        Type(Child<QLineEdit>(form, u"edOw_acc"_s), u"123456789"_s);
        Type(Child<QLineEdit>(form, u"edOwner_inn"_s), u"7701234567"_s);
        Type(Child<QLineEdit>(form, u"edOw_b_swift"_s), u"CHASUS33"_s);
    }

    QString Stored(const QString &sql, int docId) const
    {
        return Value(sql, {{u"d"_s, docId}}).toString();
    }
    static QStringList CheckTexts(TfrmBaseOrderView &page)
    {
        SyntaxChecker().BeginCheck(nullptr);
        page.SyntaxCheck(page.DocID());
        QStringList texts;
        const TListError &results = SyntaxChecker().Results();
        for (int i = 0; i < results.Count(); ++i)
            texts << results.GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return texts;
    }
    // The page's requisites as "number:kind", in order.
    static QStringList Requisites(TfrmOrder07View &page)
    {
        QStringList rows;
        TDataSet &requisites = page.Requisites();
        for (int row = 0; row < requisites.RecordCount(); ++row)
            rows << requisites.RowValue(row, requisites.FieldByName(u"pay_req_id"_s).Index())
                            .toString() +
                        u':' +
                        requisites.RowValue(row, requisites.FieldByName(u"prop_curr"_s).Index())
                            .toString();
        return rows;
    }
    // The lines of the current requisite as "number:security:account:section".
    static QStringList Lines(TfrmOrder07View &page)
    {
        QStringList rows;
        TDataSet &lines = page.Lines();
        auto value = [&lines](int row, const QString &name) {
            return lines.RowValue(row, lines.FieldByName(name).Index()).toString();
        };
        for (int row = 0; row < lines.RecordCount(); ++row)
            rows << value(row, u"pay_req_sec_id"_s) + u':' + value(row, u"security_c"_s) + u':' +
                        value(row, u"depo_acc_c"_s) + u':' + value(row, u"section_co"_s);
        return rows;
    }

    std::unique_ptr<test::ScopedScriptedMessages> m_messages;
};

TEST_P(Order07PagesTest, MadeFilledSavedAndReopened)
{
    if (IsSkipped())
        return;
    const int docId = CreateOrder();
    ASSERT_GT(docId, 0);
    test::TShotFolder shots;
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder07View &page = Page(*editor);
        EXPECT_EQ(page.rgChange()->Value(), u"I"_s);
        TypeCode(*page.ceRekvizitAssignment(), u"01"_s);

        test::WhenModalShown([&](QDialog *form) {
            FillRouble(form);
            AddLine(form, {u"RU0002"_s, u"MS0000000001"_s, u"10000000000000001"_s});
            AddLine(form, {u"RU0002"_s, u"MS0000000002"_s, QString()});
            form->show();
            QApplication::sendPostedEvents();
            EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*form, u"order07_rouble"_s)));
            form->accept();
        });
        page.bt_Add()->click();
        test::WhenModalShown([&](QDialog *form) {
            FillCurrency(form);
            test::WhenModalShown([&](QDialog *line) {
                Type(Child<QLineEdit>(line, u"edSecCode"_s), u"RU0001"_s);
                line->show();
                QApplication::sendPostedEvents();
                EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*line, u"order07_line"_s)));
                line->accept();
            });
            Child<QAbstractButton>(form, u"bt_Add"_s).click();
            form->show();
            QApplication::sendPostedEvents();
            EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*form, u"order07_currency"_s)));
            form->accept();
        });
        page.bt_AddCurr()->click();
        // A new document's first requisite is 2; the lines continue one counter.
        EXPECT_EQ(Requisites(page), (QStringList{u"2:R"_s, u"3:C"_s}));
        EXPECT_EQ(Lines(page), QStringList{u"4:RU0001::"_s});
        EXPECT_TRUE(editor->IsModified());
        editor->show();
        QApplication::sendPostedEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*editor, u"order07_page"_s)));
        EXPECT_EQ(CheckTexts(page), QStringList());
        ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    }
    EXPECT_EQ(Stored(u"select change || '|' || person_cod || '|' || destinatio from order07 "
                     "where doc_id = :d"_s,
                     docId),
              u"I|DEP000000001|01"_s);
    EXPECT_EQ(Stored(u"select bank_name || '|' || bank_bic || '|' || pay_accoun || '|' || "
                     "currency_c from o07_payment_req where doc_id = :d and pay_req_id = 2"_s,
                     docId),
              u"ПАО Банк|044525000|40702810000000000001|RUB"_s);
    EXPECT_EQ(Stored(u"select currency_c || '|' || ow_acc || '|' || owner_inn from "
                     "o07_payment_req where doc_id = :d and pay_req_id = 3"_s,
                     docId),
              u"USD|123456789|7701234567"_s);
    EXPECT_EQ(Stored(u"select count(*) from o07_pay_req_sec where doc_id = :d and "
                     "((pay_req_id = 2 and pay_req_sec_id in (2, 3)) or "
                     "(pay_req_id = 3 and pay_req_sec_id = 4 and security_c = 'RU0001'))"_s,
                     docId),
              u"3"_s);

    const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
    TfrmOrder07View &page = Page(*reopened);
    EXPECT_EQ(Requisites(page), (QStringList{u"2:R"_s, u"3:C"_s}));
    EXPECT_EQ(Lines(page),
              (QStringList{u"2:RU0002:MS0000000001:10000000000000001"_s,
                           u"3:RU0002:MS0000000002:"_s}));
    EXPECT_EQ(page.HighestRequisite(), 3);
    EXPECT_EQ(page.HighestLine(), 4);
    EXPECT_FALSE(reopened->IsModified());
}

TEST_P(Order07PagesTest, RequisiteDialogCancelLinesAndKpp)
{
    if (IsSkipped())
        return;
    const int docId = CreateOrder();
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder07View &page = Page(*editor);

    // Cancel on a new requisite leaves no row and none of its lines.
    test::WhenModalShown([&](QDialog *form) {
        FillRouble(form);
        AddLine(form, {u"RU0002"_s, u"MS0000000001"_s, QString()});
        form->reject();
    });
    page.bt_Add()->click();
    EXPECT_EQ(Requisites(page), QStringList());
    page.Lines().SetFiltered(false);
    EXPECT_EQ(page.Lines().RecordCount(), 0);

    // A requisite with two lines, then Cancel after a change of fields and lines.
    test::WhenModalShown([&](QDialog *form) {
        FillRouble(form);
        AddLine(form, {u"RU0002"_s, u"MS0000000001"_s, QString()});
        AddLine(form, {u"RU0002"_s, u"MS0000000002"_s, QString()});
        form->accept();
    });
    page.bt_Add()->click();
    const QStringList before = Lines(page);
    ASSERT_EQ(before.size(), 2);
    test::WhenModalShown([&](QDialog *form) {
        Type(Child<QLineEdit>(form, u"edBankName"_s), u"Другой банк"_s);
        Child<QAbstractButton>(form, u"bt_Del"_s).click();
        AddLine(form, {u"RU0001"_s, u"MS0000000003"_s, QString()});
        form->reject();
    });
    page.bt_Edit()->click();
    EXPECT_EQ(Lines(page), before);
    EXPECT_EQ(page.Requisites().FieldByName(u"bank_name"_s).AsString(), u"ПАО Банк"_s);

    // Lines added in a second opening continue the numbers, past those a cancel gave away.
    test::WhenModalShown([&](QDialog *form) {
        AddLine(form, {u"RU0002"_s, u"MS0000000004"_s, QString()});
        form->accept();
    });
    page.bt_Edit()->click();
    const QStringList after = Lines(page);
    ASSERT_EQ(after.size(), 3);
    QSet<QString> numbers;
    for (const QString &line : after)
        numbers.insert(line.section(u':', 0, 0));
    EXPECT_EQ(numbers.size(), 3);
    EXPECT_GT(after.last().section(u':', 0, 0).toInt(), before.last().section(u':', 0, 0).toInt());
}

TEST_P(Order07PagesTest, Destination05KeepsDateAndKpp)
{
    if (IsSkipped())
        return;
    const int docId = CreateOrder();
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder07View &page = Page(*editor);
    TypeCode(*page.ceRekvizitAssignment(), u"05"_s);

    // A stored text that does not begin with a date: today and no KPP.
    page.Requisites().Append();
    page.Requisites().FieldByName(u"pay_req_id"_s).SetValue(9);
    page.Requisites().FieldByName(u"doc_id"_s).SetValue(docId);
    page.Requisites().FieldByName(u"prop_curr"_s).SetValue(u"R"_s);
    page.Requisites().FieldByName(u"add_info"_s).SetValue(u"не дата"_s);
    page.Requisites().Post();
    test::TShotFolder shots;
    bool kppRequiredWithLine = false;
    bool kppRequiredAfterDelete = true;
    test::WhenModalShown([&](QDialog *form) {
        auto *reqForm = qobject_cast<TPaymentReqForm *>(form);
        ASSERT_NE(reqForm, nullptr);
        EXPECT_TRUE(reqForm->frmAddInfo()->edFixDate()->isVisibleTo(form));
        EXPECT_EQ(reqForm->frmAddInfo()->edFixDate()->date(), QDate::currentDate());
        EXPECT_EQ(reqForm->frmAddInfo()->edKPP()->text(), QString());
        EXPECT_FALSE(reqForm->KppRequired());
        FillRouble(form);
        // A security of MS0093900000 makes the KPP required; deleting its line lifts it.
        AddLine(form, {u"RU0001"_s, u"MS0000000001"_s, QString()});
        kppRequiredWithLine = reqForm->KppRequired();
        form->show();
        QApplication::sendPostedEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*form, u"order07_rouble_05"_s)));
        reqForm->grdPaymentReq()->setFocus();
        Child<QAbstractButton>(form, u"bt_Del"_s).click();
        kppRequiredAfterDelete = reqForm->KppRequired();
        reqForm->frmAddInfo()->edFixDate()->setDate(QDate(2024, 3, 1));
        form->accept();
    });
    page.bt_Edit()->click();
    EXPECT_TRUE(kppRequiredWithLine);
    EXPECT_FALSE(kppRequiredAfterDelete);
    EXPECT_EQ(page.Requisites().FieldByName(u"add_info"_s).AsString(), u"01.03.2024КПП:"_s);
}

TEST_P(Order07PagesTest, RequisiteDialogRulesAndReadOnly)
{
    if (IsSkipped())
        return;
    const int docId = CreateOrder();
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder07View &page = Page(*editor);

    // A BIC with a letter: the question offers to correct; Yes keeps the dialog open.
    bool stayedOpen = false;
    (*m_messages)->QueueAnswer(IDYES);
    test::WhenModalShown([&](QDialog *form) {
        FillRouble(form, u"04452500A"_s);
        form->accept();
        stayedOpen = form->isVisible();
        form->reject();
    });
    page.bt_Add()->click();
    EXPECT_TRUE(stayedOpen) << (*m_messages)->Shown().join(u'|').toStdString();
    ASSERT_FALSE((*m_messages)->Shown().isEmpty());
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Поле «БИК банка» допускает ввод только числовых значений\r\rИсправить?"_s);
    // An empty BIC is reported only as missing.
    (*m_messages)->QueueAnswer(IDYES);
    test::WhenModalShown([&](QDialog *form) {
        FillRouble(form, QString());
        form->accept();
        form->reject();
    });
    page.bt_Add()->click();
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Поле «БИК банка» должно быть заполнено\r\rИсправить?"_s);
    EXPECT_EQ(Requisites(page), QStringList());

    // A stored requisite in read-only mode: nothing can be changed and nothing is posted.
    TDataSet &requisites = page.Requisites();
    requisites.Append();
    requisites.FieldByName(u"pay_req_id"_s).SetValue(5);
    requisites.FieldByName(u"doc_id"_s).SetValue(docId);
    requisites.FieldByName(u"prop_curr"_s).SetValue(u"R"_s);
    requisites.FieldByName(u"bank_name"_s).SetValue(u"Банк"_s);
    requisites.Post();
    int lineCounter = 7;
    bool modified = false;
    bool lineDialogOpened = false;
    test::WhenModalShown([&](QDialog *form) {
        auto *reqForm = qobject_cast<TPaymentReqForm *>(form);
        EXPECT_TRUE(form->windowTitle().endsWith(u" [Только просмотр]"_s));
        EXPECT_FALSE(reqForm->bt_Add()->isEnabled());
        EXPECT_FALSE(reqForm->bt_Del()->isEnabled());
        EXPECT_TRUE(Child<QLineEdit>(form, u"edBankName"_s).isReadOnly());
        reqForm->grdPaymentReqDblClick();
        lineDialogOpened = QApplication::activeModalWidget() != form;
        form->accept(); // OK is disabled: accepting does nothing in read-only mode
        form->reject();
    });
    const int changes = requisites.ChangeCount();
    EXPECT_FALSE(EditRoublePaymentRequisite(requisites, page.Lines(), docId, 5, true, {},
                                            lineCounter, modified));
    EXPECT_FALSE(lineDialogOpened);
    EXPECT_FALSE(modified);
    EXPECT_EQ(lineCounter, 7);
    EXPECT_EQ(requisites.ChangeCount(), changes);
    EXPECT_EQ(requisites.State(), TDataSetState::Browse);
}

TEST_P(Order07PagesTest, ButtonsDeletionAndChecks)
{
    if (IsSkipped())
        return;
    struct TCase
    {
        const char *Name;
        const char16_t *Change;
        const char16_t *Kinds; // requisites added, one letter each
        const char16_t *PersonCod;
        const char16_t *Initiator;
        bool DeregisterEnabled, OthersEnabled;
        QStringList Errors;
    };
    const QString wrongAnket = u"Код анкеты должен совпадать с кодом инициатора поручения"_s;
    const QString noRequisite = u"Должна быть хотя бы одна строка с реквизитами"_s;
    const QString onlyOnChange =
        u"Запись о дерегистрации банковских реквизитов допускается включать в поручение, только "
        "если производится «Внесение изменений»"_s;
    const QString both =
        u"Не допускается одновременная Регистрация и Дерегистрация банковских реквизитов"_s;
    const std::vector<TCase> cases = {
        {"deregistration on change", u"C", u"D", u"DEP000000001", u"DEP000000001", false, false,
         {}},
        {"deregistration on entry", u"I", u"D", u"DEP000000001", u"DEP000000001", false, true,
         {onlyOnChange}},
        {"deregistration with rouble requisites", u"C", u"DR", u"DEP000000001", u"DEP000000001",
         false, false, {both}},
        {"change with rouble requisites", u"C", u"R", u"DEP000000001", u"DEP000000001", false,
         true, {}},
        {"change without requisites", u"C", u"", u"DEP000000001", u"DEP000000001", true, true,
         {noRequisite}},
        {"another questionnaire", u"I", u"C", u"DEP000000002", u"DEP000000001", false, true,
         {wrongAnket}},
        {"the depository initiates", u"I", u"C", u"DEP000000002", u"QVT000000000", false, true,
         {}},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder());
        TfrmOrder07View &page = Page(*editor);
        page.Params()->SetStr(u"Initiator"_s, QString::fromUtf16(item.Initiator));
        page.rgChange()->Button(QString::fromUtf16(item.Change))->click();
        TypeCode(*page.ceAnketCode(), QString::fromUtf16(item.PersonCod));
        for (const QChar kind : QString::fromUtf16(item.Kinds)) {
            if (kind == u'D') {
                page.bt_AddClick(u"D"_s);
                continue;
            }
            TDataSet &requisites = page.Requisites();
            requisites.Append();
            requisites.FieldByName(u"pay_req_id"_s).SetValue(page.HighestRequisite() + 10);
            requisites.FieldByName(u"doc_id"_s).SetValue(page.DocID());
            requisites.FieldByName(u"prop_curr"_s).SetValue(QString(kind));
            requisites.Post();
            page.rgChangeChange();
        }
        EXPECT_EQ(page.btnDeregister()->isEnabled(), item.DeregisterEnabled);
        EXPECT_EQ(page.bt_Add()->isEnabled(), item.OthersEnabled);
        EXPECT_EQ(page.bt_AddCurr()->isEnabled(), item.OthersEnabled);
        EXPECT_EQ(CheckTexts(page), item.Errors)
            << page.ceAnketCode()->text().toStdString() << ' '
            << page.Requisites().FieldByName(u"pay_req_id"_s).AsString().toStdString();
    }
}

TEST_P(Order07PagesTest, DeletingACurrencyRequisiteAsksAndRemovesItsLines)
{
    if (IsSkipped())
        return;
    const int docId = CreateOrder();
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder07View &page = Page(*editor);
        test::WhenModalShown([&](QDialog *form) {
            FillCurrency(form);
            AddLine(form, {u"RU0002"_s, u"MS0000000001"_s, QString()});
            AddLine(form, {u"RU0002"_s, u"MS0000000002"_s, QString()});
            form->accept();
        });
        page.bt_AddCurr()->click();
        ASSERT_TRUE(editor->Save(true));
    }
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder07View &page = Page(*editor);
    ASSERT_EQ(Lines(page).size(), 2);
    (*m_messages)->QueueAnswer(IDNO);
    page.bt_Del()->click();
    EXPECT_EQ((*m_messages)->Shown().last(), u"Удалить набор валютных реквизитов?"_s);
    EXPECT_EQ(Requisites(page), QStringList{u"2:C"_s});
    (*m_messages)->QueueAnswer(IDYES);
    page.bt_Del()->click();
    EXPECT_EQ(Requisites(page), QStringList());
    // Its two stored lines are deleted with it (an order without requisites is not saved).
    page.Lines().SetFiltered(false);
    EXPECT_EQ(page.Lines().RecordCount(), 0);
    EXPECT_EQ(page.Lines().ChangeCount(), 2);
    EXPECT_TRUE(editor->IsModified());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Order07PagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
