/*
 * Tests the contragents directory at two levels: its forms placed directly over an open data
 * module, and the whole plug-in window opened through ShowDirectory. Modal dialogs block their
 * caller, so the handler that will act on a dialog and the answers to its questions are queued
 * before the call that opens it. Messages are recorded rather than displayed, and tests compare
 * them with the count noted beforehand. What the window wrote is read back by plain SQL after it
 * has closed with OK. New keys start at 1001, because SetUp puts the counters at 1000.
 */
#include <directories/contragents/contragent_items.h>
#include <directories/contragents/reestr_contragents.h>
#include <directories/lists/custom_list.h>
#include <directories/lists/person_reg_docs.h>
#include <directories/plugins/directory_plugins.h>
#include <directories/plugins/reestr_contragents_dir.h>
#include <directories/window/directory_form.h>
#include <directories/window/show_directory.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/widgets/data/dataset_model.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/dialogs/reminder.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Compared with the recorded message character by character, the \r\n included.
const QString kKindQuestion =
    u"Изменение типа лица приведет к удалению всех удостоверяющих документов.\r\nИзменить тип "
    "лица?"_s;

// Contragents "REG" (1, a legal entity with its OGRN document and a depo account) and "DEP"
// (2, an individual without documents); account types "01" and "02"; two securities.
class Contragents : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it is tested here
        // before any insert runs.
        if (IsSkipped())
            return;
        // Contragent rows store the partad_code of these entries: account type '01' is shown as
        // 'Счет владельца', and '21' is the document kind a new individual gets.
        Exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('ACCT', 'O', '01', 'Счет владельца', 'Y', 1, 'Y'), "
             "('ACCT', 'N', '02', 'Счет номинального держателя', 'Y', 2, 'Y'), "
             "('INDV', '21', '21', 'Паспорт гражданина РФ', 'Y', 1, 'Y'), "
             "('LEGL', 'OGRN', 'OGRN', 'Свидетельство ОГРН', 'Y', 1, 'Y')"_s);
        // The two names differ so that a test can tell which one the form shows; it is
        // russian_name.
        Exec(u"insert into countries (country_code, short_name, russian_name) values "
             "('RU', 'Россия', 'Российская Федерация')"_s);
        // Two securities let the lookup test move from the account's SEC1 to SEC2 and see the
        // registration number change from 1-01-00001-A to 1-01-00002-A.
        Exec(u"insert into securities (security_c, state_regi, short_name) values "
             "('SEC1', '1-01-00001-A', 'Ромашка ао'), ('SEC2', '1-01-00002-A', 'Лютик ао')"_s);
        Exec(u"insert into contragents (contragent_id, person_code, short_name, name, f_or_p, "
             "country_code, ogrn) values "
             "(1, 'REG', 'АО Регистратор', 'Акционерное общество Регистратор', 'LEGL', 'RU', "
             "'1027700000001'), "
             "(2, 'DEP', 'Иванов И.И.', 'Иванов Иван Иванович', 'INDV', 'RU', null)"_s);
        // Row 11 has the same person_id as row 10 but another person_type, 'DO'. It must not be
        // counted among the contragent's documents and has to survive the contragent's deletion.
        Exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, "
             "doc_num, doc_date, org) values "
             "(10, 1, 'DR', 'OGRN', '1027700000001', '2002-07-01', 'МИФНС № 46'), "
             "(11, 1, 'DO', 'OGRN', 'not a contragent''s', null, null)"_s);
        // The schema type is stored in lower case here, while the account form writes it back in
        // upper case.
        Exec(u"insert into contragentaccounts (contragent_acc_id, contragent_id, person_code, "
             "account_code, account_type, security_c, state_regi, schema_type) values "
             "(20, 1, 'REG', 'R-1', '01', 'SEC1', '1-01-00001-A', 'partad_rci')"_s);
        // One counter per key. With 1000 stored, the first key drawn is 1001 and the second 1002,
        // numbers the tests rely on.
        for (const char *key : {"contragent_id", "contragent_acc_id", "person_reg_doc_id"})
            Exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
        RegisterDirectoryEditors();
    }
    void TearDown() override
    {
        // The tests expect numbering to start at 1001, so counters must not carry over from one
        // test to the next. They are released before the base fixture tears down.
        FreeCounterList();
        DocStoreTest::TearDown();
    }
    // Gives the test user the right to edit directories. It has to be called before the window
    // opens; without it the window is read-only.
    void grantEdit()
    {
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
             {{u"u"_s, test::kDocTestUserId}});
    }
    // Returns the first column of the result as strings, read straight from the database and not
    // from a dataset's buffer. A null comes back as an empty string, and a query that fails gives
    // an empty list.
    QStringList column(const QString &sql) const
    {
        QStringList out;
        QSqlQuery query(m_db->db());
        query.exec(sql);
        while (query.next())
            out << query.value(0).toString();
        return out;
    }
    static void setField(TDataSet &rows, const QString &field, const QVariant &value)
    {
        // A row just added is still in insert state and is written to as it is; otherwise an edit
        // is started. As the value is posted at once, a series of calls on a new row inserts it
        // with the first and edits it with the rest.
        if (rows.State() != TDataSetState::Edit && rows.State() != TDataSetState::Insert)
            rows.Edit();
        rows.FieldByName(field).SetValue(value);
        rows.Post();
    }
    // The contragents directory's window; act runs while it is shown, then it closes with OK.
    void withWindow(const std::function<void(TfrmDirectory &)> &act)
    {
        // Registered first, because ShowDirectory returns after the window has closed. A failed
        // ASSERT inside act leaves act alone, so accept() still runs and the window does not stay
        // open.
        test::WhenModalShown([act](QDialog *dialog) {
            auto *window = qobject_cast<TfrmDirectory *>(dialog);
            ASSERT_NE(window, nullptr);
            act(*window);
            window->accept();
        });
        ShowDirectory(dtContragents);
    }
    // The next contragent form: act runs on it, then OK (accept) or Cancel.
    void whenForm(const std::function<void(TfrmDirectoryItemContragentForm &)> &act, bool accept)
    {
        // The handler runs after whenForm has returned, so act and accept are captured by value.
        test::WhenModalShown([this, act, accept](QDialog *dialog) {
            auto *form = qobject_cast<TfrmDirectoryItemContragentForm *>(dialog);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), u"Контрагент в реестре / депозитарии"_s);
            act(*form);
            if (!accept) {
                // Closing with Cancel may ask whether to save, so the refusal is queued before
                // reject().
                m_messages->QueueAnswer(IDNO); // "Сохранить?"
                form->reject();
                return;
            }
            form->accept();
            // A form still visible after accept() has refused OK. The messages shown so far go
            // into the failure, and the form is then closed by Cancel, as otherwise its modal loop
            // would go on and hang the test.
            if (form->isVisible()) {
                ADD_FAILURE() << "the contragent form refused OK: "
                              << m_messages->Shown().join(u" | "_s).toStdString();
                m_messages->QueueAnswer(IDNO);
                form->reject();
            }
        });
    }

    // Hands out the queued answers and keeps the messages shown. The list grows through the whole
    // test, so tests note its size before a step and look at what was added.
    test::ScopedScriptedMessages m_messages;
    test::TShotFolder m_shots;
};

// The form over the open directory's current contragent (code), not shown.
struct TOpenForm
{
    TOpenForm(const QString &code)
    {
        EXPECT_TRUE(data.Contragents().Locate(u"person_code"_s, code));
        // The located contragent's id, 1 for "REG", is set in the index list before the form is
        // created and bound.
        data.IndexList().SetIndex(u"contragent_id"_s,
                                  data.Contragents().FieldByName(u"contragent_id"_s).AsInteger());
        form = std::make_unique<TfrmDirectoryItemContragentForm>();
        form->SetDataSet(&data.Contragents());
    }
    // Looks the field up in the current row at the moment of the call, so a test sees what the
    // form has just changed.
    TField &field(const QString &name) const { return data.Contragents().FieldByName(name); }

    // Declared before the form and so destroyed after it: the form must not outlive the dataset it
    // is bound to.
    TDbReestrContragents data;
    std::unique_ptr<TfrmDirectoryItemContragentForm> form;
};

// The kind of a contragent: a legal entity with documents asks before it becomes an
// individual; refused, it stays what it was with its documents; agreed, the documents go, the
// OGRN is cleared and locked, and a new document is a passport ("21").
TEST_P(Contragents, KindChangeAsksAndAnIndividualHasNoOgrn)
{
    struct Case
    {
        const char *name;
        int answer;
        QString kind;
        int documents;
        bool ogrnKept;
    };
    const Case cases[] = {
        {"refused", IDNO, u"LEGL"_s, 1, true},
        {"agreed", IDYES, u"INDV"_s, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so both begin with the legal entity and its one document.
        TOpenForm open(u"REG"_s);
        TfrmDirectoryItemContragentForm &form = *open.form;
        EXPECT_TRUE(form.rbLegal()->isChecked());
        EXPECT_EQ(open.data.Documents().RecordCount(), 1);
        // The form is not shown, so isVisible() would be false for any child. isVisibleTo() tells
        // whether the panel would appear along with the form.
        EXPECT_FALSE(form.pnContragentId()->isVisibleTo(&form));
        const int shown = int(m_messages->Shown().size());
        // The question comes up inside click(), so the answer has to be waiting by then.
        m_messages->QueueAnswer(c.answer);
        form.rbIndividual()->click();
        ASSERT_EQ(m_messages->Shown().size(), shown + 1);
        EXPECT_EQ(m_messages->Shown().back(), kKindQuestion);
        EXPECT_EQ(open.field(u"f_or_p"_s).AsString(), c.kind);
        // The click itself checks the individual button. After a refusal the form has to move the
        // mark back to the legal entity, or the buttons would disagree with the f_or_p value in
        // the row.
        EXPECT_EQ(form.rbIndividual()->isChecked(), c.kind == u"INDV"_s);
        EXPECT_EQ(form.rbLegal()->isChecked(), c.kind == u"LEGL"_s);
        EXPECT_EQ(open.data.Documents().RecordCount(), c.documents);
        EXPECT_EQ(open.field(u"ogrn"_s).IsNull(), !c.ogrnKept);
        EXPECT_EQ(form.edOGRN()->isReadOnly(), !c.ogrnKept);
        // A stored contragent keeps the identity document kind it had (none).
        EXPECT_TRUE(open.field(u"docum_type"_s).IsNull());
        if (c.kind == u"INDV"_s) {
            // The new row is filled by the form: the document kind for an individual, the person
            // type 'DR' and the id of its contragent, 1.
            form.frmPersonRegDocs()->AppendRow();
            EXPECT_EQ(open.data.Documents().FieldByName(u"doc_type"_s).AsString(), u"21"_s);
            EXPECT_EQ(open.data.Documents().FieldByName(u"person_type"_s).AsString(), u"DR"_s);
            EXPECT_EQ(open.data.Documents().FieldByName(u"contragent_id"_s).AsInteger(), 1);
        }
    }
}

// A row without a kind opens as a legal entity; an individual opens with the OGRN locked.
TEST_P(Contragents, FormShowsTheRowsKindAndItsLists)
{
    // Done before the data module is opened, so that the form meets a null kind.
    Exec(u"update contragents set f_or_p = null where person_code = 'REG'"_s);
    {
        TOpenForm open(u"REG"_s);
        // The kind is written into the row, not merely shown by the buttons.
        EXPECT_EQ(open.field(u"f_or_p"_s).AsString(), u"LEGL"_s);
        EXPECT_TRUE(open.form->rbLegal()->isChecked());
        EXPECT_FALSE(open.form->edOGRN()->isReadOnly());
        EXPECT_EQ(open.form->edCountryCode()->NameText(), u"Российская Федерация"_s);
        TfrmCustomList &accounts = *open.form->frmContragentAccounts();
        EXPECT_EQ(accounts.grid()->GetColumnCaption(u"account_code"_s), u"Номер счета"_s);
        // The type shows by its name.
        TFiltereddxDBGrid &grid = *accounts.grid();
        // The column "account_type#1" carries the name from the dictionary, so for the stored '01'
        // the cell reads 'Счет владельца'.
        const QModelIndex type = grid.DataModel()->index(
            0, grid.ModelColumnOf(grid.ColumnOfField(u"account_type#1"_s)));
        EXPECT_EQ(type.data().toString(), u"Счет владельца"_s);
        m_shots.SaveWithTitleBar(*open.form, u"contragent_form_legal"_s);
    }
    TOpenForm open(u"DEP"_s);
    EXPECT_TRUE(open.form->rbIndividual()->isChecked());
    EXPECT_TRUE(open.form->edOGRN()->isReadOnly());
    // An individual's list is limited to one document.
    EXPECT_EQ(open.form->frmPersonRegDocs()->MaxCount(), 1);
    m_shots.SaveWithTitleBar(*open.form, u"contragent_form_individual"_s);
}

// The postal index takes digits and Latin capitals as typed; anything else pasted in is
// refused by the check, and a missing code or name is named.
TEST_P(Contragents, PostalIndexAndRequiredFields)
{
    struct Key
    {
        QChar key;
        bool taken;
    };
    // The filter works on single characters. The space and the backspace, character 8, pass as
    // well as digits and Latin capitals; the small letter, the hyphen and the Cyrillic letter do
    // not.
    for (const Key &k : {Key{u'1', true}, Key{u'Z', true}, Key{u'a', false}, Key{u'-', false},
                         Key{u'Ж', false}, Key{u' ', true}, Key{QChar(8), true}})
        EXPECT_EQ(TfrmDirectoryItemContragentForm::edPostalIndexKeyPress(k.key), k.taken)
            << int(k.key.unicode());

    TOpenForm open(u"REG"_s);
    QLineEdit &index = *open.form->edPostalIndex();
    index.setFocus();
    // Real key events go through the edit's filter: of the four characters sent, 1 and B remain.
    // "REG" has no stored index, so the whole text can be compared.
    for (const QString &typed : {u"1"_s, u"a"_s, u"B"_s, u"-"_s}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(&index, &press);
    }
    EXPECT_EQ(index.text(), u"1B"_s);

    struct Case
    {
        const char *name;
        QString index;
        QString code;
        QString fullName;
        QStringList errors;
        QString refusal; // the reason not to save at all
    };
    const QString indexError =
        u"Поле \"Индекс\" может содержать только заглавные латинские буквы и цифры"_s;
    // Two kinds of failure are told apart: a check error is collected in the results, while a
    // missing code gives a message that refuses the save and leaves the results empty. A code of
    // one space counts as missing.
    const Case cases[] = {
        {"good", u"123456"_s, u"REG"_s, u"АО"_s, QStringList(), QString()},
        {"pasted lower case", u"12345a"_s, u"REG"_s, u"АО"_s, {indexError}, QString()},
        {"no full name", u"GB1"_s, u"REG"_s, u""_s,
         {u"Обязательное поле \"Полное наименование юр.лица / Ф.И.О.\" должно быть заполнено"_s},
         QString()},
        {"no code", u"GB1"_s, u" "_s, u"АО"_s, QStringList(),
         u"Невозможно сохранить изменения - \rВы должны заполнить поле \"Код контрагента\"!"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // setText() sends no key events, so a small letter gets past the filter as it would by
        // pasting, and the check has to find it. The three edits are set in each case, so nothing
        // is left over from the one before.
        index.setText(c.index);
        open.form->edContragentCode()->setText(c.code);
        open.form->mmFullName()->setPlainText(c.fullName);
        const qsizetype shown = m_messages->Shown().size();
        open.form->VerifyData();
        // VerifyData() leaves its results in the shared checker. They are read before EndCheck()
        // closes the run.
        QStringList errors;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            errors << SyntaxChecker().Results().GetItem(i).Text;
        SyntaxChecker().EndCheck();
        EXPECT_EQ(errors, c.errors);
        const QStringList told = m_messages->Shown().mid(shown);
        // Without a refusal the form may say nothing or report that no errors were found; any
        // other message fails the case.
        if (c.refusal.isEmpty())
            EXPECT_TRUE(told.isEmpty() || told == QStringList{u"Ошибок не обнаружено"_s})
                << told.join(u" | "_s).toStdString();
        else
            EXPECT_EQ(told, QStringList{c.refusal});
    }
}

// The account form: a schema type in any case shows its choice and is written back in
// upper case; none stays null. A security picked brings its number; a number picked leaves
// no security code. The type is required.
TEST_P(Contragents, AccountFormSchemaTypeAndSecurityLookups)
{
    TDbReestrContragents data;
    TDataSet &accounts = data.Accounts();
    // The contragent is located first and then its account, which is looked for in the accounts
    // dataset of the same module.
    ASSERT_TRUE(data.Contragents().Locate(u"person_code"_s, u"REG"_s));
    ASSERT_TRUE(accounts.Locate(u"contragent_acc_id"_s, 20));
    struct Case
    {
        const char *name;
        QVariant stored;
        QString shown;
        QVariant chosen; // written back
    };
    // The stored value is matched without regard to case: "partad_rci" shows 'Для паев' and comes
    // back as "PARTAD_RCI". "OTHER" matches no choice, so the box is empty and OK writes null over
    // it.
    const Case cases[] = {
        {"lower case", u"partad_rci"_s, u"Для паев"_s, u"PARTAD_RCI"_s},
        {"upper case", u"FORALL"_s, u"Для всех"_s, u"FORALL"_s},
        {"unknown", u"OTHER"_s, QString(), QVariant()},
        {"none", QVariant(), QString(), QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The value is posted before the form is bound, so the form reads it as it would a stored
        // one.
        setField(accounts, u"schema_type"_s, c.stored);
        TfrmDirectoryItemContrAccounts form;
        form.SetDataSet(&accounts);
        EXPECT_EQ(form.windowTitle(), u"Счет контрагента"_s);
        EXPECT_EQ(form.cbSchemaType()->currentText(), c.shown);
        EXPECT_FALSE(form.pnlRCIExtension()->isVisibleTo(&form));
        // The box is hidden in the form, yet it still holds the choice and takes part in writing
        // the row.
        EXPECT_FALSE(form.cbSchemaType()->isVisibleTo(&form));
        // Execute() below runs the form modally, so the handler that presses OK is queued first.
        test::WhenModalShown([](QDialog *dialog) { dialog->accept(); });
        EXPECT_TRUE(form.Execute());
        EXPECT_EQ(accounts.FieldByName(u"schema_type"_s).Value(), c.chosen);
        // The form can leave the row in edit state; posting it ends the case cleanly before the
        // next one.
        if (accounts.State() == TDataSetState::Edit)
            accounts.Post();
    }

    TfrmDirectoryItemContrAccounts form;
    form.SetDataSet(&accounts);
    m_shots.SaveWithTitleBar(form, u"contragent_account_form"_s);
    TDBCodeEdit &security = *form.edSecurityCode();
    ASSERT_TRUE(security.OpenLookup());
    // Moving the lookup's dataset to SEC2 stands for the user's pick. The handler is then called
    // directly with ccAfterDialog, the circumstance of a choice made in the dialog.
    ASSERT_TRUE(security.GetLookupDataSet().Locate(u"security_c"_s, u"SEC2"_s));
    form.edSecurityCodeCodeChange(TChangeCircumstances::ccAfterDialog);
    EXPECT_EQ(accounts.FieldByName(u"state_regi"_s).AsString(), u"1-01-00002-A"_s);
    form.edSecurityCodeCodeChange(TChangeCircumstances::ccOnExit); // typed: nothing brought
    form.edStateRegiCodeChange(TChangeCircumstances::ccOnExit);
    // The handler changed the number and not the code, so SEC1 is still there. It also shows that
    // leaving the number edit with ccOnExit clears nothing, unlike the ccAfterDialog call below.
    EXPECT_EQ(accounts.FieldByName(u"security_c"_s).AsString(), u"SEC1"_s);
    form.edStateRegiCodeChange(TChangeCircumstances::ccAfterDialog);
    EXPECT_TRUE(accounts.FieldByName(u"security_c"_s).IsNull());
    // Drops the lookup changes, so the required check below starts from the stored row.
    accounts.Cancel();

    // With the type emptied and the rest of the account kept, exactly one error is expected.
    setField(accounts, u"account_type"_s, QVariant());
    TfrmDirectoryItemContrAccounts check;
    check.SetDataSet(&accounts);
    check.VerifyData();
    QStringList errors;
    for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
        errors << SyntaxChecker().Results().GetItem(i).Text;
    SyntaxChecker().EndCheck();
    EXPECT_EQ(errors, QStringList{u"Обязательное поле \"Тип счета\" должно быть заполнено"_s});
}

// The plug-in in its window: caption and columns; a new contragent whose form is cancelled
// is gone, an accepted one is written with its document and account at OK; a deleted
// contragent takes its own documents and accounts and nobody else's.
TEST_P(Contragents, PluginAddsEditsAndDeletesContragents)
{
    // Granted before the window opens, as adding and deleting need the right.
    grantEdit();
    withWindow([&](TfrmDirectory &window) {
        EXPECT_EQ(window.windowTitle(), u"Контрагенты в реестрах / депозитариях"_s);
        EXPECT_EQ(window.Grid().GetColumnCaption(u"person_code"_s), u"Контрагент"_s);
        EXPECT_EQ(window.Grid().GetColumnCaption(u"short_name"_s), u"Наименование"_s);
        m_shots.SaveWithTitleBar(window, u"contragents_dir"_s);
        EXPECT_EQ(window.findChild<TReminder *>(), nullptr); // only the owner directory's
        // Two at this point, "REG" and "DEP". Later counts are compared with it: 2 after the
        // cancelled form, 3 after the accepted one, 2 again after the deletion.
        const int before = window.GetDataSet()->RecordCount();
        whenForm(
            [](TfrmDirectoryItemContragentForm &form) {
                // The same data module the window works on, so the test sees and fills the row the
                // form is editing.
                TDataSet &row = OpenReestrContragents()->Contragents();
                EXPECT_EQ(row.FieldByName(u"contragent_id"_s).AsInteger(), 1001);
                // The next one gets 1002: a key once drawn is not given again.
                EXPECT_EQ(row.FieldByName(u"country_code"_s).AsString(), u"RU"_s);
                EXPECT_TRUE(form.rbLegal()->isChecked());
            },
            false);
        // Returns after the form has closed, so the count below already reflects the Cancel.
        window.btAddClick(nullptr);
        EXPECT_EQ(window.GetDataSet()->RecordCount(), before);

        whenForm(
            [this](TfrmDirectoryItemContragentForm &form) {
                TDataSet &row = OpenReestrContragents()->Contragents();
                // setField posts each value. The document and account rows below are filled field
                // by field and posted once, with the required values already in them.
                setField(row, u"person_code"_s, u"NEW"_s);
                setField(row, u"short_name"_s, u"ООО Новый"_s);
                setField(row, u"name"_s, u"Общество Новый"_s);
                form.frmPersonRegDocs()->AppendRow();
                TDataSet &docs = OpenReestrContragents()->Documents();
                docs.FieldByName(u"doc_type"_s).SetValue(u"OGRN"_s);
                docs.FieldByName(u"doc_num"_s).SetValue(u"1027700000009"_s);
                docs.FieldByName(u"doc_date"_s).SetValue(QDate(2020, 1, 15));
                docs.FieldByName(u"org"_s).SetValue(u"МИФНС № 46"_s);
                docs.Post();
                form.frmContragentAccounts()->AppendRow();
                TDataSet &accounts = OpenReestrContragents()->Accounts();
                accounts.FieldByName(u"account_code"_s).SetValue(u"N-1"_s);
                accounts.FieldByName(u"account_type"_s).SetValue(u"02"_s);
                accounts.Post();
                m_shots.SaveWithTitleBar(form, u"contragent_form_new"_s);
            },
            true);
        window.btAddClick(nullptr);
        EXPECT_EQ(window.GetDataSet()->RecordCount(), before + 1);

        // The deletion applies to the current row, so the dataset is moved to "REG" first.
        ASSERT_TRUE(window.GetDataSet()->Locate(u"person_code"_s, u"REG"_s));
        m_messages->QueueAnswer(IDYES); // "Вы уверены...?"
        window.btDelClick();
        EXPECT_EQ(window.GetDataSet()->RecordCount(), before);
    });
    // Queried after the window has closed with OK, so this is what reached the database and not
    // what the grid held.
    EXPECT_EQ(column(u"select person_code from contragents order by person_code"_s),
              (QStringList{u"DEP"_s, u"NEW"_s}));
    // Document 10 went with its contragent. Document 11 has the same person_id but type 'DO', so
    // it stays. The new document belongs to 1002, as 1001 was used up by the cancelled form.
    EXPECT_EQ(column(u"select person_id || '/' || person_type || '/' || doc_num "
                     "from person_reg_docs order by person_reg_doc_id"_s),
              (QStringList{u"1/DO/not a contragent's"_s, u"1002/DR/1027700000009"_s}));
    EXPECT_EQ(column(u"select contragent_id || '/' || account_code || '/' || account_type "
                     "from contragentaccounts"_s),
              QStringList{u"1002/N-1/02"_s});
}

// A contragent added as an individual gets the passport as its identity document kind, which
// the registrar instructions take over with its requisites; one added as a legal entity gets
// none.
// The full name is a multi-line edit over a column of 254 characters: a longer text pasted
// into it keeps its first 254, and that is what OK stores, on either database.
TEST_P(Contragents, ALongFullNameIsCappedAtItsColumn)
{
    grantEdit();
    // The letter takes two bytes in UTF-8, so 254 of them make 508 bytes: a limit counted in bytes
    // would cut the text shorter than the expected one.
    const QString pasted = QString(300, u'Щ');
    withWindow([&](TfrmDirectory &window) {
        ASSERT_TRUE(window.GetDataSet()->Locate(u"person_code"_s, u"REG"_s));
        whenForm(
            [&](TfrmDirectoryItemContragentForm &form) {
                // The old name is selected so that the insertion replaces it; otherwise part of it
                // would count towards the 254 characters.
                form.mmFullName()->setFocus();
                form.mmFullName()->selectAll();
                form.mmFullName()->insertPlainText(pasted);
                // The cap already holds in the edit, before OK, so the user sees what will be
                // stored.
                EXPECT_EQ(form.mmFullName()->toPlainText(), pasted.left(254));
            },
            true);
        window.btEditClick();
    });
    EXPECT_EQ(column(u"select name from contragents where person_code = 'REG'"_s),
              QStringList{pasted.left(254)});
}

// Both contragents are added in one window, one form after the other, and the stored docum_type is
// compared once the window has closed.
TEST_P(Contragents, NewIndividualGetsThePassportKind)
{
    grantEdit();
    const struct
    {
        const char16_t *code;
        bool individual;
    } cases[] = {{u"IND", true}, {u"LEG", false}};
    withWindow([&](TfrmDirectory &window) {
        for (const auto &c : cases) {
            whenForm(
                [&](TfrmDirectoryItemContragentForm &form) {
                    TDataSet &row = OpenReestrContragents()->Contragents();
                    setField(row, u"person_code"_s, QString::fromUtf16(c.code));
                    setField(row, u"short_name"_s, u"Новый"_s);
                    setField(row, u"name"_s, u"Новый контрагент"_s);
                    // The kind is changed while the new contragent has no documents, so no
                    // question about deleting them is expected and no answer is queued.
                    if (c.individual)
                        form.rbIndividual()->click();
                    EXPECT_EQ(form.rbIndividual()->isChecked(), c.individual);
                    // Either kind needs its document to be saved.
                    form.frmPersonRegDocs()->AppendRow();
                    TDataSet &docs = OpenReestrContragents()->Documents();
                    // The individual keeps the document kind the form put in; for the legal entity
                    // the test sets OGRN itself.
                    if (!c.individual)
                        docs.FieldByName(u"doc_type"_s).SetValue(u"OGRN"_s);
                    docs.FieldByName(u"doc_num"_s).SetValue(u"1027700000009"_s);
                    docs.FieldByName(u"doc_date"_s).SetValue(QDate(2020, 1, 15));
                    docs.FieldByName(u"org"_s).SetValue(u"МИФНС № 46"_s);
                    docs.Post();
                },
                true);
            window.btAddClick(nullptr);
        }
    });
    // A null would turn the whole concatenated string into null, so a missing kind is shown as
    // '-'. "DEP" is an individual too but was stored without a kind, and it stays without one.
    EXPECT_EQ(column(u"select person_code || '/' || f_or_p || '/' || coalesce(docum_type, '-') "
                     "from contragents order by person_code"_s),
              (QStringList{u"DEP/INDV/-"_s, u"IND/INDV/21"_s, u"LEG/LEGL/-"_s,
                           u"REG/LEGL/-"_s}));
}

// Without the right the window is read-only and nothing changes; the plug-in's caption carries
// no read-only mark.
TEST_P(Contragents, ReadOnlyWithoutTheRight)
{
    // grantEdit() is not called here, which is what makes the window read-only.
    withWindow([&](TfrmDirectory &window) {
        EXPECT_TRUE(window.IsReadOnly());
        EXPECT_EQ(window.windowTitle(), u"Контрагенты в реестрах / депозитариях"_s);
        m_shots.SaveWithTitleBar(window, u"contragents_read_only"_s);
        // The handlers are called directly, past any disabled button. No form handler and no
        // answer are queued, as neither call is expected to open a form or ask anything.
        window.btAddClick(nullptr);
        window.btDelClick();
    });
    // The counts are those SetUp stored: two contragents and one account.
    EXPECT_EQ(Value(u"select count(*) from contragents"_s).toInt(), 2);
    EXPECT_EQ(Value(u"select count(*) from contragentaccounts"_s).toInt(), 1);
}

// Runs the tests on both database kinds; SetUp fills the tables anew for each test.
INSTANTIATE_TEST_SUITE_P(Databases, Contragents,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
