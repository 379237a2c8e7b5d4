// The wizard's move of 1,000,000 rows (500,000 documents and their 500,000 orders 170: dates,
// Cyrillic texts with quotes, tabs and backslashes, 18-digit decimals, nulls and empty texts)
// from a file database made from the schema into a PostgreSQL database, against PostgreSQL's
// own COPY of the same rows, prepared beforehand as COPY text (exported from the moved
// database), into a fresh database of the same schema, in one transaction as the move's is.
// The move is the whole run (clearing and creating the schema, the copy, the sequences, the
// indexes and constraints, the stored statements, the commit) less its row-for-row
// verification, which the COPY has no counterpart of: its time is printed beside. Each side
// runs three times, alternately; the fastest run of each counts. The move must verify and carry
// every row, or the benchmark fails. Prints both figures; fails when the move takes more than
// 1.5 times as long as the COPY.
//
// The server: the one TARN_TEST_PG names, or a throwaway cluster of scripts/pg_cluster started
// here and stopped at the end.

#include <migration/migration_run.h>
#include <migration/tests/migration_fixture.h>

#include <tests/bench/ratio_line.h>
#include <tests/support/build_paths.h>
#include <tests/support/test_databases.h>

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>

#include <cstdio>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDocuments = 500000; // and as many orders 170: 1,000,000 rows
constexpr double kLimit = 1.5;
constexpr int kRounds = 3;

// Stops the benchmark with what went wrong; main catches it, so the databases and the server
// are cleaned up on the way out.
[[noreturn]] void Fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// A cluster of scripts/pg_cluster for the length of the benchmark, unless TARN_TEST_PG names a
// server already.
class TBenchServer
{
public:
    TBenchServer()
    {
        if (!qEnvironmentVariableIsEmpty("TARN_TEST_PG"))
            return;
        // Under /tmp itself: as root the server runs as postgres, who must reach the folder.
        m_dir = u"/tmp/sorvel-bench-%1"_s.arg(QCoreApplication::applicationPid());
        const QString text = run(u"start"_s).trimmed();
        if (!text.startsWith(u"host="))
            Fail(u"scripts/pg_cluster did not start a server: "_s + text);
        qputenv("TARN_TEST_PG", text.toUtf8());
    }
    ~TBenchServer()
    {
        if (!m_dir.isEmpty())
            run(u"stop"_s);
    }
    Q_DISABLE_COPY_MOVE(TBenchServer)

private:
    QString run(const QString &command) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(tarn::test::SourcePath(u"scripts/pg_cluster"), {command, m_dir});
        process.waitForFinished(120000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString m_dir;
};

// Fills the file database's documents and order170 with kDocuments rows each, in one statement
// per table.
void fillSource(const QSqlDatabase &db)
{
    const QString rows =
        u"with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "_s.arg(
            kDocuments);
    const QString documents =
        rows + u"insert into documents (doc_id, doc_date, doc_type, doc_status, keep_status, "
               "doc_num, doc_read) select 1000000 + i * 3, "
               "case when i % 50 = 0 then null else datetime(1700000000 + i * 37, 'unixepoch') end, "
               "'ORDER' || (i % 200), case i % 3 when 0 then 'EDIT' when 1 then 'SENT' "
               "else 'ACCEPTED' end, case when i % 7 = 0 then '' else 'KEEP' end, "
               "'№ ' || i || '/Д', case when i % 2 = 0 then 'Y' else 'N' end from n"_s;
    const QString orders =
        rows + u"insert into order170 (doc_id, dep_acc_c, sec_c, cor_acc_c, cor_sec_c, con_code, "
               "base_on, pay_sum) select 1000000 + i * 3, 'СЧ' || (i % 9973), 'РАЗДЕЛ-' || (i % 17), "
               "case when i % 10 = 0 then null else 'КОР' || i end, '', 'Д' || (i % 1000), "
               "'Договор \"О''Нил\" №' || i || char(9) || 'от ' || (i % 28 + 1) || '.01' || "
               "char(10) || 'путь\\к\\файлу', "
               "case when i % 25 = 0 then null else "
               "printf('%d.%02d', (i * 7919) % 9999999999999999, i % 100) end from n"_s;
    for (const QString &sql : {documents, orders}) {
        const QString error = tarn::test::ExecSql(db, sql);
        if (!error.isEmpty())
            Fail(u"the file database: "_s + error);
    }
}

// A libpq connection of the benchmark's own to database.
PGconn *connectTo(const QString &database)
{
    const QString info = qEnvironmentVariable("TARN_TEST_PG") + u" dbname="_s + database;
    PGconn *conn = PQconnectdb(info.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        Fail(u"cannot connect to "_s + database + u": "_s + QString::fromUtf8(PQerrorMessage(conn)));
    return conn;
}

void exec(PGconn *conn, const char *sql)
{
    PGresult *result = PQexec(conn, sql);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(u"%1: %2"_s.arg(QString::fromUtf8(sql), QString::fromUtf8(PQerrorMessage(conn))));
    PQclear(result);
}

// The table's rows as COPY text, as the server writes them.
QByteArray copyOut(PGconn *conn, const char *table)
{
    const QByteArray sql = QByteArray("copy ") + table + " to stdout";
    PGresult *result = PQexec(conn, sql.constData());
    if (PQresultStatus(result) != PGRES_COPY_OUT)
        Fail(QString::fromUtf8(PQerrorMessage(conn)));
    PQclear(result);
    QByteArray text;
    char *line = nullptr;
    int size = 0;
    while ((size = PQgetCopyData(conn, &line, 0)) > 0) {
        text.append(line, size);
        PQfreemem(line);
    }
    while ((result = PQgetResult(conn)))
        PQclear(result);
    return text;
}

void copyIn(PGconn *conn, const char *table, const QByteArray &text)
{
    const QByteArray sql = QByteArray("copy ") + table + " from stdin";
    PGresult *result = PQexec(conn, sql.constData());
    if (PQresultStatus(result) != PGRES_COPY_IN)
        Fail(QString::fromUtf8(PQerrorMessage(conn)));
    PQclear(result);
    constexpr qsizetype kChunk = 1 << 20;
    for (qsizetype at = 0; at < text.size(); at += kChunk) {
        if (PQputCopyData(conn, text.constData() + at, int(qMin(kChunk, text.size() - at))) != 1)
            Fail(QString::fromUtf8(PQerrorMessage(conn)));
    }
    if (PQputCopyEnd(conn, nullptr) != 1)
        Fail(QString::fromUtf8(PQerrorMessage(conn)));
    while ((result = PQgetResult(conn))) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            Fail(QString::fromUtf8(PQerrorMessage(conn)));
        PQclear(result);
    }
}

struct TMoveTimes
{
    double total = 0;        // the whole run, ms
    double verification = 0; // of which the row-for-row comparison
};

TMoveTimes move(const QString &sourceFile, const tarn::TPgConnectionParams &target)
{
    tarn::TMigrationOptions options;
    options.sourceFile = sourceFile;
    options.target = target;
    QElapsedTimer clock;
    qint64 verifyStarted = 0, verifyEnded = 0;
    QStringList steps;
    options.onMoment = [&](const QString &moment, QSqlDatabase &) {
        if (!moment.startsWith(u"copy:"))
            steps.append(u"%1 %2"_s.arg(moment).arg(clock.nsecsElapsed() / 1e6, 0, 'f', 0));
        if (moment == u"copied")
            verifyStarted = clock.nsecsElapsed();
        else if (moment == u"verified")
            verifyEnded = clock.nsecsElapsed();
    };
    tarn::TMigrationRun run(options);
    clock.start();
    if (!run.Run())
        Fail(u"the move failed: "_s + run.ErrorText());
    const double total = clock.nsecsElapsed() / 1e6;
    // Where the time went: each moment of the run, in ms from its start.
    std::printf("  %s\n", qPrintable(steps.join(u", "_s)));
    return {total, (verifyEnded - verifyStarted) / 1e6};
}

} // namespace

static int run()
{
    TBenchServer server;
    tarn::test::TempSqliteDatabase source(tarn::test::TestCatalog::AsShipped);
    fillSource(source.db());
    const QString sourceFile = source.fileName();

    tarn::test::EmptyPgDatabase target;
    TMoveTimes best{1e300, 0};
    double copyBest = 1e300;
    QByteArray documentsText, ordersText;
    for (int round = 0; round < kRounds; ++round) {
        const TMoveTimes times = move(sourceFile, target.params());
        std::printf("move %d: %.1f ms, of which verification %.1f ms\n", round + 1, times.total,
                    times.verification);
        if (times.total - times.verification < best.total - best.verification)
            best = times;

        if (round == 0) {
            // The rows the move carried, as COPY text, checked by count.
            PGconn *moved = connectTo(target.name());
            documentsText = copyOut(moved, "documents");
            ordersText = copyOut(moved, "order170");
            PQfinish(moved);
            if (documentsText.count('\n') < kDocuments || ordersText.count('\n') != kDocuments)
                Fail(u"the moved database lacks rows"_s);
        }

        // A fresh database of the same schema: the moved one as its template, the two tables
        // emptied; their indexes stay, as the move's are made before its commit.
        const QString fresh = target.name() + u"_copy"_s;
        tarn::test::ExecOnPgServer(u"drop database if exists %1"_s.arg(fresh));
        const QString error = tarn::test::ExecOnPgServer(
            u"create database %1 template %2"_s.arg(fresh, target.name()));
        if (!error.isEmpty())
            Fail(error);
        PGconn *conn = connectTo(fresh);
        exec(conn, "truncate documents, order170");
        exec(conn, "vacuum documents");
        exec(conn, "vacuum order170");
        QElapsedTimer clock;
        clock.start();
        exec(conn, "begin");
        copyIn(conn, "documents", documentsText);
        copyIn(conn, "order170", ordersText);
        exec(conn, "commit");
        const double copyMs = clock.nsecsElapsed() / 1e6;
        PQfinish(conn);
        tarn::test::ExecOnPgServer(u"drop database if exists %1"_s.arg(fresh));
        std::printf("COPY %d: %.1f ms\n", round + 1, copyMs);
        copyBest = qMin(copyBest, copyMs);
    }

    const QByteArray measured =
        u"move (verification %1 ms more)"_s.arg(best.verification, 0, 'f', 1).toUtf8();
    return tarn::bench::PrintRatioLine("PostgreSQL COPY", copyBest, measured.constData(),
                                       best.total - best.verification, kLimit);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sorvel_move_bench: %s\n", e.what());
        return 1;
    }
}
