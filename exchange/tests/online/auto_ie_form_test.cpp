// The automatic export/import window on both databases: its start with one task, the lock
// AUTO_IE while it runs, the refused close, the counters and the two logs, with exchangers of
// the test in place of the folders' runs.

#include <exchange/online/auto_ie_engine.h>
#include <exchange/online/auto_ie_monitor.h>
#include <exchange/widgets/online/auto_export_import_form.h>

#include "test_exchanger.h"

#include <crypto/tests/crypto_workstation_fixture.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_settings.h>
#include <platform/codec/text_codec.h>
#include <tests/support/widget_shot.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Opens the real window over a temporary root folder, with test exchangers that raise the two
// counters. Each test builds its own form, which is destroyed before the fixture's engine and
// counters are.
class AutoIEFormTest : public CryptoWorkstationTest
{
protected:
    void SetUp() override
    {
        CryptoWorkstationTest::SetUp();
        // A skip or fatal failure in the base only returns from the base, so it has to be checked
        // here before the settings are written.
        if (IsSkipped() || HasFatalFailure())
            return;
        // These values are stored before any form exists. The window writes its logs below the
        // root, where Log reads them.
        SetControlVar(u"SYS"_s, u"AUTOIEROOT"_s, m_root.path());
        SetControlVar(u"SYS"_s, u"AUTOIEPERIOD"_s, u"1"_s);
        SetControlVar(u"SYS"_s, u"AUTOIELOCKSEMAPHORE"_s, u"NO"_s);
    }

    // The window with the test's exchangers in place of the folders' runs.
    std::unique_ptr<TAutoExportImportForm> MakeForm()
    {
        // The factories are replaced after construction and before anything is started, so no real
        // folder run is ever created. The receiver side makes "TAutoExport" and the sender side
        // "TAutoImport"; by these names the window picks the labels to update.
        auto form = std::make_unique<TAutoExportImportForm>(TAutoImportParts{}, m_engine);
        form->Monitor().MakeReceiver = [this](TExchangerEventsWaiter *window) {
            return std::make_unique<TTestExchanger>(window, u"TAutoExport"_s, m_exports, 1);
        };
        form->Monitor().MakeSender = [this](TExchangerEventsWaiter *window) {
            return std::make_unique<TTestExchanger>(window, u"TAutoImport"_s, m_imports, 1);
        };
        return form;
    }

    // Finds a widget by its object name at any depth below the form. An unknown name is reported
    // in the failure's text.
    template <class T> static T &child(QWidget &form, const char *name)
    {
        T *found = form.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // A log of the window, as written in Windows-1251.
    QString Log(const char *name) const
    {
        // A log that was never written reads as empty text.
        QFile file(m_root.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? FromWin1251(file.readAll()) : QString();
    }

    QTemporaryDir m_root;
    TAutoIEEngine m_engine;
    // Atomic, so the test can poll the counters while the exchangers are at work.
    std::atomic<int> m_imports = 0;
    std::atomic<int> m_exports = 0;
    TShotFolder m_shots;
};

TEST_P(AutoIEFormTest, ExportAloneRunsUnderTheLockAndTheWindowStaysOpenUntilStopped)
{
    auto form = MakeForm();
    TAutoExportImportForm &window = *form;
    EXPECT_EQ(window.windowTitle(), u"Автоматический импорт / экспорт"_s);
    EXPECT_TRUE(child<QCheckBox>(window, "cbAutoImport").isChecked());
    EXPECT_TRUE(child<QCheckBox>(window, "cbAutoExport").isChecked());
    EXPECT_FALSE(child<QPushButton>(window, "btnStop").isEnabled());
    window.show();

    // With import switched off before the start, everything that follows must show traces of the
    // export only.
    child<QCheckBox>(window, "cbAutoImport").setChecked(false);
    child<QPushButton>(window, "btnStart").click();
    // If the start is refused, the messages shown to the user are printed, as they give the
    // reason.
    ASSERT_TRUE(window.Running()) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_TRUE(IsLockTypeUsed(TLockType::AUTO_IE));
    // Two runs are awaited, which shows that the export repeats by itself. Processing the events
    // afterwards lets pending updates reach the labels before they are read.
    ASSERT_TRUE(SpinUntil([this] { return m_exports.load() >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_imports.load(), 0);
    EXPECT_EQ(child<QLabel>(window, "lbAutoImportCount").text(), u"0"_s);
    // A counted label holds a number above zero and a time, such as "2 (14:05:09)", while the
    // untouched import label stays a bare "0".
    EXPECT_TRUE(child<QLabel>(window, "lbAutoExportCount")
                    .text()
                    .contains(QRegularExpression(u"^[1-9]\\d* \\(\\d\\d:\\d\\d:\\d\\d\\)$"_s)))
        << child<QLabel>(window, "lbAutoExportCount").text().toStdString();
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(child<QLabel>(window, "lbStartDate").text())
                    .hasMatch());

    // While it runs: start, close and the boxes stand disabled, and closing is refused.
    struct TState
    {
        const char *Name;
        bool Running;
    };
    // One table serves both phases: the flag is the enabled state expected during the run, and
    // after the stop each widget must have the opposite one.
    const TState states[] = {{"btnStart", false}, {"btnClose", false}, {"cbAutoImport", false},
                             {"cbAutoExport", false}, {"btnStop", true}};
    for (const TState &s : states)
        EXPECT_EQ(child<QWidget>(window, s.Name).isEnabled(), s.Running) << s.Name;
    // close() returns false when the window rejects the close event, and the window must also
    // still be visible.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(window, u"auto_export_import_running"_s)));

    // Stopping is complete when the click returns: the window no longer runs and the database lock
    // is free, with no waiting in between.
    child<QPushButton>(window, "btnStop").click();
    EXPECT_FALSE(window.Running());
    EXPECT_FALSE(IsLockTypeUsed(TLockType::AUTO_IE));
    for (const TState &s : states)
        EXPECT_EQ(child<QWidget>(window, s.Name).isEnabled(), !s.Running) << s.Name;
    EXPECT_TRUE(Log("autoie.log").contains(u"Start: AutoExport"_s));
    EXPECT_TRUE(Log("autoie.log").contains(u"  Processed 1 package"_s));
    EXPECT_FALSE(Log("autoie.log").contains(u"AutoImport"_s));
    EXPECT_TRUE(window.close());
}

TEST_P(AutoIEFormTest, CountersAddUpAndAnImportErrorStopsTheImportCounter)
{
    auto form = MakeForm();
    TAutoExportImportForm &window = *form;
    // The first group is the total, and the optional last word is the mark of a stopped counter.
    const QRegularExpression counted(u"^(\\d+) \\(\\d\\d:\\d\\d:\\d\\d\\)( Стоп)?$"_s);
    // Gives -1 for a label without a time. A bare initial "0" is thus told apart from a counted
    // zero, and the export check below proves that DoCount with 0 still stamps the label.
    const auto count = [&](const char *label) {
        const QRegularExpressionMatch match =
            counted.match(child<QLabel>(window, label).text());
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    // The window's event methods are called directly, without a start, so the sums are exact: 3
    // and 1 make 4.
    window.DoCount(u"TAutoImport"_s, 3);
    window.DoCount(u"TAutoImport"_s, 1);
    EXPECT_EQ(count("lbAutoImportCount"), 4);
    window.DoCount(u"TAutoExport"_s, 0);
    EXPECT_EQ(count("lbAutoExportCount"), 0);

    // With AUTOIMPORTSTOPONERROR (the default "YES" read at the start) the first import error
    // ends the import's counting; the export counts on.
    window.DoBegin(u"TAutoImport"_s);
    EXPECT_TRUE(child<QLabel>(window, "lbAutoImportState").font().bold());
    window.DoError(u"TAutoImport"_s, u"Папка отклонена"_s);
    // The 2 arrives after the error and is dropped, so import stays at 4, while export goes from 0
    // to 2.
    window.DoCount(u"TAutoImport"_s, 2);
    window.DoCount(u"TAutoExport"_s, 2);
    EXPECT_TRUE(child<QLabel>(window, "lbAutoImportCount").text().endsWith(u" Стоп"_s));
    EXPECT_EQ(count("lbAutoImportCount"), 4);
    EXPECT_EQ(count("lbAutoExportCount"), 2);
    EXPECT_EQ(child<QLabel>(window, "lbAutoImportState").palette().color(QPalette::WindowText),
              QColor(Qt::red));
    // The end of a run takes the bold type away again.
    window.DoEnd(u"TAutoImport"_s);
    EXPECT_FALSE(child<QLabel>(window, "lbAutoImportState").font().bold());
    // An error goes into both logs; the one in autoie.log has the "ERROR: " prefix.
    EXPECT_TRUE(Log("errors.log").contains(u"Папка отклонена"_s));
    EXPECT_TRUE(Log("autoie.log").contains(u"ERROR: Папка отклонена"_s));
    window.show();
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(window, u"auto_export_import_counters"_s)));

    // Neither task: refused with the window's text, nothing starts.
    child<QCheckBox>(window, "cbAutoImport").setChecked(false);
    child<QCheckBox>(window, "cbAutoExport").setChecked(false);
    window.btnStartClick();
    EXPECT_FALSE(window.Running());
    // The whole list is compared, so the import error above must not have raised a message box of
    // its own.
    EXPECT_EQ(m_messages->Shown(), QStringList{u"Должна быть выбрана хотя бы одна задача !"_s});
}

// Another workstation running the automatic mode keeps this one from starting.
TEST_P(AutoIEFormTest, AModeRunningElsewhereKeepsTheWindowStopped)
{
    // Held under the name of another workstation until the test ends, and therefore still in force
    // when the start is tried.
    const TLock other(TLockType::AUTO_IE, {}, TLockIdentity{1, u"WS2"_s});
    auto form = MakeForm();
    form->btnStartClick();
    EXPECT_FALSE(form->Running());
    // After the refusal the start button stays usable, so the user can try again later.
    EXPECT_TRUE(child<QPushButton>(*form, "btnStart").isEnabled());
    ASSERT_EQ(m_messages->Shown().size(), 1);
    EXPECT_TRUE(m_messages->Shown().first().startsWith(u"Нельзя"_s))
        << m_messages->Shown().first().toStdString();
}

// Every TEST_P above runs once for each database.
INSTANTIATE_TEST_SUITE_P(Db, AutoIEFormTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
