#pragma once

#include <QFrame>
#include <QPointer>

#include <vector>

class QTableView;
class QToolButton;

namespace tarn {

class TDataSet;
class TFltEdit;

// The strip of quick-filter edits under a grid: one TFltEdit under each visible column of the
// grid's dataset model, aligned with the grid's header as its columns are resized, moved,
// hidden or scrolled, and rebuilt (keeping the texts by field name) when the columns change.
// The button at the right empties every edit. A grid has at most one panel bound among the
// panels of its window.
//
// The grid is any table view whose model is a TDataSetModel; it is not owned and may go first.
// A control laid out by its form under the grid; the edits are its children. GUI thread only.
class TFltPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFltPanel)

public:
    explicit TFltPanel(QWidget *parent = nullptr);
    ~TFltPanel() override;

    QTableView *Grid() const;
    // Binds the panel to grid (null: to none) and rebuilds it, re-applying the filters.
    void SetGrid(QTableView *grid);
    // Rebuilds for the current grid, re-applying the filters.
    void RebuildEdits();
    // Empties every edit that has text (each emptying refilters); nothing when none has.
    void ClearFilters();
    // True while one of the edits refilters its dataset.
    bool IsFiltering() const;
    // Sets the text of the edit of fieldName (any letter case), which filters at once. Throws
    // Exception naming the panel and the field when there is no such edit.
    void SetFilterValue(const QString &fieldName, const QString &value);
    void FocusFirstEdit();
    // Keeps the last edit clear of the button and the grid's scroll bar; hides it when no
    // room is left.
    void FitLastEdit();
    // The edits in column order.
    const std::vector<TFltEdit *> &Edits() const { return m_edits; }

Q_SIGNALS:
    // For every key pressed in an edit; key is 0 for Page Up, Page Down, Up and Down, which
    // the grid has taken.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A visible column of the grid: where its edit goes, in the header's coordinates.
    struct TColumnPlace
    {
        QString FieldName;
        bool Filterable = false;
        int Left = 0;
        int Width = 0;
    };

    void rebuild(QTableView *grid, bool apply);
    void bindGridSignals(QTableView *grid);
    // Follows a change of the grid's columns: edits only move when the columns stay the same.
    void followColumns();
    std::vector<TColumnPlace> columnPlaces() const;
    void unbindOtherPanels(QTableView *grid);
    void removeEdits(QHash<QString, QString> &texts);
    void addEdit(const TColumnPlace &place, TDataSet *dataSet, const QString &text);
    void placeEdits(const std::vector<TColumnPlace> &places);
    void placeStrip();
    TDataSet *gridDataSet() const;

    QPointer<QTableView> m_grid; // not owned
    QWidget *m_inner = nullptr;  // owned as child: clips the strip
    QWidget *m_strip = nullptr;  // owned as child: holds the edits
    QWidget *m_buttonPanel = nullptr;
    QToolButton *m_btnClear = nullptr;
    std::vector<TFltEdit *> m_edits;   // children of the strip
    std::vector<QString> m_fieldNames; // of the edits, as built
    int m_lastEditWidth = 0;
    std::vector<QMetaObject::Connection> m_gridConnections;
};

} // namespace tarn
