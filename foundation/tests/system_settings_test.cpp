/*
 * Checks the functions that read and write named parameters in the control table, on both SQLite
 * and PostgreSQL. A test calls the function and then usually looks at the stored row with SQL of
 * its own, so a wrong write cannot hide behind an equally wrong read. The calls work through the
 * data module of the current thread: the base fixture gives one to the test's thread, and a test
 * that starts threads must set one up in each of them.
 */
#include <foundation/dm/system_settings.h>

#include <foundation/connection/worker_data_module.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/oper_mode.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Apostrophe, backslash, double quotes and Cyrillic letters in one value: it comes back unchanged
// only if the text is passed to the database as data and its encoding survives.
static QString settingsTrickyText()
{
    return u"O'Neil \\ \"Ёлкин\""_s;
}

// Table control on a fresh database of either kind, with the thread's data module on it.
class SystemSettings : public test::OnBothDatabasesWithDataModule
{
protected:
    // The stored row as "value|description", null parts as "<null>"; "<no row>" when missing.
    QString row(const QString &systemId, const QString &varName) const
    {
        // Joining text with a null gives null, so without coalesce a row with no description would
        // lose its value here as well.
        const QVariant value = GetSQLValueFmt(
            u"select coalesce(varvalue, '<null>') || '|' || coalesce(description, '<null>') "
            "from control where systemid = :s and varname = :v"_s,
            {{u"s"_s, systemId}, {u"v"_s, varName}});
        // The query answers -1 when it finds nothing. A found row cannot be taken for that,
        // because its text contains the bar: a stored -1 reads as "-1|<null>".
        return value == QVariant(-1) ? u"<no row>"_s : value.toString();
    }
    // The row goes to the SYS group with a fixed description, which later expectations rely on.
    // Leaving out the body stores a null there.
    void insertRow(const QString &varName, const QString &value, const QVariant &body = {})
    {
        ExecSQLFmt(u"insert into control (systemid, varname, varvalue, description, vardata) "
                   "values ('SYS', :v, :value, 'Описание', :body)"_s,
                   {{u"v"_s, varName}, {u"value"_s, value}, {u"body"_s, body}});
    }
};

// The exchange mode's parameter is made, read and written without a description.
TEST_P(SystemSettings, ExchangeModeRowCarriesNoDescription)
{
    EXPECT_EQ(GetOperMode(), TOperMode::USER);
    EXPECT_EQ(row(u"SYS"_s, u"OPERMODE"_s), u"USER|<null>"_s);
    SetOperMode(TOperMode::ONLINE);
    EXPECT_EQ(row(u"SYS"_s, u"OPERMODE"_s), u"ONLINE|<null>"_s);
    EXPECT_EQ(GetOperMode(), TOperMode::ONLINE);
}

// Reading a missing parameter stores the default, but returns it at once only when the last
// argument is true. Without it the first read of NEW_PARAM gives an empty text and the second
// gives DEF.
TEST_P(SystemSettings, MissingParameterIsCreatedWithItsDefault)
{
    EXPECT_EQ(GetControlVar(u"SYS"_s, u"NEW_PARAM"_s, u"Новый параметр"_s, u"DEF"_s), QString());
    EXPECT_EQ(row(u"SYS"_s, u"NEW_PARAM"_s), u"DEF|Новый параметр"_s);
    EXPECT_EQ(GetControlVar(u"SYS"_s, u"NEW_PARAM"_s, u"Новый параметр"_s, u"DEF"_s), u"DEF"_s);

    EXPECT_EQ(GetControlVar(u"SYS"_s, u"OTHER"_s, QString(), u"QVT000MOS000"_s, true),
              u"QVT000MOS000"_s);
    EXPECT_EQ(row(u"SYS"_s, u"OTHER"_s), u"QVT000MOS000|<null>"_s);

    // Here the row exists but its value is empty. The last argument decides again: true puts the
    // default D in place of the empty value, false returns it as it is.
    SetControlVar(u"SYS"_s, u"EMPTY"_s, QString());
    EXPECT_EQ(GetControlVar(u"SYS"_s, u"EMPTY"_s, QString(), u"D"_s, true), u"D"_s);
    EXPECT_EQ(GetControlVar(u"SYS"_s, u"EMPTY"_s, QString(), u"D"_s, false), QString());
    // This row is already present in a fresh database, so the expected number has to follow the
    // schema the test databases are built with.
    EXPECT_EQ(GetControlVar(u"SYS"_s, u"SCHEMA_VERSION"_s, QString()), u"86"_s);
}

TEST_P(SystemSettings, SetWritesOnlyWhatChanged)
{
    // Each case starts from the row "V|Описание". An empty description leaves the stored one alone
    // only while the value stays the same; with a new value it clears it, so V2 without a
    // description ends as "V2|<null>".
    struct Case { const char *name; QString value, description, stored; };
    const Case cases[] = {
        {"same value, no description", u"V"_s, QString(), u"V|Описание"_s},
        {"same value, same description", u"V"_s, u"Описание"_s, u"V|Описание"_s},
        {"same value, new description", u"V"_s, u"Другое"_s, u"V|Другое"_s},
        {"new value, no description", u"V2"_s, QString(), u"V2|<null>"_s},
        {"new value and description", settingsTrickyText(), settingsTrickyText(),
         settingsTrickyText() + u"|"_s + settingsTrickyText()},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Names run from P1 to P5, so no case meets the row left by the one before it.
        const QString name = u"P"_s + QString::number(++n);
        insertRow(name, u"V"_s);
        SetControlVar(u"SYS"_s, name, c.value, c.description);
        EXPECT_EQ(row(u"SYS"_s, name), c.stored);
        EXPECT_EQ(GetControlVar(u"SYS"_s, name, QString()), c.value);
    }
    // Setting a parameter that has no row creates it. The same name in another group is a separate
    // row, and writing that one must leave the SYS row as it was.
    SetControlVar(u"SYS"_s, u"NEW1"_s, settingsTrickyText());
    EXPECT_EQ(row(u"SYS"_s, u"NEW1"_s), settingsTrickyText() + u"|<null>"_s);
    SetControlVar(u"ГРУППА"_s, u"NEW1"_s, u"v"_s, u"d"_s);
    EXPECT_EQ(row(u"ГРУППА"_s, u"NEW1"_s), u"v|d"_s);
    EXPECT_EQ(row(u"SYS"_s, u"NEW1"_s), settingsTrickyText() + u"|<null>"_s);
}

// The group is cut to 20 characters and the name to 50, both when the row is made and when it is
// looked up. The limits count characters, not bytes: the Cyrillic letters used here take two bytes
// each in UTF-8.
TEST_P(SystemSettings, LongNamesAreCutToTheirColumns)
{
    const QString longGroup = u"ГРУППА_С_ОЧЕНЬ_ДЛИННЫМ_ИМЕНЕМ"_s; // 29 characters
    const QString longName = QString(60, u'Ж');
    EXPECT_EQ(GetControlVar(longGroup, longName, u"d"_s, u"x"_s, true), u"x"_s);
    EXPECT_EQ(row(longGroup.left(20), longName.left(50)), u"x|d"_s);
    // This name has 64 characters and differs from the first only after the 50th, so it must reach
    // the same row. The count below would be 2 if the set had made another.
    SetControlVar(longGroup, longName + u"tail"_s, u"y"_s);
    EXPECT_EQ(GetControlVar(longGroup.left(20), longName.left(50), QString()), u"y"_s);
    EXPECT_EQ(GetSQLValue(u"select count(*) from control where systemid <> 'SYS'"_s).toInt(), 1);
}

// Only the program's own Exception is turned into text. Any other exception passes through and
// fails the test, and a call that raises nothing gives a marker that no expected message equals.
static QString settingsMessageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.Message();
    }
    return u"<no error>"_s;
}

TEST_P(SystemSettings, SavesTheFileBodyOfAParameter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The body begins with a zero byte, so its length must come from the array size, less the
    // closing zero. Measured as a C string it would be empty.
    static const char raw[] = "\x00\x01 O'Neil \\ \xd0\x81";
    const QByteArray body(raw, sizeof raw - 1);
    insertRow(u"TEMPLATE"_s, u"kept"_s, body);
    const QString target = dir.filePath(u"шаблон.bin"_s);
    SaveControlBlobToFile(u"SYS"_s, u"TEMPLATE"_s, QString(), target, true);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    EXPECT_EQ(row(u"SYS"_s, u"TEMPLATE"_s), u"kept|Описание"_s) << "reading changes nothing";

    // With the last argument true a missing body is an error. The lookup still creates the
    // parameter, with the value BLANK and the given description, but no file is left behind.
    EXPECT_EQ(settingsMessageOf([&] {
                  SaveControlBlobToFile(u"SYS"_s, u"NOBODY"_s, u"Тело"_s,
                                        dir.filePath(u"none.bin"_s), true);
              }),
              u"Не удалось извлечь blob из БД [SysId = SYS, VarName = NOBODY]: Не указан "
              "параметр NOBODY отсутствует тело файла"_s);
    EXPECT_EQ(row(u"SYS"_s, u"NOBODY"_s), u"BLANK|Тело"_s);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"none.bin"_s)));

    // NOBODY now has a row from the call above, still without a body. With false that is accepted
    // and nothing is raised.
    SaveControlBlobToFile(u"SYS"_s, u"NOBODY"_s, QString(), dir.filePath(u"empty.bin"_s), false);
    EXPECT_EQ(QFile(dir.filePath(u"empty.bin"_s)).size(), 0);

    // The false argument excuses only a missing body: a target that cannot be written, here in a
    // folder that does not exist, still raises.
    const QString message = settingsMessageOf([&] {
        SaveControlBlobToFile(u"SYS"_s, u"TEMPLATE"_s, QString(),
                              dir.filePath(u"no/such/folder/x.bin"_s), false);
    });
    EXPECT_TRUE(message.startsWith(
        u"Не удалось извлечь blob из БД [SysId = SYS, VarName = TEMPLATE]: Не удалось записать"_s))
        << message.toStdString();
}

TEST_P(SystemSettings, BackgroundThreadWritesThroughItsOwnDataModule)
{
    const QString source = m_db->connectionName();
    QString error;
    // A Qt database connection may be used only on the thread that created it, so the worker
    // clones one by name instead of borrowing the fixture's.
    std::thread worker([&] {
        const QString name = u"settings-worker"_s;
        {
            // The handle lives in a block of its own because removeDatabase must run after the
            // last QSqlDatabase object for that name is gone.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
            if (!db.open()) {
                error = u"no connection"_s;
            } else {
                try {
                    InitThreadDU(name);
                    SetControlVar(u"SYS"_s, u"FROM_THREAD"_s, settingsTrickyText(), u"поток"_s);
                } catch (const Exception &e) {
                    error = e.Message();
                }
                // Reached after a failure too, and placed before the close so that the data module
                // goes while its connection is still open.
                FreeThreadDU();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
    // The worker writes the error text without a lock, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(GetControlVar(u"SYS"_s, u"FROM_THREAD"_s, QString()), settingsTrickyText());
}

// Two workstations reading a parameter that no one has made yet, at the same moment, again and
// again: both make it or find the other's, and both read its default; neither is refused by
// the other's row. A set of a missing parameter meeting the other's new row writes over it.
TEST_P(SystemSettings, TwoWorkstationsReadingAMissingParameterAtOnceBothGetItsDefault)
{
    // SQLite lets one writer at a time into the file. The timeout makes a second one wait up to
    // five seconds instead of failing at once, and the write-ahead journal lets reads go on during
    // a write. Connect options take effect when a connection is opened, not on one already open.
    if (!m_db->isPostgres()) {
        QSqlDatabase source = m_db->db();
        source.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        exec(u"pragma journal_mode=wal"_s);
    }
    constexpr int kRounds = 150;
    const QString source = m_db->connectionName();
    std::barrier together(2);
    QStringList errors[2];
    // Each thread appends only to its own list, so the lists need no lock.
    const auto work = [&](int workstation) {
        try {
            TWorkerDataModule module(source);
            for (int round = 0; round < kRounds; ++round) {
                const QString name = u"RACE_%1"_s.arg(round);
                // Both threads leave the barrier together, so their reads of the still missing
                // name overlap as closely as possible. The second wait does the same for the set.
                together.arrive_and_wait();
                const QString read =
                    GetControlVar(u"SYS"_s, name, u"Гонка"_s, u"300"_s, true);
                if (read != u"300"_s)
                    errors[workstation] << u"%1: %2"_s.arg(name, read);
                together.arrive_and_wait();
                SetControlVar(u"SYS"_s, name + u"_SET"_s, QString::number(workstation));
            }
        } catch (const Exception &e) {
            errors[workstation] << e.Message();
            // A thread that gives up must leave the barrier, or the other would wait for it
            // forever.
            together.arrive_and_drop();
        }
    };
    {
        // The threads are joined at the end of this block, before the error lists are read.
        std::jthread a(work, 0);
        std::jthread b(work, 1);
    }
    EXPECT_EQ(errors[0], QStringList());
    EXPECT_EQ(errors[1], QStringList());
    // The pattern also fits the _SET names, but their values are 0 or 1, so the value 300 keeps
    // them out. A total of exactly 150 means one row for each round, with none missing or doubled.
    EXPECT_EQ(value(u"select count(*) from control where varname like 'RACE_%' and "
                    "varvalue = '300' and description = 'Гонка'"_s)
                  .toInt(),
              kRounds);
    EXPECT_EQ(value(u"select count(*) from control where varname like 'RACE_%_SET' and "
                    "varvalue in ('0', '1')"_s)
                  .toInt(),
              kRounds);
}

INSTANTIATE_TEST_SUITE_P(Databases, SystemSettings,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
