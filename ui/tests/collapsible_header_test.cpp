/*
 * Checks that TCollapsibleHeader shows and hides the panel given to SetContent, keeps its button
 * text in step, and emits Toggled for clicks but not for SetOpen. Each test builds
 * THeaderWithPanel, which lays out and shows header and panel, then drives the header and reads
 * the panel's visibility. SetBlocked closes the header and makes it ignore both clicks and SetOpen
 * until the block is lifted.
 */
#include <ui/controls/collapsible_header.h>

#include <tests/support/widget_shot.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A frame as the pages build one: the header above a panel of fields, in one layout.
struct THeaderWithPanel
{
    QWidget frame;
    // Created without a parent: adding both to the layout of frame makes them its children, and
    // frame deletes them.
    TCollapsibleHeader *header = new TCollapsibleHeader;
    QWidget *panel = new QWidget;

    THeaderWithPanel()
    {
        auto *layout = new QVBoxLayout(&frame);
        layout->addWidget(header);
        layout->addWidget(panel);
        auto *fields = new QVBoxLayout(panel);
        fields->addWidget(new QLabel(u"Наименование"_s));
        fields->addWidget(new QLineEdit(u"ООО «Альфа»"_s));
        header->SetCaption(u" Контрагент "_s);
        header->SetContent(panel);
        frame.resize(360, frame.sizeHint().height());
        // isVisible() is false for a child of a window that is not shown, so without show() the
        // open-panel checks would fail.
        frame.show();
    }
};

TEST(CollapsibleHeader, AClickOpensAndClosesTheContentAndTellsThePage)
{
    THeaderWithPanel f;
    QSignalSpy toggled(f.header, &TCollapsibleHeader::Toggled);
    EXPECT_FALSE(f.header->IsOpen());
    EXPECT_EQ(f.header->Button()->text(), u"+"_s);
    EXPECT_FALSE(f.panel->isVisible());
    const int closedHeight = f.frame.sizeHint().height();

    f.header->Button()->click();
    EXPECT_TRUE(f.header->IsOpen());
    EXPECT_EQ(f.header->Button()->text(), u"-"_s);
    EXPECT_TRUE(f.panel->isVisible());
    EXPECT_GT(f.frame.sizeHint().height(), closedHeight);
    test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(f.frame, u"collapsible_header_open"_s)));

    f.header->Click();
    EXPECT_FALSE(f.panel->isVisible());
    // ASSERT stops the test on a wrong count, because the at() calls below need both entries.
    ASSERT_EQ(toggled.size(), 2);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    EXPECT_FALSE(toggled.at(1).at(0).toBool());
    shots.Save(f.frame, u"collapsible_header_closed"_s);

    // Setting the state during setup is no user action: no signal.
    f.header->SetOpen(true);
    EXPECT_TRUE(f.panel->isVisible());
    EXPECT_EQ(toggled.size(), 2);
}

TEST(CollapsibleHeader, ABlockedHeaderClosesGreysAndStaysClosed)
{
    THeaderWithPanel f;
    f.header->SetOpen(true);
    f.header->SetBlocked(true);
    EXPECT_FALSE(f.header->IsOpen());
    EXPECT_FALSE(f.panel->isVisible());
    EXPECT_EQ(f.header->Button()->palette().color(QPalette::ButtonText), QColor(128, 128, 128));

    f.header->Click();
    f.header->SetOpen(true);
    EXPECT_FALSE(f.header->IsOpen());

    f.header->SetBlocked(false);
    EXPECT_NE(f.header->Button()->palette().color(QPalette::ButtonText), QColor(128, 128, 128));
    // One click opens the panel, so unblocking left it closed: the SetOpen(true) made during the
    // block was not kept for later.
    f.header->Click();
    EXPECT_TRUE(f.panel->isVisible());
}

} // namespace
} // namespace tarn
