/*
 * Checks the marks that show how a control's value differs from an earlier one: a frame drawn
 * behind the control and a tooltip with the old text, or a background colour for a grid. The first
 * tests mark single controls and clear them again. The others work on DmTestRequisites, either
 * comparing two such frames or comparing one with the texts saved by RememberFrameValues. Both
 * ways drop earlier marks before setting new ones, while MarkDifference on its own just adds.
 */
#include <ui/controls/difference_marks.h>

#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>

#include <tests/support/widget_shot.h>

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// findChildren() searches all levels, so marks inside nested frames are returned too.
QList<TDifferenceMark *> dmTestMarks(const QWidget *panel)
{
    return panel->findChildren<TDifferenceMark *>();
}

TEST(DifferenceMarks, MarkFramesTheControlWithItsOldValue)
{
    QWidget panel;
    auto *edit = new QLineEdit(u"200"_s, &panel);
    edit->setGeometry(10, 10, 100, 24);
    panel.show(); // a hidden widget's moves arrive when it is shown

    MarkDifference(edit, u"200"_s);
    EXPECT_TRUE(dmTestMarks(&panel).isEmpty()) << "the same text is no difference";
    EXPECT_EQ(ControlTag(edit), 0);

    MarkDifference(edit, u"150"_s);
    ASSERT_EQ(dmTestMarks(&panel).size(), 1);
    TDifferenceMark *mark = dmTestMarks(&panel).constFirst();
    EXPECT_EQ(edit->toolTip(), u"150"_s);
    EXPECT_EQ(ControlTag(edit), DifferenceMarkTag);
    EXPECT_EQ(ControlTag(mark), DifferenceMarkTag);
    // The mark reaches 2 pixels past the edit on each side: 10 - 2 = 8 for the position, 100 + 4 =
    // 104 and 24 + 4 = 28 for the size.
    EXPECT_EQ(mark->geometry(), QRect(8, 8, 104, 28));
    // Qt paints sibling widgets in child order, so the mark has to come earlier in the list or it
    // would cover the edit.
    EXPECT_LT(panel.children().indexOf(mark), panel.children().indexOf(edit)) << "drawn under it";

    // The frame follows the control.
    edit->move(40, 50);
    EXPECT_EQ(mark->geometry(), QRect(38, 48, 104, 28));
    edit->hide();
    EXPECT_TRUE(mark->isHidden());

    MarkDifference(edit, QString(), true);
    EXPECT_EQ(edit->toolTip(), u"Значения не было"_s);
    EXPECT_EQ(dmTestMarks(&panel).size(), 2) << "marking again adds a frame";

    // Removes both frames and the tooltip but not the tag, so the tag does not tell whether a
    // control is marked at the moment.
    ClearDifferenceMarks(&panel);
    EXPECT_TRUE(dmTestMarks(&panel).isEmpty());
    EXPECT_EQ(edit->toolTip(), QString());
    EXPECT_EQ(ControlTag(edit), DifferenceMarkTag) << "the tag stays";
}

TEST(DifferenceMarks, MarkedGridIsPaintedLightYellowUntilCleared)
{
    QWidget panel;
    auto *grid = new QTableView(&panel);
    // The mark of a grid is its own background colour, and clearing gives it back the Editable
    // colour.
    MarkDifference(grid, u"Строк в таблице не было"_s, true);
    EXPECT_EQ(ControlColor(grid), QColor(0xFF, 0xFF, 0xCA));
    ClearDifferenceMarks(&panel);
    EXPECT_EQ(ControlColor(grid), ControlLookColor(grid, TControlLook::Editable));
}

// A frame of requisites: an edit, a memo and a nested frame with an edit of its own.
class DmTestRequisites final : public QWidget
{
public:
    explicit DmTestRequisites(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // Done for this widget and for nested, so the comparison meets a frame within a frame.
        MarkAsFrame(this);
        auto *layout = new QFormLayout(this);
        layout->addRow(u"Счёт:"_s, account);
        layout->addRow(u"Основание:"_s, basis);
        MarkAsFrame(nested);
        auto *nestedLayout = new QVBoxLayout(nested);
        nestedLayout->addWidget(amount);
        layout->addRow(u"Сумма:"_s, nested);
    }

    // Members are initialised in this order before the constructor body runs, so nested must stay
    // above amount, which takes it as its parent. The order also makes account the first child,
    // and the test of remembered values relies on that.
    QLineEdit *account = new QLineEdit(u"40702810900000000001"_s, this);
    QPlainTextEdit *basis = new QPlainTextEdit(u"Договор 17"_s, this);
    QWidget *nested = new QWidget(this);
    QLineEdit *amount = new QLineEdit(u"1 500,00"_s, nested);
};

TEST(DifferenceMarks, FramesAreComparedControlByControl)
{
    const test::TShotFolder shots;
    DmTestRequisites source;
    DmTestRequisites target;
    target.account->setText(u"40702810900000000002"_s);
    target.amount->setText(u"2 000,00"_s);

    // The second pass must again give two marks; if the old ones stayed, there would be four.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first comparison" : "again: old frames go");
        MarkFrameDifferences(&target, &source);
        QList<QWidget *> marked;
        for (const TDifferenceMark *mark : dmTestMarks(&target))
            marked.append(mark->Control());
        // account and amount differ and basis is equal in both frames. The mark on amount shows
        // that nested frames are compared as well.
        EXPECT_EQ(marked.size(), 2);
        EXPECT_TRUE(marked.contains(target.account));
        EXPECT_TRUE(marked.contains(target.amount));
        // The first argument of MarkFrameDifferences receives the marks, the second supplies the
        // old values for the tooltips.
        EXPECT_EQ(target.account->toolTip(), u"40702810900000000001"_s);
        EXPECT_EQ(target.amount->toolTip(), u"1 500,00"_s);
    }
    target.show();
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(target, u"difference_marks"_s)));

    // DmTestRequisites has no Q_OBJECT, so its meta-object gives the class name QWidget, and that
    // is the name in the message. Adding the macro would change the expected text.
    QFrame other;
    MarkAsFrame(&other);
    try {
        MarkFrameDifferences(&target, &other);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Нельзя сравнивать <QWidget> и <QFrame>"_s);
    }
}

TEST(DifferenceMarks, RememberedValuesMarkWhatChanged)
{
    // Both ways of pairing remembered texts with controls must agree as long as the set of
    // controls is unchanged.
    for (const bool byObjects : {false, true}) {
        SCOPED_TRACE(byObjects ? "by controls" : "by position");
        DmTestRequisites frame;
        TControlTexts remembered;
        RememberFrameValues(&frame, remembered);
        ASSERT_EQ(remembered.size(), 3);
        // Three texts are saved: account, basis and the amount in the nested frame. The walk runs
        // backwards, so account, the first child, is saved last.
        EXPECT_EQ(remembered.constLast().Text, u"40702810900000000001"_s) << "last child first";

        frame.basis->setPlainText(u"Договор 18"_s);
        MarkDifference(frame.account, u"старое"_s, true); // an earlier mark goes
        MarkDifferenceInFrame(&frame, remembered, byObjects);
        ASSERT_EQ(dmTestMarks(&frame).size(), 1);
        EXPECT_EQ(dmTestMarks(&frame).constFirst()->Control(), frame.basis);
        EXPECT_EQ(frame.basis->toolTip(), u"Договор 17"_s);
        EXPECT_EQ(frame.account->toolTip(), QString());
    }
}

TEST(DifferenceMarks, ChangedNumberOfTextsAbortsByPosition)
{
    DmTestRequisites frame;
    TControlTexts remembered;
    RememberFrameValues(&frame, remembered);
    // The frame now has four texts against three remembered. In a walk from the last child the new
    // edit comes first and would shift each later pair by one, so pairing by position has to stop.
    new QLineEdit(u"новое"_s, &frame);
    try {
        MarkDifferenceInFrame(&frame, remembered, false);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"MarkDifferenceInFrame Изменилось число текстовых компонентов!"_s);
    }
    // By the remembered controls the new edit does not matter.
    EXPECT_NO_THROW(MarkDifferenceInFrame(&frame, remembered, true));
    // The three remembered controls still hold their old texts, so nothing is marked.
    EXPECT_TRUE(dmTestMarks(&frame).isEmpty());
}

} // namespace
} // namespace tarn
