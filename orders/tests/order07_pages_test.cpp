// Order 07 of version 1 as a user makes it, on both databases: the document made in the
// new-document dialog, requisites added and edited in the requisite dialog with their lines,
// saved and reopened; the requisite dialog's Cancel, line numbering, destination "05", the KPP
// rule, its checks and read-only mode; the page's buttons, deletion and checks.

#include "order07_test_support.h"

#include <orders/pages/db_radio_group.h>
#include <orders/pages/order07_payment_req_form.h>
#include <orders/pages/order07_payment_req_sec.h>
#include <orders/pages/order07_requisite_frames.h>

#include <foundation/settings/param_store.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <QDate>
#include <QDateEdit>
#include <QPalette>
#include <QRadioButton>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Each test drives the real editor and its modal dialogs, then compares short text forms of the
// datasets, such as "2:R" for a requisite and "4:RU0001::" for a line, or values read back with
// SQL.
class Order07PagesTest : public test::Order07PageTest
{
protected:
    Order07PagesTest()
        : Order07PageTest(23001)
    {
    }
    // The base class has to run first, since it decides m_ready. When that is false the directory
    // inserts below are skipped.
    void SetUp() override
    {
        Order07PageTest::SetUp();
        if (!m_ready)
            return;
        // Both destinations carry use_dest 'Y'. The save test uses "01"; "05" is the one that adds
        // the date and the KPP to the requisite dialog.
        Exec(u"insert into o_dest_types (dest_type_id, destination_name, use_dest) values "
             "('01', 'Дивиденды', 'Y'), ('05', 'Доходы по акциям', 'Y')"_s);
        // The issuers differ on purpose: RU0001 belongs to MS0093900000, which makes the KPP
        // required under "05", and RU0002 does not. Both have dc 'QVT', because the line's lookup
        // refuses a security of dc 'EXT'.
        Exec(u"insert into securities (security_c, short_name, issuer_code, dc) values "
             "('RU0001', 'Облигации ОФЗ', 'MS0093900000', 'QVT'), "
             "('RU0002', 'Акции', 'IS0000000001', 'QVT')"_s);
    }
    static TfrmOrder07View &Page(const TfrmEditOrder &editor) { return PageOf(editor); }
};

TEST_P(Order07PagesTest, MadeFilledSavedAndReopened)
{
    // The number is asserted at once because the editor and every SQL query below depend on it.
    const int docId = CreateOrder();
    ASSERT_GT(docId, 0);
    test::TShotFolder shots;
    {
        // The inner block destroys this editor before the tables are read and the order is opened
        // again, so the later checks see stored rows and not the state of a live page.
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder07View &page = Page(*editor);
        EXPECT_EQ(page.rgChange()->Value(), u"I"_s);
        TypeCode(*page.ceRekvizitAssignment(), u"01"_s);

        // The rouble requisite becomes 2 and its two lines take numbers 2 and 3. The second line
        // has no third value, which shows later as the empty end of "3:RU0002:MS0000000002:".
        InDialog(*page.bt_Add(), [&](QDialog *form) {
            FillRouble(form);
            AddLine(form, {u"RU0002"_s, u"MS0000000001"_s, u"10000000000000001"_s});
            AddLine(form, {u"RU0002"_s, u"MS0000000002"_s, QString()});
            Shoot(shots, *form, u"order07_rouble"_s);
        });
        InDialog(*page.bt_AddCurr(), [&](QDialog *form) {
            FillCurrency(form);
            // The line dialog is modal, so the click on bt_Add returns after it has closed. What
            // is to be done inside it must therefore be registered before the click.
            test::WhenModalShown([&](QDialog *line) {
                Type(Child<QLineEdit>(line, u"edSecCode"_s), u"RU0001"_s);
                Shoot(shots, *line, u"order07_line"_s);
                line->accept();
            });
            Child<QAbstractButton>(form, u"bt_Add"_s).click();
            Shoot(shots, *form, u"order07_currency"_s);
        });
        // A new document's first requisite is 2; the lines continue one counter.
        EXPECT_EQ(Requisites(page), (QStringList{u"2:R"_s, u"3:C"_s}));
        EXPECT_EQ(Lines(page), QStringList{u"4:RU0001::"_s});
        EXPECT_TRUE(editor->IsModified());
        Shoot(shots, *editor, u"order07_page"_s);
        EXPECT_EQ(CheckTexts(page), QStringList());
        ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    }
    // The columns are joined in SQL so that one string compares them all. Joining with a null
    // gives null, so a column left unset also fails the comparison.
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
    // Every line is counted under its owner: 2 and 3 under requisite 2, 4 under requisite 3. A
    // line stored under the wrong requisite or with another number brings the count below 3.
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
    // The highest line is 4 although that line is not in the list just checked. The counter has to
    // cover the lines of all requisites, or the next line added would repeat a stored number.
    EXPECT_EQ(page.HighestLine(), 4);
    // Loading the rows and setting the controls from them must not count as an edit by the user.
    EXPECT_FALSE(reopened->IsModified());
}

TEST_P(Order07PagesTest, RequisiteDialogCancelLinesAndKpp)
{
    const int docId = CreateOrder();
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder07View &page = Page(*editor);

    // The helper goes through the cancelled opening with these three accounts and returns the
    // lines that remain on the page.
    const QStringList before = ExpectCancelRestoresRequisites(
        page, {u"MS0000000001"_s, u"MS0000000002"_s, u"MS0000000003"_s});
    // This stops the test before before.last(), which may not be called on an empty list.
    ASSERT_EQ(before.size(), 2);

    // Lines added in a second opening continue the numbers, past those a cancel gave away.
    InDialog(*page.bt_Edit(), [&](QDialog *form) {
        AddLine(form, {u"RU0002"_s, u"MS0000000004"_s, QString()});
    });
    const QStringList after = Lines(page);
    ASSERT_EQ(after.size(), 3);
    // Equal numbers collapse in the set, so a size of 3 means that the three lines have three
    // different numbers.
    QSet<QString> numbers;
    for (const QString &line : after)
        numbers.insert(line.section(u':', 0, 0));
    EXPECT_EQ(numbers.size(), 3);
    // The first part of each text is the line number. It is compared as an integer, because as
    // text "10" would sort before "9".
    EXPECT_GT(after.last().section(u':', 0, 0).toInt(), before.last().section(u':', 0, 0).toInt());
}

TEST_P(Order07PagesTest, Destination05KeepsDateAndKpp)
{
    const int docId = CreateOrder();
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder07View &page = Page(*editor);
    // The destination is entered before the dialog opens, so that the dialog comes up with the
    // date and KPP controls of "05".
    TypeCode(*page.ceRekvizitAssignment(), u"05"_s);

    // A stored text that does not begin with a date: today and no KPP.
    page.Requisites().Append();
    // The requisite is written straight into the dataset, which allows an add_info text the dialog
    // itself would not have composed. The letter "R" in prop_curr makes it a rouble requisite.
    page.Requisites().FieldByName(u"pay_req_id"_s).SetValue(9);
    page.Requisites().FieldByName(u"doc_id"_s).SetValue(docId);
    page.Requisites().FieldByName(u"prop_curr"_s).SetValue(u"R"_s);
    page.Requisites().FieldByName(u"add_info"_s).SetValue(u"не дата"_s);
    page.Requisites().Post();
    test::TShotFolder shots;
    // Both flags start at the opposite of the expected value, so the test fails if the dialog
    // never opens or the callback leaves early.
    bool kppRequiredWithLine = false;
    bool kppRequiredAfterDelete = true;
    InDialog(*page.bt_Edit(), [&](QDialog *form) {
        auto *reqForm = qobject_cast<TPaymentReqForm *>(form);
        // This assertion leaves the callback but not the test. The flags then keep their starting
        // values and fail below.
        ASSERT_NE(reqForm, nullptr);
        EXPECT_TRUE(reqForm->frmAddInfo()->edFixDate()->isVisibleTo(form));
        EXPECT_EQ(reqForm->frmAddInfo()->edFixDate()->date(), QDate::currentDate());
        EXPECT_EQ(reqForm->frmAddInfo()->edKPP()->text(), QString());
        EXPECT_FALSE(reqForm->KppRequired());
        FillRouble(form);
        // A security of MS0093900000 makes the KPP required; deleting its line lifts it.
        AddLine(form, {u"RU0001"_s, u"MS0000000001"_s, QString()});
        // The rule is read here, between adding and deleting the line, because the deletion
        // changes the answer again.
        kppRequiredWithLine = reqForm->KppRequired();
        Shoot(shots, *form, u"order07_rouble_05"_s);
        reqForm->grdPaymentReq()->setFocus();
        Child<QAbstractButton>(form, u"bt_Del"_s).click();
        kppRequiredAfterDelete = reqForm->KppRequired();
        reqForm->frmAddInfo()->edFixDate()->setDate(QDate(2024, 3, 1));
    });
    EXPECT_TRUE(kppRequiredWithLine);
    EXPECT_FALSE(kppRequiredAfterDelete);
    // The old text is replaced as a whole. 1 March 2024 is written as "01.03.2024", and the tag
    // "КПП:" follows even though the KPP is empty.
    EXPECT_EQ(page.Requisites().FieldByName(u"add_info"_s).AsString(), u"01.03.2024КПП:"_s);
}

TEST_P(Order07PagesTest, RequisiteDialogRulesAndReadOnly)
{
    const int docId = CreateOrder();
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder07View &page = Page(*editor);

    // A BIC with a letter: the question offers to correct; Yes keeps the dialog open.
    bool stayedOpen = false;
    (*m_messages)->QueueAnswer(IDYES);
    // The callback accepts the form itself. The answer must already be queued, because the
    // question is asked inside accept(), and isVisible() right after it tells whether the form
    // stayed open.
    InDialog(*page.bt_Add(), [&](QDialog *form) {
        FillRouble(form, u"04452500A"_s);
        form->accept();
        stayedOpen = form->isVisible();
    }, false);
    EXPECT_TRUE(stayedOpen) << (*m_messages)->Shown().join(u'|').toStdString();
    ASSERT_FALSE((*m_messages)->Shown().isEmpty());
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Поле «БИК банка» допускает ввод только числовых значений\r\rИсправить?"_s);
    // An empty BIC is reported only as missing.
    (*m_messages)->QueueAnswer(IDYES);
    InDialog(*page.bt_Add(), [&](QDialog *form) {
        FillRouble(form, QString());
        form->accept();
    }, false);
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Поле «БИК банка» должно быть заполнено\r\rИсправить?"_s);
    // Neither refused dialog may leave a requisite behind, not even a half-filled row.
    EXPECT_EQ(Requisites(page), QStringList());

    // A stored requisite in read-only mode: nothing can be changed and nothing is posted.
    TDataSet &requisites = page.Requisites();
    requisites.Append();
    requisites.FieldByName(u"pay_req_id"_s).SetValue(5);
    requisites.FieldByName(u"doc_id"_s).SetValue(docId);
    requisites.FieldByName(u"prop_curr"_s).SetValue(u"R"_s);
    requisites.FieldByName(u"bank_name"_s).SetValue(u"Банк"_s);
    requisites.Post();
    // A counter starting at 7 makes a stray increment visible, since the function takes it by
    // reference.
    int lineCounter = 7;
    bool modified = false;
    bool lineDialogOpened = false;
    // The function is called directly here and not through a page button, because read-only mode
    // is one of its arguments. It blocks while the form is open, so the callback is registered
    // first.
    test::WhenModalShown([&](QDialog *form) {
        auto *reqForm = qobject_cast<TPaymentReqForm *>(form);
        EXPECT_TRUE(form->windowTitle().endsWith(u" [Только просмотр]"_s));
        EXPECT_FALSE(reqForm->bt_Add()->isEnabled());
        EXPECT_FALSE(reqForm->bt_Del()->isEnabled());
        EXPECT_TRUE(Child<QLineEdit>(form, u"edBankName"_s).isReadOnly());
        reqForm->grdPaymentReqDblClick();
        // A double click on the grid must not open a line dialog, so the form itself has to remain
        // the active modal window.
        lineDialogOpened = QApplication::activeModalWidget() != form;
        form->accept(); // OK is disabled: accepting does nothing in read-only mode
        form->reject();
    });
    // The row appended above may already count as a change, so the later number is compared with
    // this one and not with zero.
    const int changes = requisites.ChangeCount();
    EXPECT_FALSE(EditRoublePaymentRequisite(requisites, page.Lines(), docId, 5, true, {},
                                            lineCounter, modified));
    EXPECT_FALSE(lineDialogOpened);
    EXPECT_FALSE(modified);
    EXPECT_EQ(lineCounter, 7);
    EXPECT_EQ(requisites.ChangeCount(), changes);
    // The dataset must not be left in an edit or insert state, or a later move or post could write
    // the row.
    EXPECT_EQ(requisites.State(), TDataSetState::Browse);
}

// The line's securities lookup is the one every form shows: its seven columns, the
// depository's own securities only, none of an "N" income group, and its not-found text.
TEST_P(Order07PagesTest, TheLinesSecuritiesLookupIsTheSharedOne)
{
    // Each row tests one condition: XS0001 has a foreign dc, RU0009 is the depository's own but of
    // group N1, and RU0010 shows that 'SLF' counts as its own as well as 'QVT'.
    Exec(u"insert into securities (security_c, short_name, sec_type_07, dc) values "
         "('XS0001', 'Чужая', null, 'EXT'), ('RU0009', 'Без выплат', 'N1', 'QVT'), "
         "('RU0010', 'Группа 8', '8', 'SLF')"_s);
    TPaymentReqSec line;
    TDBCodeEdit &code = *line.edSecCode();
    EXPECT_EQ(code.Columns().Count(), 7);
    EXPECT_EQ(code.CaptionDialog(), u"Ценные бумаги"_s);
    // RU0001 was inserted without an income group and must still be offered. A condition such as
    // "not like 'N%'" gives null for it and would drop it unless null is handled.
    const std::pair<QString, bool> cases[] = {
        {u"RU0001"_s, true}, {u"RU0010"_s, true}, {u"XS0001"_s, false}, {u"RU0009"_s, false}};
    for (const auto &[security, offered] : cases) {
        code.LookupCode(security);
        EXPECT_EQ(code.Found(), offered) << security.toStdString();
    }
    code.LookupCode(u"ZZ0000"_s);
    EXPECT_EQ(code.NameText(), u"Код бумаги не найден в справочнике"_s);
}

TEST_P(Order07PagesTest, ButtonsDeletionAndChecks)
{
    // Errors is the exact list of texts in the order reported, so an additional message fails a
    // case too.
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
    // A deregistration excludes the other kinds, so "C" with "D" disables all three buttons. "C"
    // with "R" still allows more requisites but no deregistration, and "C" alone allows both. The
    // questionnaire code must equal the initiator unless the initiator is QVT000000000, as the
    // last two cases show.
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
    // Each case gets a new order and a new editor, so no requisite or button state carries over.
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder());
        TfrmOrder07View &page = Page(*editor);
        page.Params()->SetStr(u"Initiator"_s, QString::fromUtf16(item.Initiator));
        page.rgChange()->Button(QString::fromUtf16(item.Change))->click();
        TypeCode(*page.ceAnketCode(), QString::fromUtf16(item.PersonCod));
        for (const QChar kind : QString::fromUtf16(item.Kinds)) {
            if (kind == u'D') {
                // The handler is called directly, so the row is added whatever state the button is
                // in. "Deregistration on entry" needs that, as it tests a combination the buttons
                // do not offer.
                page.bt_AddClick(u"D"_s);
                continue;
            }
            TDataSet &requisites = page.Requisites();
            requisites.Append();
            // Ten above the highest number keeps the row clear of one that bt_AddClick has just
            // made, as in the case "DR".
            requisites.FieldByName(u"pay_req_id"_s).SetValue(page.HighestRequisite() + 10);
            requisites.FieldByName(u"doc_id"_s).SetValue(page.DocID());
            requisites.FieldByName(u"prop_curr"_s).SetValue(QString(kind));
            requisites.Post();
            // The row went into the dataset past the page's own buttons, so the change handler is
            // run to bring the button states up to date before they are read.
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
    const int docId = CreateOrder();
    {
        // The requisite is saved and the order reopened so that its two lines are stored rows.
        // Deleting those leaves changes to be written, which the end of the test counts.
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder07View &page = Page(*editor);
        InDialog(*page.bt_AddCurr(), [&](QDialog *form) {
            FillCurrency(form);
            AddLine(form, {u"RU0002"_s, u"MS0000000001"_s, QString()});
            AddLine(form, {u"RU0002"_s, u"MS0000000002"_s, QString()});
        });
        ASSERT_TRUE(editor->Save(true));
    }
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
    TfrmOrder07View &page = Page(*editor);
    ASSERT_EQ(Lines(page).size(), 2);
    (*m_messages)->QueueAnswer(IDNO);
    // Answering No must leave the requisite in place. The answer is queued before the click
    // because the question appears inside it.
    page.bt_Del()->click();
    EXPECT_EQ((*m_messages)->Shown().last(), u"Удалить набор валютных реквизитов?"_s);
    EXPECT_EQ(Requisites(page), QStringList{u"2:C"_s});
    (*m_messages)->QueueAnswer(IDYES);
    page.bt_Del()->click();
    EXPECT_EQ(Requisites(page), QStringList());
    // Its two stored lines are deleted with it (an order without requisites is not saved).
    page.Lines().SetFiltered(false);
    // With the filter on, an empty list could merely mean that the lines were hidden, so the count
    // is taken over all lines.
    EXPECT_EQ(page.Lines().RecordCount(), 0);
    // One change for each deleted line: the deletions are pending in the dataset and reach the
    // database with the next save.
    EXPECT_EQ(page.Lines().ChangeCount(), 2);
    EXPECT_TRUE(editor->IsModified());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Order07PagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
