/*
 * Exercises the owner editor and the dialogs it opens against real tables, once on SQLite and once
 * on PostgreSQL. The fixture inserts rows by SQL, builds the owner directory over them, moves to
 * one owner and hands the directory's data sets to a form; the tests then click widgets and read
 * the outcome back from those same data sets. Checks run through the shared syntax checker, and
 * message boxes are answered from a script set up beforehand. A modal dialog blocks its caller, so
 * the code that acts on it is registered before the call that opens it.
 */
#include <directories/bank/bank_prop_items.h>
#include <directories/lists/custom_list.h>
#include <directories/lists/person_reg_docs.h>
#include <directories/owners/owner_anket_items.h>
#include <directories/owners/owner_directory_access.h>
#include <directories/owners/owner_list_item.h>

#include <documents/lookups/text_helpers.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <ownerlists/directory/owner_directory.h>
#include <ui/checks/check_kind.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The owner directory over the database: the legal entities "LEG" (10: accounts "01" and
// "02", a document, a phone, a party code, rouble requisites) and "TWIN" (20, the same INN),
// and the individual "IND" (30), all resident in Russia.
class OwnerListItem : public test::OnBothDatabasesWithDataModule
{
protected:
    // The rows go in before the directory is built over them. A test that inserts more owners
    // later has to build the directory again, as the corporate action search does.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it is tested here as
        // well. The directory pointers then stay null, which the resets in TearDown accept.
        if (IsSkipped())
            return;
        // Dictionary entries for the codes that the rows and tests below use: account types "01"
        // and "02", tax categories "1" and "2", and the non-resident type "00".
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('ACCT', '01', '01', 'Счет владельца', 'Y', 1, 'Y'), "
             "('ACCT', '02', '02', 'Счет номинального держателя', 'Y', 2, 'Y'), "
             "('TAXS', '1', '1', 'Резидент', 'Y', 1, 'Y'), "
             "('TAXS', '2', '2', 'Нерезидент', 'Y', 2, 'Y'), "
             "('NTRP', '00', '00', 'Прочие', 'Y', 1, 'Y')"_s);
        exec(u"insert into countries (country_code, short_name, russian_name) values "
             "('RU', 'Россия', 'Российская Федерация'), ('US', 'США', 'Соединенные Штаты')"_s);
        // LEG and TWIN share an INN on purpose, for the duplicate check, while IND has none. The
        // two legal entities have a registration country but no nationality; IND has both, and
        // both are RU.
        exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, state, name, "
             "short_name, inn, tax_category, reg_country, reg_address, nationality, gps) values "
             "(10, 'LEG', 'LEGL', 'A', 'ООО Ромашка', 'ООО Ромашка', '7700000001', '1', 'RU', "
             "'Москва', null, null), "
             "(20, 'TWIN', 'LEGL', 'A', 'АО Лютик', 'АО Лютик', '7700000001', '1', 'RU', "
             "'Тверь', null, null), "
             "(30, 'IND', 'INDV', 'A', 'Иванов Иван', 'Иванов Иван', null, '1', 'RU', "
             "'Москва', 'RU', '12345678901')"_s);
        // LEG holds one account of each type, so a change to an individual has one to delete and
        // one to keep. The others hold a single "01".
        exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
             "account_code, transfer_income, tax_concession) values "
             "(1, 10, '01', 'L-1', 'Y', 'N'), (2, 10, '02', 'L-2', 'Y', 'N'), "
             "(3, 20, '01', 'T-1', 'Y', 'N'), (4, 30, '01', 'I-1', 'Y', 'N')"_s);
        // Documents, phones and party codes point to the owner by person_id together with the
        // person type "DO"; accounts and bank requisites use owner_list_id instead.
        exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, "
             "doc_num) values (1, 10, 'DO', 'OGRN', '1027700000001')"_s);
        exec(u"insert into phones (phone_id, person_id, person_type, phone_type, phone_num) "
             "values (1, 10, 'DO', 'W', '111')"_s);
        exec(u"insert into ol_codes (ol_codes_id, person_id, person_type, id, scheme_name, "
             "issuer) values (1, 10, 'DO', 'X1', 'S', 'I')"_s);
        exec(u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, bank_name, "
             "pay_name, pay_accoun) values (100, 10, 'R', 'Банк', 'ООО Ромашка', "
             "'40702810000000000001')"_s);
        m_owners = std::make_unique<TDBOwnerList>();
        m_scope = std::make_unique<TOwnerDirectoryScope>(*m_owners);
    }
    void TearDown() override
    {
        // The scope was built on a reference to the directory, so it goes first. The base class
        // takes the database down last, after everything that was using it.
        m_scope.reset();
        m_owners.reset();
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }
    TDataSet &owners() const { return m_owners->Owners(); }
    TDataSet &set(int index) const { return m_owners->GetDataSet(index); }
    // Moves to the owner as the directory window does before it makes the editor.
    void toOwner(const QString &code)
    {
        // A failed assertion leaves only this helper, not the test that called it: the index below
        // stays as it was and the test runs on.
        ASSERT_TRUE(m_owners->FindOwner(code));
        // The id is read from the row that FindOwner has just reached, so the two steps cannot
        // change places.
        m_owners->IndexList().SetIndex(u"owner_list_id"_s,
                                       owners().FieldByName(u"owner_list_id"_s).AsInteger());
    }
    // The form receives plain pointers to data sets that m_owners holds, so it must be gone before
    // the directory is. The tests keep it in a local variable, which ends before TearDown.
    std::unique_ptr<TfrmOwnerListItem> editor()
    {
        auto form = std::make_unique<TfrmOwnerListItem>();
        form->SetDataSets(&owners(), &set(TDBOwnerList::dsAccounts),
                          &set(TDBOwnerList::dsBankProps));
        return form;
    }
    // Changes the current owner's row and posts it, so the value is in the data set before a form
    // or a check looks at it. Nothing undoes the change afterwards: later steps of the same test
    // still see it.
    void setField(const QString &field, const QVariant &value)
    {
        owners().Edit();
        owners().FieldByName(field).SetValue(value);
        owners().Post();
    }
    // A copy of one check result that can be examined after the round of checks is closed. Control
    // is a plain pointer, to be compared only while the form is alive.
    struct TResult
    {
        QString Text;
        quint8 Level;
        QWidget *Control;
    };
    // The owner editor's checks, as its OK runs them.
    QList<TResult> check(TfrmOwnerListItem &form)
    {
        // The checker is shared by the program, so each round is opened and closed here.
        // CheckHidden fills its results, and they are copied out before EndCheck.
        SyntaxChecker().BeginCheck(nullptr);
        form.CheckHidden();
        QList<TResult> results;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i) {
            const TRecError &error = SyntaxChecker().Results().GetItem(i);
            results.append({error.Text, error.Level, error.Control.data()});
        }
        SyntaxChecker().EndCheck();
        return results;
    }

    // Declared before the scope, so that even without TearDown the scope would be destroyed first.
    std::unique_ptr<TDBOwnerList> m_owners;
    std::unique_ptr<TOwnerDirectoryScope> m_scope;
    // Answers message boxes in place of a user and keeps the texts shown. Queued answers suit a
    // known question; a default answer suits dialogs that may ask on closing.
    test::ScopedScriptedMessages m_messages;
};

TEST_P(OwnerListItem, ANewOwnerIsAnActiveLegalEntity)
{
    owners().Append();
    owners().FieldByName(u"owner_list_id"_s).SetValue(40);
    owners().FieldByName(u"person_code"_s).SetValue(u"NEW"_s);
    // The index is set by hand because toOwner looks up an existing owner, and this row has only
    // been appended. The test sets neither the state nor the person type, so the values checked
    // below are defaults.
    m_owners->IndexList().SetIndex(u"owner_list_id"_s, 40);
    const std::unique_ptr<TfrmOwnerListItem> form = editor();
    EXPECT_EQ(owners().FieldByName(u"state"_s).AsString(), u"A"_s);
    EXPECT_EQ(owners().FieldByName(u"person_type"_s).AsString(), u"LEGL"_s);
    EXPECT_TRUE(form->rbLegal()->isChecked());
    EXPECT_TRUE(form->cbState()->isChecked());
    // Cleared, the box writes "D".
    form->cbState()->click();
    EXPECT_EQ(owners().FieldByName(u"state"_s).AsString(), u"D"_s);
    // Without a depo account the owner is refused with its own text.
    const QList<TResult> results = check(*form);
    // Searches the results instead of comparing the whole list: an owner with little more than an
    // id and a code may fail other checks too.
    EXPECT_TRUE(std::any_of(results.begin(), results.end(), [](const TResult &result) {
        return result.Text == u"Должна быть указана информация хоть об одном счете депо."_s;
    }));
    // The short name follows the abbreviated full name until the user edits it.
    form->ShortName()->NameEntered();
    form->edName()->setText(u"Общество с ограниченной ответственностью \"Ромашка\""_s);
    form->ShortName()->NameLeft();
    const QString abbreviated =
        AbbreviateLegalForms(u"Общество с ограниченной ответственностью \"Ромашка\""_s);
    // If the helper left this name unchanged, the next comparison would also pass for a plain copy
    // of the full name.
    ASSERT_NE(abbreviated, form->edName()->text());
    EXPECT_EQ(owners().FieldByName(u"short_name"_s).AsString(), abbreviated);
    // Stands for the user's edit: the short name no longer equals the abbreviation of the full
    // name, so the next change of the full name has to leave it alone.
    owners().FieldByName(u"short_name"_s).SetValue(u"Ромашка"_s);
    form->ShortName()->NameEntered();
    form->edName()->setText(u"Акционерное общество \"Ромашка\""_s);
    form->ShortName()->NameLeft();
    EXPECT_EQ(owners().FieldByName(u"short_name"_s).AsString(), u"Ромашка"_s);
}

TEST_P(OwnerListItem, ChangingToAnIndividualAsksFirst)
{
    toOwner(u"LEG"_s);
    const std::unique_ptr<TfrmOwnerListItem> form = editor();
    // The starting counts are pinned down so that the later 0 documents and 1 account prove a
    // deletion and not an empty start.
    ASSERT_EQ(set(TDBOwnerList::dsRegDocs).RecordCount(), 1);
    ASSERT_EQ(set(TDBOwnerList::dsAccounts).RecordCount(), 2);
    // No: the choice goes back and nothing is deleted.
    m_messages->QueueAnswer(IDNO);
    // The question comes up during the click, which is why its answer is queued beforehand.
    form->rbIndividual()->click();
    EXPECT_TRUE(form->rbLegal()->isChecked());
    EXPECT_EQ(owners().FieldByName(u"person_type"_s).AsString(), u"LEGL"_s);
    EXPECT_EQ(set(TDBOwnerList::dsRegDocs).RecordCount(), 1);
    ASSERT_FALSE(m_messages->Shown().isEmpty());
    EXPECT_EQ(m_messages->Shown().front(),
              u"Изменение типа лица приведет к удалению всех удостоверяющих документов и счетов "
              "с типом отличным от счета владельца.\r\nИзменить тип лица?"_s);
    // Yes: the documents and the accounts other than "01" go.
    m_messages->QueueAnswer(IDYES);
    form->rbIndividual()->click();
    EXPECT_TRUE(form->rbIndividual()->isChecked());
    EXPECT_EQ(owners().FieldByName(u"person_type"_s).AsString(), u"INDV"_s);
    EXPECT_EQ(set(TDBOwnerList::dsRegDocs).RecordCount(), 0);
    ASSERT_EQ(set(TDBOwnerList::dsAccounts).RecordCount(), 1);
    set(TDBOwnerList::dsAccounts).First();
    // Of LEG's accounts "L-1" and "L-2" the one left must be "L-1", the only one of type "01".
    EXPECT_EQ(set(TDBOwnerList::dsAccounts).FieldByName(u"account_type"_s).AsString(), u"01"_s);
    // Back to a legal entity asks the shorter question.
    m_messages->QueueAnswer(IDYES);
    form->rbLegal()->click();
    // The documents were already deleted by the first change, yet the question is still expected.
    EXPECT_EQ(m_messages->Shown().back(), u"Изменение типа лица приведет к удалению всех "
                                          "удостоверяющих документов.\r\nИзменить тип лица?"_s);
    EXPECT_EQ(owners().FieldByName(u"person_type"_s).AsString(), u"LEGL"_s);
}

// Changes every kind of data the editor covers, the owner's field, its child rows and its bank
// requisites, then declines to save and compares each with the inserted rows.
TEST_P(OwnerListItem, CancelPutsTheOwnerBack)
{
    toOwner(u"LEG"_s);
    const std::unique_ptr<TfrmOwnerListItem> form = editor();
    test::TShotFolder shots;
    // Registered before Execute, which does not return until the dialog closes. The changes are
    // made straight in the data sets while the dialog is open.
    test::WhenModalShown([&](QDialog *dialog) {
        shots.SaveWithTitleBar(*dialog, u"owner_list_item"_s);
        setField(u"name"_s, u"Другое"_s);
        // One row goes from each set: the documents, phones and codes drop from 1 to 0, the
        // accounts from 2 to 1.
        for (const int index : {int(TDBOwnerList::dsRegDocs), int(TDBOwnerList::dsPhones),
                                int(TDBOwnerList::dsCodes), int(TDBOwnerList::dsAccounts)}) {
            set(index).First();
            set(index).Delete();
        }
        set(TDBOwnerList::dsBankProps).Edit();
        set(TDBOwnerList::dsBankProps).FieldByName(u"bank_name"_s).SetValue(u"Другой"_s);
        set(TDBOwnerList::dsBankProps).Post();
        dialog->reject(); // "Сохранить?" No
    });
    m_messages->SetDefaultAnswer(IDNO);
    EXPECT_FALSE(form->Execute());
    // The flag tells that changes were made while the editor was open, not that they were kept: it
    // is true although Execute returned false.
    EXPECT_TRUE(form->IsOwnerModified());
    // The owner is looked up again before its fields are read, so the checks do not depend on
    // where the cancel left the cursor.
    ASSERT_TRUE(m_owners->FindOwner(u"LEG"_s));
    EXPECT_EQ(owners().FieldByName(u"name"_s).AsString(), u"ООО Ромашка"_s);
    for (const auto &[index, count] :
         {std::pair{int(TDBOwnerList::dsRegDocs), 1}, std::pair{int(TDBOwnerList::dsPhones), 1},
          std::pair{int(TDBOwnerList::dsCodes), 1}, std::pair{int(TDBOwnerList::dsAccounts), 2},
          std::pair{int(TDBOwnerList::dsBankProps), 1}})
        EXPECT_EQ(set(index).RecordCount(), count) << index;
    // The requisites were edited, not deleted, so their count would be 1 either way; only the name
    // shows that the edit was undone.
    EXPECT_EQ(set(TDBOwnerList::dsBankProps).FieldByName(u"bank_name"_s).AsString(),
              u"Банк"_s);
}

// The questionnaire's checks run unopened, their results on "Анкета клиента".
TEST_P(OwnerListItem, ChecksOfTheQuestionnaire)
{
    const QString required = ErrorMessages().Message(TCheckKind::ckRequired);
    // Dates are counted from today so that the cases keep their meaning whenever the tests run.
    const QDate oldBirthday = QDate::currentDate().addYears(-101);
    // One case: go to the owner, put the value into the field, and expect the text at the given
    // level among the results.
    struct TCase
    {
        const char *name;
        QString owner;
        QString field;
        QVariant value;
        QString expected;
        quint8 level;
    };
    // The cases build on one another, since the posted values stay in the directory. TWIN still
    // has no address when its country becomes US, and IND is still a non-resident in both birthday
    // cases. Each case therefore looks for its own text and ignores other results.
    const TCase cases[] = {
        {"registered nowhere", u"TWIN"_s, u"reg_address"_s, QVariant(),
         FormatCheckMessage(required, {u"Адрес"_s}), lvError},
        {"resident abroad", u"TWIN"_s, u"reg_country"_s, u"US"_s,
         u"Для налогового резидента указано гражданство / страна регистрации, отличная от RU"_s,
         lvError},
        {"non-resident in Russia", u"IND"_s, u"tax_category"_s, u"2"_s,
         u"Для налогового нерезидента указано гражданство / страна регистрации RU"_s, lvError},
        {"born 101 years ago", u"IND"_s, u"birthday"_s, QDateTime(oldBirthday, QTime()),
         u"Возможно, значение поля \"Дата рождения\" указано неверно."_s, lvError},
        {"born tomorrow", u"IND"_s, u"birthday"_s,
         QDateTime(QDate::currentDate().addDays(1), QTime()),
         u"Значение поля \"Дата рождения\" не может быть больше текущей даты."_s, lvError},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        toOwner(c.owner);
        setField(c.field, c.value);
        const std::unique_ptr<TfrmOwnerListItem> form = editor();
        const QList<TResult> results = check(*form);
        const auto found = std::find_if(results.begin(), results.end(), [&](const TResult &r) {
            return r.Text == c.expected;
        });
        // Has to stop the test here, because the lines below dereference the iterator.
        ASSERT_NE(found, results.end()) << c.expected.toStdString();
        EXPECT_EQ(found->Level, c.level);
        // The faulty fields belong to a questionnaire that is not open, so the result points to
        // the button that opens it.
        EXPECT_EQ(found->Control, form->btAnket());
    }
    // A non-resident of the type "00" may live in Russia.
    toOwner(u"IND"_s);
    // IND keeps the tax category "2" from the third case and its country is still RU. That
    // combination gave an error there, so the type "00" is what must silence it here.
    setField(u"nonresident_type"_s, u"00"_s);
    const std::unique_ptr<TfrmOwnerListItem> form = editor();
    for (const TResult &result : check(*form))
        EXPECT_FALSE(result.Text.contains(u"нерезидента"_s)) << result.Text.toStdString();
}

// LEG and TWIN both have the INN 7700000001. A shared INN is reported as a warning, not an error,
// and the text has to name the other owner's code.
TEST_P(OwnerListItem, ADuplicateInnWarns)
{
    toOwner(u"LEG"_s);
    const std::unique_ptr<TfrmOwnerListItem> form = editor();
    const QList<TResult> results = check(*form);
    const auto found = std::find_if(results.begin(), results.end(), [](const TResult &r) {
        return r.Text.contains(u"совпадает ИНН"_s);
    });
    ASSERT_NE(found, results.end());
    EXPECT_EQ(found->Level, lvWarning);
    EXPECT_TRUE(found->Text.contains(u"TWIN"_s)) << found->Text.toStdString();
}

TEST_P(OwnerListItem, TheQuestionnaireOpensForItsKind)
{
    test::TShotFolder shots;
    for (const auto &[code, title, shot] :
         {std::tuple{u"LEG"_s, u"Анкета клиента - юридическое лицо"_s, u"owner_anket_j"_s},
          std::tuple{u"IND"_s, u"Анкета клиента - физическое лицо / ПБОЮЛ"_s,
                     u"owner_anket_i"_s}}) {
        toOwner(code);
        const std::unique_ptr<TfrmOwnerListItem> form = editor();
        // Cancel of a changed questionnaire puts its fields and party codes back.
        const int codes = set(TDBOwnerList::dsCodes).RecordCount();
        // The title and shot names are structured bindings, so they are copied into the lambda
        // under the same names; before C++20 a lambda may not capture such a binding directly.
        test::WhenModalShown([&, title = title, shot = shot, codes](QDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), title);
            shots.SaveWithTitleBar(*dialog, shot);
            // Changes both a field of the owner and a child row, as cancelling must restore each.
            // The new code row carries the owner's id and the type "DO", which ties it to the
            // current owner.
            setField(u"reg_address"_s, u"Другой адрес"_s);
            set(TDBOwnerList::dsCodes).Append();
            set(TDBOwnerList::dsCodes).FieldByName(u"ol_codes_id"_s).SetValue(900);
            set(TDBOwnerList::dsCodes).FieldByName(u"id"_s).SetValue(u"NEW"_s);
            set(TDBOwnerList::dsCodes)
                .FieldByName(u"owner_list_id"_s)
                .SetValue(owners().FieldByName(u"owner_list_id"_s).Value());
            set(TDBOwnerList::dsCodes).FieldByName(u"person_type"_s).SetValue(u"DO"_s);
            set(TDBOwnerList::dsCodes).Post();
            // LEG goes from 1 code to 2 and IND from 0 to 1; this shows that the row was really
            // added before the cancel is judged.
            EXPECT_EQ(set(TDBOwnerList::dsCodes).RecordCount(), codes + 1);
            dialog->reject();
        });
        m_messages->SetDefaultAnswer(IDNO);
        form->btAnket()->click();
        // Unlike the owner editor's flag after a cancel, this one is expected to be false.
        EXPECT_FALSE(form->AnketModified());
        EXPECT_NE(owners().FieldByName(u"reg_address"_s).AsString(), u"Другой адрес"_s);
        EXPECT_EQ(set(TDBOwnerList::dsCodes).RecordCount(), codes);
    }
    // Another person type has no questionnaire.
    toOwner(u"LEG"_s);
    // Neither LEGL nor INDV, so the click ends in a message and no dialog handler is registered
    // for it.
    setField(u"person_type"_s, u"NONE"_s);
    const std::unique_ptr<TfrmOwnerListItem> form = editor();
    form->btAnket()->click();
    EXPECT_EQ(m_messages->Shown().back(), u"Надо выбрать тип лица"_s);
}

TEST_P(OwnerListItem, SearchListsTheCorporateActionsOfTheCode)
{
    // The apostrophe, doubled for SQL, checks that the code survives being used in a search:
    // unescaped inside a quoted literal it would end the text early.
    exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, name) values "
         "(50, 'O''NEIL', 'LEGL', 'O''Neil Ltd')"_s);
    // An action leads to its shareholders in two steps: doc_id finds the register, and the
    // register's id finds the shareholder rows.
    exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
         "(1, 501, 'CA-1'), (2, 502, 'CA-2'), (3, 503, 'CA-3')"_s);
    exec(u"insert into ol_register_list (ol_register_id, doc_id) values (1, 501), (2, 502), "
         "(3, 503)"_s);
    // Register 2 lists the code twice, so CA-2 must still appear once. Register 3 has only another
    // code, so CA-3 must be left out.
    exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code) values "
         "(1, 1, 'O''NEIL'), (2, 2, 'O''NEIL'), (3, 2, 'O''NEIL'), (4, 3, 'OTHER')"_s);
    // Rebuilt to take in owner 50. The scope goes first because it refers to the old directory,
    // which the assignment destroys.
    m_scope.reset();
    m_owners = std::make_unique<TDBOwnerList>();
    m_scope = std::make_unique<TOwnerDirectoryScope>(*m_owners);
    toOwner(u"O'NEIL"_s);
    const std::unique_ptr<TfrmOwnerListItem> form = editor();
    test::TShotFolder shots;
    test::WhenModalShown([&shots](QDialog *dialog) {
        auto *list = qobject_cast<TInfoListForm *>(dialog);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(dialog->windowTitle(), u"Поиск клиента по КД"_s);
        EXPECT_EQ(list->Items(), (QStringList{u"CA-1"_s, u"CA-2"_s}));
        shots.SaveWithTitleBar(*dialog, u"info_list_form"_s);
        // Copying puts the whole list on the clipboard, one reference to a line and no line break
        // after the last.
        list->lCopyClick();
        EXPECT_EQ(QApplication::clipboard()->text(), u"CA-1\nCA-2"_s);
        dialog->reject();
    });
    form->btSearch()->click();
}

// Each test above runs once for each database kind, with the kind's name in the test's name.
INSTANTIATE_TEST_SUITE_P(BothKinds, OwnerListItem,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
