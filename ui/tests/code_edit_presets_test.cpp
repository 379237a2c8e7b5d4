/*
 * Runs the ready-made set-ups of code edits against seeded tables, for securities, counterparties
 * and dictionary values. A test applies a preset to an edit, then looks codes up and compares the
 * SQL text, captions, found flag and names with what the rows should give. The base fixture seeds
 * the securities; the derived one adds a dictionary, a bound record and a check collection, so
 * that the rules for the name field can be followed from the code to the check messages. Tests run
 * once on SQLite and once on PostgreSQL.
 */
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/controls/control_access.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/widgets/ui_support/control_look.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/modal_dialog.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Three securities under three centres, and two places of which only DEP5 has an issue code marked
// 'Y'. The expected results below are worked out from these few rows, so a row added here can
// change them.
class CodeEditPresets : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be asked
        // about here before the statements below reach for a database.
        if (IsSkipped())
            return;
        exec(u"insert into securities (security_c, short_name, dc) values "
             "('SEC1', 'Первая', 'QVT'), ('SEC2', 'Вторая', 'SLF'), ('SEC3', 'Чужая', 'XYZ')"_s);
        exec(u"insert into settl_places (settl_place_id, dep_code) values (5, 'DEP5'), "
             "(6, 'DEP6')"_s);
        // SEC2 does have a row for DEP6, but marked 'N': place 6 therefore counts as a place with
        // nothing in use, not as a place without rows.
        exec(u"insert into issue_codes values ('SEC1', 'DEP5', 'Y'), ('SEC2', 'DEP6', 'N')"_s);
    }

    // Parent of the edits. It belongs to the fixture, so edits made on a test's stack are
    // destroyed first and take themselves off its list of children.
    QWidget m_form;
};

// The preset picks one of two queries by the place. Place 5 has SEC1 in use, so the query keeps
// its place filter and SEC2 is not found; place 6 has nothing in use, so the filter goes and both
// are found.
TEST_P(CodeEditPresets, SecuritiesOfAPlaceWithoutIssuesInUseFallBackToAll)
{
    struct Case
    {
        int place;
        bool placeSql;
        bool sec1Found;
        bool sec2Found;
    };
    const Case cases[] = {
        {5, true, true, false}, // SEC1 is in use there
        {6, false, true, true}, // nothing in use: every security of the two centres
        {0, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        TDBCodeEdit edit(&m_form);
        SetupSecurityCodeEdit(edit, false, QString(), c.place);
        // The found flags alone could not tell a query without the filter from one whose filter
        // happens to match, so the SQL text is compared too.
        EXPECT_EQ(edit.GetSQLText().contains(u"settl_place_id=:settl_place_id"_s), c.placeSql);
        EXPECT_EQ(edit.CaptionDialog(), u"Ценные бумаги"_s);
        EXPECT_EQ(edit.FieldCode(), u"security_c"_s);
        EXPECT_EQ(edit.FieldName(), u"short_name"_s);
        EXPECT_EQ(edit.Columns().Count(), 7);
        // SEC3 is expected to be missing in each case: the fallback widens to the two centres, not
        // to the whole table.
        for (const auto &[code, found] :
             {std::pair(u"SEC1"_s, c.sec1Found), std::pair(u"SEC2"_s, c.sec2Found),
              std::pair(u"SEC3"_s, false)}) {
            edit.LookupCode(code);
            EXPECT_EQ(edit.Found(), found) << code.toStdString();
        }
        edit.LookupCode(u"SEC9"_s);
        EXPECT_EQ(edit.NameText(), u"Код бумаги не найден в справочнике"_s);
    }
}

// The extra condition is part of the choice between the two queries. Place 5 offers SEC1 alone;
// once :hidden takes that away no row is left, and the preset falls back just as it does for place
// 6.
TEST_P(CodeEditPresets, ExtraConditionTakesItsOwnBoundValues)
{
    TDBCodeEdit edit(&m_form);
    SetupSecurityCodeEdit(edit, true, u"and security_c <> :hidden"_s, 5,
                          {{u"hidden"_s, u"SEC1"_s}});
    // Nothing left at the place: all securities, still without the hidden one.
    EXPECT_FALSE(edit.GetSQLText().contains(u"settl_place_id"_s));
    // The fallback query would find SEC1 by its centre, so missing it here shows that the
    // condition and its bound value went along into that query.
    edit.LookupCode(u"SEC1"_s);
    EXPECT_FALSE(edit.Found());
    edit.LookupCode(u"SEC2"_s);
    EXPECT_TRUE(edit.Found());
}

// The securities' lookup names seven columns: the dialog widens until all of them show their
// captions and codes whole (the ISIN among them), as far as its screen allows, and then needs
// no horizontal scrolling.
TEST_P(CodeEditPresets, TheSecuritiesDialogShowsEveryColumnWithoutScrolling)
{
    exec(u"update securities set state_regi = '1-01-00001-A', isin_code = 'RU0000000001', "
         "issuer_code = 'EMI000000001', short_name = 'Акции обыкновенные ПАО «Эмитент»'"_s);
    TCodeEdit edit(&m_form);
    SetupSecurityCodeEdit(edit, false, QString(), 0);
    // The owner at the screen's right edge: the dialog, placed over it for its designed width
    // and widened when it shows, must come back inside the screen with its buttons.
    const QRect area = m_form.screen()->availableGeometry();
    m_form.resize(300, 200);
    // QRect::right() is the last pixel inside the rectangle, hence the 1 added. On a screen from 0
    // to 1919 the form of 300 starts at 1620 and ends flush with the edge.
    m_form.move(area.right() + 1 - m_form.width(), area.top());
    m_form.show();
    const test::TShotFolder shots;
    // The expectations on the dialog sit in a callback; without this flag a dialog that never
    // opened would let the test pass.
    bool shown = false;
    test::WhenModalShown([&](QDialog *dialog) {
        shown = true;
        QCoreApplication::processEvents();
        auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
        ASSERT_NE(grid, nullptr);
        QHeaderView *header = grid->horizontalHeader();
        int right = 0;
        QStringList captions;
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            // The grid counts its columns in its own order while the header is asked by model
            // section, so the index is translated before any size is read.
            const int logical = grid->ModelColumnOf(i);
            if (!grid->Column(i).Visible || header->isSectionHidden(logical))
                continue;
            captions << grid->Column(i).Caption;
            // Section positions count from the start of the first section and not from the visible
            // part, so this is the far edge of the columns even if the grid were scrolled.
            right = std::max(right, header->sectionPosition(logical) + header->sectionSize(logical));
            if (grid->Column(i).FieldName == u"isin_code"_s) {
                EXPECT_GE(header->sectionSize(logical),
                          grid->fontMetrics().horizontalAdvance(u"RU0000000001"_s));
            }
        }
        EXPECT_EQ(captions.size(), 7) << captions.join(u", "_s).toStdString();
        // Nine tenths of the screen's width, 1728 of 1920. A dialog narrower than that still had
        // room to grow, so columns that scroll in it are an error; a wider one is excused.
        const int room = dialog->screen()->availableGeometry().width() * 9 / 10;
        if (dialog->width() < room) {
            EXPECT_LE(right, grid->viewport()->width()) << "the columns scroll";
        }
        // The frame is compared, not the inner geometry, so that the title bar and borders have to
        // be on the screen as well.
        EXPECT_TRUE(area.contains(dialog->frameGeometry()))
            << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
        const auto *ok = dialog->findChild<QWidget *>(u"btnOk"_s);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(area.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, u"select_securities"_s)));
        dialog->reject();
    });
    edit.ShowSelectDialog();
    EXPECT_TRUE(shown);
}

TEST_P(CodeEditPresets, CounterpartiesOfTheDepositoryItselfAreItsBranches)
{
    exec(u"insert into persons (person_code, short_name) values ('P1', 'Филиал')"_s);
    TCodeEdit plain(&m_form);
    TDBCodeEdit bound(&m_form);
    // The casts give both elements one type, without which the braced list could not be looped
    // over.
    for (TCustomCodeEdit *edit :
         {static_cast<TCustomCodeEdit *>(&plain), static_cast<TCustomCodeEdit *>(&bound)}) {
        edit->SetFieldCode(u"person_code"_s);
        edit->SetFieldName(u"short_name"_s);
    }
    // The first preset gets the depository's own code and the second a depositor's, and each
    // chooses another query and caption. Only these two pairings are pinned here.
    SetupContragentCodeEdit(plain, u"QVT000000000"_s);
    SetupContragentDBCodeEdit(bound, u"DEP000000001"_s);
    EXPECT_EQ(plain.GetSQLText(), u"select * from q_contrag"_s);
    EXPECT_EQ(plain.CaptionDialog(), u"Филиалы и доверители"_s);
    EXPECT_EQ(bound.GetSQLText(), u"select * from q_CTOSD_contr"_s);
    EXPECT_EQ(bound.CaptionDialog(), u"Инвесторы / филиалы и доверители"_s);
    for (TCustomCodeEdit *edit :
         {static_cast<TCustomCodeEdit *>(&plain), static_cast<TCustomCodeEdit *>(&bound)}) {
        edit->LookupCode(u"P1"_s);
        EXPECT_TRUE(edit->Found());
        EXPECT_EQ(edit->NameText(), u"Филиал"_s);
    }
}

TEST_P(CodeEditPresets, DictionaryValuesAnswerByBoundCodes)
{
    // Code 01 stands in both dictionaries with different names and flags, so an answer found by
    // the code without its dictionary would show up as wrong.
    exec(u"insert into partad_dicts (partad_dict_id, qvt_code, display_value, fixed_name, "
         "display_order, in_use) values ('GTAX', '01', 'Иное', 'N', 1, 'Y'), "
         "('GTAX', '02', 'Налог', 'Y', 2, 'Y'), ('GPAY', '01', 'Выплата', 'Y', 1, 'Y')"_s);
    const TCodeEditUtil &util = CodeEditUtil();
    EXPECT_EQ(util.DictViewName(), u"v_partad_dicts"_s);
    struct Case
    {
        QString dict;
        QString code;
        bool required;
        QString display;
    };
    // The name is required just where fixed_name is 'N', which is GTAX 01 alone. An unknown code,
    // an empty one and text with quotes match no row and give false and an empty name.
    const Case cases[] = {
        {u"GTAX"_s, u"01"_s, true, u"Иное"_s},
        {u"GTAX"_s, u"02"_s, false, u"Налог"_s},
        {u"GPAY"_s, u"01"_s, false, u"Выплата"_s},
        {u"GTAX"_s, u"99"_s, false, QString()},
        {u"GTAX"_s, QString(), false, QString()},
        {u"GTAX"_s, u"' or '1'='1"_s, false, QString()},
        {u"' or '1'='1"_s, u"01"_s, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.dict + u' ' + c.code).toStdString());
        EXPECT_EQ(util.IsNameRequired(c.dict, c.code), c.required);
        EXPECT_EQ(util.GetDisplayValue(c.dict, c.code), c.display);
    }
    // The answer is kept for the run; the name is read anew.
    exec(u"update partad_dicts set fixed_name = 'Y', display_value = 'Другое' "
         "where qvt_code = '01'"_s);
    // The row now says 'Y', which read anew would give false. True is the answer remembered from
    // the loop above, so this line depends on the loop having asked for GTAX 01 first.
    EXPECT_TRUE(util.IsNameRequired(u"GTAX"_s, u"01"_s));
    EXPECT_EQ(util.GetDisplayValue(u"GTAX"_s, u"01"_s), u"Другое"_s);
}

// A record with a tax code from dictionary GTAX and its name in words, bound to a code edit and
// a name field edit, with the association's preset on them.
class PartadPreset : public CodeEditPresets
{
protected:
    void SetUp() override
    {
        CodeEditPresets::SetUp();
        if (IsSkipped())
            return;
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, display_value, fixed_name, "
             "display_order, in_use) values ('GTAX', '01', 'Иное', 'N', 1, 'Y'), "
             "('GTAX', '02', 'Налог', 'Y', 2, 'Y')"_s);
        createScratchTable(
            u"payers"_s, u"id integer primary key, tax_code varchar(12), tax_name varchar(255)"_s);
        // The record starts out consistent: code 01 demands a name in words and has one, so the
        // first run of the checks has nothing to report.
        exec(u"insert into payers values (1, '01', 'Свой налог')"_s);
        m_payers.SetConnectionName(m_db->connectionName());
        m_payers.SetSQL(u"select * from payers"_s);
        m_payers.Open();
        m_binder = new TFieldBinder(&m_payers, &m_form);
        m_code = new TDBCodeEdit(&m_form);
        m_binder->BindControl(m_code, u"tax_code"_s);
        m_nameField = new QLineEdit(&m_form);
        m_binder->Bind(m_nameField, u"tax_name"_s);
    }

    // Left to the tests instead of SetUp, because one of them applies the preset twice.
    void setup()
    {
        CodeEditUtil().SetupPartadCodeEdit(m_checks, *m_code, u"Код налога"_s, u"GTAX"_s,
                                           u"Налоги"_s, &m_dictName, m_nameField);
    }
    // The checks' messages against the form.
    QStringList check()
    {
        // The messages are copied out between BeginCheck and EndCheck, while the run they belong
        // to is still open.
        SyntaxChecker().BeginCheck(nullptr);
        m_checks.Check(&m_form);
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts.append(SyntaxChecker().Results().GetItem(i).Text);
        SyntaxChecker().EndCheck();
        return texts;
    }

    TSqlDataSet m_payers;
    TFieldBinder *m_binder = nullptr;
    TDBCodeEdit *m_code = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLineEdit m_dictName;
    TCheckCollection m_checks;
};

TEST_P(PartadPreset, AValueWithoutAFixedNameRequiresItAndAFixedOneClearsIt)
{
    setup();
    EXPECT_EQ(m_code->CaptionDialog(), u"Налоги"_s);
    EXPECT_EQ(m_code->FieldCode(), u"qvt_code"_s);
    EXPECT_EQ(m_code->FieldName(), u"display_value"_s);
    // No test line looked the code up: applying the preset to an edit that already shows 01 is
    // enough to find it and fill in the dictionary's name.
    EXPECT_TRUE(m_code->Found());
    EXPECT_EQ(m_dictName.text(), u"Иное"_s);
    EXPECT_TRUE(m_checks.HasCheck(u"tax_code"_s, TCheckKind::ckInDirectory));
    EXPECT_TRUE(m_checks.HasCheck(u"tax_name"_s, TCheckKind::ckRequired));
    EXPECT_FALSE(m_nameField->isReadOnly());
    EXPECT_EQ(ControlColor(m_nameField), RequiredColor());
    EXPECT_EQ(check(), QStringList());

    m_payers.Edit();
    m_payers.FieldByName(u"tax_name"_s).Clear();
    EXPECT_EQ(check(), QStringList{u"Для кода 01 поле наименование обязательно к заполнению"_s});

    // A fixed value: the name typed for the other one goes, and the field is closed.
    m_payers.FieldByName(u"tax_name"_s).SetValue(u"Свой налог"_s);
    m_code->setText(u"02"_s);
    ASSERT_TRUE(m_code->CheckExit());
    // CheckExit comes first so that the code is settled; then the name's rules are chosen anew
    // from code 02, whose fixed_name is 'Y'. The required check is swapped for the must-be-empty
    // one, so the two never contradict each other on one field.
    CodeEditUtil().UpdateNameEdit(m_checks, *m_code, u"GTAX"_s, m_nameField);
    EXPECT_TRUE(m_payers.FieldByName(u"tax_name"_s).IsNull());
    EXPECT_TRUE(m_nameField->isReadOnly());
    EXPECT_FALSE(m_checks.HasCheck(u"tax_name"_s, TCheckKind::ckRequired));
    EXPECT_TRUE(m_checks.HasCheck(u"tax_name"_s, TCheckKind::ckMustBeEmpty));
    m_payers.Post();
    EXPECT_EQ(check(), QStringList());
}

TEST_P(PartadPreset, SetUpAgainConfiguresTheEditAnewAndAddsItsDirectoryCheckAgain)
{
    setup();
    // A third column as a marker: had the second set-up only appended, the count would be above
    // two.
    m_code->Columns().Add({u"extra"_s, u"Лишняя"_s, 10});
    setup();
    EXPECT_EQ(m_code->Columns().Count(), 2);
    int directoryChecks = 0;
    for (int i = 0; i < m_checks.Count(); ++i) {
        if (auto *item = dynamic_cast<TCustomCheckItem *>(&m_checks.GetItem(i));
            item && item->Kind == TCheckKind::ckInDirectory)
            ++directoryChecks;
    }
    // One per set-up. The preset clears the edit's columns but not the caller's collection, so a
    // form that applies it again gets the directory check twice.
    EXPECT_EQ(directoryChecks, 2);
}

TEST_P(PartadPreset, ACodeNeverLookedUpFailsItsDirectoryCheck)
{
    setup();
    EXPECT_EQ(check(), QStringList());
    // The lookup breaks: the code that was found before no longer counts as found.
    m_code->SetSQLText(u"select qvt_code, display_value from no_such_view"_s);
    // Setting the SQL repeats the lookup for the text already shown, so the failure replaces the
    // earlier success at once, without any typing.
    EXPECT_FALSE(m_code->Found());
    EXPECT_EQ(check(),
              QStringList{u"Значение \"01\" поля \"Код налога\" отсутствует в справочнике"_s});
    // A typed value holding a placeholder shows as typed.
    m_code->setText(u"%s"_s);
    // The edit turns its text to upper case, so the typed %s is expected back as %S, unreplaced.
    EXPECT_EQ(check(),
              QStringList{u"Значение \"%S\" поля \"Код налога\" отсутствует в справочнике"_s});
}

// The derived fixture needs its own line: the parameters given to the base suite are not
// inherited.
INSTANTIATE_TEST_SUITE_P(Databases, PartadPreset,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

INSTANTIATE_TEST_SUITE_P(Databases, CodeEditPresets,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
