/*
 * Shows the two tables of a report package in a modal dialog and exports them to spreadsheets. The
 * constructor opens both DBF files from the package folder, keeps them as members and loads each
 * into its grid; a table that cannot be opened leaves its member null. An export runs from a menu
 * item through miGrid1Click, which asks for a file name, to ExportGrid, which pairs a grid with
 * its table and hands both to WriteReportGridSpreadsheet. That function takes the columns from the
 * grid but the rows from the dataset, so the datasets must stay alive as long as the dialog can
 * export.
 */
#include "report_view_is4a1.h"

#include "report_save_dialog.h"
#include "report_tables.h"
#include "ui_report_view_is4a1.h"

#include <documents/manager/doc_manager_texts.h>
#include <documents/manager/report_package.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/dbf_export.h>
#include <platform/core/exceptions.h>
#include <platform/report/report_captions.h>
#include <shell/viewers/report_preview.h>
#include <ui/grid/grid_export.h>
#include <ui/grid/grouped_grid.h>

#include <QMenu>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void WriteReportGridSpreadsheet(const TGroupedGrid &grid, const TDbfDataSet *rows,
                                const QString &fileName, const QString &title)
{
    QList<TSpreadsheetColumn> columns;
    for (const TGroupedColumn &column : grid.Columns()) {
        // Hidden columns are dropped here, so du_code and du_name, which the lower grid hides, do
        // not reach its spreadsheet either.
        if (!column.Hidden)
            columns.append({column.FieldName, column.Caption, column.Width});
    }
    if (rows) {
        WriteDataSetSpreadsheet(*rows, columns, fileName, title);
    } else {
        // A table that could not be opened arrives as null; an empty dataset takes its place, so
        // the same writer still gets the columns and the title.
        const TMemoryDataSet empty;
        WriteDataSetSpreadsheet(empty, columns, fileName, title);
    }
}

// The grid placed to fill its panel.
static TGroupedGrid *is4a1Grid(QWidget *panel, const QString &name)
{
    // The panel owns both the grid and the layout, so the returned pointer must not be deleted and
    // is valid only while the panel lives.
    auto *grid = new TGroupedGrid(panel);
    grid->setObjectName(name);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return grid;
}

// The table opened when it is there and readable; null otherwise, without a message.
static std::unique_ptr<TDbfDataSet> is4a1Table(const QString &folder, const QString &name)
{
    // The lookup ignores case because a package may spell its file names in another case than the
    // constants here.
    const QString path = FindFileIgnoringCase(folder, name);
    if (path.isEmpty())
        return nullptr;
    try {
        return OpenDBFFile(path, TDbfCodePage::Windows1251);
    } catch (const Exception &) {
        return nullptr;
    }
}

TfrmReportViewIS4A1::TfrmReportViewIS4A1(const QString &folder, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmReportViewIS4A1>())
    , m_folder(folder)
    , m_upper(nullptr)
    , m_lower(nullptr)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    m_upper = is4a1Grid(ui->pnUpper, u"grdReportView"_s);
    m_lower = is4a1Grid(ui->pnLower, u"grdReportAgrView"_s);
    // The columns of both tables, headed as every window heads them.
    const auto columns = [](const QString &table, bool manager) {
        // The caption depends on the table as well as on the field, so the same field can be
        // headed differently in the two grids.
        const auto caption = [&table](const QString &field) {
            return ReportColumnCaption(table, field);
        };
        return QList<TGroupedColumn>{
            {u"issuer_nm"_s, caption(u"issuer_nm"_s), 200},
            {u"st_reg_num"_s, caption(u"st_reg_num"_s), 190},
            {u"face_value"_s, caption(u"face_value"_s), 130, false, true},
            {u"nom_curr"_s, caption(u"nom_curr"_s), 130},
            {u"du_code"_s, caption(u"du_code"_s), 150, false, false, {}, !manager},
            {u"du_name"_s, caption(u"du_name"_s), 200, false, false, {}, !manager},
            {u"rest"_s, caption(u"rest"_s), 110, true}};
    };
    // Columns, grouping and sorting are set before Load, so the rows arrive in a grid that is
    // already laid out.
    m_upper->SetColumns(columns(u"ghkh_report"_s, true));
    m_upper->SetGroupFields({u"st_reg_num"_s});
    m_upper->SetSortFields({u"st_reg_num"_s});
    m_lower->SetColumns(columns(u"ghkh_report_agr"_s, false));
    m_holdings = is4a1Table(folder, u"GHKH_REPORT.dbf"_s);
    if (m_holdings)
        m_upper->Load(*m_holdings);
    m_totals = is4a1Table(folder, u"GHKH_REPORT_AGR.dbf"_s);
    if (m_totals)
        m_lower->Load(*m_totals);
    m_lower->SetGroupPanelVisible(false);
    m_upper->FitColumns();
    m_lower->FitColumns();

    auto *menu = new QMenu(this);
    menu->setObjectName(u"pmnSaveToExcel"_s);
    for (const auto &item : {std::pair{u"miGrid1"_s, u"Остатки"_s},
                             std::pair{u"miGrid2"_s, u"Агрегир. данные"_s}}) {
        // The name is copied out of the loop's pair and captured by value, since the action fires
        // long after the loop has ended.
        const QString name = item.first;
        QAction *action = menu->addAction(item.second, this, [this, name] { miGrid1Click(name); });
        action->setObjectName(name);
    }
    ui->btGotoExcel->setMenu(menu);
    connect(ui->btViewReport, &QToolButton::clicked, this, [this] { viewReport(); });
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where the Ui class and TDbfDataSet are complete types; the header only declares
// them, and the unique_ptr members cannot delete incomplete types.
TfrmReportViewIS4A1::~TfrmReportViewIS4A1() = default;

void TfrmReportViewIS4A1::ExportGrid(const QString &itemName, const QString &fileName) const
{
    if (itemName == u"miGrid1"_s)
        WriteReportGridSpreadsheet(*m_upper, m_holdings.get(), fileName, windowTitle());
    else
        WriteReportGridSpreadsheet(*m_lower, m_totals.get(), fileName,
                                   ui->lbReportAgrView->text());
}

// Serves both menu items: itemName tells them apart, and an empty file name from the dialog ends
// the export without writing.
void TfrmReportViewIS4A1::miGrid1Click(const QString &itemName)
{
    const QString name =
        AskReportSaveName(this, u"Файлы Excel(*.xlsx)"_s, u"xlsx"_s, windowTitle());
    if (!name.isEmpty())
        ExportGrid(itemName, name);
}

void TfrmReportViewIS4A1::viewReport()
{
    // Without its print form the package's tables are shown.
    PreviewReport(ReportLayoutFile(m_folder, u"ghkh_report.rpt"_s),
                  u"Отчет об исполнении/неисполнении поручения депо"_s,
                  QString::fromUtf16(kReportExportWarning));
}

void ShowReportViewIS4A1(int docId, const QString &folder)
{
    Q_UNUSED(docId);
    TfrmReportViewIS4A1 view(folder);
    view.exec();
}

} // namespace tarn
