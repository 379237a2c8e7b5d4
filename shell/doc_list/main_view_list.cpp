// The list of the document list window: its statement, filter, order, columns, layouts,
// selection and count.

#include "main_view.h"

#include "doc_list_cell_delegate.h"
#include "doc_list_statement.h"
#include "filter/filter_doc.h"
#include "filter/filter_frame_cache.h"
#include <ui/grid/grid_excel_export.h>
#include "main_view_host.h"
#include "selection_order.h"
#include "ui_main_view.h"

#include <documents/manager/doc_manager.h>
#include <documents/store/doc_list_sql.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/data/qvt_query.h>
#include <foundation/db/db_connection.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/settings/window_position_store.h>
#include <platform/core/exceptions.h>
#include <ui/forms/wait_cursor.h>
#include <ui/grid/column_fit.h>

#include <QHash>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The rows whose texts size the columns: a sample, so that a long list is not walked.
static constexpr int kWidthSampleRows = 50;
// Cells may take at least this much before a column stops growing for its texts, unless the
// list has room to spare.
static constexpr int kLeastTextCap = 240;

static bool mvlSameField(const QString &a, const char16_t *b)
{
    return a.compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}

// The list's own fields in the clerk's words, for the windows that name fields: the column
// chooser, the column finder and "Все фильтры". Empty for another field.
static QString mvlOwnFieldCaption(const QString &fieldName)
{
    if (mvlSameField(fieldName, kDocListIdField))
        return u"Идентификатор документа"_s;
    if (mvlSameField(fieldName, kDocListStatusField))
        return u"Код статуса"_s;
    if (mvlSameField(fieldName, kDocListReadField))
        return u"Прочитан"_s;
    return {};
}

// The caption another category's list gives a field, by its name in lower case.
static QHash<QString, QString> mvlCaptionsOfOtherLists()
{
    QHash<QString, QString> captions;
    TQuerySlot query;
    query.Open(u"select field_name, column_name from doc_list_columns "
               u"order by doc_category_id, orderby"_s);
    PreScan(&query.Query());
    while (Scan(query.Query())) {
        const QString field = query->GetStr(u"field_name"_s).toLower();
        if (!captions.contains(field)) // the first category's
            captions.insert(field, query->GetStr(u"column_name"_s));
    }
    return captions;
}

static int mvlUserId()
{
    return SettingsStore() ? SettingsStore()->GetInt(u"UserID"_s) : 0;
}

// A column shows its caption whole and the texts of the first rows up to textCap, in bold:
// the current row is drawn bold, and a row must not lose its end when it becomes current.
static int mvlContentWidth(const TFiltereddxDBGrid &grid, int column, const QString &caption,
                           int textCap)
{
    QFont bold = grid.font();
    bold.setBold(true);
    const int texts = SampleTextWidth(grid, grid.ModelColumnOf(column), bold, kWidthSampleRows);
    return std::max(HeaderCaptionWidth(*grid.horizontalHeader(), caption),
                    std::min(texts, textCap));
}

static std::vector<TGridColumn> mvlColumns(const TFiltereddxDBGrid &grid)
{
    std::vector<TGridColumn> columns;
    for (int i = 0; i < grid.ColumnCount(); ++i)
        columns.push_back(grid.Column(i));
    return columns;
}

// What the layout file keeps of the columns is the same.
static bool mvlSameLayout(const std::vector<TGridColumn> &a, const std::vector<TGridColumn> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TGridColumn &x, const TGridColumn &y) {
                          return x.FieldName == y.FieldName && x.Width == y.Width &&
                                 x.Visible == y.Visible && x.Index == y.Index;
                      });
}

// ---------------------------------------------------------------------------------------------
// Statement and order

void TfrmMainView::SelectCategoryFilter(TDocCategoryItem &category)
{
    m_filterFrame = GetFilterFrame(category.doc_category_id);
    ui->PanelForFrame->layout()->addWidget(m_filterFrame);
    m_filterFrame->show();
    const bool paneVisible = m_filterFrame->PaneVisible();
    if (QAction *filterWindow = m_host ? m_host->Actions().FilterWindow : nullptr)
        filterWindow->setChecked(paneVisible);
    SetFilterPaneVisible(paneVisible);
    // Only a pane on the screen filters the list.
    if (m_filterFrame->FilterApplied() && paneVisible)
        ApplyFilterFromFrame(true);
    else
        DropFilter(true);
    BuildColumns(category.doc_category_id);
    updateDocCount();
}

void TfrmMainView::ApplyFilterFromFrame(bool resetOrder)
{
    if (m_filterFrame)
        ApplyFilter(m_filterFrame->BuildConditions(), resetOrder);
    else
        DropFilter(resetOrder);
}

void TfrmMainView::DropFilter(bool resetOrder)
{
    ApplyFilter({}, resetOrder);
}

void TfrmMainView::ApplyFilter(const TFilterConditions &conditions, bool resetOrder)
{
    const TDocCategoryItem *category = SelectedCategory();
    if (!category)
        return;
    const QString order = DocListOrderClause(qrOrders->SQL(), resetOrder);
    if (resetOrder)
        m_sortField.clear();
    // Rows of another category cannot hold the current document: no search for it.
    const bool relocate = m_listCategoryId == category->doc_category_id;
    m_listCategoryId = category->doc_category_id;
    // A filter the user set by the columns of one category's list ends with it: another
    // category's statement may lack those columns, and its rows are shown whole.
    if (!relocate && !ui->grdOrders->CurrentFilterText().isEmpty())
        ui->grdOrders->ClearFilter();
    tmRefreshList->stop();
    const auto finish = qScopeGuard([this] {
        ui->grdOrders->setFocus();
        RestartRefreshTimer(true);
    });
    qrOrders->Params().Clear();
    for (auto value = conditions.values.cbegin(); value != conditions.values.cend(); ++value)
        qrOrders->SetParam(value.key(), value.value());
    reopen(AssembleDocListSQL(category->SQL_str, conditions.sql, order), relocate);
}

void TfrmMainView::requireServer() const
{
    if (TDU *du = DU()) {
        if (TDbConnection *db = du->FindDb())
            db->BeforeWork();
    }
}

void TfrmMainView::reopen(const QString &sql, bool relocate)
{
    // A server that cannot be heard is found before the rows go: the list keeps them, and the
    // caller's failure says the loss.
    requireServer();
    const int docId = relocate ? currentDocId() : 0;
    {
        const TWaitCursor wait;
        qrOrders->DisableControls();
        const auto release = qScopeGuard([this] { qrOrders->EnableControls(); });
        qrOrders->Close();
        if (DU())
            qrOrders->SetConnectionName(DU()->Connection()); // the GUI thread's, as it is now
        qrOrders->SetSQL(sql);
        qrOrders->Open();
        try {
            if (docId != 0)
                qrOrders->Locate(QString::fromUtf16(kDocListIdField), docId);
        } catch (const Exception &) {
            // A statement without doc_id: the list stays on its first row.
        }
    }
    if (qrOrders->ControlsDisabled())
        return; // the caller's release shows the rows
    fitColumns(true);
    selectCurrentRowOnly();
}

void TfrmMainView::selectCurrentRowOnly()
{
    ui->grdOrders->selectionModel()->clearSelection();
    if (const int row = qrOrders->CurrentRow(); row >= 0)
        ui->grdOrders->selectRow(row);
}

void TfrmMainView::SelectDocument(int docId)
{
    if (!qrOrders->Active())
        return;
    try {
        // Found on the row it already stood on, the dataset reports no move, yet the document
        // may have changed (the refresh after an action): its follow-up runs all the same, so
        // the actions follow the new status.
        if (docId != 0 && qrOrders->Locate(QString::fromUtf16(kDocListIdField), docId)) {
            tmRefreshDocState->start();
        } else {
            FollowCurrentRow();
            tmRefreshDocState->start();
        }
    } catch (const Exception &) {
        // A statement without doc_id: the current row stays.
    }
    selectCurrentRowOnly();
}

void TfrmMainView::FollowCurrentRow()
{
    if (SelectedCategory())
        SetCurrentDocID(currentDocId());
}

void TfrmMainView::FocusGrid()
{
    if (ui->grdOrders->isVisible() && ui->grdOrders->isEnabled())
        ui->grdOrders->setFocus();
}

void TfrmMainView::RepaintList()
{
    ui->grdOrders->viewport()->update();
}

void TfrmMainView::RefreshDocList()
{
    ui->grdOrders->SetShowTooltips(SettingsStore() && SettingsStore()->GetBool(u"ShowGridHints"_s)
                                       ? TShowTooltip::stIfNeed
                                       : TShowTooltip::stNever);
    // A category switch that a lost connection cut short may have left the list on another
    // category than the tree's current one: that one is shown whole again.
    const TDocCategoryItem *category = SelectedCategory();
    if (category && m_listCategoryId != 0 && category->doc_category_id != m_listCategoryId) {
        requireServer();
        selectCategory();
        return;
    }
    if (!qrOrders->SQL().isEmpty())
        reopen(qrOrders->SQL(), true);
    updateDocCount();
}

void TfrmMainView::grdOrdersColumnClick(int logical)
{
    const TField *field = ui->grdOrders->DataModel()->Field(logical);
    if (!field || !qrOrders->Active())
        return;
    const bool wasDescending =
        m_sortField.compare(field->FieldName(), Qt::CaseInsensitive) == 0 && m_sortDescending;
    const QString previousField = m_sortField;
    const bool previousDescending = m_sortDescending;
    m_sortField = field->FieldName();
    m_sortDescending = !wasDescending;
    try {
        SortBy(sortExpressionOf(field->FieldName()), m_sortDescending);
    } catch (...) {
        m_sortField = previousField;
        m_sortDescending = previousDescending;
        showSortMark();
        throw;
    }
    updateDocCount();
}

void TfrmMainView::SortBy(const QString &expression, bool descending)
{
    const QString sql = SetDocListOrderBy(qrOrders->SQL(), expression, !descending).trimmed();
    reopen(sql, true);
}

QString TfrmMainView::sortExpressionOf(const QString &fieldName) const
{
    return m_sortExpressions.value(fieldName.toLower(), fieldName);
}

// The sort mark follows the statement's order, not the grid's columns, which never sort.
void TfrmMainView::showSortMark()
{
    QHeaderView *header = ui->grdOrders->horizontalHeader();
    const TField *field = m_sortField.isEmpty() ? nullptr : qrOrders->FindField(m_sortField);
    const int logical = field ? ui->grdOrders->DataModel()->Column(field) : -1;
    header->setSortIndicatorShown(logical >= 0);
    if (logical >= 0)
        header->setSortIndicator(logical,
                                 m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// ---------------------------------------------------------------------------------------------
// Columns and layouts

void TfrmMainView::BuildColumns(int categoryId)
{
    struct TListedColumn
    {
        QString Field;
        QString Caption;
    };
    std::vector<TListedColumn> listed;
    m_sortExpressions.clear();
    m_sortExpressions.insert(QString::fromUtf16(kDocListReadField), u"d.doc_read_ttt"_s);
    {
        TQuerySlot query;
        query.Open(u"select * from doc_list_columns where doc_category_id = :category_id "
                   u"order by orderby, field_name"_s,
                   {{u"category_id"_s, categoryId}});
        PreScan(&query.Query());
        while (Scan(query.Query())) {
            const QString field = query->GetStr(u"field_name"_s);
            const QString sort = query->GetStr(u"sort_column"_s);
            listed.push_back({field, query->GetStr(u"column_name"_s)});
            m_sortExpressions.insert(field.toLower(), sort.isEmpty() ? field : sort);
        }
    }
    if (!qrOrders->Active())
        return;
    auto listedColumn = [&listed](const QString &fieldName) {
        return std::find_if(listed.cbegin(), listed.cend(), [&fieldName](const TListedColumn &c) {
            return c.Field.compare(fieldName, Qt::CaseInsensitive) == 0;
        });
    };
    std::optional<QHash<QString, QString>> otherCaptions;
    for (int i = 0; i < qrOrders->FieldCount(); ++i) {
        TField *field = qrOrders->Field(i);
        const auto column = listedColumn(field->FieldName());
        field->Visible = listed.empty() || column != listed.cend() ||
                         mvlSameField(field->FieldName(), kDocListStatusField) ||
                         mvlSameField(field->FieldName(), kDocListReadField);
        // Every field is named in words wherever the list names it, shown or not.
        QString caption =
            column != listed.cend() ? column->Caption : mvlOwnFieldCaption(field->FieldName());
        if (caption.isEmpty()) {
            if (!otherCaptions)
                otherCaptions = mvlCaptionsOfOtherLists();
            caption = otherCaptions->value(field->FieldName().toLower(), field->FieldName());
        }
        field->DisplayLabel = caption;
    }
    TFiltereddxDBGrid *grid = ui->grdOrders;
    grid->DataModel()->RefreshColumns();

    // Columns fit their captions and texts; the layout file keeps what the user makes of them.
    m_fittedWidths.clear();
    int index = 0;
    auto place = [&](const QString &fieldName, const QString &caption) {
        const int at = grid->ColumnOfField(fieldName);
        if (at < 0)
            return; // a column of a field the statement does not select
        TGridColumn column = grid->Column(at);
        column.Caption = caption;
        column.Visible = !mvlSameField(fieldName, kDocListStatusField);
        column.Fixed = mvlSameField(fieldName, kDocListReadField);
        if (column.Fixed)
            column.Width = ReadColumnWidth;
        else
            m_fittedWidths.insert(column.FieldName.toLower(), column.Width);
        column.Glyph = column.Fixed ? QIcon(DocReadImage(TDocReadImage::Header)) : QIcon();
        column.Sort = TColumnSort::None;
        column.Index = index++;
        grid->SetColumn(column);
    };
    place(QString::fromUtf16(kDocListStatusField),
          mvlOwnFieldCaption(QString::fromUtf16(kDocListStatusField)));
    place(QString::fromUtf16(kDocListReadField), QString());
    for (const TListedColumn &column : listed)
        place(column.Field, column.Caption);
    // No columns stored: every field of the statement under its own name.
    for (int i = 0; listed.empty() && i < qrOrders->FieldCount(); ++i) {
        const QString name = qrOrders->Field(i)->FieldName();
        if (!mvlSameField(name, kDocListStatusField) && !mvlSameField(name, kDocListReadField))
            place(name, qrOrders->Field(i)->DisplayLabel);
    }
    fitColumns(false);
}

// The columns the list sizes (m_fittedWidths) show their captions and the texts of the first
// rows whole; a text wider than a quarter of the list only as far as the list has room for it
// beside the other columns. grow: the rows changed under columns already sized (a list empty
// when its category was chosen gets its documents later), and only a column still as wide as
// the list made it grows; a width the user or the layout file gave a column stays.
void TfrmMainView::fitColumns(bool grow)
{
    TFiltereddxDBGrid *grid = ui->grdOrders;
    const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    const int listWidth = grid->maximumViewportSize().width() - scrollBar;
    const int textCap = std::max(listWidth / 4, kLeastTextCap);
    struct TFit
    {
        int column;
        int width;
        int whole; // without the cap
    };
    std::vector<TFit> fits;
    int spare = listWidth;
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const TGridColumn column = grid->Column(i);
        const auto fitted = m_fittedWidths.constFind(column.FieldName.toLower());
        if (fitted == m_fittedWidths.cend() || (grow && *fitted != column.Width)) {
            spare -= column.Visible ? column.Width : 0;
            continue;
        }
        const int least = grow ? column.Width : 0;
        TFit fit{i, std::max(least, mvlContentWidth(*grid, i, column.Caption, textCap)),
                 std::max(least, mvlContentWidth(*grid, i, column.Caption,
                                                  std::numeric_limits<int>::max()))};
        spare -= column.Visible ? fit.width : 0;
        fits.push_back(fit);
    }
    for (TFit &fit : fits) {
        const int more = std::clamp(fit.whole - fit.width, 0, std::max(spare, 0));
        if (grid->Column(fit.column).Visible) {
            fit.width += more;
            spare -= more;
        }
        TGridColumn column = grid->Column(fit.column);
        m_fittedWidths.insert(column.FieldName.toLower(), fit.width);
        if (column.Width == fit.width)
            continue;
        column.Width = fit.width;
        grid->SetColumn(column);
    }
}

void TfrmMainView::LoadGridLayout()
{
    const TDocCategoryItem *category = SelectedCategory();
    if (!category)
        return;
    TFiltereddxDBGrid *grid = ui->grdOrders;
    grid->IniSectionName = u"GRD_%1_%2"_s.arg(mvlUserId()).arg(category->doc_category_id);
    grid->LoadFromIniFile(GetGridFileName());
    if (const int read = grid->ColumnOfField(QString::fromUtf16(kDocListReadField)); read >= 0) {
        TGridColumn column = grid->Column(read);
        column.Width = ReadColumnWidth;
        grid->SetColumn(column);
    }
    grid->selectionModel()->clearSelection();
    if (qrOrders->Active() && !qrOrders->IsEmpty())
        qrOrders->First();
    ui->FltPanel->SetGrid(grid);
    m_layoutCategoryId = category->doc_category_id;
    m_loadedLayout = mvlColumns(*grid);
}

void TfrmMainView::SaveGridLayout()
{
    TFiltereddxDBGrid *grid = ui->grdOrders;
    const std::vector<TGridColumn> columns = mvlColumns(*grid);
    if (m_layoutCategoryId == 0 || mvlSameLayout(columns, m_loadedLayout))
        return;
    grid->IniSectionName = u"GRD_%1_%2"_s.arg(mvlUserId()).arg(m_layoutCategoryId);
    grid->SaveToIniFile(GetGridFileName());
    m_loadedLayout = columns;
}

void TfrmMainView::CustomizeColumns()
{
    ui->grdOrders->ShowCustomizing();
}

// ---------------------------------------------------------------------------------------------
// Selection and count

QList<int> TfrmMainView::GetSelectedDocIDs() const
{
    const TField *docId = qrOrders->Active() ? qrOrders->FindField(QString::fromUtf16(kDocListIdField))
                                             : nullptr;
    if (m_selection->Count() <= 1 || !docId)
        return {currentDocId()};
    QList<int> ids;
    for (const int row : m_selection->Rows()) {
        if (row < qrOrders->RecordCount())
            ids.append(qrOrders->RowValue(row, docId->Index()).toInt());
    }
    return ids;
}

void TfrmMainView::grdOrdersSelectedCountChange()
{
    updateDocCount();
}

void TfrmMainView::updateDocCount()
{
    if (!qrOrders->Active())
        m_docCountText.clear();
    else if (m_selection->Count() > 1)
        m_docCountText = u"Выд. %1 из %2"_s.arg(m_selection->Count()).arg(qrOrders->RecordCount());
    else
        m_docCountText = u"Док-тов: %1"_s.arg(qrOrders->RecordCount());
    if (m_host)
        m_host->ShowDocCount(m_docCountText);
    // The filter pane's export has a list to write while one is open.
    ui->btGotoExcel->setEnabled(qrOrders->Active());
}

// ---------------------------------------------------------------------------------------------
// Filter pane and export

void TfrmMainView::SetFilterPaneVisible(bool visible)
{
    if (m_filterFrame)
        m_filterFrame->SetPaneVisible(visible);
    ui->pnlFilters->setVisible(visible);
    if (!visible)
        return;
    const int height = ui->DockFilter->sizeHint().height() +
                       (m_filterFrame ? m_filterFrame->NeededHeight() : 0) + 15;
    const int total = ui->splOrderGrid->height();
    ui->splOrderGrid->setSizes({height, std::max(total - height, 1)});
}

// The filter buttons keep the order the user chose by a header click; only a category change
// goes back to the default order.
void TfrmMainView::btFilterOnClick()
{
    if (m_filterFrame)
        m_filterFrame->SetFilterApplied(true);
    ApplyFilterFromFrame(false);
    RefreshDocSt();
    updateDocCount();
}

void TfrmMainView::btFilterOfClick()
{
    liftFilter(false);
    RefreshDocSt();
    updateDocCount();
}

void TfrmMainView::liftFilter(bool resetOrder)
{
    if (m_filterFrame)
        m_filterFrame->SetFilterApplied(false);
    DropFilter(resetOrder);
}

void TfrmMainView::ShowFilterPane(bool visible)
{
    if (!visible)
        liftFilter(false);
    SetFilterPaneVisible(visible);
}

// The list's category path names the file ("Поручения - Архив.xlsx") and heads the sheet
// ("Поручения / Архив"), whatever the window is called.
void TfrmMainView::acSaveGridToExcellExecute()
{
    if (const std::optional<QString> file = AskExcelFileName(this, listFileName()))
        ExportGridToExcel(*ui->grdOrders, *file, listName());
}

QString TfrmMainView::listName() const
{
    return m_headerText.trimmed();
}

QString TfrmMainView::listFileName() const
{
    return listName().replace(u" / "_s, u" - "_s);
}

} // namespace tarn
