/*
 * Drives the login dialog as a user would, with key presses and mouse clicks, and checks the
 * answer it returns. The widgets are found by object name, so renaming one in the form fails these
 * tests. The modal tests hand a script to executeScripted, which queues it before Execute()
 * blocks, so the script runs inside the dialog's own event loop and must end by closing the
 * dialog. The fixture replaces the application title for the length of each test, because the
 * caption test expects that title.
 */
#include <foundation/widgets/dialogs/db_login_form.h>

#include <foundation/services/message_service.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class DBLoginForm : public ::testing::Test
{
protected:
    void SetUp() override { SetApplicationTitle(u"ПО \"Тивер\""_s); }
    void TearDown() override { SetApplicationTitle(m_oldTitle); }

    // The EXPECT reports a missing widget by name but does not stop the test. The caller still
    // gets the null pointer and has to ASSERT on it before the first use.
    template <class T> static T *child(const QWidget &form, const QString &name)
    {
        T *widget = form.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Types text key by key; QTest::keyClicks takes only ASCII.
    static void typeText(QWidget *widget, const QString &text)
    {
        // The character travels in the event's text and the key code stays unknown, since Cyrillic
        // letters have no code that keyClicks could derive. One event is sent for each UTF-16
        // unit.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Runs the dialog modally while script plays the user; a dialog the script leaves open is
    // cancelled after a while, so a broken script fails instead of hanging.
    static std::optional<TLoginAnswer> executeScripted(TDBLoginForm &form,
                                                       std::function<void()> script)
    {
        // Queued before Execute() because that call does not return until the dialog closes. The
        // zero delay makes the script wait for the event loop to start. The form is the timer's
        // context object, so the script cannot run on a destroyed form.
        QTimer::singleShot(0, &form, [&form, script] {
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            script();
        });
        // It also has the form as its context, so when a script closes the dialog in time and the
        // test ends, this pending call disappears with the form.
        QTimer::singleShot(5000, &form, &TDBLoginForm::reject);
        return form.Execute();
    }

    // Initialised when the fixture is constructed, which is before SetUp changes the title, so
    // TearDown puts back the value from before the test.
    const QString m_oldTitle = ApplicationTitle();
};

TEST_F(DBLoginForm, OkWaitsForAUserName)
{
    TDBLoginForm form(u"DataQvt"_s, {});
    auto *ok = child<QPushButton>(form, u"OkBtn"_s);
    auto *user = child<QLineEdit>(form, u"UserNameEdit"_s);
    ASSERT_TRUE(ok && user);
    EXPECT_FALSE(ok->isEnabled());
    // Blanks alone do not count as a name. The field holds two of them here and OK stays disabled
    // until letters follow.
    QTest::keyClicks(user, u"  "_s);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(user, u"ivanov"_s);
    EXPECT_TRUE(ok->isEnabled());
    user->clear();
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(DBLoginForm, EnterMovesFromTheNameToThePasswordAndThenConfirms)
{
    TDBLoginForm form(u"DataQvt"_s, {});
    auto *user = child<QLineEdit>(form, u"UserNameEdit"_s);
    auto *password = child<QLineEdit>(form, u"PasswordEdit"_s);
    auto *remember = child<QCheckBox>(form, u"cbSaveUN"_s);
    ASSERT_TRUE(user && password && remember);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(remember->isChecked()); // taken from the caller, not the layout

    // The script checks the focus before and after Enter: an empty name starts the dialog in the
    // name field, the first Enter moves to the password, and only the second one closes the dialog
    // with an answer.
    const std::optional<TLoginAnswer> answer = executeScripted(form, [&] {
        EXPECT_EQ(form.focusWidget(), user);
        typeText(user, u"Иванов"_s);
        QTest::keyClick(user, Qt::Key_Return);
        EXPECT_FALSE(form.isHidden()); // Enter in the name only moves on
        EXPECT_EQ(form.focusWidget(), password);
        EXPECT_EQ(user->text(), u"Иванов"_s);
        QTest::keyClicks(password, u"s3cret"_s);
        QTest::mouseClick(remember, Qt::LeftButton);
        QTest::keyClick(password, Qt::Key_Return);
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->UserName, u"Иванов"_s);
    EXPECT_EQ(answer->Password, u"s3cret"_s);
    EXPECT_TRUE(answer->RememberName);
}

TEST_F(DBLoginForm, StartsInThePasswordWhenTheNameIsKnown)
{
    TDBLoginForm form(u"DataQvt"_s, {u"petrov"_s, u"old"_s, true});
    auto *password = child<QLineEdit>(form, u"PasswordEdit"_s);
    auto *remember = child<QCheckBox>(form, u"cbSaveUN"_s);
    auto *ok = child<QPushButton>(form, u"OkBtn"_s);
    ASSERT_TRUE(password && remember && ok);
    EXPECT_TRUE(remember->isChecked());
    const std::optional<TLoginAnswer> answer = executeScripted(form, [&] {
        EXPECT_EQ(form.focusWidget(), password);
        // Selecting first makes the typed text replace whatever the field already holds. Without
        // it a prefilled "old" would end up in the answer together with "new".
        password->selectAll();
        QTest::keyClicks(password, u"new"_s);
        // The box starts checked, so this one click clears it. The false expected below shows that
        // the answer carries the state of the box and not the value passed in.
        QTest::mouseClick(remember, Qt::LeftButton);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->UserName, u"petrov"_s);
    EXPECT_EQ(answer->Password, u"new"_s);
    EXPECT_FALSE(answer->RememberName);
}

TEST_F(DBLoginForm, CancelAndEscapeGiveNoAnswer)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        TDBLoginForm form(u"DataQvt"_s, {u"petrov"_s, u"old"_s, true});
        auto *password = child<QLineEdit>(form, u"PasswordEdit"_s);
        auto *cancel = child<QPushButton>(form, u"CancelBtn"_s);
        ASSERT_TRUE(password && cancel);
        const std::optional<TLoginAnswer> answer = executeScripted(form, [&] {
            // The name is known and a password is typed, so OK would have had something to return.
            // The empty optional therefore comes from the way the dialog was closed.
            QTest::keyClicks(password, u"typed"_s);
            if (escape)
                QTest::keyClick(password, Qt::Key_Escape);
            else
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        EXPECT_FALSE(answer.has_value());
    }
}

TEST_F(DBLoginForm, NamesTheDatabaseOrTheApplicationInItsCaption)
{
    struct Case
    {
        QString database;
        QString caption;
    };
    // A blank database name falls back to the application title set in SetUp. Only the caption
    // treats it so: DatabaseName() must still return the two blanks unchanged.
    const Case cases[] = {
        {u"C:/Base/DataQvt.mdb"_s, u"Подключение к БД C:/Base/DataQvt.mdb"_s},
        {QString(), u"ПО \"Тивер\""_s},
        {u"  "_s, u"ПО \"Тивер\""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        TDBLoginForm form(c.database, {});
        EXPECT_EQ(form.DatabaseName(), c.database);
        form.show();
        EXPECT_EQ(form.windowTitle(), c.caption);
        auto *ok = child<QPushButton>(form, u"OkBtn"_s);
        auto *cancel = child<QPushButton>(form, u"CancelBtn"_s);
        ASSERT_TRUE(ok && cancel);
        EXPECT_FALSE(ok->icon().isNull());
        EXPECT_FALSE(cancel->icon().isNull());
        form.reject();
    }
}

} // namespace
} // namespace tarn
