/*
 * Turns a dataset into a tree of group rows with exact sums, between a row of band headings and a
 * footer. SetColumns comes first, since the other steps find fields, captions and widths through
 * m_columns; the group and sort fields are only stored until Load. Load copies the dataset into
 * temporary rows, sorts them, splits them level by level into model items, then stores the totals
 * and fills the footer. The bands and the footer are separate tables, so each change of a column's
 * width in the tree is copied to them.
 */
#include "grouped_grid.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/settings/window_position_store.h>

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the dataset as the grid shows it.
struct TGroupedRow
{
    QStringList Texts;            // by column
    QList<TBcd> Sums;             // by column, the null decimal for a column not summed
    QStringList Keys;             // by grouped field
    QColor Background;
};

// Makes one model row, with one item per text; columns must be at least as long as texts. The
// items have no owner until the caller hands them to appendRow, which takes them over.
QList<QStandardItem *> groupedItems(const QStringList &texts, const QList<TGroupedColumn> &columns,
                                   bool bold)
{
    QList<QStandardItem *> items;
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QStandardItem(texts[c]);
        item->setEditable(false);
        if (columns[c].Summed)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        items << item;
    }
    return items;
}

} // namespace

TGroupedGrid::TGroupedGrid(QWidget *parent)
    : QWidget(parent)
    , m_groupPanel(new QLabel(this))
    , m_bands(new QTableWidget(this))
    , m_view(new QTreeView(this))
    , m_model(new QStandardItemModel(this))
    , m_footer(new QTableWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_groupPanel->setObjectName(u"GroupPanel"_s);
    m_groupPanel->setFrameShape(QFrame::StyledPanel);
    m_groupPanel->setContentsMargins(6, 4, 6, 4);
    m_view->setModel(m_model);
    // Lets the tree measure one row for all, which holds only while no row is taller than the
    // others.
    m_view->setUniformRowHeights(true);
    // Every column keeps its width, so the footer's cells stay under their columns.
    m_view->header()->setStretchLastSection(false);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_footer->setObjectName(u"Footer"_s);
    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->hide();
    m_footer->setRowCount(1);
    m_footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_footer->setFocusPolicy(Qt::NoFocus);
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One row plus the frame above and below it: a row of 30 with a frame of 1 gives 32.
    m_footer->setFixedHeight(m_footer->verticalHeader()->defaultSectionSize() +
                             2 * m_footer->frameWidth());
    // The bands' headings: one row above the columns' captions, spans over their columns.
    m_bands->setObjectName(u"Bands"_s);
    m_bands->horizontalHeader()->hide();
    m_bands->verticalHeader()->hide();
    m_bands->setRowCount(1);
    m_bands->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_bands->setFocusPolicy(Qt::NoFocus);
    m_bands->setSelectionMode(QAbstractItemView::NoSelection);
    m_bands->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bands->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bands->setFixedHeight(m_bands->verticalHeader()->defaultSectionSize() +
                            2 * m_bands->frameWidth());
    // Stays hidden until fillBands finds a column with a band name.
    m_bands->hide();
    m_groupPanel->setText(GroupPanelText());
    layout->addWidget(m_groupPanel);
    layout->addWidget(m_bands);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    connect(m_view->header(), &QHeaderView::sectionResized, this,
            [this] { syncFooterWidths(); });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged,
            m_footer->horizontalScrollBar(), &QScrollBar::setValue);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged,
            m_bands->horizontalScrollBar(), &QScrollBar::setValue);
}

// The widgets and the model are children of this widget, so Qt deletes them with it.
TGroupedGrid::~TGroupedGrid() = default;

// Replaces the columns and empties the model, so the rows are gone until the next Load.
void TGroupedGrid::SetColumns(const QList<TGroupedColumn> &columns)
{
    m_columns = columns;
    QStringList captions;
    for (const TGroupedColumn &column : columns)
        captions << column.Caption;
    m_model->clear();
    // The labels create the model's columns. Widths and hidden flags set before this would have no
    // section to act on.
    m_model->setHorizontalHeaderLabels(captions);
    m_footer->setColumnCount(int(columns.size()));
    m_bands->setColumnCount(int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        m_view->setColumnWidth(i, columns[i].Width);
        m_view->setColumnHidden(i, columns[i].Hidden);
        m_footer->setColumnHidden(i, columns[i].Hidden);
        m_bands->setColumnHidden(i, columns[i].Hidden);
    }
    fillBands();
    // The footer only carries sums.
    m_footer->setVisible(std::any_of(columns.begin(), columns.end(),
                                     [](const TGroupedColumn &column) { return column.Summed; }));
    syncFooterWidths();
}

// Walks the columns in runs of equal band names and puts one heading over each run. Bands A, A, B
// give a heading at 0 spanning two columns and one at 2 without a span. The same name further
// along, after another band, starts a new heading.
void TGroupedGrid::fillBands()
{
    // Spans of the former columns would otherwise overlap the new ones.
    m_bands->clearSpans();
    bool any = false;
    for (int c = 0; c < m_columns.size();) {
        int end = c + 1;
        while (end < m_columns.size() && m_columns[end].Band == m_columns[c].Band)
            ++end;
        auto *item = new QTableWidgetItem(m_columns[c].Band);
        item->setTextAlignment(Qt::AlignCenter);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        m_bands->setItem(0, c, item);
        // Qt refuses a span of a single cell with a warning.
        if (end - c > 1)
            m_bands->setSpan(0, c, 1, end - c);
        // Columns without a band also form runs, with empty headings; the row is shown only if
        // some run has a name.
        any = any || !m_columns[c].Band.isEmpty();
        c = end;
    }
    m_bands->setVisible(any);
}

void TGroupedGrid::SetGroupPanelVisible(bool visible)
{
    m_groupPanel->setVisible(visible);
}

void TGroupedGrid::SetSortFields(const QStringList &fieldNames)
{
    m_sortFields = fieldNames;
}

// Returns the first column showing the field, ignoring case, or -1. Load and RestoreLayout use the
// -1 to drop fields without a column.
int TGroupedGrid::columnOf(const QString &fieldName) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

TBcd TGroupedGrid::DecimalOf(const QString &text)
{
    QString plain = text.trimmed();
    // Both separators end up as a dot before parsing, so "-1234,50" is read as "-1234.50".
    plain.replace(u',', u'.');
    return TBcd::FromText(plain).value_or(TBcd());
}

void TGroupedGrid::SaveLayout(TWindowPositionStore &store) const
{
    QStringList widths;
    // Widths come from the view, because dragging a section does not update m_columns. A hidden
    // column reports 0, which RestoreLayout skips.
    for (int c = 0; c < m_columns.size(); ++c)
        widths << QString::number(m_view->columnWidth(c));
    store.SetColumnCount(int(m_columns.size()));
    store.SetColumnWidths(widths.join(u','));
    store.SetStr(u"GroupFields"_s, m_groupFields.join(u';'));
    store.SetStr(u"SortFields"_s, m_sortFields.join(u';'));
}

// Needs the columns to be set already: widths are matched by position and field names are checked
// against them.
void TGroupedGrid::RestoreLayout(const TWindowPositionStore &store)
{
    // A different number of columns means the positions no longer fit, so all saved widths are
    // ignored.
    if (store.HasColumns() && store.GetColumnCount() == m_columns.size()) {
        for (int c = 0; c < m_columns.size(); ++c) {
            if (const int width = store.GetColumnWidth(c); width > 0) {
                m_columns[c].Width = width;
                m_view->setColumnWidth(c, width);
            }
        }
        syncFooterWidths();
    }
    const auto shownFields = [this](const QString &text) {
        QStringList fields;
        for (const QString &field : text.split(u';', Qt::SkipEmptyParts)) {
            if (columnOf(field) >= 0)
                fields << field;
        }
        return fields;
    };
    SetGroupFields(shownFields(store.GetStr(u"GroupFields"_s)));
    SetSortFields(shownFields(store.GetStr(u"SortFields"_s)));
}

void TGroupedGrid::FitColumns()
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].Hidden)
            continue;
        m_view->resizeColumnToContents(c);
        // The caption is a lower bound: contents of 40 under a caption needing 72 give 72.
        const int caption = m_view->header()->sectionSizeHint(c);
        m_view->setColumnWidth(c, std::max(m_view->columnWidth(c), caption));
        // Read back from the view, since the header may have limited the width it was given.
        m_columns[c].Width = m_view->columnWidth(c);
    }
    syncFooterWidths();
}

// The panel changes at once, with captions looked up in the present columns, while the rows are
// regrouped only by the next Load.
void TGroupedGrid::SetGroupFields(const QStringList &fieldNames)
{
    m_groupFields = fieldNames;
    m_groupPanel->setText(GroupPanelText());
}

// A grouped field need not be a column; its name then stands in for the caption.
QString TGroupedGrid::captionOf(const QString &fieldName) const
{
    for (const TGroupedColumn &column : m_columns) {
        if (column.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return column.Caption;
    }
    return fieldName;
}

QString TGroupedGrid::GroupPanelText() const
{
    QStringList captions;
    for (const QString &field : m_groupFields)
        captions << captionOf(field);
    return captions.isEmpty() ? u"Для группировки по столбцу перетащите сюда его заголовок"_s
                              : u"Группировка: "_s + captions.join(u" › "_s);
}

// Compares character by character without case, but takes digits on both sides as whole numbers.
// For "Item 9" and "item 10" the letters match, then 9 has fewer digits than 10, so the first is
// less. Texts such as "07" and "7" are equal: neither is less than the other.
bool TGroupedGrid::NaturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros do not count; then the longer run is the larger number.
            QStringView runA = QStringView(a).mid(i, endA - i);
            QStringView runB = QStringView(b).mid(j, endB - j);
            // The last digit is kept, so "000" compares as "0" and not as an empty run.
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.mid(1);
            // Comparing lengths and then digits needs no conversion, so a run of any length cannot
            // overflow.
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (const int order = runA.compare(runB); order != 0)
                return order < 0;
            // Both positions skip their full runs, leading zeros included, so "a02c" and "a2b" go
            // on with "c" against "b".
            i = endA;
            j = endB;
            continue;
        }
        const int order = QString::compare(QString(a[i]), QString(b[j]), Qt::CaseInsensitive);
        if (order != 0)
            return order < 0;
        ++i;
        ++j;
    }
    // At least one text has ended here. The one with less left comes first, "A" before "A1", and
    // with nothing left in either the answer is false, as sorting requires for equals.
    return a.size() - i < b.size() - j;
}

QString TGroupedGrid::SumText(const TBcd &value)
{
    return value.IsNull() ? QString() : value.ToText(u',');
}

void TGroupedGrid::Load(TDataSet &dataSet)
{
    // Removes the rows only; clear() would also drop the captions and columns that SetColumns
    // made.
    m_model->removeRows(0, m_model->rowCount());
    m_totals.clear();
    QList<TGroupedRow> rows;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        TGroupedRow row;
        // Each column adds one text and one sum, even when its field is missing or null, so both
        // lists can be indexed like m_columns.
        for (const TGroupedColumn &column : std::as_const(m_columns)) {
            const TField *field = dataSet.FindField(column.FieldName);
            TBcd sum;
            QString text;
            if (field && !field->IsNull()) {
                text = field->AsString().trimmed();
                if (column.Summed) {
                    sum = DecimalOf(text);
                    // A readable decimal is rewritten in the form used for sums. Other text is
                    // shown as it stands and, its sum being null, is left out of the totals.
                    if (!sum.IsNull())
                        text = SumText(sum);
                }
            }
            row.Texts << text;
            row.Sums << sum;
        }
        // Keys are read from the dataset, not from the columns, so grouping works by a field that
        // is not shown. A field the dataset lacks gives every row the same empty key.
        for (const QString &group : std::as_const(m_groupFields)) {
            const TField *field = dataSet.FindField(group);
            row.Keys << (field ? field->AsString().trimmed() : QString());
        }
        if (m_rowColor)
            row.Background = m_rowColor(dataSet);
        rows << row;
    }
    // Within a group the rows keep the order of the sort fields, the dataset's order on ties.
    QList<int> sortColumns;
    for (const QString &field : std::as_const(m_sortFields)) {
        if (const int c = columnOf(field); c >= 0)
            sortColumns << c;
    }
    if (!sortColumns.isEmpty()) {
        std::stable_sort(rows.begin(), rows.end(),
                         [this, &sortColumns](const TGroupedRow &a, const TGroupedRow &b) {
                             // The first sort column that differs decides.
                             for (const int c : sortColumns) {
                                 const QString &x = a.Texts[c];
                                 const QString &y = b.Texts[c];
                                 if (m_columns[c].Summed || m_columns[c].Numeric) {
                                     const auto order = DecimalOf(x) <=> DecimalOf(y);
                                     if (order != 0)
                                         return order < 0;
                                 } else if (NaturalLess(x, y)) {
                                     return true;
                                 } else if (NaturalLess(y, x)) {
                                     return false;
                                 }
                             }
                             return false;
                         });
    }

    // Adds up the summed columns over the given data rows. Group rows and totals all start from
    // the rows themselves, not from the sums of subgroups.
    const auto sumsOf = [this](const QList<const TGroupedRow *> &members) {
        QList<TBcd> sums(m_columns.size());
        for (const TGroupedRow *row : members) {
            for (int c = 0; c < m_columns.size(); ++c) {
                // A column without any value keeps the null sum, shown empty.
                if (m_columns[c].Summed && !row->Sums[c].IsNull())
                    sums[c] += row->Sums[c];
            }
        }
        return sums;
    };
    // Groups level by level; a level's groups in natural order of their values, rows in the
    // dataset's order.
    std::function<void(QStandardItem *, const QList<const TGroupedRow *> &, int)> fill =
        [&](QStandardItem *parent, const QList<const TGroupedRow *> &members, int level) {
            // Past the last grouped field the data rows are appended. With two fields, levels 0
            // and 1 make headings and level 2 adds rows; with none, level 0 adds them straight to
            // the root.
            if (level == m_groupFields.size()) {
                for (const TGroupedRow *row : members) {
                    const QList<QStandardItem *> items =
                        groupedItems(row->Texts, m_columns, false);
                    if (row->Background.isValid()) {
                        for (QStandardItem *item : items)
                            item->setBackground(row->Background);
                    }
                    parent->appendRow(items);
                }
                return;
            }
            // Keys are compared exactly here, so "a" and "A" are separate groups. NaturalLess
            // holds them equal, and the stable sort leaves them in order of first appearance.
            QStringList keys;
            for (const TGroupedRow *row : members) {
                if (!keys.contains(row->Keys[level]))
                    keys << row->Keys[level];
            }
            std::stable_sort(keys.begin(), keys.end(), &TGroupedGrid::NaturalLess);
            const QString caption = captionOf(m_groupFields[level]);
            for (const QString &key : std::as_const(keys)) {
                QList<const TGroupedRow *> inGroup;
                for (const TGroupedRow *row : members) {
                    if (row->Keys[level] == key)
                        inGroup << row;
                }
                const QList<TBcd> sums = sumsOf(inGroup);
                // The group's heading stands in the first shown column.
                QStringList texts;
                bool headed = false;
                for (int c = 0; c < m_columns.size(); ++c) {
                    // Three rows with the value North under the caption Region give "Region: North
                    // (3)". The heading takes the cell even if its column is summed, so that sum
                    // is not shown in the group row.
                    if (!headed && !m_columns[c].Hidden) {
                        texts << u"%1: %2 (%3)"_s.arg(caption, key).arg(inGroup.size());
                        headed = true;
                    } else {
                        texts << (m_columns[c].Summed ? SumText(sums[c]) : QString());
                    }
                }
                const QList<QStandardItem *> items = groupedItems(texts, m_columns, true);
                parent->appendRow(items);
                // A tree view looks for children under a row's first item, so they go there even
                // when that column is hidden and the heading stands further right.
                fill(items.first(), inGroup, level + 1);
            }
        };
    // These pointers lead into rows, which must not be sorted or grow from here on.
    QList<const TGroupedRow *> all;
    for (const TGroupedRow &row : std::as_const(rows))
        all << &row;
    fill(m_model->invisibleRootItem(), all, 0);
    // A flat list needs no room for the branches.
    m_view->setRootIsDecorated(!m_groupFields.isEmpty());
    m_view->expandAll();
    const QList<TBcd> totals = sumsOf(all);
    for (int c = 0; c < m_columns.size(); ++c) {
        // The lower-case key lets Total find a field in any case.
        if (m_columns[c].Summed)
            m_totals[m_columns[c].FieldName.toLower()] = totals[c];
    }
    fillFooter();
}

// Also null before the first Load and for a summed column in which no row had a value.
TBcd TGroupedGrid::Total(const QString &fieldName) const
{
    const auto found = m_totals.find(fieldName.toLower());
    return found == m_totals.end() ? TBcd() : found->second;
}

// Reads m_totals, so it runs at the end of Load. setItem deletes the item it replaces, which makes
// repeated loads leave one item per cell.
void TGroupedGrid::fillFooter()
{
    for (int c = 0; c < m_columns.size(); ++c) {
        QString text;
        if (c == 0)
            text = u"Итого"_s;
        // In a summed first column the sum replaces the word.
        if (m_columns[c].Summed)
            text = SumText(Total(m_columns[c].FieldName));
        auto *item = new QTableWidgetItem(text);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        if (m_columns[c].Summed)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_footer->setItem(0, c, item);
    }
}

// Runs on each resize in the tree. The footer's column count serves for the bands too, as
// SetColumns gives both the same number.
void TGroupedGrid::syncFooterWidths()
{
    for (int c = 0; c < m_footer->columnCount(); ++c) {
        m_footer->setColumnWidth(c, m_view->columnWidth(c));
        m_bands->setColumnWidth(c, m_view->columnWidth(c));
    }
}

} // namespace tarn
