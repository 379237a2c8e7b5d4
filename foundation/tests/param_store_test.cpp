/*
 * Checks the parameter store, which keeps settings as text under case-insensitive keys: first in
 * memory, then over the [Params] section of an INI file, then as the one store of the process.
 * Values come from the file or from defaults, are changed through typed setters, and go back to
 * the file on WriteBack or when the store is freed. The tests read the file again through
 * TIniFile, as raw bytes or with Python, so that the file is checked and not the store's memory.
 * The temporary program folder must outlive the store, because freeing the store writes there.
 */
#include <foundation/settings/param_store.h>

#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/ini_file.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>
#include <tests/support/temp_program_dir.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStringList>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Only the bare name is answered, because the temporary folder's writeFile and readFile are given
// names relative to that folder.
static QString storeTestIniName()
{
    return QFileInfo(ProgramFileWithExt(u".ini"_s)).fileName(); // "foundation_tests.ini"
}

// Opens its own TIniFile on each call, so the pairs come from the file and not from a store that
// is still alive.
static QList<TIniFile::TKeyValue> storeTestFilePairs(const QString &section)
{
    return TIniFile(ProgramFileWithExt(u".ini"_s)).ReadSection(section);
}

// Keeps the order in which ReadSection answers the pairs; the test of a fresh installation
// compares that order.
static QStringList storeTestFileKeys(const QString &section)
{
    QStringList keys;
    for (const TIniFile::TKeyValue &p : storeTestFilePairs(section))
        keys.append(p.key);
    return keys;
}

// The value in the file; nullopt when the key is not there at all.
static std::optional<QString> storeTestFileValue(const QString &section, const QString &key)
{
    for (const TIniFile::TKeyValue &p : storeTestFilePairs(section)) {
        // This comparison is case-sensitive, unlike a lookup in the store, so the key must be
        // spelled as it was written to the file.
        if (p.key == key)
            return p.value;
    }
    return std::nullopt;
}

// Runs a python3 script with the given arguments and answers its standard output.
static QByteArray storeTestPython(const QString &script, const QStringList &args)
{
    // With -c, Python puts the first of args into sys.argv[1], which is where the scripts below
    // look for the INI path.
    return test::RunPeer(u"/usr/bin/python3"_s, QStringList{u"-c"_s, script} + args);
}

// ---- the list itself ----

TEST(ParamStore, ConvertsIntegersOrThrowsWithTheValueInTheMessage)
{
    struct StoreIntCase
    {
        QString value; // '' = absent
        // nullopt means that GetInt must throw.
        std::optional<int> expected;
    };
    const StoreIntCase cases[] = {
        {u"12"_s, 12},
        {u"-2147483648"_s, INT_MIN},
        {u""_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u"2147483648"_s, std::nullopt},
        {u"1,5"_s, std::nullopt},
    };
    for (const StoreIntCase &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TParamStore store;
        // The key is set in one case and read in another on purpose: lookups must not depend on
        // case.
        store.SetStr(u"RefreshList"_s, c.value);
        if (c.expected) {
            EXPECT_EQ(store.GetInt(u"refreshlist"_s), *c.expected);
            continue;
        }
        // An absent key is reported like a malformed number, with '' as the value. A caller of
        // GetInt therefore needs a stored value or a handler, since no zero is substituted.
        try {
            store.GetInt(u"RefreshList"_s);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), u"'%1' is not a valid integer value"_s.arg(c.value));
        }
    }
}

TEST(ParamStore, ReadsTrueOnlyForYesInAnyCase)
{
    // The value is compared without trimming, so "Yes " with its trailing blank reads as false,
    // and so do "1" and an absent key.
    const std::pair<QString, bool> cases[] = {
        {u"yes"_s, true}, {u"YES"_s, true}, {u"Yes "_s, false},
        {u"1"_s, false},  {u"no"_s, false}, {u""_s, false},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value.toStdString());
        TParamStore store;
        store.SetStr(u"ShowLogWindow"_s, value);
        EXPECT_EQ(store.GetBool(u"SHOWLOGWINDOW"_s), expected);
    }
}

TEST(ParamStore, StoresTypedValuesAsTextAndEmptyValueRemoves)
{
    TParamStore store;
    store.SetBool(u"TryLogin"_s, true);
    store.SetBool(u"IS_ARCHIVE"_s, false);
    store.SetInt(u"SplitterPercentage"_s, -3);
    // Dates are stored as day.month.year with leading zeros: 5 March 2024 becomes "05.03.2024".
    store.SetDate(u"LastDay"_s, QDate(2024, 3, 5));
    store.SetStr(u"LastDir"_s, u"/home/Иванов"_s);
    EXPECT_EQ(store.GetStr(u"trylogin"_s), u"yes"_s);
    EXPECT_EQ(store.GetStr(u"is_archive"_s), u"no"_s);
    EXPECT_EQ(store.GetStr(u"SPLITTERPERCENTAGE"_s), u"-3"_s);
    EXPECT_EQ(store.GetStr(u"LastDay"_s), u"05.03.2024"_s);
    EXPECT_EQ(store.GetStr(u"LASTDIR"_s), u"/home/Иванов"_s);

    // Setting an empty value is the way to remove a key. GetStr then answers an empty string, the
    // same as for a key that was never set.
    store.SetStr(u"lastdir"_s, QString());
    EXPECT_EQ(store.GetStr(u"LastDir"_s), QString());
}

TEST(ParamStore, StaysConsistentUnderTwoThreads)
{
    TParamStore store;
    // Each thread writes keys under its own prefix, so their final values are known, while both
    // fight over one shared key.
    const auto work = [&store](const QString &prefix) {
        for (int i = 0; i < 2000; ++i) {
            store.SetInt(prefix + QString::number(i), i);
            // Odd steps store the shared key and even steps remove it, so entries come and go in
            // the list while the other thread is searching or adding.
            store.SetStr(u"RECEIVE_DICT_UPDATER"_s, i % 2 ? u"yes"_s : QString());
            // The result is not checked, since it depends on which thread wrote last; the call is
            // there to read during the writes.
            store.GetBool(u"RECEIVE_DICT_UPDATER"_s);
        }
    };
    std::thread gui(work, u"gui"_s);
    std::thread exchange(work, u"exchange"_s);
    gui.join();
    exchange.join();
    // Checked only after both joins. A lost or overwritten entry would show up as a wrong number
    // or as an EConvertError from GetInt.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(store.GetInt(u"gui"_s + QString::number(i)), i);
        ASSERT_EQ(store.GetInt(u"exchange"_s + QString::number(i)), i);
    }
}

// ---- stores over the INI file ----

class IniParamStoreTest : public ::testing::Test
{
protected:
    // Writes the lines in Windows-1251, so that Cyrillic values reach the store in the encoding
    // the tests expect of the file.
    void WriteIni(const QStringList &lines)
    {
        m_dir.writeFile(storeTestIniName(), test::Win1251Lines(lines));
    }
    // Answers raw bytes, so that tests can see line ends and the exact layout, which TIniFile
    // would hide.
    QByteArray ReadIni() const { return m_dir.readFile(storeTestIniName()); }
    QString Dir() const { return ProgramDir() + u'/'; }

    // GoogleTest builds a new fixture for each test, so no INI file is carried over. As a member
    // it is destroyed after the stores local to a test body, which still write into the folder
    // when they are freed.
    test::TempProgramDir m_dir;
};

TEST_F(IniParamStoreTest, SaveFlagSurvivesNewValuesButNotRemoval)
{
    auto store = TINIParamStore::Create(u"Params"_s);
    store->SetStr(u"Password"_s, u"a"_s);
    // A key is marked for saving as soon as it is first set.
    EXPECT_TRUE(store->IsSaved(u"password"_s));
    store->SetSaveToIni(u"PASSWORD"_s, false);
    store->SetStr(u"Password"_s, u"b"_s);
    EXPECT_FALSE(store->IsSaved(u"Password"_s));

    store->SetStr(u"Password"_s, QString());
    store->SetSaveToIni(u"Password"_s, false); // absent: nothing happens
    // IsSaved throws for an absent key, whereas SetSaveToIni just above passes over it in silence.
    try {
        store->IsSaved(u"Password"_s);
        ADD_FAILURE() << "no exception";
    } catch (const EArgumentError &e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds"_s);
    }
    // Removal took the flag along with the value, so a key set again starts out as saved. Code
    // that must keep a password out of the file has to clear the flag again after each removal.
    store->SetStr(u"Password"_s, u"c"_s);
    EXPECT_TRUE(store->IsSaved(u"Password"_s));
}

TEST_F(IniParamStoreTest, FreshInstallationGetsEveryDefaultInOrder)
{
    // The order matters as well as the values: it is compared with the key order in the written
    // file, so a new default must be entered here at its own position.
    const std::pair<QString, QString> expected[] = {
        {u"TempDir"_s, Dir() + u"Tmp"_s},
        {u"UnknownFilesDir"_s, Dir() + u"Import/Неизвестные файлы"_s},
        {u"BadDocumentsDir"_s, Dir() + u"Import/Ошибочные файлы"_s},
        {u"NoticesDir"_s, Dir() + u"Import/Уведомления"_s},
        {u"OwnersDir"_s, Dir() + u"Import/Списки владельцев"_s},
        {u"InfoLettersDir"_s, Dir() + u"Import/Информационные письма"_s},
        {u"report_templates"_s, Dir() + u"reports"_s},
        {u"ConfirmationDir"_s, Dir() + u"Import/Уведомления о доставке"_s},
        {u"SIMPLE_PROCESS"_s, u"yes"_s},
        {u"CRDDL_AUTO_PROCESS"_s, u"no"_s},
        {u"ShowLogWindow"_s, u"yes"_s},
        {u"ExchangeMethod"_s, u"MAPI"_s},
        {u"HighlightStatuses"_s, u"yes"_s},
        {u"PROCCES_FILES_ONLY_ONCE"_s, u"yes"_s},
        {u"RefreshList"_s, u"0"_s},
        {u"OrdersImportDir"_s, Dir() + u"Import/Уведомления о регистрации"_s},
        {u"ArchiveDocumentsDir"_s, Dir() + u"Import/Архивные документы"_s},
        {u"OpenReportOnGrid"_s, u"yes"_s},
        {u"CurrentDB"_s, u"ACCESS"_s},
        {u"CrediDealPmnOrderDir"_s, Dir() + u"Платежные поручения по расчетному РЕПО"_s},
        {u"ConnectTimeout"_s, u"15"_s},
        {u"KeepAlivesIdle"_s, u"5"_s},
        {u"KeepAlivesInterval"_s, u"2"_s},
        {u"KeepAlivesCount"_s, u"3"_s},
        {u"TcpUserTimeout"_s, u"10"_s},
        {u"ServerAnswerTimeout"_s, u"3"_s},
        {u"ServerStatementTimeout"_s, u"30"_s},
    };
    // The defaults belong to TTARNParamStore; a plain TINIParamStore holds only what the file or a
    // caller gave it.
    auto store = TINIParamStore::Create<TTARNParamStore>(u"Params"_s);
    QStringList order;
    for (const auto &[key, value] : expected) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(store->GetStr(key), value);
        order.append(key);
    }
    EXPECT_EQ(store->GetStr(u"DatabaseFile"_s), QString()); // no DataQvt.db beside the program
    store->WriteBack();
    EXPECT_EQ(storeTestFileKeys(u"Params"_s), order); // "admin" is not among them
}

TEST_F(IniParamStoreTest, EmptyValueInFileTakesTheDefaultExceptForOpenReportOnGrid)
{
    // TempDir and OpenReportOnGrid are both present but empty. The first is filled with its
    // default, while the second stays empty and reads as false, although its default on a fresh
    // installation is "yes".
    WriteIni({u"[Params]"_s, u"TempDir="_s, u"OpenReportOnGrid="_s, u"ShowLogWindow=no"_s,
              u"CurrentDB=SQLSERVER"_s});
    auto store = TINIParamStore::Create<TTARNParamStore>(u"Params"_s);
    EXPECT_EQ(store->GetStr(u"TempDir"_s), Dir() + u"Tmp"_s);
    EXPECT_FALSE(store->GetBool(u"OpenReportOnGrid"_s));
    EXPECT_FALSE(store->GetBool(u"ShowLogWindow"_s));
    EXPECT_EQ(store->GetStr(u"CurrentDB"_s), u"SQLSERVER"_s);
    store->WriteBack();
    // The empty value must be written out again; if the key vanished from the file, the next start
    // would take it for a fresh one and turn the setting on. The line ends on both sides make sure
    // that the whole line matches.
    EXPECT_TRUE(ReadIni().contains("\r\nOpenReportOnGrid=\r\n"));
}

TEST_F(IniParamStoreTest, UserNameDefaultsOnlyWhileNoDatabaseIsChosen)
{
    struct StoreUserCase
    {
        const char *what;
        QStringList params;
        bool databaseExists;
        QString databaseFile; // relative to the program folder when not empty
        QString userName;
        // Tells whether the key is in the file after WriteBack; "admin" is in the store but must
        // not get there.
        bool userNameInFile;
    };
    // In the first case DataQvt.db exists too, yet the path from the file wins and no user name is
    // supplied. In the second the database found beside the program is taken, and "admin" comes
    // with it.
    const StoreUserCase cases[] = {
        {"database chosen, no user",
         {u"DatabaseFile=/data/other.db"_s},
         true,
         u"/data/other.db"_s,
         QString(),
         false},
        {"nothing chosen", {}, true, u"DataQvt.db"_s, u"admin"_s, false},
        {"empty database, user known",
         {u"DatabaseFile="_s, u"UserName=Иванов"_s},
         false,
         QString(),
         u"Иванов"_s,
         true},
    };
    for (const StoreUserCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a program folder of its own. It is declared before the store, so it is
        // still there when the store is freed and writes back.
        const test::TempProgramDir dir;
        dir.writeFile(storeTestIniName(),
                      test::Win1251Lines(QStringList{u"[Params]"_s} + c.params));
        if (c.databaseExists)
            dir.writeFile(u"DataQvt.db"_s, "SQLite format 3");
        auto store = TINIParamStore::Create<TTARNParamStore>(u"Params"_s);
        // Relative names are completed only now, because ProgramDir() has to be that of this
        // case's folder.
        const QString databaseFile = c.databaseFile.startsWith(u'/') || c.databaseFile.isEmpty()
                                         ? c.databaseFile
                                         : ProgramDir() + u'/' + c.databaseFile;
        EXPECT_EQ(store->GetStr(u"DatabaseFile"_s), databaseFile);
        EXPECT_EQ(store->GetStr(u"UserName"_s), c.userName);
        // An empty setting still names the file the program looks for.
        EXPECT_EQ(store->DatabaseFile(),
                  databaseFile.isEmpty() ? ProgramDir() + u"/DataQvt.db"_s : databaseFile);
        store->WriteBack();
        EXPECT_EQ(storeTestFileValue(u"Params"_s, u"UserName"_s).has_value(), c.userNameInFile);
        // value_or treats a missing key and an empty one alike, as either means that no database
        // is set.
        EXPECT_EQ(storeTestFileValue(u"Params"_s, u"DatabaseFile"_s).value_or(QString()),
                  databaseFile);
    }
}

// Each bound on a server that cannot be heard is a number of seconds within its range (the
// count of keep-alives a count): an empty value gives the program's default quietly, and a value
// out of range or no number gives it too, said in the log; nothing else reaches the driver.
TEST_F(IniParamStoreTest, ServerBoundsOutOfRangeOrNonsenseFallBackToTheirDefaultsInTheLog)
{
    struct Case
    {
        QString key;
        // A pointer to member lets one loop check every field of TServerLiveness against its own
        // key.
        int TServerLiveness::*member;
        int fallback;
    };
    const Case keys[] = {
        {u"ConnectTimeout"_s, &TServerLiveness::ConnectTimeout, 15},
        {u"KeepAlivesIdle"_s, &TServerLiveness::KeepAlivesIdle, 5},
        {u"KeepAlivesInterval"_s, &TServerLiveness::KeepAlivesInterval, 2},
        {u"KeepAlivesCount"_s, &TServerLiveness::KeepAlivesCount, 3},
        {u"TcpUserTimeout"_s, &TServerLiveness::TcpUserTimeout, 10},
        {u"ServerAnswerTimeout"_s, &TServerLiveness::AnswerTimeout, 3},
        {u"ServerStatementTimeout"_s, &TServerLiveness::StatementTimeout, 30},
    };
    // 0: the default, in the log; -1: the default, quietly.
    const std::pair<QString, int> values[] = {
        {u"30"_s, 30},     {u" 7 "_s, 7},       {u""_s, -1},     {u"0"_s, 0},
        {u"-5"_s, 0},      {u"abc"_s, 0},       {u"100000"_s, 0}, {u"3000000"_s, 0},
        {u"99999999999"_s, 0}};
    const QString log = m_dir.filePath(u"tarn.log"_s);
    GetTarnLogFile().SetFileName(log);
    // Declared before the store, so the log file is released only after the store is gone, and
    // also when the test leaves early.
    const auto restore = qScopeGuard([] { FreeTarnLogFile(); });
    auto store = TINIParamStore::Create<TTARNParamStore>(u"Params"_s);
    for (const Case &key : keys) {
        for (const auto &[value, seconds] : values) {
            SCOPED_TRACE(QString(key.key + u'=' + value).toStdString());
            store->SetStr(key.key, value);
            // The log quotes the trimmed value. The log grows through the whole test and is
            // searched from its start, so each pair of key and refused value may occur only once
            // in the tables; a repeated pair would find the earlier message.
            const QString said = u"Параметр %1 = \"%2\" не принят"_s.arg(key.key, value.trimmed());
            const auto logged = [&] {
                QFile file(log);
                return file.open(QIODevice::ReadOnly) &&
                       FromWin1251(file.readAll()).contains(said);
            };
            // For example, "100000" for ConnectTimeout is marked 0 and so expects 15, while " 7 "
            // is accepted as 7.
            const int expected = seconds > 0 ? seconds : key.fallback;
            EXPECT_EQ(store->ServerLiveness().*key.member, expected);
            if (key.key == u"ConnectTimeout"_s) {
                EXPECT_EQ(store->ConnectTimeout(), expected);
            }
            // Checked after the value was asked for, and in both directions: a refused value must
            // be in the log, an accepted or empty one must not.
            EXPECT_EQ(logged(), seconds == 0);
        }
        // Removes the key, so that the next one is tried with the others at their defaults.
        store->SetStr(key.key, QString());
    }
}

TEST_F(IniParamStoreTest, WriteBackDropsUnsavedAndRemovedKeysAndKeepsTheRest)
{
    // The file spells LASTDIR in capitals while the test removes LastDir, so removal must find the
    // key in any case.
    WriteIni({u"; settings of the workstation"_s, u"[Params]"_s, u"Password=secret"_s,
              u"LASTDIR=/tmp"_s, u"UserName=ivanov"_s, u""_s, u"[TfrmMain_grdDocs]"_s,
              u"Width=120"_s});
    {
        auto store = TINIParamStore::Create(u"Params"_s);
        store->SetSaveToIni(u"Password"_s, false);
        store->SetStr(u"LastDir"_s, QString());
        EXPECT_EQ(store->GetStr(u"Password"_s), u"secret"_s); // still there while running
        // freeing the store writes it back
    }
    // The section is taken out of its old place and appended at the end after a blank line; the
    // comment and the foreign section stay. No defaults appear, since this is the plain store.
    EXPECT_EQ(ReadIni(),
              test::Win1251Lines({u"; settings of the workstation"_s, u"[TfrmMain_grdDocs]"_s,
                                  u"Width=120"_s, u""_s, u"[Params]"_s, u"UserName=ivanov"_s}));
}

// ---- the process-wide store ----

class SettingsStoreTest : public IniParamStoreTest
{
protected:
    // Clears the process-wide pointer even when an assertion ended the test early; otherwise the
    // next test would get this one's store from CreateSettingsStore. It runs before the temporary
    // folder goes.
    void TearDown() override { ReplaceSettingsStore(nullptr); }
};

TEST_F(SettingsStoreTest, ExchangesCyrillicSettingsWithPythonConfigparser)
{
    const QString ini = ProgramFileWithExt(u".ini"_s);
    storeTestPython(
        u"import sys\n"
        "lines = ['; written elsewhere', '[Other]', 'Кнопка=Синяя', '',\n"
        "         '[Params]', 'UserName =  Иванов Иван ', 'TempDir=/tmp/Временная',\n"
        "         'Password=secret', 'RefreshList=15']\n"
        "open(sys.argv[1], 'wb').write(('\\r\\n'.join(lines) + '\\r\\n').encode('cp1251'))\n"_s,
        {ini});

    // The pointer is not owned here and is dangling after FreeSettingsStore, so nothing below that
    // call may use it.
    TTARNParamStore *store = CreateSettingsStore();
    ASSERT_EQ(SettingsStore(), store);
    EXPECT_EQ(CreateSettingsStore(), store); // one store per process
    EXPECT_EQ(store->GetStr(u"username"_s), u"Иванов Иван"_s);
    EXPECT_EQ(store->GetStr(u"tempdir"_s), u"/tmp/Временная"_s);
    EXPECT_EQ(store->GetInt(u"REFRESHLIST"_s), 15);
    store->SetSaveToIni(u"Password"_s, false);
    store->SetStr(u"SIGNER_FIO"_s, u"Петров П. П."_s);
    // The default was not needed when the store was created, and it is not put back on writing
    // either: TempDir must be missing from the file.
    store->SetStr(u"TempDir"_s, QString());
    FreeSettingsStore();
    EXPECT_EQ(SettingsStore(), nullptr);

    // strict=True makes Python fail on a duplicate section or key, and optionxform = str keeps the
    // case of the keys, which configparser would otherwise lower. json.dumps escapes Cyrillic, so
    // the output is plain ASCII whatever the locale.
    const QByteArray json =
        storeTestPython(u"import configparser, json, sys\n"
                        "cp = configparser.RawConfigParser(strict=True)\n"
                        "cp.optionxform = str\n"
                        "with open(sys.argv[1], encoding='cp1251') as f:\n"
                        "    cp.read_file(f)\n"
                        "print(json.dumps({s: dict(cp[s]) for s in cp.sections()}))\n"_s,
                        {ini});
    const QJsonObject sections = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(sections.value(u"Other"_s).toObject().value(u"Кнопка"_s).toString(), u"Синяя"_s);
    const QJsonObject params = sections.value(u"Params"_s).toObject();
    EXPECT_EQ(params.value(u"UserName"_s).toString(), u"Иванов Иван"_s);
    EXPECT_EQ(params.value(u"SIGNER_FIO"_s).toString(), u"Петров П. П."_s);
    EXPECT_EQ(params.value(u"RefreshList"_s).toString(), u"15"_s);
    EXPECT_EQ(params.value(u"UnknownFilesDir"_s).toString(), Dir() + u"Import/Неизвестные файлы"_s);
    EXPECT_FALSE(params.contains(u"Password"_s));
    EXPECT_FALSE(params.contains(u"TempDir"_s));

    const QByteArray bytes = ReadIni();
    EXPECT_TRUE(bytes.startsWith("; written elsewhere\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')); // no bare line feeds
}

TEST_F(SettingsStoreTest, FailedWriteIsThrownAfterTheStoreIsFreed)
{
    // A folder in place of the INI file: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(ProgramFileWithExt(u".ini"_s)));
    CreateSettingsStore()->SetStr(u"LastDir"_s, u"/tmp"_s);
    // The caller learns of the failure, but the global pointer is cleared all the same, so a
    // second call has no half-freed store to meet.
    EXPECT_THROW(FreeSettingsStore(), EIniFileException);
    EXPECT_EQ(SettingsStore(), nullptr);

    auto store = TINIParamStore::Create<TTARNParamStore>(u"Params"_s);
    // A destructor that let the exception out would end the process, so this path loses the
    // settings without a word to the caller; WriteBack or FreeSettingsStore is the way to notice a
    // failure.
    EXPECT_NO_THROW(store.reset()); // the destructor swallows the same failure
    EXPECT_TRUE(QFileInfo(ProgramFileWithExt(u".ini"_s)).isDir());
}

} // namespace tarn
