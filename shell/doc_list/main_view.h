#pragma once

#include "doc_category_item.h"
#include "filter/filter_conditions.h"

#include <documents/codes/doc_codes.h>
#include <ui/grid/filtered_grid.h>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;
class QTimer;
class QTreeWidgetItem;

namespace Ui {
class TfrmMainView;
}

namespace tarn {

class IMainViewHost;
class TQVTADOQuery;
class TSelectionOrder;
class TfrmFilterDoc;
struct TUnreadCategory;

// The document list window "Поручения и Отчеты": the tree of document categories on the left,
// the documents of the selected category in the grid on the right, with the category's filter
// pane above and the preview of the current document below. The list's statement is the
// category's stored SELECT with the filter's conditions (values bound) and the order chosen by
// header clicks, sorted by the database. Rows stay in the query; after a re-query the current
// row is found again by its doc_id. The grid layout is kept per user and category in the
// layout file.
//
// Lives in an MDI sub-window of the main window, which reaches it as a document list and is
// reached through IMainViewHost (not owned; null: a list on its own). Starts the unread counter
// on a category change under a host and stops it when asked to close. Reads the categories and
// the list on the GUI thread's connection (DU()). GUI thread only.
class TfrmMainView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMainView)

public:
    // Pixels of the read column, which the user cannot resize.
    static constexpr int ReadColumnWidth = 20;

    explicit TfrmMainView(IMainViewHost *host, QWidget *parent = nullptr);
    // Writes setting SplitterPercentage.
    ~TfrmMainView() override;

    // Builds the tree, restores its state and shows the selected category's list; run when the
    // window is first shown and again after the database was compacted. Throws the database
    // errors (a broken category statement, a bad column).
    void FormShow();

    // Re-queries the list keeping the current document, opens it when closed, shows the count.
    void RefreshDocList();
    // Makes the document's row current (when listed) and the only selected row; the follow-up
    // of a row change (RefreshDocSt) comes after it also when the row stays the same. A
    // document the list does not hold (a new one that was discarded) gives way at once to the
    // current row's.
    void SelectDocument(int docId);
    // The current row's document becomes the current document: the main window's actions
    // run on what the user sees selected, not on a document an editor left behind.
    void FollowCurrentRow();
    // The grid takes the keyboard when it can.
    void FocusGrid();
    // Paints the rows again (new status colours) without reading them.
    void RepaintList();
    // The doc_id of every selected row in selection order when more than one row is selected,
    // else of the current row (0 on an empty list).
    QList<int> GetSelectedDocIDs() const;
    // The periodic reload every setting RefreshList minutes, when enable and it is not 0.
    void RestartRefreshTimer(bool enable);
    // Both timers stopped, the periodic reload and the current row's follow-up, so that
    // nothing reads the database while it is replaced; then both started again.
    void PauseTimers();
    void ResumeTimers();
    // Selects the first node of the category (nothing when there is none) and the document's
    // row in it.
    void LocateDocument(int docId, int categoryId);
    // The selected category's statement with conditions appended after its WHERE clause (their
    // values bound); the present order, or the default one when resetOrder. The current
    // document stays current when it is still listed.
    void ApplyFilter(const TFilterConditions &conditions, bool resetOrder);
    void ApplyFilterFromFrame(bool resetOrder);
    void DropFilter(bool resetOrder);
    // Shows or hides the pane of the category's filter frame, which remembers it.
    void SetFilterPaneVisible(bool visible);
    // The clerk's "Окно фильтра": a hidden pane's conditions are off. Hiding the pane lifts its
    // filter (the order chosen stays), and the category does not apply it again until
    // "Применить" in the shown pane; its choices stay in the pane.
    void ShowFilterPane(bool visible);
    // resetProportion: the grid gets 67 % of the height.
    void SetPreviewVisible(bool visible, bool resetProportion);
    void CustomizeColumns();
    // The host's colour of the status while setting HighlightStatuses is on, else the window's
    // background.
    QColor GetStatusColor(TDocStatus status) const;

    // What the unread counter needs of every category, in tree order.
    std::vector<TUnreadCategory> CopyCategories() const;
    // The category under the tree's current node; null when none.
    TDocCategoryItem *SelectedCategory() const;
    // What status panel 3 shows.
    const QString &DocCountText() const { return m_docCountText; }
    // The list; owned by the window.
    TQVTADOQuery &Orders() const { return *qrOrders; }

public Q_SLOTS:
    // The follow-up of a row change: CurrentDocID, the main window's actions, the preview.
    void RefreshDocSt();
    // The unread counter's result for a category: "caption (count)". Every list follows the
    // counter's UnreadCounts() from its creation.
    void UpdateUnreadCount(int categoryId, int count);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildPopupMenu();
    void BuildCategoryTree(QTreeWidgetItem *parent);
    void RestoreTreeState();
    void SaveTreeState();
    void tvDocTypesChange(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void tvDocTypesChanging();
    void selectCategory();
    void SelectCategoryFilter(TDocCategoryItem &category);
    void SetHeader(QTreeWidgetItem *node);
    void pnHeaderResize();
    void fitCategoryTree();

    void BuildColumns(int categoryId);
    void fitColumns(bool grow);
    void LoadGridLayout();
    void SaveGridLayout();
    void SortBy(const QString &expression, bool descending);
    void grdOrdersColumnClick(int logical);
    void grdOrdersSelectedCountChange();
    void grdOrdersDblClick();
    void showSortMark();
    void DataSource1StateChange();
    void tmRefreshListTimer();
    void btFilterOnClick();
    void btFilterOfClick();
    // The category's filter off: not applied again when the category comes back.
    void liftFilter(bool resetOrder);
    void acSaveGridToExcellExecute();
    // The list's name: the category's path, "Поручения / Архив"; as a file's name
    // "Поручения - Архив".
    QString listName() const;
    QString listFileName() const;

    // Before the list's rows or the category go: a server connection that cannot be had is
    // found now (EDatabaseError in the lost words), so that the list and the tree stay as
    // they stand.
    void requireServer() const;
    // Reopens the list with sql (its parameters as set), finding the current document again
    // when relocate is on; the display stays frozen meanwhile. A lost server leaves it as it
    // was (requireServer).
    void reopen(const QString &sql, bool relocate);
    void selectCurrentRowOnly();
    int currentDocId() const;
    void updateDocCount();
    QString sortExpressionOf(const QString &fieldName) const;

    std::unique_ptr<Ui::TfrmMainView> ui;
    IMainViewHost *m_host;                // not owned
    TQVTADOQuery *qrOrders = nullptr;     // child
    QTimer *tmRefreshDocState = nullptr;  // child
    QTimer *tmRefreshList = nullptr;      // child
    TSelectionOrder *m_selection = nullptr; // child
    QMenu *pmOrderGrid = nullptr;         // child
    QAction *m_autoSaveLayout = nullptr;  // child of the menu
    std::vector<std::unique_ptr<TDocCategoryItem>> m_categories; // in tree order
    QPointer<TfrmFilterDoc> m_filterFrame; // the selected category's; owned by the frame cache
    int m_listCategoryId = 0;   // the category whose rows the list holds
    int m_layoutCategoryId = 0; // the category whose layout the grid shows
    std::vector<TGridColumn> m_loadedLayout; // as loaded or saved: a difference is a change
    QHash<QString, int> m_fittedWidths; // lower-case field name -> the width the list gave it
    QHash<QString, QString> m_sortExpressions; // lower-case field name -> sort expression
    QString m_sortField;                       // the field whose header shows the sort mark
    bool m_sortDescending = false;
    QString m_headerText;
    QString m_docCountText;
    bool m_shown = false;
};

} // namespace tarn
