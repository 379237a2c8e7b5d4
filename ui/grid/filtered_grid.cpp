/*
 * Shows a dataset in a table and keeps two lists of its own: column settings and one filter
 * expression per field. m_columns is the master for order, width, visibility and sorting:
 * applyColumns writes it to the header, and the header's signals bring the user's changes back.
 * Model resets run through onModelReset, which decides whether the expressions survive and then
 * matches the columns to the model. Filtering turns the expressions, or a text typed directly,
 * into the dataset's filter in ApplyFilter. The column commands of the menu work on
 * m_clickedField, which popupFilterMenu sets before the menu opens.
 */
#include "filtered_grid.h"

#include "column_chooser.h"
#include "dialogs/dataset_struct_form.h"
#include "dialogs/filter_ex_form.h"
#include "dialogs/filter_form.h"
#include "dialogs/find_field_form.h"
#include "grid_excel_export.h"
#include "grid_export.h"
#include "grid_header.h"

#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/dataset.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_utils.h>
#include <foundation/system/system_info.h>
#include <foundation/widgets/ui_support/button_glyph.h>
#include <platform/core/exceptions.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

#include <algorithm>
#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The menu items in the order the constructor makes them; the menus list them differently.
enum TGridItem {
    // These values index m_items, the table in createMenuItems and the glyph names in
    // SetBitmapsInLocalMenu, so all must keep one order. giItemCount sizes both tables; an
    // enumerator added without an entry would get an empty item with a null action.
    giFilter,
    giFilterByCurrent,
    giAllFilters,
    giClearFilter,
    giExcel,
    giStructure,
    giCustomize,
    giFindField,
    giItemCount
};

TFiltereddxDBGrid::TFiltereddxDBGrid(QWidget *parent)
    : QTableView(parent)
    , m_header(new TGridHeader(this))
{
    setHorizontalHeader(m_header);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The actions must exist before buildOwnMenu, which picks them out of m_items.
    createMenuItems();
    buildOwnMenu();
    m_iniFileName = ProgramFileWithExt(u".ini"_s);
    connect(m_header, &QHeaderView::sectionResized, this, &TFiltereddxDBGrid::onSectionResized);
    connect(m_header, &QHeaderView::sectionMoved, this, &TFiltereddxDBGrid::onSectionMoved);
    connect(m_header, &QHeaderView::sectionClicked, this, &TFiltereddxDBGrid::onSectionClicked);
}

TFiltereddxDBGrid::~TFiltereddxDBGrid() = default;

// The grid owns the actions and the menus only share them, so enabling or hiding one in
// updateMenuItems shows in the own menu and in a form's menu alike.
void TFiltereddxDBGrid::createMenuItems()
{
    struct TItem
    {
        QString Caption;
        const char *Name;
        void (TFiltereddxDBGrid::*Action)();
    };
    const TItem items[giItemCount] = {
        {u"Фильтр..."_s, "miFilter", &TFiltereddxDBGrid::ShowColumnFilter},
        {u"Фильтр по текущему"_s, "miFilterByCurrent", &TFiltereddxDBGrid::FilterByCurrent},
        {u"Все фильтры..."_s, "miAllFilters", &TFiltereddxDBGrid::ShowAllFilters},
        {u"Снять фильтр"_s, "miClearFilter", &TFiltereddxDBGrid::ClearFilter},
        {u"В Excel"_s, "miExcel", &TFiltereddxDBGrid::ExportToExcel},
        {u"Структура..."_s, "miStructure", &TFiltereddxDBGrid::ShowDataSetStructure},
        {u"Настройка..."_s, "miCustomize", &TFiltereddxDBGrid::ShowCustomizing},
        {u"Поиск поля..."_s, "miFindField", &TFiltereddxDBGrid::ShowFieldFinder},
    };
    for (const TItem &item : items) {
        auto *action = new QAction(item.Caption, this);
        action->setObjectName(QString::fromLatin1(item.Name));
        connect(action, &QAction::triggered, this, item.Action);
        m_items.append(action);
    }
}

void TFiltereddxDBGrid::buildOwnMenu()
{
    m_ownMenu = new QMenu(this);
    m_ownMenu->setObjectName(u"FilterMenu"_s);
    m_ownMenu->addActions({m_items[giFilter], m_items[giFilterByCurrent], m_items[giAllFilters],
                           m_items[giClearFilter]});
    m_ownMenu->addSeparator();
    m_ownMenu->addActions(
        {m_items[giExcel], m_items[giStructure], m_items[giCustomize], m_items[giFindField]});
}

// The given menu takes the place of the own one on a right click and gets the grid's items
// appended. ShowFilterMenu is read here, so it has to be set before this call. A menu given
// earlier keeps its items.
void TFiltereddxDBGrid::SetPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
    if (!menu || !ShowFilterMenu)
        return;
    menu->addAction(m_items[giFilterByCurrent]);
    menu->addSeparator();
    menu->addActions({m_items[giFilter], m_items[giAllFilters], m_items[giClearFilter]});
    menu->addSeparator();
    menu->addActions(
        {m_items[giExcel], m_items[giStructure], m_items[giCustomize], m_items[giFindField]});
}

void TFiltereddxDBGrid::SetBitmapsInLocalMenu(bool value)
{
    m_bitmapsInLocalMenu = value;
    const QString names[giItemCount] = {u"RESAPPLYFLT"_s, u"RESONCURR"_s, u"RESCHFLT"_s,
                                        u"RESDELFLT"_s,   u"RESEXCEL"_s,  u"RESSTRUCT"_s,
                                        u"CUSTOMIZE"_s,   QString()};
    for (int i = 0; i < giItemCount; ++i)
        m_items[i]->setIcon(value && !names[i].isEmpty() ? ProgramGlyph(names[i]) : QIcon());
}

void TFiltereddxDBGrid::SetFilterHighlightColor(const QColor &color)
{
    m_filterHighlightColor = color;
    m_header->viewport()->update();
}

// A bare name such as "grid.ini" is placed in the program's folder; a name with a slash, or an
// empty one, is kept as given.
void TFiltereddxDBGrid::SetIniFileName(const QString &fileName)
{
    m_iniFileName =
        !fileName.isEmpty() && !fileName.contains(u'/') ? ProgramDir() + u'/' + fileName : fileName;
}

// ---------------------------------------------------------------------------------------------
// Dataset and columns

void TFiltereddxDBGrid::SetDataSet(TDataSet *dataSet)
{
    // Before the first call there is no model, so even a null dataset gets past this test and has
    // a model made for it.
    if (m_model && m_model->DataSet() == dataSet)
        return;
    delete m_model;
    m_model = new TDataSetModel(dataSet, this);
    setModel(m_model);
    m_model->BindView(this);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFiltereddxDBGrid::onModelReset);
    // Setting a model emits no modelReset, so the handler is called by hand. Clearing the flag
    // first makes an open dataset look newly opened, and its expressions start empty.
    m_linkActive = false;
    onModelReset();
}

TDataSet *TFiltereddxDBGrid::DataSet() const
{
    return m_model ? m_model->DataSet() : nullptr;
}

bool TFiltereddxDBGrid::DataSetActive() const
{
    return DataSet() && DataSet()->Active();
}

void TFiltereddxDBGrid::onModelReset()
{
    // Opening or closing the dataset starts the expressions afresh, and so does a statement
    // with other fields, told or not (a form reopens its query with its controls disabled and
    // the grid hears of it only once, as a reset of an open dataset); a refilter, a sort or a
    // reload of the same statement (which reset the model too) keeps them.
    if (DataSetActive() != m_linkActive || !expressionsFitFields()) {
        m_linkActive = DataSetActive();
        resetFieldExpressions();
    }
    // The order matters: applyColumns walks the list that syncColumns has just matched to the
    // model, and listeners of columnsReset find both done.
    syncColumns();
    applyColumns();
    Q_EMIT columnsReset();
}

// Rebuilds m_columns with one entry per model column. A column known by name keeps its width,
// position, sorting and other settings; one the model no longer has is dropped.
void TFiltereddxDBGrid::syncColumns()
{
    if (!m_model || m_model->columnCount() == 0)
        return; // a closed dataset keeps the columns for its reopening
    std::vector<TGridColumn> columns;
    for (int logical = 0; logical < m_model->columnCount(); ++logical) {
        // A computed column of the model goes by its name as a field column by its field's.
        const TField *field = m_model->Field(logical);
        const QString name = m_model->ColumnName(logical);
        const int known = ColumnOfField(name);
        if (known >= 0) {
            columns.push_back(m_columns[size_t(known)]);
            continue;
        }
        const QString label = field
            ? field->DisplayLabel
            : m_model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        TGridColumn column;
        // The object name is read at this moment, so renaming the grid later does not reach
        // columns already made.
        column.Name = objectName() + name;
        column.FieldName = name;
        column.Caption = label.isEmpty() ? name : label;
        column.Width = m_header->defaultSectionSize();
        // Puts new columns behind the known ones, in model order. With A, B, C listed and a model
        // of A, C, D, column D gets 3 + 2 = 5; sorting gives 0, 2, 5, and the renumbering makes
        // that 0, 1, 2.
        column.Index = int(m_columns.size() + columns.size());
        columns.push_back(column);
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TGridColumn &a, const TGridColumn &b) { return a.Index < b.Index; });
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i].Index = int(i);
    m_columns = std::move(columns);
}

// Three numberings are in use: the index in m_columns (taken here, not checked), the model's
// logical column (returned), and the visual position in the header, kept as TGridColumn::Index. A
// field column is found by its field, a computed one by its name.
int TFiltereddxDBGrid::ModelColumnOf(int column) const
{
    if (!m_model || !DataSet())
        return -1;
    const QString &name = m_columns[size_t(column)].FieldName;
    const TField *field = DataSet()->FindField(name);
    return field ? m_model->Column(field) : m_model->ColumnOfName(name);
}

// The way back from a logical column to an index in m_columns; -1 when the model gives no name or
// the list has no such column, so callers must test for it.
int TFiltereddxDBGrid::columnOfLogical(int logical) const
{
    const QString name = m_model ? m_model->ColumnName(logical) : QString();
    return name.isEmpty() ? -1 : ColumnOfField(name);
}

void TFiltereddxDBGrid::applyColumns()
{
    // Moving and resizing sections emits the signals this grid listens to. While the counter is
    // above zero their handlers do nothing; otherwise the first move would overwrite Index values
    // the loop has yet to read. The guard lowers the counter on the early return as well.
    ++m_applyingColumns;
    const auto done = qScopeGuard([this] { --m_applyingColumns; });
    for (int i = 0; i < ColumnCount(); ++i) {
        const TGridColumn &column = m_columns[size_t(i)];
        const int logical = ModelColumnOf(i);
        if (logical < 0)
            continue;
        // m_columns is sorted by Index, so places are filled from the left and a later move does
        // not disturb an earlier one. To get C, A, B from A, B, C, moving C to 0 is enough; the
        // moves of A to 1 and B to 2 then change nothing.
        m_header->moveSection(m_header->visualIndex(logical), column.Index);
        m_header->setSectionResizeMode(logical, column.Fixed ? QHeaderView::Fixed
                                                             : QHeaderView::Interactive);
        // A fixed width below the style's smallest section is still the width asked for.
        if (column.Fixed && column.Width < m_header->minimumSectionSize())
            m_header->setMinimumSectionSize(column.Width);
        m_header->resizeSection(logical, column.Width);
        m_header->setSectionHidden(logical, !column.Visible);
    }
    const auto sorted = std::find_if(m_columns.begin(), m_columns.end(), [](const TGridColumn &c) {
        return c.Sort != TColumnSort::None;
    });
    if (sorted == m_columns.end()) {
        m_header->setSortIndicatorShown(false);
        return;
    }
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(ModelColumnOf(int(sorted - m_columns.begin())),
                               sorted->Sort == TColumnSort::Ascending ? Qt::AscendingOrder
                                                                      : Qt::DescendingOrder);
}

// Letter case is ignored; -1 means there is no such column.
int TFiltereddxDBGrid::ColumnOfField(const QString &fieldName) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Hidden columns are found as well. An empty result makes the all-filters dialog put the field on
// its second page.
QString TFiltereddxDBGrid::GetColumnCaption(const QString &fieldName) const
{
    for (const TGridColumn &column : m_columns) {
        if (column.FieldName == fieldName)
            return column.Caption;
    }
    return {};
}

// The entry to replace is found by FieldName, so Index in the argument is free to name the new
// position. An unknown field changes nothing.
void TFiltereddxDBGrid::SetColumn(const TGridColumn &column)
{
    const int at = ColumnOfField(column.FieldName);
    if (at < 0)
        return;
    const TColumnSort oldSort = m_columns[size_t(at)].Sort;
    TGridColumn moved = column;
    // With five columns, an Index of 9 becomes 4. After the erase four entries remain, so
    // inserting at 4 is still valid and means the end.
    moved.Index = std::clamp(column.Index, 0, ColumnCount() - 1);
    // Moving A to 2 in A, B, C, D: the erase leaves B, C, D and the insert gives B, C, A, D, so
    // Index is the position in the finished order.
    m_columns.erase(m_columns.begin() + at);
    m_columns.insert(m_columns.begin() + moved.Index, moved);
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].Index = int(i);
    if (moved.Sort != oldSort) {
        for (TGridColumn &other : m_columns) {
            // Only one column may be sorted, so a new sort clears the others; switching a sort off
            // leaves them alone.
            if (other.FieldName != moved.FieldName && moved.Sort != TColumnSort::None)
                other.Sort = TColumnSort::None;
        }
        applySort(); // resets the model, which applies the columns
        return;
    }
    applyColumns();
    m_header->viewport()->update();
}

void TFiltereddxDBGrid::onSectionResized(int logical, int, int newSize)
{
    const int column = columnOfLogical(logical);
    // Hiding a section reports a size of 0. Storing it would lose the width the column needs when
    // it is shown again.
    if (!m_applyingColumns && column >= 0 && newSize > 0)
        m_columns[size_t(column)].Width = newSize;
}

void TFiltereddxDBGrid::onSectionMoved(int logical)
{
    if (m_applyingColumns)
        return;
    // m_columns still holds the order from before the drag, so applying it again undoes the move.
    if (const int moved = columnOfLogical(logical); moved >= 0 && m_columns[size_t(moved)].Fixed) {
        applyColumns(); // back to its place
        return;
    }
    // One move shifts the neighbours too, so the positions are all read again: dragging A to the
    // end of A, B, C gives B 0, C 1, A 2. The sort below restores the rule that list order equals
    // Index order, on which applyColumns and SetColumn rely.
    for (int i = 0; i < ColumnCount(); ++i) {
        const int logical = ModelColumnOf(i);
        if (logical >= 0)
            m_columns[size_t(i)].Index = m_header->visualIndex(logical);
    }
    std::stable_sort(m_columns.begin(), m_columns.end(),
                     [](const TGridColumn &a, const TGridColumn &b) { return a.Index < b.Index; });
}

void TFiltereddxDBGrid::onSectionClicked(int logical)
{
    const int column = columnOfLogical(logical);
    // A computed column has no field to sort the dataset by.
    if (!SortOnHeaderClick || column < 0 || !m_model->Field(logical))
        return;
    // The change is made on a copy, because SetColumn compares it with the stored sort to see that
    // sorting is needed. Unsorted goes to ascending, then clicks alternate; a click does not
    // return a column to unsorted.
    TGridColumn clicked = m_columns[size_t(column)];
    clicked.Sort =
        clicked.Sort == TColumnSort::Ascending ? TColumnSort::Descending : TColumnSort::Ascending;
    SetColumn(clicked);
}

void TFiltereddxDBGrid::applySort()
{
    TDataSet *dataSet = DataSet();
    if (!dataSet)
        return;
    const auto sorted = std::find_if(m_columns.begin(), m_columns.end(), [](const TGridColumn &c) {
        return c.Sort != TColumnSort::None;
    });
    if (sorted == m_columns.end())
        dataSet->SortByField(QString());
    else
        dataSet->SortByField(sorted->FieldName, sorted->Sort == TColumnSort::Descending);
    // A closed dataset has no rows to reorder and brings no model reset, so the sort indicator is
    // updated directly.
    if (!dataSet->Active())
        applyColumns();
}

QString TFiltereddxDBGrid::ModelColumnCaption(int logical) const
{
    const int column = columnOfLogical(logical);
    return column < 0 ? QString() : m_columns[size_t(column)].Caption;
}

QIcon TFiltereddxDBGrid::columnGlyph(int logical) const
{
    const int column = columnOfLogical(logical);
    return column < 0 ? QIcon() : m_columns[size_t(column)].Glyph;
}

// A computed column has no field and is never greyed.
bool TFiltereddxDBGrid::columnGreyed(int logical) const
{
    if (!HeaderGreyed)
        return false;
    const TField *field = m_model ? m_model->Field(logical) : nullptr;
    return field && HeaderGreyed(field->FieldName());
}

// Tells whether an expression is stored, not whether it is in force: one set but not yet applied
// counts, while a filter text typed directly marks no column.
bool TFiltereddxDBGrid::columnFiltered(int logical) const
{
    const TField *field = m_model ? m_model->Field(logical) : nullptr;
    return field && !FieldExpression(field->FieldName()).isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Field expressions and filtering

void TFiltereddxDBGrid::resetFieldExpressions()
{
    // One empty line per field, in field order; expressionsFitFields compares by position and
    // depends on it. A closed dataset leaves the list empty.
    m_fieldExpressions.clear();
    if (DataSetActive()) {
        for (int i = 0; i < DataSet()->FieldCount(); ++i)
            m_fieldExpressions.append({DataSet()->Field(i)->FieldName(), QString()});
    }
    m_header->viewport()->update();
}

// True when the list still describes the dataset: the same number of fields with the same names in
// the same order. Lines for ID and TITLE do not fit a query reopened with ID and NAME, so
// onModelReset starts them afresh.
bool TFiltereddxDBGrid::expressionsFitFields() const
{
    if (!DataSetActive())
        return m_fieldExpressions.isEmpty();
    const TDataSet &dataSet = *DataSet();
    if (m_fieldExpressions.size() != dataSet.FieldCount())
        return false;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        if (m_fieldExpressions[i].FieldName.compare(dataSet.Field(i)->FieldName(),
                                                    Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

QString TFiltereddxDBGrid::FieldExpression(const QString &fieldName) const
{
    for (const TFieldExpression &line : m_fieldExpressions) {
        if (line.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return line.Expression;
    }
    return {};
}

// Only stores the text and repaints the header; the rows change with the next ApplyFilter. An
// unknown field name has no effect.
void TFiltereddxDBGrid::SetFieldExpression(const QString &fieldName, const QString &expression)
{
    for (TFieldExpression &line : m_fieldExpressions) {
        if (line.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            line.Expression = expression;
    }
    m_header->viewport()->update();
}

// The new list must keep one line per field in field order, or the next model reset finds that it
// does not fit and empties it.
void TFiltereddxDBGrid::SetFilters(const TFieldExpressions &fieldExpressions)
{
    m_fieldExpressions = fieldExpressions;
    m_header->viewport()->update();
}

void TFiltereddxDBGrid::ApplyFilter(bool direct, const QString &directText)
{
    // On failure only m_filterText goes back. The expressions and the direct text keep what the
    // user entered, so it can be corrected in the dialog.
    const QString previous = m_filterText;
    try {
        if (direct) {
            m_filterText = directText;
            m_directFilterText = directText;
        } else if (DataSet()) {
            // A faulty expression throws here, before the dataset's filter is touched.
            m_filterText = ParseUserExpression(m_fieldExpressions, *DataSet());
        }
        if (TDataSet *dataSet = DataSet()) {
            dataSet->SetFilter(m_filterText);
            // An empty text switches filtering off instead of filtering by nothing.
            dataSet->SetFiltered(!m_filterText.isEmpty());
        }
    } catch (const Exception &) {
        m_filterText = previous;
        ShowWarning(u"Не удается осуществить фильтрацию.\n\rВозможно, ее условие задано неверно."_s,
                    this);
    }
    m_header->viewport()->update();
}

// Without a handler every action is allowed; a handler refuses by setting the flag to false.
bool TFiltereddxDBGrid::allowed(TFilterAction action)
{
    bool allow = true;
    if (BeforeFilter)
        BeforeFilter(*this, action, allow);
    return allow;
}

void TFiltereddxDBGrid::afterAction(TFilterAction action)
{
    if (AfterFilter)
        AfterFilter(*this, action);
}

void TFiltereddxDBGrid::ShowColumnFilter()
{
    if (!allowed(TFilterAction::faFilter))
        return;
    if (m_clickedField.isEmpty()) {
        ShowInfo(u"ClickColumn.Field = nil!"_s);
        return;
    }
    QString expression = FieldExpression(m_clickedField);
    const TField *field = DataSetActive() ? DataSet()->FindField(m_clickedField) : nullptr;
    // With no expression stored, the current record's value is offered as a starting point.
    if (expression.isEmpty() && field)
        expression = field->DisplayText();
    TFilterForm dialog(window());
    dialog.SetColumnCaption(GetColumnCaption(m_clickedField));
    dialog.SetFilterText(expression);
    const int result = dialog.exec();
    // The text is stored for both outcomes, and before ShowAllFilters, whose dialog copies the
    // expressions when it is built.
    if (result == QDialog::Accepted || result == TFilterForm::mrAllFilters)
        SetFieldExpression(m_clickedField, dialog.FilterText());
    if (result == QDialog::Accepted)
        ApplyFilter();
    else if (result == TFilterForm::mrAllFilters)
        ShowAllFilters();
    // Reached after a cancelled dialog too, so a handler cannot take the call as proof that the
    // filter changed.
    afterAction(TFilterAction::faFilter);
}

void TFiltereddxDBGrid::FilterByCurrent()
{
    if (m_clickedField.isEmpty() || !DataSetActive()) {
        ShowInfo(u"ClickColumn.Field = nil!"_s);
        return;
    }
    const TField *field = DataSet()->FindField(m_clickedField);
    if (!field)
        return;
    // Replaces this column's expression only; those of other columns stay in the list and are
    // parsed along with it.
    SetFieldExpression(m_clickedField, field->DisplayText());
    ApplyFilter();
}

void TFiltereddxDBGrid::ShowAllFilters()
{
    if (!allowed(TFilterAction::faFilterEx))
        return;
    TFilterExForm dialog(this, window());
    // The result is not looked at, because the dialog applies the filters to this grid itself.
    dialog.exec();
    afterAction(TFilterAction::faFilterEx);
}

void TFiltereddxDBGrid::ClearFilter()
{
    if (!allowed(TFilterAction::faClear))
        return;
    // The lines are emptied, not removed, since the list must keep one per field. The direct text
    // is left, so the all-filters dialog still offers it.
    for (TFieldExpression &line : m_fieldExpressions)
        line.Expression.clear();
    // Without a dataset ApplyFilter does not compute a new text, so the old one is cleared here.
    m_filterText.clear();
    ApplyFilter();
    afterAction(TFilterAction::faClear);
}

// The title of the nearest window the widget stands in: a list window inside the main window's
// MDI area has its own, the main window's names the program.
static QString fgOwnWindowTitle(const QWidget &widget)
{
    for (const QWidget *w = &widget; w; w = w->parentWidget()) {
        if (!w->windowTitle().isEmpty())
            return w->windowTitle();
    }
    return {};
}

// The file goes into the program's temporary folder, not beside the program: the program's
// folder may be read-only, and the run's folder is cleaned up when the program ends.
void TFiltereddxDBGrid::ExportToExcel()
{
    if (!allowed(TFilterAction::faExcel))
        return;
    // A folder of its own, so the file bears the list's name ("Поручения.xlsx") in the
    // spreadsheet program and in the save dialog.
    const QString folder = CreatePrivateTempDir(u"xlsx"_s);
    // ExportName wins over the window title. If no usable name is left, the general one below
    // keeps the file from being called just ".xlsx".
    QString name = FileNameOfTitle(ExportName.isEmpty() ? fgOwnWindowTitle(*this) : ExportName);
    if (name.isEmpty())
        name = u"Список"_s;
    const QString path = QDir(folder).filePath(name + u".xlsx"_s);
    WriteGridSpreadsheet(*this, path);
    HandGridExportToDesktop(this, path);
    afterAction(TFilterAction::faExcel);
}

void TFiltereddxDBGrid::ShowDataSetStructure()
{
    if (DataSet())
        ShowDataSetStruct(*DataSet(), window());
}

void TFiltereddxDBGrid::ShowFieldFinder()
{
    ShowColumnFinder(this);
}

void TFiltereddxDBGrid::ShowCustomizing()
{
    TfrmColumnChooser chooser(this);
    if (!CustomizingCaption.isEmpty())
        chooser.setWindowTitle(CustomizingCaption);
    std::vector<TGridColumn> columns;
    // Fixed columns are not offered for editing. The chooser works on copies, so leaving it
    // without accepting changes nothing in the grid.
    std::copy_if(m_columns.begin(), m_columns.end(), std::back_inserter(columns),
                 [](const TGridColumn &column) { return !column.Fixed; });
    if (!chooser.Edit(columns))
        return;
    for (const TGridColumn &column : columns)
        SetColumn(column);
}

// ---------------------------------------------------------------------------------------------
// Right-click menu

bool TFiltereddxDBGrid::columnFilterable() const
{
    // m_clickedField may date from an earlier dataset, so the field is looked up again in the open
    // one.
    if (m_clickedField.isEmpty() || !DataSetActive() || !AllowFilter)
        return false;
    const TField *field = DataSet()->FindField(m_clickedField);
    return field && field->DataType() != TFieldType::Blob;
}

// Runs before each popup, as the state depends on the clicked column and the keys held at that
// moment.
void TFiltereddxDBGrid::updateMenuItems(Qt::KeyboardModifiers modifiers)
{
    const bool open = DataSetActive();
    m_items[giFilter]->setEnabled(columnFilterable());
    m_items[giFilterByCurrent]->setEnabled(columnFilterable());
    m_items[giAllFilters]->setEnabled(AllowFilter && open);
    // Follows the filter text in force, not the expressions: one typed but never applied leaves
    // nothing to clear.
    m_items[giClearFilter]->setEnabled(AllowFilter && open && !m_filterText.isEmpty());
    for (const int item : {giExcel, giCustomize, giFindField})
        m_items[item]->setEnabled(open);
    // Shown only while Shift and Ctrl are both held; testFlags needs every flag given.
    m_items[giStructure]->setVisible(modifiers.testFlags(Qt::ShiftModifier | Qt::ControlModifier));
}

void TFiltereddxDBGrid::popupFilterMenu(int logical, const QPoint &globalPos,
                                        Qt::KeyboardModifiers modifiers)
{
    // The field is kept in a member because popup returns at once and the chosen action runs
    // later. When the model gives no field for the place clicked, the previous field stays the
    // target.
    if (const TField *field = m_model ? m_model->Field(logical) : nullptr)
        m_clickedField = field->FieldName();
    updateMenuItems(modifiers);
    (m_popupMenu ? m_popupMenu.data() : m_ownMenu)->popup(globalPos);
}

void TFiltereddxDBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (!ShowFilterMenu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->pos()); // viewport coordinates
    popupFilterMenu(index.isValid() ? index.column() : -1, event->globalPos(), event->modifiers());
    event->accept();
}

void TGridHeader::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_grid->ShowFilterMenu) {
        QHeaderView::contextMenuEvent(event);
        return;
    }
    // logicalIndexAt gives the model's column under the mouse, so this also holds after columns
    // have been moved.
    m_grid->popupFilterMenu(logicalIndexAt(event->pos()), event->globalPos(), event->modifiers());
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Cell tips

QString TFiltereddxDBGrid::cellTip(const QModelIndex &index) const
{
    QString tip = index.data(Qt::DisplayRole).toString().trimmed();
    // For a text 100 pixels wide, a column of 104 shows the tip (104 < 105) and one of 105 does
    // not. The handler below runs in either case and can change both the text and the decision.
    bool show = m_showTooltips == TShowTooltip::stAlways ||
                (m_showTooltips == TShowTooltip::stIfNeed &&
                 columnWidth(index.column()) < fontMetrics().horizontalAdvance(tip) + 5);
    if (OnGetTooltip)
        OnGetTooltip(const_cast<TFiltereddxDBGrid &>(*this), index.row(), index.column(), tip,
                     show);
    return show ? tip : QString();
}

bool TFiltereddxDBGrid::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = index.isValid() ? cellTip(index) : QString();
    // Hiding is explicit, as a tip from the previous cell could otherwise stay over one that has
    // none. The cell's rectangle passed to showText makes the tip go away once the mouse leaves
    // that cell.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    return true;
}

} // namespace tarn
