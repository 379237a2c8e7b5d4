/*
 * Checks how sorvel's settings are read: connection strings taken apart and pointed at another
 * catalog, the workstation's database file found through tarn.ini, the store behind sorvel.ini,
 * and the list of user tables in a SQLite database. The settings tests write real files into a
 * temporary program folder and then call the readers, so the folder object has to outlive each
 * store opened in its scope. Files are closed in inner blocks before the next reader looks at
 * them.
 */
#include <migration/sorvel_settings.h>

#include <foundation/core/program_dir.h>
#include <foundation/settings/ini_file.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

TEST(SorvelConnectionStrings, SplitGetAndMaster)
{
    QStringList parts;
    SplitDelimited(u"a;;b;c;"_s, u';', parts);
    EXPECT_EQ(parts, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // Cleared so that the next check speaks only for the second input, whether or not
    // SplitDelimited empties the list itself.
    parts.clear();
    SplitDelimited(u";;;"_s, u';', parts);
    EXPECT_TRUE(parts.isEmpty());

    struct Case
    {
        QString text, name, value;
    };
    // Key lookup ignores case and splits a pair at its first equals sign, so "Password=a=b" gives
    // "a=b". A missing key is compared with QString(), which in Qt also equals an empty string.
    const QList<Case> values = {
        {u"Provider=X;Initial Catalog=tarn;Data Source=db1,5433"_s, u"initial catalog"_s, u"tarn"_s},
        {u"Provider=X;Initial Catalog=tarn"_s, u"INITIAL CATALOG"_s, u"tarn"_s},
        {u"Provider=X;Data Source=db1"_s, u"Initial Catalog"_s, QString()},
        {u"Provider=X;Password=a=b"_s, u"Password"_s, u"a=b"_s},
    };
    for (const Case &c : values)
        EXPECT_EQ(GetConnectionValue(c.text, c.name), c.value) << c.text.toStdString();

    // The catalog becomes postgres in place when the key exists, and the key keeps its own
    // spelling; otherwise the pair is appended, without doubling a trailing semicolon.
    const QList<QPair<QString, QString>> masters = {
        {u"Provider=X;Initial Catalog=tarn;Data Source=h"_s,
         u"Provider=X;Initial Catalog=postgres;Data Source=h"_s},
        {u"Provider=X;Data Source=h;"_s, u"Provider=X;Data Source=h;Initial Catalog=postgres"_s},
        {u"Provider=X;initial catalog=tarn"_s, u"Provider=X;initial catalog=postgres"_s},
    };
    for (const auto &[text, master] : masters)
        EXPECT_EQ(MakeMasterConnectionString(text), master) << text.toStdString();
}

TEST(SorvelSettings, DatabaseFileFromTarnIniAndNoPasswordKept)
{
    test::TempProgramDir dir;
    {
        QFile tarnIni(dir.path() + u"/tarn.ini"_s);
        ASSERT_TRUE(tarnIni.open(QIODevice::WriteOnly));
        // The wanted key has to be found past another section, in lower case and with spaces
        // around the equals sign. The second spelling is a duplicate, so the result shows that the
        // first one wins.
        tarnIni.write("[Other]\r\nx=1\r\n[Params]\r\ndatabasefile = /data/DataQvt.db\r\n"
                      "DatabaseFile=/second.db\r\n");
    }
    EXPECT_EQ(ReadTarnDatabaseFile(dir.path()), u"/data/DataQvt.db"_s);
    EXPECT_EQ(ReadTarnDatabaseFile(dir.path() + u"/missing"_s), QString());

    // An older wizard's clear-text password is erased; the workstation's file is offered.
    {
        TIniFile ini(dir.path() + u"/sorvel.ini"_s);
        ini.WriteString(u"Params"_s, u"DefaultPassword"_s, u"secret1"_s);
        ini.WriteString(u"Params"_s, u"ReturnFiles"_s, u"yes"_s);
        ini.UpdateFile();
    }
    {
        auto store = TSorvelParamStore::Open();
        // sorvel.ini holds no DatabaseFile yet, so this value can only come from tarn.ini.
        EXPECT_EQ(store->GetStr(u"DatabaseFile"_s), u"/data/DataQvt.db"_s);
        EXPECT_TRUE(store->GetBool(u"ReturnFiles"_s));
        EXPECT_EQ(store->GetStr(u"DefaultPassword"_s), QString());
        store->SetStr(u"DatabaseFile"_s, u"/mine.db"_s);
        store->WriteBack();
    }
    QFile written(dir.path() + u"/sorvel.ini"_s);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The raw bytes are searched because an empty GetStr alone would not prove that the password
    // has left the disk.
    const QByteArray content = written.readAll();
    EXPECT_FALSE(content.contains("secret1")) << content.constData();
    EXPECT_TRUE(content.contains("/mine.db"));
    // A set DatabaseFile stays even when tarn.ini names another.
    auto again = TSorvelParamStore::Open();
    EXPECT_EQ(again->GetStr(u"DatabaseFile"_s), u"/mine.db"_s);
}

// The wizard reads tarn.ini as tarn writes it: in a folder whose name does not fit Windows-1251
// tarn's own settings store writes the file in UTF-8 with a byte-order mark; an older tarn, or
// a Windows tool, wrote Windows-1251 without one, a Cyrillic folder name included. Both name
// the workstation's database to the wizard.
TEST(SorvelSettings, DatabaseFileReadInTheCodePageTarnWroteIt)
{
    {
        test::TempProgramDir dir(u"café-straße"_s);
        const QString database = dir.writeFile(u"DataQvt.db"_s, {});
        {
            // The workstation's first start: its store finds the database beside the program.
            const auto tarn = TINIParamStore::Create<TTARNParamStore>(u"Params"_s);
            ASSERT_EQ(tarn->GetStr(u"DatabaseFile"_s), database);
            tarn->WriteBack();
            // The store saves under its own file name, while the wizard's reader looks for
            // tarn.ini in the folder.
            ASSERT_TRUE(QFile::rename(tarn->FileName(), dir.filePath(u"tarn.ini"_s)));
        }
        // Without this check the test could pass on a file in another encoding and leave the UTF-8
        // case unproved.
        ASSERT_TRUE(dir.readFile(u"tarn.ini"_s).startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(ReadTarnDatabaseFile(dir.path()), database);
        EXPECT_EQ(TSorvelParamStore::Open()->GetStr(u"DatabaseFile"_s), database);
    }
    {
        test::TempProgramDir dir(u"Программа"_s);
        const QString database = dir.filePath(u"База депозитария/DataQvt.db"_s);
        dir.writeFile(u"tarn.ini"_s, test::Win1251Lines({u"[Params]"_s, u"CurrentDB=ACCESS"_s,
                                                         u"DatabaseFile="_s + database}));
        EXPECT_EQ(ReadTarnDatabaseFile(dir.path()), database);
        EXPECT_EQ(TSorvelParamStore::Open()->GetStr(u"DatabaseFile"_s), database);
    }
}

TEST(SorvelSettings, UserTablesLeaveOutSqliteOwnTablesAndViews)
{
    test::TempSqliteDatabase db;
    QStringList tables;
    GetUserTableNames(db.db(), tables);
    // These two checks also guard the loop below, which would pass on an empty list without
    // testing anything.
    EXPECT_TRUE(tables.contains(u"s_users"_s));
    EXPECT_TRUE(tables.contains(u"order04"_s));
    for (const QString &name : tables)
        EXPECT_FALSE(name.startsWith(u"sqlite_"_s)) << name.toStdString();
    EXPECT_FALSE(tables.contains(u"doc_order_desc"_s)); // a view
}

} // namespace
} // namespace tarn
