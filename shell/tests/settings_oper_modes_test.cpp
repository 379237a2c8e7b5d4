// The pages "Режимы обмена" and "Авто экспорт/импорт" of the settings dialog on both databases:
// what they read and write, the background mode's required fields and user checks, and the
// start buttons with the test's background modes.

#include "settings_fixture.h"

#include <shell/background_modes.h>
#include <shell/settings/auto_export_import_page.h>
#include <shell/settings/oper_modes_page.h>
#include <shell/settings/path_edit.h>
#include <shell/settings_gate.h>

#include <foundation/core/program_dir.h>
#include <foundation/dm/system_settings.h>
#include <foundation/services/oper_mode.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/code_edit/code_edit.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using Page = TGlobalPropsForm;

// The background modes of a test, standing for a running online mode: counts the starts, the
// stops and the automatic windows; a start works as told.
class TCountingBackgroundModes final : public IBackgroundModes
{
public:
    // The answer StartOnline will give is fixed here for the object's whole life; a test that
    // needs the other outcome installs a new object.
    explicit TCountingBackgroundModes(bool onlineStartWorks)
        : m_onlineStartWorks(onlineStartWorks)
    {}
    bool StartOnline() override
    {
        // The start is counted before the answer is returned, so a refused start counts too.
        // StartButtonsSaveThenStart relies on this: with InstallModes(false) it expects
        // OnlineStarts to be 1 while the dialog stays open.
        ++OnlineStarts;
        return m_onlineStartWorks;
    }
    void StopOnline() override { ++OnlineStops; }
    // Does nothing and keeps no count, so a call to it would leave no trace in the three counters.
    void AutoStartOnline() override {}
    void ShowAutoExportImport() override { ++AutoWindows; }

    // The counters begin at zero with the object and are not reset, so tests compare them with
    // totals since the last InstallModes.
    int OnlineStarts = 0;
    int OnlineStops = 0;
    int AutoWindows = 0;

private:
    bool m_onlineStartWorks;
};

// The fixture is built anew for each test and each kind of database, so m_modes starts out null
// and nothing installed by one test reaches the next.
class SettingsOperModesTest : public SettingsTest
{
protected:
    // The dialogs shown from here on get fresh counting background modes.
    void InstallModes(bool onlineStarts = true)
    {
        // This destroys the previous object, while a dialog from ShowPage was given a bare pointer
        // to it. Let such a dialog go out of scope before calling this again, as the blocks in
        // StartButtonsSaveThenStart do.
        m_modes = std::make_unique<TCountingBackgroundModes>(onlineStarts);
    }

    // The dialog, with the test's background modes (none before InstallModes), shown with the
    // page in front, so focus and colours are real.
    std::unique_ptr<TGlobalPropsForm> ShowPage(Page::TPage page)
    {
        // Before InstallModes this passes a null pointer, which is how a test gets a dialog
        // without background modes and with its start buttons disabled.
        auto form = std::make_unique<TGlobalPropsForm>(m_modes.get());
        form->SetUsablePages({spGeneral, spFolders, spExchange, spCrypto, spView, spDocuments},
                             spGeneral);
        // The page is brought to the front before show(), so it is the one visible from the start.
        // Focus can only really settle on a control of a visible page.
        form->Tabs().setCurrentWidget(&form->Page(page));
        form->show();
        return form;
    }
    static void ChooseBackgroundAutoStart(QWidget &form)
    {
        // Both settings are needed for the required fields: with the mode alone the automatic
        // start group stays disabled and the computer name stays empty. Checking the second box
        // may also fill in the computer and the user, so a test that wants other values must set
        // them after this call.
        Child<QRadioButton>(form, u"cbxOperModeOnline"_s).setChecked(true);
        Child<QCheckBox>(form, u"cbxOnlineAutoStart"_s).setChecked(true);
    }
    QString LastShown() const
    {
        // The emptiness check comes first because last() must not be called on an empty list. An
        // empty result therefore means that no message has been shown yet.
        return (*m_messages)->Shown().isEmpty() ? QString() : (*m_messages)->Shown().last();
    }
    QString SysDescription(const QString &name) const
    {
        // The name is bound as the parameter n instead of being pasted into the text, so the same
        // query serves both databases.
        return Value(u"select description from control where systemid = 'SYS' and varname = :n"_s,
                     {{u"n"_s, name}})
            .toString();
    }

    // The fixture owns the object. Dialogs are locals of the test body and go before the fixture
    // does, so their pointer to it stays good to the end of the test.
    std::unique_ptr<TCountingBackgroundModes> m_modes;
};

// The stored period is split into minutes and seconds and written back whole; a value that is
// no number polls every minute.
TEST_P(SettingsOperModesTest, PeriodIsShownInMinutesAndSeconds)
{
    struct Case
    {
        QString stored;
        int minutes;
        int seconds;
        QString saved;
    };
    // 125 gives 2 * 60 + 5, so 2 minutes and 5 seconds. "abc" falls back to 60 seconds, and that
    // replacement is what gets saved. 3600 must fit as 60 minutes, since there is no hours box. A
    // stored 0 is a valid number and stays 0 instead of turning into the default.
    for (const Case &c : {Case{u"125"_s, 2, 5, u"125"_s}, Case{u"abc"_s, 1, 0, u"60"_s},
                          Case{u"3600"_s, 60, 0, u"3600"_s}, Case{u"0"_s, 0, 0, u"0"_s}}) {
        SCOPED_TRACE(c.stored.toStdString());
        // The row has to be in place before the dialog opens, because the boxes are filled from it
        // at that moment.
        SetControlVar(u"SYS"_s, u"AUTOIEPERIOD"_s, c.stored);
        auto form = OpenForm();
        EXPECT_EQ(Child<QSpinBox>(*form, u"udIntervalMinutes"_s).value(), c.minutes);
        EXPECT_EQ(Child<QSpinBox>(*form, u"udIntervalSeconds"_s).value(), c.seconds);
        // The page is saved directly, without the dialog's OK and its checks of the other pages.
        // The argument says that there is a connection; PagesWithoutConnectionStayEmpty passes
        // false.
        form->Page(Page::pgAutoExportImport).SavePage(true);
        EXPECT_EQ(SysValue(u"AUTOIEPERIOD"_s), c.saved);
    }
}

// Stepping the seconds to a full minute carries it into the minutes; the two path edits follow
// their boxes.
TEST_P(SettingsOperModesTest, SecondsCarryIntoMinutes)
{
    // 170 seconds open as 2 minutes and 50 seconds, one step of ten below the full minute.
    SetControlVar(u"SYS"_s, u"AUTOIEPERIOD"_s, u"170"_s);
    auto form = OpenForm();
    auto &minutes = Child<QSpinBox>(*form, u"udIntervalMinutes"_s);
    auto &seconds = Child<QSpinBox>(*form, u"udIntervalSeconds"_s);
    // 50 + 10 reaches 60, so the seconds return to 0 and the minutes go from 2 to 3.
    seconds.stepUp();
    EXPECT_EQ(minutes.value(), 3);
    EXPECT_EQ(seconds.value(), 0);
    // A step that does not reach the full minute must leave the minutes alone, so the carry
    // happens just once.
    seconds.stepUp();
    EXPECT_EQ(minutes.value(), 3);
    EXPECT_EQ(seconds.value(), 10);
    form->Page(Page::pgAutoExportImport).SavePage(true);
    // 3 * 60 + 10 = 190: the saved period is the sum of the two boxes after the carry.
    EXPECT_EQ(SysValue(u"AUTOIEPERIOD"_s), u"190"_s);

    auto &lock = Child<QCheckBox>(*form, u"cbLockSemaphoreFile"_s);
    auto &notify = Child<QCheckBox>(*form, u"cbNotifyExternalSystem"_s);
    EXPECT_TRUE(lock.isChecked() && notify.isChecked()) << "both default to YES";
    lock.setChecked(false);
    notify.setChecked(false);
    EXPECT_FALSE(Child<QLineEdit>(*form, u"edSemaphoreFileName"_s).isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(*form, u"edPluginModuleName"_s).isEnabled());
    // Checking the box again shows that the edit follows it in both directions, and not just when
    // it is switched off.
    notify.setChecked(true);
    EXPECT_TRUE(Child<QLineEdit>(*form, u"edPluginModuleName"_s).isEnabled());
}

// Missing rows are made with their defaults and read descriptions; a save writes the values
// with the write descriptions.
TEST_P(SettingsOperModesTest, ParametersCarryTheirDescriptions)
{
    // "made" and "readDescription" are expected as soon as the dialog has opened, "saved" and
    // "writeDescription" after the page has been saved.
    struct Case
    {
        QString name;
        QString made;
        QString readDescription;
        QString writeDescription;
        QString saved;
    };
    const QString dir = ProgramDir() + u'/';
    const QString sendQvt =
        u"Отправка пакетов с автоматическим формированием winf.xml получателю QVT000MOS000"_s;
    // The texts are compared exactly. For AUTOIESEMAPHOREFILE and AUTOEXPORTPLUGINNAME the
    // description differs between reading and writing, so the two columns must not be merged. The
    // semaphore file keeps its path under the program folder even though the root folder is
    // changed to /srv/autoie: one setting does not move the other.
    const QList<Case> cases{
        {u"AUTOIEROOT"_s, dir + u"AutoImportExport"_s,
         u"Корневая папка для авто импорта/экспорта"_s,
         u"Корневая папка для авто импорта/экспорта"_s, u"/srv/autoie"_s},
        {u"AUTOIEPERIOD"_s, u"60"_s, u"Период опроса для авто импорта/экспорта"_s,
         u"Период опроса для авто импорта/экспорта"_s, u"60"_s},
        {u"AUTOIELOCKSEMAPHORE"_s, u"YES"_s,
         u"Блокировать файл-семафор при авто импорте/экспорте"_s,
         u"Блокировать файл-семафор при авто импорте/экспорте"_s, u"NO"_s},
        {u"AUTOIESEMAPHOREFILE"_s, dir + u"AutoImportExport/Semaphore.lck"_s,
         u"Файл - семафор авто импорта/экспорта"_s, u"Файл - семафор для авто импорта/экспорта"_s,
         dir + u"AutoImportExport/Semaphore.lck"_s},
        {u"AUTOIEAUTOSENDQVT"_s, u"NO"_s, sendQvt, sendQvt, u"YES"_s},
        {u"AUTOIMPORTSTOPONERROR"_s, u"YES"_s,
         u"Прерывать автоимпорт при ошибках во входящих документах"_s,
         u"Прерывать автоимпорт при ошибках во входящих документах"_s, u"YES"_s},
        {u"AUTOEXPORTNOTIFYEXTSYS"_s, u"YES"_s,
         u"Вызывать внешнюю функцию для автоэкспортированного документа"_s,
         u"Вызывать внешнюю функцию для автоэкспортированного документа"_s, u"YES"_s},
        {u"AUTOEXPORTPLUGINNAME"_s, u""_s, u"Внешняя библиотека для автоэкспорта"_s,
         u"Вызывать внешняя библиотека для автоэкспорта"_s, u"libbackoffice.so"_s},
    };
    // The rows must be absent at first, or the checks after opening would not show that the dialog
    // made them. SysValue tells a missing row from an empty value, which matters for
    // AUTOEXPORTPLUGINNAME, whose default is empty.
    for (const Case &c : cases)
        ASSERT_EQ(SysValue(c.name), u"<no row>"_s) << c.name.toStdString();

    // Opening is enough to make the rows; the loop below looks at them before anything has been
    // saved.
    auto form = OpenForm();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(SysValue(c.name), c.made);
        EXPECT_EQ(SysDescription(c.name), c.readDescription);
    }
    EXPECT_EQ(Child<QLineEdit>(*form, u"edAutoExportImportRootPath"_s).text(),
              dir + u"AutoImportExport"_s);

    // Four of the eight parameters are changed and the rest left as made. The semaphore file is
    // among those left alone, yet its description must change to the one for writing, so the save
    // has to write unchanged values as well.
    Child<QLineEdit>(*form, u"edAutoExportImportRootPath"_s).setText(u"/srv/autoie"_s);
    Child<QCheckBox>(*form, u"cbLockSemaphoreFile"_s).setChecked(false);
    Child<QCheckBox>(*form, u"cbAutoSendToQVT"_s).setChecked(true);
    Child<QLineEdit>(*form, u"edPluginModuleName"_s).setText(u"libbackoffice.so"_s);
    form->Page(Page::pgAutoExportImport).SavePage(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(SysValue(c.name), c.saved);
        EXPECT_EQ(SysDescription(c.name), c.writeDescription);
    }
}

// Each mode is written to OPERMODE with the background mode's parameters, and read back; a user
// code no user has clears the stored user.
TEST_P(SettingsOperModesTest, ModeAndBackgroundParametersAreSaved)
{
    // ONLINE_USER_ID holds the user's number, while the field shows the code. The number is kept
    // here to compare with the stored value.
    const int clerk = AddUser(u"CLERK1"_s, u"Иванов"_s);
    SetControlVar(u"SYS"_s, u"ONLINE_AUTOSTART"_s, u"yes"_s);
    // The dialog is a temporary that lives to the end of this statement, so the check box must not
    // be kept by reference beyond it.
    EXPECT_TRUE(Child<QCheckBox>(*OpenForm(), u"cbxOnlineAutoStart"_s).isChecked())
        << "YES in any case";
    struct Case
    {
        QString button;
        bool autoStart;
        QString computer;
        QString userCode;
        QString mode;
        QString userId;
    };
    // The order matters. The first case stores CLERK1, so the empty user after NOBODY shows that
    // the old number was cleared and not merely never set. WS-08 is saved in the AUTOIE mode with
    // automatic start off, so these parameters are written whatever the mode is.
    for (const Case &c :
         {Case{u"cbxOperModeOnline"_s, true, u"WS-07"_s, u"CLERK1"_s, u"ONLINE"_s,
               QString::number(clerk)},
          Case{u"cbxOperModeAvtoIE"_s, false, u"WS-08"_s, u"NOBODY"_s, u"AUTOIE"_s, u""_s},
          Case{u"cbxOperModeUser"_s, false, u""_s, u""_s, u"USER"_s, u""_s}}) {
        SCOPED_TRACE(c.mode.toStdString());
        {
            // This dialog is gone before the next one opens, so what the second one shows can only
            // come from the database.
            auto form = OpenForm();
            Child<QRadioButton>(*form, c.button).setChecked(true);
            Child<QCheckBox>(*form, u"cbxOnlineAutoStart"_s).setChecked(c.autoStart);
            // The texts are entered after the boxes, because switching on the automatic start can
            // fill these fields by itself.
            Child<QLineEdit>(*form, u"edOnlineComp"_s).setText(c.computer);
            Child<QLineEdit>(*form, u"edOnlineUser"_s).setText(c.userCode);
            form->Page(Page::pgOperModes).SavePage(true);
        }
        EXPECT_EQ(SysValue(u"OPERMODE"_s), c.mode);
        EXPECT_EQ(SysValue(u"ONLINE_AUTOSTART"_s), c.autoStart ? u"YES"_s : u"NO"_s);
        EXPECT_EQ(SysValue(u"ONLINE_ACTIVE_COMP"_s), c.computer);
        EXPECT_EQ(SysValue(u"ONLINE_USER_ID"_s), c.userId);

        auto again = OpenForm();
        EXPECT_TRUE(Child<QRadioButton>(*again, c.button).isChecked());
        EXPECT_EQ(Child<QCheckBox>(*again, u"cbxOnlineAutoStart"_s).isChecked(), c.autoStart);
        EXPECT_EQ(Child<QLineEdit>(*again, u"edOnlineComp"_s).text(), c.computer);
        // Since the user is kept by number, an unknown code cannot come back: after NOBODY the
        // field is empty.
        EXPECT_EQ(Child<QLineEdit>(*again, u"edOnlineUser"_s).text(),
                  c.userId.isEmpty() ? QString() : c.userCode);
    }
}

// Only the chosen mode's panel is usable; with the background mode starting automatically its
// fields are required (aqua) and filled with this computer and the logged-in user's code.
TEST_P(SettingsOperModesTest, AutoStartFieldsAreRequiredAndFilled)
{
    // Without background modes the start buttons would stay disabled in any mode, and the checks
    // of them below would fail.
    InstallModes();
    // The name in the settings store is what the user field is filled from. A user with the same
    // code has to exist too, so that the name Иванов can be shown beside it.
    SettingsStore()->SetStr(u"UserName"_s, u"CLERK1"_s);
    AddUser(u"CLERK1"_s, u"Иванов"_s);
    auto form = ShowPage(Page::pgOperModes);
    auto &computer = Child<QLineEdit>(*form, u"edOnlineComp"_s);
    auto &user = Child<QLineEdit>(*form, u"edOnlineUser"_s);
    EXPECT_TRUE(Child<QRadioButton>(*form, u"cbxOperModeUser"_s).isChecked());
    EXPECT_FALSE(Child<QWidget>(*form, u"pnlOperModeOnline"_s).isEnabled());
    EXPECT_FALSE(Child<QPushButton>(*form, u"btnAutoIEStart"_s).isEnabled());
    Shot(*form, Page::pgOperModes, u"oper_modes_user"_s);

    Child<QRadioButton>(*form, u"cbxOperModeOnline"_s).setChecked(true);
    EXPECT_TRUE(Child<QPushButton>(*form, u"btnOnlineStart"_s).isEnabled());
    EXPECT_FALSE(Child<QGroupBox>(*form, u"gbOnlineAutoStart"_s).isEnabled());
    // Choosing the background mode alone neither fills the field nor makes it required; that waits
    // for the automatic start.
    EXPECT_TRUE(computer.text().isEmpty());
    EXPECT_EQ(ControlColor(&computer), ControlLookColor(&computer, TControlLook::Editable));

    Child<QCheckBox>(*form, u"cbxOnlineAutoStart"_s).setChecked(true);
    EXPECT_TRUE(Child<QGroupBox>(*form, u"gbOnlineAutoStart"_s).isEnabled());
    EXPECT_EQ(computer.text(), GetComputerNameStr());
    EXPECT_EQ(user.text(), u"CLERK1"_s);
    EXPECT_EQ(Child<QLineEdit>(*form, u"edOnlineUserName"_s).text(), u"Иванов"_s);
    EXPECT_EQ(ControlColor(&computer), RequiredColor());
    EXPECT_EQ(ControlColor(&user), RequiredColor());
    Shot(*form, Page::pgOperModes, u"oper_modes_online"_s);

    Child<QRadioButton>(*form, u"cbxOperModeAvtoIE"_s).setChecked(true);
    EXPECT_FALSE(Child<QWidget>(*form, u"pnlOperModeOnline"_s).isEnabled());
    EXPECT_TRUE(Child<QPushButton>(*form, u"btnAutoIEStart"_s).isEnabled());
    // The test does not touch the automatic start box here, so leaving the background mode is
    // enough to take the required colour away.
    EXPECT_EQ(ControlColor(&computer), ControlLookColor(&computer, TControlLook::Editable));
    Shot(*form, Page::pgOperModes, u"oper_modes_autoie"_s);
    Shot(*form, Page::pgAutoExportImport, u"auto_export_import"_s);
}

// OK with the background mode starting automatically and no computer keeps the dialog open on
// "Имя компьютера".
TEST_P(SettingsOperModesTest, OkRefusesAnEmptyComputerName)
{
    // The dialog opens on the other page on purpose: a refusal then has to bring the page with the
    // faulty field to the front by itself.
    auto form = ShowPage(Page::pgAutoExportImport);
    ChooseBackgroundAutoStart(*form);
    auto &computer = Child<QLineEdit>(*form, u"edOnlineComp"_s);
    // Choosing the automatic start has just put this computer's name into the field, so it has to
    // be emptied afterwards.
    computer.clear();
    form->accept();
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(LastShown(), u"Необходимо заполнить поле \"Имя компьютера\""_s);
    EXPECT_EQ(form->Tabs().currentWidget(), &form->Page(Page::pgOperModes));
    // focusWidget() of the dialog gives the child that has its focus even when the window is not
    // the active one.
    EXPECT_EQ(form->focusWidget(), &computer);
    EXPECT_EQ(SysValue(u"OPERMODE"_s), u"USER"_s) << "nothing saved";
}

// Leaving the user code asks about a code no user has (whatever the status) and about a user
// without the right to send and receive; "yes" goes back into the field.
TEST_P(SettingsOperModesTest, LeavingTheUserCodeChecksTheUser)
{
    // AddUser returns the number of the new user, which Grant takes. SENDER is the one user here
    // who has the right, and so the one who must raise no question.
    Grant(AddUser(u"SENDER"_s, u"Петров"_s), u"SENDRECIEVEDOCS"_s);
    AddUser(u"READER"_s, u"Сидоров"_s);
    // GONE has the status D. He must still be found, and so gets the question about the missing
    // right and not the one about an unknown user.
    AddUser(u"GONE"_s, u"Уволен"_s, u"D"_s);
    const QString unknown = u"Пользователя NOBODY нет в списке пользователей ПО \"Тивер\". "
                            u"Автоматический старт фонового режима невозможен. Изменить "
                            u"пользователя?"_s;
    const auto noRights = [](const QString &code) {
        return u"У пользователя %1 нет прав на получение/отправку документов. Автоматический "
               u"старт фонового режима невозможен. Изменить пользователя?"_s.arg(code);
    };
    struct Case
    {
        QString code;
        QString question; // empty: none
        // Used when a question is expected; the value given for SENDER is never queued.
        int answer;
    };
    auto form = ShowPage(Page::pgOperModes);
    ChooseBackgroundAutoStart(*form);
    auto &computer = Child<QLineEdit>(*form, u"edOnlineComp"_s);
    auto &user = Child<TCodeEdit>(*form, u"edOnlineUser"_s);
    for (const Case &c :
         {Case{u"NOBODY"_s, unknown, IDYES}, Case{u"READER"_s, noRights(u"READER"_s), IDNO},
          Case{u"GONE"_s, noRights(u"GONE"_s), IDYES}, Case{u"SENDER"_s, QString(), IDYES}}) {
        SCOPED_TRACE(c.code.toStdString());
        // The list of messages grows from case to case. For SENDER the last message is still the
        // question about GONE, so silence can be told only by the unchanged length.
        const qsizetype shownBefore = (*m_messages)->Shown().size();
        user.SetCode(c.code);
        // The focus moves to the computer name before the check, as when the user leaves the
        // field. That makes the two answers distinguishable: "yes" must bring the focus back, "no"
        // must leave it here.
        computer.setFocus();
        if (!c.question.isEmpty())
            (*m_messages)->QueueAnswer(c.answer);
        // The check is called directly, with the answer queued just before it, so the outcome does
        // not hang on when focus events arrive.
        user.CheckExit();
        if (c.question.isEmpty()) {
            EXPECT_EQ((*m_messages)->Shown().size(), shownBefore);
            continue;
        }
        EXPECT_EQ(LastShown(), c.question);
        EXPECT_EQ(form->focusWidget(), c.answer == IDYES ? static_cast<QWidget *>(&user)
                                                         : static_cast<QWidget *>(&computer));
    }
}

// The start buttons want the right, then the saving question; a start that worked closes the
// dialog without OK. Without background modes the buttons are disabled.
TEST_P(SettingsOperModesTest, StartButtonsSaveThenStart)
{
    {
        // InstallModes has not been called yet, so this dialog has no background modes and its
        // buttons stay disabled even in the matching mode.
        auto form = ShowPage(Page::pgOperModes);
        Child<QRadioButton>(*form, u"cbxOperModeOnline"_s).setChecked(true);
        EXPECT_FALSE(Child<QPushButton>(*form, u"btnOnlineStart"_s).isEnabled());
        EXPECT_FALSE(Child<QPushButton>(*form, u"btnOnlineStop"_s).isEnabled());
        Child<QRadioButton>(*form, u"cbxOperModeAvtoIE"_s).setChecked(true);
        EXPECT_FALSE(Child<QPushButton>(*form, u"btnAutoIEStart"_s).isEnabled());
    }
    // From here the buttons work but the online mode refuses to start, which separates saving from
    // starting.
    InstallModes(false);
    {
        auto form = ShowPage(Page::pgOperModes);
        Child<QRadioButton>(*form, u"cbxOperModeOnline"_s).setChecked(true);
        // The right is checked before the saving question, so no answer is queued for this click.
        Child<QPushButton>(*form, u"btnOnlineStart"_s).click();
        EXPECT_EQ(LastShown(), u"У Вас нет прав для совершения этой операции"_s);
        // The right is granted while the dialog is open and the next click already gets past the
        // check, so the right must be looked up at the click and not remembered from the opening.
        Grant(kDocTestUserId, u"SENDRECIEVEDOCS"_s);

        (*m_messages)->QueueAnswer(IDNO);
        Child<QPushButton>(*form, u"btnOnlineStart"_s).click();
        EXPECT_EQ(LastShown(), u"Сохранить параметры ?"_s);
        // "No" stops the whole action: the stored mode stays USER and no start is tried.
        EXPECT_EQ(SysValue(u"OPERMODE"_s), u"USER"_s);
        EXPECT_EQ(m_modes->OnlineStarts, 0);

        (*m_messages)->QueueAnswer(IDYES);
        Child<QPushButton>(*form, u"btnOnlineStart"_s).click();
        // Saving comes before starting and is not undone when the start fails: the mode is now
        // ONLINE although nothing runs.
        EXPECT_EQ(SysValue(u"OPERMODE"_s), u"ONLINE"_s);
        EXPECT_EQ(m_modes->OnlineStarts, 1);
        EXPECT_TRUE(form->isVisible()) << "the mode did not start";

        // No answer is queued here, as stopping is expected to go ahead without the saving
        // question.
        Child<QPushButton>(*form, u"btnOnlineStop"_s).click();
        EXPECT_EQ(m_modes->OnlineStops, 1);
    }
    // The earlier dialog is already destroyed, so replacing the object it pointed to is in order.
    // The counters start again from zero, hence the 1 expected below and not 2.
    InstallModes(true);
    {
        auto form = ShowPage(Page::pgOperModes);
        (*m_messages)->QueueAnswer(IDYES);
        // No mode is chosen first: the ONLINE saved by the block above is read back on opening and
        // enables the button.
        Child<QPushButton>(*form, u"btnOnlineStart"_s).click();
        EXPECT_EQ(m_modes->OnlineStarts, 1);
        EXPECT_FALSE(form->isVisible());
        // The dialog closes without the result of OK, so its caller cannot take the start for an
        // accepted dialog.
        EXPECT_NE(form->result(), QDialog::Accepted);
    }
    {
        auto form = ShowPage(Page::pgOperModes);
        // The stored mode is still ONLINE at this point, so the other mode has to be chosen before
        // its button can be used.
        Child<QRadioButton>(*form, u"cbxOperModeAvtoIE"_s).setChecked(true);
        (*m_messages)->QueueAnswer(IDYES);
        Child<QPushButton>(*form, u"btnAutoIEStart"_s).click();
        EXPECT_EQ(SysValue(u"OPERMODE"_s), u"AUTOIE"_s);
        // This mode has no start that can fail: the button saves, asks for the automatic window
        // once and closes the dialog.
        EXPECT_EQ(m_modes->AutoWindows, 1);
        EXPECT_FALSE(form->isVisible());
        EXPECT_NE(form->result(), QDialog::Accepted);
    }
}

// Without a connection both pages show why they are empty and neither reads nor writes.
TEST_P(SettingsOperModesTest, PagesWithoutConnectionStayEmpty)
{
    // With a connection, opening makes the missing rows, so an unchanged count at the end shows
    // that loading added none either, and not just that saving did nothing.
    const int rows = Count(u"select count(*) from control"_s);
    // The pages are built on a bare host, without the dialog. The host is declared first, so it is
    // destroyed after the pages that refer to it.
    TPageOnlyHost host;
    TOperModesSettingsPage modes(host);
    TAutoExportImportSettingsPage autoIE(host);
    // The list's type is spelled out because the two addresses have different pointer types, from
    // which no common one would be deduced.
    for (TPropsPage *page : std::initializer_list<TPropsPage *>{&modes, &autoIE}) {
        SCOPED_TRACE(page->objectName().toStdString());
        page->LoadPage(false);
        EXPECT_NE(page->findChild<QLabel *>(u"lblNeedsConnection"_s), nullptr);
        page->SavePage(false);
        // An empty page must not hold the dialog open, so it agrees to close even though it
        // checked nothing.
        EXPECT_TRUE(page->CanClose());
    }
    EXPECT_FALSE(Child<QRadioButton>(modes, u"cbxOperModeUser"_s).isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(autoIE, u"cbAutoSendToQVT"_s).isEnabled());
    EXPECT_EQ(Count(u"select count(*) from control"_s), rows);
}

// The browse buttons put the chosen folder or file into their edits; a file named without an
// extension gets the edit's.
TEST_P(SettingsOperModesTest, BrowseButtonsFillThePathEdits)
{
    const QString root = ProgramDir() + u"/autoie"_s;
    // The folder must exist for the file dialog to choose it. mkpath also succeeds when it is
    // already there, so a repeated run is no problem.
    ASSERT_TRUE(QDir().mkpath(root));
    auto form = ShowPage(Page::pgAutoExportImport);
    auto &rootEdit = Child<TPathEdit>(*form, u"edAutoExportImportRootPath"_s);
    // The handler has to be set before Browse(), which opens a modal dialog and does not return
    // until that dialog is closed.
    OnNextModal(
        [root](QDialog &dialog) {
            // The cast is unchecked: it holds as long as the next modal dialog is a QFileDialog,
            // so no other dialog may come up between OnNextModal and Browse().
            static_cast<QFileDialog &>(dialog).selectFile(root);
            dialog.accept();
        },
        {});
    rootEdit.Browse();
    EXPECT_EQ(rootEdit.text(), root);

    auto &semaphore = Child<TPathEdit>(*form, u"edSemaphoreFileName"_s);
    OnNextModal(
        [root](QDialog &dialog) {
            // "sync" becomes "sync.lck" in the edit. The test never creates such a file, so the
            // dialog must accept a name that does not exist yet.
            static_cast<QFileDialog &>(dialog).selectFile(root + u"/sync"_s);
            dialog.accept();
        },
        {});
    semaphore.Browse();
    EXPECT_EQ(semaphore.text(), root + u"/sync.lck"_s);
}

} // namespace

// Each test above runs twice, once on SQLite and once on PostgreSQL, and TestDbKindName supplies
// the ending that tells the two apart in the output.
INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsOperModesTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
