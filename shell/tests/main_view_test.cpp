#include "doc_list_fixture.h"

#include <shell/doc_list/doc_list_cell_delegate.h>
#include <shell/doc_list/doc_list_statement.h>
#include <shell/doc_list/filter/filter_frame_cache.h>
#include <shell/doc_list/main_view.h>
#include <shell/doc_list/main_view_host.h>
#include <shell/doc_list/unread/thread_update_doc_read.h>
#include <shell/doc_list/unread/update_doc_read.h>
#include <shell/status_colors.h>

#include <documents/manager/doc_manager.h>
#include <foundation/data/qvt_query.h>
#include <foundation/widgets/data/dataset_model.h>
#include <tests/support/desktop_recorder.h>
#include <tests/support/peer_tools.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <ui/grid/filtered_grid.h>
#include <ui/grid/quick_filter/flt_panel.h>
#include <ui/tests/modal_dialog.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The main window as far as a list sees it: status colours of its own, and what the list told
// it.
class TFakeMainViewHost final : public IMainViewHost
{
public:
    QColor StatusColor(TDocStatus status) const override
    {
        if (programColors) {
            static const TStatusColors colors =
                ParseStatusColorText(QString::fromUtf16(kDefaultStatusColorText), Qt::white).colors;
            return colors[size_t(status)];
        }
        return QColor::fromHsv(int(status) * 10, 60, 250);
    }
    void LoadStatusColors() override {}
    void UpdateActionAvailability(int docId, bool) override { availabilityDocIds.append(docId); }
    void ShowDocCount(const QString &text) override { countText = text; }
    bool HasActiveMdiChild() const override { return false; }
    TMainViewActions Actions() const override { return {}; }

    QList<int> availabilityDocIds;
    QString countText;
    // The colours a user who chose none gets, instead of the test's own.
    bool programColors = false;
};

// Statements with an order clause in any letter case, or none.
TEST(DocListStatement, CategoryOrderGivesWayToTheListsOwn)
{
    struct Case
    {
        QString category;
        QString assembled;
    };
    const Case cases[] = {
        {u"select d.doc_id from documents d where 1=1"_s,
         u"select d.doc_read as doc_read_ttt,  d.doc_id from documents d where 1=1 "
         u" and d.doc_read = :r order by d.doc_id desc"_s},
        {u"select d.doc_id from documents d where 1=1 order by d.doc_num"_s,
         u"select d.doc_read as doc_read_ttt,  d.doc_id from documents d where 1=1  "
         u" and d.doc_read = :r order by d.doc_id desc"_s},
        {u"SELECT d.doc_id FROM documents d WHERE 1=1 ORDER BY d.doc_num"_s,
         u"SELECT d.doc_read as doc_read_ttt,  d.doc_id FROM documents d WHERE 1=1  "
         u" and d.doc_read = :r order by d.doc_id desc"_s},
        {u"select d.doc_id from documents d where 1=1 Order By 1"_s,
         u"select d.doc_read as doc_read_ttt,  d.doc_id from documents d where 1=1  "
         u" and d.doc_read = :r order by d.doc_id desc"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category.toStdString());
        EXPECT_EQ(AssembleDocListSQL(c.category, u" and d.doc_read = :r"_s,
                                     DocListOrderClause(QString(), false)),
                  c.assembled);
    }
    const QString sorted = u"select x from d where 1=1 ORDER BY d.doc_num desc, d.doc_id desc"_s;
    EXPECT_EQ(DocListOrderClause(sorted, false), u"ORDER BY d.doc_num desc, d.doc_id desc"_s);
    EXPECT_EQ(DocListOrderClause(sorted, true), u"order by d.doc_id desc"_s);
}

TEST(DocCategoryTree, CollapsedNodesAreWholeIdsBetweenSemicolons)
{
    EXPECT_EQ(FormatColapsedNodes({}), QString());
    EXPECT_EQ(FormatColapsedNodes({3, 7}), u";3;7;"_s);
    EXPECT_TRUE(IsColapsedNode(u";12;"_s, 12));
    EXPECT_FALSE(IsColapsedNode(u";12;"_s, 1));
    EXPECT_FALSE(IsColapsedNode(u";12;"_s, 2));
    EXPECT_FALSE(IsColapsedNode(QString(), 12));
}

// The seeded tree and documents, with five more orders in work (eight in all), shown in a
// window of its own in a temporary program folder.
class MainView : public test::DocListOnBothDatabases
{
protected:
    void SetUp() override
    {
        test::DocListOnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        for (int i = 0; i < 5; ++i) {
            exec(u"insert into documents (doc_id, doc_num, doc_type, doc_status, keep_status, "
                 "doc_date, doc_read) values (%1, 'ON%1', 'ORDER', 'SIGN', 'WORK', "
                 "'2024-03-01 10:00:00', '%2')"_s.arg(100 + i)
                     .arg(i % 2 == 0 ? u"N"_s : u"Y"_s));
        }
    }
    void TearDown() override
    {
        m_view.reset();
        FreeFilterFrames();
        test::DocListOnBothDatabases::TearDown();
    }

    TfrmMainView &openView()
    {
        m_view = std::make_unique<TfrmMainView>(&m_host);
        m_view->resize(1000, 560);
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        return *m_view;
    }

    QTreeWidget &tree() const { return *m_view->findChild<QTreeWidget *>(u"tvDocTypes"_s); }
    TFiltereddxDBGrid &grid() const
    {
        return *m_view->findChild<TFiltereddxDBGrid *>(u"grdOrders"_s);
    }
    TQVTADOQuery &orders() const { return m_view->Orders(); }

    QTreeWidgetItem *node(int categoryId) const
    {
        for (QTreeWidgetItemIterator it(&tree()); *it; ++it) {
            if ((*it)->text(0).startsWith(captionOf(categoryId)) &&
                depthOf(*it) == depthOf(categoryId))
                return *it;
        }
        return nullptr;
    }
    void selectCategory(int categoryId) const { tree().setCurrentItem(node(categoryId)); }

    // The doc_num of every row, in the list's order.
    QStringList listed() const
    {
        QStringList nums;
        const int field = orders().FieldByName(u"doc_num"_s).Index();
        for (int row = 0; row < orders().RecordCount(); ++row)
            nums.append(orders().RowValue(row, field).toString());
        return nums;
    }
    int logicalOf(const QString &fieldName) const
    {
        return grid().DataModel()->Column(orders().FindField(fieldName));
    }
    void clickHeader(const QString &fieldName) const
    {
        QHeaderView *header = grid().horizontalHeader();
        const int logical = logicalOf(fieldName);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(logical) + 5,
                                 header->height() / 2));
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        const QRect cell = grid().visualRect(grid().model()->index(row, logicalOf(u"doc_num"_s)));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    int docIdOfRow(int row) const
    {
        return orders().RowValue(row, orders().FieldByName(u"doc_id"_s).Index()).toInt();
    }
    // Whether a cell of the model column draws text in font whole: the style elides what is
    // wider than the cell less its text margins and the grid line.
    bool showsWhole(int logical, const QFont &font, const QString &text) const
    {
        const int margin =
            grid().style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid()) + 1;
        const int room = grid().horizontalHeader()->sectionSize(logical) - 1 - 2 * margin;
        return QFontMetrics(font).elidedText(text, Qt::ElideRight, room) == text;
    }
    // Every text of every shown column whole, in bold as the current row shows it.
    void expectTextsWhole() const
    {
        QFont bold = grid().font();
        bold.setBold(true);
        for (int column = 0; column < grid().ColumnCount(); ++column) {
            const TGridColumn shown = grid().Column(column);
            if (!shown.Visible || shown.Fixed)
                continue;
            const int logical = grid().ModelColumnOf(column);
            for (int row = 0; row < grid().model()->rowCount(); ++row) {
                const QString text = grid().model()->index(row, logical).data().toString();
                EXPECT_TRUE(showsWhole(logical, bold, text))
                    << shown.Caption.toStdString() << ": " << text.toStdString();
            }
        }
    }

    test::TempProgramDir m_home;
    TFakeMainViewHost m_host;
    std::unique_ptr<TfrmMainView> m_view;

private:
    QString captionOf(int categoryId) const
    {
        return value(u"select caption from doc_categories where doc_category_id = "_s +
                     QString::number(categoryId))
            .toString();
    }
    int depthOf(int categoryId) const
    {
        return value(u"select parent_category_id from doc_categories where doc_category_id = "_s +
                     QString::number(categoryId))
                       .isNull()
                   ? 0
                   : 1;
    }
    static int depthOf(const QTreeWidgetItem *item) { return item->parent() ? 1 : 0; }
};

TEST_P(MainView, TreeRestoresCollapsedNodesBySetting)
{
    // Node 112 holds node 113, and node 2 ("Архив" of orders) gets a child of its own, so that
    // nodes 1, 2 and 112 can all be collapsed.
    exec(u"insert into doc_categories (doc_category_id, parent_category_id, caption, sql_str, "
         "image_index, sort_order) values (112, null, 'Двенадцать', "
         "'select d.doc_id, d.doc_status, d.doc_num from documents d where 1=0', 0, 12), "
         "(113, 112, 'Тринадцать', "
         "'select d.doc_id, d.doc_status, d.doc_num from documents d where 1=0', 0, 1), "
         "(111, 2, 'Одиннадцать', "
         "'select d.doc_id, d.doc_status, d.doc_num from documents d where 1=0', 0, 1)"_s);
    SettingsStore()->SetStr(u"ColapsedNodes"_s, u";112;"_s);
    SettingsStore()->SetStr(u"SelectedNode"_s, u"4"_s);
    openView();

    QStringList roots;
    for (int i = 0; i < tree().topLevelItemCount(); ++i)
        roots.append(tree().topLevelItem(i)->text(0));
    EXPECT_EQ(roots, QStringList({u"Поручения"_s, u"Шаблоны поручений"_s, u"Отчеты"_s,
                                  u"Уведомления"_s, u"Транзитные документы"_s, u"Удаленные"_s,
                                  u"Корпоративные действия"_s, u"Уведомления о КД"_s,
                                  u"Письма депозитария"_s, u"Прочие документы"_s,
                                  u"Сделки РЕПО"_s, u"Двенадцать"_s}));
    QTreeWidgetItem *twelve = tree().topLevelItem(11);
    QTreeWidgetItem *one = tree().topLevelItem(0);
    ASSERT_EQ(one->childCount(), 1);
    QTreeWidgetItem *two = one->child(0);
    EXPECT_FALSE(twelve->isExpanded());
    EXPECT_TRUE(one->isExpanded());
    EXPECT_TRUE(two->isExpanded());
    ASSERT_TRUE(m_view->SelectedCategory());
    EXPECT_EQ(m_view->SelectedCategory()->doc_category_id, 4);
    EXPECT_EQ(listed(), QStringList({u"R2"_s, u"R1"_s}));

    // The category change saves the tree as it is now.
    two->setExpanded(false);
    tree().setCurrentItem(two);
    EXPECT_EQ(SettingsStore()->GetStr(u"ColapsedNodes"_s), u";2;112;"_s);
    EXPECT_EQ(SettingsStore()->GetStr(u"SelectedNode"_s), u"2"_s);
    EXPECT_EQ(m_view->findChild<QLabel *>(u"lbHeader"_s)->text(), u" Поручения / Архив"_s);

    // The unread counter gets plain copies and gives back counts by category id.
    const std::vector<TUnreadCategory> copies = m_view->CopyCategories();
    ASSERT_EQ(copies.size(), 23u);
    EXPECT_EQ(copies.at(0).doc_category_id, 1);
    EXPECT_EQ(copies.at(0).SQL_str, categorySql(1));
    Q_EMIT UnreadCounts().UnreadCountChanged(1, 12);
    EXPECT_EQ(one->text(0), u"Поручения (12)"_s);
    EXPECT_TRUE(one->font(0).bold());
    m_view->UpdateUnreadCount(1, 0);
    EXPECT_EQ(one->text(0), u"Поручения"_s);
    EXPECT_FALSE(one->font(0).bold());
}

TEST_P(MainView, ReloadsEverySettingMinutes)
{
    SettingsStore()->SetInt(u"RefreshList"_s, 2);
    openView();
    auto *timer = m_view->findChild<QTimer *>(u"tmRefreshList"_s);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 120000);
    SettingsStore()->SetInt(u"RefreshList"_s, 0);
    m_view->RestartRefreshTimer(true);
    EXPECT_FALSE(timer->isActive());
}

TEST_P(MainView, HeaderClickSortsInTheDatabaseUntilTheCategoryChanges)
{
    openView();
    EXPECT_TRUE(orders().SQL().endsWith(u"order by d.doc_id desc"_s)) << orders().SQL().toStdString();
    EXPECT_EQ(listed(), QStringList({u"ON104"_s, u"ON103"_s, u"ON102"_s, u"ON101"_s,
                                     u"ON100"_s, u"O3"_s, u"O2"_s, u"O1"_s}));

    clickHeader(u"doc_num"_s);
    EXPECT_EQ(listed(), QStringList({u"ON104"_s, u"ON103"_s, u"ON102"_s, u"ON101"_s,
                                     u"ON100"_s, u"O3"_s, u"O2"_s, u"O1"_s}));
    EXPECT_TRUE(orders().SQL().endsWith(u"order by d.doc_num desc,d.doc_id desc"_s));
    clickHeader(u"doc_num"_s);
    const QStringList ascending = {u"O1"_s,    u"O2"_s,    u"O3"_s,    u"ON100"_s,
                                   u"ON101"_s, u"ON102"_s, u"ON103"_s, u"ON104"_s};
    EXPECT_EQ(listed(), ascending);
    QHeaderView *header = grid().horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), logicalOf(u"doc_num"_s));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A filter change keeps the order and the current document.
    clickRow(1); // O2, read
    ASSERT_EQ(docIdOfRow(orders().CurrentRow()), 2);
    m_view->SetFilterPaneVisible(true);
    m_view->findChild<QComboBox *>(u"_docread"_s)->setCurrentIndex(1); // "прочитано"
    QTest::mouseClick(m_view->findChild<QToolButton *>(u"btFilterOn"_s), Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList({u"O2"_s, u"O3"_s, u"ON101"_s, u"ON103"_s}));
    EXPECT_EQ(docIdOfRow(orders().CurrentRow()), 2);
    EXPECT_TRUE(header->isSortIndicatorShown());
    m_view->RefreshDocList();
    EXPECT_EQ(docIdOfRow(orders().CurrentRow()), 2) << "found again by doc_id";
    QTest::mouseClick(m_view->findChild<QToolButton *>(u"btFilterOf"_s), Qt::LeftButton);
    EXPECT_EQ(listed(), ascending);

    // Another category and back: the default order, no mark; the category's frame still has
    // its filter, applied again.
    QTest::mouseClick(m_view->findChild<QToolButton *>(u"btFilterOn"_s), Qt::LeftButton);
    selectCategory(4);
    selectCategory(1);
    EXPECT_TRUE(orders().SQL().endsWith(u"order by d.doc_id desc"_s)) << orders().SQL().toStdString();
    EXPECT_EQ(listed(), QStringList({u"ON103"_s, u"ON101"_s, u"O3"_s, u"O2"_s}));
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_TRUE(m_view->findChild<QWidget *>(u"pnlFilters"_s)->isVisible());
}

TEST_P(MainView, StoredOrderByInCapitalsIsCut)
{
    exec(u"update doc_categories set sql_str = replace(sql_str, 'order by d.doc_id desc', "
         "'ORDER BY d.doc_num') where doc_category_id = 1"_s);
    openView();
    EXPECT_TRUE(orders().Active());
    EXPECT_EQ(listed().first(), u"ON104"_s) << "the list's own order";
}

TEST_P(MainView, SelectedRowsCountAndAnswerInSelectionOrder)
{
    openView();
    clickRow(4);
    EXPECT_EQ(m_host.countText, u"Док-тов: 8"_s);
    EXPECT_EQ(m_view->GetSelectedDocIDs(), QList<int>({docIdOfRow(4)}));
    clickRow(1, Qt::ControlModifier);
    clickRow(6, Qt::ControlModifier);
    EXPECT_EQ(m_host.countText, u"Выд. 3 из 8"_s);
    EXPECT_EQ(m_view->DocCountText(), u"Выд. 3 из 8"_s);
    EXPECT_EQ(m_view->GetSelectedDocIDs(),
              QList<int>({docIdOfRow(4), docIdOfRow(1), docIdOfRow(6)}));
    clickRow(1, Qt::ControlModifier); // deselects
    EXPECT_EQ(m_view->GetSelectedDocIDs(), QList<int>({docIdOfRow(4), docIdOfRow(6)}));

    // The follow-up of the row change waits for its timer; then the main window hears of it.
    clickRow(2);
    EXPECT_TRUE(m_view->findChild<QTimer *>(u"tmRefreshDocState"_s)->isActive());
    m_view->RefreshDocSt();
    EXPECT_EQ(CurrentDocID(), docIdOfRow(2));
    EXPECT_EQ(m_host.availabilityDocIds.last(), docIdOfRow(2));

    // The main window shows a document in its category.
    selectCategory(4);
    m_view->LocateDocument(2, 1);
    ASSERT_TRUE(m_view->SelectedCategory());
    EXPECT_EQ(m_view->SelectedCategory()->doc_category_id, 1);
    EXPECT_EQ(docIdOfRow(orders().CurrentRow()), 2);
    EXPECT_EQ(grid().currentIndex().row(), orders().CurrentRow());
}

TEST_P(MainView, UnreadRowsAreBlueAndStatusesColoured)
{
    SettingsStore()->SetBool(u"HighlightStatuses"_s, true);
    openView();
    auto *delegate = qobject_cast<TDocListCellDelegate *>(grid().itemDelegate());
    ASSERT_TRUE(delegate);
    const int readField = orders().FieldByName(u"doc_read_ttt"_s).Index();
    const int statusField = orders().FieldByName(u"doc_status"_s).Index();
    int unread = 0;
    for (int row = 0; row < orders().RecordCount(); ++row) {
        SCOPED_TRACE(row);
        QStyleOptionViewItem option;
        option.initFrom(&grid());
        option.widget = &grid();
        const QModelIndex index = grid().model()->index(row, logicalOf(u"doc_num"_s));
        delegate->grdOrdersCustomDrawCell(option, index);
        const bool isUnread = orders().RowValue(row, readField).toString() == u"N"_s;
        unread += isUnread;
        EXPECT_EQ(option.palette.color(QPalette::Text) == QColor(Qt::blue), isUnread);
        EXPECT_EQ(option.backgroundBrush.color(),
                  m_host.StatusColor(StrToDocStatus(orders().RowValue(row, statusField).toString())));
    }
    EXPECT_EQ(unread, 4);
}

// The list as a clerk first sees it, in the colours of a user who chose none: each caption
// whole in its header, the long statuses whole in "Состояние" (in bold, as the current row
// shows them), and unread orders readable on every status colour, the dark one of refused
// orders included.
TEST_P(MainView, FirstShowFitsCaptionsAndLongStatusesAndUnreadRowsRead)
{
    SettingsStore()->SetBool(u"HighlightStatuses"_s, true);
    m_host.programColors = true;
    const QStringList statuses = {u"ACCEPT"_s, u"NACCEPT"_s, u"EXECUTE"_s, u"NEXECUTE"_s,
                                  u"WCONF"_s};
    for (int i = 0; i < statuses.size(); ++i) {
        exec(u"insert into documents (doc_id, doc_num, doc_type, doc_status, keep_status, "
             "doc_date, doc_read) values (%1, 'ОС%1', 'ORDER', '%2', 'WORK', "
             "'2024-03-04 10:00:00', 'N')"_s.arg(200 + i)
                 .arg(statuses[i]));
        exec(u"insert into orders (doc_id, order_desc_id) values (%1, 1)"_s.arg(200 + i));
    }
    openView();
    selectCategory(1);
    const int refused = 200 + int(statuses.indexOf(u"NACCEPT"_s));
    int refusedRow = -1;
    for (int row = 0; row < orders().RecordCount(); ++row) {
        if (docIdOfRow(row) == refused)
            refusedRow = row;
    }
    ASSERT_GE(refusedRow, 0);
    clickRow(refusedRow);

    QHeaderView *header = grid().horizontalHeader();
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int shownColumns = 0;
    for (int column = 0; column < grid().ColumnCount(); ++column) {
        const TGridColumn &shown = grid().Column(column);
        if (!shown.Visible || shown.Fixed)
            continue;
        ++shownColumns;
        EXPECT_GE(header->sectionSize(grid().ModelColumnOf(column)),
                  header->fontMetrics().horizontalAdvance(shown.Caption) + 2 * headerMargin)
            << shown.Caption.toStdString();
    }
    EXPECT_GE(shownColumns, 10);
    QFont bold = grid().font();
    bold.setBold(true);
    EXPECT_GE(header->sectionSize(logicalOf(u"status_name"_s)),
              QFontMetrics(bold).horizontalAdvance(u"Не принят к исполнению"_s));

    auto *delegate = qobject_cast<TDocListCellDelegate *>(grid().itemDelegate());
    ASSERT_TRUE(delegate);
    const int readField = orders().FieldByName(u"doc_read_ttt"_s).Index();
    int unread = 0;
    for (int row = 0; row < orders().RecordCount(); ++row) {
        if (orders().RowValue(row, readField).toString() != u"N"_s)
            continue;
        SCOPED_TRACE(orders()
                         .RowValue(row, orders().FieldByName(u"doc_num"_s).Index())
                         .toString()
                         .toStdString());
        ++unread;
        QStyleOptionViewItem option;
        option.initFrom(&grid());
        option.widget = &grid();
        delegate->grdOrdersCustomDrawCell(option,
                                          grid().model()->index(row, logicalOf(u"doc_num"_s)));
        const QColor text = option.palette.color(QPalette::Text);
        const QColor background = option.backgroundBrush.style() == Qt::NoBrush
                                      ? option.palette.color(QPalette::Base)
                                      : option.backgroundBrush.color();
        EXPECT_GE(ColorContrast(text, background), 4.5)
            << text.name().toStdString() << " on " << background.name().toStdString();
        // Blue stays blue wherever it reads.
        if (ColorContrast(Qt::blue, background) >= 4.5) {
            EXPECT_EQ(text, QColor(Qt::blue)) << background.name().toStdString();
        }
    }
    EXPECT_GE(unread, int(statuses.size()));
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*m_view, u"main_view_long_statuses"_s)));
}

// A clerk's first start: the list of orders is empty when the window opens at 1280 x 800, and
// orders come later. The columns still as wide as the list made them grow to the orders' date,
// state and account, in bold as the current row shows them; a width the user set stays. The
// tree shows its captions whole, in bold with an unread count too.
TEST_P(MainView, FirstStartFitsTextsThatComeLaterAndTheTreeItsCaptions)
{
    exec(u"update documents set keep_status = 'ARCHIVE' where doc_type = 'ORDER' and "
         "keep_status = 'WORK'"_s);
    openView();
    m_view->resize(1280, 800);
    QCoreApplication::processEvents();
    ASSERT_TRUE(listed().isEmpty());
    const QStringList states = {u"WCONF"_s, u"NACCEPT"_s, u"DELIVEREDQVT"_s};
    for (int i = 0; i < states.size(); ++i) {
        exec(u"insert into documents (doc_id, doc_num, doc_type, doc_status, keep_status, "
             "doc_date, doc_read) values (%1, '000%1', 'ORDER', '%2', 'WORK', "
             "'2026-12-15 09:41:07', 'Y')"_s.arg(300 + i)
                 .arg(states[i]));
        exec(u"insert into orders (doc_id, order_desc_id, depo_acc_code, section_code, "
             "contragent) values (%1, 1, 'ЛС-0000012345%1', '00000000000000000', "
             "'DEP000000001')"_s.arg(300 + i));
    }
    m_view->RefreshDocList();
    ASSERT_EQ(listed().size(), states.size());

    expectTextsWhole();
    EXPECT_TRUE(grid().model()->index(0, logicalOf(u"doc_date"_s)).data().toString().startsWith(
        u"15.12.2026"_s));
    QFont bold = grid().font();
    bold.setBold(true);
    EXPECT_TRUE(showsWhole(logicalOf(u"status_name"_s), bold, u"Ожидает подтверждения"_s));
    EXPECT_TRUE(showsWhole(logicalOf(u"contragent"_s), bold, u"DEP000000001"_s));

    // Unread counts make captions longer and bold.
    Q_EMIT UnreadCounts().UnreadCountChanged(3, 128);
    Q_EMIT UnreadCounts().UnreadCountChanged(8, 45);
    QCoreApplication::processEvents();
    const int icon = tree().style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &tree());
    const int treeWidth = tree().viewport()->width();
    QStringList captions;
    for (int i = 0; i < tree().topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree().topLevelItem(i);
        captions << item->text(0);
        EXPECT_GE(treeWidth - tree().visualItemRect(item).left(),
                  icon + QFontMetrics(item->font(0)).horizontalAdvance(item->text(0)))
            << item->text(0).toStdString();
    }
    EXPECT_TRUE(captions.contains(u"Шаблоны поручений (128)"_s));
    EXPECT_TRUE(captions.contains(u"Транзитные документы (45)"_s));
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*m_view, u"main_view_first_start"_s)));

    // A column the user narrowed stays narrow when longer texts come.
    QHeaderView *header = grid().horizontalHeader();
    header->resizeSection(logicalOf(u"contragent"_s), 40);
    exec(u"update orders set contragent = 'DEP000000001 и DEP000000002' where doc_id = 300"_s);
    m_view->RefreshDocList();
    EXPECT_EQ(header->sectionSize(logicalOf(u"contragent"_s)), 40);
}

TEST_P(MainView, LayoutIsKeptPerUserAndCategory)
{
    openView();
    QHeaderView *header = grid().horizontalHeader();
    const int defaultWidth = header->sectionSize(logicalOf(u"doc_date"_s));
    header->resizeSection(logicalOf(u"doc_date"_s), 160);
    selectCategory(4); // leaving the category saves its layout
    EXPECT_EQ(header->sectionSize(logicalOf(u"doc_date"_s)), defaultWidth);
    selectCategory(1);
    EXPECT_EQ(header->sectionSize(logicalOf(u"doc_date"_s)), 160);
    EXPECT_EQ(header->sectionSize(logicalOf(u"doc_read_ttt"_s)), TfrmMainView::ReadColumnWidth);

    m_view.reset();
    SettingsStore()->SetInt(u"UserID"_s, 5);
    openView();
    EXPECT_EQ(grid().horizontalHeader()->sectionSize(logicalOf(u"doc_date"_s)), defaultWidth);
}

TEST_P(MainView, LastListCannotBeClosed)
{
    QMdiArea area;
    area.resize(1000, 700);
    QMdiSubWindow *first = area.addSubWindow(new TfrmMainView(&m_host));
    QMdiSubWindow *second = area.addSubWindow(new TfrmMainView(&m_host));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    first->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_TRUE(first->close());
    EXPECT_FALSE(second->close());
    EXPECT_EQ(area.subWindowList().size(), 1);
}

// The refresh after an action finds its document on the row it stood on: the row has not
// moved, but the document's status may have, so the follow-up that sets the actions runs.
TEST_P(MainView, DocumentSelectedOnItsOwnRowGetsTheFollowUp)
{
    openView();
    clickRow(2);
    auto *followUp = m_view->findChild<QTimer *>(u"tmRefreshDocState"_s);
    m_view->RefreshDocSt();
    ASSERT_FALSE(followUp->isActive());
    const int docId = docIdOfRow(2);
    exec(u"update documents set doc_status = 'CHECK' where doc_id = %1"_s.arg(docId));
    m_view->RefreshDocList();
    m_view->SelectDocument(docId);
    EXPECT_TRUE(followUp->isActive());
    m_view->RefreshDocSt();
    EXPECT_EQ(m_host.availabilityDocIds.last(), docId);
    EXPECT_EQ(m_view->GetSelectedDocIDs(), QList<int>{docId});
}

// The list opens on the orders and its category changes afterwards, the way a clerk works: each
// category's list filters by a column of its own (its statement's, not the first category's)
// with "Фильтр по текущему" on the row's cell, "Фильтр..." and "Все фильтры...". Texts with a
// quote, dates and codes of other tables among them.
TEST_P(MainView, EveryCategoryFiltersByAColumnOfItsOwn)
{
    exec(u"update orders set depo_acc_code = 'МС0001' where doc_id in (1, 3)"_s);
    exec(u"update orders set depo_acc_code = 'МС0002' where doc_id = 2"_s);
    exec(u"update tranzit_docs set originator_code = 'ОТПР-1' where doc_id = 16"_s);
    exec(u"update tranzit_docs set originator_code = 'ОТПР-2' where doc_id = 17"_s);
    exec(u"insert into documents (doc_id, doc_num, doc_type, doc_status, keep_status, doc_date, "
         "doc_read) values (41, 'K2', 'CRDDEAL', 'K''Q', 'WORK', '2024-08-07 12:00:00', 'Y')"_s);
    struct Case
    {
        int category;
        const char16_t *field;
        const char16_t *row; // doc_num of the row filtered by
        QStringList shown;   // doc_num of the rows left, sorted
    };
    const Case cases[] = {
        {1, u"depo_acc_code", u"O1", {u"O1"_s, u"O3"_s}},
        {1, u"order_type_id", u"O2", {u"O2"_s}},
        {2, u"status_name", u"OA2", {u"OA2"_s}},
        {3, u"order_type_id", u"P2", {u"P2"_s}},
        {4, u"status_name", u"R2", {u"R2"_s}},
        {5, u"doc_date", u"RA1", {u"RA1"_s}},
        {6, u"doc_date", u"U1", {u"U1"_s}},
        {7, u"status_name", u"UA2", {u"UA2"_s}},
        {8, u"originator_code", u"T1", {u"T1"_s}},
        {9, u"status_name", u"TA1", {u"TA1"_s}},
        {10, u"type_name", u"RD1", {u"RD1"_s}},
        {11, u"file_name", u"L3", {u"L3"_s}},
        {13, u"file_name", u"F2", {u"F2"_s}},
        {15, u"status_name", u"K2", {u"K2"_s}},
        {55, u"corp_action_code", u"C2", {u"C2"_s}},
        {55, u"fixing_dat", u"C1", {u"C1"_s}},
        {57, u"reference", u"N1", {u"N1"_s}},
        {57, u"finish_dat", u"N2", {u"N2"_s}},
    };
    openView();
    ASSERT_EQ(m_view->SelectedCategory()->doc_category_id, 1);
    TFiltereddxDBGrid &list = grid();
    const auto sortedListed = [this] {
        QStringList nums = listed();
        nums.sort();
        return nums;
    };
    for (const Case &c : cases) {
        const QString field = QString::fromUtf16(c.field);
        SCOPED_TRACE(u"%1 %2"_s.arg(c.category).arg(field).toStdString());
        m_view->LocateDocument(0, c.category); // by id: the archives' captions are all alike
        ASSERT_EQ(m_view->SelectedCategory()->doc_category_id, c.category);
        ASSERT_TRUE(orders().Locate(u"doc_num"_s, QString::fromUtf16(c.row)));
        const int row = orders().CurrentRow();
        const QString text = orders().FieldByName(field).DisplayText();
        const QStringList everything = sortedListed();
        ASSERT_GT(everything.size(), c.shown.size()) << "the category has other rows too";

        // "Фильтр по текущему" on the row's cell.
        const QRect cell = list.visualRect(list.model()->index(row, logicalOf(field)));
        QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(),
                                list.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(list.viewport(), &click);
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->hide();
        ASSERT_EQ(list.ClickedField().toLower(), field);
        list.FilterByCurrent();
        EXPECT_EQ(sortedListed(), c.shown) << list.CurrentFilterText().toStdString();
        list.ClearFilter();
        EXPECT_EQ(sortedListed(), everything);

        // "Фильтр..." with the row's text, as the dialog offers it.
        test::WhenModalShown([&text](QDialog *dialog) {
            EXPECT_EQ(dialog->findChild<QLineEdit *>(u"FilterEdit"_s)->text(), text);
            dialog->findChild<QPushButton *>(u"btOk"_s)->click();
        });
        orders().Locate(u"doc_num"_s, QString::fromUtf16(c.row));
        list.ShowColumnFilter();
        EXPECT_EQ(sortedListed(), c.shown) << list.CurrentFilterText().toStdString();
        list.ClearFilter();

        // "Все фильтры...": the field under its column's caption.
        const QString caption = list.GetColumnCaption(list.Column(list.ColumnOfField(field)).FieldName);
        test::WhenModalShown([&caption, &text](QDialog *dialog) {
            const QList<QLabel *> labels =
                dialog->findChild<QWidget *>(u"pnLabels1"_s)->findChildren<QLabel *>();
            const QList<QLineEdit *> edits =
                dialog->findChild<QWidget *>(u"pnEdits1"_s)->findChildren<QLineEdit *>();
            const auto label = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) {
                return l->text() == caption + u':';
            });
            EXPECT_NE(label, labels.end()) << caption.toStdString();
            if (label != labels.end() && labels.size() == edits.size())
                edits[label - labels.begin()]->setText(text);
            dialog->findChild<QPushButton *>(u"btOk"_s)->click();
        });
        list.ShowAllFilters();
        EXPECT_EQ(sortedListed(), c.shown) << list.CurrentFilterText().toStdString();
        list.ClearFilter();
    }
}

// A quick filter typed under the orders ends with their list: the reports open with all their
// rows and their columns as wide as without the filter, their numbers and dates whole.
TEST_P(MainView, ColumnsKeepTheirWidthsAcrossACategorySwitchWithAQuickFilter)
{
    exec(u"insert into documents (doc_id, doc_num, doc_type, doc_status, keep_status, doc_date, "
         "doc_read) values (300, 'R2612-000000123456789', 'REPORT', 'RCVD', 'WORK', "
         "'2024-12-17 10:00:00', 'Y')"_s);
    openView();
    m_view->resize(1280, 800);
    selectCategory(4);
    const auto widths = [this] {
        QStringList shown;
        for (int column = 0; column < grid().ColumnCount(); ++column) {
            const TGridColumn each = grid().Column(column);
            if (each.Visible)
                shown << u"%1=%2"_s.arg(each.FieldName).arg(each.Width);
        }
        return shown;
    };
    const QStringList unfiltered = widths();
    const QStringList reports = listed();
    selectCategory(1);
    auto *quick = m_view->findChild<TFltPanel *>(u"FltPanel"_s);
    ASSERT_NE(quick, nullptr);
    quick->SetFilterValue(u"doc_num"_s, u"O1"_s);
    ASSERT_EQ(listed(), QStringList{u"O1"_s});
    selectCategory(4);
    EXPECT_EQ(listed(), reports);
    EXPECT_EQ(widths(), unfiltered);
    expectTextsWhole();
    for (const QLineEdit *edit : quick->findChildren<QLineEdit *>())
        EXPECT_TRUE(edit->text().isEmpty()) << edit->text().toStdString();
}

// The windows that name the list's fields use the clerk's words: "Поиск поля..." lists and
// finds the captions, "Все фильтры..." and the column chooser ("Выбрать поля") show captions,
// the list's own fields (its document's id and status code, the read mark) among them.
TEST_P(MainView, FieldFinderFiltersAndChooserSpeakInCaptions)
{
    openView();
    TFiltereddxDBGrid &list = grid();
    const test::TShotFolder shots;
    QStringList captions;
    for (int column = 0; column < list.ColumnCount(); ++column) {
        const TGridColumn each = list.Column(column);
        if (each.Visible && !each.Caption.isEmpty())
            captions << each.Caption;
    }
    ASSERT_TRUE(captions.contains(u"Номер"_s));
    const auto fieldName = [](const QString &text) {
        return text.contains(u'_') || text == u"doc_id"_s;
    };

    // The finder: every shown column by its caption, found by a part of it; the chosen one
    // becomes current.
    list.setSelectionBehavior(QAbstractItemView::SelectItems);
    test::WhenModalShown([&](QDialog *finder) {
        auto *tree = finder->findChild<QTreeWidget *>(u"tvColumns"_s);
        QStringList offered;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            offered << tree->topLevelItem(i)->text(0);
        EXPECT_EQ(offered, captions);
        finder->findChild<QLineEdit *>(u"edFinder"_s)->setText(u"ном"_s); // as typed
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), u"Номер"_s);
        tree->setCurrentItem(tree->topLevelItem(0));
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*finder, u"field_finder"_s)));
        QTest::keyClick(tree, Qt::Key_Return);
    });
    list.ShowFieldFinder();
    EXPECT_EQ(list.currentIndex().column(), logicalOf(u"doc_num"_s));

    // "Все фильтры...": no label is a field's name.
    test::WhenModalShown([&](QDialog *dialog) {
        QStringList labels;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        for (const QString &label : labels)
            EXPECT_FALSE(fieldName(label)) << label.toStdString();
        for (const QString &shown :
             {u"Номер:"_s, u"Код статуса:"_s, u"Прочитан:"_s, u"Идентификатор документа:"_s})
            EXPECT_TRUE(labels.contains(shown)) << shown.toStdString();
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, u"all_filters_columns"_s)));
        auto *pages = dialog->findChild<QTabWidget *>(u"PageControl1"_s);
        pages->setCurrentIndex(1); // the fields without a column
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, u"all_filters_others"_s)));
        dialog->reject();
    });
    list.ShowAllFilters();

    // The column chooser.
    test::WhenModalShown([&](QDialog *chooser) {
        QStringList offered;
        for (const QListWidget *items : chooser->findChildren<QListWidget *>()) {
            for (int i = 0; i < items->count(); ++i)
                offered << items->item(i)->text();
        }
        EXPECT_TRUE(offered.contains(u"Код статуса"_s)) << offered.join(u'|').toStdString();
        for (const QString &each : offered)
            EXPECT_FALSE(fieldName(each)) << each.toStdString();
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*chooser, u"column_chooser"_s)));
        chooser->reject();
    });
    m_view->CustomizeColumns();
}

// A filter set by a column of one category's list ends with that list: the next category's
// statement may lack the column, and its rows are all shown.
TEST_P(MainView, AColumnFilterEndsWithItsCategory)
{
    exec(u"update orders set depo_acc_code = 'МС0001' where doc_id in (1, 3)"_s);
    openView();
    TFiltereddxDBGrid &list = grid();
    list.SetFieldExpression(u"depo_acc_code"_s, u"МС0001"_s);
    list.ApplyFilter();
    ASSERT_EQ(listed(), (QStringList{u"O3"_s, u"O1"_s}));
    selectCategory(4);
    EXPECT_TRUE(orders().Active());
    EXPECT_EQ(listed(), (QStringList{u"R2"_s, u"R1"_s}));
    EXPECT_TRUE(list.CurrentFilterText().isEmpty());
    selectCategory(1);
    EXPECT_EQ(listed().size(), 8);
}

// The filter pane's "Выгрузить в Excel" writes the list shown, as "Сохранить список
// документов" does: enabled while a list is open, the list's rows under its captions, the
// file its owner's alone.
TEST_P(MainView, TheFilterPanesExcelButtonSavesTheListShown)
{
    openView();
    m_view->SetFilterPaneVisible(true);
    auto *button = m_view->findChild<QToolButton *>(u"btGotoExcel"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    const QString target = m_home.filePath(u"Поручения.xlsx"_s);
    QString offered;
    test::WhenModalShown([&](QDialog *dialog) {
        offered = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
        static_cast<QFileDialog *>(dialog)->selectFile(target);
        dialog->accept();
    });
    button->click();
    ASSERT_TRUE(QFileInfo::exists(target)) << "nothing was saved";
    EXPECT_TRUE(offered.endsWith(u".xlsx"_s)) << offered.toStdString();
    EXPECT_EQ(QFile::permissions(target) & 0x0077, QFile::Permissions());
    orders().Close();
    EXPECT_FALSE(button->isEnabled());
}

// The list's exports are named after the list, whatever its window is called: "В Excel" hands
// over "Поручения - Архив.xlsx", "Сохранить список документов" proposes that name and heads the
// sheet with "Поручения / Архив". Every column has its caption in the sheet, the read mark's
// too. The sheets are read back by a spreadsheet reader.
TEST_P(MainView, ExportsAreNamedAfterTheListAndEveryColumnHasItsCaption)
{
    openView();
    selectCategory(2);
    ASSERT_EQ(listed(), (QStringList{u"OA2"_s, u"OA1"_s}));
    const auto rows = [](const QString &file) {
        const QString script = uR"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(max_col=3):
    print("|".join("" if c.value is None else str(c.value) for c in row))
)"_s;
        return QString::fromUtf8(test::RunPeer(u"/usr/bin/python3"_s, {u"-c"_s, script, file}))
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QString captions = u"Прочитан|Номер|Дата"_s;

    test::DesktopRecorder desktop;
    grid().ExportToExcel();
    ASSERT_EQ(desktop.opened().size(), 1);
    EXPECT_EQ(QFileInfo(desktop.opened().constFirst()).fileName(), u"Поручения - Архив.xlsx"_s);
    const QStringList handed = rows(desktop.opened().constFirst());
    ASSERT_EQ(handed.size(), 3);
    EXPECT_EQ(handed[0], captions);
    EXPECT_TRUE(handed[1].startsWith(u"Y|OA2|"_s)) << handed[1].toStdString();

    const QString target = m_home.filePath(u"Архив.xlsx"_s);
    QString offered;
    test::WhenModalShown([&](QDialog *dialog) {
        offered = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
        static_cast<QFileDialog *>(dialog)->selectFile(target);
        dialog->accept();
    });
    m_view->findChild<QAction *>(u"acSaveGridToExcell"_s)->trigger();
    EXPECT_EQ(offered, u"Поручения - Архив.xlsx"_s);
    const QStringList saved = rows(target);
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved[0], u"Поручения / Архив||"_s);
    EXPECT_EQ(saved[1], captions);
    EXPECT_TRUE(saved[3].startsWith(u"N|OA1|"_s)) << saved[3].toStdString();
}

TEST_P(MainView, RendersTheWindow)
{
    openView();
    m_view->SetFilterPaneVisible(true);
    clickRow(1);
    clickRow(3, Qt::ControlModifier);
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*m_view, u"main_view"_s)));
}

// The depository's letters have a category of their own, with their unread count.
TEST_P(MainView, RendersTheLettersCategoryAtAClerksSize)
{
    openView();
    m_view->resize(1280, 800);
    selectCategory(11);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), (QStringList{u"L6"_s, u"L5"_s, u"L4"_s, u"L3"_s, u"L2"_s, u"I1"_s}));
    EXPECT_TRUE(orders().FindField(u"file_name"_s));
    expectTextsWhole();
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*m_view, u"main_view_letters"_s)));
}

INSTANTIATE_TEST_SUITE_P(Both, MainView,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
