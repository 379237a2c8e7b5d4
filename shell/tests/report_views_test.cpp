/*
 * Checks the report views by writing small dBASE packages into a temporary folder, opening a view
 * over them and comparing grid rows, sums, titles, colours and exports with literal expectations.
 * The first group of tests works on folders alone; the second also zips packages, files them as
 * documents in a database and opens them by document id, once on SQLite and once on PostgreSQL. A
 * TfrmReportView is built over a folder and then given its kind with Prepare before its grid is
 * read. Modal windows block the call that opens them, so the code that inspects and closes one is
 * registered before that call.
 */
#include <shell/reports/reestr_report.h>
#include <shell/reports/report_tables.h>
#include <shell/reports/report_view.h>
#include <shell/reports/report_view_is4a1.h>
#include <shell/shell_viewers.h>
#include <shell/viewers/file_viewer.h>
#include <shell/viewers/report_preview.h>

#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>
#include <tests/support/peer_tools.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/grid/grouped_grid.h>
#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// One cell of the spreadsheet's first sheet, read back by openpyxl.
QString cellOf(const QString &file, const QString &cell)
{
    // The workbook path and cell name travel as arguments, so the script text needs no quoting of
    // them. Trimming takes off the newline that print adds, and with it any blanks at the ends of
    // the cell's text; a title that may end in blanks therefore has to be trimmed on the expected
    // side too. A cell with no value comes back as the text "None", not as an empty string.
    return QString::fromUtf8(test::RunPeer(
                                 u"/usr/bin/python3"_s,
                                 {u"-c"_s,
                                  u"import sys, openpyxl\n"
                                  "print(openpyxl.load_workbook(sys.argv[1]).active[sys.argv[2]]"
                                  ".value)"_s,
                                  file, cell}))
        .trimmed();
}

// The field names of a dBASE table as python3-dbfread reads them.
QString dbfreadFields(const QString &file)
{
    // The names come back in one string joined by semicolons, for instance "NAME;SEQ_AMO", so
    // callers look for a field with contains() and not by position. Reading with a separate
    // library checks that the file is a valid table and not just one our own reader accepts.
    return QString::fromUtf8(test::RunPeer(
                                 u"/usr/bin/python3"_s,
                                 {u"-c"_s,
                                  u"import sys, dbfread\n"
                                  "print(';'.join(dbfread.DBF(sys.argv[1]).field_names))"_s,
                                  file}))
        .trimmed();
}

// A dBASE table of character fields; a name ending in "#" makes a numeric field, "@" a date.
void writeTable(const QString &path, const QStringList &fields, const QList<QStringList> &rows)
{
    // The marker is cut off before the field is defined: "rest#" becomes a numeric field "rest" of
    // width 18 with 2 decimals, "end_date@" a date field "end_date" of width 8, and a plain name a
    // text field of width 60. The two decimals show up later in totals, such as "150,00".
    QList<TDbfFieldDef> defs;
    for (const QString &field : fields) {
        if (field.endsWith(u'#'))
            defs << TDbfFieldDef{field.chopped(1), 'N', 18, 2};
        else if (field.endsWith(u'@'))
            defs << TDbfFieldDef{field.chopped(1), 'D', 8, 0};
        else
            defs << TDbfFieldDef{field, 'C', 60, 0};
    }
    // Values are matched to fields by position, so a row must list them in the order of the field
    // names and must not be longer than that list. A shorter row leaves its last fields unset. The
    // writer is closed before returning, because the callers read or zip the file straight away.
    TDbfWriter writer(path, defs);
    for (const QStringList &row : rows) {
        writer.Append();
        for (int i = 0; i < row.size(); ++i)
            writer.SetValue(i, row[i]);
    }
    writer.Close();
}

// The texts of the model's rows, depth first: a group row's first shown cell, a data row's
// cells joined by "|".
QStringList treeTexts(const QStandardItemModel &model)
{
    // Each level is indented by two blanks, which makes the nesting part of the compared text.
    // Cells without an item count as empty, so a group row in a five-column grid that fills just
    // its first cell reads "Раздел счета депо: 00 (2)||||", with four bars. The walk is a
    // std::function because the lambda has to call itself by name.
    QStringList lines;
    std::function<void(const QStandardItem *, int)> walk = [&](const QStandardItem *parent,
                                                               int depth) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c) {
                const QStandardItem *item = parent->child(r, c);
                cells << (item ? item->text() : QString());
            }
            lines << QString(depth * 2, u' ') + cells.join(u'|');
            // In a QStandardItemModel the rows below a row hang on its first column's item, so the
            // descent goes through column 0. That item must exist in each row, since the next
            // level dereferences it at once.
            walk(parent->child(r, 0), depth + 1);
        }
    };
    walk(model.invisibleRootItem(), 0);
    return lines;
}

// Fixture for the views that need a folder of tables and no database. GoogleTest builds a new
// object for each test, so packages written by one test are not found by another.
class ReportViews : public ::testing::Test
{
protected:
    // Makes a subfolder of the test's temporary folder and returns its path. Asking twice for the
    // same name gives the same folder with whatever was written there before, so packages that
    // must not mix need different names.
    QString package(const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }

    test::TempProgramDir m_home;
    QTemporaryDir m_dir;
    test::TShotFolder m_shots;
};

TEST_F(ReportViews, NumbersNormalizeAndSortNaturally)
{
    // The thousands blank goes and the decimal point becomes a comma, but digits are not rounded
    // or cut: "-12.00" keeps both zeros as "-12,00". A whole number gains no decimals, and empty
    // text stays empty instead of turning into zero.
    const std::pair<QString, QString> numbers[] = {
        {u"1 234.5"_s, u"1234,5"_s}, {u"-12.00"_s, u"-12,00"_s}, {u"7"_s, u"7"_s}, {u""_s, u""_s}};
    for (const auto &[text, expected] : numbers)
        EXPECT_EQ(NormalizeNumber(text), expected) << text.toStdString();
    // As plain text "10" sorts before "9", because '1' precedes '9'; the natural comparison takes
    // the digits as a number. The next check needs both the minus sign and the decimal comma to be
    // understood: -5 is below 3.5.
    EXPECT_TRUE(TGroupedGrid::NaturalLess(u"9"_s, u"10"_s));
    EXPECT_LT(TGroupedGrid::DecimalOf(u"-5"_s), TGroupedGrid::DecimalOf(u"3,5"_s));
    // White maps to 0xFFFFFE, one short of the full 0xFFFFFF, and the layout test below relies on
    // the same value. The second colour shows the byte order: red 0xFE lands in the lowest byte
    // and blue 0xAF in the highest, giving 0xAFBBFE.
    EXPECT_EQ(ReportColorToTColor(Qt::white), 0xFFFFFE);
    EXPECT_EQ(ReportColorToTColor(QColor(0xFE, 0xBB, 0xAF)), 0xAFBBFE);
}

// Holdings are grouped by section, securities in numeric order. A balance adds up only over
// one security: the group rows carry sums under a grouping by a column of the security (kept
// in the layout), none under the sections, and no footer adds up the whole report.
TEST_F(ReportViews, HoldingsSumBalancesOnlyUnderASecurity)
{
    const QString folder = package(u"is401"_s);
    writeTable(QDir(folder).filePath(u"hdsttds.dbf"_s),
               {u"depo_acc_c"_s, u"start_date@"_s, u"end_date@"_s},
               {{u"ДЕП-0042"_s, u"01.03.2024"_s, u"05.03.2024"_s}});
    // Security "10" is stored ahead of "9" and its amount carries a blank and a point, so the
    // expected rows below prove both the numeric sort and the number conversion. Security 10 also
    // appears in two sections, which the later groupings need to have something to add up.
    writeTable(QDir(folder).filePath(u"sttds.dbf"_s),
               {u"rp_rest_id"_s, u"SECTION_CO"_s, u"SECURITY_C"_s, u"SECURITY_S"_s,
                u"STATE_REGI"_s, u"SEQ_AMO"_s},
               {{u"1"_s, u"00"_s, u"10"_s, u"Акции Б"_s, u"1-01-0001"_s, u"1 234.5"_s},
                {u"2"_s, u"00"_s, u"9"_s, u"Акции А"_s, u"1-01-0002"_s, u"10"_s},
                {u"3"_s, u"01"_s, u"10"_s, u"Акции Б"_s, u"1-01-0001"_s, u"0.5"_s}});
    // The number in brackets counts the data rows of the group. The four empty cells after it are
    // the point of the check: a section mixes securities, so its row shows no sum.
    const QStringList bySection{u"Раздел счета депо: 00 (2)||||"_s,
                                u"  00|9|Акции А|1-01-0002|10"_s,
                                u"  00|10|Акции Б|1-01-0001|1234,5"_s,
                                u"Раздел счета депо: 01 (1)||||"_s,
                                u"  01|10|Акции Б|1-01-0001|0,5"_s};
    // Declared outside the block because the folder's removal can be checked only after the view
    // is destroyed, and by then the view can no longer be asked for the path.
    QString work;
    {
        TfrmReportView view(7, folder);
        view.Prepare(TReportViewKind::Holdings);
        view.resize(1000, 420);
        EXPECT_EQ(view.windowTitle(), u"Отчет/Выписка по счету ДЕП-0042 на 5 марта 2024г."_s);
        EXPECT_EQ(treeTexts(*view.Grid().Model()), bySection);
        // A null total differs from a zero one: it says that no sum is offered, where zero would
        // claim that the balances add up to nothing.
        EXPECT_TRUE(view.Grid().Total(u"SEQ_AMO"_s).IsNull());
        EXPECT_TRUE(view.Grid().Footer()->isHidden());
        // The package's own tables stay untouched; the working table lives beside the copy.
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath(u"rep.dbf"_s)));
        work = view.WorkFolder();
        EXPECT_TRUE(QFile::exists(QDir(work).filePath(u"rep.dbf"_s)));
        m_shots.SaveWithTitleBar(view, u"report_view_is401"_s);
        view.reject();
    }
    EXPECT_FALSE(QDir(work).exists()) << "the working folder goes with the window";

    struct Case
    {
        QStringList groups;
        QStringList groupRows; // the group rows of the outer level
    };
    // Security 10 holds 1234,5 in section 00 and 0,5 in section 01, so its group shows 1235,0 with
    // the decimal kept; security 9 shows its single 10. In the last case the outer level is the
    // section again, yet it carries sums because the security is grouped below it: 10 + 1234,5 =
    // 1244,5 for section 00 and 0,5 for section 01.
    const Case cases[] = {
        {{u"SECURITY_C"_s},
         {u"Код ценной бумаги: 9 (1)||||10"_s, u"Код ценной бумаги: 10 (2)||||1235,0"_s}},
        {{u"SECURITY_S"_s},
         {u"Краткое наименование ц/б: Акции А (1)||||10"_s,
          u"Краткое наименование ц/б: Акции Б (2)||||1235,0"_s}},
        {{u"STATE_REGI"_s},
         {u"Номер гос. регистрации: 1-01-0001 (2)||||1235,0"_s,
          u"Номер гос. регистрации: 1-01-0002 (1)||||10"_s}},
        // A column of the security anywhere in the grouping brings the sums to every level.
        {{u"SECTION_CO"_s, u"SECURITY_C"_s},
         {u"Раздел счета депо: 00 (2)||||1244,5"_s, u"Раздел счета депо: 01 (1)||||0,5"_s}},
    };
    // Each case uses two windows over the same package. The first sets the grouping and closes
    // with accept(), which stores the layout; the second must come up with that grouping after
    // Prepare. The inner block destroys the first window before the second is built, so nothing
    // but the stored layout can carry the grouping over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.groups.join(u';').toStdString());
        {
            TfrmReportView view(7, folder);
            view.Prepare(TReportViewKind::Holdings);
            view.Grid().SetGroupFields(c.groups);
            view.accept();
        }
        TfrmReportView view(7, folder);
        view.Prepare(TReportViewKind::Holdings);
        ASSERT_EQ(view.Grid().GroupFields(), c.groups);
        QStringList groupRows;
        const QStandardItemModel &model = *view.Grid().Model();
        // Walks the top-level rows alone, unlike treeTexts, so the last case compares its sections
        // without the security groups nested in them.
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < model.columnCount(); ++col)
                cells << model.item(r, col)->text();
            groupRows << cells.join(u'|');
        }
        EXPECT_EQ(groupRows, c.groupRows);
        EXPECT_TRUE(view.Grid().Footer()->isHidden());
        if (c.groups == QStringList{u"SECURITY_C"_s})
            m_shots.SaveWithTitleBar(view, u"report_view_is401_by_security"_s);
        // Back to the sections: the sums go with the grouping.
        view.SetDefaults(false);
        EXPECT_EQ(treeTexts(*view.Grid().Model()), bySection);
        view.reject();
    }
}

TEST_F(ReportViews, OperationsColourRowsAndKeepColoursAndLayout)
{
    const QString folder = package(u"is411"_s);
    writeTable(QDir(folder).filePath(u"hdsttds.dbf"_s),
               {u"depo_acc_c"_s, u"start_date@"_s, u"end_date@"_s},
               {{u"ДЕП-7"_s, u"01.03.2024"_s, u"05.03.2024"_s}});
    const QStringList fields{u"oprp_id"_s,    u"SECTION_CO"_s, u"SECURITY_C"_s, u"STATE_REGI"_s,
                             u"SECURITY_S"_s, u"ORDERS_TYP"_s, u"DEPO_OPER_"_s, u"BALANCE_TU"_s,
                             u"CONTRAGENT"_s, u"CREATE_DAT"_s, u"CVIT_CONTR"_s, u"CVIT_CREAT"_s,
                             u"SHORT_NAME"_s, u"ACC_D"_s,      u"SORT_ORDER"_s};
    // Three rows for three colours: an opening balance without an order type, a decrease and an
    // increase. The second row fills both pairs of number and date and also ACC_D, the third just
    // the first pair, and the opening balance neither, so the derived columns are checked with
    // full, partial and empty input.
    writeTable(QDir(folder).filePath(u"oprp.dbf"_s), fields,
               {{u"1"_s, u"00"_s, u"A1"_s, u"r1"_s, u"Акция"_s, QString(), u"Вх. ост"_s, u"100"_s,
                 QString(), QString(), QString(), QString(), QString(), QString(), u"1"_s},
                {u"2"_s, u"00"_s, u"A1"_s, u"r1"_s, u"Акция"_s, u"16"_s, u"77"_s, u"-1 000.5"_s,
                 u"П-5"_s, u"01.02.2024"_s, u"К-9"_s, u"02.02.2024"_s, u"Брокер"_s, u"Д"_s,
                 u"2"_s},
                {u"3"_s, u"00"_s, u"A1"_s, u"r1"_s, u"Акция"_s, u"10"_s, u"78"_s, u"25"_s,
                 u"П-6"_s, u"03.02.2024"_s, QString(), QString(), u"Банк"_s, QString(), u"3"_s}});
    {
        TfrmReportView view(8, folder);
        view.Prepare(TReportViewKind::Operations);
        view.resize(1200, 420);
        EXPECT_EQ(view.windowTitle(),
                  u"Отчет об операциях по счету ДЕП-7 с 1 марта 2024г. по 5 марта 2024г."_s);
        // The working table is read from the view's own folder while the window is still open,
        // because that folder is removed along with the window.
        TDbfReader rep(QDir(view.WorkFolder()).filePath(u"rep.dbf"_s));
        QStringList seen;
        while (rep.Next()) {
            seen << rep.Value(u"BASE_ON"_s).toString() + u'/' + rep.Value(u"SNAME"_s).toString() +
                        u'/' + rep.Value(u"BALANCE_TU"_s).toString();
        }
        // BASE_ON joins a number with its date and puts "; " between two such pairs; with one pair
        // there is no separator, and with none the field is empty. SNAME is the short name, with
        // "Д.У." added where ACC_D is filled. The amount "-1 000.5" is stored normalized as
        // "-1000,5".
        EXPECT_EQ(seen, (QStringList{u"//100"_s, u"П-5 01.02.2024; К-9 02.02.2024/Брокер Д.У./-1000,5"_s,
                                     u"П-6 03.02.2024/Банк/25"_s}));
        const QStandardItem *group = view.Grid().Model()->item(0, 0);
        ASSERT_TRUE(group);
        ASSERT_EQ(group->rowCount(), 3);
        // The opening balance has its own colour although its amount, 100, is positive, so the
        // sign decides the colour just for the other two rows. The cell in column 1 is examined
        // because column 0 also carries the tree.
        EXPECT_EQ(group->child(0, 1)->background().color(), view.ColorRest());
        EXPECT_EQ(group->child(1, 1)->background().color(), view.ColorNegative());
        EXPECT_EQ(group->child(2, 1)->background().color(), view.ColorPositive());
        m_shots.SaveWithTitleBar(view, u"report_view_is411"_s);
        // Index 1 is the colour of the negative rows, as the reopened window shows through
        // ColorNegative(). White is read back as 0xFFFFFE, the value ReportColorToTColor gives for
        // it. accept() then stores the colour and the grouping together.
        view.SetColor(1, Qt::white);
        view.Grid().SetGroupFields({u"SECURITY_C"_s});
        view.accept();
    }
    TfrmReportView again(8, folder);
    again.Prepare(TReportViewKind::Operations);
    EXPECT_EQ(ReportColorToTColor(again.ColorNegative()), 0xFFFFFE);
    EXPECT_EQ(again.Grid().GroupFields(), QStringList{u"SECURITY_C"_s});
    // Restoring the defaults acts on the open grid at once: the grouping goes back from the
    // security to the section without another Prepare.
    again.SetDefaults(false);
    EXPECT_EQ(again.Grid().GroupFields(), QStringList{u"SECTION_CO"_s});
}

TEST_F(ReportViews, TrustManagersWithoutTotalsShowTheirHoldingsAndExport)
{
    // The package has no table of aggregates, GHKH_REPORT_AGR.dbf. The view must still open, with
    // the upper grid filled and the lower one empty. The two holdings of 100 and 50 add up to
    // "150,00", with the two decimals of the numeric field.
    const QString folder = package(u"is4a1"_s);
    writeTable(QDir(folder).filePath(u"GHKH_REPORT.dbf"_s),
               {u"issuer_nm"_s, u"st_reg_num"_s, u"face_value#"_s, u"nom_curr"_s, u"du_code"_s,
                u"du_name"_s, u"rest#"_s},
               {{u"ПАО Ромашка"_s, u"1-02-0001"_s, u"10"_s, u"RUB"_s, u"DU1"_s, u"Управляющий 1"_s,
                 u"100"_s},
                {u"ПАО Ромашка"_s, u"1-02-0001"_s, u"10"_s, u"RUB"_s, u"DU2"_s,
                 u"Управляющий 2"_s, u"50"_s}});
    TfrmReportViewIS4A1 view(folder);
    view.resize(1100, 560);
    EXPECT_EQ(view.grdReportView().Total(u"rest"_s).ToText(u','), u"150,00"_s);
    EXPECT_EQ(view.grdReportAgrView().Model()->rowCount(), 0);
    m_shots.SaveWithTitleBar(view, u"report_view_is4a1"_s);
    const QString upper = m_dir.filePath(u"upper.xlsx"_s);
    const QString lower = m_dir.filePath(u"lower.xlsx"_s);
    // "miGrid1" exports the upper grid and "miGrid2" the lower. The sheet has the title in A1 and
    // its first data row in row 3. The lower grid has no rows here, and its export still has to
    // produce a sheet with a heading.
    view.ExportGrid(u"miGrid1"_s, upper);
    view.ExportGrid(u"miGrid2"_s, lower);
    EXPECT_EQ(cellOf(upper, u"A1"_s), view.windowTitle().trimmed());
    EXPECT_EQ(cellOf(upper, u"A3"_s), u"ПАО Ромашка"_s);
    EXPECT_EQ(cellOf(lower, u"A1"_s), u"Агрегированные данные по выпускам ценных бумаг"_s);
}

// The registrar's archive in a folder.
void writeRestrArchive(const QString &folder, const QString &zip, bool shortNames,
                       const QList<QStringList> &quantities)
{
    // Writes the five tables of a registrar's report into the folder and zips them. With
    // shortNames three tables get names of at most eight characters, such as "issquant" for
    // "iss_quantity", and readers must accept both sets. The zip should lie outside the folder,
    // since whatever file is in the folder goes into the archive.
    QDir().mkpath(folder);
    const QDir dir(folder);
    writeTable(dir.filePath(u"issues.dbf"_s),
               {u"issuer_c"_s, u"issuer_n"_s, u"cod_stock"_s, u"stock_kind"_s, u"stock_cate"_s,
                u"security_c"_s, u"reg_num"_s},
               {{u"E1"_s, u"ПАО Эмитент"_s, u"S1"_s, u"А"_s, u"О"_s, u"ZV1"_s, u"1-01"_s},
                {u"E1"_s, u"ПАО Эмитент"_s, u"S2"_s, u"А"_s, u"П"_s, u"ZV2"_s, u"2-01"_s}});
    // Owner 1 has two accounts, A1 and A2, and so two rows: the key of a holding is the owner
    // together with the account. Owner 2 has one account, B1.
    writeTable(dir.filePath(u"owners.dbf"_s),
               {u"owner_id"_s, u"client_id"_s, u"name"_s, u"depo_acc_c"_s, u"adr_reg"_s,
                u"aoi#"_s, u"api#"_s},
               {{u"1"_s, u"C1"_s, u"Иванов"_s, u"A1"_s, u"Москва"_s, u"10"_s, u"0"_s},
                {u"1"_s, u"C1"_s, u"Иванов"_s, u"A2"_s, u"Москва"_s, u"5"_s, u"0"_s},
                {u"2"_s, u"C2"_s, u"Петров"_s, u"B1"_s, u"Тверь"_s, u"1"_s, u"1"_s}});
    writeTable(dir.filePath(shortNames ? u"issquant.dbf"_s : u"iss_quantity.dbf"_s),
               {u"owner_id"_s, u"depo_acc_c"_s, u"cod_stock"_s, u"quantity#"_s}, quantities);
    writeTable(dir.filePath(shortNames ? u"base_iss.dbf"_s : u"base_issues.dbf"_s),
               {u"base_iss_c"_s, u"base_iss_n"_s, u"base_sec_c"_s, u"base_sec_n"_s,
                u"base_reg_n"_s, u"withdrow_s"_s},
               {{u"B"_s, u"ПАО База"_s, u"BZ1"_s, u"База ао"_s, u"1-05"_s, u"Y"_s}});
    writeTable(dir.filePath(shortNames ? u"ord_info.dbf"_s : u"order_info.dbf"_s),
               {u"reg_no"_s, u"reg_date"_s}, {{u"РЕГ-1"_s, u"05.03.2024"_s}});
    QStringList files;
    for (const QString &entry : dir.entryList(QDir::Files))
        files << dir.filePath(entry);
    // ZipFiles returns 0 on success. A failed ASSERT leaves just this helper, not the test that
    // called it, so the caller goes on and fails again where it uses the archive.
    ASSERT_EQ(ZipFiles(files, zip), 0);
}

TEST_F(ReportViews, OwnersMergeByOwnerAndAccountInAnyOrder)
{
    // Columns are owner, account, issue and quantity. The rows are deliberately out of order by
    // owner, account and issue alike, and the two rows of account A1 must end up merged into one.
    const QList<QStringList> unsorted{{u"2"_s, u"B1"_s, u"S2"_s, u"7"_s},
                                      {u"1"_s, u"A2"_s, u"S1"_s, u"3.5"_s},
                                      {u"1"_s, u"A1"_s, u"S2"_s, u"2"_s},
                                      {u"1"_s, u"A1"_s, u"S1"_s, u"1"_s}};
    for (const bool shortNames : {false, true}) {
        SCOPED_TRACE(shortNames);
        const QString folder = package(shortNames ? u"short"_s : u"long"_s);
        writeRestrArchive(folder, m_dir.filePath(u"unused.zip"_s), shortNames, unsorted);
        BuildOwnersTable(folder, {u"S1"_s, u"S2"_s});
        TDbfReader owners(QDir(folder).filePath(u"owners1.dbf"_s));
        QStringList rows;
        while (owners.Next()) {
            rows << owners.Value(u"depo_acc_c"_s).toString() + u':' +
                        owners.NumberText(owners.FieldIndex(u"fld0"_s)) + u'/' +
                        owners.NumberText(owners.FieldIndex(u"fld1"_s));
        }
        // The position of an issue in the list passed in picks its column: S1 fills fld0 and S2
        // fills fld1. Account A1 had 2 of S2 and 1 of S1 and becomes "1.0000/2.0000". A2 holds no
        // S2, so its fld1 stays blank and not 0.0000, which keeps "no holding" apart from a
        // quantity of zero.
        EXPECT_EQ(rows, (QStringList{u"A1:1.0000/2.0000"_s, u"A2:3.5000/"_s, u"B1:/7.0000"_s}));
    }
    const QString folder = package(u"unknown"_s);
    // Issue S9 is in the quantities but not in the list of issues, so there is no column for it.
    // The build has to stop and name the code, because skipping the row would quietly lose a
    // holding.
    writeRestrArchive(folder, m_dir.filePath(u"unused.zip"_s), false,
                      {{u"1"_s, u"A1"_s, u"S9"_s, u"1"_s}});
    try {
        BuildOwnersTable(folder, {u"S1"_s, u"S2"_s});
        ADD_FAILURE() << "an unknown issue code was taken";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.Message().contains(u"«S9»"_s)) << error.Message().toStdString();
    }
    QString path;
    // When none of the candidates exists the lookup throws instead of leaving the path empty, and
    // its message lists the names in the order they were tried.
    try {
        FindFirstExistingFile(folder, {u"a.dbf"_s, u"b.dbf"_s}, path);
        ADD_FAILURE() << "nothing was found yet no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"Файлы не найдены: \ra.dbf\rb.dbf"_s);
    }
}

// The views that read stored packages, on both databases.
class ReportViewsOnDb : public test::OnBothDatabasesWithDataModule
{
protected:
    // The program prints and opens only for a logged-in user: the database's administrator.
    void SetUp() override
    {
        // The base set-up may skip the test. A skip inside it returns from the base method alone,
        // so IsSkipped() is asked before the settings are created. The settings come second and
        // are released first in TearDown, ahead of the data module.
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        CreateSettingsStore();
        SettingsStore()->SetInt(u"UserID"_s, 1);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown also after a skipped set-up, so this call is reached even when
        // SetUp returned before creating the store.
        FreeSettingsStore();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // A document with its stored file under the relation; its id.
    int storeDocument(TDocType type, const QString &number, const QDateTime &date,
                      const QString &zip, const QString &relation)
    {
        // The document row and the file come first because the linking row in doc_file needs both
        // ids. The relation must suit the reader of the document: these tests use REPORT for
        // depository reports and DOC_BINARY for a registrar's archive.
        const int docId = InsertDocument(type, number, TDocStatus::dsRCVD, date);
        const qint64 fileId = AddToFiles(zip, u"ZIP"_s, false, false);
        ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) values "
                   "(:doc_id, :file_id, :relation)"_s,
                   {{u"doc_id"_s, docId}, {u"file_id"_s, fileId}, {u"relation"_s, relation}});
        return docId;
    }

    // An MS140 package: its folder, zipped as zip, filed as a report of the day.
    int storeMs140(const QString &name, const QString &reportId, const QString &person,
                   const QDateTime &when, const QString &amount)
    {
        // The unpacked folder is left in place next to its zip, so a view can be opened directly
        // over m_dir/name while the archive is what the database holds. The report id goes as text
        // into the package's table and as a number into the reports table.
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        writeTable(QDir(folder).filePath(u"reporth.dbf"_s),
                   {u"person_cod"_s, u"maker_code"_s, u"Reg_Date"_s},
                   {{person, u"QVT000000000"_s, when.toString(u"dd.MM.yyyy"_s)}});
        writeTable(QDir(folder).filePath(u"clirtr.dbf"_s),
                   {u"rpclir_id"_s, u"depo_acc_c"_s, u"deponent_c"_s, u"deponent_s"_s,
                    u"SECTION_CO"_s, u"SECT_type_"_s, u"SECURITY_C"_s, u"ISS_SHORT_"_s,
                    u"STATE_REGI"_s, u"SEQ_AMO"_s, u"report_id"_s},
                   {{u"1"_s, u"ACC"_s, u"D1"_s, u"Депонент"_s, u"00"_s, u"Т"_s, u"SEC"_s,
                     u"Бумага"_s, u"1-1"_s, amount, reportId}});
        const QString zip = m_dir.filePath(name + u".zip"_s);
        const QDir dir(folder);
        QStringList files;
        for (const QString &entry : dir.entryList(QDir::Files))
            files << dir.filePath(entry);
        // An EXPECT and not an ASSERT, since a GoogleTest ASSERT needs a function that returns
        // void and this one returns the document's id.
        EXPECT_EQ(ZipFiles(files, zip), 0);
        const int docId = storeDocument(TDocType::dtReport, name, when, zip, u"REPORT"_s);
        ExecSQLFmt(u"insert into reports (doc_id, out_form, report_id, person_code, maker_code) "
                   "values (:doc_id, 'MS140', :report_id, :person, 'QVT000000000')"_s,
                   {{u"doc_id"_s, docId}, {u"report_id"_s, reportId.toInt()},
                    {u"person"_s, person}});
        return docId;
    }

    test::TempProgramDir m_home;
    QTemporaryDir m_dir;
    test::TShotFolder m_shots;
};

TEST_P(ReportViewsOnDb, TransfersListOneOrEverySameDayPackage)
{
    const QDateTime day(QDate(2024, 3, 5), QTime(10, 0));
    // Quotes and SQL text within the column's 12 characters.
    const QString person = u"O'B\"; drop--"_s;
    // Four packages around one: П-2 has the same person one hour later on the same day, П-3 the
    // same person a day later, and П-4 the same day but another person. With the whole day asked
    // for, just П-1 and П-2 may appear, so both the date and the person have to match.
    const int first = storeMs140(u"П-1"_s, u"11"_s, person, day, u"1 000.5"_s);
    storeMs140(u"П-2"_s, u"12"_s, person, day.addSecs(3600), u"2"_s);
    storeMs140(u"П-3"_s, u"13"_s, person, day.addDays(1), u"4"_s);
    storeMs140(u"П-4"_s, u"14"_s, u"другой"_s, day, u"8"_s);
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all);
        TfrmReportView view(first, m_dir.filePath(u"П-1"_s));
        view.Prepare(TReportViewKind::SessionTransfers);
        view.SetAllReportsForDay(all);
        view.resize(1200, 400);
        QStringList repNos;
        // The rows are read straight from the top level, so this view has to come up ungrouped;
        // column 9 holds the number of the package's document and column 8 the quantity.
        for (int r = 0; r < view.Grid().Model()->rowCount(); ++r)
            repNos << view.Grid().Model()->item(r, 9)->text();
        EXPECT_EQ(repNos, (all ? QStringList{u"П-1"_s, u"П-2"_s} : QStringList{u"П-1"_s}));
        // Quantities of different securities are never added up; they stand right.
        QStringList quantities;
        for (int r = 0; r < view.Grid().Model()->rowCount(); ++r) {
            const QStandardItem *quantity = view.Grid().Model()->item(r, 8);
            quantities << quantity->text();
            EXPECT_EQ(quantity->textAlignment(), Qt::AlignRight | Qt::AlignVCenter);
        }
        EXPECT_EQ(quantities, (all ? QStringList{u"1000,5"_s, u"2"_s} : QStringList{u"1000,5"_s}));
        EXPECT_TRUE(view.Grid().Total(u"SEQ_AMO"_s).IsNull());
        EXPECT_TRUE(view.Grid().Footer()->isHidden());
        if (all) {
            m_shots.SaveWithTitleBar(view, u"report_view_ms140_%1"_s.arg(GetParam() ==
                                                                           test::TestDbKind::SQLite
                                                                       ? u"sqlite"_s
                                                                       : u"pg"_s));
            const QString exported = m_dir.filePath(u"export.dbf"_s);
            // The document's number is a column added for the screen, to tell packages apart, and
            // has to stay out of the exported table. The quantity field must be there, which also
            // shows that the list of names was really read.
            view.ExportToDbf(exported);
            const QString fields = dbfreadFields(exported);
            EXPECT_FALSE(fields.contains(u"REP_NO"_s, Qt::CaseInsensitive))
                << fields.toStdString();
            EXPECT_TRUE(fields.contains(u"SEQ_AMO"_s)) << fields.toStdString();
            const QString sheet = m_dir.filePath(u"ms140.xlsx"_s);
            view.ExportToExcel(sheet);
            EXPECT_EQ(cellOf(sheet, u"A1"_s), view.windowTitle());
        }
        // The report id arrives as text, and text that is not a plain number is refused with
        // EInfoException. The check stands before the handler below is registered, so no preview
        // is expected to open here.
        EXPECT_THROW(view.ShowMS140Report(u"11 or 1=1"_s), EInfoException);
        // The print form of a package, unpacked behind the viewer's box.
        QString printed;
        // The handler has to be registered first: ShowMS140Report does not return until the
        // preview is closed, and reject() inside the handler is what closes it. The HTML is copied
        // out because the form is not available afterwards.
        test::WhenModalOfTypeShown<TfrmCRPEPreview>([&printed](TfrmCRPEPreview *form) {
            printed = form->Report().html;
            form->reject();
        });
        view.ShowMS140Report(u"11"_s);
        EXPECT_FALSE(printed.isEmpty());
        view.reject();
    }
    // The person's code holds quotes and SQL text, and the queries above looked packages up by it.
    // Four rows still in the table show that the code was treated as a value and not run as a
    // statement.
    EXPECT_EQ(value(u"select count(*) from reports"_s).toInt(), 4);
}

TEST_P(ReportViewsOnDb, RegistrarReportsUnpackIntoTheirOwnFoldersAndShowOwners)
{
    const QString zip = m_dir.filePath(u"resrep.zip"_s);
    // Both quantities are of issue S1, 3 on account A2 and 1 on A1; S2 and account B1 get none.
    // The form must still list both issues and three accounts, with 4,0000 as the total of the
    // first issue.
    writeRestrArchive(m_dir.filePath(u"restr"_s), zip, true,
                      {{u"1"_s, u"A2"_s, u"S1"_s, u"3"_s}, {u"1"_s, u"A1"_s, u"S1"_s, u"1"_s}});
    const int docId = storeDocument(TDocType::dtRestRep, u"Р-1"_s, QDateTime::currentDateTime(),
                                    zip, u"DOC_BINARY"_s);
    {
        // Two windows of one report, each in a folder of its own.
        const QString firstFolder = m_dir.filePath(u"first"_s);
        const QString secondFolder = m_dir.filePath(u"second"_s);
        for (const QString &folder : {firstFolder, secondFolder}) {
            QDir().mkpath(folder);
            UnpackReestrReport(docId, folder, {});
        }
        // Both forms stay open together, each over its own unpacked folder, so neither can depend
        // on files the other has locked or changed.
        TReestrReportForm first(firstFolder);
        TReestrReportForm second(secondFolder);
        EXPECT_EQ(second.IssueCodes(), first.IssueCodes());
        EXPECT_EQ(first.IssueCodes(), (QStringList{u"S1"_s, u"S2"_s}));
        EXPECT_EQ(first.IssuerText(), u"   -   Эмитент: \"E1\" - ПАО Эмитент"_s);
        EXPECT_EQ(first.RegNo(), u"РЕГ-1"_s);
        EXPECT_EQ(first.grdOwners().Model()->rowCount(), 3);
        EXPECT_EQ(first.grdOwners().Total(u"fld0"_s).ToText(u','), u"4,0000"_s);
        // The base issue's withdrow_s flag is stored as "Y" and shown as the word "Да".
        EXPECT_EQ(first.grdBaseIssues().Model()->item(0, 3)->text(), u"Да"_s);
        // The bands above the column titles are a table widget of their own inside the grid. A
        // band's text sits in the first column it covers: the owner's details begin at column 0,
        // the credited securities at column 6.
        const QTableWidget *bands = first.grdOwners().findChild<QTableWidget *>(u"Bands"_s);
        ASSERT_TRUE(bands);
        EXPECT_EQ(bands->item(0, 0)->text(), u"Сведения о владельцах"_s);
        EXPECT_EQ(bands->item(0, 6)->text(), u"Начисленные бумаги"_s);
        first.resize(1100, 720);
        first.show();
        m_shots.SaveWithTitleBar(first, u"reestr_report"_s);
        const QString sheet = m_dir.filePath(u"owners.xlsx"_s);
        first.ExportOwners(sheet);
        // The title and the issuer's text are joined without a separator, since the issuer's text
        // brings its own leading blanks and dash. The result is trimmed because cellOf trims what
        // it reads.
        EXPECT_EQ(cellOf(sheet, u"A1"_s), QString(first.windowTitle() + first.IssuerText()).trimmed());
        const QString copy = m_dir.filePath(u"copy.zip"_s);
        first.CopyArchive(copy);
        QFile a(zip), b(copy);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // The copy must equal the stored archive byte for byte; an archive packed anew from the
        // same tables would not be enough.
        EXPECT_EQ(a.readAll(), b.readAll());
    }
    // Opened from the list: unpacked behind the viewer's box into its folder, which goes with
    // the window.
    int shown = 0;
    // The counter tells a window that was shown and checked from one that never appeared, in which
    // case the checks inside the handler would simply not run.
    test::WhenModalOfTypeShown<TReestrReportForm>([&shown](TReestrReportForm *form) {
        EXPECT_EQ(form->IssueCodes(), (QStringList{u"S1"_s, u"S2"_s}));
        ++shown;
        form->reject();
    });
    EXPECT_TRUE(ShowReestrReport(docId));
    EXPECT_EQ(shown, 1);
    // Checked after ShowReestrReport has returned, so the window is already closed; an empty
    // folder means that neither the unpacked tables nor the folder made for them was left behind.
    EXPECT_TRUE(QDir(ProgramTempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A received package of each viewed form, filed as a REPORT document, opened as the main
// window's "Открыть" opens it: the form's own view comes up over the unpacked tables.
TEST_P(ReportViewsOnDb, OpeningAReportDocumentShowsTheViewOfItsForm)
{
    const QDateTime day(QDate(2024, 3, 5), QTime(10, 0));
    // Zips a folder and files it under the given form code. The out_form value in the reports
    // table is what tells these documents apart when they are opened, so it must be the code of a
    // viewed form, for instance "IS401".
    const auto file = [this](const QString &form, const QString &folder) {
        const QString zip = m_dir.filePath(form + u".zip"_s);
        const QDir dir(folder);
        QStringList files;
        for (const QString &entry : dir.entryList(QDir::Files))
            files << dir.filePath(entry);
        EXPECT_EQ(ZipFiles(files, zip), 0);
        const int docId =
            storeDocument(TDocType::dtReport, form, QDateTime::currentDateTime(), zip, u"REPORT"_s);
        ExecSQLFmt(u"insert into reports (doc_id, out_form) values (:doc_id, :form)"_s,
                   {{u"doc_id"_s, docId}, {u"form"_s, form}});
        return docId;
    };
    const QString is401 = m_dir.filePath(u"pkg401"_s);
    QDir().mkpath(is401);
    writeTable(QDir(is401).filePath(u"hdsttds.dbf"_s),
               {u"depo_acc_c"_s, u"start_date@"_s, u"end_date@"_s},
               {{u"ДЕП-0042"_s, u"01.03.2024"_s, u"05.03.2024"_s}});
    writeTable(QDir(is401).filePath(u"sttds.dbf"_s),
               {u"rp_rest_id"_s, u"SECTION_CO"_s, u"SECURITY_C"_s, u"SECURITY_S"_s,
                u"STATE_REGI"_s, u"SEQ_AMO"_s},
               {{u"1"_s, u"00"_s, u"10"_s, u"Акции Б"_s, u"1-01-0001"_s, u"12"_s}});
    const QString is411 = m_dir.filePath(u"pkg411"_s);
    QDir().mkpath(is411);
    // The header table has the same fields in both packages, so it is copied. The IS401 package
    // must therefore be written first.
    QFile::copy(QDir(is401).filePath(u"hdsttds.dbf"_s), QDir(is411).filePath(u"hdsttds.dbf"_s));
    writeTable(QDir(is411).filePath(u"oprp.dbf"_s),
               {u"oprp_id"_s, u"SECTION_CO"_s, u"SECURITY_C"_s, u"STATE_REGI"_s, u"SECURITY_S"_s,
                u"ORDERS_TYP"_s, u"DEPO_OPER_"_s, u"BALANCE_TU"_s, u"CONTRAGENT"_s,
                u"CREATE_DAT"_s, u"CVIT_CONTR"_s, u"CVIT_CREAT"_s, u"SHORT_NAME"_s, u"ACC_D"_s,
                u"SORT_ORDER"_s},
               {{u"1"_s, u"00"_s, u"A1"_s, u"r1"_s, u"Акция"_s, u"10"_s, u"78"_s, u"25"_s,
                 u"П-6"_s, u"03.02.2024"_s, QString(), QString(), u"Банк"_s, QString(), u"1"_s}});
    const QString is4a1 = m_dir.filePath(u"pkg4a1"_s);
    QDir().mkpath(is4a1);
    writeTable(QDir(is4a1).filePath(u"GHKH_REPORT.dbf"_s),
               {u"issuer_nm"_s, u"st_reg_num"_s, u"face_value#"_s, u"nom_curr"_s, u"du_code"_s,
                u"du_name"_s, u"rest#"_s},
               {{u"ПАО Ромашка"_s, u"1-02-0001"_s, u"10"_s, u"RUB"_s, u"DU1"_s,
                 u"Управляющий 1"_s, u"100"_s}});
    struct Case
    {
        int docId;
        QString viewClass;
        QString shot;
    };
    // The packages are stored while this array is built, so the four documents are in the database
    // before the manager opens the first of them. The class names carry the namespace because Qt's
    // className() returns the qualified name.
    const Case cases[] = {
        {file(u"IS401"_s, is401), u"tarn::TfrmReportView"_s, u"open_is401"_s},
        {file(u"IS411"_s, is411), u"tarn::TfrmReportView"_s, u"open_is411"_s},
        {storeMs140(u"П-1"_s, u"11"_s, u"P1"_s, day, u"5"_s), u"tarn::TfrmReportView"_s,
         u"open_ms140"_s},
        {file(u"IS4A1"_s, is4a1), u"tarn::TfrmReportViewIS4A1"_s, u"open_is4a1"_s}};
    const QString db = GetParam() == test::TestDbKind::SQLite ? u"sqlite"_s : u"pg"_s;
    TDocManager manager({.Presenter = ShellDocPresenter()});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot.toStdString());
        QString seenClass;
        // Starts at -1 so that a window without any grid, which leaves it unchanged, can be told
        // from a grid with no rows, which gives 0. Both fail the check for more than zero.
        int seenRows = -1;
        // The view is modal: looked at and closed from within its own event loop.
        QTimer closer;
        // OpenReport blocks in the modal window's event loop, where the timer keeps ticking. The
        // timer is declared after the variables the handler writes to, so it is destroyed before
        // them.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // The viewer's box, while the package is taken out, is passed over.
            auto *view = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // While the package is being unpacked the active modal window is the progress window,
            // and between windows there is none. In both cases the handler returns and the next
            // tick, 20 ms later, looks again.
            if (!view || view == ProgressWindow())
                return;
            // Stopped before the window is resized and pictured, so that a tick delivered during
            // that work cannot enter the handler a second time.
            closer.stop();
            seenClass = QString::fromLatin1(view->metaObject()->className());
            // The largest row count among the grids is taken because the IS4A1 view has two and
            // its lower one is empty here, the package having no aggregate table.
            for (const TGroupedGrid *grid : view->findChildren<TGroupedGrid *>())
                seenRows = std::max(seenRows, grid->Model()->rowCount());
            view->resize(1100, 420);
            m_shots.SaveWithTitleBar(*view, c.shot + u'_' + db);
            view->reject();
        });
        closer.start(20);
        manager.OpenReport(c.docId, true, true, nullptr);
        EXPECT_EQ(seenClass, c.viewClass);
        EXPECT_GT(seenRows, 0);
    }
}

// A received report whose layout is missing, or is a layout of a foreign report program, still
// shows its tables: opened by double-click and by "Предварительный просмотр", and from the
// view's own button when the package of a viewed form lacks its print form.
TEST_P(ReportViewsOnDb, AReportWithoutARunnableLayoutShowsItsTables)
{
    const QString db = GetParam() == test::TestDbKind::SQLite ? u"sqlite"_s : u"pg"_s;
    QStringList shown;
    // The preview is modal: the next one shown is read and pictured from within its own event
    // loop, then closed.
    const auto expectPreview = [&](const QString &shot) {
        // The name is captured by value because the handler runs after expectPreview has returned,
        // when the argument may be gone. The rest is captured by reference and lives in the test's
        // body. The HTML is appended before the picture is saved, so the pictures are numbered
        // from 1.
        test::WhenModalOfTypeShown<TfrmCRPEPreview>([&, shot](TfrmCRPEPreview *form) {
            shown << form->Report().html;
            m_shots.SaveWithTitleBar(*form, u"no_layout_%1_%2_%3"_s.arg(shot).arg(shown.size())
                                                .arg(db));
            form->reject();
        });
    };
    // Files a package with one table of one row, under a form code that has no view of its own. An
    // empty layout means that no report.rpt is written at all, which is a different case from a
    // layout that cannot be run.
    const auto package = [this](const QString &form, const QString &value,
                                const QByteArray &layout) {
        const QString folder = m_dir.filePath(u"pkg-"_s + form);
        QDir().mkpath(folder);
        writeTable(QDir(folder).filePath(u"data.dbf"_s), {u"NAME"_s}, {{value}});
        if (!layout.isEmpty()) {
            // The file object lives just in this block, so it is flushed and closed before the
            // folder is listed and zipped.
            QFile file(QDir(folder).filePath(u"report.rpt"_s));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(layout);
        }
        const QString zip = m_dir.filePath(form + u".zip"_s);
        const QDir dir(folder);
        QStringList files;
        for (const QString &entry : dir.entryList(QDir::Files))
            files << dir.filePath(entry);
        EXPECT_EQ(ZipFiles(files, zip), 0);
        const int docId =
            storeDocument(TDocType::dtReport, form, QDateTime::currentDateTime(), zip, u"REPORT"_s);
        ExecSQLFmt(u"insert into reports (doc_id, out_form) values (:doc_id, :form)"_s,
                   {{u"doc_id"_s, docId}, {u"form"_s, form}});
        return docId;
    };
    // A layout made by another program: binary, with no template mark.
    static constexpr char kForeign[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0report";
    // The length is given explicitly because the data contains zero bytes, at which a conversion
    // from a C string would stop. One is subtracted to leave out the terminator that the compiler
    // adds to the literal.
    const QByteArray foreign(kForeign, sizeof kForeign - 1);
    TDocManager manager(
        {.Presenter = {.PreviewReport = &PreviewReport, .OpenFetched = &OpenFetchedFile}});
    for (const auto &[form, layout] : {std::pair{u"NOLAYOUT"_s, QByteArray()},
                                       std::pair{u"FOREIGN"_s, foreign}}) {
        SCOPED_TRACE(form.toStdString());
        const int docId = package(form, u"Значение-"_s + form, layout);
        // The two ways of opening share one list, and a handler serves a single preview, so it is
        // registered again before the second call. Exactly two entries then mean that both ways
        // opened a preview; the form's name inside the table's value shows that the tables are
        // those of this package.
        shown.clear();
        expectPreview(form);
        EXPECT_NO_THROW(manager.OpenReport(docId, true, true, nullptr));
        expectPreview(form);
        EXPECT_NO_THROW(manager.PrintDocument(docId, true, false));
        ASSERT_EQ(shown.size(), 2);
        for (const QString &html : shown)
            EXPECT_TRUE(html.contains(u"Значение-"_s + form)) << html.toStdString();
    }

    // The holdings view of a package without "sttds.rpt": its button shows the tables.
    const QString is401 = m_dir.filePath(u"pkg401"_s);
    QDir().mkpath(is401);
    writeTable(QDir(is401).filePath(u"hdsttds.dbf"_s),
               {u"depo_acc_c"_s, u"start_date@"_s, u"end_date@"_s},
               {{u"ДЕП-0042"_s, u"01.03.2024"_s, u"05.03.2024"_s}});
    writeTable(QDir(is401).filePath(u"sttds.dbf"_s),
               {u"rp_rest_id"_s, u"SECTION_CO"_s, u"SECURITY_C"_s, u"SECURITY_S"_s,
                u"STATE_REGI"_s, u"SEQ_AMO"_s},
               {{u"1"_s, u"00"_s, u"10"_s, u"Акции Б"_s, u"1-01-0001"_s, u"12"_s}});
    // The document id is 0 because this package was not filed in the database: the view and its
    // button have to manage with the folder alone.
    TfrmReportView view(0, is401);
    view.Prepare(TReportViewKind::Holdings);
    auto *button = view.findChild<QAbstractButton *>(u"btViewReport"_s);
    ASSERT_TRUE(button);
    shown.clear();
    expectPreview(u"sttds"_s);
    button->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(u"Акции Б"_s)) << shown[0].toStdString();

    // The trust managers' view of a package without "ghkh_report.rpt": the same, both tables.
    const QString is4a1 = m_dir.filePath(u"pkg4a1-nolayout"_s);
    QDir().mkpath(is4a1);
    const QStringList holdingFields = {u"issuer_nm"_s, u"st_reg_num"_s, u"face_value#"_s,
                                       u"nom_curr"_s,  u"du_code"_s,    u"du_name"_s,
                                       u"rest#"_s};
    writeTable(QDir(is4a1).filePath(u"GHKH_REPORT.dbf"_s), holdingFields,
               {{u"ПАО Ромашка"_s, u"1-02-0001"_s, u"10"_s, u"RUB"_s, u"DU1"_s,
                 u"Управляющий 1"_s, u"100"_s}});
    // The aggregate row has no manager, hence the two empty values. The securities' issuers differ
    // between the tables, so finding "Управляющий 1" and "ПАО Лютик" in one preview proves that
    // both tables were printed.
    writeTable(QDir(is4a1).filePath(u"GHKH_REPORT_AGR.dbf"_s), holdingFields,
               {{u"ПАО Лютик"_s, u"1-02-0002"_s, u"10"_s, u"RUB"_s, {}, {}, u"70"_s}});
    TfrmReportViewIS4A1 managers(is4a1);
    auto *managersButton = managers.findChild<QAbstractButton *>(u"btViewReport"_s);
    ASSERT_TRUE(managersButton);
    shown.clear();
    expectPreview(u"ghkh_report"_s);
    EXPECT_NO_THROW(managersButton->click());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(u"Управляющий 1"_s)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(u"ПАО Лютик"_s)) << shown[0].toStdString();
}

// A list of electronic documents GS100, as the depository writes it (its header, its period
// and its three parts, each listing documents by number and date), opened from the list: the
// preview, as the program opens it, heads every part and every column in words.
TEST_P(ReportViewsOnDb, AListOfElectronicDocumentsShowsItsThreePartsInWords)
{
    const QString db = GetParam() == test::TestDbKind::SQLite ? u"sqlite"_s : u"pg"_s;
    const QString folder = m_dir.filePath(u"gs100"_s);
    QDir().mkpath(folder);
    writeTable(QDir(folder).filePath(u"ReportH.dbf"_s),
               {u"OUT_FORM"_s, u"REPORT_ID#"_s, u"REG_NO"_s, u"REG_DATE@"_s, u"TREG_DATE"_s,
                u"MAKER_CODE"_s, u"RECIV_CODE"_s},
               {{u"GS100"_s, u"4711"_s, u"О-000321"_s, u"16.12.2026"_s, u"18:00:00"_s,
                 u"QVT000000000"_s, u"DEP000000001"_s}});
    writeTable(QDir(folder).filePath(u"ReportP.dbf"_s), {u"PERIODSTR"_s},
               {{u"Опись за период с 01.12.2026 00:00:00 по 16.12.2026 23:59:59"_s}});
    // The parts have two, one and two documents, and no number occurs twice, so a number found in
    // the preview can have come from one part alone. They are written as TABLE1.DBF to TABLE3.DBF.
    const QList<QStringList> parts[] = {
        {{u"10-1"_s, u"01.12.2026"_s}, {u"10-2"_s, u"02.12.2026"_s}},
        {{u"О-000123"_s, u"15.12.2026"_s}},
        {{u"И-7"_s, u"16.12.2026"_s}, {u"И-8"_s, u"16.12.2026"_s}},
    };
    for (int part = 0; part < 3; ++part)
        writeTable(QDir(folder).filePath(u"TABLE%1.DBF"_s.arg(part + 1)),
                   {u"DOC_NUM"_s, u"DOC_DATE@"_s}, parts[part]);
    const QString zip = m_dir.filePath(u"gs100.zip"_s);
    QStringList files;
    for (const QString &entry : QDir(folder).entryList(QDir::Files))
        files << QDir(folder).filePath(entry);
    ASSERT_EQ(ZipFiles(files, zip), 0);
    const int docId = storeDocument(TDocType::dtReport, u"О-000321"_s,
                                    QDateTime::currentDateTime(), zip, u"REPORT"_s);
    ExecSQLFmt(u"insert into reports (doc_id, out_form) values (:doc_id, 'GS100')"_s,
               {{u"doc_id"_s, docId}});

    QString html;
    QString title;
    test::WhenModalOfTypeShown<TfrmCRPEPreview>([&](TfrmCRPEPreview *form) {
        // What the test compares later is copied out while the preview is open. The second picture
        // is taken after the zoom button's click and a run of the event loop, so that the page has
        // been laid out at its new size.
        html = form->Report().html;
        title = form->windowTitle();
        EXPECT_TRUE(test::TShotFolder::HasContent(
            m_shots.SaveWithTitleBar(*form, u"gs100_three_parts_"_s + db)));
        // The whole page, its three parts below the header in view.
        auto *wholePage = form->findChild<QAbstractButton *>(u"ZoomToFitButton"_s);
        ASSERT_NE(wholePage, nullptr);
        wholePage->click();
        QApplication::processEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(
            m_shots.SaveWithTitleBar(*form, u"gs100_three_parts_page_"_s + db)));
        form->reject();
    });
    TDocManager manager(
        {.Presenter = {.PreviewReport = &PreviewReport, .OpenFetched = &OpenFetchedFile}});
    EXPECT_NO_THROW(manager.OpenReport(docId, true, true, nullptr));
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(title.contains(u"Опись электронных документов"_s)) << title.toStdString();
    for (int part = 1; part <= 3; ++part)
        EXPECT_TRUE(html.contains(u"<h3>Опись электронных документов, часть %1</h3>"_s.arg(part)))
            << part;
    // Exactly three of each heading: one for every part, and none for the header and period
    // tables. The loop after it checks, whatever the letter case, that no raw field name was left
    // as a column heading.
    EXPECT_EQ(html.count(u">Номер документа</th>"_s), 3);
    EXPECT_EQ(html.count(u">Дата документа</th>"_s), 3);
    for (const QString &name : {u"doc_num"_s, u"doc_date"_s, u"periodstr"_s, u"reg_no"_s})
        EXPECT_FALSE(html.contains(u">"_s + name + u"</th>"_s, Qt::CaseInsensitive))
            << name.toStdString();
    // One number from each part, taken from its last row, so a part cut short after its first
    // document would be noticed.
    for (const QString &number : {u"10-2"_s, u"О-000123"_s, u"И-8"_s})
        EXPECT_TRUE(html.contains(number)) << number.toStdString();
}

// Runs each TEST_P above once per database; the name function puts the kind of database into the
// test's name, so a failure shows which one it came from.
INSTANTIATE_TEST_SUITE_P(Db, ReportViewsOnDb,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
