/*
 * Checks the action log: a line given to ShowLogLine goes to the program log and, when a window
 * may be used, into a text window made for the first line. The window and the program log are
 * reached through free functions and live on between tests, so the fixture frees both before and
 * after each one. Tests look at the window through its line list and its named child widgets, and
 * at the program log by closing it and reading its file. Layout and waiting need the event loop,
 * which some tests run themselves.
 */
#include <foundation/log/log_viewer.h>
#include <foundation/widgets/dialogs/log_viewer_form.h>

#include <foundation/log/tarn_log.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Each test gets its own program folder with a named program log, and no window yet.
class LogViewer : public ::testing::Test
{
protected:
    // Frees what an earlier test may have left before naming the log. The temporary folder is a
    // member and so already exists when GetLogFileName is asked.
    void SetUp() override
    {
        FreeLogViewer();
        FreeTarnLogFile();
        GetTarnLogFile().SetFileName(GetLogFileName());
    }
    void TearDown() override
    {
        // Silent mode outlives the test, and a test that stopped early could leave it on for the
        // next one.
        SetLogViewerSilent(false);
        FreeLogViewer();
        FreeTarnLogFile();
    }

    // The program log's text so far (the log is closed for reading).
    QString programLog() const
    {
        // Although const, this closes the shared log, so everything written, closing block
        // included, is in the file before it is read.
        FreeTarnLogFile();
        QFile file(GetLogFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return FromWin1251(file.readAll());
    }

    // Null as long as no line has made a window, so tests that use the result directly must have
    // shown one first.
    static TLogViewerForm *form() { return dynamic_cast<TLogViewerForm *>(GetLogViewerLines()); }

    const test::TempProgramDir m_dir;
};

TEST_F(LogViewer, LineGoesToTheWindowAndToTheProgramLog)
{
    ShowLogLine(u"Загрузка справочника s_banks"_s);
    ShowLogLineFmt(u"Добавлено записей: %1 (%2)"_s, 12, u"100%"_s);
    ASSERT_NE(form(), nullptr);
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(form()->windowTitle(), u"Протокол действий"_s);
    ASSERT_EQ(GetLogViewerLines()->Count(), 2);
    EXPECT_EQ(GetLogViewerLines()->Get(0), u"Загрузка справочника s_banks"_s);
    EXPECT_EQ(GetLogViewerLines()->Get(1), u"Добавлено записей: 12 (100%)"_s);
    EXPECT_TRUE(form()->findChild<QPushButton *>(u"btnClose"_s)->isEnabled());
    // A lone carriage return splits the text, so this one call adds two lines and the count goes
    // from 2 to 4.
    ShowLogLine(u"Итог:\rготово"_s); // the program's line break
    ASSERT_EQ(GetLogViewerLines()->Count(), 4);
    EXPECT_EQ(GetLogViewerLines()->Get(3), u"готово"_s);

    const QString log = programLog();
    EXPECT_TRUE(log.contains(u"\tЗагрузка справочника s_banks\r\n"_s));
    EXPECT_TRUE(log.contains(u"\tДобавлено записей: 12 (100%)\r\n"_s));
}

// Without the widgets' window the lines reach the program log alone and the window's functions
// have nothing to act on.
TEST_F(LogViewer, WithoutTheWindowLinesReachOnlyTheProgramLog)
{
    std::unique_ptr<TLogViewerWindow> window = SetLogViewerWindow(nullptr);
    // Puts the window's factory object back on every way out of the test, ahead of TearDown;
    // otherwise later tests would run without a window.
    const auto restore = qScopeGuard([&window] { SetLogViewerWindow(std::move(window)); });
    ShowLogLine(u"Загрузка справочника s_banks"_s);
    EXPECT_EQ(GetLogViewerLines(), nullptr);
    ClearLogViewer();
    CloseLogViewer();
    // Must return at once: with no window there is nothing that could end the wait.
    WaitLogViewerClosed();
    EXPECT_TRUE(programLog().contains(u"\tЗагрузка справочника s_banks\r\n"_s));
}

// A mark counts in English or Russian and in either case, but only in brackets at the start of the
// line. Text may follow the bracket without a blank, as in the second case.
TEST_F(LogViewer, MarkedLinesAreColouredByKind)
{
    struct Case
    {
        QString line;
        bool bold;
        QColor colour; // invalid: the text's own colour
    };
    const Case cases[] = {
        {u"[ERROR] нет файла"_s, true, QColor(Qt::red)},
        {u"[Ошибка]нет файла"_s, true, QColor(Qt::red)},
        {u"[warning] старая версия"_s, true, QColor(Qt::blue)},
        {u"[ПРЕДУПРЕЖДЕНИЕ] старая версия"_s, true, QColor(Qt::blue)},
        {u"no [error] at the start"_s, false, QColor()},
        {u"error without brackets"_s, false, QColor()},
    };
    for (const Case &c : cases)
        ShowLogLine(c.line);
    const QTextDocument *document = form()->findChild<QTextEdit *>(u"reLog"_s)->document();
    // One block per line, so there is no empty block after the last one and the block number can
    // serve as the case index.
    ASSERT_EQ(document->blockCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.line.toStdString());
        const QTextBlock block = document->findBlockByNumber(i);
        EXPECT_EQ(block.text(), c.line);
        const QTextCharFormat format = block.begin().fragment().charFormat();
        EXPECT_EQ(format.fontWeight() == QFont::Bold, c.bold);
        if (c.colour.isValid()) {
            EXPECT_EQ(format.foreground().color(), c.colour);
        } else {
            // An unmarked line must carry no colour of its own, not even black, so that it follows
            // the widget's palette.
            EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush));
        }
    }
}

// The lines of a receive run are long: the window widens to show the widest whole, marked
// ones in bold included, and a progress line kept up to date too; a line longer than the
// screen stops the window at the screen's width.
TEST_F(LogViewer, WindowWidensToItsLinesWithinTheScreen)
{
    const QString folder = u"/home/depositor/tarn/Import/Ошибочные файлы/"_s;
    ShowLogLine(u"Получение документов из папки обмена /home/depositor/tarn/exchange/in"_s);
    ShowLogLine(u"[Ошибка] Пакет 20240305_0001.CRY: подпись депозитария не прошла проверку"_s);
    ShowLogLine(u"\tФайл помещен в папку «%1»"_s.arg(folder));
    ASSERT_NE(form(), nullptr);
    TLogViewerForm &window = *form();
    auto *log = window.findChild<QTextEdit *>(u"reLog"_s);
    // Lets pending resize and layout events run; the widths and the scroll bar's range below may
    // be out of date without it.
    QCoreApplication::processEvents();
    const QRect screen = window.screen()->availableGeometry();
    ASSERT_GT(screen.width(), 700) << "the lines above are made to fit the test's screen";
    EXPECT_GT(window.width(), 473);
    // A range that ends at 0 means there is nothing to scroll to, so the widest line fits whole.
    EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
    // The folder's line is indented under its error, by the width of a few characters.
    QTextCursor atFolder(log->document()->findBlockByNumber(2));
    const int lineStart = log->cursorRect(atFolder).x();
    // The line begins with a TAB, so one step to the right measures the TAB's width, which may be
    // no more than four blanks.
    atFolder.movePosition(QTextCursor::NextCharacter);
    EXPECT_LE(log->cursorRect(atFolder).x() - lineStart,
              4 * log->fontMetrics().horizontalAdvance(u' '));
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.SaveWithTitleBar(window, u"action_log"_s)));

    const int before = window.width();
    // Replacing a line has to widen the window just as adding one does.
    GetLogViewerLines()->Put(0, u"Получено пакетов: 1 из 1, загружено документов: 0, в папке «%1»"_s
                                    .arg(folder));
    QCoreApplication::processEvents();
    EXPECT_GT(window.width(), before);
    EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);

    ShowLogLine(QString(400, u'ж'));
    QCoreApplication::processEvents();
    EXPECT_LE(window.width(), screen.width());
    // Now the line is wider than the screen, so the window stops growing and scrolling takes over.
    EXPECT_GT(log->horizontalScrollBar()->maximum(), 0);
}

TEST_F(LogViewer, SilentModeAndOtherThreadsOnlyWriteTheProgramLog)
{
    SetLogViewerSilent(true);
    ShowLogLine(u"обмен: пакет 1"_s);
    SetLogViewerSilent(false);
    std::thread worker([] { ShowLogLine(u"обмен: пакет 2"_s); });
    // Joining first makes sure the worker's line is written before the log is closed and read.
    worker.join();
    // Neither line may have created a window, the first because of silent mode and the second
    // because it came from another thread.
    EXPECT_EQ(GetLogViewerLines(), nullptr);

    const QString log = programLog();
    EXPECT_TRUE(log.contains(u"обмен: пакет 1"_s));
    EXPECT_TRUE(log.contains(u"обмен: пакет 2"_s));
}

TEST_F(LogViewer, ClosingHidesTheWindowAndKeepsItsLines)
{
    CloseLogViewer();
    ClearLogViewer(); // nothing to do without a window
    ShowLogLine(u"первая"_s);
    // Closing by the user only hides the form: the object and its lines survive, and the next line
    // shows it again with both in place.
    form()->close();
    EXPECT_TRUE(form()->isHidden());
    ASSERT_NE(form(), nullptr);
    ShowLogLine(u"вторая"_s);
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(GetLogViewerLines()->Count(), 2);

    CloseLogViewer();
    EXPECT_TRUE(form()->isHidden());
    ClearLogViewer();
    EXPECT_EQ(GetLogViewerLines()->Count(), 0);
}

TEST_F(LogViewer, LinesCanBeKeptUpToDateByTheirWriter)
{
    ShowLogLine(QString()); // an empty first line is a line
    TLogViewerLines *lines = GetLogViewerLines();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Count(), 1);
    lines->Add(u"Обработано 10 из 30"_s);
    lines->Put(1, u"Обработано 30 из 30"_s);
    EXPECT_EQ(lines->Count(), 2);
    EXPECT_EQ(lines->Get(0), QString());
    EXPECT_EQ(lines->Get(1), u"Обработано 30 из 30"_s);
    // With two lines the valid indexes are 0 and 1, so the count itself is already refused, as is
    // a negative index.
    EXPECT_THROW(lines->Get(2), EArgumentError);
    EXPECT_THROW(lines->Put(-1, u"x"_s), EArgumentError);
    // Lines written this way are the writer's business, not the program log's.
    EXPECT_FALSE(programLog().contains(u"Обработано"_s));
}

// The wait has three outcomes: no window and an empty window both return at once, the latter
// leaving the window on screen, while a window with text blocks until it is hidden and is then
// emptied.
TEST_F(LogViewer, WaitingReturnsAtOnceWithoutTextElseWhenTheUserCloses)
{
    WaitLogViewerClosed(); // no window
    ShowLogLine(u"строка"_s);
    ClearLogViewer();
    WaitLogViewerClosed(); // an empty window
    EXPECT_TRUE(form()->isVisible());

    ShowLogLine(u"Готово"_s);
    // The button starts disabled, so the wait itself has to enable it, or the user could not end
    // it.
    form()->SetCloseEnabled(false);
    QPushButton *close = form()->findChild<QPushButton *>(u"btnClose"_s);
    bool enabledWhileWaiting = false;
    // A timer of 0 ms fires once an event loop runs, which here is the one inside
    // WaitLogViewerClosed, so the click lands during the wait.
    QTimer::singleShot(0, form(), [&] {
        enabledWhileWaiting = close->isEnabled();
        close->click();
    });
    // Ends the wait after five seconds if the click did not, so that a failure does not hang the
    // test run.
    QTimer::singleShot(5000, form(), [] { form()->hide(); });
    WaitLogViewerClosed();
    EXPECT_TRUE(enabledWhileWaiting);
    EXPECT_TRUE(form()->isHidden());
    EXPECT_EQ(GetLogViewerLines()->Count(), 0);
}

} // namespace
} // namespace tarn
