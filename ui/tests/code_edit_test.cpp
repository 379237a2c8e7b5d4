/*
 * Exercises an edit that looks its text up as a code through an SQL query, shows the name found in
 * a second edit and offers the directory's rows in a modal dialog. A change of text leads to a
 * lookup, then to the found flag and the name, and is told to the form by a signal. The fixture
 * gives each test a small directory and an edit without a query, so a test has to set the SQL
 * before anything can be found. Dialog tests leave a callback first and then open the dialog,
 * because the callback has to act while the dialog is up. The tests of bound edits follow the code
 * further, into the dataset's field and the saved row.
 */
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/select_code_form.h>

#include <ui/controls/component_state.h>
#include <ui/controls/control_access.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/modal_dialog.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

static QString codesSql()
{
    // The order matters to the tests that step through rows: from BBB the previous row has to be
    // ABC and the one before it AAA.
    return u"select code, name from codes order by code"_s;
}

// A directory "codes" on either database and a code edit with its name edit over it.
class CodeEditTest : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        createScratchTable(u"codes"_s, u"code varchar(12) primary key, name varchar(60)"_s);
        // The last code is in lower case on purpose. The edit raises what is typed to upper case,
        // so xyz can be reached through the dialog but not by typing it.
        exec(u"insert into codes values ('AAA', 'Альфа'), ('ABC', 'Абв'), ('BBB', 'Бета'), "
             "('CCC', 'Гамма'), ('xyz', 'Икс')"_s);
        // No SQL is given yet, and some tests count on that: they set a text first and expect
        // nothing to be found until the query arrives.
        m_edit = makeEdit<TCodeEdit>();
    }

    // Gives the plain and the bound edit the same fields, not-found text and name edit. The form
    // owns both widgets, so the returned pointer must not be kept beyond the form.
    template <typename TEdit> TEdit *makeEdit()
    {
        auto *edit = new TEdit(&m_form);
        edit->setObjectName(u"edCode"_s);
        edit->SetFieldCode(u"code"_s);
        edit->SetFieldName(u"name"_s);
        edit->SetNameNotFoundStr(u"Код не найден"_s);
        auto *name = new QLineEdit(&m_form);
        edit->SetNameEdit(name);
        return edit;
    }

    QString shownName() const { return m_edit->NameEdit()->text(); }
    // The scratch table "deals", open.
    void openDeals(TSqlDataSet &deals) const
    {
        // The connection is named before the query is opened. The caller must have created the
        // table first, since the fixture makes only the directory.
        deals.SetConnectionName(m_db->connectionName());
        deals.SetSQL(u"select * from deals"_s);
        deals.Open();
    }

    QWidget m_form;
    TCodeEdit *m_edit = nullptr;
};

// Keys arrive one by one and each changes the text, so "bbb" passes through B and BB, which are no
// codes, before BBB is found. Only the state after the last key is compared.
TEST_P(CodeEditTest, TypingLooksTheCodeUpInUpperCase)
{
    m_edit->SetSQLText(codesSql());
    struct Case
    {
        const char *typed;
        QString text;
        bool found;
        QString name;
    };
    // BB begins an existing code and is still not found: the lookup wants the whole code, while
    // prefixes are left to the dialog.
    const Case cases[] = {
        {"bbb", u"BBB"_s, true, u"Бета"_s},
        {"bb", u"BB"_s, false, u"Код не найден"_s},
        // Stored in lower case: the upper-case code is not it.
        {"xyz", u"XYZ"_s, false, u"Код не найден"_s},
        {"' or '1'='1", u"' OR '1'='1"_s, false, u"Код не найден"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this the next case would be typed behind the text of the last one.
        m_edit->clear();
        QTest::keyClicks(m_edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(m_edit->text(), c.text);
        EXPECT_EQ(m_edit->Found(), c.found);
        EXPECT_EQ(shownName(), c.name);
    }
    // An empty edit is neither found nor reported as missing: the name is blank here, not the
    // not-found text.
    m_edit->clear();
    EXPECT_FALSE(m_edit->Found());
    EXPECT_EQ(shownName(), QString());
}

TEST_P(CodeEditTest, EmptyTextOpensNoLookup)
{
    m_edit->SetSQLText(codesSql());
    // The query is known by now but has not been run; the first text that is not empty opens it.
    EXPECT_FALSE(m_edit->GetLookupDataSet().Active());
    EXPECT_FALSE(m_edit->Found());
    m_edit->setText(u"AAA"_s);
    EXPECT_TRUE(m_edit->GetLookupDataSet().Active());
}

TEST_P(CodeEditTest, SettingTheSqlWithBoundValuesShowsTheNameAtOnce)
{
    m_edit->setText(u"BBB"_s); // no lookup yet
    EXPECT_FALSE(m_edit->Found());
    const QString sql = u"select code, name from codes where code <> :skipped"_s;
    // The text was there before the query, so setting the query has to do the lookup itself. AAA
    // is skipped, which leaves BBB to be found.
    m_edit->SetSQLText(sql, {{u"skipped"_s, u"AAA"_s}});
    EXPECT_TRUE(m_edit->Found());
    EXPECT_EQ(shownName(), u"Бета"_s);
    // The values are bound at every opening, and a value that looks like SQL stays a value.
    m_edit->SetSQLText(sql, {{u"skipped"_s, u"BBB"_s}});
    EXPECT_FALSE(m_edit->Found());
    m_edit->SetSQLText(sql, {{u"skipped"_s, u"' or '1'='1"_s}});
    EXPECT_TRUE(m_edit->Found());
    // The text read back still holds :skipped, so the values travel beside the SQL and are not
    // written into it.
    EXPECT_EQ(m_edit->GetSQLText(), sql);
}

TEST_P(CodeEditTest, ALookupThatCannotOpenFindsNothing)
{
    m_edit->SetSQLText(codesSql());
    m_edit->setText(u"BBB"_s);
    // The edit must have found something first; otherwise the false flags below would prove
    // nothing about the failing query.
    ASSERT_TRUE(m_edit->Found());
    // A query that the database refuses and a text of blanks and line ends come to the same
    // result: no error reaches the caller, the dataset stays closed and the typed code is kept.
    for (const QString &sql : {u"select code, name from no_such_table"_s, u" \r\n  \n"_s}) {
        SCOPED_TRACE(sql.toStdString());
        m_edit->SetSQLText(sql);
        EXPECT_FALSE(m_edit->Found());
        EXPECT_FALSE(m_edit->GetLookupDataSet().Active());
        EXPECT_EQ(m_edit->text(), u"BBB"_s);
    }
}

TEST_P(CodeEditTest, AnUnreachableDatabaseIsReportedWithThePrefix)
{
    const QString closed = m_db->connectionName() + u"-closed"_s;
    QSqlDatabase::cloneDatabase(m_db->db(), closed); // never opened
    // Connection names are global to the process. The guard takes this one off the list however
    // the test ends, so a later run can clone under the same name.
    const auto removed = qScopeGuard([&closed] { QSqlDatabase::removeDatabase(closed); });
    const QString prefix =
        u"Невозможно обратиться к базе данных. Повторите операцию через некоторое время."_s;
    TCustomCodeEdit *edits[] = {m_edit, makeEdit<TDBCodeEdit>()};
    // The two kinds of edit put different separators between the prefix and the database's own
    // message: two carriage returns for the plain edit, one for the bound one.
    const QString separators[] = {u"\r\r"_s, u"\r"_s};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TCustomCodeEdit *edit = edits[i];
        edit->SetConnection(closed);
        // An empty edit would not open the query at all, so a text is set first to make SetSQLText
        // reach for the closed connection.
        edit->setText(u"BBB"_s);
        try {
            edit->SetSQLText(codesSql());
            // Reached only if nothing was thrown; otherwise control is already in the handler
            // below.
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(prefix + separators[i] + u"Нет соединения"_s))
                << e.Message().toStdString();
            EXPECT_TRUE(e.ConnectionLost());
        }
    }
}

// A form's handler of the change that throws: the error reaches the caller once the line edit
// has finished the change. Unwound through Qt's code instead, the edit's own copies of the text
// would never be destroyed: the text would keep one holder more than when nothing throws.
TEST_P(CodeEditTest, AHandlersErrorComesOutOnceTheEditHasFinishedTheChange)
{
    m_edit->SetSQLText(codesSql());
    bool refuse = false;
    QObject::connect(m_edit, &TCodeEdit::codeChanged, &m_form, [&refuse] {
        if (refuse)
            throw Exception(u"Код не подходит"_s);
    });
    // Counts who shares the buffer of the shown text. The local copy is a holder too and is taken
    // off: if the edit alone keeps the text, the counter reads 2 and the result is 1.
    const auto holdersOfShownText = [this] {
        QString shown = m_edit->text();
        return shown.data_ptr().d_ptr()->ref_.loadRelaxed() - 1;
    };
    // The text is built at run time to give it a counted buffer. A _s literal points at static
    // data without a header, and the counter above could not be read.
    m_edit->SetCode(QString::fromLatin1("BBB"));
    const int holders = holdersOfShownText();
    // Another code in between, so that setting BBB again is a real change and ends on the same
    // text as the count it is compared with.
    m_edit->SetCode(QString::fromLatin1("AAA"));

    refuse = true;
    // The error does not undo the change: the new text and its name are both in place when the
    // caller catches it.
    EXPECT_THROW(m_edit->SetCode(QString::fromLatin1("BBB")), Exception);
    EXPECT_EQ(m_edit->text(), u"BBB"_s);
    EXPECT_EQ(shownName(), u"Бета"_s);
    EXPECT_EQ(holdersOfShownText(), holders);
    // The next change is handled as ever.
    refuse = false;
    m_edit->SetCode(QString::fromLatin1("CCC"));
    EXPECT_EQ(shownName(), u"Гамма"_s);
}

TEST_P(CodeEditTest, UpAndDownStepThroughTheDirectory)
{
    // Without a lookup the keys do nothing.
    m_edit->setText(u"BBB"_s);
    // BBB is shown but there is no query, so there are no rows to move through and the text has to
    // stay.
    QTest::keyClick(m_edit, Qt::Key_Down);
    EXPECT_EQ(m_edit->text(), u"BBB"_s);

    m_edit->SetSQLText(codesSql());
    // Connected after the query is set, so that only the steps are recorded and not the lookup
    // that the query sets off.
    QList<TChangeCircumstances> told;
    QObject::connect(m_edit, &TCodeEdit::codeChanged, &m_form,
                     [&told](TChangeCircumstances c) { told.append(c); });
    struct Step
    {
        Qt::Key key;
        QString text;
    };
    // Four keys but three changes: from BBB to ABC, to AAA, no move at the top, and back to ABC.
    // The third key must therefore send no signal.
    const Step steps[] = {{Qt::Key_Up, u"ABC"_s},
                          {Qt::Key_Up, u"AAA"_s},
                          {Qt::Key_Up, u"AAA"_s}, // the first row: the text stays
                          {Qt::Key_Down, u"ABC"_s}};
    for (const Step &step : steps) {
        QTest::keyClick(m_edit, step.key);
        EXPECT_EQ(m_edit->text(), step.text);
    }
    EXPECT_EQ(shownName(), u"Абв"_s);
    // Each step that moved is a change of the code.
    EXPECT_EQ(told, QList<TChangeCircumstances>(3, TChangeCircumstances::ccDueToFastFind));
}

TEST_P(CodeEditTest, DialogOpensOnThePrefixAndTakesTheChosenRow)
{
    m_edit->SetSQLText(codesSql());
    // The edit now shows XY, which is no code. The dialog still opens on xyz, because it compares
    // prefixes without regard to case.
    QTest::keyClicks(m_edit, u"xy"_s);
    QList<TChangeCircumstances> told;
    QObject::connect(m_edit, &TCodeEdit::codeChanged, &m_form,
                     [&told](TChangeCircumstances c) { told.append(c); });
    QString locatedOn;
    test::WhenModalShown([&](QDialog *dialog) {
        auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
        ASSERT_NE(grid, nullptr);
        // The row is noted before Locate moves away from it, since afterwards the dialog's own
        // choice would be lost.
        locatedOn = grid->DataSet()->FieldByName(u"code"_s).AsString();
        grid->DataSet()->Locate(u"code"_s, u"CCC"_s);
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    m_edit->ShowSelectDialog();
    EXPECT_EQ(locatedOn, u"xyz"_s); // any letter case, as a prefix
    EXPECT_EQ(m_edit->text(), u"CCC"_s);
    EXPECT_TRUE(m_edit->Found());
    EXPECT_EQ(shownName(), u"Гамма"_s);
    // One choice sends two signals: first the ordinary change of the text, then the one that tells
    // it came from the dialog. A handler that must act once has to look at the circumstances.
    EXPECT_EQ(told, (QList<TChangeCircumstances>{TChangeCircumstances::ccDueToFastFind,
                                                 TChangeCircumstances::ccAfterDialog}));
}

TEST_P(CodeEditTest, TwoClicksOnAColumnOrderItDescendingInTheSql)
{
    // The query starts with an order of its own, in capitals, to show that sorting by a click
    // replaces it and does not add a second one.
    m_edit->SetSQLText(u"select code, name from codes ORDER BY name"_s);
    m_edit->SetCaptionDialog(u"Коды"_s);
    QStringList firstCodes;
    test::TShotFolder shots;
    test::WhenModalShown([&](QDialog *dialog) {
        auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
        QHeaderView *header = grid->horizontalHeader();
        const int logical = grid->ModelColumnOf(grid->ColumnOfField(u"code"_s));
        // The middle of the section, in the viewport's coordinates: at position 100 and width 80
        // the click lands on 140, well away from the edges where a drag would resize the column.
        const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                        header->height() / 2);
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            // The first row has to be asked for, since a new order need not leave the dataset
            // there. The first click gives AAA, the second xyz.
            grid->DataSet()->First();
            firstCodes.append(grid->DataSet()->FieldByName(u"code"_s).AsString());
        }
        EXPECT_EQ(dialog->windowTitle(), u"Коды"_s);
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, u"select_code"_s)));
        dialog->reject();
    });
    m_edit->ShowSelectDialog();
    EXPECT_EQ(firstCodes, (QStringList{u"AAA"_s, u"xyz"_s}));
    // The dialog was rejected, yet the new order stays in the edit's query. It names the column by
    // its position in the select list, where code is 1.
    EXPECT_EQ(m_edit->GetSQLText(), u"select code, name from codes   order by 1 desc"_s);
}

// Depositors' codes are long and alike: whatever share a lookup gives its columns, every column
// but the name shows its caption and codes whole, and the name takes the rest of the grid.
TEST_P(CodeEditTest, DialogColumnsShowTheirCodesWholeAndTheNameTakesTheRest)
{
    createScratchTable(u"deps"_s, u"person_code varchar(12) primary key, short_name "
                                  u"varchar(120), person_type varchar(40)"_s);
    exec(u"insert into deps values ('DEP000000001', 'Акционерное общество \"Депозитарий "
         u"Северо-Западного региона\"', 'Юридическое лицо'), ('DEP000000002', 'Банк', "
         u"'Кредитная организация'), ('QVT000000000', 'Депозитарий', 'Депозитарий')"_s);
    // The fixture's edit is turned from its usual directory to this one, so the fields are renamed
    // before the query that delivers them is set.
    m_edit->SetFieldCode(u"person_code"_s);
    m_edit->SetFieldName(u"short_name"_s);
    m_edit->SetSQLText(u"select person_code, short_name, person_type from deps order by 1"_s);
    m_edit->SetCaptionDialog(u"Депоненты"_s);
    struct Column
    {
        const char16_t *field;
        const char16_t *caption;
        // Negative numbers are shares of the width. They need not add up to 100: the third case
        // gives 63 in all.
        int width;
    };
    const std::vector<std::vector<Column>> cases = {
        {{u"person_code", u"Код", -20}, {u"short_name", u"Наименование", -80}},
        {{u"person_code", u"Код", -10}, {u"short_name", u"Наименование", -90}},
        {{u"person_code", u"Код", -15},
         {u"short_name", u"Наименование", -40},
         {u"person_type", u"Тип", -8}},
    };
    test::TShotFolder shots;
    for (const std::vector<Column> &columns : cases) {
        SCOPED_TRACE(QString::fromUtf16(columns.front().caption).toStdString() +
                     std::to_string(columns.front().width));
        // One edit serves all the cases, so the columns of the last case have to go before the
        // next ones are added.
        m_edit->Columns().Clear();
        for (const Column &column : columns) {
            m_edit->Columns().Add({QString::fromUtf16(column.field),
                                   QString::fromUtf16(column.caption), column.width});
        }
        test::WhenModalShown([&](QDialog *dialog) {
            auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
            QHeaderView *header = grid->horizontalHeader();
            const QStyle *style = grid->style();
            const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // The style elides a text wider than the cell less its margins and the grid line.
            const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid);
            int right = 0;
            for (const Column &column : columns) {
                const QString field = QString::fromUtf16(column.field);
                const int logical = grid->ModelColumnOf(grid->ColumnOfField(field));
                const int width = header->sectionSize(logical);
                right = std::max(right, header->sectionPosition(logical) + width);
                const QString caption = QString::fromUtf16(column.caption);
                // A caption needs its own width and the header's margin on both sides; this holds
                // for the name column as well.
                EXPECT_GE(width, header->fontMetrics().horizontalAdvance(caption) +
                                     2 * headerMargin)
                    << field.toStdString();
                // The name gets only what the codes leave over, so its texts may be cut and are
                // not measured.
                if (field == u"short_name"_s)
                    continue;
                // What a cell leaves for text: one pixel goes to the grid line, and the margin
                // plus one to each side. With a width of 100 and a margin of 2 that is 100 - 1 - 6
                // = 93.
                const int room = width - 1 - 2 * (textMargin + 1);
                for (int row = 0; row < grid->model()->rowCount(); ++row) {
                    const QString text = grid->model()->index(row, logical).data().toString();
                    // elidedText gives the text back unchanged only when it fits, so equality
                    // means that nothing is cut.
                    EXPECT_EQ(grid->fontMetrics().elidedText(text, Qt::ElideRight, room), text);
                }
            }
            // The columns fill the grid and need no horizontal scrolling, also once the clerk
            // has widened the dialog: the name takes the new room.
            const int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
            EXPECT_LE(right, grid->viewport()->width());
            // Up to the width of one scroll bar may stay free at the right. A larger gap would
            // mean that the name did not take the rest.
            EXPECT_GE(right, grid->viewport()->width() - scrollBar);
            dialog->resize(dialog->width() + 240, dialog->height());
            // The new size reaches the grid and its columns through events; without this the old
            // widths would be measured again.
            QCoreApplication::processEvents();
            int widened = 0;
            for (const Column &column : columns) {
                const int logical =
                    grid->ModelColumnOf(grid->ColumnOfField(QString::fromUtf16(column.field)));
                widened = std::max(widened,
                                   header->sectionPosition(logical) + header->sectionSize(logical));
            }
            EXPECT_LE(widened, grid->viewport()->width());
            EXPECT_GE(widened, grid->viewport()->width() - scrollBar);
            if (columns.size() == 3) {
                EXPECT_TRUE(test::TShotFolder::HasContent(
                    shots.Save(*dialog, u"select_code_deps"_s)));
            }
            dialog->reject();
        });
        m_edit->ShowSelectDialog();
    }
}

// A lookup whose code is its name too (the bases of a transfer, an account alone): one column
// over the whole grid, every text whole.
TEST_P(CodeEditTest, ACodeThatIsItsOwnNameFillsTheGridInOneColumn)
{
    createScratchTable(u"grounds"_s, u"base varchar(254)"_s);
    exec(u"insert into grounds values ('Договор купли-продажи ценных бумаг № 5 от 01.12.2026 между "
         u"депонентами'), ('Договор дарения')"_s);
    // One field serves as both code and name, so the two columns added below show the same values
    // and one of them has to give way.
    m_edit->SetFieldCode(u"base"_s);
    m_edit->SetFieldName(u"base"_s);
    m_edit->SetSQLText(u"select base from grounds order by 1"_s);
    m_edit->SetCaptionDialog(u"Основания"_s);
    test::TShotFolder shots;
    // Two ways to declare such a lookup, with shares of 20 and 80 on two visible columns or with
    // 100 on one and the other hidden. Both must end in a single column.
    for (const bool nameShown : {true, false}) {
        SCOPED_TRACE(nameShown ? "the name column shows the code" : "the name column unseen");
        m_edit->Columns().Clear();
        m_edit->Columns().Add({u"base"_s, u"Основание"_s, nameShown ? -20 : -100});
        m_edit->Columns().Add({u"base"_s, u"Основание"_s, nameShown ? -80 : 0}).SetVisible(nameShown);
        test::WhenModalShown([&](QDialog *dialog) {
            QCoreApplication::processEvents();
            auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
            QHeaderView *header = grid->horizontalHeader();
            QStringList shown;
            // Columns can be switched off in the grid's own description or hidden in the header; a
            // column counts as shown only if neither applies.
            for (int i = 0; i < grid->ColumnCount(); ++i) {
                if (grid->Column(i).Visible && !header->isSectionHidden(grid->ModelColumnOf(i)))
                    shown << grid->Column(i).Caption;
            }
            EXPECT_EQ(shown, QStringList{u"Основание"_s});
            const int logical = grid->ModelColumnOf(grid->ColumnOfField(u"base"_s));
            const int scrollBar =
                grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
            // The one column has to fill the grid, give or take the width of a scroll bar.
            EXPECT_GE(header->sectionSize(logical), grid->viewport()->width() - scrollBar);
            EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, u"select_bases"_s)));
            dialog->reject();
        });
        m_edit->ShowSelectDialog();
    }
}

// A lookup without rows still shows its columns, and names the directory it reads: empty, or
// without rows for this choice; and where its rows come from. A caption that names the choice
// (and another directory in it) never stands for the directory's own name.
TEST_P(CodeEditTest, AnEmptyLookupShowsItsColumnsAndNamesItsDirectory)
{
    const QString nesting = u"Междепозитарный счет депонента D1. Справочник \"Депоненты\""_s;
    struct Case
    {
        const char *name;
        bool emptyTable;
        QString caption;
        QString directoryName; // what the program knows; empty: nothing
        QString expected;
        QString absent;
    };
    // The first case needs rows in the table and the others delete them, so it has to stay first.
    // Its note must not contain the word for "empty", since only this choice has no rows.
    const Case cases[] = {
        {"rows, none for this choice", false, nesting, u"Коды"_s,
         u"В справочнике «Коды» нет строк для этого выбора: выбрать нечего."_s, u"пуст"_s},
        {"empty table named by the caption", true, u"Типы разделов"_s, {},
         u"Справочник «Типы разделов» пуст: выбрать из него нечего."_s, {}},
        {"empty table named by the program", true, nesting, u"Коды"_s,
         u"Справочник «Коды» пуст: выбрать из него нечего."_s, u"Депоненты"_s},
    };
    test::TShotFolder shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.emptyTable)
            exec(u"delete from codes"_s);
        // No row has the code NONE, so the dialog is empty in each case, whether or not the table
        // is. What differs is the reason that the note has to give.
        m_edit->SetSQLText(u"select code, name from codes where code = :code"_s,
                           {{u"code"_s, u"NONE"_s}});
        m_edit->SetCaptionDialog(c.caption);
        // The function is set for the whole program and holds a reference to the current case, so
        // it must not outlive this pass of the loop.
        SetLookupDirectoryInfo([&c](const QString &table) {
            TLookupDirectory directory;
            // The dialog asks by the name of the table, so the expected note can appear only if
            // that name was read out of the query.
            if (table == u"codes"_s) {
                directory.Name = c.directoryName;
                directory.Empty = c.emptyTable;
                directory.Source = u"Строки приходят с обновлением справочников."_s;
            }
            return directory;
        });
        const auto unset = qScopeGuard([] { SetLookupDirectoryInfo({}); });
        QStringList captions;
        QString note;
        test::WhenModalShown([&](QDialog *dialog) {
            dialog->resize(640, 400);
            QCoreApplication::processEvents();
            auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
            QHeaderView *header = grid->horizontalHeader();
            EXPECT_TRUE(header->isVisible());
            for (int i = 0; i < grid->ColumnCount(); ++i) {
                const TGridColumn column = grid->Column(i);
                if (column.Visible && !header->isSectionHidden(grid->ModelColumnOf(i)))
                    captions << column.Caption;
            }
            auto *empty = dialog->findChild<QLabel *>(u"lbEmpty"_s);
            // The label is taken only when it is visible. Otherwise the note stays blank and the
            // comparisons after the dialog fail.
            if (empty && empty->isVisible())
                note = empty->text();
            EXPECT_TRUE(
                test::TShotFolder::HasContent(shots.Save(*dialog, u"select_code_empty"_s)));
            dialog->reject();
        });
        m_edit->ShowSelectDialog();
        // The test adds no columns here, so these are the two captions that an edit has from the
        // start.
        EXPECT_EQ(captions, (QStringList{u"Код"_s, u"Наименование"_s}));
        EXPECT_TRUE(note.startsWith(c.expected)) << note.toStdString();
        EXPECT_TRUE(note.endsWith(u"Строки приходят с обновлением справочников."_s))
            << note.toStdString();
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(note.contains(c.absent)) << note.toStdString();
        }
    }
}

TEST_P(CodeEditTest, TableReadOnlyHidesTheButtonAndKeepsTheDialogShut)
{
    m_edit->SetSQLText(codesSql());
    m_edit->SetTableReadOnly(true);
    // The button inside the edit is an action, so it is searched for as one and not as a push
    // button.
    auto *button = m_edit->findChild<QAction *>(u"btnSelect"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());
    // A dialog that opened anyway is closed from its own event loop, and noticed.
    bool opened = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, &m_form, [&opened] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    // The timer fires in the first event loop that runs. If the key below opened a dialog, that
    // would be the dialog's own loop, and the test could not hang in it; if not, the timer ends
    // with the test unfired.
    closer.start(0);
    QTest::keyClick(m_edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(opened);
}

TEST_P(CodeEditTest, BoundEditWritesItsFieldAndServesTheControlRoutines)
{
    createScratchTable(u"deals"_s, u"id integer primary key, sec_code varchar(12)"_s);
    exec(u"insert into deals values (1, 'AAA')"_s);
    TSqlDataSet deals;
    openDeals(deals);
    TFieldBinder binder(&deals);
    auto *edit = makeEdit<TDBCodeEdit>();
    edit->SetSQLText(codesSql());
    // The query is set before binding, so the record's AAA is looked up as soon as the binder
    // shows it.
    binder.BindControl(edit, u"sec_code"_s);
    EXPECT_EQ(edit->text(), u"AAA"_s);
    EXPECT_TRUE(edit->Found());
    EXPECT_TRUE(IsDataControl(edit));
    EXPECT_EQ(GetControlDataField(edit), u"sec_code"_s);

    edit->clear();
    QTest::keyClicks(edit, u"bbb"_s);
    // Typing alone moved the dataset from browsing to editing; the test never called Edit.
    EXPECT_EQ(deals.State(), TDataSetState::Edit);
    EXPECT_TRUE(edit->CheckExit());
    EXPECT_EQ(deals.FieldByName(u"sec_code"_s).AsString(), u"BBB"_s);
    EXPECT_EQ(GetTextFromComponent(edit), u"BBB"_s);
    EXPECT_EQ(edit->NameEdit()->text(), u"Бета"_s);

    // With all three flags false the edit is not only locked and coloured as read-only: its field
    // loses the value too, so BBB is gone from the record.
    SetComponentState(edit, false, false, false);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(ControlColor(edit), ControlLookColor(edit, TControlLook::ReadOnly));
    EXPECT_TRUE(deals.FieldByName(u"sec_code"_s).IsNull());
}

// On a row being inserted, a form whose handler of a code change shows the row again (as one
// that fills in a name from the lookup) keeps the code the user typed or chose: it is in the
// field before the form hears of it. The handler tells the user's change from the field shown.
TEST_P(CodeEditTest, TheUsersCodeOnANewRowOutlivesTheFormShowingItsRowAgain)
{
    createScratchTable(u"deals"_s, u"id integer primary key, sec_code varchar(12), "
                                   "sec_name varchar(60)"_s);
    exec(u"insert into deals values (1, 'AAA', null)"_s);
    struct Case
    {
        const char *how;
        // One way for a user to enter a code. Each of them has to leave the code in the field
        // before the form's handler runs.
        std::function<void(TDBCodeEdit &)> enter;
        QString code;
        QString name; // the handler's name, from the lookup
    };
    // The new row starts with an empty edit. Down then ends on ABC, the second row of the
    // directory, and not on AAA.
    const Case cases[] = {
        {"typed", [](TDBCodeEdit &edit) { QTest::keyClicks(&edit, u"ccc"_s); }, u"CCC"_s,
         u"Гамма"_s},
        {"pasted from the menu",
         [](TDBCodeEdit &edit) {
             QApplication::clipboard()->setText(u"BBB"_s);
             // The context menu runs its own event loop inside sendEvent, so the work on it is
             // queued beforehand.
             QTimer::singleShot(0, qApp, [] {
                 auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                 ASSERT_NE(menu, nullptr);
                 for (QAction *action : menu->actions()) {
                     // The menu's actions are named by their text and shortcut alone.
                     if (action->text().endsWith(QKeySequence(QKeySequence::Paste)
                                                     .toString(QKeySequence::NativeText)))
                         action->trigger();
                 }
                 // Closing the menu ends its loop and lets sendEvent return.
                 menu->close();
             });
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                     edit.mapToGlobal(QPoint(2, 2)));
             QApplication::sendEvent(&edit, &event);
         },
         u"BBB"_s, u"Бета"_s},
        {"stepped to with Down",
         [](TDBCodeEdit &edit) { QTest::keyClick(&edit, Qt::Key_Down); }, u"ABC"_s,
         u"Абв"_s},
        {"chosen in the dialog",
         [](TDBCodeEdit &edit) {
             // The callback is left before the action is triggered, because the trigger does not
             // come back until the dialog is closed.
             test::WhenModalShown([](QDialog *dialog) {
                 auto *grid = dialog->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
                 ASSERT_NE(grid, nullptr);
                 grid->DataSet()->Locate(u"code"_s, u"AAA"_s);
                 dialog->accept();
             });
             edit.findChild<QAction *>(u"btnSelect"_s)->trigger();
         },
         u"AAA"_s, u"Альфа"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        TSqlDataSet deals;
        openDeals(deals);
        TFieldBinder binder(&deals);
        auto *edit = makeEdit<TDBCodeEdit>();
        // Declared after the binder and the dataset, so it runs before they are destroyed. The
        // form would otherwise keep an edit bound to objects that are gone.
        const auto drop = qScopeGuard([edit] { delete edit; });
        edit->SetSQLText(codesSql());
        binder.BindControl(edit, u"sec_code"_s);
        int shownByProgram = 0;
        QObject::connect(edit, &TDBCodeEdit::codeChanged, edit,
                         [&](TChangeCircumstances circumstances) {
                             // A choice in the dialog sends a second signal with other
                             // circumstances; passing it by keeps the handler to one run for each
                             // change of text.
                             if (circumstances != TChangeCircumstances::ccDueToFastFind)
                                 return;
                             // The binder showing a row changes the text too. Writing the name
                             // then would alter a record that was merely displayed, so such
                             // changes are only counted.
                             if (!edit->ChangedByUser()) {
                                 ++shownByProgram;
                                 return;
                             }
                             if (!edit->Found())
                                 return;
                             deals.FieldByName(u"sec_name"_s).SetValue(edit->NameText());
                             // Puts the fields back into the controls while the change is still
                             // being told. Were the code not in sec_code by now, the edit would be
                             // emptied again here.
                             binder.Refresh();
                         });
        deals.Append();
        deals.FieldByName(u"id"_s).SetValue(2);
        EXPECT_EQ(edit->text(), QString());
        m_form.show();
        edit->setFocus();
        c.enter(*edit);
        EXPECT_EQ(edit->text(), c.code);
        EXPECT_EQ(deals.FieldByName(u"sec_code"_s).AsString(), c.code);
        EXPECT_EQ(deals.FieldByName(u"sec_name"_s).AsString(), c.name);
        EXPECT_TRUE(edit->CheckExit());
        deals.Post();
        // Read from the table and not from the dataset, so that both values are known to have been
        // saved, for example as CCC|Гамма.
        EXPECT_EQ(value(u"select sec_code || '|' || sec_name from deals where id = 2"_s)
                      .toString(),
                  c.code + u'|' + c.name);
        // The next case inserts a row with the same key, 2.
        exec(u"delete from deals where id = 2"_s);
        // The row shown again is a change the program made, which the handler passes by.
        deals.First();
        EXPECT_EQ(edit->text(), u"AAA"_s);
        EXPECT_GE(shownByProgram, 1);
        // Showing the first row must not count as editing it, or merely moving through records
        // would leave changes behind.
        EXPECT_EQ(deals.State(), TDataSetState::Browse);
    }
}

TEST_P(CodeEditTest, FormWithCodeAndNameRendersBoth)
{
    m_edit->SetSQLText(codesSql());
    m_edit->setText(u"ABC"_s);
    auto *layout = new QHBoxLayout(&m_form);
    layout->addWidget(m_edit);
    // The stretch of 1 gives the spare width to the name, while the code keeps its own size.
    layout->addWidget(m_edit->NameEdit(), 1);
    m_form.resize(360, 40);
    m_form.show();
    test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(m_form, u"code_edit"_s)));
    // The test sets neither property: attaching the name edit to the code edit takes it out of the
    // tab order and closes it to typing.
    EXPECT_EQ(m_edit->NameEdit()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(m_edit->NameEdit()->isReadOnly());
}

INSTANTIATE_TEST_SUITE_P(Databases, CodeEditTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
