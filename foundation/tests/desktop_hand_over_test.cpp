#include <foundation/system/desktop_hand_over.h>

#include <tests/support/desktop_handlers.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The hand-overs still watched: each is a process the application owns until its run ends.
static bool desktopHandOverRunning()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !QCoreApplication::instance()->findChildren<QProcess *>().isEmpty();
}

// xdg-open itself, on a desktop of the test's own: a type with a working application, one
// whose application fails and one without any. Each hand-over starts at once; how it ended is
// said only when it failed, in the box with the reason, never as success and never silently.
TEST(DesktopHandOver, EachHandOverEndsAsTheDesktopAnswered)
{
    if (QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty())
        GTEST_SKIP() << "xdg-open is not on PATH: scripts/setup installs it (xdg-utils)";
    test::TempProgramDir dir;
    test::DesktopHandlers desktop;
    desktop.Handle(u"text/plain"_s, 0);
    desktop.Handle(u"text/rtf"_s, 7);
    test::ScopedScriptedMessages messages;
    struct Case
    {
        const char *what;
        QString name;
        QByteArray bytes;
        QString box; // empty: none
    };
    const Case cases[] = {
        {"working application", u"письмо.txt"_s, "Письмо депозитария\n", {}},
        {"failing application", u"письмо.rtf"_s, "{\\rtf1\\ansi letter}",
         u"Приложение для файлов этого типа завершилось с ошибкой."_s},
        {"no application", u"пакет.bin"_s, QByteArray("\x7F\x45LF\x02\x01\x00\x00", 8),
         u"На рабочем столе нет приложения для файлов этого типа."_s},
    };
    QStringList opened;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.writeFile(u"out/"_s + c.name, c.bytes);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ExeOwner | QFile::ExeOther);
        const qsizetype boxes = messages->Shown().size();

        ASSERT_TRUE(HandFileToDesktop(file));
        // Read-only it stays, whoever runs the program.
        EXPECT_EQ(QFile::permissions(file) & (QFile::ReadOwner | QFile::WriteOwner |
                                              QFile::ExeOwner | QFile::ExeOther),
                  QFile::ReadOwner)
            << "handed over as a program, or made writable";
        ASSERT_TRUE(QTest::qWaitFor([] { return !desktopHandOverRunning(); }, 60000))
            << "xdg-open did not end";

        const QStringList shown = messages->Shown().mid(boxes);
        if (c.box.isEmpty()) {
            EXPECT_EQ(shown, QStringList());
        } else {
            EXPECT_EQ(shown, QStringList{u"Файл %1 невозможно открыть.\r%2"_s.arg(c.name, c.box)});
            EXPECT_EQ(messages->ShownFlags().constLast() & MB_ICONWARNING, MB_ICONWARNING);
        }
        if (c.bytes.startsWith("\x7F"))
            continue;
        opened << file;
        EXPECT_EQ(desktop.Opened(), opened) << "the application was not given the file";
    }

    // A file that is not there is not handed over at all: the caller says so.
    const qsizetype boxes = messages->Shown().size();
    EXPECT_FALSE(HandFileToDesktop(dir.filePath(u"out/нет.txt"_s)));
    EXPECT_EQ(messages->Shown().size(), boxes);
}

} // namespace tarn
