// The settings dialog saves whole: every page is checked first, the rows of all pages go in one
// transaction and the settings file is written once, at OK, replaced whole. A refusal or a
// failure on the way writes nothing; a workstation killed right after OK keeps the settings.

#include "settings_fixture.h"

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/ini_file.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeWidget>

#include <csignal>
#include <functional>

#include <unistd.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The tables the dialog writes.
constexpr const char16_t *kSettingsTables[] = {u"control", u"sig_keys", u"s_counters",
                                               u"rpt_rel_od"};

template <class T> T &Control(const QWidget &form, const QString &name)
{
    T *control = form.findChild<T *>(name);
    if (!control)
        throw Exception(u"Нет элемента "_s + name);
    return *control;
}

// What the clerk changes on the pages before OK: something of the settings file and something
// of the database on pages before and after the fourth.
void ChangeEveryPage(TGlobalPropsForm &form, const QString &tempDir)
{
    Control<QLineEdit>(form, u"edtSigner"_s).setText(u"Петров П.П."_s);
    Control<QTreeWidget>(form, u"lvFolders"_s).topLevelItem(0)->setText(1, tempDir);
    Control<QComboBox>(form, u"cbxCRLUpdateMode"_s).setCurrentIndex(2);
    Control<QPlainTextEdit>(form, u"ceQVTKeys"_s).setPlainText(u"Депозитарий"_s);
    Control<QAbstractButton>(form, u"cbRefreshList"_s).setChecked(true);
    Control<QSpinBox>(form, u"edRefreshList"_s).setValue(25);
    auto &minutes = Control<QSpinBox>(form, u"udIntervalMinutes"_s);
    minutes.setValue(minutes.value() + 1);
}

class SettingsSavingTest : public SettingsTest
{
protected:
    // Every row of the tables the dialog writes, as text, in a stable order.
    QStringList Rows() const
    {
        QStringList rows;
        for (const char16_t *table : kSettingsTables) {
            QSqlQuery query(m_db->db());
            EXPECT_TRUE(query.exec(u"select * from "_s + QString::fromUtf16(table)));
            while (query.next()) {
                QStringList values{QString::fromUtf16(table)};
                for (int i = 0; i < query.record().count(); ++i)
                    values << query.value(i).toString();
                rows << values.join(u'|');
            }
        }
        rows.sort();
        return rows;
    }
    // The settings store as it stands: every entry with its value and save flag.
    static QStringList Store()
    {
        QStringList entries;
        for (const TParamStore::TEntry &entry : SettingsStore()->Entries())
            entries << u"%1=%2 %3"_s.arg(entry.name, entry.value, entry.save ? u"+"_s : u"-"_s);
        return entries;
    }
    static QByteArray IniBytes()
    {
        QFile file(SettingsStore()->FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The settings file holds what ChangeEveryPage entered, in its Windows-1251 form.
    static void ExpectChangesInFile(const QString &tempDir)
    {
        const TIniFile file(SettingsStore()->FileName());
        QStringList written;
        for (const TIniFile::TKeyValue &pair : file.ReadSection(u"Params"_s))
            written << pair.key + u'=' + pair.value;
        const QStringList lines{u"SIGNER_FIO=Петров П.П."_s, u"TempDir="_s + tempDir,
                                u"RefreshList=25"_s};
        for (const QString &line : lines)
            EXPECT_TRUE(written.contains(line)) << line.toStdString();
        EXPECT_TRUE(IniBytes().contains(ToWin1251(u"SIGNER_FIO=Петров П.П.\r\n"_s)));
    }
    // A trigger that refuses the update of one system parameter, as a database may refuse a
    // write half-way through the saving.
    void RefuseUpdateOf(const QString &varName)
    {
        if (m_db->isPostgres()) {
            Exec(u"create function refuse_update() returns trigger language plpgsql as $$ "
                 "begin if new.varname = '"_s +
                 varName +
                 u"' then raise exception 'Параметр заперт'; end if; return new; end $$"_s);
            Exec(u"create trigger refuse_update before update on control for each row "
                 "execute function refuse_update()"_s);
        } else {
            Exec(u"create trigger refuse_update before update on control when new.varname = '"_s +
                 varName + u"' begin select raise(abort, 'Параметр заперт'); end"_s);
        }
    }
    void DropRefusal()
    {
        Exec(m_db->isPostgres() ? u"drop trigger refuse_update on control"_s
                                : u"drop trigger refuse_update"_s);
    }
};

// A refusal before the first write ("Не определен тип транспорта" on the fourth page) and a
// database that refuses a row of the last page: in both the dialog stays open, and the
// database, the settings store and the settings file are as they were before OK.
TEST_P(SettingsSavingTest, ARefusedSavingWritesNothing)
{
    Exec(u"insert into s_counters (counter_id, caption, system, prefix, suffix, period, "
         "counter_value) values ('ORDNUM', 'Поручения', 'N', 'P-', '', '0', 5)"_s);
    SettingsStore()->SetStr(u"SIGNER_FIO"_s, u"Иванов И.И."_s);
    SettingsStore()->WriteBack();
    struct Case
    {
        const char *name;
        std::function<void(TGlobalPropsForm &)> spoil;
        QString refusal;
    };
    const Case cases[] = {
        {"no transport chosen",
         [](TGlobalPropsForm &form) {
             Child<QButtonGroup>(form, u"bgTransport"_s).setExclusive(false);
             for (const QString &name : {u"cbxUseMail"_s, u"cbxUseFolders"_s, u"cbWebChannel"_s})
                 Child<QAbstractButton>(form, name).setChecked(false);
         },
         u"Не определен тип транспорта"_s},
        {"a row of the last page refused",
         [this](TGlobalPropsForm &) { RefuseUpdateOf(u"AUTOIEPERIOD"_s); },
         u"Параметр заперт"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto form = OpenForm();
        const QStringList rows = Rows();
        const QStringList store = Store();
        const QByteArray ini = IniBytes();
        ASSERT_FALSE(ini.isEmpty());
        ChangeEveryPage(*form, m_dir.filePath(u"Временные"_s));
        c.spoil(*form);
        try {
            form->accept();
            ADD_FAILURE() << "saved";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(c.refusal)) << e.Message().toStdString();
        }
        EXPECT_NE(form->result(), QDialog::Accepted);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Store(), store);
        EXPECT_EQ(IniBytes(), ini);
    }
    DropRefusal();

    // The same changes with nothing in the way: every page written, the file at once.
    auto form = OpenForm();
    const QStringList rows = Rows();
    const QString tempDir = m_dir.filePath(u"Временные"_s);
    ChangeEveryPage(*form, tempDir);
    form->accept();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_NE(Rows(), rows);
    EXPECT_EQ(SysValue(u"CRL_UPDATE_MODE"_s), u"2"_s);
    EXPECT_EQ(Value(u"select key_id from sig_keys where person_code = 'QVT000000000'"_s)
                  .toString(),
              u"Депозитарий"_s);
    ExpectChangesInFile(tempDir);
}

// The parent's database and program folder, handed to the child in its environment.
constexpr char kChildDriver[] = "TARN_SETTINGS_CHILD_DRIVER";
constexpr char kChildDatabase[] = "TARN_SETTINGS_CHILD_DATABASE";
constexpr char kChildHost[] = "TARN_SETTINGS_CHILD_HOST";
constexpr char kChildPort[] = "TARN_SETTINGS_CHILD_PORT";
constexpr char kChildUser[] = "TARN_SETTINGS_CHILD_USER";
constexpr char kChildOptions[] = "TARN_SETTINGS_CHILD_OPTIONS";
constexpr char kChildTempDir[] = "TARN_SETTINGS_CHILD_TEMPDIR";

// OK writes the settings file at once: a workstation killed right after OK, before any
// orderly end, still has what was saved, in the file's Windows-1251 form.
TEST_P(SettingsSavingTest, SettingsSurviveAKillAfterOk)
{
    const QSqlDatabase db = m_db->db();
    const QString tempDir = m_dir.filePath(u"Временные"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildDriver), db.driverName());
    environment.insert(QString::fromLatin1(kChildDatabase), db.databaseName());
    environment.insert(QString::fromLatin1(kChildHost), db.hostName());
    environment.insert(QString::fromLatin1(kChildPort),
                       db.port() > 0 ? QString::number(db.port()) : QString());
    environment.insert(QString::fromLatin1(kChildUser), db.userName());
    environment.insert(QString::fromLatin1(kChildOptions), db.connectOptions());
    environment.insert(QString::fromLatin1(kChildTempDir), tempDir);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=SettingsSavingChild.PressesOkAndIsKilled"_s});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string output = child.readAll().toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << output;

    SCOPED_TRACE(output);
    ExpectChangesInFile(tempDir);
    EXPECT_EQ(SysValue(u"CRL_UPDATE_MODE"_s), u"2"_s);
}

// The child of SettingsSurviveAKillAfterOk: the settings dialog over the parent's database and
// program folder, OK pressed, then the process killed at once. Skipped when not started so.
TEST(SettingsSavingChild, PressesOkAndIsKilled)
{
    const QString driver = qEnvironmentVariable(kChildDriver);
    if (driver.isEmpty())
        GTEST_SKIP() << "started only by SettingsSavingTest.SettingsSurviveAKillAfterOk";
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, u"settings-child"_s);
    db.setDatabaseName(qEnvironmentVariable(kChildDatabase));
    db.setHostName(qEnvironmentVariable(kChildHost));
    if (!qEnvironmentVariable(kChildPort).isEmpty())
        db.setPort(qEnvironmentVariable(kChildPort).toInt());
    db.setUserName(qEnvironmentVariable(kChildUser));
    db.setConnectOptions(qEnvironmentVariable(kChildOptions));
    ASSERT_TRUE(db.open());
    const bool server = driver != u"QSQLITE"_s;
    if (!server)
        RegisterSqliteFunctions(db);
    SetCurrentDBKind(server ? TDBKind::PostgreSQL : TDBKind::SQLite);
    InitThreadDU(u"settings-child"_s);
    TTARNParamStore &settings = *CreateSettingsStore();
    settings.SetStr(u"CurrentDB"_s, server ? u"SQLSERVER"_s : u"ACCESS"_s);
    if (!server)
        settings.SetStr(u"DatabaseFile"_s, db.databaseName());

    TGlobalPropsForm form;
    form.SetUsablePages({0, 1, 2, 3, 4, 5}, 0);
    ChangeEveryPage(form, qEnvironmentVariable(kChildTempDir));
    form.accept();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // No orderly end: whatever is not on disk now is lost.
    ::kill(::getpid(), SIGKILL);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsSavingTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
