// Showing a large list: the filtered grid over the dataset, with an expression filter and a
// quick filter, against a plain table view over a minimal model of rows a bare QSqlQuery loop
// read, filtered by a hand-written loop with the same conditions. Both sides open the rows,
// show them, scroll from top to bottom a page at a time painting each page, filter, and scroll
// the result. Prints both figures; fails when the grid takes more than twice as long.

#include <foundation/data/sql_dataset.h>
#include <ui/grid/filtered_grid.h>
#include <ui/grid/quick_filter/flt_panel.h>

#include <tests/bench/bench_ratio.h>
#include <tests/bench/wide_table.h>
#include <tests/support/test_databases.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kColumns = 10;
constexpr char16_t kSelect[] = u"select * from wide order by id";
// The same conditions on both sides: the expression filter and the quick filter's word.
constexpr char16_t kExpression[] = u"qty < 50";
constexpr int kQtyBelow = 50;
constexpr char16_t kQuickWord[] = u"7";

tarn::test::TempSqliteDatabase &benchDatabase()
{
    return tarn::bench::WideTableDatabase();
}

// Counts the pages painted, so a run that paints nothing shows.
class TPaintCounter final : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A page at a time from the top to the bottom, each page painted before the next.
void scrollThrough(QTableView &view)
{
    TPaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    QScrollBar *bar = view.verticalScrollBar();
    int pages = 0;
    for (int value = bar->minimum();; value += bar->pageStep()) {
        bar->setValue(std::min(value, bar->maximum()));
        view.viewport()->repaint();
        ++pages;
        if (value >= bar->maximum())
            break;
    }
    view.viewport()->removeEventFilter(&counter);
    if (counter.paints < pages)
        qFatal("%d pages scrolled, %d painted", pages, counter.paints);
}

// Shown and exposed: an unexposed window paints nothing.
void showView(QTableView &view)
{
    view.resize(1000, 700);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        qFatal("the view was not exposed");
}

// The baseline's model: the rows as the query gave them, the visible ones by index.
class TBareModel final : public QAbstractTableModel
{
public:
    TBareModel(const std::vector<QVariant> &cells, QStringList headers)
        : m_cells(cells)
        , m_headers(std::move(headers))
    {
        m_visible.resize(m_cells.size() / kColumns);
        for (size_t i = 0; i < m_visible.size(); ++i)
            m_visible[i] = int(i);
    }

    void showRows(std::vector<int> rows)
    {
        beginResetModel();
        m_visible = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_visible.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_cells[size_t(m_visible[size_t(index.row())]) * kColumns + size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        return m_headers.value(section);
    }

private:
    const std::vector<QVariant> &m_cells;
    QStringList m_headers;
    std::vector<int> m_visible;
};

void BareView(benchmark::State &state)
{
    const QSqlDatabase db = benchDatabase().db();
    for (auto _ : state) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec(QString::fromUtf16(kSelect));
        QStringList headers;
        for (int i = 0; i < kColumns; ++i)
            headers.append(query.record().fieldName(i));
        std::vector<QVariant> cells;
        cells.reserve(size_t(tarn::bench::kWideRows) * kColumns);
        while (query.next()) {
            for (int i = 0; i < kColumns; ++i)
                cells.push_back(query.value(i));
        }
        TBareModel model(cells, headers);
        QTableView view;
        view.setModel(&model);
        showView(view);
        scrollThrough(view);

        const QString word = QString::fromUtf16(kQuickWord);
        std::vector<int> visible;
        for (size_t row = 0; row < cells.size() / kColumns; ++row) {
            const QVariant &qty = cells[row * kColumns + 3];
            const QVariant &name = cells[row * kColumns + 1];
            if (!qty.isNull() && qty.toInt() < kQtyBelow &&
                name.toString().contains(word, Qt::CaseInsensitive))
                visible.push_back(int(row));
        }
        model.showRows(std::move(visible));
        scrollThrough(view);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void GridView(benchmark::State &state)
{
    for (auto _ : state) {
        tarn::TSqlDataSet set;
        set.SetConnectionName(benchDatabase().connectionName());
        set.SetSQL(QString::fromUtf16(kSelect));
        set.Open();
        tarn::TFiltereddxDBGrid grid;
        grid.SetDataSet(&set);
        tarn::TFltPanel panel;
        panel.SetGrid(&grid);
        panel.RebuildEdits();
        showView(grid);
        scrollThrough(grid);

        set.SetFilter(QString::fromUtf16(kExpression));
        set.SetFiltered(true);
        panel.SetFilterValue(u"name"_s, QString::fromUtf16(kQuickWord));
        scrollThrough(grid);
        benchmark::DoNotOptimize(set.RecordCount());
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchDatabase();
    tarn::bench::RegisterFastestOf("BareView", BareView, 3, 0, 1);
    tarn::bench::RegisterFastestOf("GridView", GridView, 3, 0, 1);
    return tarn::bench::RunRatio(argc, argv,
                                 {"BareView", "GridView", "plain view over a bare query",
                                  "filtered grid over the dataset", 2.0});
}
