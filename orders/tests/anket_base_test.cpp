// The questionnaire base page: rows and numbering, the form's mode, copying from and to the
// persons directory, the fields of the other person kind, the questionnaire code.

#include "order_test_pages.h"
#include "test_anketa_form.h"

#include <orders/order_body_table.h>
#include <orders/pages/order_anket_base_view.h>

#include <foundation/data/field.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <tests/support/widget_shot.h>
#include <ui/forms/directory_services.h>
#include <ui/tests/modal_dialog.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::TTestAnketaForm;

// Drives the page without a user: form input and message answers are arranged before the call that
// needs them, and results are read back from the page's table and the database. SetUp installs the
// test form that stands behind EditAnketa, and TearDown removes it before the base fixture is
// taken down.
class AnketBaseTest : public test::OrderEditingTest
{
protected:
    void SetUp() override
    {
        OrderEditingTest::SetUp();
        if (!m_ready)
            return;
        TTestAnketaForm::Install();
    }
    void TearDown() override
    {
        TTestAnketaForm::Uninstall();
        OrderEditingTest::TearDown();
    }

    // The page gets its parameters before Open, among them the receiver that the first test shows
    // to decide the form's mode. The page has m_host as its parent but is owned by the returned
    // pointer. The tests keep that pointer in a local variable, so the page is gone before the
    // host.
    std::unique_ptr<TfrmOrderAnketBaseView> OpenPage(int docId, const QString &receiver)
    {
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"DocID"_s, docId);
        params->SetStr(u"Receiver"_s, receiver);
        auto page = std::make_unique<TfrmOrderAnketBaseView>(&m_host);
        page->SetOwnParams(std::move(params));
        page->Open(docId);
        return page;
    }
    // Types the name into the form that the next EditAnketa shows and confirms it.
    static void ConfirmFormWithName(const QString &name) { test::ConfirmAnketaForm(name); }
    // Plays the part of the page's caller: Save writes inside the transaction, and SaveCommitted
    // follows after the commit, once the rows are really stored.
    static void Save(TfrmOrderAnketBaseView &page)
    {
        TTransactionScope transaction;
        page.Save();
        transaction.Commit();
        page.SaveCommitted();
    }
    // Reads one column of a stored questionnaire as text, whatever its type, so dates and strings
    // are compared alike on both databases. A null comes back as "<null>" and can be told from an
    // empty string. The column name is joined into the statement because a name cannot be bound;
    // callers pass literals.
    QString Stored(int docId, int anketId, const QString &column) const
    {
        const QVariant value =
            Value(u"select cast("_s + column +
                      u" as varchar(60)) from ankets where doc_id = :d and anket_id = :a"_s,
                  {{u"d"_s, docId}, {u"a"_s, anketId}});
        return value.isNull() ? u"<null>"_s : value.toString();
    }

    QWidget m_host;
};

// The second argument of EditAnketa is the person kind: 1 is stored as f_or_p 'I', 0 as 'J'. The
// answer is the questionnaire's number, so an empty document gives 1 and then 2. The first call
// gets 1 although its last argument, which asks for a new questionnaire, is false: there is none
// to edit yet.
TEST_P(AnketBaseTest, NewQuestionnairesAreNumberedFromOneAndOtherReceiversGetMode2)
{
    struct Case
    {
        const char16_t *receiver;
        int formMode;
    };
    static constexpr Case cases[] = {{u"QVT000000000", 1}, {u"DEP000000009", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.receiver).toStdString());
        // Emptied for each receiver, so that the list compared below holds just the two forms of
        // this pass.
        TTestAnketaForm::Modes.clear();
        const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {});
        const std::unique_ptr<TfrmOrderAnketBaseView> page =
            OpenPage(docId, QString::fromUtf16(c.receiver));
        EXPECT_EQ(page->LastAnketID(), 0);
        EXPECT_EQ(page->FormVersion(), 1);
        // Has to be arranged before EditAnketa, which returns only after its modal form has
        // closed.
        ConfirmFormWithName(u"Иванов И.И."_s);
        EXPECT_EQ(page->EditAnketa(u"P1"_s, 1, 1, false), 1);
        ConfirmFormWithName(u"Петров П.П."_s);
        EXPECT_EQ(page->EditAnketa(u"P2"_s, 0, 1, true), 2);
        EXPECT_EQ(TTestAnketaForm::Modes, (QList<int>{c.formMode, c.formMode}));
        EXPECT_TRUE(page->IsModified());
        // Stored reads the database, so the pending questionnaires must be written and committed
        // first.
        Save(*page);
        EXPECT_EQ(Stored(docId, 1, u"person_c"_s), u"P1"_s);
        EXPECT_EQ(Stored(docId, 1, u"f_or_p"_s), u"I"_s);
        EXPECT_EQ(Stored(docId, 1, u"name"_s), u"Иванов И.И."_s);
        EXPECT_EQ(Stored(docId, 2, u"f_or_p"_s), u"J"_s);
    }
    // Made is not emptied in the loop as Modes is, so its front entry does not come from the
    // second receiver.
    EXPECT_EQ(TTestAnketaForm::Made.front(), (std::pair{1, 1}));
    // Neither person is in the directory: each was offered as a new questionnaire.
    EXPECT_EQ((*m_messages)->Shown().count(u"Вставить новую анкету <P1> в поручение?"_s), 2);
}

// P7 is a person of kind 'I' in the directory, while kind 0 asks for a 'J', hence the warning in
// front of the usual question. The queued yes copies the directory's values, which the form must
// show before it is rejected.
TEST_P(AnketBaseTest, ADirectoryQuestionnaireOfTheOtherKindIsOfferedWithAWarning)
{
    Exec(u"insert into persons (person_code, short_name, name, f_or_p) values "
         "('P7', 'Сидоров', 'Сидоров Семен', 'I')"_s);
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {});
    const std::unique_ptr<TfrmOrderAnketBaseView> page = OpenPage(docId, u"QVT000000000"_s);
    (*m_messages)->QueueAnswer(IDYES);
    QString shownName;
    // Runs inside EditAnketa while the form is open: the name is read before reject closes the
    // form. The captured string must live until then.
    test::WhenModalShown([&shownName](QDialog *form) {
        shownName = form->findChild<QLineEdit *>(u"edName"_s)->text();
        form->reject();
    });
    // 0 says that no questionnaire came out of the call.
    EXPECT_EQ(page->EditAnketa(u"P7"_s, 0, 0, false), 0);
    EXPECT_EQ((*m_messages)->Shown(),
              QStringList{u"Анкета <P7> в справочнике имеет другой тип!\rКопировать анкету <P7> "
                          "из справочника в поручение?"_s});
    EXPECT_EQ(shownName, u"Сидоров Семен"_s);
    // The form of the new questionnaire was cancelled: the document has none.
    EXPECT_TRUE(page->Ankets().IsEmpty());
}

// The directory's short name holds 120 characters, the questionnaire's 60: a longer one is cut
// to 60 as it is copied and the clerk reads so before the save, which then stores what the
// column holds on both databases (the server refused the row, the file database kept all).
TEST_P(AnketBaseTest, ADirectoryValueLongerThanTheQuestionnaireFieldIsCutAndSaid)
{
    // 100 characters in two halves: the cut to 60 keeps the 50 letters А and the first 10 Б, so
    // the stored text shows both the length and the end that was cut.
    const QString shortName = QString(50, u'А') + QString(50, u'Б');
    Exec(u"insert into persons (person_code, short_name, name, f_or_p) values "
         "('P9', :s, 'ООО Длинное', 'J')"_s,
         {{u"s"_s, shortName}});
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {});
    const std::unique_ptr<TfrmOrderAnketBaseView> page = OpenPage(docId, u"QVT000000000"_s);
    (*m_messages)->QueueAnswer(IDYES);
    ConfirmFormWithName(u"ООО Длинное"_s);
    EXPECT_EQ(page->EditAnketa(u"P9"_s, 0, 0, false), 1);
    // The question comes first and takes the queued answer; the notice about the cut follows it,
    // with the full and the kept length.
    EXPECT_EQ((*m_messages)->Shown(),
              (QStringList{u"Копировать анкету <P9> из справочника в поручение?"_s,
                           u"Значения анкеты <P9> из справочника длиннее полей анкеты поручения "
                           "и сокращены:\r«Краткое наименование»: 100 символов, оставлены "
                           "первые 60"_s}));
    Save(*page);
    EXPECT_EQ(Value(u"select short_name from ankets where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(shortName.left(60)));
}

// Three starting points, each left through a rejected form. What was typed must reach neither the
// page's table nor the database, and EditAnketa answers 0 for a dropped new questionnaire but 1,
// the existing number, for the stored one.
TEST_P(AnketBaseTest, ACancelledFormDropsANewQuestionnaireAndPutsAStoredOneBack)
{
    struct Case
    {
        const char *name;
        bool stored; // the document holds questionnaire 1 of P1, "Иванов"
        bool addNew;
        int answer;
        QStringList rows; // anket_id|person_c|name after the cancelled form
    };
    // In the last case the stored questionnaire of P1 is opened for P2. After the cancel its row
    // reads 1|P1|Иванов again, so the person code is put back along with the name.
    const Case cases[] = {
        {"a document without questionnaires", false, false, 0, {}},
        {"a new one beside a stored one", true, true, 0, {u"1|P1|Иванов"_s}},
        {"the stored one with another person", true, false, 1, {u"1|P1|Иванов"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {});
        if (c.stored)
            Exec(u"insert into ankets (doc_id, anket_id, f_or_p, person_c, name) values "
                 "(:d, 1, 'I', 'P1', 'Иванов')"_s,
                 {{u"d"_s, docId}});
        const std::unique_ptr<TfrmOrderAnketBaseView> page = OpenPage(docId, u"QVT000000000"_s);
        // Text is typed before the reject, so the test covers a form with changes and not merely
        // an untouched one.
        test::WhenModalShown([](QDialog *form) {
            auto *edit = form->findChild<QLineEdit *>(u"edName"_s);
            edit->setText(u"Набрано и брошено"_s);
            form->reject();
        });
        // The directory has no P2: the question to insert a new questionnaire is declined.
        EXPECT_EQ(page->EditAnketa(u"P2"_s, 1, 0, c.addNew), c.answer);
        // The rows are read from the page before the save and counted in the database after it, so
        // a dropped questionnaire that stayed pending would still be noticed.
        QStringList rows;
        TOrderBodyTable &ankets = page->Ankets();
        for (ankets.First(); !ankets.Eof(); ankets.Next())
            rows << ankets.FieldByName(u"anket_id"_s).AsString() + u'|' +
                        ankets.FieldByName(u"person_c"_s).AsString() + u'|' +
                        ankets.FieldByName(u"name"_s).AsString();
        EXPECT_EQ(rows, c.rows);
        Save(*page);
        EXPECT_EQ(Value(u"select count(*) from ankets where doc_id = :d"_s, {{u"d"_s, docId}}),
                  QVariant(int(c.rows.size())));
    }
}

// Both rows start with licence and document fields filled. After the save the 'I' row has lost its
// licence fields and the 'J' row its document type and rat_o_date, while fields of a row's own
// kind, such as L-2 in row 2, remain.
TEST_P(AnketBaseTest, SavingEmptiesTheFieldsOfTheOtherPersonKind)
{
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {});
    // Both questionnaires belong to one document; d and d2 carry the same id.
    Exec(u"insert into ankets (doc_id, anket_id, f_or_p, person_c, license_n, license_d, "
         "docum_type, rat_o_date) values "
         "(:d, 1, 'I', 'P1', 'L-1', '2020-01-01 00:00:00', 'P', '2019-05-05 00:00:00'), "
         "(:d2, 2, 'J', 'P2', 'L-2', '2021-02-02 00:00:00', 'P', '2018-04-04 00:00:00')"_s,
         {{u"d"_s, docId}, {u"d2"_s, docId}});
    const std::unique_ptr<TfrmOrderAnketBaseView> page = OpenPage(docId, u"QVT000000000"_s);
    EXPECT_EQ(page->LastAnketID(), 2);
    // Nothing was edited on the page: the save by itself has to empty the fields of stored rows.
    Save(*page);
    // An emptied date is stored as this moment, the zero of Delphi's TDateTime, whereas an emptied
    // text becomes null.
    const QString zero = u"1899-12-30 00:00:00"_s;
    EXPECT_EQ(Stored(docId, 1, u"license_d"_s), zero);
    EXPECT_EQ(Stored(docId, 1, u"license_n"_s), u"<null>"_s);
    EXPECT_EQ(Stored(docId, 1, u"docum_type"_s), u"P"_s);
    EXPECT_EQ(Stored(docId, 2, u"license_n"_s), u"L-2"_s);
    EXPECT_EQ(Stored(docId, 2, u"docum_type"_s), u"<null>"_s);
    EXPECT_EQ(Stored(docId, 2, u"rat_o_date"_s), zero);
}

TEST_P(AnketBaseTest, OnlyAUserWhoMayEditDirectoriesIsAskedToCopyIntoThem)
{
    Exec(u"insert into persons (person_code, short_name, name, f_or_p) values "
         "('P1', 'Иванов', 'Иванов старый', 'I')"_s);
    const QString question = u"Копировать анкету <P1> из поручения в справочник ?"_s;
    // The pass without the permission must come first: the permission inserted in the second pass
    // stays, and so does the directory's new name.
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted);
        if (granted)
            Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, "
                 "'EDITDIRECTORY')"_s,
                 {{u"u"_s, test::kDocTestUserId}});
        const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {});
        Exec(u"insert into ankets (doc_id, anket_id, f_or_p, person_c, name) values "
             "(:d, 1, 'I', 'P1', 'Иванов')"_s,
             {{u"d"_s, docId}});
        const std::unique_ptr<TfrmOrderAnketBaseView> page = OpenPage(docId, u"QVT000000000"_s);
        // The row is left in edit without a Post; the page's Save has to pick up the change all
        // the same.
        page->Ankets().Edit();
        page->Ankets().FieldByName(u"name"_s).SetValue(u"Иванов новый"_s);
        // Messages add up over both passes, so just those after this position belong to the save
        // below.
        const qsizetype before = (*m_messages)->Shown().size();
        if (granted)
            (*m_messages)->QueueAnswer(IDYES);
        Save(*page);
        EXPECT_EQ((*m_messages)->Shown().mid(before),
                  granted ? QStringList{question} : QStringList());
        // The directory takes the new name only after the question was answered with yes; the
        // questionnaire of the order takes it in both passes.
        EXPECT_EQ(Value(u"select name from persons where person_code = 'P1'"_s),
                  QVariant(granted ? u"Иванов новый"_s : u"Иванов старый"_s));
        EXPECT_EQ(Stored(docId, 1, u"name"_s), u"Иванов новый"_s);
    }
}

// The check is static and works on a bare edit, so no page is opened. A Cyrillic letter and a
// space are refused with one message each; an empty code passes silently.
TEST_P(AnketBaseTest, QuestionnaireCodesTakeLatinLettersDigitsAndPunctuationOnly)
{
    struct Case
    {
        const char16_t *code;
        bool valid;
    };
    static constexpr Case cases[] = {
        {u"AB-12(3)", true}, {u"AB-Ж12", false}, {u"AB 12", false}, {u"", true}};
    QLineEdit edit;
    for (const Case &c : cases) {
        const qsizetype before = (*m_messages)->Shown().size();
        edit.setText(QString::fromUtf16(c.code));
        EXPECT_EQ(TfrmOrderAnketBaseView::CheckAnketaCode(&edit), c.valid);
        EXPECT_EQ((*m_messages)->Shown().size() - before, c.valid ? 0 : 1);
    }
    // The last message is that of "AB 12", since the empty code after it adds none.
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Значения поля \"Код анкеты\" может содержать только следующие символы,\r"
              "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()+:?"_s);
}

TEST_P(AnketBaseTest, WithoutTheDirectoriesFormsNothingIsAddedAndTheUserIsTold)
{
    // Takes away the form factory that SetUp provided, before the page is opened, as in a program
    // without the directories' forms.
    DirectoryServices().CreateAnketaForm = nullptr;
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {});
    const std::unique_ptr<TfrmOrderAnketBaseView> page = OpenPage(docId, u"QVT000000000"_s);
    // The answer is 0 as after a cancel. The message list below holds the notice alone, so the
    // user is not first asked whether to insert P1.
    EXPECT_EQ(page->EditAnketa(u"P1"_s, 1, 0, true), 0);
    EXPECT_TRUE(page->Ankets().IsEmpty());
    EXPECT_EQ((*m_messages)->Shown(),
              QStringList{u"Формы анкет недоступны в этой версии программы."_s});
}

// Runs each test of the fixture once per database kind, with the kind in the test's name.
INSTANTIATE_TEST_SUITE_P(BothKinds, AnketBaseTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
