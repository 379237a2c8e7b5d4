/*
 * Checks progress display at three levels. The bar tests drive a TabProgressBar directly and read
 * its properties or grabbed pixels. The window tests go through ShowProgress and HideProgress and
 * inspect the one shared window that ProgressWindow returns, so the fixtures hide it to keep tests
 * apart. The run tests write rows from a worker thread through RunWithProgress, on SQLite and
 * PostgreSQL, while timers on the GUI thread watch the window or press its button; semaphores fix
 * the order of steps between the two threads.
 */
#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>
#include <ui/progress/progress_animation.h>
#include <ui/progress/progress_runner.h>
#include <ui/progress/tab_progress_bar.h>

#include <foundation/db/db_connection.h>
#include <foundation/db/statement_cancel.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#include <sys/types.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

using TStyle = TabProgressBar::TProgressBorderStyle;
using TOrientation = TabProgressBar::TProgressOrientation;

// A bar with plain colours and no text, so pixels tell where the bar ends.
std::unique_ptr<TabProgressBar> makePlainBar(int width, int height)
{
    auto bar = std::make_unique<TabProgressBar>();
    bar->resize(width, height);
    // Only the percentage needs switching off: the caption stays out of the text until
    // SetShowCaption(true).
    bar->SetShowPercent(false);
    bar->SetBackColor(Qt::white);
    bar->SetBarColor(Qt::red);
    return bar;
}

TEST(TabProgressBar, PartsCompleteGivesTheRoundedShareOfTheTotal)
{
    struct Case
    {
        int total;
        int parts;
        int storedParts;
        int percent;
    };
    // 2 of 3 is 66.7 and rounds to 67; 9 of 4 is stored as 4 and -1 as 0. A total of 0 keeps no
    // parts and gives 0 percent instead of dividing by zero.
    const Case cases[] = {
        {4, 1, 1, 25}, {4, 9, 4, 100}, {3, 2, 2, 67}, {4, -1, 0, 0}, {0, 3, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << "/" << c.parts);
        TabProgressBar bar;
        // Starts away from 0, so that the reset made by SetTotalParts can be seen. The total goes
        // in before the parts because the parts are limited to it.
        bar.SetPercent(50);
        bar.SetTotalParts(c.total);
        EXPECT_EQ(bar.Percent(), 0) << "a new total starts from nothing";
        bar.SetPartsComplete(c.parts);
        EXPECT_EQ(bar.PartsComplete(), c.storedParts);
        EXPECT_EQ(bar.Percent(), c.percent);
    }
}

TEST(TabProgressBar, TextJoinsCaptionAndPercentage)
{
    TabProgressBar bar;
    bar.SetCaption(u"Load"_s);
    bar.SetPercent(45);
    EXPECT_EQ(bar.DisplayText(), u"45%"_s);
    // The two parts are joined without a separator, so a caption that wants a gap must end in a
    // space, as in FrameStylesRender.
    bar.SetShowCaption(true);
    EXPECT_EQ(bar.DisplayText(), u"Load45%"_s);
    bar.SetShowPercent(false);
    EXPECT_EQ(bar.DisplayText(), u"Load"_s);
    bar.SetPercent(130);
    EXPECT_EQ(bar.Percent(), 100);
}

TEST(TabProgressBar, PercentChangeFiresOnlyOnAChange)
{
    TabProgressBar bar;
    QSignalSpy spy(&bar, &TabProgressBar::PercentChange);
    bar.SetPercent(30);
    // The repeated value must stay silent, which leaves two signals, for 30 and 70; the signal
    // carries the new percentage.
    bar.SetPercent(30);
    bar.SetPercent(70);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 70);
}

TEST(TabProgressBar, StatusLookBringsAndTakesItsMargin)
{
    TabProgressBar bar;
    EXPECT_TRUE(bar.Ctl3D());
    // The status style raises the margin from 0 to 2 and turns Ctl3D off.
    bar.SetBorderStyle(TStyle::bsStatusControl);
    EXPECT_EQ(bar.BorderWidth(), 2);
    EXPECT_FALSE(bar.Ctl3D());
    // Ctl3D already reads false, yet the call still acts: the style becomes bsFlat and the margin
    // that came with the status style goes away again.
    bar.SetCtl3D(false);
    EXPECT_EQ(bar.BorderStyle(), TStyle::bsFlat);
    EXPECT_EQ(bar.BorderWidth(), 0);

    bar.SetBorderWidth(5);
    bar.SetBorderStyle(TStyle::bsStatusControl);
    EXPECT_EQ(bar.BorderWidth(), 5) << "a margin of the caller's own stays";
    // A negative width is ignored and the former 5 stays.
    bar.SetBorderWidth(-3);
    EXPECT_EQ(bar.BorderWidth(), 5);
}

// The filled part grows from the left, or from the bottom when vertical, inside the frame.
TEST(TabProgressBar, PaintsTheFilledShareFromItsStart)
{
    struct Case
    {
        const char *what;
        TOrientation orientation;
        QSize size;
        QPoint filledPixel;
        QPoint emptyPixel;
    };
    // At 50 percent the fill ends near the middle of the 104 pixel side. Horizontally x = 20 is
    // filled and x = 80 empty; vertically y counts downwards, so the filled pixel is the one with
    // the larger y, 80.
    const Case cases[] = {
        {"horizontal", TOrientation::poHorizontal, {104, 24}, {20, 12}, {80, 12}},
        {"vertical", TOrientation::poVertical, {24, 104}, {12, 80}, {12, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto bar = makePlainBar(c.size.width(), c.size.height());
        bar->SetBorderStyle(TStyle::bsFlat);
        bar->SetOrientation(c.orientation);
        bar->SetPercent(50);
        // grab() paints the widget into a pixmap without it being shown, so the bar needs no
        // window on screen.
        const QImage image = bar->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::black)) << "flat frame";
        EXPECT_EQ(QColor(image.pixel(c.filledPixel)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(c.emptyPixel)), QColor(Qt::white));
    }
}

TEST(TabProgressBar, CaptionReadsOverBothParts)
{
    auto bar = makePlainBar(200, 24);
    bar->SetShowPercent(true);
    // Only pure white or pure red counts below, and the smoothed edges of letters are mixed
    // colours; large bold strokes are wide enough to hold pure pixels.
    QFont font = bar->font();
    font.setPixelSize(18);
    font.setBold(true);
    bar->setFont(font);
    bar->SetPercent(50);
    const QImage image = bar->grab().toImage();
    // The text sits across the middle: white strokes on the bar, red ones on the empty part.
    bool whiteOnBar = false;
    bool redOnEmpty = false;
    // The rows skip the frame at the top and bottom. The fill ends near x = 100, and columns 99 to
    // 101 are left out so that the edge itself decides nothing. White left of it or red right of
    // it can then only belong to the text.
    for (int y = 3; y < 21; ++y) {
        for (int x = 70; x < 130; ++x) {
            const QColor pixel(image.pixel(x, y));
            if (x < 99 && pixel == QColor(Qt::white))
                whiteOnBar = true;
            if (x > 101 && pixel == QColor(Qt::red))
                redOnEmpty = true;
        }
    }
    EXPECT_TRUE(whiteOnBar);
    EXPECT_TRUE(redOnEmpty);
}

TEST(TabProgressBar, FrameStylesRender)
{
    const test::TShotFolder shots;
    const std::pair<TStyle, QString> styles[] = {
        {TStyle::bsFlat, u"bar_flat"_s},
        {TStyle::bsCtl3D, u"bar_ctl3d"_s},
        {TStyle::bsStatusControl, u"bar_status"_s},
    };
    for (const auto &[style, name] : styles) {
        SCOPED_TRACE(name.toStdString());
        TabProgressBar bar;
        bar.resize(301, 24);
        QFont bold = bar.font();
        bold.setBold(true);
        bar.setFont(bold);
        bar.SetBorderStyle(style);
        bar.SetGradientFill(true);
        bar.SetShowCaption(true);
        bar.SetCaption(u"Загрузка "_s);
        bar.SetPercent(60);
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(bar, name)));
    }
}

// Frees the progress window a test left behind, so each test starts without one.
class ProgressWindowTest : public ::testing::Test
{
protected:
    // HideProgress may be called when there is no window, so it can stand both before and after
    // each test. TearDown also runs when an ASSERT has ended the test early.
    void SetUp() override { HideProgress(); }
    void TearDown() override { HideProgress(); }
};

TEST_F(ProgressWindowTest, ValueChoosesBarOrAnimation)
{
    struct Case
    {
        int value;
        bool bar;
        int percent;
        int clip;
        bool opaque;
    };
    // From 0 up the value is a percentage, cut to 100; below 0 it picks the animation clip of that
    // number, so -2 plays clip 2. Only clip 1 is opaque. Percent is not checked in the animation
    // rows, nor clip and opaque in the bar rows.
    const Case cases[] = {
        {150, true, 100, 0, false}, {40, true, 40, 0, false}, {-1, false, 0, 1, true},
        {-2, false, 0, 2, false},   {-3, false, 0, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // The window is not hidden between cases, so the step from 40 to -1 also checks that the
        // bar gives way to the animation in a window already open.
        ShowProgress(c.value, u"Печать документов"_s);
        TfrmGauge *window = ProgressWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Gauge()->isVisible(), c.bar);
        EXPECT_EQ(window->Animation()->isVisible(), !c.bar);
        EXPECT_EQ(window->Animation()->Active(), !c.bar);
        if (c.bar) {
            EXPECT_EQ(window->Gauge()->Percent(), c.percent);
        } else {
            EXPECT_EQ(window->Animation()->Clip(), c.clip);
            EXPECT_EQ(window->Animation()->Opaque(), c.opaque);
        }
    }
    EXPECT_THROW(ShowProgress(-4), EArgumentError) << "no such clip";
}

TEST_F(ProgressWindowTest, TextSetsTheHeightAndHasADefault)
{
    ShowProgress(10);
    TfrmGauge *window = ProgressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Text(), u"Идет обработка данных..."_s);
    EXPECT_EQ(window->windowTitle(), u"Идет обработка..."_s);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window->isModal());
    // One line of text is the measure: three lines must make the window taller, and going back to
    // one must give exactly this height again.
    const int oneLine = window->height();

    ShowProgress(10, u"Документ 1\nДокумент 2\nДокумент 3"_s);
    EXPECT_GT(window->height(), oneLine);
    ShowProgress(10, u"Документ 1"_s);
    EXPECT_EQ(window->height(), oneLine);
    EXPECT_EQ(ProgressWindow(), window) << "one window, made once";
}

TEST_F(ProgressWindowTest, HideFreesTheWindowAndMayComeAlone)
{
    // SetUp has already hidden the window, so this call finds none and must do nothing.
    HideProgress();
    EXPECT_EQ(ProgressWindow(), nullptr);
    ShowProgress(5);
    ASSERT_NE(ProgressWindow(), nullptr);
    HideProgress();
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(ProgressWindowTest, EscapeOutsideARunLeavesTheWindowShown)
{
    ShowProgress(5);
    // Qt turns Escape in a dialog into reject(). Outside a run neither that nor close() may take
    // the window away; it stays until HideProgress.
    ProgressWindow()->reject();
    ProgressWindow()->close();
    EXPECT_TRUE(ProgressWindow()->isVisible());
}

// A worker thread's call makes no widget there: it reaches the GUI thread as a queued call.
TEST_F(ProgressWindowTest, CallFromAWorkerIsForwardedToTheGuiThread)
{
    std::thread worker([] { ShowProgress(30, u"Из потока"_s); });
    // The worker ends before anything is checked, while the GUI thread has handled no events yet,
    // so its call can only be waiting in the queue.
    worker.join();
    EXPECT_EQ(ProgressWindow(), nullptr) << "nothing made on the worker thread";
    // Delivers just the queued calls addressed to the application object, without running an event
    // loop.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    ASSERT_NE(ProgressWindow(), nullptr);
    EXPECT_EQ(ProgressWindow()->thread(), QThread::currentThread());
    EXPECT_EQ(ProgressWindow()->Gauge()->Percent(), 30);
    EXPECT_EQ(ProgressWindow()->Text(), u"Из потока"_s);
}

TEST_F(ProgressWindowTest, WindowRenders)
{
    const test::TShotFolder shots;
    ShowProgress(45, u"Подписание документов: 45 из 100"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*ProgressWindow(), u"window_bar"_s)));
    for (int clip = 1; clip <= TProgressAnimation::ClipCount; ++clip) {
        ShowProgress(-clip, u"Загрузка списка владельцев ценных бумаг из файла депозитария, "
                            u"подождите, пожалуйста"_s);
        // Each clip is put at the same numbered frame before its picture is taken, so the picture
        // does not hang on elapsed time.
        ProgressWindow()->Animation()->SeekFrame(5);
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*ProgressWindow(), u"window_animation_%1"_s.arg(clip))));
    }
    ProgressWindow()->SetCancellable(true);
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*ProgressWindow(), u"window_cancel"_s)));
}

// A run on a fresh database of either kind: the GUI thread's data module names the connection
// the worker clones. Each item writes two rows in one transaction.
class ProgressRun : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // table would be created even though the test is being skipped.
        if (IsSkipped())
            return;
        createScratchTable(u"progress_rows"_s, u"id integer primary key autoincrement, "
                                               u"item integer not null, part integer not null"_s);
    }
    void TearDown() override
    {
        HideProgress();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // Writes both rows of an item; with failAt, that item fails between its two rows.
    static void writeItem(int index, int failAt = -1)
    {
        // An exception leaves the function before Commit, and the scope then undoes the first row.
        // Indexes start at 0, so the default failAt of -1 matches no item.
        TTransactionScope transaction;
        const QString insert = u"insert into progress_rows (item, part) values (:item, :part)"_s;
        ExecSQLFmt(insert, {{u"item"_s, index}, {u"part"_s, 1}});
        if (index == failAt)
            throw Exception(u"Документ %1 не подписан"_s.arg(index));
        ExecSQLFmt(insert, {{u"item"_s, index}, {u"part"_s, 2}});
        transaction.Commit();
    }

    // A half-written item would show as more rows of part 1 than of part 2, which is why the tests
    // compare both counts.
    int rows(int part) const
    {
        return value(u"select count(*) from progress_rows where part = :part"_s,
                     {{u"part"_s, part}})
            .toInt();
    }

    // Blocks the worker until the GUI thread released the semaphore; fails the item rather
    // than hang when the GUI thread never gets to run.
    static void waitForGui(QSemaphore &semaphore, int count)
    {
        // Waits up to 60 seconds until all count permits are there together; the exception then
        // ends the run like any failing item.
        if (!semaphore.tryAcquire(count, 60000))
            throw Exception(u"Поток интерфейса не работает во время выполнения"_s);
    }
};

TEST_P(ProgressRun, WritesEveryItemWhileTheGuiThreadRuns)
{
    QSemaphore ticks;
    bool modal = false;
    QTimer timer;
    // An interval of 0 fires whenever the event loop has nothing else to do, so each tick shows
    // that the GUI loop turns although RunWithProgress has not returned to its caller.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks, &modal] {
        if (ProgressWindow() && ProgressWindow()->isModal())
            modal = true;
        ticks.release();
    });
    timer.start();
    QSet<Qt::HANDLE> threads;
    RunWithProgress(u"Запись"_s, 200, [&ticks, &threads](int index) {
        // The set needs no lock: the items fill it during the run, and the test reads it only
        // after RunWithProgress has returned.
        threads.insert(QThread::currentThreadId());
        // Halfway, the GUI thread's timer has to fire a few times before the work goes on.
        if (index == 100)
            waitForGui(ticks, 3);
        writeItem(index);
    });
    timer.stop();
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(modal) << "the window held the rest of the program while it ran";
    EXPECT_FALSE(threads.contains(QThread::currentThreadId())) << "items run off the GUI thread";
    EXPECT_EQ(rows(1), 200);
    EXPECT_EQ(rows(2), 200);
    // 200 different items among 200 rows of each part mean that no item was skipped or run twice.
    EXPECT_EQ(value(u"select count(distinct item) from progress_rows"_s).toInt(), 200);
}

TEST_P(ProgressRun, CancelStopsAtAnItemBoundary)
{
    // Item 50 waits until "Отмена" was clicked; the click waits until item 50 is under way.
    QSemaphore reached;
    QSemaphore clicked;
    QTimer clicker;
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, &clicker, [&reached, &clicked, &clicker] {
        // Looks without waiting: blocking here would stop the GUI thread and the window with it.
        if (!reached.tryAcquire())
            return;
        auto *button = ProgressWindow()->findChild<QPushButton *>(u"btCancel"_s);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->text(), u"Отмена"_s);
        button->click();
        clicker.stop();
        // Released only after click() has returned, so the cancel is already made when item 50
        // goes on to write its rows.
        clicked.release();
    });
    clicker.start();
    EXPECT_THROW(RunWithProgress(u"Запись"_s, 200,
                                 [&reached, &clicked](int index) {
                                     // The run has to finish this item and stop before the next:
                                     // indexes 0 to 50 give the 51 rows of each part expected
                                     // below.
                                     if (index == 50) {
                                         reached.release();
                                         waitForGui(clicked, 1);
                                     }
                                     writeItem(index);
                                 }),
                 EAbort);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(rows(1), 51) << "the item under way when cancelled was finished, no later one begun";
    EXPECT_EQ(rows(2), 51);
}

TEST_P(ProgressRun, FailingItemReachesTheCallerWithItsText)
{
    // Caught by hand instead of with EXPECT_THROW because the text must arrive unchanged from the
    // worker thread. Item 7 fails, so items 0 to 6 remain, seven rows of each part.
    try {
        RunWithProgress(u"Подписание"_s, 200, [](int index) { writeItem(index, 7); });
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Документ 7 не подписан"_s);
    }
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(rows(1), 7) << "the failed item's first row was rolled back, no later item ran";
    EXPECT_EQ(rows(2), 7);
}

// The job's statement is one the server never answers: a row another session holds, or the
// job's own server process stopped (SIGSTOP: the network works, so nothing else would hear it).
// "Отмена" ends the wait within seconds of the press (the cancel request, then the connection
// cut), the job's transaction ends as a whole as after a loss, told in the cancel's words, and
// nothing of it is stored; the stopped process ends once it runs again. A write outside any
// transaction that the cancel request ended was undone by the server: told as not done, not as
// one whose outcome is not known.
TEST_P(ProgressRun, CancelEndsAWaitTheServerNeverAnswers)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to wait for";
    // The row that the jobs try to change. Its part of 0 keeps it out of rows(1), and a 9 there at
    // the end would show that the update went through.
    exec(u"insert into progress_rows (item, part) values (0, 0)"_s);
    struct TCase
    {
        const char *What;
        bool StopServer;
        qint64 EndsWithinMs;
        bool InTransaction = true;
    };
    // The time limits count from the press. A stopped process cannot act on a cancel request, so
    // its case waits for the connection cut and is given longer.
    const TCase cases[] = {
        {"a row another session holds", false, 2500},
        {"the job's server process stopped", true, 4500},
        {"a write outside a transaction on a row another session holds", false, 2500, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QString holderName = u"progress-row-holder"_s;
        QSqlDatabase holder = QSqlDatabase::cloneDatabase(m_db->connectionName(), holderName);
        ASSERT_TRUE(holder.open());
        // Qt warns that a connection is still in use if it is removed while a handle to it exists,
        // so the handle is closed and emptied first. The guard is declared after the handle and
        // therefore runs before it is destroyed.
        const auto forgetHolder = qScopeGuard([&holder, &holderName] {
            holder.close();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(holderName);
        });
        // The lock taken by "for update" lasts as long as the holder's transaction, so the job's
        // update of that row has to wait until the rollback further down. ExecSql returns the
        // error text, empty on success.
        if (!c.StopServer) {
            ASSERT_EQ(test::ExecSql(holder, u"begin"_s), QString());
            ASSERT_EQ(test::ExecSql(holder, u"select * from progress_rows where item = 0 "
                                            "for update"_s),
                      QString());
        }
        // The job tells its server process and waits for the test before its last statement.
        std::atomic<qint64> backend = 0;
        QSemaphore goOn;
        std::atomic<pid_t> stopped = 0;
        // Wakes the server process even if an ASSERT leaves the loop early. The zero check
        // matters: kill with pid 0 would signal the whole process group of the test.
        auto resume = qScopeGuard([&stopped] {
            if (stopped)
                ::kill(stopped, SIGCONT);
        });
        // Invalid until the button is pressed, so it also tells the timer below that its work is
        // done.
        QElapsedTimer sincePress;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
            // The first ticks come before the job has told its process id; later ones, after the
            // press, must not press again.
            if (backend == 0 || sincePress.isValid())
                return;
            if (c.StopServer) {
                // The process is stopped before goOn lets the job continue, so the job's last
                // statement meets a server that is already silent.
                if (::kill(pid_t(backend.load()), SIGSTOP) != 0) {
                    ADD_FAILURE() << "the test may not stop the server's process: "
                                  << std::strerror(errno);
                } else {
                    stopped = pid_t(backend.load());
                }
            }
            // Released even when the stop failed, so the job does not sit out its 60 seconds.
            goOn.release();
            // The job is inside its wait by then.
            QThread::msleep(300);
            ProgressWindow()->findChild<QPushButton *>(u"btCancel"_s)->click();
            sincePress.start();
        });
        driver.start();
        try {
            RunWithProgress(u"Запись"_s, [&](TWorkControl &) {
                try {
                    // Optional, so that the same job runs with or without a transaction. It lives
                    // inside the try block, so unwinding ends an open transaction before the
                    // handler below runs.
                    std::optional<TTransactionScope> transaction;
                    if (c.InTransaction) {
                        transaction.emplace();
                        ExecSQL(u"insert into progress_rows (item, part) values (1, 1)"_s);
                    }
                    // Asked on the job's own connection, as the answer is the id of the server
                    // process serving that connection. Storing it is the signal the timer waits
                    // for.
                    backend = GetSQLValue(u"select pg_backend_pid()"_s).toLongLong();
                    waitForGui(goOn, 1);
                    ExecSQL(u"update progress_rows set part = 9 where item = 0"_s);
                    if (transaction)
                        transaction->Commit();
                } catch (...) {
                    // Called inside the handler, where the current exception can still be rethrown
                    // with the job's own words added; the caller compares the complete text.
                    RethrowSayingLostConnection(u"Записи не сохранены."_s);
                }
            });
            ADD_FAILURE() << "the job went through";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.ConnectionLost());
            EXPECT_EQ(e.Message(),
                      ConnectionLostText(u"Записи не сохранены."_s, RunCancelCutText()));
        }
        // Without a press there is no start time, and elapsed() of an invalid timer is undefined.
        ASSERT_TRUE(sincePress.isValid());
        EXPECT_LT(sincePress.elapsed(), c.EndsWithinMs);
        EXPECT_EQ(ProgressWindow(), nullptr);

        if (stopped) {
            ::kill(stopped, SIGCONT);
            // Cleared so that the guard does not signal the same id again after the process has
            // ended.
            stopped = 0;
            const auto running = [&] {
                return value(u"select count(*) from pg_stat_activity where pid = :pid"_s,
                             {{u"pid"_s, backend.load()}})
                           .toInt() > 0;
            };
            // pg_stat_activity has a row for each live session; the wait for this one to vanish
            // lasts up to 100 tries of 100 ms, about 10 seconds.
            for (int tries = 0; tries < 100 && running(); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(running()) << "the stopped process ended its session once it ran again";
        } else {
            // An empty error text shows that the holder's session is still alive: the cancel ended
            // the job's wait without touching the session that held the row.
            EXPECT_EQ(test::ExecSql(holder, u"rollback"_s), QString());
        }
        EXPECT_EQ(rows(1), 0) << "nothing of the cut job is stored";
        // Checked after the row is free or the process runs again, so an update that was merely
        // delayed would show up here as 9.
        EXPECT_EQ(value(u"select part from progress_rows where item = 0"_s).toInt(), 0);
    }
}

// Runs each ProgressRun test once for each database kind, with the kind's name in the test name.
INSTANTIATE_TEST_SUITE_P(Databases, ProgressRun,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
