#pragma once

#include <foundation/text/bcd.h>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QStandardItemModel;
class QTableWidget;
class QTreeView;

namespace tarn {
class TWindowPositionStore;
}

namespace tarn {

class TDataSet;

// One column of a grouped grid: the field it shows, its caption and width, and whether its
// exact decimal values are summed in the group rows and the footer.
struct TGroupedColumn
{
    QString FieldName;
    QString Caption;
    int Width = 80;
    bool Summed = false;
    // Sorted as exact decimals ("-5" before "3", "9" before "10"); summed columns always are.
    bool Numeric = false;
    // The band heading the column; columns side by side under one band share its heading.
    QString Band;
    bool Hidden = false;
};

// The report views' grid: the rows of a dataset under group rows by one or more fields (the
// group panel above names them in order), the groups expanded, each group row carrying its
// count and the sums of the summed columns, and a footer row with the sums over every row.
// Groups are ordered by their values with numbers compared as numbers ("9" before "10");
// rows keep the dataset's order within a group. Sums are exact decimals (TBcd) written with
// the program's fixed decimal ",". The rows are read once by Load; the dataset is not kept.
// GUI thread only.
class TGroupedGrid : public QWidget
{
    Q_OBJECT

public:
    explicit TGroupedGrid(QWidget *parent = nullptr);
    ~TGroupedGrid() override;

    void SetColumns(const QList<TGroupedColumn> &columns);
    // The fields grouped by, outermost first; none: a flat list.
    void SetGroupFields(const QStringList &fieldNames);
    // The fields the rows are sorted by within their group, ascending, first field first;
    // none: the dataset's order.
    void SetSortFields(const QStringList &fieldNames);
    const QStringList &GroupFields() const { return m_groupFields; }
    const QStringList &SortFields() const { return m_sortFields; }
    const QList<TGroupedColumn> &Columns() const { return m_columns; }
    // The background of a data row, asked at Load with the dataset on that row; an invalid
    // colour leaves the row plain.
    using TRowColor = std::function<QColor(const TDataSet &row)>;
    void SetRowColor(TRowColor rowColor) { m_rowColor = std::move(rowColor); }
    // Reads every row of the open dataset from its first and builds the groups, expanded.
    void Load(TDataSet &dataSet);

    // The grouping, sorting and the shown columns' widths kept in a form's layout section
    // (keys ColumnCount, ColumnWidths, GroupFields, SortFields). Restoring keeps the columns'
    // order and names; a field no longer shown is dropped from the grouping. Takes effect at
    // the next Load.
    void SaveLayout(TWindowPositionStore &store) const;
    void RestoreLayout(const TWindowPositionStore &store);
    // Each shown column as wide as its caption and widest value (group headings included).
    void FitColumns();
    // A grid that is never grouped goes without the group panel.
    void SetGroupPanelVisible(bool visible);

    // The sum of a summed column over every row; the null decimal for another field.
    TBcd Total(const QString &fieldName) const;
    // The group panel's text: the captions of the grouped fields, "Группировка: A › B".
    QString GroupPanelText() const;
    QTreeView *View() const { return m_view; }
    QStandardItemModel *Model() const { return m_model; }
    QTableWidget *Footer() const { return m_footer; }

    // "9" before "10", "a" before "B"; other texts by the locale's collation.
    static bool NaturalLess(const QString &a, const QString &b);
    // A decimal text as written in reports, "." or "," before the fraction; the null decimal
    // for anything else.
    static TBcd DecimalOf(const QString &text);
    // A sum as shown: "-1234,50"; empty for the null decimal (no value to sum).
    static QString SumText(const TBcd &value);

private:
    QString captionOf(const QString &fieldName) const;
    int columnOf(const QString &fieldName) const;
    void fillFooter();
    void fillBands();
    void syncFooterWidths();

    QList<TGroupedColumn> m_columns;
    QStringList m_groupFields;
    QStringList m_sortFields;
    TRowColor m_rowColor;
    std::map<QString, TBcd> m_totals;
    QLabel *m_groupPanel;
    QTableWidget *m_bands;
    QTreeView *m_view;
    QStandardItemModel *m_model;
    QTableWidget *m_footer;
};

} // namespace tarn
