#include "settings_fixture.h"

#include <shell/settings/change_colors_form.h>

#include <ui/code_edit/code_edit.h>

#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <foundation/zip/zip_archive.h>
#include <platform/codec/text_codec.h>
#include <shell/settings/settings_hooks.h>
#include <tests/support/desktop_handlers.h>
#include <tests/support/desktop_recorder.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using SettingsGeneralTest = SettingsTest;

// What a control shows: the text of an edit, "yes"/"no" of a check box.
QString ShownValue(const QWidget &control)
{
    if (const auto *box = qobject_cast<const QCheckBox *>(&control))
        return box->isChecked() ? u"yes"_s : u"no"_s;
    return qobject_cast<const QLineEdit *>(&control)->text();
}

void Enter(QWidget &control, const QString &value)
{
    if (auto *box = qobject_cast<QCheckBox *>(&control))
        box->setChecked(value == u"yes");
    else
        qobject_cast<QLineEdit *>(&control)->setText(value);
}

// The program log with a file of the test's own, closed and freed afterwards.
class TScopedTestLog
{
public:
    explicit TScopedTestLog(const QString &fileName)
    {
        GetTarnLogFile().SetFileName(fileName);
        GetTarnLogFile().SetLogLevel(1);
    }
    ~TScopedTestLog() { FreeTarnLogFile(); }
    Q_DISABLE_COPY_MOVE(TScopedTestLog)
};

QTreeWidgetItem *Line(const QTreeWidget &list, const QString &caption)
{
    // The one line with the caption; none when there is none or several.
    const QList<QTreeWidgetItem *> found = list.findItems(caption, Qt::MatchExactly, 0);
    return found.size() == 1 ? found.front() : nullptr;
}

// The store keys of "Общие" and "Вид" are shown as stored and saved as the controls hold them.
TEST_P(SettingsGeneralTest, StoreKeysRoundTrip)
{
    struct Case
    {
        QString key;
        QString control;
        QString stored;
        QString entered;
    };
    const Case cases[] = {
        {u"SIGNER_FIO"_s, u"edtSigner"_s, u"Иванов И.И."_s, u"Петров П.П."_s},
        {u"SIGNER_POS"_s, u"edtSignerPos"_s, u"Директор"_s, QString()},
        {u"SIMPLE_PROCESS"_s, u"cbSimpleProcess"_s, u"yes"_s, u"no"_s},
        {u"CRDDL_AUTO_PROCESS"_s, u"cbCrediDealAutoProcess"_s, u"no"_s, u"yes"_s},
        {u"HighlightStatuses"_s, u"cbxHighlightDocStates"_s, u"yes"_s, u"no"_s},
        {u"ShowGridHints"_s, u"cbShowHints"_s, u"no"_s, u"yes"_s},
        {u"CalcUnreadMessage"_s, u"cbCalcUnreadMessage"_s, u"yes"_s, u"no"_s},
    };
    for (const Case &c : cases)
        SettingsStore()->SetStr(c.key, c.stored);
    auto form = OpenForm();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QWidget &control = Child<QWidget>(*form, c.control);
        EXPECT_EQ(ShownValue(control), c.stored);
        Enter(control, c.entered);
    }
    EXPECT_FALSE(Child<QCheckBox>(*form, u"cbCalcUnreadMessage"_s).isVisibleTo(form.get()));
    ASSERT_TRUE(form->SaveAll(false));
    for (const Case &c : cases)
        EXPECT_EQ(SettingsStore()->GetStr(c.key), c.entered) << c.key.toStdString();
}

// The own code is shown with the depositor's name, handed to the other pages as typed and
// saved with its description.
TEST_P(SettingsGeneralTest, OwnCodeIsShownWithItsNameAndSaved)
{
    Exec(u"insert into persons (person_code, short_name, is_deponent) values "
         "('DEP000000001', 'Первый депонент', 'Y'), ('DEP000000002', 'Второй депонент', 'Y')"_s);
    Exec(u"insert into control (systemid, varname, varvalue) "
         "values ('SYS', 'OWN_CODE', 'DEP000000001')"_s);
    auto form = OpenForm();
    auto &code = Child<TCodeEdit>(*form, u"OwnDepCode"_s);
    EXPECT_EQ(code.text(), u"DEP000000001"_s);
    EXPECT_EQ(Child<QLineEdit>(*form, u"edOwnDepName"_s).text(), u"Первый депонент"_s);
    code.SetCode(u"DEP000000002"_s);
    EXPECT_EQ(Child<QLineEdit>(*form, u"edOwnDepName"_s).text(), u"Второй депонент"_s);
    EXPECT_EQ(static_cast<ISettingsHost &>(*form).OwnCode(), u"DEP000000002"_s);
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_EQ(SysValue(u"OWN_CODE"_s), u"DEP000000002"_s);
    EXPECT_EQ(Value(u"select description from control "
                    "where systemid = 'SYS' and varname = 'OWN_CODE'"_s)
                  .toString(),
              u"Собственный депозитарный код"_s);
    Shot(*form, TGlobalPropsForm::pgGeneral, u"settings_general"_s);
}

// "Анкета" hands the own code to the directories' editing of the own depositor; it warns when
// the code is not among the depositors or the directories have no such editing.
TEST_P(SettingsGeneralTest, AnketaEditsTheOwnDepositorOrWarns)
{
    Exec(u"insert into persons (person_code, short_name, is_deponent) "
         "values ('DEP000000001', 'Первый депонент', 'Y'), ('CLI000000001', 'Клиент', 'N')"_s);
    auto form = OpenForm();
    auto &code = Child<QPushButton>(*form, u"btnAnketa"_s);
    auto &ownCode = Child<TCodeEdit>(*form, u"OwnDepCode"_s);
    ownCode.SetCode(u"DEP000000001"_s);
    SettingsHooks().EditOwnDepositor = nullptr;
    code.click();
    EXPECT_EQ((*m_messages)->Shown(),
              QStringList{u"Редактор справочника \"Клиенты ЖВТ\" недоступен в этой программе."_s});
    QStringList edited;
    SettingsHooks().EditOwnDepositor = [&edited](const QString &personCode) {
        edited << personCode;
        return true;
    };
    const auto unset = qScopeGuard([] { SettingsHooks().EditOwnDepositor = nullptr; });
    code.click();
    EXPECT_EQ(edited, QStringList{u"DEP000000001"_s});
    ownCode.SetCode(u"CLI000000001"_s);
    code.click();
    EXPECT_EQ(edited.size(), 1);
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Код не найден в справочнике \"Депоненты\".\rДля продолжения "
              "добавьте свой код в справочник."_s);
}

// The log boxes set the running log's level at the click; without logging the detailed box
// is cleared and the group disabled.
TEST_P(SettingsGeneralTest, LogLevelChangesAtTheClick)
{
    TScopedTestLog log(m_dir.filePath(u"tarn.log"_s));
    auto form = OpenForm();
    auto &logging = Child<QCheckBox>(*form, u"cbLog"_s);
    auto &detailed = Child<QCheckBox>(*form, u"cbLogExt"_s);
    auto &group = Child<QGroupBox>(*form, u"gbLog"_s);
    EXPECT_TRUE(logging.isChecked());
    EXPECT_FALSE(detailed.isChecked());
    EXPECT_EQ(Child<QLineEdit>(*form, u"edLogFileName"_s).text(), m_dir.filePath(u"tarn.log"_s));

    struct Step
    {
        QCheckBox *box;
        int level;
        bool detailedChecked;
        bool groupEnabled;
    };
    const Step steps[] = {
        {&detailed, 2, true, true},
        {&logging, 0, false, false},
        {&logging, 1, false, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.box->objectName().toStdString() + " -> " + std::to_string(step.level));
        step.box->click();
        EXPECT_EQ(GetTarnLogFile().LogLevel(), step.level);
        EXPECT_EQ(detailed.isChecked(), step.detailedChecked);
        EXPECT_EQ(group.isEnabled(), step.groupEnabled);
    }
    // Cancelling the dialog keeps the level: it is not a setting of the dialog.
    form->reject();
    EXPECT_EQ(GetTarnLogFile().LogLevel(), 1);
}

// "Переслать" packs the log and saves the archive where the user says; "Очистить" starts the
// log file anew.
TEST_P(SettingsGeneralTest, LogIsPackedForSendingAndCleared)
{
    const QString logName = m_dir.filePath(u"tarn.log"_s);
    TScopedTestLog log(logName);
    WriteLog(u"marker-before-clear"_s);
    auto form = OpenForm();
    DesktopRecorder desktop;
    desktop.setTaking(false);

    // The save dialog opens where the clerk last saved the log, not among his other files;
    // the archive is his alone, as the log is.
    const QString logs = m_dir.filePath(u"logs"_s);
    ASSERT_TRUE(QDir().mkpath(logs));
    SettingsStore()->SetStr(u"LASTDIR_LOG"_s, logs);
    SettingsStore()->SetStr(u"LASTDIR"_s, m_dir.path());
    const QString target = m_dir.filePath(u"for-support.zip"_s);
    QString offeredFolder;
    OnNextModal(
        [&target, &offeredFolder](QDialog &dialog) {
            auto &save = static_cast<QFileDialog &>(dialog);
            offeredFolder = save.directory().absolutePath();
            save.selectFile(target);
            dialog.accept();
        },
        QString());
    Child<QPushButton>(*form, u"btnSendLog"_s).click();
    QStringList entries;
    ASSERT_EQ(GetZipFileNames(target, entries), 1);
    EXPECT_EQ(entries, QStringList{u"tarn.log"_s});
    EXPECT_EQ(offeredFolder, logs);
    EXPECT_EQ(QFile::permissions(target) & 0x0077, QFile::Permissions()) << "others may read it";

    Child<QPushButton>(*form, u"btnClearLog"_s).click();
    QFile file(logName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("marker-before-clear"));
    EXPECT_TRUE(GetTarnLogFile().Active());
}

// "Очистить" on a log whose folder cannot be written says nothing and ends nothing; once the
// folder can be written again, the log goes on.
TEST_P(SettingsGeneralTest, ClearingALogThatCannotBeWrittenEndsNothing)
{
    const QString blocker = m_dir.writeFile(u"blocker"_s, "x");
    TScopedTestLog log(blocker + u"/tarn.log"_s);
    WriteLog(u"lost"_s);
    auto form = OpenForm();
    const qsizetype before = (*m_messages)->Shown().size();
    Child<QPushButton>(*form, u"btnClearLog"_s).click();
    EXPECT_EQ((*m_messages)->Shown().mid(before), QStringList());
    EXPECT_TRUE(GetTarnLogFile().Unwritable());
    ASSERT_TRUE(QFile::remove(blocker));
    WriteLog(u"marker-after"_s);
    QFile file(blocker + u"/tarn.log"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("marker-after"));
}

// "Переслать" hands the packed log to the desktop's mail client as a draft addressed to the
// support; a mail client that does not take it leads to the save dialog.
TEST_P(SettingsGeneralTest, LogGoesToTheMailClientAsADraftElseToTheSaveDialog)
{
    const QString logName = m_dir.filePath(u"tarn.log"_s);
    TScopedTestLog log(logName);
    WriteLog(u"marker-for-support"_s);
    auto form = OpenForm();
    DesktopRecorder desktop;

    Child<QPushButton>(*form, u"btnSendLog"_s).click();
    ASSERT_EQ(desktop.opened().size(), 1);
    const QString draft = desktop.opened()[0];
    EXPECT_TRUE(draft.endsWith(u".eml"_s));
    EXPECT_EQ((QFileInfo(QFileInfo(draft).path()).permissions() & 0x0077).toInt(), 0);
    // Debian's python reads the draft as a mail client would.
    const QString attachment = m_dir.filePath(u"attachment.bin"_s);
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s,
                  u"import email, sys\n"
                  "from email import policy\n"
                  "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), "
                  "policy=policy.default)\n"
                  "a = next(m.iter_attachments())\n"
                  "open(sys.argv[2], 'wb').write(a.get_content())\n"
                  "sys.stdout.buffer.write('\\n'.join([str(m['To']), str(m['Subject']), "
                  "str(m['X-Unsent']), a.get_filename()]).encode('utf-8'))\n"_s,
                  draft, attachment});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split(u'\n'),
              (QStringList{u"support@depository.example"_s, u"Лог-файл ПО \"Тивер\""_s, u"1"_s,
                           u"tarn.log.zip"_s}));
    QStringList entries;
    ASSERT_EQ(GetZipFileNames(attachment, entries), 1);
    EXPECT_EQ(entries, QStringList{u"tarn.log"_s});

    desktop.setTaking(false);
    const QString target = m_dir.filePath(u"for-support.zip"_s);
    bool asked = false;
    OnNextModal(
        [&](QDialog &dialog) {
            asked = true;
            static_cast<QFileDialog &>(dialog).selectFile(target);
            dialog.accept();
        },
        QString());
    Child<QPushButton>(*form, u"btnSendLog"_s).click();
    // The second draft was offered and refused.
    GetTarnLogFile().Flush();
    QFile written(logName);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString logged = FromWin1251(written.readAll());
    EXPECT_TRUE(logged.contains(QRegularExpression(
        u"Лог не передан почтовой программе: Письмо .+\\.eml не открыто"_s)))
        << logged.toStdString();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QFileInfo::exists(target));
}

// xdg-open itself, on a desktop of the test's own. Without a mail program the desktop answers a
// moment after "Переслать" that nothing took the draft: the save dialog then comes, and no box
// calls the draft unopenable. With one, the draft goes to it and nothing else is asked.
TEST_P(SettingsGeneralTest, WithoutAMailProgramTheLogIsOfferedForSaving)
{
    if (QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty())
        GTEST_SKIP() << "xdg-open is not on PATH: scripts/setup installs it (xdg-utils)";
    const QString logName = m_dir.filePath(u"tarn.log"_s);
    TScopedTestLog log(logName);
    WriteLog(u"marker-for-support"_s);
    auto form = OpenForm();
    DesktopHandlers desktop;
    const QString target = m_dir.filePath(u"for-support.zip"_s);
    // The clerk at the save dialog whenever it comes: he saves the archive as target.
    int asked = 0;
    QTimer clerk;
    clerk.setInterval(20);
    QObject::connect(&clerk, &QTimer::timeout, &clerk, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            ++asked;
            dialog->selectFile(target);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog makes its override protected
        }
    });
    clerk.start();
    const auto handOversEnded = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QCoreApplication::instance()->findChildren<QProcess *>().isEmpty();
    };
    const qsizetype before = (*m_messages)->Shown().size();

    Child<QPushButton>(*form, u"btnSendLog"_s).click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 30000)) << "no save dialog came";
    QStringList entries;
    ASSERT_EQ(GetZipFileNames(target, entries), 1);
    EXPECT_EQ(entries, QStringList{u"tarn.log"_s});
    EXPECT_EQ(desktop.Opened(), QStringList());

    desktop.Handle(u"message/rfc822"_s, 0);
    Child<QPushButton>(*form, u"btnSendLog"_s).click();
    ASSERT_TRUE(QTest::qWaitFor(handOversEnded, 30000)) << "xdg-open did not end";
    ASSERT_EQ(desktop.Opened().size(), 1) << "the mail program was not given the draft";
    EXPECT_TRUE(desktop.Opened().first().endsWith(u".eml"_s));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ((*m_messages)->Shown().mid(before), QStringList());
}

// The folders are listed as stored ("Реестры поручений" only with RP); a changed folder is
// saved to its key.
TEST_P(SettingsGeneralTest, FolderListShowsAndSavesTheFolders)
{
    const QString chosen = m_dir.filePath(u"Уведомления-новые"_s);
    ASSERT_TRUE(QDir().mkpath(chosen));
    SettingsStore()->SetStr(u"NoticesDir"_s, m_dir.filePath(u"notices"_s));
    for (const bool registers : {false, true}) {
        SCOPED_TRACE(registers ? "RP yes" : "RP no");
        SettingsStore()->SetBool(u"RP"_s, registers);
        auto form = OpenForm();
        const auto &list = Child<QTreeWidget>(*form, u"lvFolders"_s);
        EXPECT_EQ(list.topLevelItemCount(), registers ? 12 : 11);
        EXPECT_EQ(list.topLevelItem(0)->text(0), u"Временная папка"_s);
        EXPECT_EQ(list.topLevelItem(0)->text(1), SettingsStore()->GetStr(u"TempDir"_s));
        EXPECT_EQ(list.findItems(u"Реестры поручений"_s, Qt::MatchExactly, 0).size(),
                  registers ? 1 : 0);
        if (registers)
            continue;
        QTreeWidgetItem *notices = Line(list, u"Уведомления из реестров"_s);
        ASSERT_NE(notices, nullptr);
        EXPECT_EQ(notices->text(1), m_dir.filePath(u"notices"_s));
        Shot(*form, TGlobalPropsForm::pgFolders, u"settings_folders"_s);

        QString title;
        OnNextModal(
            [&](QDialog &dialog) {
                title = dialog.windowTitle();
                auto &browse = static_cast<QFileDialog &>(dialog);
                browse.setDirectory(chosen);
                dialog.accept();
            },
            QString());
        Q_EMIT Child<QTreeWidget>(*form, u"lvFolders"_s).itemDoubleClicked(notices, 1);
        EXPECT_EQ(title, u"Уведомления из реестров"_s);
        EXPECT_EQ(notices->text(1), chosen);
        // "Изменить..." browses for the selected line, from the program folder when it is empty.
        QTreeWidgetItem *payments = Line(list, u"Платежные поручения по расчетному РЕПО"_s);
        ASSERT_NE(payments, nullptr);
        payments->setText(1, QString());
        Child<QTreeWidget>(*form, u"lvFolders"_s).setCurrentItem(payments);
        QString start;
        OnNextModal(
            [&](QDialog &dialog) {
                start = static_cast<QFileDialog &>(dialog).directory().absolutePath();
                dialog.reject();
            },
            QString());
        Child<QPushButton>(*form, u"btnChangeFolder"_s).click();
        EXPECT_EQ(start, QDir(m_dir.path()).absolutePath());
        EXPECT_EQ(payments->text(1), QString());
        ASSERT_TRUE(form->SaveAll(false));
        EXPECT_EQ(SettingsStore()->GetStr(u"NoticesDir"_s), chosen);
        EXPECT_EQ(SettingsStore()->GetStr(u"TempDir"_s), list.topLevelItem(0)->text(1));
    }
}

// With RefreshList 0 the minutes are off and offer 10 once checked; the box decides between
// the minutes and 0.
TEST_P(SettingsGeneralTest, RefreshListOffersTenMinutesAndSavesThem)
{
    SettingsStore()->SetInt(u"RefreshList"_s, 0);
    {
        auto form = OpenForm();
        auto &box = Child<QCheckBox>(*form, u"cbRefreshList"_s);
        auto &minutes = Child<QSpinBox>(*form, u"edRefreshList"_s);
        EXPECT_FALSE(box.isChecked());
        EXPECT_FALSE(minutes.isEnabled());
        box.click();
        EXPECT_TRUE(minutes.isEnabled());
        EXPECT_EQ(minutes.value(), 10);
        Shot(*form, TGlobalPropsForm::pgView, u"settings_view"_s);
        ASSERT_TRUE(form->SaveAll(false));
        EXPECT_EQ(SettingsStore()->GetStr(u"RefreshList"_s), u"10"_s);
    }
    SettingsStore()->SetInt(u"RefreshList"_s, 25);
    auto form = OpenForm();
    auto &box = Child<QCheckBox>(*form, u"cbRefreshList"_s);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(Child<QSpinBox>(*form, u"edRefreshList"_s).value(), 25);
    box.click();
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_EQ(SettingsStore()->GetStr(u"RefreshList"_s), u"0"_s);
}

// The colour window writes the user's CUSTOMCOLORS at once: inserted on the first OK, updated
// on the next; a status whose colour is taken away (white) leaves the list.
TEST_P(SettingsGeneralTest, ColourWindowStoresTheUsersColours)
{
    const auto pick = [](TChangeColorsForm &window, const QString &status, const QColor &color) {
        auto &list = Child<QTreeWidget>(window, u"tlColors"_s);
        QTreeWidgetItem *item = Line(list, status);
        ASSERT_NE(item, nullptr);
        OnNextModal(
            [color](QDialog &dialog) {
                static_cast<QColorDialog &>(dialog).setCurrentColor(color);
                dialog.accept();
            },
            QString());
        window.EditRowColor(item);
    };
    const QString props = u"select count(*) from user_props "
                          "where user_id = :u and prop_name = 'CUSTOMCOLORS'"_s;
    const QString data = u"select prop_data from user_props "
                         "where user_id = :u and prop_name = 'CUSTOMCOLORS'"_s;
    const QVariantMap user{{u"u"_s, kDocTestUserId}};
    {
        TChangeColorsForm window;
        const auto &list = Child<QTreeWidget>(window, u"tlColors"_s);
        EXPECT_EQ(Line(list, u"Неизвестный"_s), nullptr) << "a status the lists do not show";
        EXPECT_EQ(Line(list, u"Принят к исполнению"_s)->background(0).color(), QColor(0, 0xBF, 0));
        pick(window, u"Ввод"_s, QColor(255, 0, 0));
        pick(window, u"Принят к исполнению"_s, Qt::white);
        window.show();
        m_shots.Save(window, u"status_colours"_s);
        Child<QPushButton>(window, u"btnOk"_s).click();
    }
    EXPECT_EQ(Count(props, user), 1);
    QString stored = Value(data, user).toString();
    const QStringList entries = stored.split(u' ', Qt::SkipEmptyParts);
    EXPECT_TRUE(entries.contains(u"EDIT=255"_s)) << stored.toStdString();
    EXPECT_TRUE(entries.filter(QRegularExpression(u"^ACCEPT="_s)).isEmpty())
        << stored.toStdString();
    EXPECT_TRUE(entries.contains(u"EXECUTE=12632256"_s)) << stored.toStdString();
    EXPECT_EQ(stored, entries.join(u' ') + u' ');
    {
        TChangeColorsForm window;
        EXPECT_EQ(Line(Child<QTreeWidget>(window, u"tlColors"_s), u"Ввод"_s)->background(0).color(),
                  QColor(255, 0, 0));
        pick(window, u"Ввод"_s, QColor(0, 0, 255));
        Child<QPushButton>(window, u"btnOk"_s).click();
    }
    EXPECT_EQ(Count(props, user), 1);
    stored = Value(data, user).toString();
    EXPECT_TRUE(stored.split(u' ').contains(u"EDIT=16711680"_s)) << stored.toStdString();
    {
        // Cancel stores nothing.
        TChangeColorsForm window;
        pick(window, u"Ввод"_s, QColor(0, 255, 0));
        Child<QPushButton>(window, u"btnCancel"_s).click();
    }
    EXPECT_EQ(Value(data, user).toString(), stored);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsGeneralTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
