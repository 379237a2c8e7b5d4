#include <foundation/widgets/dialogs/ext_dialog.h>

#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class ExtDialog : public ::testing::Test
{
protected:
    void SetUp() override { SetApplicationTitle(u"ПО \"Тивер\""_s); }
    void TearDown() override { SetApplicationTitle(m_oldTitle); }

    template <class T> static T *child(const QWidget &dialog, const QString &name)
    {
        T *widget = dialog.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    const QString m_oldTitle = ApplicationTitle();
};

TEST_F(ExtDialog, ButtonsAndAnswersFollowTheTypeOfTheFlags)
{
    struct Case
    {
        unsigned flags;
        QString ok;
        int okResult;
        QString cancel; // empty: none, neither enabled nor shown
        int cancelResult;
    };
    const Case cases[] = {
        {MB_OK, u"OK"_s, IDOK, {}, IDCANCEL},
        {MB_OKCANCEL, u"ОК"_s, IDOK, u"Отмена"_s, IDCANCEL},
        {MB_YESNO, u"Да"_s, IDYES, u"Нет"_s, IDNO},
        {5, u"Повтор"_s, TfrmExtDialog::mrRetry, u"Отмена"_s, IDCANCEL},
        {6 | MB_ICONWARNING, u"Исправить"_s, IDYES, u"Продолжить"_s, IDNO},
        {7 | MB_DEFBUTTON2, u"Продолжить"_s, IDYES, u"Отменить"_s, IDCANCEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        for (const bool pressOk : {true, false}) {
            TfrmExtDialog dialog;
            dialog.SetFlags(c.flags);
            auto *ok = child<QPushButton>(dialog, u"OKBtn"_s);
            auto *cancel = child<QPushButton>(dialog, u"CancelBtn"_s);
            ASSERT_TRUE(ok && cancel);
            EXPECT_EQ(ok->text(), c.ok);
            EXPECT_EQ(cancel->isEnabled(), !c.cancel.isEmpty());
            EXPECT_EQ(cancel->isHidden(), c.cancel.isEmpty()) << "a button that does nothing";
            if (!c.cancel.isEmpty()) {
                EXPECT_EQ(cancel->text(), c.cancel);
            }
            if (!pressOk && c.cancel.isEmpty())
                continue;
            dialog.show();
            (pressOk ? ok : cancel)->click();
            EXPECT_TRUE(dialog.isHidden());
            EXPECT_EQ(dialog.result(), pressOk ? c.okResult : c.cancelResult);
        }
    }
}

TEST_F(ExtDialog, RefusesTypesItHasNoButtonsFor)
{
    for (const unsigned flags : {2u, 3u | MB_ICONQUESTION, 8u, 15u}) {
        SCOPED_TRACE(flags);
        TfrmExtDialog dialog;
        try {
            dialog.SetFlags(flags);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(),
                      u"Функция TfrmExtDialog.SetFlags(%1), AFlags and MB_TYPEMASK = %2\r"
                      u"Неизвестное значение!"_s.arg(flags)
                          .arg(flags & 15));
        }
    }
    // The show functions raise before anything is shown.
    EXPECT_THROW(ShowExtDialogList(u"Вопрос"_s, {u"a"_s}, 2, true), Exception);
    EXPECT_THROW(ShowExtDialog(u"Вопрос"_s, u"детали"_s, 3, true, false), Exception);
}

TEST_F(ExtDialog, EscapeAnswersAsCancelWhileItIsEnabledElseAsOk)
{
    struct Case
    {
        unsigned flags;
        bool cancelEnabled;
        int result;
    };
    const Case cases[] = {
        {MB_YESNO, true, IDNO},
        {MB_YESNO, false, IDYES},
        {MB_OK, false, IDOK},
        {MB_OK, true, IDCANCEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.cancelEnabled);
        TfrmExtDialog dialog;
        dialog.SetFlags(c.flags);
        dialog.SetCancelEnabled(c.cancelEnabled);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isHidden());
        EXPECT_EQ(dialog.result(), c.result);
    }
}

TEST_F(ExtDialog, DetailsFoldAndUnfoldBelowTheMessage)
{
    TfrmExtDialog dialog;
    dialog.SetMessage(u"Ошибка при загрузке.\rСм. подробности."_s);
    dialog.UseMemoDetails(u"  \r\n "_s);
    EXPECT_EQ(dialog.windowTitle(), u"ПО \"Тивер\""_s);
    auto *text = child<QLabel>(dialog, u"lbText"_s);
    auto *details = child<QPushButton>(dialog, u"DetailsBtn"_s);
    auto *panel = child<QWidget>(dialog, u"DetailsPanel"_s);
    auto *memo = child<QPlainTextEdit>(dialog, u"mmText"_s);
    ASSERT_TRUE(text && details && panel && memo);
    EXPECT_EQ(text->text(), u"Ошибка при загрузке.\nСм. подробности."_s);
    dialog.show();

    EXPECT_FALSE(dialog.IsDetailsVisible());
    EXPECT_EQ(details->text(), u"Подробнее >>"_s);
    EXPECT_FALSE(panel->isEnabled());
    const int foldedHeight = dialog.height();

    details->click();
    EXPECT_TRUE(dialog.IsDetailsVisible());
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), QString()); // blank details leave the memo empty
    EXPECT_EQ(details->text(), u"<< Подробнее"_s);
    EXPECT_EQ(dialog.height(), 295);
    EXPECT_GT(dialog.height(), foldedHeight);

    details->click();
    EXPECT_FALSE(dialog.IsDetailsVisible());
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_EQ(details->text(), u"Подробнее >>"_s);
    EXPECT_EQ(dialog.height(), foldedHeight);
    dialog.reject();
}

TEST_F(ExtDialog, ListDetailsHoldOneItemPerLine)
{
    TfrmExtDialog dialog;
    dialog.UseListDetails({u"первая"_s, u"вторая"_s});
    dialog.UseMemoDetails(u"текст"_s);
    dialog.UseListDetails({u"третья"_s});
    auto *list = child<QListWidget>(dialog, u"lbMessageText"_s);
    auto *memo = child<QPlainTextEdit>(dialog, u"mmText"_s);
    ASSERT_TRUE(list && memo);
    dialog.show();
    dialog.SetDetailsVisible(true);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(memo->isVisible());
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), u"третья"_s);
    dialog.reject();
}

TEST_F(ExtDialog, ShowFunctionAnswersWithTheButtonPressed)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // Presses a button of the box once it is up; a box left open is closed later, so a
        // failure cannot hang the run.
        QTimer::singleShot(0, qApp, [yes] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<TfrmExtDialog *>(window);
                    dialog && dialog->isVisible())
                    dialog->findChild<QPushButton *>(yes ? u"OKBtn"_s : u"CancelBtn"_s)->click();
            }
        });
        QTimer::singleShot(5000, qApp, [] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<TfrmExtDialog *>(window))
                    dialog->done(0);
            }
        });
        EXPECT_EQ(ShowExtDialogList(u"Удалить?"_s, {u"a.xml"_s, u"b.xml"_s},
                                    MB_YESNO | MB_ICONQUESTION, true),
                  yes ? IDYES : IDNO);
    }
}

// An error list that counts the close events it gets.
class TCountingErrorList final : public QWidget
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        QWidget::closeEvent(event);
    }
};

TEST_F(ExtDialog, ErrorListIsEmbeddedWhileShownAndHandedBackClosed)
{
    QWidget owner;
    auto *errors = new TCountingErrorList;
    errors->setParent(&owner);
    const QPointer<QWidget> guard(errors);
    {
        TfrmExtDialog dialog;
        dialog.SetFlags(MB_OK);
        dialog.UseErrorListDetails(errors);
        auto *details = child<QPushButton>(dialog, u"DetailsBtn"_s);
        auto *panel = child<QWidget>(dialog, u"DetailsPanel"_s);
        ASSERT_TRUE(details && panel);
        EXPECT_TRUE(dialog.IsDetailsVisible());
        EXPECT_TRUE(details->isHidden());
        EXPECT_EQ(errors->parentWidget(), &owner); // embedded only while shown

        dialog.show();
        EXPECT_EQ(errors->parentWidget(), panel);
        EXPECT_TRUE(errors->isVisible());
        EXPECT_EQ(errors->closes, 0);

        dialog.findChild<QPushButton *>(u"OKBtn"_s)->click();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(errors->parentWidget(), &owner);
        EXPECT_EQ(errors->closes, 1);
    }
    EXPECT_FALSE(guard.isNull()); // the dialog's end does not take the caller's form with it
}

} // namespace
} // namespace tarn
