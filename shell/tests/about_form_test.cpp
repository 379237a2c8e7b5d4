/*
 * Drives the about window through its widgets, once on SQLite and once on PostgreSQL. One test
 * compares the labels and the library list; the other walks the hidden views in order, the flipped
 * side and then the scrolling credits, checking after each that the OK button comes back. Its
 * steps build on each other, as they share one form and the letters typed so far.
 */
#include <shell/about/about_form.h>

#include <foundation/system/file_version.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class AboutFormTest : public test::OnBothDatabasesWithDataModule
{
protected:
    static QString Text(QWidget &form, const char *name)
    {
        auto *label = form.findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : u"<none>"_s;
    }
    static void AltKeys(QWidget &form, const QString &letters)
    {
        // Qt numbers its letter keys from Key_A: t becomes T, 84 - 65 = 19 places on, which is
        // Key_T. Case is lost, and only Latin letters map correctly.
        for (const QChar c : letters)
            QTest::keyRelease(&form, Qt::Key(Qt::Key_A + (c.toUpper().unicode() - u'A')),
                              Qt::AltModifier);
    }
};

TEST_P(AboutFormTest, ShowsTheVersionsTheDatabaseAndTheLibraries)
{
    TTarnAboutForm form;
    form.show();
    EXPECT_EQ(Text(form, "Version"), ProgramVersionText());
    EXPECT_EQ(Text(form, "DBVersion"), u"Версия базы данных 86"_s);
    EXPECT_TRUE(Text(form, "DBKind").startsWith(u"СУБД"_s)) << Text(form, "DBKind").toStdString();
    const QString modules = form.findChild<QPlainTextEdit *>(u"Modules"_s)->toPlainText();
    EXPECT_TRUE(modules.contains(u"Qt "_s + QString::fromLatin1(qVersion())));
    for (const QString &library : {u"SQLite 3."_s, u"PostgreSQL libpq "_s, u"libxml2 2."_s,
                                   u"libxslt 1."_s, u"libzip "_s, u"libcurl "_s, u"GMime 3."_s})
        EXPECT_TRUE(modules.contains(library)) << library.toStdString();
    test::TShotFolder shots;
    // The database kind is part of the picture's name, so the two runs do not overwrite each
    // other's.
    shots.SaveWithTitleBar(form, u"about_"_s + QString::fromStdString(
                                                   test::TestDbKindName({GetParam(), 0})));
}

TEST_P(AboutFormTest, FlipsWithAllModifiersAndScrollsCreditsForACodeWord)
{
    TTarnAboutForm form;
    form.show();
    auto *icon = form.findChild<QLabel *>(u"ProgramIcon"_s);
    auto *ok = form.findChild<QPushButton *>(u"OKButton"_s);
    const QPointF at(5, 5);
    // Ctrl and Alt without Shift: one key short of the full set sent below.
    QMouseEvent plain(QEvent::MouseButtonDblClick, at, icon->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(icon, &plain);
    EXPECT_FALSE(form.Flipped()) << "Shift was not held";
    QMouseEvent all(QEvent::MouseButtonDblClick, at, icon->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QApplication::sendEvent(icon, &all);
    EXPECT_TRUE(form.Flipped());
    EXPECT_FALSE(ok->isVisible());
    test::TShotFolder shots;
    shots.Save(form, u"about_flipped"_s);
    QTest::mouseClick(form.findChild<QLabel *>(u"FlippedView"_s), Qt::LeftButton);
    EXPECT_FALSE(form.Flipped());
    EXPECT_TRUE(ok->isVisible());

    AltKeys(form, u"TAX"_s);
    EXPECT_EQ(form.TypedText(), QString()) << "a wrong letter starts the word again";
    // The X discarded T and A, so these letters lack their T and must not start the credits.
    AltKeys(form, u"ARN"_s);
    EXPECT_FALSE(form.Credits().Active());
    AltKeys(form, u"tarn"_s);
    ASSERT_TRUE(form.Credits().Active());
    EXPECT_FALSE(ok->isVisible());
    // Steps are called directly, so the picture does not depend on elapsed time.
    for (int i = 0; i < 60; ++i)
        form.Credits().Step();
    shots.Save(form, u"about_credits"_s);
    form.close();
    EXPECT_TRUE(form.isVisible()) << "the window stays while the credits scroll";
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.Credits().Active());
    EXPECT_TRUE(form.isVisible()) << "Esc stops the credits, not the window";
    EXPECT_TRUE(ok->isVisible());

    AltKeys(form, u"deposit"_s);
    ASSERT_TRUE(form.Credits().Active());
    // Ends only when Step itself stops the credits, the other way out besides Esc above.
    while (form.Credits().Active())
        form.Credits().Step();
    EXPECT_TRUE(ok->isVisible() && ok->isEnabled()) << "the end of the credits gives OK back";
}

INSTANTIATE_TEST_SUITE_P(Db, AboutFormTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
