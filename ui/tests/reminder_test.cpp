#include <ui/dialogs/reminder.h>

#include <ui/tests/modal_dialog.h>
#include <tests/support/widget_shot.h>

#include <foundation/core/program_dir.h>
#include <foundation/settings/param_store.h>

#include <tests/support/temp_program_dir.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace tarn {
namespace {

const QString kOwnerList = u"IntervalAutoMessageOwnerList"_s;

// Each test starts a fresh run: its own program folder and settings, no reminder shown yet.
class Reminder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShownReminders().Clear();
        CreateSettingsStore();
    }
    void TearDown() override
    {
        ReplaceSettingsStore(nullptr);
        ShownReminders().Clear();
    }

    // Answers the next reminder dialog with the interval list's entry choice (-1: none), by OK
    // or by cancel, and counts the dialogs shown.
    void AnswerReminder(int choice, bool ok = true)
    {
        test::WhenModalShown([this, choice, ok](QDialog *dialog) {
            ++m_shown;
            m_preselected = dialog->findChild<QComboBox *>(u"cbSelectInterval"_s)->currentIndex();
            dialog->findChild<QComboBox *>(u"cbSelectInterval"_s)->setCurrentIndex(choice);
            dialog->findChild<QPushButton *>(ok ? u"btOk"_s : u"btCancel"_s)->click();
        });
    }

    test::TempProgramDir m_dir;
    QWidget m_window;
    int m_shown = 0;
    int m_preselected = -2;
};

// The first reminder of a run comes after ten minutes whatever an earlier run chose; once
// shown, the stored choice sets the interval.
TEST_F(Reminder, FirstReminderOfARunComesAfterTenMinutes)
{
    struct Case
    {
        const char *name;
        QString stored;
        bool shownBefore;
        std::chrono::minutes interval;
    };
    const Case cases[] = {
        {"nothing stored", {}, false, 10min},
        {"stored, not yet shown in this run", u"3"_s, false, 10min},
        {"stored and shown", u"3"_s, true, 60min},
        {"shown, nothing stored", {}, true, 10min},
        {"shown, stored value no dialog writes", u"7"_s, true, 10min},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownReminders().Clear();
        SettingsStore()->SetStr(kOwnerList, c.stored);
        if (c.shownBefore)
            ShownReminders().AddShown(kOwnerList);
        TReminder reminder(&m_window, kOwnerList, ReminderSaveDirectoryText());
        reminder.Execute();
        EXPECT_TRUE(reminder.IsActive());
        EXPECT_EQ(reminder.Interval(), c.interval);
        reminder.Stop();
        EXPECT_FALSE(reminder.IsActive());
    }
}

// What the user answers decides whether and when the reminder comes back.
TEST_F(Reminder, AnswerSetsTheNextInterval)
{
    struct Case
    {
        const char *name;
        int choice;
        bool ok;
        bool active;
        std::chrono::minutes interval;
        QString stored;
    };
    const Case cases[] = {
        {"30 minutes", 2, true, true, 30min, u"2"_s}, {"60 minutes", 3, true, true, 60min, u"3"_s},
        {"no choice", -1, true, true, 10min, {}},     {"do not remind", 0, true, false, 10min, {}},
        {"cancel", 2, false, false, 10min, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownReminders().Clear();
        SettingsStore()->SetStr(kOwnerList, {});
        TReminder reminder(&m_window, kOwnerList, ReminderSaveDirectoryText());
        reminder.Execute();
        AnswerReminder(c.choice, c.ok);
        reminder.Execute(); // as the timer does when it fires
        EXPECT_EQ(m_preselected, -1);
        EXPECT_EQ(reminder.IsActive(), c.active);
        EXPECT_EQ(reminder.IsEnabled(), c.active);
        EXPECT_EQ(SettingsStore()->GetStr(kOwnerList), c.stored);
        EXPECT_TRUE(ShownReminders().WasShown(kOwnerList));
        EXPECT_EQ(ShownReminders().IsSwitchedOff(kOwnerList), !c.active);
        if (c.active) {
            EXPECT_EQ(reminder.Interval(), c.interval);
        } else {
            reminder.Execute(); // a disabled reminder does not start again
            EXPECT_FALSE(reminder.IsActive());
        }
    }
}

// "Не напоминать" in one window silences every window of that name for the run, while the
// interval chosen before is written to the settings file at the program's end.
TEST_F(Reminder, SwitchedOffForTheRunAndChoiceKeptForTheNext)
{
    const test::TShotFolder shots;
    {
        QWidget firstWindow;
        auto *reminder = new TReminder(&firstWindow, kOwnerList, ReminderSaveDirectoryText());
        reminder->Execute();
        EXPECT_EQ(reminder->Interval(), 10min);

        test::WhenModalShown([&](QDialog *dialog) {
            ++m_shown;
            EXPECT_EQ(dialog->windowTitle(), u" Напоминание"_s);
            EXPECT_EQ(dialog->findChild<QLabel *>(u"Label1"_s)->text(),
                      u"Во избежание возможной потери введенных данных\n"
                      "рекомендуется сохранить справочник."_s);
            dialog->findChild<QComboBox *>(u"cbSelectInterval"_s)->setCurrentIndex(2);
            EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, u"reminder"_s)));
            dialog->findChild<QPushButton *>(u"btOk"_s)->click();
        });
        reminder->Execute();
        EXPECT_EQ(reminder->Interval(), 30min);

        AnswerReminder(0);
        reminder->Execute();
        EXPECT_EQ(m_preselected, 2);
        EXPECT_FALSE(reminder->IsEnabled());
    }

    QWidget secondWindow;
    TReminder second(&secondWindow, kOwnerList, ReminderSaveDirectoryText());
    second.Execute();
    EXPECT_EQ(second.Interval(), 30min);
    second.Execute(); // fires: switched off, nothing is shown
    EXPECT_EQ(m_shown, 2);
    EXPECT_FALSE(second.IsEnabled());
    EXPECT_FALSE(second.IsActive());

    // Another name is not affected.
    TReminder other(&secondWindow, u"IntervalAutoMessageShareholders"_s, ReminderSaveOrderText());
    other.Execute();
    AnswerReminder(-1);
    other.Execute();
    EXPECT_EQ(m_shown, 3);
    EXPECT_TRUE(other.IsActive());

    FreeSettingsStore();
    QFile ini(ProgramFileWithExt(u".ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << ini.fileName().toStdString();
    const QByteArray written = ini.readAll();
    EXPECT_TRUE(written.contains("[Params]\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("\r\nIntervalAutoMessageOwnerList=2\r\n"))
        << written.toStdString();
}

} // namespace
} // namespace tarn
