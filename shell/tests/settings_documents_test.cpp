// The page "Документы" of the settings dialog on both databases: its store boxes and system
// parameters, the counter window and the counters it writes (and the next number drawn), the
// print-form window and the choices that reach rpt_rel_od only when the dialog saves.

#include "settings_fixture.h"

#include <shell/settings/counter_props_form.h>
#include <shell/settings/documents_page.h>
#include <shell/settings/print_form_choice.h>

#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <ui/code_edit/code_edit.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class SettingsDocumentsTest : public SettingsTest
{
protected:
    void TearDown() override
    {
        // The program's counter list clones this test's connection.
        FreeCounterList();
        SettingsTest::TearDown();
    }

    void AddCounter(const QString &id, const QString &caption, const QString &system,
                    const QString &prefix, const QString &suffix, const QString &period, int value)
    {
        Exec(u"insert into s_counters (counter_id, caption, system, prefix, suffix, period, "
             "counter_value) values (:id, :c, :s, :p, :x, :per, :v)"_s,
             {{u"id"_s, id},
              {u"c"_s, caption},
              {u"s"_s, system},
              {u"p"_s, prefix},
              {u"x"_s, suffix},
              {u"per"_s, period},
              {u"v"_s, value}});
    }
    QString CounterRow(const QString &id) const
    {
        return Value(u"select coalesce(prefix, '') || '|' || coalesce(suffix, '') || '|' || "
                     "period || '|' || counter_value from s_counters where counter_id = :id"_s,
                     {{u"id"_s, id}})
            .toString();
    }
    QString Description(const QString &name) const
    {
        return Value(u"select description from control where systemid = 'SYS' "
                     "and varname = :n"_s,
                     {{u"n"_s, name}})
            .toString();
    }
    // Order type 91 with one version of three print forms, "Форма А" the active one; its
    // descriptor.
    int AddTypeWithThreeForms()
    {
        const int desc = AddOrderType(u"91"_s, u"Поручение 91"_s);
        AddVersion(11, desc, 501, u"2.1"_s);
        AddPrintForm(desc, 1, u"Форма А"_s, u"Y"_s, 11);
        AddPrintForm(desc, 2, u"Форма Б"_s, u"N"_s, 11);
        AddPrintForm(desc, 3, u"Форма В"_s, u"N"_s, 11);
        return desc;
    }
    // An active order type with its print forms: (print_form_id, caption, isactive, version).
    void AddPrintForm(int descId, int formId, const QString &caption, const QString &active,
                      int versionId = 0)
    {
        Exec(u"insert into rpt_rel_od (order_desc_id, print_form_id, caption, isactive, "
             "doc_version_id) values (:d, :f, :c, :a, :v)"_s,
             {{u"d"_s, descId},
              {u"f"_s, formId},
              {u"c"_s, caption},
              {u"a"_s, active},
              {u"v"_s, versionId ? QVariant(versionId) : QVariant(QMetaType(QMetaType::Int))}});
    }
    int AddOrderType(const QString &typeId, const QString &name)
    {
        Exec(u"insert into order_codes (order_type_id, order_name) values (:t, :n)"_s,
             {{u"t"_s, typeId}, {u"n"_s, name}});
        return Descriptor(typeId);
    }
    void AddVersion(int versionId, int descId, int schemaId, const QString &version)
    {
        Exec(u"insert into xml_schemas (xml_schema_id, version) values (:s, :v)"_s,
             {{u"s"_s, schemaId}, {u"v"_s, version}});
        Exec(u"insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) "
             "values (:id, :d, :s)"_s,
             {{u"id"_s, versionId}, {u"d"_s, descId}, {u"s"_s, schemaId}});
    }
    // The active forms of the descriptor, by print_form_id.
    QString ActiveForms(int descId) const
    {
        QStringList ids;
        for (int id : {1, 2, 3, 4, 5, 6}) {
            if (Count(u"select count(*) from rpt_rel_od where order_desc_id = :d and "
                      "print_form_id = :f and isactive = 'Y'"_s,
                      {{u"d"_s, descId}, {u"f"_s, id}}))
                ids << QString::number(id);
        }
        return ids.join(u',');
    }
    static TDocumentsSettingsPage &DocsPage(TGlobalPropsForm &form)
    {
        return static_cast<TDocumentsSettingsPage &>(form.Page(TGlobalPropsForm::pgDocuments));
    }
    // Opens the print-form window, runs act in it and closes it with the button.
    void InPrintFormWindow(TGlobalPropsForm &form, std::function<void(QDialog &)> act,
                           const QString &button)
    {
        OnNextModal(std::move(act), button);
        Child<QPushButton>(DocsPage(form), u"btnPrintForms"_s).click();
    }
    static void ClickForm(QDialog &window, int index)
    {
        Child<QRadioButton>(window, u"rbPrintForm%1"_s.arg(index)).click();
    }
};

// The counters of the combo are the user's (system 'N'); the window shows the counter and what
// OK takes is written on save. A current value that is no number warns and keeps the old one.
// The next number drawn is built from what was saved, though the draw's list read the row
// before.
TEST_P(SettingsDocumentsTest, CountersEditedAndSaved)
{
    AddCounter(u"ORDNUM"_s, u"Поручения"_s, u"N"_s, u"P-"_s, u"/A"_s, u"1"_s, 5);
    AddCounter(u"LETNUM"_s, u"Письма"_s, u"N"_s, u""_s, u""_s, u"0"_s, 7);
    AddCounter(u"SYSNUM"_s, u"Системный"_s, u"Y"_s, u""_s, u""_s, u"0"_s, 1);
    // The list reads the rows now; the draw restarts the month at 1.
    const QString first = GetCounterList(DU()->Connection()).NextValue(u"ORDNUM"_s);
    EXPECT_EQ(first, u"P-1/A"_s);

    auto form = OpenForm();
    TDocumentsSettingsPage &page = DocsPage(*form);
    auto &counters = Child<QComboBox>(page, u"cbCounters"_s);
    ASSERT_EQ(counters.count(), 2);
    EXPECT_EQ(QString(counters.itemText(0) + u';' + counters.itemText(1)).toStdString(),
              "Письма;Поручения");

    counters.setCurrentIndex(1);
    OnNextModal(
        [this](QDialog &window) {
            EXPECT_EQ(window.windowTitle(), u"Параметры Поручения"_s);
            EXPECT_EQ(Child<QLineEdit>(window, u"edPrefix"_s).text(), u"P-"_s);
            EXPECT_EQ(Child<QLineEdit>(window, u"edSuffix"_s).text(), u"/A"_s);
            EXPECT_EQ(Child<QLineEdit>(window, u"edCurrentValue"_s).text(), u"1"_s);
            EXPECT_EQ(Child<QComboBox>(window, u"cbPeriod"_s).currentText(), u"Месяц"_s);
            m_shots.Save(window, u"settings_counter_props"_s);
            // Only the prefix changes: the draw's own update would not notice it.
            Child<QLineEdit>(window, u"edPrefix"_s).setText(u"Q-"_s);
        },
        u"btOk"_s);
    Child<QPushButton>(page, u"btnCounterProps"_s).click();

    counters.setCurrentIndex(0);
    OnNextModal(
        [](QDialog &window) {
            Child<QLineEdit>(window, u"edSuffix"_s).setText(u"-L"_s);
            Child<QComboBox>(window, u"cbPeriod"_s).setCurrentIndex(3);
            Child<QLineEdit>(window, u"edCurrentValue"_s).clear();
        },
        u"btOk"_s);
    Child<QPushButton>(page, u"btnCounterProps"_s).click();
    EXPECT_EQ((*m_messages)->Shown().join(u'|').toStdString(),
              "\"Текущее значение счетчика\" должно быть заполнено");

    EXPECT_EQ(CounterRow(u"ORDNUM"_s), u"P-|/A|1|1"_s) << "nothing is written before saving";
    form->accept();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(CounterRow(u"ORDNUM"_s), u"Q-|/A|1|1"_s);
    EXPECT_EQ(CounterRow(u"LETNUM"_s), u"|-L|3|7"_s);
    EXPECT_EQ(CounterRow(u"SYSNUM"_s), u"||0|1"_s);
    EXPECT_EQ(GetCounterList(DU()->Connection()).NextValue(u"ORDNUM"_s), u"Q-2/A"_s);
}

// The counter window never gives back a period outside its list: one it is filled with that the
// list lacks shows, and is given back, as a day, as the draw takes it.
TEST(CounterPropsWindow, APeriodOutsideTheListReadsAsADay)
{
    for (const int stored : {-1, 0, 2, 3, 4, 7}) {
        SCOPED_TRACE(stored);
        TfrmCounterProps window;
        window.Fill(u"P-"_s, QString(), 1, stored);
        const int shown = stored >= 0 && stored <= 3 ? stored : 0;
        EXPECT_EQ(window.Period(), shown);
        EXPECT_EQ(window.findChild<QComboBox *>(u"cbPeriod"_s)->currentIndex(), shown);
    }
}

// The checks of incoming documents: a missing row takes its default and the caption as its
// description; what the boxes hold is written as "YES"/"NO" and read back. The sender-signature
// box governs the power-of-attorney box.
TEST_P(SettingsDocumentsTest, IncomingChecksRoundTrip)
{
    struct Case
    {
        const char16_t *Box;
        const char16_t *Var;
        bool Default;
    };
    const Case cases[] = {
        {u"cbValidateAtLoading", u"VALIDATE_AT_LOADING", true},
        {u"cbCheckSenderSign", u"CHECK_SENDER_SIGN", false},
        {u"cbCheckDoverDate", u"CHECK_DOVER_DATE", false},
        {u"cbCheckReqv", u"CHECK_REQV", false},
        {u"cbCheckOwnOrg", u"CHECK_OWN_DOC", false},
    };
    {
        auto form = OpenForm();
        TDocumentsSettingsPage &page = DocsPage(*form);
        for (const Case &c : cases) {
            SCOPED_TRACE(QString::fromUtf16(c.Var).toStdString());
            auto &box = Child<QCheckBox>(page, QString::fromUtf16(c.Box));
            EXPECT_EQ(box.isChecked(), c.Default);
            EXPECT_EQ(Description(QString::fromUtf16(c.Var)), box.text());
        }
        auto &sign = Child<QCheckBox>(page, u"cbCheckSenderSign"_s);
        auto &dover = Child<QCheckBox>(page, u"cbCheckDoverDate"_s);
        EXPECT_FALSE(dover.isEnabled());
        sign.click();
        EXPECT_TRUE(dover.isEnabled());
        dover.click();
        sign.click();
        EXPECT_FALSE(dover.isEnabled());
        EXPECT_FALSE(dover.isChecked());
        // Every box turned over, the power of attorney with its sign check on.
        for (const Case &c : cases) {
            auto &box = Child<QCheckBox>(page, QString::fromUtf16(c.Box));
            if (box.isChecked() == c.Default)
                box.click();
        }
        EXPECT_TRUE(dover.isChecked());
        Shot(*form, TGlobalPropsForm::pgDocuments, u"settings_documents"_s);
        form->accept();
    }
    for (const Case &c : cases)
        EXPECT_EQ(SysValue(QString::fromUtf16(c.Var)), c.Default ? u"NO"_s : u"YES"_s)
            << QString::fromUtf16(c.Var).toStdString();

    auto form = OpenForm();
    for (const Case &c : cases)
        EXPECT_EQ(Child<QCheckBox>(DocsPage(*form), QString::fromUtf16(c.Box)).isChecked(),
                  !c.Default)
            << QString::fromUtf16(c.Var).toStdString();
}

// The store boxes and the import state: defaults, the status's name beside the code, and the
// values written with the import state's description.
TEST_P(SettingsDocumentsTest, StoreBoxesAndImportStateSaved)
{
    auto form = OpenForm();
    TDocumentsSettingsPage &page = DocsPage(*form);
    auto &state = Child<TCodeEdit>(page, u"edImportState"_s);
    EXPECT_EQ(state.text(), u"IMPORT"_s);
    EXPECT_EQ(Child<QLineEdit>(page, u"edImportStateName"_s).text(), u"Импортирован"_s);
    EXPECT_FALSE(Child<QCheckBox>(page, u"cbAutoMarkAsProcessed"_s).isChecked());
    EXPECT_FALSE(Child<QCheckBox>(page, u"cbxAutoMoveProcessedToArchive"_s).isChecked());
    EXPECT_TRUE(Child<QCheckBox>(page, u"cbOpenReportOnGrid"_s).isChecked());

    state.SetCode(u"CHECK"_s);
    EXPECT_EQ(Child<QLineEdit>(page, u"edImportStateName"_s).text(), u"Проверка"_s);
    Child<QCheckBox>(page, u"cbAutoMarkAsProcessed"_s).click();
    Child<QCheckBox>(page, u"cbOpenReportOnGrid"_s).click();
    // The import state is saved with the own code by the page "Общие", not by its own page.
    page.SavePage(true);
    EXPECT_EQ(SysValue(u"IMPORT_STATE"_s), u"IMPORT"_s);
    form->Page(TGlobalPropsForm::pgGeneral).SavePage(true);
    EXPECT_EQ(SysValue(u"IMPORT_STATE"_s), u"CHECK"_s);
    form->accept();
    EXPECT_EQ(SysValue(u"IMPORT_STATE"_s), u"CHECK"_s);
    EXPECT_EQ(Description(u"IMPORT_STATE"_s), u"Состояние документов после импорта"_s);
    EXPECT_TRUE(SettingsStore()->GetBool(u"AutoMarkReportsAsProcessed"_s));
    EXPECT_FALSE(SettingsStore()->GetBool(u"AutoMoveProcessedToArchive"_s));
    EXPECT_FALSE(SettingsStore()->GetBool(u"OpenReportOnGrid"_s));
}

// A choice made in the print-form window reaches rpt_rel_od only when the dialog saves; a
// window closed without OK takes its clicks back, all of them; a cancelled dialog writes
// nothing.
TEST_P(SettingsDocumentsTest, PrintFormChoiceSavedWithTheDialog)
{
    const int desc = AddTypeWithThreeForms();

    {
        auto form = OpenForm();
        InPrintFormWindow(
            *form,
            [](QDialog &window) {
                EXPECT_EQ(window.windowTitle(), u"Настройка отображения печатных форм"_s);
                auto &type = Child<QComboBox>(window, u"cbDocType"_s);
                ASSERT_EQ(type.count(), 1);
                type.setCurrentIndex(0);
                // One version only: no version to choose.
                EXPECT_TRUE(Child<QComboBox>(window, u"cbDocVersion"_s).isHidden());
                EXPECT_TRUE(Child<QLabel>(window, u"lblDocVersion"_s).isHidden());
                EXPECT_TRUE(Child<QRadioButton>(window, u"rbPrintForm0"_s).isChecked());
                ClickForm(window, 1);
                ClickForm(window, 2);
            },
            u"btCancel"_s);
        InPrintFormWindow(
            *form,
            [this](QDialog &window) {
                Child<QComboBox>(window, u"cbDocType"_s).setCurrentIndex(0);
                EXPECT_TRUE(Child<QRadioButton>(window, u"rbPrintForm0"_s).isChecked());
                ClickForm(window, 1);
                QCoreApplication::processEvents();
                m_shots.Save(window, u"settings_print_forms"_s);
            },
            u"btOk"_s);
        EXPECT_EQ(ActiveForms(desc), u"1"_s) << "nothing is written before saving";
        form->reject();
    }
    EXPECT_EQ(ActiveForms(desc), u"1"_s);

    auto form = OpenForm();
    InPrintFormWindow(
        *form,
        [](QDialog &window) {
            Child<QComboBox>(window, u"cbDocType"_s).setCurrentIndex(0);
            ClickForm(window, 1);
        },
        u"btOk"_s);
    form->accept();
    EXPECT_EQ(ActiveForms(desc), u"2"_s);
}

// A pick the print-form window was left without is no change: saving the settings writes
// nothing for it, so a choice another workstation made meanwhile stays.
TEST_P(SettingsDocumentsTest, ACancelledPrintFormPickWritesNothing)
{
    const int desc = AddTypeWithThreeForms();
    auto form = OpenForm();
    InPrintFormWindow(
        *form,
        [](QDialog &window) {
            Child<QComboBox>(window, u"cbDocType"_s).setCurrentIndex(0);
            ClickForm(window, 1);
        },
        u"btCancel"_s);
    Exec(u"update rpt_rel_od set isactive = case when print_form_id = 3 then 'Y' else 'N' end "
         "where order_desc_id = :d"_s,
         {{u"d"_s, desc}});
    form->accept();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(ActiveForms(desc), u"3"_s);
}

// The choice model: only active descriptors with several forms for one version; rows without a
// version form "Не определен" and are written with a null version; of two active rows the later
// is the choice and is written back as the only one; a version with no active form gets the one
// picked.
TEST_P(SettingsDocumentsTest, PrintFormModelLoadsAndApplies)
{
    const int twoVersions = AddOrderType(u"16"_s, u"Поручение 16"_s);
    AddVersion(21, twoVersions, 601, u"3.0"_s);
    AddPrintForm(twoVersions, 1, u"Без версии 1"_s, u"Y"_s);
    AddPrintForm(twoVersions, 2, u"Без версии 2"_s, u"Y"_s);
    AddPrintForm(twoVersions, 3, u"Версия 3.0 а"_s, u"N"_s, 21);
    AddPrintForm(twoVersions, 4, u"Версия 3.0 б"_s, u"N"_s, 21);
    const int inactive = AddOrderType(u"20"_s, u"Поручение 20"_s);
    Exec(u"update order_descriptors set isactive = 'N' where order_desc_id = :d"_s,
         {{u"d"_s, inactive}});
    AddPrintForm(inactive, 1, u"Форма 1"_s, u"Y"_s);
    AddPrintForm(inactive, 2, u"Форма 2"_s, u"N"_s);

    TDocWithSomePRCollection model;
    model.Load();
    ASSERT_EQ(model.Items().size(), 1u);
    TDocPrintFormItem &item = model.Items().front();
    EXPECT_EQ(item.OrderName, u"Поручение 16"_s);
    EXPECT_EQ(item.VersionCaptions, (QStringList{u"Не определен"_s, u"3.0"_s}));
    ASSERT_EQ(item.Versions.size(), 2u);
    EXPECT_EQ(item.Versions[0].CurrentChoice, 1);
    EXPECT_TRUE(item.Versions[0].Changed);
    EXPECT_EQ(item.Versions[1].CurrentChoice, -1);

    item.Versions[1].Choose(1);
    model.Accept();
    model.Apply();
    EXPECT_EQ(ActiveForms(twoVersions), u"2,4"_s);
    EXPECT_EQ(ActiveForms(inactive), u"1"_s);
}

// Without a database only the store boxes load; the page says why the rest is empty and keeps
// its controls disabled even when its page set makes it usable.
TEST_P(SettingsDocumentsTest, WithoutConnectionOnlyStoreBoxesLoad)
{
    TPageOnlyHost host;
    SettingsStore()->SetBool(u"AutoMoveProcessedToArchive"_s, true);
    AddCounter(u"ORDNUM"_s, u"Поручения"_s, u"N"_s, u""_s, u""_s, u"0"_s, 1);
    TDocumentsSettingsPage page(host);
    page.LoadPage(false);
    page.SetPageUsable(true);
    EXPECT_TRUE(Child<QCheckBox>(page, u"cbxAutoMoveProcessedToArchive"_s).isChecked());
    EXPECT_EQ(Child<QComboBox>(page, u"cbCounters"_s).count(), 0);
    EXPECT_FALSE(Child<QComboBox>(page, u"cbCounters"_s).isEnabled());
    EXPECT_FALSE(Child<QPushButton>(page, u"btnCounterProps"_s).isEnabled());
    EXPECT_EQ(Child<QLabel>(page, u"lblNeedsConnection"_s).text(),
              QString::fromUtf16(kNeedsConnectionText));
    EXPECT_EQ(SysValue(u"IMPORT_STATE"_s), u"<no row>"_s);
    // The page's size in the dialog; the notice wraps, so its height depends on the width.
    page.resize(674, 428);
    EXPECT_LE(page.layout()->totalHeightForWidth(674), 428);
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(page, u"settings_documents_no_db"_s)));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsDocumentsTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
