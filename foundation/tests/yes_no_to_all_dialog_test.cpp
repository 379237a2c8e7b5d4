/*
 * Checks the message box that offers yes, no, both "to all" answers and cancel: its captions, the
 * result behind each button, and how it shows its text, title and icon. The dialogs are opened
 * with show rather than exec, so a click or a close takes effect at once and the result is read
 * straight from the dialog.
 */
#include <foundation/widgets/dialogs/yes_no_to_all_dialog.h>

#include <foundation/services/message_service.h>

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Sets the application's title for one test and puts the old one back.
class YesNoToAllDialog : public ::testing::Test
{
protected:
    void SetUp() override { SetApplicationTitle(u"ПО \"Тивер\""_s); }
    void TearDown() override { SetApplicationTitle(m_oldTitle); }

    // Initialised when the fixture is constructed, before SetUp changes the title, so it holds the
    // title to put back.
    const QString m_oldTitle = ApplicationTitle();
};

TEST_F(YesNoToAllDialog, EachButtonGivesItsResult)
{
    struct Case
    {
        QString button;
        QString caption;
        int result;
    };
    const Case cases[] = {
        {u"btnYes"_s, u"&Да"_s, mrYes},
        {u"btnNo"_s, u"&Нет"_s, mrNo},
        {u"btnYesToAll"_s, u"Да для всех"_s, mrYesToAll},
        {u"btnNoToAll"_s, u"Нет для всех"_s, mrNoToAll},
        {u"btnCancel"_s, u"&Отменить"_s, mrCancel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        // A new dialog for each case, because a click hides the dialog and leaves a result in it.
        TfrmMessageDialogYesNoToAll dialog;
        dialog.SetMessage(u"Заменить?"_s);
        dialog.show();
        // Buttons are found by object name, so a renamed one stops the test at the assertion
        // before the null pointer is used.
        auto *button = dialog.findChild<QPushButton *>(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.caption);
        button->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
    }
}

TEST_F(YesNoToAllDialog, ClosingTheBoxIsCancel)
{
    TfrmMessageDialogYesNoToAll dialog;
    dialog.show();
    // Closing the window without a choice must not count as a yes or a no.
    dialog.close();
    EXPECT_EQ(dialog.result(), mrCancel);
}

TEST_F(YesNoToAllDialog, ShowsTheMessageUnderTheApplicationsTitle)
{
    TfrmMessageDialogYesNoToAll dialog;
    // The lines are parted by a lone \r, which has to reach the label as \n.
    dialog.SetMessage(u"Файл a.xml уже есть.\rЗаменить?"_s);
    EXPECT_EQ(dialog.windowTitle(), u"ПО \"Тивер\""_s);
    auto *message = dialog.findChild<QLabel *>(u"L_Message"_s);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), u"Файл a.xml уже есть.\nЗаменить?"_s);
    auto *icon = dialog.findChild<QLabel *>(u"Img"_s);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
}

} // namespace
} // namespace tarn
