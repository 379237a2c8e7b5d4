/*
 * Checks the export of a data set to a DBF file, from the column descriptions through the
 * shortening of names to the written file. The fixture fills a temporary SQLite table with one
 * full row and one row of nulls and leaves m_set open on it. The exported file is then read back
 * in two ways, by the plain reader and as a data set, so both must agree with what was written.
 */
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/dbf_export.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class DbfExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here also keeps the test body from running, so no test works on a set
        // that was never opened.
        ASSERT_EQ(test::ExecSql(m_db.db(),
                                u"create table client (id integer primary key, full_name varchar(30), "
                                "price double precision, amount numeric(15,2), born date, "
                                "created datetime, flag boolean, note text)"_s), QString());
        ASSERT_EQ(test::ExecSql(m_db.db(),
                                u"insert into client values (1, 'Иванов', 1234.5, 10.25, "
                                "'1980-05-17', '2024-01-31 09:05:00', 1, 'длинное примечание'), "
                                "(2, null, null, null, null, null, 0, null)"_s), QString());
        m_set.SetConnectionName(m_db.connectionName());
        m_set.SetSQL(u"select * from client order by id"_s);
        m_set.Open();
    }

    // Members are destroyed in reverse order, so the data set goes before the directory and the
    // database whose connection it uses.
    test::TempSqliteDatabase m_db;
    test::TempProgramDir m_dir;
    TSqlDataSet m_set;
};

TEST_F(DbfExport, ColumnsFollowTheFieldTypesAndTags)
{
    // Each entry reads name;type;width;decimals. The text column takes its width from varchar(30),
    // and the date with time becomes text of 19 characters, the length of "31.01.2024 09:05:00".
    EXPECT_EQ(CreateDBFStructure(m_set),
              (QStringList{u"id;F;18;0"_s, u"full_name;C;30;0"_s, u"price;F;18;4"_s,
                           u"amount;F;18;0"_s, u"born;D;8;0"_s, u"created;C;19;0"_s,
                           u"flag;L;1;0"_s, u"note;M;8;0"_s}));
    // A tag overrides the default size: width times 256 plus decimals. Here 10 * 256 + 2 = 2562
    // turns "F;18;0" into "F;10;2".
    m_set.FieldByName(u"id"_s).Tag = 10 * 256 + 2;
    EXPECT_EQ(CreateDBFStructure(m_set).front(), u"id;F;10;2"_s);
}

TEST_F(DbfExport, ShortenedNamesStayUnique)
{
    QStringList used;
    const QString longName = u"counterpart_code"_s;
    // Names are cut to ten characters, and on a clash the last one gives way to a digit. The
    // caller must append each result to the list, or the next call cannot see that the name is
    // taken.
    used.append(MakeDBFFieldName(longName, used));
    used.append(MakeDBFFieldName(longName + u"2"_s, used));
    EXPECT_EQ(used, (QStringList{u"counterpar"_s, u"counterpa1"_s}));
    // Uses up the digits 2 to 9. With "counterpar" and "counterpa1" that makes ten names taken, so
    // the next call has none left and must throw. The message quotes the full name, not the
    // shortened one.
    for (int i = 2; i <= 9; ++i)
        used.append(MakeDBFFieldName(longName, used));
    EXPECT_EQ(used.last(), u"counterpa9"_s);
    try {
        MakeDBFFieldName(longName, used);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Не удалось подобрать имя для поля counterpart_code"_s);
    }
}

TEST_F(DbfExport, RowsAreWrittenAndReadBack)
{
    const QString file = m_dir.filePath(u"clients.dbf"_s);
    ExportDataSetToDBF(m_set, file, true, true, false);

    TDbfReader reader(file);
    ASSERT_EQ(reader.RecordCount(), 2);
    // The reader stands before the first record, so Next() has to succeed before a value is read.
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Value(u"full_name"_s).toString(), u"Иванов"_s);
    EXPECT_DOUBLE_EQ(reader.Value(u"price"_s).toDouble(), 1234.5);
    EXPECT_EQ(reader.Value(u"born"_s).toDate(), QDate(1980, 5, 17));
    EXPECT_EQ(reader.Value(u"created"_s).toString(), u"31.01.2024 09:05:00"_s);
    EXPECT_TRUE(reader.Value(u"flag"_s).toBool());
    EXPECT_EQ(reader.Value(u"note"_s).toString(), u"длинное примечание"_s);
    ASSERT_TRUE(reader.Next());
    // A null date comes back as an invalid variant, not as some default date.
    EXPECT_FALSE(reader.Value(u"born"_s).isValid());

    const std::unique_ptr<TDbfDataSet> table = OpenDBFFile(file);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_EQ(table->FieldByName(u"full_name"_s).AsString(), u"Иванов"_s);
    EXPECT_TRUE(CanOpenDBFFile(file));
}

TEST_F(DbfExport, MissingOrBrokenFilesOpenAsNothing)
{
    // A file that is absent and one that is not a table both give a null pointer instead of an
    // exception, so callers test the pointer.
    EXPECT_EQ(OpenDBFFile(m_dir.filePath(u"absent.dbf"_s)), nullptr);
    const QString junk = m_dir.writeFile(u"junk.dbf"_s, "not a table at all");
    EXPECT_FALSE(CanOpenDBFFile(junk));
    EXPECT_EQ(OpenDBFFile(junk), nullptr);
}

} // namespace tarn
