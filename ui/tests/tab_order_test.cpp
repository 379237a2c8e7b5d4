/*
 * Checks the order in which Tab visits a form's controls. Two tests call AdjustTabOrder on widgets
 * placed by hand and then read Qt's focus chain, which needs no visible window. The other two show
 * a form based on TAbstract_Form and let the event loop run, since the form does its own work
 * after being shown. One helper places widgets by fixed rectangles, another by nested layouts, and
 * a third walks the chain from a named edit.
 */
#include <ui/forms/abstract_form.h>
#include <ui/forms/tab_order.h>
#include <ui/tests/clerk_typing.h>

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A widget of a test layout: an edit, or a panel (no focus) holding others.
struct TPlaced
{
    QString name;
    QString parent; // empty: the form
    bool panel;
    // Relative to the parent, as setGeometry takes it: l2 at (5, 10) inside pnInner at (5, 40)
    // inside pnLeft at (10, 10) lies at (20, 60) on the form.
    QRect bounds;
};

// Builds the widgets of layout on form, in the order listed (the order of creation).
void buildTabLayout(QWidget &form, const std::vector<TPlaced> &layout)
{
    std::map<QString, QWidget *> widgets;
    for (const TPlaced &placed : layout) {
        // at() throws for a name not yet built, so a panel must be listed before whatever it
        // holds, as pnLeft comes before pnInner and pnInner before l3.
        QWidget *parent = placed.parent.isEmpty() ? &form : widgets.at(placed.parent);
        // The two branches yield different pointer types, so each is cast to the common base. The
        // parent owns the new widget, and destroying the form frees the whole tree.
        QWidget *widget = placed.panel ? static_cast<QWidget *>(new QFrame(parent))
                                       : static_cast<QWidget *>(new QLineEdit(parent));
        widget->setObjectName(placed.name);
        widget->setGeometry(placed.bounds);
        widgets[placed.name] = widget;
    }
}

// The names of the edits of form in the order Tab visits them, starting at first.
QStringList tabCycle(const QWidget &form, const QString &first)
{
    QStringList names;
    // The search goes down through panels too. An unknown name gives an empty list, which fails
    // the caller's comparison instead of crashing the walk.
    QWidget *start = form.findChild<QLineEdit *>(first);
    if (!start)
        return names;
    QWidget *widget = start;
    // The focus chain is a ring, so the start is also the stop and the test has to come after the
    // first step. The form and its panels are links in the ring as well; the cast leaves them out
    // of the names.
    do {
        if (qobject_cast<QLineEdit *>(widget))
            names.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != start);
    return names;
}

TEST(TabOrder, FollowsReadingOrderOfTheLayout)
{
    struct Case
    {
        const char *name;
        std::vector<TPlaced> layout;
        // The walk starts at the first name here, so the list must not be empty, and it names
        // edits only, since tabCycle skips panels.
        QStringList order;
    };
    const Case cases[] = {
        {"tops 10 and 13 round to one row: left to right",
         {{u"edRight"_s, {}, false, {200, 10, 100, 20}},
          {u"edLeft"_s, {}, false, {10, 13, 100, 20}}},
         {u"edLeft"_s, u"edRight"_s}},
        {"tops 10 and 15 are two rows: the upper one first",
         {{u"edUpper"_s, {}, false, {200, 10, 100, 20}},
          {u"edLower"_s, {}, false, {10, 15, 100, 20}}},
         {u"edUpper"_s, u"edLower"_s}},
        {"an edit wholly below comes after, however far left",
         {{u"edBelow"_s, {}, false, {10, 50, 100, 20}},
          {u"edAbove"_s, {}, false, {300, 10, 100, 20}}},
         {u"edAbove"_s, u"edBelow"_s}},
        {"a grid made column by column is visited row by row",
         {{u"a1"_s, {}, false, {10, 10, 100, 20}},
          {u"a2"_s, {}, false, {10, 40, 100, 20}},
          {u"b1"_s, {}, false, {150, 10, 100, 20}},
          {u"b2"_s, {}, false, {150, 40, 100, 20}}},
         {u"a1"_s, u"b1"_s, u"a2"_s, u"b2"_s}},
        {"a tall list beside rows: the list, then the rows downwards",
         {{u"e3"_s, {}, false, {150, 70, 100, 20}},
          {u"list"_s, {}, false, {10, 10, 100, 150}},
          {u"e1"_s, {}, false, {150, 10, 100, 20}},
          {u"e2"_s, {}, false, {150, 40, 100, 20}}},
         {u"list"_s, u"e1"_s, u"e2"_s, u"e3"_s}},
        {"side-by-side panels: each panel's edits in turn, then what lies below",
         {{u"edBottom"_s, {}, false, {10, 130, 300, 20}},
          {u"pnRight"_s, {}, true, {200, 10, 180, 100}},
          {u"pnLeft"_s, {}, true, {10, 10, 180, 100}},
          {u"r2"_s, u"pnRight"_s, false, {10, 50, 100, 20}},
          {u"r1"_s, u"pnRight"_s, false, {10, 10, 100, 20}},
          {u"l1"_s, u"pnLeft"_s, false, {10, 10, 100, 20}},
          {u"pnInner"_s, u"pnLeft"_s, true, {5, 40, 170, 50}},
          {u"l3"_s, u"pnInner"_s, false, {90, 10, 70, 20}},
          {u"l2"_s, u"pnInner"_s, false, {5, 10, 70, 20}}},
         {u"l1"_s, u"l2"_s, u"l3"_s, u"r1"_s, u"r2"_s, u"edBottom"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case keeps edits of the same name apart. It is never shown and has
        // no layout, so the rectangles stay exactly as listed.
        QWidget form;
        buildTabLayout(form, c.layout);
        AdjustTabOrder(&form);
        EXPECT_EQ(tabCycle(form, c.order.first()), c.order);
    }
}

// Rectangles whose comparison is inconsistent (equal to a neighbour on either side, yet those
// two neighbours ordered): the sort must neither crash nor lose or repeat a control.
TEST(TabOrder, SortsSafelyWhenTheComparisonIsInconsistent)
{
    QWidget form;
    TControlsInfo items;
    unsigned seed = 12345;
    // A small generator whose fixed seed repeats the same numbers on each run. Unsigned arithmetic
    // wraps by definition, and the upper bits are taken because the low ones repeat quickly. The
    // result is in 0..range-1: from 12345 the seed becomes 3554416254, its upper half is 54236,
    // and next(300) returns 236.
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(range));
    };
    for (int i = 0; i < 60; ++i) {
        const QRect bounds(next(300), next(300), 5 + next(150), 5 + next(150));
        auto *edit = new QLineEdit(&form);
        edit->setObjectName(QString::number(i));
        edit->setGeometry(bounds);
        // The far edges are x + width and y + height, not QRect::right() and bottom(), which are
        // one less: x 10 and width 100 give 110 here, where right() gives 109.
        items.push_back({edit, bounds.x(), bounds.y(), bounds.x() + bounds.width(),
                         bounds.y() + bounds.height()});
    }
    // Looks through all triples for one where a equals b and b equals c but a differs from c. Once
    // one is found, the short circuit spares the remaining comparisons.
    bool inconsistent = false;
    for (const TControlInfo &a : items)
        for (const TControlInfo &b : items)
            for (const TControlInfo &c : items)
                inconsistent = inconsistent ||
                               (CompareTabPositions(a, b) == 0 && CompareTabPositions(b, c) == 0 &&
                                CompareTabPositions(a, c) != 0);
    // Without such a triple the checks below would pass while saying nothing about an inconsistent
    // comparison, so the test stops here.
    ASSERT_TRUE(inconsistent) << "the layout does not exercise an inconsistent comparison";

    TControlsInfo sorted = items;
    SortTabPositions(sorted);
    // Ordering by pointer ignores position, which brings both lists into one sequence so that they
    // can be compared entry by entry.
    const auto byControl = [](const TControlInfo &a, const TControlInfo &b) {
        return a.Control < b.Control;
    };
    // A copy, because sorted must keep its tab order for the neighbour check further down.
    TControlsInfo sameItems = sorted;
    std::sort(sameItems.begin(), sameItems.end(), byControl);
    std::sort(items.begin(), items.end(), byControl);
    // The loop below indexes both lists by the size of one, so a difference in length has to end
    // the test first.
    ASSERT_EQ(sameItems.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(sameItems[i].Control, items[i].Control);
    // Only neighbours are compared: when equality does not carry over, two controls further apart
    // may still compare the wrong way round in a correct result.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(CompareTabPositions(sorted[i], sorted[i - 1]), 0) << "at " << i;

    AdjustTabOrder(&form);
    // The same widgets now go through the full adjustment. Sixty distinct names from one walk mean
    // that no edit has dropped out of the ring.
    QStringList visited = tabCycle(form, u"0"_s);
    visited.sort();
    visited.removeDuplicates();
    EXPECT_EQ(visited.size(), 60);
}

// A row of a form's vertical layout: edits side by side in a bare layout, or in a panel that
// is folded (hidden) when the form is first shown.
struct TFormRow
{
    QStringList edits;
    bool folded = false;
};

// Lays rows out on form top to bottom. The widgets are made in the reverse order, so the order
// of creation tells nothing of where they are.
std::vector<QWidget *> buildFormRows(QWidget &form, const std::vector<TFormRow> &rows)
{
    auto *column = new QVBoxLayout(&form);
    // Indexed by row, so the layouts can be filled from the last row up and still be added from
    // the top down.
    std::vector<QBoxLayout *> rowLayouts(rows.size());
    std::vector<QWidget *> panels;
    // The index is unsigned, so it is tested before it is decremented: three rows give 2, 1, 0,
    // and no rows give no pass at all.
    for (std::size_t i = rows.size(); i-- > 0;) {
        const TFormRow &row = rows[i];
        QWidget *owner = &form;
        if (row.folded) {
            owner = new QFrame(&form);
            // An explicit hide before the form is shown keeps the panel hidden when show() reaches
            // the form's children.
            owner->hide();
            // Inserting at the front undoes the reverse loop, so the panels are returned from top
            // to bottom.
            panels.insert(panels.begin(), owner);
            rowLayouts[i] = new QHBoxLayout(owner);
        } else {
            // This layout has no parent until addLayout hands it to the column below; its edits
            // already belong to the form.
            rowLayouts[i] = new QHBoxLayout;
        }
        std::vector<QLineEdit *> edits;
        for (qsizetype e = row.edits.size(); e-- > 0;) {
            auto *edit = new QLineEdit(owner);
            edit->setObjectName(row.edits[e]);
            edits.insert(edits.begin(), edit);
        }
        for (QLineEdit *edit : edits)
            rowLayouts[i]->addWidget(edit);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A folded row is added as a widget, found through its layout, which was constructed on
        // the panel. An open row has no widget of its own and is added as a layout.
        if (rows[i].folded)
            column->addWidget(rowLayouts[i]->parentWidget());
        else
            column->addLayout(rowLayouts[i]);
    }
    return panels;
}

// A folded panel was never shown, so its layout never placed it (nor what it holds): the form
// orders it by its place in the layout, and once unfolded Tab meets it where it lies.
TEST(TabOrder, AFoldedPanelIsVisitedWhereItLiesOnceUnfolded)
{
    struct Case
    {
        const char *name;
        std::vector<TFormRow> rows;
        // The walk expected while the panels are hidden; open is the walk after they are shown.
        // The first name of each list receives the focus before its walk.
        QStringList folded;
        QStringList open;
    };
    const Case cases[] = {
        {"a folded panel between two rows",
         {{{u"edAboveLeft"_s, u"edAboveRight"_s}},
          {{u"edInnerLeft"_s, u"edInnerRight"_s}, true},
          {{u"edBelow"_s}}},
         {u"edAboveLeft"_s, u"edAboveRight"_s, u"edBelow"_s},
         {u"edAboveLeft"_s, u"edAboveRight"_s, u"edInnerLeft"_s, u"edInnerRight"_s, u"edBelow"_s}},
        {"a folded panel on top",
         {{{u"edInnerLeft"_s, u"edInnerRight"_s}, true}, {{u"edBelow"_s}}},
         {u"edBelow"_s},
         {u"edInnerLeft"_s, u"edInnerRight"_s, u"edBelow"_s}},
        {"two folded panels in a row, then a row",
         {{{u"edAbove"_s}}, {{u"edFirst"_s}, true}, {{u"edSecond"_s}, true}, {{u"edBelow"_s}}},
         {u"edAbove"_s, u"edBelow"_s},
         {u"edAbove"_s, u"edFirst"_s, u"edSecond"_s, u"edBelow"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TAbstract_Form form;
        const std::vector<QWidget *> panels = buildFormRows(form, c.rows);
        form.resize(400, form.sizeHint().height());
        form.show();
        form.activateWindow();
        // Keyboard focus needs an active window, so a case cannot go on without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The form's after-show step waits for the event loop, so events are handled before the
        // first walk. AdjustTabOrder is not called in this test: both orders come from the form
        // itself.
        QCoreApplication::processEvents();
        form.findChild<QWidget *>(c.folded.first())->setFocus();
        EXPECT_EQ(test::TabWalk(form), c.folded);

        for (QWidget *panel : panels)
            panel->show();
        // Handles whatever showing the panels has queued, so that the second walk meets them in
        // place.
        QCoreApplication::processEvents();
        form.findChild<QWidget *>(c.open.first())->setFocus();
        EXPECT_EQ(test::TabWalk(form), c.open);
    }
}

// A form that records when its after-show step ran.
class TAfterShowProbe final : public TAbstract_Form
{
public:
    using TAbstract_Form::TAbstract_Form;
    int shows = 0;
    bool visibleAtShow = false;

protected:
    void FormAfterShow() override
    {
        ++shows;
        visibleAtShow = isVisible();
    }
};

TEST(TabOrder, FormRunsItsAfterShowStepOnceVisibleAndOrdersItsControls)
{
    TAfterShowProbe form;
    buildTabLayout(form, {{u"edSecond"_s, {}, false, {10, 40, 100, 20}},
                          {u"edFirst"_s, {}, false, {10, 10, 100, 20}}});
    form.show();
    EXPECT_EQ(form.shows, 0) << "the step waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(form.shows, 1);
    EXPECT_TRUE(form.visibleAtShow);
    EXPECT_EQ(tabCycle(form, u"edFirst"_s), (QStringList{u"edFirst"_s, u"edSecond"_s}));

    // All three calls come before the event loop runs again, so a step queued by show() finds the
    // form hidden and the count stays at 1.
    form.hide();
    form.show();
    form.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.shows, 1) << "hidden again before the step: nothing runs";
}

} // namespace
} // namespace tarn
