/*
 * Shows a received report package as a grouped grid over a working table built in a private
 * folder. Prepare copies the package, has the table built for the kind, then sets the columns and
 * applies the stored layout or the defaults; only that last step loads rows into the grid.
 * Transfers also use the database: FillMS140 finds stored packages, unpacks them and rebuilds the
 * table, on opening and again when the check box is clicked. Closing goes through done, which
 * writes the layout once.
 */
#include "report_view.h"

#include "report_save_dialog.h"
#include "report_tables.h"
#include "report_view_is4a1.h"
#include "ui_report_view.h"

#include <documents/manager/doc_manager_texts.h>
#include <documents/manager/report_package.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/settings/window_position_store.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/report/report_captions.h>
#include <shell/viewers/file_viewer.h>
#include <shell/viewers/report_preview.h>
#include <ui/forms/window_geometry.h>
#include <ui/grid/grid_export.h>
#include <ui/grid/grouped_grid.h>

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The colours an operations report starts with, $BBGGRR.
static constexpr int kDefaultColorPositive = 0xAFBBFE;
static constexpr int kDefaultColorNegative = 0xFFD5D4;
// White with red one lower, the same value ReportColorToTColor gives for white, so the default
// passes through saving and loading unchanged.
static constexpr int kDefaultColorRest = 0xFFFFFE;

int ReportColorToTColor(const QColor &color)
{
    // Red takes the low byte and blue the high one: red 254, green 187, blue 175 give 0xAFBBFE.
    // Alpha is dropped.
    const int value = color.red() | (color.green() << 8) | (color.blue() << 16);
    // Pure white is the layout file's "no colour": a chosen white is kept a shade off.
    return value == 0xFFFFFF ? 0xFFFFFE : value;
}

QColor ReportColorFromTColor(int value)
{
    // The masks drop bits above the 24 used, so any stored number gives a valid colour: 0xFFFFFE
    // becomes red 254, green 255, blue 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

TfrmReportView::TfrmReportView(int docId, const QString &folder, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmReportView>())
    , m_colorsMenu(new QMenu(this))
    , m_grid(nullptr)
    , m_docId(docId)
    , m_packageFolder(folder)
    , m_work(QDir(ProgramTempDir()).filePath(u"repview-XXXXXX"_s))
    , m_colorPositive(ReportColorFromTColor(kDefaultColorPositive))
    , m_colorNegative(ReportColorFromTColor(kDefaultColorNegative))
    , m_colorRest(ReportColorFromTColor(kDefaultColorRest))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // Everything later writes into this folder, so the window is not built without it.
    // QTemporaryDir deletes the folder with the window.
    if (!m_work.isValid())
        throw EFileError(u"Не удалось создать папку отчета: %1"_s.arg(m_work.errorString()));
    m_grid = new TGroupedGrid(ui->pnGrid);
    m_grid->setObjectName(u"grdReportView"_s);
    auto *gridLayout = new QVBoxLayout(ui->pnGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(m_grid);
    // The grid asks for colours through this, so new colours show without a new callback; it is a
    // child of the window and does not outlive it.
    m_grid->SetRowColor([this](const TDataSet &row) { return rowColor(row); });

    m_colorsMenu->setObjectName(u"pmColors"_s);
    // The order is the item number used by chooseColor, SetColor and updateColorIcons: 0 positive,
    // 1 negative, 2 rest.
    const QStringList items{u"Положительное количество"_s, u"Отрицательное количество"_s,
                            u"Вх./исх. остаток"_s};
    for (int i = 0; i < items.size(); ++i) {
        QAction *action = m_colorsMenu->addAction(items[i], this, [this, i] { chooseColor(i); });
        action->setObjectName(u"N%1"_s.arg(i + 1));
    }
    ui->btChangeColor->setMenu(m_colorsMenu);
    // Hidden for every kind here; setupColumns shows both again for transfers.
    ui->btnGotoDbf->hide();
    ui->toolAllRepotrsForDay->hide();

    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btGotoExcel, &QToolButton::clicked, this, [this] {
        const QString name =
            AskReportSaveName(this, u"Файлы Excel(*.xlsx)"_s, u"xlsx"_s, windowTitle());
        if (!name.isEmpty())
            ExportToExcel(name);
    });
    connect(ui->btnGotoDbf, &QToolButton::clicked, this, [this] {
        const QString name =
            AskReportSaveName(this, u"Файлы Dbf(*.dbf)"_s, u"dbf"_s, windowTitle());
        if (!name.isEmpty())
            ExportToDbf(name);
    });
    connect(ui->btSetDefault, &QToolButton::clicked, this, [this] { SetDefaults(true); });
    connect(ui->btViewReport, &QToolButton::clicked, this, [this] { viewReport(); });
    // clicked comes from the user only. setChecked in code does not raise it, which is why Prepare
    // and SetAllReportsForDay call FillMS140 themselves.
    connect(ui->cbAllReportsForDay, &QCheckBox::clicked, this, [this] { FillMS140(); });
}

TfrmReportView::~TfrmReportView()
{
    // The table is closed while its folder still exists. The members keep the same order, since
    // m_table is declared after m_work and so is destroyed before it.
    m_table.reset();
}

QString TfrmReportView::layoutSection() const
{
    // Each kind keeps its own layout; transfers, for example, use "TfrmReportView2".
    return u"TfrmReportView%1"_s.arg(int(m_kind));
}

// Meant to be called once per window: QFile::copy does not overwrite, so copying the same package
// into the work folder again ends in EFileError.
void TfrmReportView::Prepare(TReportViewKind kind)
{
    // Set before anything else, because the columns, the defaults, the row colours and the layout
    // section all depend on it.
    m_kind = kind;
    // The package's own files stay as they were: the view works on its copy.
    const QDir package(m_packageFolder);
    for (const QString &entry : package.entryList(QDir::Files)) {
        if (!QFile::copy(package.filePath(entry), QDir(m_work.path()).filePath(entry)))
            throw EFileError(u"Не удалось скопировать файл отчета %1"_s.arg(entry));
    }
    const QString work = m_work.path();
    if (kind != TReportViewKind::SessionTransfers) {
        const QString title = AccountReportTitle(work, kind == TReportViewKind::Holdings);
        if (!title.isEmpty())
            setWindowTitle(title);
    }
    switch (kind) {
    case TReportViewKind::Holdings:
        BuildHoldingsTable(work);
        openWorkTable();
        break;
    case TReportViewKind::Operations:
        BuildOperationsTable(work);
        openWorkTable();
        break;
    case TReportViewKind::SessionTransfers: {
        const QString header = FindFileIgnoringCase(work, u"reporth.dbf"_s);
        if (header.isEmpty())
            throw EFileError(u"В пакете отчета нет таблицы reporth.dbf"_s);
        TDbfReader reader(header);
        reader.SetCodePage(TDbfCodePage::Windows1251);
        // Only the first record is read. Its participant, maker and day become the conditions of
        // the query in FillMS140.
        if (reader.Next()) {
            m_personCode = reader.Value(u"person_cod"_s).toString().trimmed();
            m_makerCode = reader.Value(u"maker_code"_s).toString().trimmed();
            // The field may come as a date or as text. From text only the first ten characters
            // count: "05.03.2024 10:15:00" gives 5 March 2024.
            const QVariant regDate = reader.Value(u"Reg_Date"_s);
            m_regDate = regDate.typeId() == QMetaType::QString
                            ? QDate::fromString(regDate.toString().left(10), u"dd.MM.yyyy"_s)
                            : regDate.toDate();
        }
        const TTARNParamStore *settings = SettingsStore();
        // Set before FillMS140, which reads the box to choose between one report and the whole
        // day. Without a settings store the box stays clear.
        ui->cbAllReportsForDay->setChecked(settings &&
                                           settings->GetBool(u"ShowAllMS140ForDay"_s));
        FillMS140();
        break;
    }
    }
    // The columns come after the table, so FillMS140 above finds none and skips its reload;
    // restoreLayout then loads the rows once.
    setupColumns();
    restoreLayout();
}

void TfrmReportView::setupColumns()
{
    QList<TGroupedColumn> columns;
    // A column of the package's table, headed as every window heads it.
    const auto add = [&columns](const QString &table, const QString &field, int width,
                                bool numeric = false) {
        columns.append({field, ReportColumnCaption(table, field), width, false, numeric,
                        QString(), false});
    };
    // A column the view adds to the package's rows.
    const auto own = [&columns](const QString &field, const QString &caption, int width,
                                bool hidden = false) {
        // The value add fills from numeric is filled from hidden here, so the two hidden columns,
        // SORT_ORDER and report_id, are treated as numeric columns are.
        columns.append({field, caption, width, false, hidden, QString(), hidden});
    };
    // rowColor colours operations only, so the other kinds have no use for the colour menu.
    ui->btChangeColor->setVisible(m_kind == TReportViewKind::Operations);
    switch (m_kind) {
    case TReportViewKind::Holdings: {
        const QString table = u"sttds"_s;
        add(table, u"SECTION_CO"_s, 140);
        add(table, u"SECURITY_C"_s, 120);
        add(table, u"SECURITY_S"_s, 180);
        add(table, u"STATE_REGI"_s, 150);
        add(table, u"SEQ_AMO"_s, 110, true);
        break;
    }
    case TReportViewKind::Operations: {
        const QString table = u"oprp"_s;
        add(table, u"SECTION_CO"_s, 140);
        add(table, u"SECURITY_C"_s, 110);
        add(table, u"STATE_REGI"_s, 130);
        add(table, u"SECURITY_S"_s, 150);
        own(u"BASE_ON"_s, u"Основание(дата и № поручения)"_s, 200);
        add(table, u"ORDERS_TYP"_s, 90);
        add(table, u"DEPO_OPER_"_s, 100);
        add(table, u"OPERDAY"_s, 120);
        add(table, u"REGISTR_DA"_s, 120);
        add(table, u"BALANCE_TU"_s, 100, true);
        add(table, u"CORR_ACC_C"_s, 120);
        add(table, u"CORR_SECT_"_s, 120);
        // The counterparty's short name, marked when it is a trust manager's.
        own(u"SNAME"_s, ReportColumnCaption(table, u"SHORT_NAME"_s), 150);
        add(table, u"DEPOS_NAME"_s, 150);
        own(u"SORT_ORDER"_s, QString(), 40, true);
        break;
    }
    case TReportViewKind::SessionTransfers: {
        ui->toolAllRepotrsForDay->show();
        ui->btnGotoDbf->show();
        const QString table = u"clirtr"_s;
        add(table, u"depo_acc_c"_s, 110);
        add(table, u"deponent_c"_s, 100);
        add(table, u"deponent_s"_s, 150);
        add(table, u"SECTION_CO"_s, 130);
        add(table, u"SECT_type_"_s, 130);
        add(table, u"SECURITY_C"_s, 110);
        add(table, u"ISS_SHORT_"_s, 150);
        add(table, u"STATE_REGI"_s, 150);
        add(table, u"SEQ_AMO"_s, 100, true);
        own(u"REP_NO"_s, u"Рег.номер отчета"_s, 110);
        // Which package's print form "Показать отчет" opens for the row.
        own(u"report_id"_s, QString(), 40, true);
        break;
    }
    }
    m_grid->SetColumns(columns);
}

// Takes the saved layout if there is one, else the defaults. Either way the rows are loaded
// exactly once.
void TfrmReportView::restoreLayout()
{
    bool restored = false;
    try {
        auto store = TINIParamStore::Create<TWindowPositionStore>(layoutSection());
        store->Load();
        if (ApplyStoredGeometry(*this, *store)) {
            const auto color = [&store](const QString &key, int fallback) {
                // A missing or non-numeric value falls back to that colour's default, without
                // giving up the rest of the layout.
                bool ok = false;
                const int value = store->GetStr(key).toInt(&ok);
                return ReportColorFromTColor(ok ? value : fallback);
            };
            m_colorPositive = color(u"ColorPositive"_s, kDefaultColorPositive);
            m_colorNegative = color(u"ColorNegative"_s, kDefaultColorNegative);
            m_colorRest = color(u"ColorRest"_s, kDefaultColorRest);
            m_grid->RestoreLayout(*store);
            // Follows RestoreLayout, because the restored grouping decides whether the quantities
            // are summed.
            applySums();
            // Set last: an exception halfway leaves it false, and SetDefaults then replaces
            // whatever was partly applied.
            restored = true;
        }
    } catch (const Exception &) {
        // A damaged layout file only leaves the window as designed.
    }
    // Outside the try block, so an error while loading the report's rows reaches the caller
    // instead of passing for a damaged layout.
    if (restored)
        reload();
    else
        SetDefaults(false);
    updateColorIcons();
}

void TfrmReportView::SetDefaults(bool ask)
{
    if (ask && !AskYes(u"Установить настройки по умолчанию ?"_s, this))
        return;
    // Starting from fresh columns discards changed widths and order before the kind's grouping and
    // sorting are set.
    setupColumns();
    switch (m_kind) {
    case TReportViewKind::Holdings:
        m_grid->SetSortFields({u"SECTION_CO"_s, u"SECURITY_C"_s});
        m_grid->SetGroupFields({u"SECTION_CO"_s});
        break;
    case TReportViewKind::Operations:
        m_colorPositive = ReportColorFromTColor(kDefaultColorPositive);
        m_colorNegative = ReportColorFromTColor(kDefaultColorNegative);
        m_colorRest = ReportColorFromTColor(kDefaultColorRest);
        m_grid->SetGroupFields({u"SECTION_CO"_s});
        // SORT_ORDER is a hidden column; it orders the operations of one security within its
        // section.
        m_grid->SetSortFields({u"SECTION_CO"_s, u"SECURITY_C"_s, u"SORT_ORDER"_s});
        break;
    case TReportViewKind::SessionTransfers:
        m_grid->SetGroupFields({});
        m_grid->SetSortFields({});
        break;
    }
    // The order matters: the sums depend on the grouping just set, reload shows the result, and
    // the columns are fitted once the rows are there.
    applySums();
    reload();
    m_grid->FitColumns();
    updateColorIcons();
}

// A quantity adds up only over rows of one security: the holdings' balances are summed under
// a grouping by a column of the security, and never over the whole report.
void TfrmReportView::applySums()
{
    static const QStringList securityFields{u"SECURITY_C"_s, u"SECURITY_S"_s, u"STATE_REGI"_s};
    const QStringList &groups = m_grid->GroupFields();
    // Grouping holdings by SECURITY_C turns the sums on; the default grouping by SECTION_CO alone
    // keeps them off, since a section can hold different securities.
    const bool bySecurity =
        m_kind == TReportViewKind::Holdings &&
        std::any_of(groups.begin(), groups.end(), [](const QString &field) {
            return securityFields.contains(field, Qt::CaseInsensitive);
        });
    QList<TGroupedColumn> columns = m_grid->Columns();
    bool changed = false;
    for (TGroupedColumn &column : columns) {
        // Only a differing flag counts as a change, so the grid's columns are not set again when
        // the sums already stand right.
        if (column.FieldName == u"SEQ_AMO"_s && column.Summed != bySecurity) {
            column.Summed = bySecurity;
            changed = true;
        }
    }
    if (changed)
        m_grid->SetColumns(columns);
    // The grid's footer would add up every security of the report.
    m_grid->Footer()->hide();
}

void TfrmReportView::openWorkTable()
{
    // Only opens the table; the grid shows it after reload. The path is the same rep.dbf the build
    // functions write.
    m_table = OpenDBFFile(QDir(m_work.path()).filePath(QString::fromUtf16(kReportWorkTable)),
                          TDbfCodePage::Windows1251);
    if (!m_table)
        throw EFileError(u"Не удалось открыть рабочую таблицу отчета"_s);
}

// The quantities stand right, summed or not, in the group rows and the rows below them.
static void rvAlignQuantities(QStandardItem &parent, int column)
{
    for (int row = 0; row < parent.rowCount(); ++row) {
        if (QStandardItem *item = parent.child(row, column))
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // In the item model the rows below a group hang on its first item, so the descent goes
        // through column 0 whichever column is aligned.
        if (QStandardItem *first = parent.child(row, 0))
            rvAlignQuantities(*first, column);
    }
}

void TfrmReportView::reload()
{
    // Without an open table, as after a failed rebuild in FillMS140, the call does nothing.
    if (!m_table)
        return;
    m_grid->Load(*m_table);
    const QList<TGroupedColumn> &columns = m_grid->Columns();
    for (int c = 0; c < columns.size(); ++c) {
        // The alignment belongs to the model's items, so it is applied after every Load.
        // Operations have no SEQ_AMO column and are left as loaded.
        if (columns[c].FieldName == u"SEQ_AMO"_s)
            rvAlignQuantities(*m_grid->Model()->invisibleRootItem(), c);
    }
}

QColor TfrmReportView::rowColor(const TDataSet &row) const
{
    if (m_kind != TReportViewKind::Operations)
        return {};
    const TField *operation = row.FindField(u"DEPO_OPER_"_s);
    // Checked before the sign, because a balance row may carry a quantity too. The text ". ост"
    // matches both "Вх. остаток" and "Исх. остаток".
    if (operation && operation->AsString().contains(u". ост"_s))
        return m_colorRest;
    const TField *balance = row.FindField(u"BALANCE_TU"_s);
    // The sign is judged from the text, without conversion: "-15" is negative, "15" and "0" are
    // positive, and an empty or other text leaves the row uncoloured.
    const QString text = balance ? balance->AsString().trimmed() : QString();
    if (text.startsWith(u'-'))
        return m_colorNegative;
    if (!text.isEmpty() && text.front().isDigit())
        return m_colorPositive;
    return {};
}

void TfrmReportView::SetColor(int item, const QColor &color)
{
    // The trip through the stored form turns a chosen white into its kept shade at once, so the
    // window shows the same colour now and after reopening.
    const QColor kept = ReportColorFromTColor(ReportColorToTColor(color));
    (item == 0 ? m_colorPositive : item == 1 ? m_colorNegative : m_colorRest) = kept;
    updateColorIcons();
    reload();
}

void TfrmReportView::chooseColor(int item)
{
    const QColor current = item == 0 ? m_colorPositive : item == 1 ? m_colorNegative : m_colorRest;
    const QColor chosen = QColorDialog::getColor(current, this);
    // A cancelled dialog returns an invalid colour, and the old one stays.
    if (chosen.isValid())
        SetColor(item, chosen);
}

void TfrmReportView::updateColorIcons()
{
    const QList<QAction *> actions = m_colorsMenu->actions();
    const QColor colors[] = {m_colorPositive, m_colorNegative, m_colorRest};
    for (int i = 0; i < actions.size() && i < 3; ++i) {
        // The 16 by 16 square leaves one transparent pixel at the right and bottom edges.
        QPixmap picture(17, 17);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.fillRect(0, 0, 16, 16, colors[i]);
        // The painter has to finish before the pixmap is handed to the icon.
        painter.end();
        actions[i]->setIcon(QIcon(picture));
    }
}

void TfrmReportView::SetAllReportsForDay(bool all)
{
    ui->cbAllReportsForDay->setChecked(all);
    FillMS140();
}

bool TfrmReportView::AllReportsForDay() const
{
    return ui->cbAllReportsForDay->isChecked();
}

// Rebuilds the working table from the stored packages. It needs the codes and the day Prepare has
// read, and can be repeated while the window is open.
void TfrmReportView::FillMS140()
{
    const QString work = m_work.path();
    // Taken from the original package, this table serves as the template for the fields; the rows
    // come from the packages the query finds.
    const QString own = FindFileIgnoringCase(m_packageFolder, u"clirtr.dbf"_s);
    if (own.isEmpty())
        throw EFileError(u"В пакете отчета нет таблицы clirtr.dbf"_s);
    // One statement for both databases: every value bound, the day a range of stored times, a
    // document range that is this report alone or every document.
    const bool all = ui->cbAllReportsForDay->isChecked();
    // The two lists run in step: fileIds[i] is the stored file of packages[i].
    QList<TTransferPackage> packages;
    QList<qint64> fileIds;
    {
        // The block ends the query before the packages are unpacked.
        TQuerySlot slot;
        // Each report number and document number give one row, with the highest file_id when
        // several files are stored. The day is half open: for 5 March, from 5 March up to but not
        // including 6 March. A single report must match the participant, maker and day as well.
        TQVTQuery &query = slot.Open(
            u"select max(df.file_id) as file_id, r.report_id, d.doc_num "
            "from (reports r inner join doc_file df on r.doc_id = df.doc_id) "
            "inner join documents d on r.doc_id = d.doc_id "
            "where df.relation_type = 'REPORT' and r.doc_id between :doc_from and :doc_to "
            "and r.person_code = :person_code and r.maker_code = :maker_code "
            "and d.doc_date >= :day_from and d.doc_date < :day_to and r.out_form = 'MS140' "
            "group by r.report_id, d.doc_num order by r.report_id"_s,
            {{u"doc_from"_s, all ? std::numeric_limits<int>::min() : m_docId},
             {u"doc_to"_s, all ? std::numeric_limits<int>::max() : m_docId},
             {u"person_code"_s, m_personCode},
             {u"maker_code"_s, m_makerCode},
             // Bound as dates: the stored times of the day compare between them on both kinds.
             {u"day_from"_s, m_regDate},
             {u"day_to"_s, m_regDate.addDays(1)}});
        for (; !query.Eof(); query.Next()) {
            fileIds << query.FieldByName(u"file_id"_s).AsLargeInt();
            packages.append({QString(), query.FieldByName(u"doc_num"_s).AsString()});
        }
    }
    for (int i = 0; i < packages.size(); ++i) {
        const QString target = QDir(work).filePath(u"ms140-%1"_s.arg(i));
        // Clears what an earlier call may have left if it threw before its own clean-up.
        QDir(target).removeRecursively();
        UnpackStoredReport(fileIds[i], work, target);
        packages[i].ClirtrFile = FindFileIgnoringCase(target, u"clirtr.dbf"_s);
        if (packages[i].ClirtrFile.isEmpty())
            throw EFileError(u"В пакете отчета %1 нет таблицы clirtr.dbf"_s.arg(packages[i].RepNo));
    }
    // The table is closed before rep.dbf is written anew. A failure in the query or the unpacking
    // comes earlier and leaves the old table open and on screen.
    m_table.reset();
    BuildTransfersTable(work, own, packages);
    // The rows are now in rep.dbf, so the unpacked folders are no longer needed.
    for (int i = 0; i < packages.size(); ++i)
        QDir(QDir(work).filePath(u"ms140-%1"_s.arg(i))).removeRecursively();
    openWorkTable();
    // During Prepare there are no columns yet, and the first load is left to restoreLayout.
    if (m_grid->Columns().size() > 0)
        reload();
}

void TfrmReportView::ExportToExcel(const QString &fileName) const
{
    WriteReportGridSpreadsheet(*m_grid, m_table.get(), fileName, windowTitle());
}

void TfrmReportView::ExportToDbf(const QString &fileName) const
{
    // The file is made from rep.dbf, not from the grid, so grouping and sorting on screen do not
    // affect it. Transfers drop the REP_NO field that was added for the view.
    ExportReportTable(m_work.path(), fileName, m_kind == TReportViewKind::SessionTransfers);
}

void TfrmReportView::viewReport()
{
    const QString title = u"Отчет об исполнении/неисполнении поручения депо"_s;
    const QString warning = QString::fromUtf16(kReportExportWarning);
    if (m_kind != TReportViewKind::SessionTransfers) {
        const QString name = m_kind == TReportViewKind::Holdings ? u"sttds.rpt"_s : u"oprp.rpt"_s;
        // Without its print form the package's tables are shown.
        PreviewReport(ReportLayoutFile(m_work.path(), name), title, warning);
        return;
    }
    // The print form of the package the current row came from.
    const QModelIndex current = m_grid->View()->currentIndex();
    // With no current row there is no package to choose, and nothing opens.
    if (!current.isValid())
        return;
    // setupColumns puts report_id last, at index 10 of the 11 transfer columns. A column added
    // after it would be read here in its place.
    const int column = int(m_grid->Columns().size()) - 1;
    const QString reportId = current.siblingAtColumn(column).data().toString();
    if (!reportId.isEmpty())
        ShowMS140Report(reportId);
}

void TfrmReportView::ShowMS140Report(const QString &reportId)
{
    // The number comes from a received table: only a whole number is looked up, bound.
    bool ok = false;
    const qint64 id = reportId.trimmed().toLongLong(&ok);
    if (!ok)
        throw EInfoException(u"Неверный номер отчета «%1»"_s.arg(reportId));
    qint64 fileId = 0;
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select max(df.file_id) as file_id from reports r inner join doc_file df "
            "on r.doc_id = df.doc_id where df.relation_type = 'REPORT' "
            "and r.report_id = :report_id"_s,
            {{u"report_id"_s, id}});
        // max without grouping returns one row even when nothing matches, so an unknown report
        // shows up as a null file_id rather than as Eof.
        if (query.Eof() || query.FieldByName(u"file_id"_s).IsNull())
            throw EInfoException(u"Не найден пакет отчета %1"_s.arg(id));
        fileId = query.FieldByName(u"file_id"_s).AsLargeInt();
    }
    // Taken out and unpacked behind the viewer's box, into its folder.
    OpenFetchedFile(
        [fileId](const QString &folder, const std::function<bool()> &cancelled) {
            // The path returned here is the one the second function receives. fileId is captured
            // by value, so the work does not depend on this method's locals.
            const QString target = QDir(folder).filePath(u"print"_s);
            UnpackStoredReport(fileId, folder, target, cancelled);
            return target;
        },
        [](const QString &target) {
            // Without its print form the package's tables are shown.
            PreviewReport(ReportLayoutFile(target, u"clirtr.rpt"_s),
                          u"Отчет об исполнении/неисполнении поручения депо"_s,
                          QString::fromUtf16(kReportExportWarning));
        });
}

void TfrmReportView::SaveLayout() const
{
    try {
        auto store = TINIParamStore::Create<TWindowPositionStore>(layoutSection());
        store->Load();
        StoreGeometry(*this, *store);
        m_grid->SaveLayout(*store);
        // restoreLayout reads these numbers back with toInt; pure white cannot occur among them.
        store->SetInt(u"ColorPositive"_s, ReportColorToTColor(m_colorPositive));
        store->SetInt(u"ColorNegative"_s, ReportColorToTColor(m_colorNegative));
        store->SetInt(u"ColorRest"_s, ReportColorToTColor(m_colorRest));
        store->Save();
    } catch (const Exception &) {
        // The layout only helps: an unwritable file keeps the window from nothing.
    }
    if (m_kind == TReportViewKind::SessionTransfers) {
        // This choice goes to the program's settings, not to the window's layout, and Prepare
        // reads it at the next opening. It is saved even if the layout could not be written.
        if (TTARNParamStore *settings = SettingsStore())
            settings->SetBool(u"ShowAllMS140ForDay"_s, ui->cbAllReportsForDay->isChecked());
    }
}

void TfrmReportView::done(int result)
{
    // QDialog brings accept, reject and the window's close button here. The layout is saved before
    // the window is hidden, and the flag keeps a repeated call from writing it again.
    if (!m_layoutSaved) {
        SaveLayout();
        m_layoutSaved = true;
    }
    QDialog::done(result);
}

void ShowReportView(int docId, const QString &folder, int kind)
{
    // Checked before the cast, so TReportViewKind holds only its three named values.
    if (kind < 0 || kind > 2)
        throw EArgumentError(u"Неизвестный вид отчета: %1"_s.arg(kind));
    TfrmReportView view(docId, folder);
    view.Prepare(TReportViewKind(kind));
    // Blocks until the window closes; the view and its private folder go when the function
    // returns.
    view.exec();
}

} // namespace tarn
