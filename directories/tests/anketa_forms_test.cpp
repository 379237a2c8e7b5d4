// The questionnaire forms: the choosers by date and version, the marked-field list, the
// versions' own rules, and the order pages reaching the forms through the directory services.

#include <directories/anketa/anketa_forms.h>
#include <directories/directories.h>

#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/forms/directory_services.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/ext_box_answers.h>
#include <ui/tests/modal_dialog.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The clock of the choosers for the life of the scope.
class TAnketaDate final
{
public:
    // Keep the object in a named variable: a temporary would be destroyed at the end of its
    // statement and take the date with it.
    explicit TAnketaDate(QDate date)
    {
        SetAnketaClock([date] { return date; });
    }
    // An empty function takes the fixed date away. It does not bring back the date of an enclosing
    // scope, so two of these objects must not be nested; the tests end one before they make the
    // next.
    ~TAnketaDate() { SetAnketaClock({}); }
    Q_DISABLE_COPY_MOVE(TAnketaDate)
};

// The names stand in the order of the enumerators, whose number is the index. A version added to
// the enumeration needs its name at the same place here.
const char *versionName(TAnketaVersion version)
{
    static const char *const names[] = {"J", "I", "IV2", "JV2", "J3", "J4"};
    return names[int(version)];
}

TEST(AnketaChooser, PicksTheFormByDateAndVersion)
{
    struct Case
    {
        QDate date;
        int kind;
        int version; // 0: the current form
        TAnketaVersion expected;
    };
    // The dates are pairs of neighbouring days: the last day of one form and the first day of the
    // next.
    const QDate d18072004(2004, 7, 18), d19072004(2004, 7, 19), d31052009(2009, 5, 31),
        d01062009(2009, 6, 1);
    const Case cases[] = {
        {d18072004, 0, 0, TAnketaVersion::JV2},
        {d19072004, 0, 0, TAnketaVersion::J3},
        {d31052009, 0, 0, TAnketaVersion::J3},
        {d01062009, 0, 0, TAnketaVersion::J4},
        {QDate(2003, 7, 27), 0, 0, TAnketaVersion::J},
        {QDate(2003, 7, 28), 0, 0, TAnketaVersion::JV2},
        {d18072004, 1, 0, TAnketaVersion::I},
        {d19072004, 1, 0, TAnketaVersion::I},
        {d31052009, 1, 0, TAnketaVersion::I},
        {d01062009, 1, 0, TAnketaVersion::IV2},
        {d31052009, 0, 1, TAnketaVersion::J},
        {d31052009, 0, 2, TAnketaVersion::JV2},
        {d31052009, 0, 3, TAnketaVersion::J3},
        {d01062009, 0, 3, TAnketaVersion::J4},
        {d18072004, 0, 3, TAnketaVersion::J3},
        {d31052009, 1, 1, TAnketaVersion::I},
        {d01062009, 1, 3, TAnketaVersion::IV2},
        {d01062009, 1, 1, TAnketaVersion::IV2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(u"dd.MM.yyyy"_s).toStdString() + " kind " +
                     std::to_string(c.kind) + " version " + std::to_string(c.version));
        // The date has to be in force before the chooser is called, because the chooser picks by
        // it. It ends with the loop's body, so the next case sets its own.
        const TAnketaDate today(c.date);
        const std::unique_ptr<TfrmDirectoryItemAnketa> form =
            c.version == 0 ? CreateCurrentAnketaForm(c.kind) : CreateAnketaForm(c.kind, c.version);
        ASSERT_TRUE(form);
        // Names are compared instead of enumerators so that a failure prints "J3" and not a bare
        // number.
        EXPECT_STREQ(versionName(form->Version()), versionName(c.expected));
    }
    // An unknown kind gives an empty pointer, while an unknown version of a known kind raises an
    // exception, as the next test shows. Callers have to handle both.
    EXPECT_FALSE(CreateCurrentAnketaForm(2));
    EXPECT_FALSE(CreateAnketaForm(2, 1));
}

TEST(AnketaChooser, UnknownVersionsRaiseTheirTexts)
{
    struct Case
    {
        int kind;
        int version;
        const char16_t *text;
    };
    // Versions 0 and 4 lie just outside the range 1 to 3, and the number in the text is the
    // version asked for. The two kinds word their texts differently.
    static constexpr Case cases[] = {
        {0, 0, u"Версия анкеты (0) юридического лица не определена"},
        {0, 4, u"Версия анкеты (4) юридического лица не определена"},
        {1, 0, u"Ошибочная версия анкеты (0) физического лица"},
        {1, 4, u"Ошибочная версия анкеты (4) физического лица"},
    };
    for (const Case &c : cases) {
        try {
            CreateAnketaForm(c.kind, c.version);
            // Reached only when nothing was thrown; without it a chooser that accepted the version
            // would pass this test unnoticed.
            ADD_FAILURE() << "no exception for " << c.kind << "/" << c.version;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf16(c.text));
        }
    }
}

// One questionnaire row with every column of ankets (and the directory's person_code).
class AnketaForms : public ::testing::Test
{
protected:
    // Builds a table in memory, so these tests need no database. The single row starts with empty
    // values, and a test fills just the columns its rule looks at.
    void SetUp() override
    {
        for (const char16_t *name :
             {u"person_code", u"person_c",  u"f_or_p",     u"latin_name",
              u"country_c",   u"region_c",  u"num_reg",    u"docum_type",
              u"docum_ser",   u"inn",       u"iin",        u"own_bic",
              u"who_r_out",   u"registr_c", u"regist_org", u"jury_addr",
              u"post_addr",   u"telephone", u"fax",        u"swift",
              u"e_mail",      u"cor_rur",   u"bank_name",  u"mrc_name",
              u"corr_bank",   u"corr_fil",  u"bic",        u"cor_val",
              u"fc_bank_n",   u"fc_mrc_n",  u"fc_corr_b",  u"fc_corr_f",
              u"fc_bic",      u"license_n", u"license_o",  u"serv_place",
              u"client_typ",  u"ogrn_code", u"cor_inn",    u"bank_city",
              u"sector_c",    u"name",      u"org_form",   u"full_latin_name",
              u"cor_name",    u"add_info",  u"short_name", u"kpp"})
            m_row.AddField(QString::fromUtf16(name), TFieldType::String, 120);
        // Dates have their own field type, although set hands them over as text, for example
        // "2001-01-01" for rat_o_date.
        for (const char16_t *name : {u"rat_o_date", u"regist_dat", u"license_d", u"ogrn_date"})
            m_row.AddField(QString::fromUtf16(name), TFieldType::DateTime);
        m_row.AppendRecord({});
    }
    // Edits and posts in one go, so the row is back in Browse when a form is bound to it. It also
    // works on a row that a form is already showing.
    void set(const QString &field, const QString &value)
    {
        m_row.Edit();
        m_row.FieldByName(field).SetValue(value);
        m_row.Post();
    }
    QString value(const QString &field) const { return m_row.FieldByName(field).AsString(); }

    TMemoryDataSet m_row;
    test::ScopedScriptedMessages m_messages;
};

TEST_F(AnketaForms, UnfilledMarkedFieldsAreNamedByTheirLabels)
{
    // Version 2 in mode 1 marks only the code, the short name and the country.
    set(u"country_c"_s, u"RU"_s);
    struct Case
    {
        const char16_t *code;
        const char16_t *shortName;
        const char16_t *expected;
    };
    // The cases have none, one and two fields missing. The heading changes from singular to plural
    // with the count, and the labels are joined by a comma, a carriage return and a tab.
    static constexpr Case cases[] = {
        {u"P1", u"Ромашка", u""},
        {u"P1", u"", u"Не заполнено поле: \r\t«Сокр. наименование на рус. языке»"},
        {u"", u"",
         u"Не заполнены поля: \r\t«Депозитарный код»,\r\t«Сокр. наименование на рус. языке»"},
    };
    for (const Case &c : cases) {
        set(u"person_code"_s, QString::fromUtf16(c.code));
        set(u"short_name"_s, QString::fromUtf16(c.shortName));
        // A new form is made for each case after the row is filled, so nothing worked out from the
        // former values stays behind.
        TfrmDirectoryItemAnketaJV2 form;
        form.SetDataSet(&m_row);
        form.SetMode(1);
        QString text;
        // The function returns true exactly when it has nothing to name, and the text then has to
        // be empty as well.
        EXPECT_EQ(form.CheckMarkedFields(text), QString::fromUtf16(c.expected).isEmpty());
        EXPECT_EQ(text, QString::fromUtf16(c.expected));
    }
}

TEST_F(AnketaForms, AnIndividualAbroadGetsRegion9999AndNoInnRequirement)
{
    struct Case
    {
        const char16_t *country;
        bool innRequired;
        const char16_t *region;
        bool regionEnabled;
    };
    // An empty country counts as Russia: the INN stays required and the region keeps "77". With
    // "DE" the region is overwritten with "9999" and its field is disabled.
    static constexpr Case cases[] = {
        {u"RU", true, u"77", true}, {u"", true, u"77", true}, {u"DE", false, u"9999", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.country).toStdString());
        set(u"country_c"_s, QString::fromUtf16(c.country));
        set(u"region_c"_s, u"77"_s);
        // The region was put back to "77" for this case, so a "9999" found below was written by
        // this form and not left by an earlier one.
        TfrmDirectoryItemAnketaI form;
        form.SetDataSet(&m_row);
        form.SetMode(0);
        EXPECT_EQ(form.IsRequired(u"inn"_s), c.innRequired);
        // The requirement is known in two places, the form's own answer and the collection of
        // checks that is run on OK. Both have to follow the country.
        EXPECT_EQ(form.GetChecks().HasCheck(u"inn"_s, TCheckKind::ckRequired), c.innRequired);
        EXPECT_EQ(value(u"region_c"_s), QString::fromUtf16(c.region));
        EXPECT_EQ(form.Control(u"region_c"_s)->isEnabled(), c.regionEnabled);
        // Writing the region can leave the row in an edit state. It is posted here so that the
        // next case starts from Browse.
        if (m_row.State() != TDataSetState::Browse)
            m_row.Post();
    }
}

TEST_F(AnketaForms, IndividualRulesReportTheirTexts)
{
    // Filled as the version asks, but for the rule each case breaks.
    for (const auto &[field, text] : {std::pair{u"person_code"_s, u"P1"_s},
                                      {u"name"_s, u"Иванов Иван Иванович"_s},
                                      {u"short_name"_s, u"Иванов И.И."_s},
                                      {u"country_c"_s, u"RU"_s},
                                      {u"region_c"_s, u"77"_s},
                                      {u"docum_type"_s, u"P"_s},
                                      {u"num_reg"_s, u"123456"_s},
                                      {u"docum_ser"_s, u"4500"_s},
                                      {u"rat_o_date"_s, u"2001-01-01"_s},
                                      {u"who_r_out"_s, u"ОВД"_s},
                                      {u"jury_addr"_s, u"Москва"_s},
                                      {u"serv_place"_s, u"1"_s},
                                      {u"cor_rur"_s, u"40817810000000000001"_s},
                                      {u"inn"_s, u"770000000001"_s},
                                      {u"corr_bank"_s, u"30101810000000000002"_s}})
        set(field, text);
    struct Case
    {
        const char16_t *field;
        const char16_t *value;
        const char16_t *error; // empty: passes
    };
    // The first case empties the fax, which is not required, and shows that the base row passes.
    // The others break one rule each: an IIN beside the INN 770000000001, a document type other
    // than the two allowed, a correspondent account equal to the recipient's, and an account of 7
    // characters where 20 are needed.
    static constexpr Case cases[] = {
        {u"fax", u"", u""},
        {u"iin", u"12345",
         u"Значения полей \"КОД ИНН\" и \"КОД ИИН\" не могут быть заполнены "
         u"одновременно."},
        {u"docum_type", u"X",
         u"Значением поля \"Тип документа\" может быть только \"Паспорт\" или "
         u"\"Удостоверение личности\""},
        {u"corr_bank", u"40817810000000000001",
         u"Значения \"Счет получателя (расчеты по рублям)\" и \"Корреспондентский счет банка\" не "
         u"должны совпадать"},
        {u"cor_rur", u"4081781",
         u"Поле \"Счет получателя (расчеты по рублям)\" должно содержать строго 20 символов"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.field).toStdString());
        const QString field = QString::fromUtf16(c.field);
        // The former value is kept and written back at the end of the loop, so that one case's
        // error does not show up in the next.
        const QString former = value(field);
        set(field, QString::fromUtf16(c.value));
        TfrmDirectoryItemAnketaIV2 form;
        form.SetDataSet(&m_row);
        // The checks report into a run that has to be open before they start. The texts are copied
        // before the run is closed.
        SyntaxChecker().BeginCheck(nullptr);
        const bool passed = form.RunChecks();
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts.append(SyntaxChecker().Results().GetItem(i).Text);
        SyntaxChecker().EndCheck();
        const QString expected = QString::fromUtf16(c.error);
        EXPECT_EQ(passed, expected.isEmpty()) << texts.join(u" | "_s).toStdString();
        if (!expected.isEmpty()) {
            // The text is looked for among the results instead of being compared with the whole
            // list, because one wrong value may break more than one rule.
            EXPECT_TRUE(texts.contains(expected)) << texts.join(u" | "_s).toStdString();
        }
        set(field, former);
    }
}

TEST_F(AnketaForms, Version2WithANineCharacterOkpoIsAskedToReturn)
{
    // The code, the short name and the country that mode 1 asks for are filled, so the
    // nine-character OKPO code is the only thing left to report.
    for (const auto &[field, text] : {std::pair{u"person_code"_s, u"P1"_s},
                                      {u"short_name"_s, u"Ромашка"_s},
                                      {u"country_c"_s, u"RU"_s},
                                      {u"num_reg"_s, u"123456789"_s}})
        set(field, text);
    TfrmDirectoryItemAnketaJV2 form;
    form.SetDataSet(&m_row);
    form.SetMode(1);
    // The answers are taken in the order of queueing: the first goes to the question raised by
    // accept, the second to the one raised by reject.
    m_messages->QueueAnswer(IDYES); // back to editing
    m_messages->QueueAnswer(IDNO);  // then: not saved on cancel
    bool stayedOpen = false;
    test::WhenModalShown([&stayedOpen](QDialog *dialog) {
        dialog->accept();
        // The visibility is noted between the two calls, because after the reject the dialog is
        // closed in either case.
        stayedOpen = dialog->isVisible();
        dialog->reject();
    });
    EXPECT_FALSE(form.Execute());
    EXPECT_TRUE(stayedOpen);
    // Confirmed must not keep a trace of the refused OK: the form was left by a cancel.
    EXPECT_FALSE(form.Confirmed());
    ASSERT_FALSE(m_messages->Shown().isEmpty());
    EXPECT_EQ(m_messages->Shown().front(),
              u"Найдены следующие ошибки:\rДлина значения \"Кода ОКПО\" должна составлять ровно 8 "
              "или 10 символов\rВернуться к редактированию ?"_s);
}

// Version 1 asks after the dialog cycle: on OK about what is unfilled and nothing more, else
// (nothing unfilled, or any other close, "Отмена" too) about codes that are not digits and
// then about INN and IIN both given; each "Yes" keeps the form open.
TEST_F(AnketaForms, Version1AsksItsClosingQuestionsInTheirOrderOnOkAndOnCancel)
{
    const QString unfilled = u"Не заполнено поле: \r\t«Краткое наименование»"_s;
    const QString digits = u"Значения полей \"КОД ОКПО\", \"КОД ОКОНХ\", \"КОД ИНН\", \"КОД ИИН\", "
                           "\"Бик кр.орг.\"\rдолжны содержать только цифры. Исправить?"_s;
    const QString both = u"Значения полей \"КОД ИНН\" и \"КОД ИИН\" \rне могут быть заполнены "
                         "одновременно. \rИсправить?"_s;
    struct Case
    {
        const char *what;
        bool ok;
        QString shortName;
        QString inn;
        QString iin;
        QList<int> answers;
        // expected
        QStringList asked;
        bool staysOpen;
    };
    // The first case also has letters in the INN, yet only the unfilled field is asked about,
    // since on OK that question stands alone. In the fourth nothing is unfilled, so the letters in
    // "77AB" are asked about first and, after "No", the IIN "123" beside the INN. The cancel cases
    // have no short name either, but it is not mentioned there.
    const Case cases[] = {
        {"OK with a field unfilled asks that alone; No closes", true, {}, u"77AB"_s, {},
         {IDNO}, {unfilled}, false},
        {"OK with a field unfilled; Yes keeps it open", true, {}, u"7700000001"_s, {},
         {IDYES}, {unfilled}, true},
        {"OK with letters in a code; Yes keeps it open", true, u"Ромашка"_s, u"77AB"_s, {},
         {IDYES}, {digits}, true},
        {"OK: codes, then INN with IIN; No to both closes", true, u"Ромашка"_s, u"77AB"_s,
         u"123"_s, {IDNO, IDNO}, {digits, both}, false},
        {"OK: INN with IIN; Yes keeps it open", true, u"Ромашка"_s, u"7700000001"_s, u"123"_s,
         {IDYES}, {both}, true},
        {"Отмена with letters in a code; Yes keeps it open", false, {}, u"77AB"_s, {},
         {IDYES}, {digits}, true},
        {"Отмена with letters in a code; No closes", false, {}, u"77AB"_s, {}, {IDNO},
         {digits}, false},
        {"Отмена of a right row asks nothing", false, {}, u"7700000001"_s, {}, {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An omitted value is a null string and empties its column, so what an earlier case left
        // in the short name, the INN or the IIN does not carry over.
        for (const auto &[field, text] : {std::pair{u"person_code"_s, u"P1"_s},
                                          {u"country_c"_s, u"RU"_s},
                                          {u"num_reg"_s, u"12345678"_s},
                                          {u"sector_c"_s, u"12345"_s},
                                          {u"short_name"_s, c.shortName},
                                          {u"inn"_s, c.inn},
                                          {u"iin"_s, c.iin}})
            set(field, text);
        // The row comes to the form unchanged: "Отмена" has nothing to offer to save.
        m_row.Edit();
        m_row.Cancel();
        TfrmDirectoryItemAnketaJ form;
        form.SetDataSet(&m_row);
        form.SetMode(1);
        // The list of shown messages grows from case to case. Its length before the dialog marks
        // where this case's questions begin.
        const qsizetype before = m_messages->Shown().size();
        for (const int answer : c.answers)
            m_messages->QueueAnswer(answer);
        QStringList asked;
        bool stayedOpen = false;
        test::WhenModalShown([&](QDialog *dialog) {
            // The real buttons are pressed instead of calling accept or reject, so OK and "Отмена"
            // go the way a user takes them.
            dialog->findChild<QPushButton *>(c.ok ? u"btOk"_s : u"btCancel"_s)->click();
            // Copied at once, before the mended row is cancelled below, so that a question asked
            // by that second closing is not counted.
            asked = m_messages->Shown().mid(before);
            stayedOpen = dialog->isVisible();
            if (stayedOpen) {
                set(u"inn"_s, u"7700000001"_s); // the user mends the row and cancels
                set(u"iin"_s, QString());
                dialog->reject();
            }
        });
        const bool accepted = form.Execute();

        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(stayedOpen, c.staysOpen);
        // Execute returns true for an OK that closed the form. A form kept open by "Yes" is
        // cancelled afterwards and returns false, just as one left by "Отмена" does.
        EXPECT_EQ(accepted, c.ok && !c.staysOpen);
    }
}

TEST_F(AnketaForms, TheLatinNamesRefuseCyrillicFromJune2009)
{
    set(u"latin_name"_s, u"Romashka Ltd"_s);
    set(u"full_latin_name"_s, u"ООО Romashka"_s);
    // The message names the full name only: that one begins with Cyrillic letters, while the short
    // Latin name is entirely Latin.
    const QString error =
        u"Поле \"Полное наименование на иностранном языке\" не может содержать русские символы."_s;
    struct Case
    {
        QDate date;
        bool refused;
    };
    const Case cases[] = {{QDate(2009, 5, 31), false}, {QDate(2009, 6, 1), true}};
    for (const Case &c : cases) {
        const TAnketaDate today(c.date);
        // The same request gives J3 on 31.05.2009 and J4 a day later, so the two cases run the
        // same row through two versions.
        const std::unique_ptr<TfrmDirectoryItemAnketa> form = CreateAnketaForm(0, 3);
        form->SetDataSet(&m_row);
        SyntaxChecker().BeginCheck(nullptr);
        // The result is ignored because the nearly empty row fails other rules too. What matters
        // is whether this one text is among the results.
        form->RunChecks();
        bool found = false;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            found = found || SyntaxChecker().Results().GetItem(i).Text == error;
        SyntaxChecker().EndCheck();
        EXPECT_EQ(found, c.refused);
    }
    // Typing drops such letters from the version that refuses them.
    const TAnketaDate today(QDate(2009, 6, 1));
    // This clock is made after the loop has ended and destroyed its own, so the form is J4, the
    // version that refuses the letters.
    const std::unique_ptr<TfrmDirectoryItemAnketa> form = CreateAnketaForm(0, 3);
    form->SetDataSet(&m_row);
    QLineEdit *edit = form->Control(u"latin_name"_s);
    edit->setText(u"Rom"_s);
    edit->setFocus();
    // "аш" is Cyrillic. With the edited signal sent after it, the handler has to cut the text back
    // to the "Rom" that stood there before.
    edit->insert(u"аш"_s);
    Q_EMIT edit->textEdited(edit->text());
    EXPECT_EQ(edit->text(), u"Rom"_s);
}

TEST_F(AnketaForms, TheRussianNameOfVersion1TakesNoEnterTabOrLineBreak)
{
    set(u"name"_s, u"ООО Ромашка"_s);
    struct Case
    {
        TAnketaVersion version;
        bool refuses;
    };
    for (const Case &c : {Case{TAnketaVersion::J, true}, Case{TAnketaVersion::JV2, false}}) {
        SCOPED_TRACE(versionName(c.version));
        // The classes are made directly and not by the chooser, so the test does not depend on the
        // date.
        std::unique_ptr<TfrmDirectoryItemAnketa> form =
            c.version == TAnketaVersion::J
                ? std::unique_ptr<TfrmDirectoryItemAnketa>(new TfrmDirectoryItemAnketaJ)
                : std::unique_ptr<TfrmDirectoryItemAnketa>(new TfrmDirectoryItemAnketaJV2);
        form->SetDataSet(&m_row);
        QLineEdit *name = form->Control(u"name"_s);
        // The spy counts the Enter presses that reach the edit itself: none in version 1, and in
        // version 2 one for each of the two keys, Return and the keypad's Enter.
        QSignalSpy returns(name, &QLineEdit::returnPressed);
        form->show();
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        QTest::keyClick(name, Qt::Key_Enter);
        // Enter neither reaches the edit nor closes the form.
        EXPECT_EQ(returns.count(), c.refuses ? 0 : 2);
        if (c.refuses) {
            // Enter in a dialog commonly presses its default button, so the form could have closed
            // even though the edit saw nothing.
            EXPECT_TRUE(form->isVisible());
        }
        if (c.refuses) {
            // A tab or a line break, pasted or typed, is refused whole; other text is taken.
            for (const QString &text : {u"\tи К"_s, u" и\r\nК"_s, u" и\nК"_s}) {
                name->end(false);
                // The caret was moved to the end without a selection, so a text that is taken
                // would be appended. Each of the three also has ordinary letters, and none of them
                // may get in: the text is refused as a whole.
                name->insert(text);
                EXPECT_EQ(name->text(), u"ООО Ромашка"_s);
            }
            name->end(false);
            name->insert(u" и К"_s);
            // The last insertion shows that the filter refuses only tabs and line breaks: the same
            // words without them are appended.
            EXPECT_EQ(name->text(), u"ООО Ромашка и К"_s);
        }
        form->hide();
    }
}

// The code fields of the forms over their directories, on both databases.
class AnketaLookups : public test::OnBothDatabasesWithDataModule
{
protected:
    // The directories are filled in the database, while the questionnaire row stays in memory. The
    // code fields therefore query real tables, but nothing of the row itself is saved.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        exec(u"insert into countries (country_code, short_name, russian_name) values "
             "('RU', 'Russia', 'Россия'), ('DE', 'Germany', 'Германия')"_s);
        // Two legal forms are listed, and the test picks 12300. A code outside the two, such as
        // 99999, is unknown to the field.
        exec(u"insert into display_values (group_id, field_name, field_value, display_value) "
             "values ('ANKETA', 'org_legal_form', '12300', "
             "'Общество с ограниченной ответственностью'), "
             "('ANKETA', 'org_legal_form', '12267', 'Публичное акционерное общество')"_s);
        // Only the columns these tests touch or look at are added. The forms are bound to this
        // narrower row all the same.
        for (const char *name : {"person_code", "name", "short_name", "org_form", "country_c",
                                 "region_c", "inn", "iin", "client_typ", "license_n",
                                 "ogrn_code", "latin_name", "full_latin_name", "num_reg",
                                 "serv_place", "docum_type"})
            m_row.AddField(QString::fromLatin1(name), TFieldType::String, 120);
        m_row.AppendRecord({});
    }

    TMemoryDataSet m_row;
};

TEST_P(AnketaLookups, TheCountryShowsItsNameAndALegalFormIsPickedIntoTheForm)
{
    m_row.Edit();
    m_row.FieldByName(u"country_c"_s).SetValue(u"DE"_s);
    m_row.Post();
    TfrmDirectoryItemAnketaI individual;
    individual.SetDataSet(&m_row);
    EXPECT_EQ(individual.findChild<QLineEdit *>(u"edCountryCName"_s)->text(), u"Германия"_s);
    // The form of an individual has no legal form picker at all, in contrast to version 1 for a
    // legal entity, where it exists but is hidden.
    EXPECT_EQ(individual.findChild<TCodeEdit *>(u"edOrgLegalForm"_s), nullptr);
    // Abroad: the region became "9999".
    EXPECT_EQ(m_row.FieldByName(u"region_c"_s).AsString(), u"9999"_s);
    // Binding the form wrote "9999" into the region and left the row being edited, so it is posted
    // before another form is bound.
    m_row.Post();

    // Version 1 names its form by hand; the later versions pick it too.
    TfrmDirectoryItemAnketaJ first;
    // isVisibleTo asks whether the field would be seen if the form were shown, so the form needs
    // no showing. isVisible would be false for a field of any form not yet shown.
    EXPECT_FALSE(first.findChild<TCodeEdit *>(u"edOrgLegalForm"_s)->isVisibleTo(&first));

    TfrmDirectoryItemAnketaJV2 form;
    form.SetDataSet(&m_row);
    auto *picker = form.findChild<TCodeEdit *>(u"edOrgLegalForm"_s);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisibleTo(&form));
    // Browsing: the picker takes no choice.
    EXPECT_TRUE(picker->isReadOnly());
    EXPECT_TRUE(picker->TableReadOnly());
    // The test changes the state of the row, not of the field: the picker follows the dataset and
    // opens for a choice as soon as the row is edited.
    m_row.Edit();
    EXPECT_FALSE(picker->isReadOnly());
    EXPECT_FALSE(picker->TableReadOnly());
    picker->setText(u"12300"_s);
    EXPECT_TRUE(picker->Found());
    // The choice is taken on leaving the field. The name belonging to the code goes into org_form,
    // and the picker is emptied, because the row keeps the name and not the code.
    picker->CheckExit();
    EXPECT_EQ(m_row.FieldByName(u"org_form"_s).AsString(),
              u"Общество с ограниченной ответственностью"_s);
    EXPECT_EQ(picker->text(), QString());
    // An unknown code changes nothing.
    picker->setText(u"99999"_s);
    picker->CheckExit();
    EXPECT_EQ(m_row.FieldByName(u"org_form"_s).AsString(),
              u"Общество с ограниченной ответственностью"_s);
    m_row.Post();
    EXPECT_EQ(m_row.State(), TDataSetState::Browse);
    EXPECT_TRUE(picker->isReadOnly());

    const test::TShotFolder shots;
    form.resize(900, 620);
    form.show();
    shots.Save(form, u"anketa_lookups_JV2"_s);
}

// The service place, the legal type and the document type are codes of the depository's
// directories: each field shows its code's name, its selection dialog lists its table's rows,
// and a code picked there is the row's (the legal type "01" then asks for the BIC).
TEST_P(AnketaLookups, TheQuestionnaireCodesAreLookedUpInTheirDirectories)
{
    exec(u"insert into serv_places (serv_place, description) values "
         "('1', 'Москва'), ('2', 'Санкт-Петербург')"_s);
    exec(u"insert into client_types (client_typ, description) values "
         "('01', 'Кредитная организация'), ('02', 'Некредитная организация')"_s);
    exec(u"insert into docum_types (docum_type, description) values "
         "('P', 'Паспорт'), ('L', 'Удостоверение личности')"_s);
    // The row starts with the codes "2", "02" and "L", so each field has a name to show before
    // anything is picked.
    m_row.Edit();
    for (const auto &[field, code] : {std::pair{u"country_c"_s, u"RU"_s},
                                      {u"serv_place"_s, u"2"_s},
                                      {u"client_typ"_s, u"02"_s},
                                      {u"docum_type"_s, u"L"_s}})
        m_row.FieldByName(field).SetValue(code);
    m_row.Post();

    struct Case
    {
        int kind;
        const char16_t *field;
        const char16_t *nameEdit;
        const char16_t *shownName;
        const char16_t *dialogTitle;
        QStringList listed;
        const char16_t *picked;
        const char16_t *pickedName;
    };
    // The order of the cases matters, since they share one row. The first changes the service
    // place from "2" to "1", which is why the third, for an individual, expects to find "Москва"
    // and then picks "2". The expected lists are in the order of the codes: "L" comes before "P",
    // although "P" was inserted first.
    const Case cases[] = {
        {0, u"serv_place", u"edServPlaceName", u"Санкт-Петербург",
         u"Места обслуживания депонента", {u"1"_s, u"2"_s}, u"1", u"Москва"},
        {0, u"client_typ", u"edClientTypName", u"Некредитная организация",
         u"Типы юридических лиц", {u"01"_s, u"02"_s}, u"01", u"Кредитная организация"},
        {1, u"serv_place", u"edServPlaceName", u"Москва", u"Места обслуживания депонента",
         {u"1"_s, u"2"_s}, u"2", u"Санкт-Петербург"},
        {1, u"docum_type", u"edDocumTypeName", u"Удостоверение личности", u"Типы документов",
         {u"L"_s, u"P"_s}, u"P", u"Паспорт"},
    };
    // In 2010 the current forms are J4 for a legal entity and IV2 for an individual.
    const TAnketaDate today(QDate(2010, 1, 1));
    const test::TShotFolder shots;
    for (const Case &c : cases) {
        const QString field = QString::fromUtf16(c.field);
        SCOPED_TRACE(field.toStdString() + " of kind " + std::to_string(c.kind));
        const std::unique_ptr<TfrmDirectoryItemAnketa> form = CreateCurrentAnketaForm(c.kind);
        form->SetDataSet(&m_row);
        form->SetMode(0);
        // The cast also tests that the field is a code editor bound to the row; a plain edit would
        // have no selection dialog.
        auto *edit = qobject_cast<TDBCodeEdit *>(form->Control(field));
        ASSERT_TRUE(edit);
        const auto *name = form->findChild<QLineEdit *>(QString::fromUtf16(c.nameEdit));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), QString::fromUtf16(c.shownName));
        const bool legal = c.kind == 0;
        if (legal) {
            // Until the second case picks "01" the legal type is "02", so the BIC is not asked for
            // at the start of either legal entity case.
            EXPECT_FALSE(form->IsRequired(u"own_bic"_s));
        }

        form->resize(900, 620);
        form->show();
        const QString shot = u"anketa_"_s + QString::fromLatin1(versionName(form->Version())) +
                             u"_"_s + field;
        QStringList listed;
        QString title;
        test::WhenModalShown([&](QDialog *dialog) {
            title = dialog->windowTitle();
            auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
            ASSERT_NE(grid, nullptr);
            TDataSet *rows = grid->DataSet();
            // The rows are read from the grid's own dataset, so the list holds what the dialog
            // offers, in the order in which it offers it.
            for (rows->First(); !rows->Eof(); rows->Next())
                listed << rows->FieldByName(field).AsString();
            const QImage picture = shots.SaveWithTitleBar(*dialog, shot + u"_lookup"_s);
            EXPECT_TRUE(test::TShotFolder::HasContent(picture));
            // OK takes the current row, so moving the cursor is the same as selecting a row with
            // the mouse. Collecting the codes has left the cursor at the end.
            ASSERT_TRUE(rows->Locate(field, QString::fromUtf16(c.picked)));
            dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
        });
        edit->ShowSelectDialog();
        EXPECT_EQ(title, QString::fromUtf16(c.dialogTitle));
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(m_row.FieldByName(field).AsString(), QString::fromUtf16(c.picked));
        EXPECT_EQ(name->text(), QString::fromUtf16(c.pickedName));
        if (legal) {
            // Picking the service place "1" changes nothing here; only the legal type "01" makes
            // the BIC required. The requirement has to change while the form is open, without
            // binding it again.
            EXPECT_EQ(form->IsRequired(u"own_bic"_s), QString::fromUtf16(c.picked) == u"01"_s);
        }
        shots.Save(*form, shot);
        form->hide();
        // A picked code leaves the row in an edit state. Posting it also keeps the code for the
        // following cases.
        if (m_row.State() != TDataSetState::Browse)
            m_row.Post();
    }
}

// A questionnaire row of an order on the database, edited as the order pages edit it.
class AnketaClosing : public test::OnBothDatabasesWithDataModule
{
protected:
    // The row is stored in the database here, unlike in the fixtures above, so that a test can
    // tell a saved change from one that was only typed.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        // In mode 1 the code, the short name and the country are asked (and by version 1 in
        // Russia the OKPO and OKONH codes); the short name is missing, and version 2's OKPO
        // code is one character too long.
        exec(u"insert into ankets (doc_id, anket_id, f_or_p, person_c, country_c, inn, num_reg, "
             "sector_c) values (1, 1, 'J', 'P1', 'RU', '7700000001', '123456789', '12345')"_s);
        // With cached updates a posted edit stays in memory until ApplyUpdates writes it or
        // CancelUpdates drops it. This is how the order pages decide about the changes after the
        // form has closed.
        m_rows.SetCachedUpdates(true);
        m_rows.OpenSQL(u"select * from ankets where doc_id = 1"_s, DU()->Connection(),
                       {u"doc_id"_s, u"anket_id"_s});
    }

    // Asks the database with a query of its own instead of reading m_rows, whose cached rows would
    // show a change that was never written.
    QString stored(const QString &column) const
    {
        return value(u"select "_s + column + u" from ankets where doc_id = 1"_s).toString();
    }

    TQVTADOClientDataSet m_rows;
    test::ScopedScriptedMessages m_messages;
};

// Every version closed with OK over a row that breaks its rules, answered both ways: "Yes"
// (back to editing, "Исправить") keeps the form open; "No" ("Продолжить") closes it with OK
// and what was typed is saved. Nothing refuses what the user chose to keep.
TEST_P(AnketaClosing, ErrorsSaveOnNoAndStayOpenOnYesInEveryVersion)
{
    const test::TempProgramDir programDir; // the error window keeps its place there
    const QString checkerBox = u"При проверке обнаружены ошибки, без устранения которых документ "
                               u"может быть не принят к исполнению."_s;
    struct Case
    {
        int kind;
        int version;
        QDate date;
        // The question asked on OK: by a message box, or else by the syntax checker's box.
        QString question;
    };
    const QDate before2009(2009, 1, 1), from2009(2009, 6, 1);
    // An empty question stands for the syntax checker's box. Version 2 reports both faults of the
    // row in one text: the missing short name and the OKPO code 123456789, which has 9 characters
    // where 8 or 10 are asked.
    const Case cases[] = {
        {0, 1, before2009, u"Не заполнено поле: \r\t«Краткое наименование»"_s},
        {1, 1, before2009, {}},
        {1, 2, from2009, {}},
        {0, 2, before2009,
         u"Найдены следующие ошибки:\rНе заполнено поле: \r\t«Сокр. наименование на рус. "
         "языке»\rДлина значения \"Кода ОКПО\" должна составлять ровно 8 или 10 символов"
         "\rВернуться к редактированию ?"_s},
        {0, 3, before2009, {}},
        {0, 3, from2009, {}},
    };
    for (const Case &c : cases) {
        for (const bool backToEditing : {false, true}) {
            const TAnketaDate today(c.date);
            const std::unique_ptr<TfrmDirectoryItemAnketa> form =
                CreateAnketaForm(c.kind, c.version);
            SCOPED_TRACE(std::string(versionName(form->Version())) +
                         (backToEditing ? " Yes" : " No"));
            // The "No" run of the case before saved a number here. Without this reset the "Yes"
            // run would find it in the table and could not prove that nothing was saved.
            exec(u"update ankets set fax = null"_s);
            // The table was changed behind the dataset's back, so the rows are fetched again
            // before the form is bound to them.
            m_rows.Reload();
            // The order's table keeps the code in person_c, while the directory has person_code.
            // The form is told so before it gets the dataset.
            form->BindPersonCode(u"person_c"_s);
            form->SetDataSet(&m_rows);
            form->SetMode(1);
            // One answer to the version's question; a form that stayed open is then cancelled
            // and its changes dropped (the questions left get No).
            const int answer = backToEditing ? IDYES : IDNO;
            if (!c.question.isEmpty())
                m_messages->QueueAnswer(answer);
            // The answer goes to exactly one of the two scripts: to the message box when the
            // version has its own question, otherwise to the checker's box. The other script stays
            // empty, so an answer can't be used up by the wrong window.
            test::TExtBoxAnswers boxes(c.question.isEmpty() ? QList<int>{answer} : QList<int>{});
            const qsizetype shownBefore = m_messages->Shown().size();
            bool stayedOpen = false;
            test::WhenModalShown([&stayedOpen, &form](QDialog *dialog) {
                // The typed fax number is the change whose fate the test follows. It is entered
                // before OK, while the form is bound and the dialog is open.
                QTest::keyClicks(form->Control(u"fax"_s), u"4951234567"_s);
                dialog->accept();
                stayedOpen = dialog->isVisible();
                if (stayedOpen)
                    dialog->reject();
            });
            const bool accepted = form->Execute();
            // The form lets go of the rows before the cached changes are written or dropped, so it
            // does not react to the dataset being changed under it.
            form->SetDataSet(nullptr);
            if (accepted)
                m_rows.ApplyUpdates();
            else
                m_rows.CancelUpdates();

            EXPECT_EQ(stayedOpen, backToEditing);
            EXPECT_EQ(accepted, !backToEditing);
            EXPECT_EQ(form->Confirmed(), !backToEditing);
            // "No" stores the typed 4951234567 although the row breaks the rules; "Yes" followed
            // by the cancel leaves the column empty.
            EXPECT_EQ(stored(u"fax"_s), backToEditing ? QString() : u"4951234567"_s);
            const QStringList shown = m_messages->Shown().mid(shownBefore);
            if (c.question.isEmpty()) {
                // value(0) gives an empty string when no box was shown, so a missing box fails the
                // comparison instead of reading past the end of the list.
                EXPECT_EQ(boxes.texts.value(0), checkerBox);
                EXPECT_FALSE(boxes.lines.value(0).isEmpty());
            } else {
                EXPECT_EQ(shown.value(0), c.question);
                EXPECT_TRUE(boxes.texts.isEmpty());
            }
            // Looks through the messages of this run for one saying that the changes can't be
            // saved: a row the user chose to keep must not be stopped by a second refusal.
            for (const QString &text : shown)
                EXPECT_FALSE(text.startsWith(u"Невозможно сохранить изменения"_s))
                    << text.toStdString();
        }
    }
}

// Each test of the class runs once for each kind of database, and the kind becomes part of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Databases, AnketaClosing,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

INSTANTIATE_TEST_SUITE_P(Databases, AnketaLookups,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

TEST_F(AnketaForms, OrderPagesGetTheFormsThroughTheDirectoryServices)
{
    // The service is emptied first, so the assertion below proves that RegisterDirectories sets it
    // and not that an earlier test did.
    DirectoryServices().CreateAnketaForm = nullptr;
    RegisterDirectories();
    ASSERT_TRUE(DirectoryServices().CreateAnketaForm);
    const TAnketaDate today(QDate(2010, 1, 1));
    const std::unique_ptr<IAnketaForm> form = DirectoryServices().CreateAnketaForm(0, 3);
    ASSERT_TRUE(form);
    // Version 3 on a day in 2010 becomes J4, so the service follows the clock just as the chooser
    // does.
    EXPECT_TRUE(dynamic_cast<TfrmDirectoryItemAnketaJ4 *>(form->Widget()));
    // Bound to the order's column of the person code, the form checks the row in the page's
    // run: the code and the service place are filled, the short name is not.
    set(u"person_c"_s, u"P9"_s);
    set(u"country_c"_s, u"RU"_s);
    set(u"serv_place"_s, u"1"_s);
    // The name is given in capitals while the column is person_c: the binding has to find it
    // whatever the case of its letters. The row's person_code stays empty, so the "P9" shown below
    // can only come from person_c.
    form->BindPersonCode(u"PERSON_C"_s);
    form->SetDataSet(&m_row);
    form->SetMode(1);
    EXPECT_EQ(form->Widget()->findChild<QLineEdit *>(u"edPersonCode"_s)->text(), u"P9"_s);
    // The test opens the run in place of the order page. CheckData adds its texts to it, and the
    // page would then show them along with its own.
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(form->CheckData());
    QStringList texts;
    for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
        texts.append(SyntaxChecker().Results().GetItem(i).Text);
    SyntaxChecker().EndCheck();
    // Exactly one text is expected, for the missing short name. A second one would mean that the
    // code was still looked for in person_code, which is empty.
    EXPECT_EQ(texts.size(), 1) << texts.join(u" | "_s).toStdString();
    EXPECT_NE(form->ButtonPanel(), nullptr);
    // The exception for an unknown version passes through the service unchanged, so an order page
    // has to be ready for it.
    EXPECT_THROW(DirectoryServices().CreateAnketaForm(1, 7), Exception);
}

TEST_F(AnketaForms, EveryVersionIsShown)
{
    set(u"country_c"_s, u"RU"_s);
    const test::TShotFolder shots;
    // The six combinations lead to J, I, IV2, JV2, J3 and J4 in this order; version 3 of a legal
    // entity appears twice, once for each side of June 2009.
    for (const auto &[kind, version, date] :
         {std::tuple{0, 1, QDate(2009, 1, 1)}, std::tuple{1, 1, QDate(2009, 1, 1)},
          std::tuple{1, 2, QDate(2009, 6, 1)}, std::tuple{0, 2, QDate(2009, 1, 1)},
          std::tuple{0, 3, QDate(2009, 1, 1)}, std::tuple{0, 3, QDate(2009, 6, 1)}}) {
        const TAnketaDate today(date);
        const std::unique_ptr<TfrmDirectoryItemAnketa> form = CreateAnketaForm(kind, version);
        form->SetDataSet(&m_row);
        form->SetMode(0);
        const QString name = u"anketa_"_s + QString::fromLatin1(versionName(form->Version()));
        test::WhenModalShown([&shots, &name](QDialog *dialog) {
            shots.SaveWithTitleBar(*dialog, name + u"_common"_s);
            // The second page is brought to the front before its picture is taken, since a tab
            // widget shows one page at a time.
            dialog->findChild<QTabWidget *>(u"pcMain"_s)->setCurrentIndex(1);
            shots.Save(*dialog, name + u"_payment"_s);
            dialog->reject();
        });
        EXPECT_FALSE(form->Execute());
    }
}

} // namespace
} // namespace tarn
