#include "select_code_form.h"

#include "code_edit_columns.h"
#include "query_proxy.h"
#include "ui_select_code_form.h"

#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/widgets/ui_support/button_glyph.h>
#include <ui/forms/window_geometry.h>
#include <ui/grid/column_fit.h>

#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The rows whose texts size the columns: a sample, so that a long directory is not walked.
static constexpr int kSampleRows = 50;

static TLookupDirectoryInfo &lookupDirectoryInfo()
{
    static TLookupDirectoryInfo info;
    return info;
}

TLookupDirectoryInfo SetLookupDirectoryInfo(TLookupDirectoryInfo info)
{
    return std::exchange(lookupDirectoryInfo(), std::move(info));
}

// The table a lookup reads: the first name after "from", in lower case.
static QString selectCodeTableOf(const QString &sql)
{
    static const QRegularExpression from(u"\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*)"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = from.match(sql);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

Tfrm_SelectCode::Tfrm_SelectCode(TQueryProxy &lookup, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tfrm_SelectCode>())
    , m_emptyNote(new QLabel(this))
    , m_lookup(lookup)
{
    ui->setupUi(this);
    m_emptyNote->setObjectName(u"lbEmpty"_s);
    m_emptyNote->setWordWrap(true);
    m_emptyNote->setContentsMargins(4, 4, 4, 4);
    m_emptyNote->hide();
    ui->layMain->insertWidget(ui->layMain->indexOf(ui->grdCodes) + 1, m_emptyNote);
    ui->grdCodes->horizontalHeader()->setSectionsMovable(false);
    ui->grdCodes->horizontalHeader()->setSectionsClickable(true);
    ui->grdCodes->SetBitmapsInLocalMenu(true);
    ui->grdCodes->SetDataSet(&lookup.DataSet());
    ui->pnFilter->SetGrid(ui->grdCodes);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->grdCodes, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(ui->grdCodes->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &Tfrm_SelectCode::SortByColumn);
}

Tfrm_SelectCode::~Tfrm_SelectCode() = default;

TDataSet &Tfrm_SelectCode::dataSet() const
{
    return m_lookup.DataSet();
}

void Tfrm_SelectCode::SetColumns(const TCodeEditColumns &columns)
{
    TFiltereddxDBGrid *grid = ui->grdCodes;
    m_widths.clear();
    int index = 0;
    QStringList placed;
    for (const TCodeEditColumn &column : columns) {
        const int at = grid->ColumnOfField(column.FieldName());
        // A field named twice (a code that is its own name, shown or unseen) is one column,
        // placed and sized by its first naming.
        if (at < 0 || placed.contains(column.FieldName(), Qt::CaseInsensitive))
            continue;
        placed << column.FieldName();
        TGridColumn gridColumn = grid->Column(at);
        gridColumn.Caption = column.Caption();
        gridColumn.Visible = column.Visible();
        gridColumn.Index = index++;
        if (column.Width() > 0)
            gridColumn.Width = column.Width();
        grid->SetColumn(gridColumn);
        m_widths.emplace_back(column.FieldName(), column.Width());
    }
    // Fields of the lookup the edit does not name (a "select *") stay out of sight, unless it
    // names none of them: then the lookup's own columns are better than a grid without any.
    for (int i = index; index > 0 && i < grid->ColumnCount(); ++i) {
        TGridColumn other = grid->Column(i);
        other.Visible = false;
        grid->SetColumn(other);
    }
    ui->pnFilter->RebuildEdits();
}

// The visible columns the lookup names, each with the width it asks for (see applyColumnWidths)
// and whether it is the name, which takes what the others leave: the column with the largest
// share. Shares adding up to more than the whole are scaled down to it, so that the asking
// alone never pushes a column out of sight.
std::vector<Tfrm_SelectCode::TColumnFit> Tfrm_SelectCode::columnFits(int usable) const
{
    TFiltereddxDBGrid *grid = ui->grdCodes;
    std::vector<TColumnFit> fits;
    int shares = 0;
    for (const auto &[fieldName, width] : m_widths) {
        const int at = grid->ColumnOfField(fieldName);
        if (at < 0 || !grid->Column(at).Visible)
            continue;
        shares += width < 0 ? -width : 0;
        fits.push_back({at, width, false});
    }
    int name = -1;
    int nameShare = 0;
    for (int i = 0; i < int(fits.size()); ++i) {
        TColumnFit &fit = fits[size_t(i)];
        if (fit.width < nameShare) {
            nameShare = fit.width;
            name = i;
        }
        if (fit.width < 0)
            fit.width = int(std::ceil(usable * (-fit.width) / double(std::max(shares, 100))));
    }
    if (name >= 0)
        fits[size_t(name)].name = true;
    return fits;
}

// What the grid can give its columns: its client width less the row indicator and a vertical
// scroll bar.
int Tfrm_SelectCode::usableWidth() const
{
    TFiltereddxDBGrid *grid = ui->grdCodes;
    return grid->maximumViewportSize().width() -
           grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
}

// The widest of a column's caption and the texts of its first rows.
int Tfrm_SelectCode::naturalWidth(int column) const
{
    TFiltereddxDBGrid *grid = ui->grdCodes;
    return std::max(HeaderCaptionWidth(*grid->horizontalHeader(), grid->Column(column).Caption),
                    SampleTextWidth(*grid, grid->ModelColumnOf(column), grid->font(), kSampleRows));
}

// The dialog grows, once when it shows, until every column shows its caption and texts whole,
// as far as its screen allows: a directory of many columns (the securities) then needs no
// horizontal scrolling.
void Tfrm_SelectCode::widenToTexts()
{
    const int usable = usableWidth();
    int natural = 0;
    for (const TColumnFit &fit : columnFits(usable))
        natural += naturalWidth(fit.column);
    const QScreen *shown = screen();
    const int room = shown ? shown->availableGeometry().width() * 9 / 10 : width();
    const int wanted = std::min(width() + natural - usable, std::max(room, width()));
    if (wanted > width()) {
        resize(wanted, height());
        layout()->activate();
        // Placed for its designed width over its owner, the wider dialog would run off the
        // screen's edge with its buttons.
        KeepInsideScreen(*this);
    }
}

// Every column shows its caption and the texts of its first rows whole, so that no code is
// cut; a positive width asks for at least so many pixels, a negative one for at least that
// share of what the grid can give its columns, as long as that leaves the name its own texts
// (at most half the grid). The name takes what the others leave, and shows at least its caption.
void Tfrm_SelectCode::applyColumnWidths()
{
    TFiltereddxDBGrid *grid = ui->grdCodes;
    const int usable = usableWidth();
    std::vector<TColumnFit> fits = columnFits(usable);
    std::vector<int> naturals(fits.size());
    int asked = 0;
    int nameWants = 0;
    for (size_t i = 0; i < fits.size(); ++i) {
        naturals[i] = std::min(naturalWidth(fits[i].column), std::max(usable / 2,
            HeaderCaptionWidth(*grid->horizontalHeader(), grid->Column(fits[i].column).Caption)));
        if (fits[i].name) {
            nameWants = naturals[i];
            continue;
        }
        asked += std::max(fits[i].width, naturals[i]);
    }
    const bool sharesFit = usable - asked >= nameWants;
    int others = 0;
    for (size_t i = 0; i < fits.size(); ++i) {
        if (fits[i].name)
            continue;
        fits[i].width = sharesFit ? std::max(fits[i].width, naturals[i]) : naturals[i];
        others += fits[i].width;
    }
    for (TColumnFit &fit : fits) {
        if (fit.name)
            fit.width = std::max(HeaderCaptionWidth(*grid->horizontalHeader(),
                                                    grid->Column(fit.column).Caption),
                                 usable - others);
        TGridColumn column = grid->Column(fit.column);
        column.Width = fit.width;
        grid->SetColumn(column);
    }
    ui->pnFilter->FitLastEdit();
}

void Tfrm_SelectCode::LocateCode(const QString &fieldName, const QString &code)
{
    dataSet().Locate(fieldName, code, {.CaseInsensitive = true, .PartialKey = true});
}

void Tfrm_SelectCode::SortByColumn(int modelColumn)
{
    TFiltereddxDBGrid *grid = ui->grdCodes;
    QString fieldName;
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        if (grid->ModelColumnOf(i) == modelColumn)
            fieldName = grid->Column(i).FieldName;
    }
    TDataSet &lookup = dataSet();
    const TField *field = lookup.FindField(fieldName);
    if (!field)
        return;
    int position = 0;
    while (lookup.Field(position) != field)
        ++position;

    if (fieldName.compare(m_sortField, Qt::CaseInsensitive) != 0)
        m_sortMark = TSortMark::None;
    m_sortMark = m_sortMark == TSortMark::Up ? TSortMark::Down : TSortMark::Up;
    m_sortField = fieldName;

    QString sql = m_lookup.SQLText();
    const qsizetype orderBy = sql.indexOf(u"order by"_s, 0, Qt::CaseInsensitive);
    if (orderBy >= 0)
        sql.truncate(orderBy);
    sql += u" order by "_s + QString::number(position + 1);
    if (m_sortMark == TSortMark::Down)
        sql += u" desc"_s;
    {
        lookup.DisableControls();
        const auto enable = qScopeGuard([&lookup] { lookup.EnableControls(); });
        m_lookup.SetSQLText(sql, m_lookup.SQLArgs());
        m_lookup.Open();
    }
    showWhetherEmpty();
    QHeaderView *header = grid->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(grid->ModelColumnOf(grid->ColumnOfField(fieldName)),
                             m_sortMark == TSortMark::Up ? Qt::AscendingOrder
                                                         : Qt::DescendingOrder);
}

void Tfrm_SelectCode::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// The name keeps taking what the other columns leave when the clerk resizes the dialog.
void Tfrm_SelectCode::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible()) {
        layout()->activate();
        applyColumnWidths();
    }
}

void Tfrm_SelectCode::FormShow()
{
    LoadButtonGlyph(ui->btnOk, u"OKBTN"_s);
    LoadButtonGlyph(ui->btnCancel, u"CANCELBTN"_s);
    showWhetherEmpty();
    layout()->activate();
    widenToTexts();
    applyColumnWidths();
    ui->pnFilter->FocusFirstEdit();
}

void Tfrm_SelectCode::showWhetherEmpty()
{
    const bool empty = !dataSet().Active() || dataSet().IsEmpty();
    m_emptyNote->setVisible(empty);
    if (!empty)
        return;
    const QString table = selectCodeTableOf(m_lookup.SQLText());
    const TLookupDirectory directory = lookupDirectoryInfo() && !table.isEmpty()
                                           ? lookupDirectoryInfo()(table)
                                           : TLookupDirectory{};
    // The directory by its own name: a caption that names the choice (and maybe another
    // directory) would read as if that were empty.
    const QString name = directory.Name.isEmpty() ? windowTitle().trimmed() : directory.Name;
    QString text;
    if (!directory.Empty)
        text = u"В справочнике «%1» нет строк для этого выбора: выбрать нечего."_s.arg(name);
    else if (name.isEmpty())
        text = u"Справочник пуст: выбрать из него нечего."_s;
    else
        text = u"Справочник «%1» пуст: выбрать из него нечего."_s.arg(name);
    if (!directory.Source.isEmpty())
        text += u' ' + directory.Source;
    m_emptyNote->setText(text);
}

} // namespace tarn
