/*
 * Checks what tracing a connection's SQL writes to the program log. The fixture binds a trace tag
 * to a file database and points the log at a temporary file; a test then sets the log level,
 * traces statements or transactions and searches the file's text. The level decides how much is
 * written: nothing, the statement with its error, or the query's result as well. The log has to be
 * read after the last traced call, because reading it closes it.
 */
#include <foundation/connection/sql_trace.h>

#include <foundation/data/qvt_query.h>
#include <foundation/log/tarn_log.h>

#include <platform/codec/text_codec.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A traced connection on a file database with a small table, and the program log in a
// temporary program folder.
class SqlTrace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeTarnLogFile();
        GetTarnLogFile().SetFileName(m_dir.filePath(u"trace.log"_s));
        ASSERT_EQ(test::ExecSql(m_db.db(), u"create table t (code varchar(10), amount int)"_s),
                  QString());
        ASSERT_EQ(test::ExecSql(m_db.db(), u"insert into t values ('a', null), ('b', 2)"_s),
                  QString());
        // The expected log lines carry this tag in front of the statement, as in "|$3 Commit
        // transaction".
        BindSqlTrace(m_db.connectionName(), u"$3"_s);
    }
    void TearDown() override
    {
        // One test has already unbound the connection by now, so a second unbind has to be
        // harmless.
        UnbindSqlTrace(m_db.connectionName());
        // m_dir is destroyed only after TearDown, so the log is closed before its folder goes.
        FreeTarnLogFile();
    }

    // Runs sql as the query component does and traces it.
    void traceQuery(const QString &sql, const QVariantMap &binds = {})
    {
        TQVTQuery query;
        query.SetConnectionName(m_db.connectionName());
        query.SetSQL(sql);
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            query.SetParam(it.key(), it.value());
        TraceSqlStart();
        query.Open();
        // The empty third argument means that there was no error. The query is passed while still
        // open, since level two writes its rows.
        TraceSqlDone(m_db.connectionName(), query.SQL(), {}, &query);
    }

    // The log's text; closes the log first so that everything is on disk.
    QString logText()
    {
        FreeTarnLogFile();
        QFile file(m_dir.filePath(u"trace.log"_s));
        // Read without text translation, which is why the expected strings contain "\r\n". A file
        // that cannot be opened gives an empty string, so a log that was never created reads as an
        // empty one.
        return file.open(QIODevice::ReadOnly) ? FromWin1251(file.readAll()) : QString();
    }

    const test::TempProgramDir m_dir;
    const test::TempSqliteDatabase m_db;
};

TEST_F(SqlTrace, LevelOneWritesTheStatementAndAFailuresError)
{
    GetTarnLogFile().SetLogLevel(1);
    traceQuery(u"select code from t where code = :code"_s, {{u"code"_s, u"b"_s}});
    // No SQL runs here: the failure is reported by hand, with an error text and no query.
    TraceSqlStart();
    TraceSqlDone(m_db.connectionName(), u"delete from missing_table"_s,
                 u"no such table: missing_table"_s, nullptr);
    TraceTransaction(m_db.connectionName(), TTraceTransaction::Commit);

    // Continuation lines ("^-^") are written with blanks in place of the time stamp.
    const QString text = logText();
    EXPECT_TRUE(text.contains(u"\t|  0\t|$3 select code from t where code = :code\r\n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"\t|X 0\t|$3 delete from missing_table\r\n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"\tERROR: no such table: missing_table\r\n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"\t|$3 Commit transaction\r\n"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"RESULT"_s)) << text.toStdString();
}

TEST_F(SqlTrace, LevelTwoAddsTheResultButNeverTheRowsOfTheUserTable)
{
    GetTarnLogFile().SetLogLevel(2);
    traceQuery(u"select code, amount from t order by code"_s);
    traceQuery(u"select code from t where code = 'none'"_s);
    // With a null query there is no result to read, which the log must tell apart from a query
    // without rows: <NOT ASSIGNED> against <EMPTY>.
    TraceSqlDone(m_db.connectionName(), u"update t set amount = 3"_s, {}, nullptr);
    traceQuery(u"select user_code, user_password from S_USERS where user_code = :user_code"_s,
               {{u"user_code"_s, u"admin"_s}});

    const QString text = logText();
    EXPECT_TRUE(text.contains(u"\tRESULT: a | <NULL>\r\nb | 2\r\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\tRESULT: <EMPTY>\r\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\tRESULT: <NOT ASSIGNED>\r\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\tRESULT: <HIDDEN>\r\n"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"pbkdf2"_s)) << text.toStdString();
}

// A stored file's body or a long text goes into the log as its kind and size, whatever the
// table; short values stay as they are. The log is readable by its owner alone.
TEST_F(SqlTrace, ContentsAreWrittenAsTheirSizeNeverTheirBytes)
{
    GetTarnLogFile().SetLogLevel(2);
    ASSERT_EQ(test::ExecSql(m_db.db(), u"create table stored (name varchar(20), body blob, "
                                       "note text)"_s),
              QString());
    // 20 characters repeated 20 times: the 400 characters expected in the log.
    const QString longNote = u"заметка MARKER-NOTE;"_s.repeated(20);
    // 17 bytes repeated 70000 times make the 1 190 000 bytes expected below. The other row's blob
    // of one byte shows that even a tiny one is given by size.
    const QByteArray body = QByteArray("file MARKER-BODY\n").repeated(70000);
    const QString insert = u"insert into stored values ('short', :body, :note), "
                           "('empty', x'00', 'кратко')"_s;
    QSqlQuery query(m_db.db());
    ASSERT_TRUE(query.prepare(insert));
    query.bindValue(u":body"_s, body);
    query.bindValue(u":note"_s, longNote);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    traceQuery(u"select name, body, note from stored order by name desc"_s);

    const QString text = logText();
    // The message is cut to 2000 characters because a leaked body would make the log over a
    // megabyte long.
    EXPECT_FALSE(text.contains(u"MARKER"_s)) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains(u"\tRESULT: short | <двоичные данные, 1 190 000 байт> | "
                              "<текст, 400 символов>\r\nempty | <двоичные данные, 1 байт> | "
                              "кратко\r\n"_s))
        << text.toStdString();
    // The user flags tell what the running user may do, so they are masked out; the comparison
    // then fails on any group, other or execute permission.
    EXPECT_EQ(QFile(m_dir.filePath(u"trace.log"_s)).permissions() &
                  ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// Values are bound: the trace has the statement with its parameter names, never the values.
TEST_F(SqlTrace, BoundValuesStayOutOfTheLog)
{
    GetTarnLogFile().SetLogLevel(2);
    // No row has this code, so the value could reach the log only as a parameter, not as part of
    // the result.
    traceQuery(u"select code from t where code = :secret_value"_s,
               {{u"secret_value"_s, u"Tr0ub4dor&3"_s}});
    const QString text = logText();
    EXPECT_TRUE(text.contains(u":secret_value"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Tr0ub4dor"_s)) << text.toStdString();
}

TEST_F(SqlTrace, WritesNothingAtLevelZeroOrForAConnectionThatIsNotTraced)
{
    // Two reasons for silence in turn: level zero on a bound connection, then level two on an
    // unbound one. The single check of the empty log at the end covers both.
    GetTarnLogFile().SetLogLevel(0);
    traceQuery(u"select code from t"_s);
    TraceTransaction(m_db.connectionName(), TTraceTransaction::Begin);
    GetTarnLogFile().SetLogLevel(2);
    UnbindSqlTrace(m_db.connectionName());
    traceQuery(u"select amount from t"_s);
    TraceTransaction(m_db.connectionName(), TTraceTransaction::Rollback);
    EXPECT_FALSE(SqlTraceTag(m_db.connectionName()).has_value());
    EXPECT_EQ(logText(), QString());
}

} // namespace tarn
