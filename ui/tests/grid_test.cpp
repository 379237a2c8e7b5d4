/*
 * Exercises the filtered grid through a small SQLite table: saving and loading its layout, the
 * right-click menu, sorting, column moves, text output, spreadsheet export and filtering. The
 * fixture opens the dataset, builds the grid on a form and swaps the program's message service for
 * a scripted one, so warnings can be read back instead of appearing on screen; teardown puts the
 * former service back. Columns are read as copies and written back to the grid to take effect.
 * Files are checked through outside tools where possible, so that a mistake shared by the writer
 * and its own reader would still show.
 */
#include <ui/controls/difference_marks.h>
#include <ui/grid/column_chooser.h>
#include <ui/grid/filtered_grid.h>
#include <ui/grid/grid_export.h>
#include <ui/grid/grid_text.h>
#include <ui/tests/modal_dialog.h>

#include <foundation/data/sql_dataset.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/ini_file.h>
#include <foundation/settings/last_user_folder.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <tests/support/desktop_recorder.h>
#include <tests/support/peer_tools.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Group and other bits, write as well as read. A file private to its owner gives an empty set when
// its permissions are masked with this.
static constexpr QFile::Permissions kOthersMayRead =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;

// A grid on a form over a small SQLite table with texts (Cyrillic of both cases), whole and
// exact numbers, dates and nulls.
class Grid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSqlQuery query(m_db.db());
        ASSERT_TRUE(query.exec(u"create table t (id integer primary key, name varchar(40), "
                               "qty integer, amount numeric(18,2), made date)"_s));
        // A null pointer or an empty QVariant stands for a database null; the binding below turns
        // the null pointers into empty variants.
        struct Row
        {
            const char *name;
            QVariant qty;
            const char *amount;
            const char *made;
        };
        const Row rows[] = {
            {"Облигации", 5, "1234.50", "2024-03-01 00:00:00"},
            {"акции", QVariant(), "-0.01", "2023-12-31 00:00:00"},
            {"=1+1", 12, nullptr, nullptr},
        };
        // The id is left out, so SQLite numbers the rows 1, 2, 3 in this order, and the query's
        // order by id returns them the same way.
        for (const Row &row : rows) {
            query.prepare(u"insert into t (name, qty, amount, made) "
                          "values (:name, :qty, :amount, :made)"_s);
            query.bindValue(u":name"_s, QString::fromUtf8(row.name));
            query.bindValue(u":qty"_s, row.qty);
            // The amount is bound as text, but the column's numeric affinity makes SQLite store
            // "1234.50" as the number 1234.5, so the trailing zero is not kept.
            query.bindValue(u":amount"_s,
                            row.amount ? QVariant(QString::fromLatin1(row.amount)) : QVariant());
            query.bindValue(u":made"_s,
                            row.made ? QVariant(QString::fromLatin1(row.made)) : QVariant());
            ASSERT_TRUE(query.exec());
        }
        m_set.SetConnectionName(m_db.connectionName());
        m_set.SetSQL(u"select name, qty, amount, made from t order by id"_s);
        m_set.Open();
        // Labels can be set once the dataset is open and has its fields. qty and made keep their
        // field names as captions, which the text and export tests count on.
        m_set.FieldByName(u"name"_s).DisplayLabel = u"Наименование"_s;
        m_set.FieldByName(u"amount"_s).DisplayLabel = u"Сумма"_s;
        m_form.setObjectName(u"frmList"_s);
        m_grid = makeGrid(u"Grid1"_s);
        // Ownership of the scripted service passes to the program here, while m_messages stays as
        // a plain pointer for reading what was shown. It must not be used after TearDown.
        m_previous = SetMessageService(std::unique_ptr<TMessageService>(m_messages));
    }

    void TearDown() override { SetMessageService(std::move(m_previous)); }

    // The form owns the grid as its parent. The object name is more than a label: it becomes part
    // of the layout's section names and of the owner path.
    TFiltereddxDBGrid *makeGrid(const QString &name)
    {
        auto *grid = new TFiltereddxDBGrid(&m_form);
        grid->setObjectName(name);
        grid->SetDataSet(&m_set);
        return grid;
    }

    // Returns a copy, so changes reach the grid only through SetColumn. Read it again after moving
    // any column, because the Index of the others may have shifted.
    TGridColumn column(const QString &field) const
    {
        return m_grid->Column(m_grid->ColumnOfField(field));
    }

    test::TempProgramDir m_dir;
    test::TempSqliteDatabase m_db;
    TSqlDataSet m_set;
    QWidget m_form;
    TFiltereddxDBGrid *m_grid = nullptr;
    // Created with the fixture and handed over in SetUp, which makes the message service its
    // owner.
    TScriptedMessageService *m_messages = new TScriptedMessageService;
    std::unique_ptr<TMessageService> m_previous;
};

TEST_F(Grid, SavedLayoutLoadsIntoAnotherGrid)
{
    TGridColumn name = column(u"name"_s);
    name.Width = 180;
    name.Index = 2;
    name.Sort = TColumnSort::Descending;
    m_grid->SetColumn(name);
    // qty is read after name has moved to position 2, so that writing it back does not carry an
    // outdated Index.
    TGridColumn qty = column(u"qty"_s);
    qty.Visible = false;
    m_grid->SetColumn(qty);
    const QString file = m_dir.filePath(u"tarn.grd"_s);
    m_grid->SaveToIniFile(file);
    // The sort is dropped from the dataset after saving, so the descending sort by name checked at
    // the end has to come from the file.
    m_set.SortByField(QString());

    // Same name, other form instance: the way a window opened again finds its layout.
    QWidget otherForm;
    auto *other = new TFiltereddxDBGrid(&otherForm);
    other->setObjectName(u"Grid1"_s);
    other->SetDataSet(&m_set);
    other->LoadFromIniFile(file);
    for (const QString &field : {u"name"_s, u"qty"_s, u"amount"_s, u"made"_s}) {
        SCOPED_TRACE(field.toStdString());
        const TGridColumn loaded = other->Column(other->ColumnOfField(field));
        const TGridColumn saved = column(field);
        EXPECT_EQ(loaded.Width, saved.Width);
        EXPECT_EQ(loaded.Visible, saved.Visible);
        EXPECT_EQ(loaded.Index, saved.Index);
        EXPECT_EQ(int(loaded.Sort), int(saved.Sort));
        // Index is a position among the grid's columns, while the header wants its own logical
        // section; ModelColumnOf translates between them.
        EXPECT_EQ(other->horizontalHeader()->isSectionHidden(other->ModelColumnOf(loaded.Index)),
                  !saved.Visible);
    }
    EXPECT_EQ(other->horizontalHeader()->sectionSize(other->ModelColumnOf(2)), 180);
    EXPECT_EQ(m_set.SortFieldName(), u"name"_s) << "the loaded sort reaches the dataset";
    EXPECT_TRUE(m_set.SortDescending());
}

TEST_F(Grid, SavingOneGridLeavesGridsWhoseNamesItPrefixes)
{
    const QString file = m_dir.writeFile(
        u"tarn.grd"_s,
        test::Win1251Lines({u"[\\Grid10]"_s, u"ShowGrid=1"_s, u"[\\Grid10\\Columns\\Grid10name]"_s,
                            u"Width=77"_s, u"[\\Grid1\\Columns\\Old]"_s, u"Width=1"_s,
                            u"[Params]"_s, u"User=Иванов"_s}));
    m_grid->SaveToIniFile(file);
    const TIniFile ini(file);
    const QStringList sections = ini.SectionNames();
    EXPECT_TRUE(sections.contains(u"\\Grid10"_s));
    EXPECT_TRUE(sections.contains(u"\\Grid10\\Columns\\Grid10name"_s));
    EXPECT_TRUE(sections.contains(u"Params"_s));
    EXPECT_FALSE(sections.contains(u"\\Grid1\\Columns\\Old"_s)) << "the grid's own old column";
    // A column's section is the grid's path, then Columns, then the grid's object name joined with
    // the field name.
    EXPECT_TRUE(sections.contains(u"\\Grid1\\Columns\\Grid1name"_s));
}

// An outside INI reader sees the keys once the file is turned from Windows-1251.
TEST_F(Grid, LayoutKeysReadByCrudini)
{
    TGridColumn amount = column(u"amount"_s);
    amount.Width = 95;
    m_grid->SetColumn(amount);
    // Replaces the owner path as the section prefix. The column sections still start with the
    // object name, which is why Grid1amount appears under \Документы\Все.
    m_grid->IniSectionName = u"Документы\\Все"_s;
    const QString file = m_dir.filePath(u"tarn.grd"_s);
    m_grid->SaveToIniFile(file);
    const QString utf8 = m_dir.filePath(u"utf8.ini"_s);
    QFile out(utf8);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(test::RunPeer(u"iconv"_s, {u"-f"_s, u"cp1251"_s, u"-t"_s, u"utf-8"_s, file}));
    // Closing flushes the converted text to disk before another process reads it.
    out.close();

    struct Case
    {
        QString section;
        QString key;
        QByteArray value;
    };
    // Index counts from 0: name is 0, qty 1 and amount 2. Sorted is 0 for a column without a sort.
    const Case cases[] = {
        {u"\\Документы\\Все"_s, u"BandRowCount"_s, "1"},
        {u"\\Документы\\Все\\Band\\Band0"_s, u"Visible"_s, "1"},
        {u"\\Документы\\Все\\Columns\\Grid1amount"_s, u"Width"_s, "95"},
        {u"\\Документы\\Все\\Columns\\Grid1amount"_s, u"Index"_s, "2"},
        {u"\\Документы\\Все\\Columns\\Grid1name"_s, u"Sorted"_s, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.section + u' ' + c.key).toStdString());
        // The tool ends its output with a line break, which trimmed() removes before comparing.
        EXPECT_EQ(test::RunPeer(u"crudini"_s, {u"--get"_s, utf8, c.section, c.key}).trimmed(),
                  c.value);
    }
}

TEST_F(Grid, OwnerPathNamesFramesAndEmbeddedFormsNotTheTopLevelForm)
{
    // The fixture's form is named frmList, yet the path holds just the grid, since a top-level
    // form is not named.
    EXPECT_EQ(m_grid->GetOwnerPath(), u"Grid1"_s);

    QWidget top;
    top.setObjectName(u"frmMain"_s);
    // Qt::Window makes this a window although it has a parent. It is named in the path, whereas
    // frmMain, which has no parent, is left out.
    auto *embedded = new QWidget(&top, Qt::Window);
    embedded->setObjectName(u"frmDocs"_s);
    auto *panel = new QWidget(embedded);
    panel->setObjectName(u"pnlPlain"_s);
    auto *frame = new QWidget(panel);
    frame->setObjectName(u"frSecurities"_s);
    // The mark is what brings the widget into the path. The unmarked pnlPlain between the frame
    // and the form is skipped.
    MarkAsFrame(frame);
    auto *grid = new TFiltereddxDBGrid(frame);
    grid->setObjectName(u"grSec"_s);
    EXPECT_EQ(grid->GetOwnerPath(), u"frmDocs\\frSecurities\\grSec"_s);
}

// The menu as a right click leaves it: which items may be used.
TEST_F(Grid, RightClickEnablesItemsAndShowsStructureOnlyWithShiftAndCtrl)
{
    m_form.resize(500, 300);
    m_grid->resize(500, 300);
    const QPoint cell = m_grid->visualRect(m_grid->model()->index(0, 0)).center();
    auto rightClick = [&](Qt::KeyboardModifiers modifiers) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell, m_grid->mapToGlobal(cell),
                                modifiers);
        // The event is delivered before sendEvent returns, so the item states are already set. The
        // menu is then hidden, so that it is not left open for the next click, and its actions can
        // still be read.
        QCoreApplication::sendEvent(m_grid->viewport(), &event);
        m_grid->findChild<QMenu *>(u"FilterMenu"_s)->hide();
    };
    auto item = [&](const char *name) {
        return m_grid->findChild<QAction *>(QString::fromLatin1(name));
    };

    rightClick(Qt::NoModifier);
    EXPECT_EQ(m_grid->ClickedField(), u"name"_s);
    EXPECT_TRUE(item("miFilter")->isEnabled());
    EXPECT_FALSE(item("miClearFilter")->isEnabled()) << "no filter applied yet";
    EXPECT_TRUE(item("miExcel")->isEnabled());
    EXPECT_FALSE(item("miStructure")->isVisible());
    rightClick(Qt::ShiftModifier);
    EXPECT_FALSE(item("miStructure")->isVisible());
    rightClick(Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(item("miStructure")->isVisible());

    m_grid->AllowFilter = false;
    // The items are brought up to date by the right click, so the changed AllowFilter is checked
    // after another one.
    rightClick(Qt::NoModifier);
    EXPECT_FALSE(item("miFilter")->isEnabled());
    EXPECT_FALSE(item("miAllFilters")->isEnabled());
    EXPECT_TRUE(item("miFindField")->isEnabled());

    // actions() also lists hidden items, so Структура... is expected here although the last click
    // had no modifiers and left it invisible.
    QStringList captions;
    for (const QAction *action : m_grid->findChild<QMenu *>(u"FilterMenu"_s)->actions())
        captions.append(action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(captions, (QStringList{u"Фильтр..."_s, u"Фильтр по текущему"_s, u"Все фильтры..."_s,
                                     u"Снять фильтр"_s, u"-"_s, u"В Excel"_s, u"Структура..."_s,
                                     u"Настройка..."_s, u"Поиск поля..."_s}));
}

TEST_F(Grid, HeaderClickSortsTheDatasetWhenTheFormAsks)
{
    const int qty = m_grid->ModelColumnOf(m_grid->ColumnOfField(u"qty"_s));
    // Emits the header's signal directly, which stands in for a mouse click on that section.
    m_grid->horizontalHeader()->sectionClicked(qty);
    EXPECT_TRUE(m_set.SortFieldName().isEmpty()) << "sorting is off unless a form asks";

    m_grid->SortOnHeaderClick = true;
    // The cursor is put on the second row. Sorted by qty the order is null, 5, 12, so that same
    // record must move from number 2 to number 1 and stay current.
    m_set.First();
    m_set.Next(); // "акции", whose qty is null
    m_grid->horizontalHeader()->sectionClicked(qty);
    EXPECT_EQ(m_set.SortFieldName(), u"qty"_s);
    EXPECT_FALSE(m_set.SortDescending());
    EXPECT_EQ(m_set.RecNo(), 1) << "null first, and the cursor stays on its row";
    EXPECT_EQ(m_set.FieldByName(u"name"_s).AsString(), u"акции"_s);
    // A second click on the same column turns the order round, and both the column's Sort and the
    // header's indicator have to follow.
    m_grid->horizontalHeader()->sectionClicked(qty);
    EXPECT_TRUE(m_set.SortDescending());
    EXPECT_EQ(int(column(u"qty"_s).Sort), int(TColumnSort::Descending));
    EXPECT_EQ(m_grid->horizontalHeader()->sortIndicatorSection(), qty);
}

// A fixed column refuses a drag of its own: qty starts at visual position 1, is moved to 3 and
// must be found at 1 again, still 20 wide. Columns that are not fixed can be dragged as usual.
TEST_F(Grid, FixedColumnKeepsItsWidthAndPlace)
{
    TGridColumn qty = column(u"qty"_s);
    qty.Fixed = true;
    qty.Width = 20;
    m_grid->SetColumn(qty);
    QHeaderView *header = m_grid->horizontalHeader();
    const int logical = m_grid->ModelColumnOf(m_grid->ColumnOfField(u"qty"_s));
    EXPECT_EQ(header->sectionResizeMode(logical), QHeaderView::Fixed);
    header->moveSection(header->visualIndex(logical), 3); // a drag
    EXPECT_EQ(header->visualIndex(logical), 1);
    EXPECT_EQ(column(u"qty"_s).Index, 1);
    EXPECT_EQ(header->sectionSize(logical), 20);

    const int name = m_grid->ModelColumnOf(m_grid->ColumnOfField(u"name"_s));
    header->moveSection(header->visualIndex(name), 3); // others still move
    EXPECT_EQ(column(u"name"_s).Index, 3);
}

TEST_F(Grid, TextOfTheShownColumnsAndRowsForDifferenceMarks)
{
    TGridColumn made = column(u"made"_s);
    made.Visible = false;
    m_grid->SetColumn(made);
    TGridColumn qty = column(u"qty"_s);
    // Moving qty to the front gives the order qty, name, amount, and the text must follow the
    // shown order and not that of the query.
    qty.Index = 0;
    m_grid->SetColumn(qty);
    // Cells are joined by one space and lines end in CR LF, the last one too. A null adds no text
    // but keeps its separator, so the акции line starts with a space and the =1+1 line ends with
    // one.
    const QString expected = u"qty Наименование Сумма\r\n"
                             "5 Облигации 1234,5\r\n"
                             " акции -0,01\r\n"
                             "12 =1+1 \r\n"_s;
    EXPECT_EQ(GridToText(*m_grid), expected);
    EXPECT_EQ(GetControlDisplayText(m_grid), expected);

    // With the dataset closed the grid's own text is empty, while the display text says in words
    // that there were no rows.
    m_set.Close();
    EXPECT_EQ(GridToText(*m_grid), QString());
    EXPECT_EQ(GetControlDisplayText(m_grid), u"Строк в таблице не было"_s);
}

// The export is read back by a real spreadsheet reader: cell types, not just texts.
TEST_F(Grid, ExportReadBackKeepsTypesAndNeverMakesFormulas)
{
    // Takes the place of the desktop for the length of the test and records the files the export
    // asks to open.
    test::DesktopRecorder desktop;
    std::vector<TFilterAction> events;
    m_grid->AfterFilter = [&events](TFiltereddxDBGrid &, TFilterAction a) { events.push_back(a); };
    // The slash cannot be part of a file name, so the title has to reach the file with an
    // underscore in its place.
    m_form.setWindowTitle(u"Поручения / Архив"_s);
    m_grid->ExportToExcel();
    ASSERT_EQ(desktop.opened().size(), 1);
    const QString exported = desktop.opened().constFirst();
    EXPECT_EQ(QFileInfo(exported).fileName(), u"Поручения _ Архив.xlsx"_s);
    EXPECT_EQ(QFile::permissions(exported) & kOthersMayRead, QFile::Permissions());
    EXPECT_EQ(events, std::vector<TFilterAction>{TFilterAction::faExcel});

    // Prints for each cell the type stored in the sheet, the Python type and the value. The Python
    // lines stay at the left margin, because indentation is part of that language's syntax.
    const QString script = uR"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    print("|".join("%s:%s:%s" % (c.data_type, type(c.value).__name__, c.value) for c in row))
)"_s;
    const QString out =
        QString::fromUtf8(test::RunPeer(u"/usr/bin/python3"_s, {u"-c"_s, script, exported}));
    // openpyxl marks a formula cell as f, so s for =1+1 shows it was stored as plain text. Nulls
    // come back as NoneType, not as zero or an empty string.
    EXPECT_EQ(out, u"s:str:Наименование|s:str:qty|s:str:Сумма|s:str:made\n"
                   "s:str:Облигации|n:int:5|n:float:1234.5|d:datetime:2024-03-01 00:00:00\n"
                   "s:str:акции|n:NoneType:None|n:float:-0.01|d:datetime:2023-12-31 00:00:00\n"
                   "s:str:=1+1|n:int:12|n:NoneType:None|n:NoneType:None\n"_s);
}

// Without a spreadsheet program on the desktop "В Excel" offers the save dialog, in the user's
// last folder of spreadsheets (not the one of his other files) with the list's name; the saved
// copy is his alone, also over a file others could read, and its folder is offered next time.
TEST_F(Grid, ExportThatNoProgramTakesIsOfferedForSaving)
{
    CreateSettingsStore();
    // Frees the store on every way out, including the early return of a failed ASSERT.
    const auto freeSettings = qScopeGuard([] { FreeSettingsStore(); });
    const QString folder = m_dir.filePath(u"Выгрузки"_s);
    const QString other = m_dir.filePath(u"Пакеты"_s);
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(other));
    // The two folders differ so that the test can tell which setting the dialog used.
    SettingsStore()->SetStr(u"LASTDIR_XLSX"_s, folder);
    SettingsStore()->SetStr(u"LASTDIR"_s, other);
    const QString target = m_dir.filePath(u"Список.xlsx"_s);
    // The old file is three bytes long and readable by others, so the size and permission checks
    // below fail if it is left as it was.
    m_dir.writeFile(u"Список.xlsx"_s, "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther));
    test::DesktopRecorder desktop;
    desktop.setTaking(false);
    m_form.setWindowTitle(u"Поручения"_s);
    QString offeredFolder;
    QString offeredName;
    // Registered before the export starts, because ExportToExcel does not return until the dialog
    // has been answered.
    test::WhenModalShown([&](QDialog *dialog) {
        auto *save = static_cast<QFileDialog *>(dialog);
        // The offered folder and name are read first, since selectFile replaces both.
        offeredFolder = save->directory().absolutePath();
        offeredName = save->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
        save->selectFile(target);
        // The clerk agrees to replace the file there.
        test::WhenModalShown([](QDialog *question) {
            static_cast<QMessageBox *>(question)->button(QMessageBox::Yes)->click();
        });
        dialog->accept();
    });
    m_grid->ExportToExcel();

    EXPECT_EQ(offeredFolder, folder);
    EXPECT_EQ(offeredName, u"Поручения.xlsx"_s);
    ASSERT_TRUE(QFileInfo(target).size() > 100) << "the export was not saved";
    EXPECT_EQ(QFile::permissions(target) & kOthersMayRead, QFile::Permissions());
    // The folder moves from Выгрузки to the one holding the target, while the general folder stays
    // at Пакеты. Comparing as QDir avoids differences in how the same path is written.
    EXPECT_EQ(QDir(LastUserFolder(TUserFolder::Spreadsheets)), QDir(m_dir.path()));
    EXPECT_EQ(QDir(LastUserFolder()), QDir(other));
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'|').toStdString();
}

TEST_F(Grid, FailedFilterShowsTheWarningAndKeepsThePreviousText)
{
    // The first argument marks the text as a direct filter. Rows with qty 5 and 12 pass and the
    // null one does not, which gives the count of 2 that every failed attempt must preserve.
    m_grid->ApplyFilter(true, u"qty >= 5"_s);
    EXPECT_EQ(m_grid->CurrentFilterText(), u"qty >= 5"_s);
    EXPECT_EQ(m_grid->model()->rowCount(), 2);

    // An unfinished comparison, an open bracket, an unknown field, an open quote and a statement
    // in place of a condition: each must be refused without touching the filter in force.
    const QString bad[] = {u"qty >= "_s, u"(qty = 5"_s, u"nosuch = 1"_s, u"name = 'a"_s,
                           u"'; drop table t; --"_s};
    for (const QString &text : bad) {
        SCOPED_TRACE(text.toStdString());
        m_grid->ApplyFilter(true, text);
        ASSERT_FALSE(m_messages->Shown().isEmpty());
        EXPECT_EQ(m_messages->Shown().last(),
                  u"Не удается осуществить фильтрацию.\n\rВозможно, ее условие задано неверно."_s);
        EXPECT_EQ(m_grid->CurrentFilterText(), u"qty >= 5"_s);
        EXPECT_EQ(m_set.Filter(), u"qty >= 5"_s);
        EXPECT_EQ(m_grid->model()->rowCount(), 2);
    }
    // The list of messages grows through the loop, so its final size proves one warning for each
    // text and none for the valid filter.
    EXPECT_EQ(m_messages->Shown().size(), std::size(bad));

    m_grid->ClearFilter();
    EXPECT_FALSE(m_set.Filtered());
    EXPECT_EQ(m_grid->model()->rowCount(), 3);
    EXPECT_EQ(m_grid->DirectFilterText(), u"'; drop table t; --"_s)
        << "the direct text stays as typed, to be shown again";
}

TEST_F(Grid, ExpressionsAndFilterByCurrentNarrowTheRowsUntilCleared)
{
    // Two dots on either side mean "contains" and become asterisks in the filter text. Expressions
    // on different fields are joined by "and"; Облигации with 1234.5 is the one row meeting both,
    // whatever the letter case.
    m_grid->SetFieldExpression(u"name"_s, u"..ОБЛ.."_s);
    m_grid->SetFieldExpression(u"amount"_s, u">0"_s);
    m_grid->ApplyFilter();
    EXPECT_EQ(m_grid->CurrentFilterText(), u"(name ='*ОБЛ*') and (amount >0)"_s);
    EXPECT_EQ(m_grid->model()->rowCount(), 1);

    m_grid->ClearFilter();
    EXPECT_EQ(m_grid->model()->rowCount(), 3);
    // Clearing empties the field expressions, unlike a direct text, which is kept.
    EXPECT_EQ(m_grid->FieldExpression(u"name"_s), QString());

    // The value of the current row under the clicked column becomes that field's expression.
    const QPoint cell = m_grid->visualRect(m_grid->model()->index(2, 1)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, cell, m_grid->mapToGlobal(cell));
    QCoreApplication::sendEvent(m_grid->viewport(), &click);
    m_grid->findChild<QMenu *>(u"FilterMenu"_s)->hide();
    ASSERT_EQ(m_grid->ClickedField(), u"qty"_s);
    // The value is taken from the dataset's current record, so the cursor is put on the third row,
    // whose qty is 12.
    m_set.Last();
    m_grid->FilterByCurrent();
    EXPECT_EQ(m_grid->FieldExpression(u"qty"_s), u"12"_s);
    EXPECT_EQ(m_grid->model()->rowCount(), 1);
    EXPECT_TRUE(m_messages->Shown().isEmpty());
}

TEST_F(Grid, ColumnChooserHidesUntickedColumns)
{
    TfrmColumnChooser chooser;
    std::vector<TGridColumn> columns;
    for (int i = 0; i < m_grid->ColumnCount(); ++i)
        columns.push_back(m_grid->Column(i));
    // The chooser lists the columns in the order given, so item 1 is qty and the result keeps the
    // same positions. The grid itself changes only if a caller writes the returned columns back.
    chooser.Setup(columns);
    auto *list = chooser.findChild<QListWidget *>(u"lbxColumns"_s);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), u"Наименование"_s);
    list->item(1)->setCheckState(Qt::Unchecked);
    const std::vector<TGridColumn> chosen = chooser.Columns();
    EXPECT_FALSE(chosen[1].Visible);
    EXPECT_TRUE(chosen[0].Visible);

    const test::TShotFolder shots;
    chooser.adjustSize();
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(chooser, u"column_chooser"_s)));
}

TEST_F(Grid, PictureWithAHighlightedFilteredHeader)
{
    auto *layout = new QVBoxLayout(&m_form);
    layout->addWidget(m_grid);
    m_form.resize(520, 180);
    // The expression is set but not applied, so the highlight checked below depends on the column
    // having an expression and not on filtered rows.
    m_grid->SetFieldExpression(u"name"_s, u"..обл.."_s);
    TGridColumn name = column(u"name"_s);
    name.Width = 160;
    m_grid->SetColumn(name);
    m_form.show();
    const test::TShotFolder shots;
    const QImage shot = shots.Save(m_form, u"grid_filtered_header"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shot));

    // The caption of the filtered column is painted in the highlight colour, the others not.
    auto hasColour = [&](int column, const QColor &colour) {
        const QRect rect(m_grid->horizontalHeader()->sectionViewportPosition(column), 0,
                         m_grid->horizontalHeader()->sectionSize(column),
                         m_grid->horizontalHeader()->height());
        const QImage header = m_grid->horizontalHeader()->grab(rect).toImage();
        for (int y = 0; y < header.height(); ++y)
            for (int x = 0; x < header.width(); ++x)
                if (header.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    const QColor maroon(128, 0, 0);
    EXPECT_TRUE(hasColour(m_grid->ModelColumnOf(m_grid->ColumnOfField(u"name"_s)), maroon));
    EXPECT_FALSE(hasColour(m_grid->ModelColumnOf(m_grid->ColumnOfField(u"qty"_s)), maroon));
}

} // namespace tarn
