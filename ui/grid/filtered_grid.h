#pragma once

#include <foundation/data/user_expression.h>

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace tarn {

class TDataSet;
class TDataSetModel;
class TGridHeader;

// The menu action the filter events concern.
enum class TFilterAction { faFilter, faFilterEx, faClear, faExcel };
enum class TShowTooltip { stNever, stIfNeed, stAlways };
enum class TColumnSort { None, Ascending, Descending };

// One column of the grid: the field it shows and how. Index is the column's place from the
// left among all columns, hidden ones included.
struct TGridColumn
{
    QString Name; // the name the layout file keys the column by
    QString FieldName;
    QString Caption;
    int Width = 64;
    bool Visible = true;
    int Index = 0;
    TColumnSort Sort = TColumnSort::None;
    // Neither sized, dragged nor offered by the column chooser; not kept in the layout file.
    bool Fixed = false;
    // Drawn in the header before the caption; not kept in the layout file.
    QIcon Glyph;
};

// The program's standard data grid: a table view over its own TDataSetModel of a dataset, with
// one band and no grouping (it never shows group rows). On top of the view it keeps its
// columns (re-applied whenever the dataset resets the model), offers the right-click filter
// menu, keeps per field the user's filter expression, highlights the headers of filtered
// columns, shows cell tips, sorts on header clicks where a form asks for it, saves and loads
// its layout in an INI file, copies its rows as text and exports them to a spreadsheet.
//
// The view moves the dataset only when the user picks a row (TDataSetModel::BindView); it never
// walks the dataset to answer the view. Owned by its parent widget; the dataset is not owned
// and may go first. GUI thread only.
class TFiltereddxDBGrid : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFiltereddxDBGrid)

public:
    using TBeforeFilterEvent =
        std::function<void(TFiltereddxDBGrid &sender, TFilterAction action, bool &allowAction)>;
    using TAfterFilterEvent = std::function<void(TFiltereddxDBGrid &sender, TFilterAction action)>;
    // row and column of the model; may change the tip and whether it shows.
    using TOnGetTooltipEvent = std::function<void(TFiltereddxDBGrid &sender, int row, int column,
                                                  QString &tooltip, bool &showTooltip)>;

    explicit TFiltereddxDBGrid(QWidget *parent = nullptr);
    ~TFiltereddxDBGrid() override;

    // Shows dataSet (null: nothing); not owned.
    void SetDataSet(TDataSet *dataSet);
    TDataSet *DataSet() const;
    TDataSetModel *DataModel() const { return m_model; }
    bool DataSetActive() const;

    // Columns, left to right as Index orders them; made for the dataset's visible fields when it
    // opens, keeping what was set for fields it had before.
    int ColumnCount() const { return int(m_columns.size()); }
    TGridColumn Column(int index) const { return m_columns.at(size_t(index)); }
    // Changes a column (by its FieldName); Index moves it, Sort sorts the dataset by it.
    void SetColumn(const TGridColumn &column);
    // The column of fieldName, -1 when none.
    int ColumnOfField(const QString &fieldName) const;
    // The model column that shows column index; -1 when its field is not shown.
    int ModelColumnOf(int index) const;
    // The caption of the first column of fieldName (exact name); empty when none.
    QString GetColumnCaption(const QString &fieldName) const;
    // The caption of the column the model's column logical shows; empty when none.
    QString ModelColumnCaption(int logical) const;

    // Properties.
    bool AllowFilter = true;
    bool ShowFilter = false; // kept for the forms that set it; the grid does not act on it
    bool ShowFilterMenu = true;
    bool SortOnHeaderClick = false;
    void SetBitmapsInLocalMenu(bool value);
    bool BitmapsInLocalMenu() const { return m_bitmapsInLocalMenu; }
    void SetShowTooltips(TShowTooltip value) { m_showTooltips = value; }
    TShowTooltip ShowTooltips() const { return m_showTooltips; }
    void SetFilterHighlightColor(const QColor &color);
    const QColor &FilterHighlightColor() const { return m_filterHighlightColor; }
    // The layout file; a name without a folder lies in the program's folder.
    void SetIniFileName(const QString &fileName);
    const QString &IniFileName() const { return m_iniFileName; }
    QString IniSectionName;
    // The column chooser's caption; empty: the chooser's own.
    QString CustomizingCaption;
    // What the list holds, the name "В Excel" gives its file ("Поручения - Архив"); empty: the
    // title of the window the grid stands in (an MDI sub-window's, not the main window's).
    QString ExportName;

    TBeforeFilterEvent BeforeFilter;
    TAfterFilterEvent AfterFilter;
    TOnGetTooltipEvent OnGetTooltip;
    // Whether the header of a field's column is drawn greyed, as a disabled control's text (a
    // form's rules forbid filling the column); asked whenever the header paints. Unset: none.
    std::function<bool(const QString &fieldName)> HeaderGreyed;

    // A popup menu of the form's own: the filter items are appended to it (when ShowFilterMenu
    // is on) and it pops up instead of the grid's. Not owned.
    void SetPopupMenu(QMenu *menu);

    // The user's filter expressions: one per field of the dataset, in field order; empty ones
    // filter nothing. Reset whenever the dataset opens or closes or its fields change.
    const TFieldExpressions &FieldExpressions() const { return m_fieldExpressions; }
    void SetFilters(const TFieldExpressions &fieldExpressions);
    QString FieldExpression(const QString &fieldName) const;
    void SetFieldExpression(const QString &fieldName, const QString &expression);
    void SetCaseSensitive(bool value) { m_caseSensitive = value; }
    bool CaseSensitive() const { return m_caseSensitive; }
    const QString &CurrentFilterText() const { return m_filterText; }
    const QString &DirectFilterText() const { return m_directFilterText; }

    // The field of the column under the last right click on a header or cell; empty when none.
    const QString &ClickedField() const { return m_clickedField; }

    // Menu actions.
    void ShowColumnFilter();
    void FilterByCurrent();
    void ShowAllFilters();
    void ClearFilter();
    void ExportToExcel();
    void ShowCustomizing();
    void ShowDataSetStructure();
    void ShowFieldFinder();
    // Gives the dataset the filter made from the expressions, or the direct text as typed. A
    // failure shows the warning and keeps the previous filter.
    void ApplyFilter(bool direct = false, const QString &directText = {});

    // Layout in an INI-format file (saving writes the file at once). Without IniSectionName the
    // section is GetOwnerPath() for the call.
    void LoadFromIniFile(const QString &fileName);
    void SaveToIniFile(const QString &fileName);
    // The grid's name, prefixed with the names of the frames and the form (unless top-level) it
    // stands in, "\" between.
    QString GetOwnerPath() const;

Q_SIGNALS:
    // The columns were made anew for the dataset (opened, closed, reset): attached panels
    // re-bind to them.
    void columnsReset();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class TGridHeader;

    void createMenuItems();
    void buildOwnMenu();
    void popupFilterMenu(int column, const QPoint &globalPos, Qt::KeyboardModifiers modifiers);
    void updateMenuItems(Qt::KeyboardModifiers modifiers);
    bool columnFilterable() const;
    bool allowed(TFilterAction action);
    void afterAction(TFilterAction action);
    void onModelReset();
    void resetFieldExpressions();
    // Whether the expression list has a line for each field of the dataset as it is now, in
    // its order (none while it is closed).
    bool expressionsFitFields() const;
    void syncColumns();
    void applyColumns();
    void onSectionResized(int logical, int oldSize, int newSize);
    void onSectionMoved(int logical);
    void onSectionClicked(int logical);
    void applySort();
    QString layoutSection() const;
    int columnOfLogical(int logical) const;
    bool columnFiltered(int logical) const;
    bool columnGreyed(int logical) const;
    QIcon columnGlyph(int logical) const;
    QString cellTip(const QModelIndex &index) const;

    TDataSetModel *m_model = nullptr; // child
    TGridHeader *m_header = nullptr;  // child
    std::vector<TGridColumn> m_columns;
    int m_applyingColumns = 0;
    bool m_linkActive = false; // whether the dataset was open at the last model reset
    bool m_bitmapsInLocalMenu = false;
    TShowTooltip m_showTooltips = TShowTooltip::stNever;
    QColor m_filterHighlightColor = QColor(128, 0, 0);
    QString m_iniFileName;
    TFieldExpressions m_fieldExpressions;
    QString m_filterText;
    QString m_directFilterText;
    bool m_caseSensitive = false;
    QString m_clickedField;
    QList<QAction *> m_items;    // children, in the order of the constructor
    QMenu *m_ownMenu = nullptr;  // child; null while a form's menu serves
    QPointer<QMenu> m_popupMenu; // the form's; not owned
};

} // namespace tarn
