// Orders 16/2 and 16/3 from the agreements of a trading day in the exchange's database, read
// from a PostgreSQL database and from an ODBC source (the SQLite ODBC driver over a file), each
// reached through a connection file: which agreements are taken, the codes translated or kept
// with a warning, the settlement bank's BIC, the log, a second run, numbers, kopecks, a failure
// in the middle, and texts that look like SQL.

#include "doc_manager_fixture.h"

#include <documents/manager/rts_import.h>
#include <foundation/db/pg_connection_params.h>
#include <foundation/db/udl_file.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>

#include <tests/support/temp_program_dir.h>

#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The fixture stores this account and BIC as control values, and the exchange's bank B1 carries
// the same account. An agreement settled through B1 therefore gets the BIC; one through another
// account gets a warning and no BIC.
constexpr char16_t kBankCorr[] = u"30101810400000000225";
constexpr char16_t kBankBic[] = u"044525225";

// One agreement row of the exchange; what a case does not set is a taken agreement.
struct TAgr
{
    QString Num;
    // The exchange's own codes, which the import translates through the rts_code columns of
    // persons and securities. RTS_OWN stands for our own side, so by default we are the seller.
    QString Seller = u"RTS_OWN"_s;
    QString Buyer = u"RTS_BUY"_s;
    QString Issue = u"RTS_SEC"_s;
    // Held as text so that the kopecks reach the numeric column without passing through a binary
    // fraction.
    QString Price = u"1500.55"_s;
    qint64 Units = 10;
    // The import takes an agreement only with this status and with settlement type 2; the tests
    // change one at a time to see it passed over.
    qint64 Status = 132120707;
    int SetType = 2;
    QString Registrar = u"ЖВТ"_s;
    // Payment and delivery must fall on the same day for the agreement to be taken, so a case that
    // moves one date has to move the other or expect no order.
    QString PayDate = u"2024-03-05 00:00:00"_s;
    QString DeliveryDate = u"2024-03-05 00:00:00"_s;
    QString SellerBank = u"B1"_s;
    QString BuyerBank = u"B1"_s;
    QString Basis1 = u"SRG"_s;
    QString Basis2 = u"BRG"_s;
    QString Currency = u"RUB"_s;
};

enum class TSourceKind { Postgres, Odbc };

// The exchange's database with its tables agr and bank, and a connection file that names it.
class TRtsSource
{
public:
    // Builds the database, writes the connection file and creates the two tables, so that a
    // finished object is ready for Add and Udl. A failing statement throws, which ends the test
    // instead of letting it run on a half-made source.
    explicit TRtsSource(TSourceKind kind)
        : m_kind(kind)
    {
        QSqlDatabase db;
        if (kind == TSourceKind::Postgres) {
            // The database is created without any scripts of its own and belongs to m_pg, so it
            // lives as long as this object.
            m_pg.emplace(QList<TSchemaScript>{}, test::TestCatalog::AsShipped);
            db = m_pg->db();
            // A port that is not positive is passed as no port at all rather than as a number.
            UDLFileFromPgConnectionParams({db.hostName(), db.port() > 0 ? std::optional(db.port())
                                                                        : std::nullopt,
                                           db.databaseName(), db.userName(), db.password(),
                                           false})
                .SaveToFile(Udl());
        } else {
            m_file = m_home.filePath(u"rts.db"_s);
            m_sqlite = u"rts-source-sqlite"_s;
            // The test writes its rows through Qt's SQLite driver, while the import reads the same
            // file through ODBC. The connection has a name of its own, so it does not replace the
            // default one; the destructor and db() find it by that name.
            db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_sqlite);
            db.setDatabaseName(m_file);
            if (!db.open())
                throw std::runtime_error("source not opened");
            TUDLFile::FromItems({u"Provider=MSDASQL.1"_s,
                                 u"Extended Properties=\"DRIVER=SQLite3;Database="_s + m_file +
                                     u"\""_s})
                .SaveToFile(Udl());
        }
        const QString time = kind == TSourceKind::Postgres ? u"timestamp"_s : u"timestamp"_s;
        exec(db, u"create table bank (code varchar(10), cor_acc varchar(20))"_s);
        // The widths limit what a case can store: party and issue codes hold 12 characters and the
        // two basis columns 20. That is why the test with SQL text cuts it to those lengths.
        exec(db, u"create table agr (agrnum varchar(30), sparnm_c varchar(12), bparnm_c "
                 "varchar(12), baccnb varchar(35), saccnb varchar(35), dealpr numeric(18, 2), "
                 "paycur varchar(3), srgagr varchar(20), brgagr varchar(20), issuec varchar(12), "
                 "unitsn integer, srgacc varchar(40), brgacc varchar(40), settyp integer, "
                 "regist_n varchar(10), paydat_d "_s +
                     time + u", deldat_d "_s + time + u", status integer, agrtime "_s + time +
                     u", bbankn_c varchar(10), sbankn_c varchar(10))"_s);
        QSqlQuery bank(db);
        bank.prepare(u"insert into bank (code, cor_acc) values (?, ?)"_s);
        // B2 exists but has an account other than the configured one. Together with a code missing
        // from the table it gives two different ways for a bank to be wrong.
        for (const auto &[code, account] :
             {std::pair(u"B1"_s, QString::fromUtf16(kBankCorr)),
              std::pair(u"B2"_s, u"30101810000000000999"_s)}) {
            bank.addBindValue(code);
            bank.addBindValue(account);
            if (!bank.exec())
                throw std::runtime_error(bank.lastError().text().toStdString());
        }
    }
    ~TRtsSource()
    {
        // The name is empty for a PostgreSQL source, which has no such connection. Passing false
        // avoids reopening the database just to close it, and the temporary handle is gone before
        // removeDatabase, which needs the connection unused. All this happens before m_home is
        // destroyed, so the file is closed when its folder goes.
        if (!m_sqlite.isEmpty()) {
            QSqlDatabase::database(m_sqlite, false).close();
            QSqlDatabase::removeDatabase(m_sqlite);
        }
    }
    Q_DISABLE_COPY_MOVE(TRtsSource)

    QString Udl() const { return m_home.filePath(u"rts.udl"_s); }

    // Adds one agreement concluded on the given day. The accounts are fixed for every row; the
    // rest comes from the structure.
    void Add(const TAgr &a, const QString &day = u"2024-03-05 00:00:00"_s)
    {
        QSqlQuery query(db());
        // The account texts join an account and its section with "/ ", which the import has to
        // take apart. The second section is 19 characters long, two more than the order keeps.
        query.prepare(u"insert into agr (agrnum, sparnm_c, bparnm_c, baccnb, saccnb, dealpr, "
                      "paycur, srgagr, brgagr, issuec, unitsn, srgacc, brgacc, settyp, "
                      "regist_n, paydat_d, deldat_d, status, agrtime, bbankn_c, sbankn_c) values "
                      "(?, ?, ?, '40702810900000000001', '40702810900000000002', ?, ?, ?, ?, ?, "
                      "?, 'MS1234567891/ 10000000000000001', 'MS9876543214/ 2000000000000000299', "
                      "?, ?, ?, ?, ?, ?, ?, ?)"_s);
        // The placeholders are positional, so this list must keep the order of the question marks
        // above; the columns filled with literals have no entry here.
        for (const QVariant &value :
             {QVariant(a.Num), QVariant(a.Seller), QVariant(a.Buyer), QVariant(a.Price),
              QVariant(a.Currency), QVariant(a.Basis1), QVariant(a.Basis2), QVariant(a.Issue),
              QVariant(a.Units), QVariant(a.SetType), QVariant(a.Registrar),
              timestamp(a.PayDate), timestamp(a.DeliveryDate), QVariant(a.Status),
              timestamp(day), QVariant(a.SellerBank), QVariant(a.BuyerBank)})
            query.addBindValue(value);
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
    }

private:
    // m_pg holds a value only for a PostgreSQL source, so it also tells which connection to use.
    QSqlDatabase db() const { return m_pg ? m_pg->db() : QSqlDatabase::database(m_sqlite); }
    // A time as each source keeps it: a timestamp on the server, its text in the file.
    QVariant timestamp(const QString &text) const
    {
        // An empty text becomes a typed null, which is how a case leaves a date out.
        if (text.isEmpty())
            return QVariant(QMetaType::fromType<QString>());
        if (m_kind == TSourceKind::Odbc)
            return text;
        return QDateTime::fromString(text, u"yyyy-MM-dd hh:mm:ss"_s);
    }
    static void exec(const QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery query(db);
        if (!query.exec(sql))
            throw std::runtime_error(QString(sql + u": "_s + query.lastError().text()).toStdString());
    }

    TSourceKind m_kind;
    // Declared before m_pg and so destroyed after it: the folder with the connection file outlasts
    // the server database.
    test::TempProgramDir m_home;
    std::optional<test::PgTestDatabase> m_pg;
    QString m_file;
    QString m_sqlite;
};

} // namespace

// Runs the import into the fixture's documents database, with the parties, security, bank settings
// and number counter it relies on. The test parameter chooses the kind of that database; the kind
// of the exchange's source is a separate choice, made by a loop inside each test.
class RtsImport : public test::DocManagerTest
{
protected:
    void SetUp() override
    {
        DocManagerTest::SetUp();
        if (!m_ready)
            return;
        // Our own depositor code. A seller that translates to it makes the order 16/2; any other
        // seller, known or not, makes it 16/3.
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        SetControlVar(u"SYS"_s, u"RTS_BANK_CORR_ACC"_s, QString::fromUtf16(kBankCorr));
        SetControlVar(u"SYS"_s, u"RTS_BANK_BIC"_s, QString::fromUtf16(kBankBic));
        // The two types of order the import makes; the second test switches 16/3 off to provoke a
        // failure.
        Descriptor(u"16/2"_s);
        Descriptor(u"16/3"_s);
        // The counter stands at 41, so the first order made takes 42. The date is computed from
        // the current year, which keeps the row from ageing as the test is run in later years.
        Exec(u"insert into s_counters (counter_id, counter_value, counter_date, period) "
             "values ('ORDER_NUM', 41, :start, '3')"_s,
             {{u"start"_s, QVariant(QDate(QDate::currentDate().year(), 1, 1).toString(
                                        Qt::ISODate) +
                                    u" 00:00:00"_s)}});
        // Three exchange codes have a depositor behind them. RTS_XXX and RTS_YYY are left out on
        // purpose, for the case of codes that cannot be translated.
        Exec(u"insert into persons (person_code, short_name, rts_code) values "
             "('DEP000000001', 'Мы', 'RTS_OWN'), ('DEP000000002', 'Покупатель', 'RTS_BUY'), "
             "('DEP000000003', 'Продавец', 'RTS_SELL')"_s);
        Exec(u"insert into securities (security_c, short_name, rts_code) values "
             "('RU0001', 'Акция', 'RTS_SEC')"_s);
    }
    void TearDown() override
    {
        // The counter list is shared state outside the fixture, so it is dropped here, before the
        // base class takes down what the test used.
        FreeCounterList();
        DocManagerTest::TearDown();
    }

    // The sources to run a case on: the ODBC one always, the server one when there is a server.
    static QList<TSourceKind> Sources()
    {
        // SkipReason is empty when a server can be used. Without one the tests still run on the
        // ODBC source instead of being skipped.
        QList<TSourceKind> kinds{TSourceKind::Odbc};
        if (test::PgTestDatabase::SkipReason().isEmpty())
            kinds << TSourceKind::Postgres;
        return kinds;
    }

    // Runs one import and returns the ids of the orders made, in the order they were made. The log
    // is emptied first, so after the call it holds the lines of this run only, also when the
    // import throws.
    QList<int> Import(const TRtsSource &source, QStringList &log,
                      const QDate &day = QDate(2024, 3, 5))
    {
        log.clear();
        // The connection lives until the function returns or throws, which covers the whole
        // import; the next call opens a new one.
        const TRtsConnection connection(source.Udl());
        // The two callbacks clear the log and add a line to it. They hold a reference to the
        // caller's list, so the lines written before an exception remain readable.
        return ImportAgreementsFromRTS(connection.Name(), day,
                                       {[&log] { log.clear(); },
                                        [&log](const QString &line) { log << line; }});
    }
    // Reads one column of the order as trimmed text, so blank padding does not disturb the
    // comparisons. A null reads as an empty string.
    QString Order(int docId, const QString &column) const
    {
        // The column is a constant of the test.
        return Value(u"select "_s + column + u" from order170 where doc_id = :d"_s,
                     {{u"d"_s, docId}})
            .toString()
            .trimmed();
    }
    QString Orders(int docId, const QString &column) const
    {
        return Value(u"select "_s + column + u" from orders where doc_id = :d"_s,
                     {{u"d"_s, docId}})
            .toString()
            .trimmed();
    }
    // Joins the order to its descriptor, since the type code is kept there and not on the order.
    QString TypeOf(int docId) const
    {
        return Value(u"select od.order_type_id from orders o, order_descriptors od where "
                     "o.order_desc_id = od.order_desc_id and o.doc_id = :d"_s,
                     {{u"d"_s, docId}})
            .toString();
    }
    int OrderCount() const { return Value(u"select count(*) from orders"_s).toInt(); }
    // Clears what an earlier pass has made, because the source kinds take turns on one documents
    // database and leftover deal numbers would make the import skip every agreement. The tables
    // with details go first and documents last, so that no row is deleted while another still
    // refers to it.
    void EmptyOrders()
    {
        for (const QString &table : {u"order_sec"_s, u"order170"_s, u"orders"_s,
                                     u"s_change_log"_s, u"documents"_s})
            Exec(u"delete from "_s + table);
    }
};

// A table of agreements: the ones taken become orders with exactly these log lines; the others
// pass without a word.
TEST_P(RtsImport, TakesTheAgreementsOfTheDayWithTheirWarnings)
{
    for (const TSourceKind kind : Sources()) {
        SCOPED_TRACE(kind == TSourceKind::Odbc ? "ODBC" : "PostgreSQL");
        EmptyOrders();
        TRtsSource source(kind);
        TAgr own{u"A-000000000000001"_s};
        TAgr bought{u"B-2"_s, u"RTS_SELL"_s, u"RTS_OWN"_s};
        // No code of this agreement can be translated, and its banks fail in both ways: one has a
        // wrong account, the other is not in the bank table. It must still become an order.
        TAgr unknown{u"C-3"_s, u"RTS_XXX"_s, u"RTS_YYY"_s, u"RTS_ZZZ"_s};
        unknown.SellerBank = u"B2"_s;
        unknown.BuyerBank = u"NONE"_s;
        // From here on each agreement differs from a taken one in a single field, so an unexpected
        // order points at the one condition that let it through.
        TAgr otherStatus{u"D-4"_s};
        otherStatus.Status = 1;
        TAgr otherSettlement{u"E-5"_s};
        otherSettlement.SetType = 1;
        TAgr otherRegistrar{u"F-6"_s};
        otherRegistrar.Registrar = u"XYZ"_s;
        TAgr apartDays{u"G-7"_s};
        apartDays.DeliveryDate = u"2024-03-06 00:00:00"_s;
        TAgr noPayDate{u"H-8"_s};
        noPayDate.PayDate.clear();
        for (const TAgr &a : {own, bought, unknown, otherStatus, otherSettlement, otherRegistrar,
                              apartDays, noPayDate})
            source.Add(a);
        source.Add(TAgr{u"I-9"_s}, u"2024-03-04 00:00:00"_s); // another day

        QStringList log;
        // The ids follow the order in which the agreements were added, which the checks by index
        // below depend on.
        const QList<int> made = Import(source, log);
        // Stops the test before made[0] to made[2] are read from a shorter list.
        ASSERT_EQ(made.size(), 3);
        // The whole list is compared, so order counts as well: the warnings of an agreement come
        // before the line that says it was loaded.
        EXPECT_EQ(log, (QStringList{
                           u"Договор № A-000000000000001 загружен."_s,
                           u"Договор № B-2 загружен."_s,
                           u"[Предупреждение] В договоре № C-3 не найден код продавца в "
                           "кодировке ЖВТ."_s,
                           u"[Предупреждение] В договоре № C-3 не найден код покупателя в "
                           "кодировке ЖВТ."_s,
                           u"[Предупреждение] В договоре № C-3 не найден код бумаги в "
                           "кодировке ЖВТ."_s,
                           u"[Предупреждение] Договор № C-3 содержит неверный Коррсчет банка "
                           "отправителя."_s,
                           u"[Предупреждение] Договор № C-3 содержит неверный Коррсчет банка "
                           "получателя."_s,
                           u"Договор № C-3 загружен."_s}));
        EXPECT_EQ(OrderCount(), 3);

        // Ours to sell: 16/2 with the last 13 characters of the number, kopecks kept.
        EXPECT_EQ(TypeOf(made[0]), u"16/2"_s);
        EXPECT_EQ(Order(made[0], u"deal_num"_s), u"RTS0000000000001"_s);
        // Compared as text, so a sum that was rounded or had passed through a float would show.
        EXPECT_EQ(Order(made[0], u"pay_sum"_s), u"1500.55"_s);
        EXPECT_EQ(Order(made[0], u"deponent1"_s), u"DEP000000001"_s);
        EXPECT_EQ(Order(made[0], u"deponent2"_s), u"DEP000000002"_s);
        EXPECT_EQ(Order(made[0], u"con_code"_s), u"DEP000000002"_s);
        // The two basis texts are joined without a separator, SRG and BRG giving SRGBRG.
        EXPECT_EQ(Order(made[0], u"base_on"_s), u"SRGBRG"_s);
        // The account is the part before the slash and the section the part after it, without the
        // blank. The other side's section, 2000000000000000299, is cut to its first 17 characters.
        EXPECT_EQ(Order(made[0], u"dep_acc_c"_s), u"MS1234567891"_s);
        EXPECT_EQ(Order(made[0], u"sec_c"_s), u"10000000000000001"_s);
        EXPECT_EQ(Order(made[0], u"cor_sec_c"_s), u"20000000000000002"_s);
        EXPECT_EQ(Order(made[0], u"sen_bic"_s), QString::fromUtf16(kBankBic));
        EXPECT_EQ(Order(made[0], u"rec_bic"_s), QString::fromUtf16(kBankBic));
        EXPECT_EQ(Order(made[0], u"sen_acc"_s), u"40702810900000000001"_s);
        EXPECT_EQ(Orders(made[0], u"contrag_c"_s), u"DEP000000001"_s);
        EXPECT_EQ(Value(u"select sec_code from order_sec where doc_id = :d"_s,
                        {{u"d"_s, made[0]}})
                      .toString(),
                  u"RU0001"_s);
        EXPECT_EQ(Value(u"select quantity from order_sec where doc_id = :d"_s,
                        {{u"d"_s, made[0]}})
                      .toInt(),
                  10);
        // Another's sale: 16/3, the seller's code as counterparty and first depositor.
        EXPECT_EQ(TypeOf(made[1]), u"16/3"_s);
        // A number shorter than 13 characters is kept whole after the RTS prefix: B-2 becomes
        // RTSB-2.
        EXPECT_EQ(Order(made[1], u"deal_num"_s), u"RTSB-2"_s);
        EXPECT_EQ(Orders(made[1], u"contrag_c"_s), u"DEP000000003"_s);
        // We are the buyer here, yet the first depositor is still our own code and the other party
        // comes second.
        EXPECT_EQ(Order(made[1], u"deponent1"_s), u"DEP000000001"_s);
        EXPECT_EQ(Order(made[1], u"deponent2"_s), u"DEP000000003"_s);
        // Unknown codes kept as the exchange has them; wrong accounts leave the BICs empty.
        EXPECT_EQ(TypeOf(made[2]), u"16/3"_s);
        EXPECT_EQ(Orders(made[2], u"contrag_c"_s), u"RTS_XXX"_s);
        EXPECT_EQ(Order(made[2], u"con_code"_s), u"RTS_YYY"_s);
        // With neither party known, no side is ours, so the seller's code stands first and the
        // buyer's second, both untranslated.
        EXPECT_EQ(Order(made[2], u"deponent1"_s), u"RTS_XXX"_s);
        EXPECT_EQ(Order(made[2], u"deponent2"_s), u"RTS_YYY"_s);
        EXPECT_EQ(Order(made[2], u"sen_bic"_s), QString());
        EXPECT_EQ(Order(made[2], u"rec_bic"_s), QString());
        EXPECT_EQ(Value(u"select sec_code from order_sec where doc_id = :d"_s,
                        {{u"d"_s, made[2]}})
                      .toString(),
                  u"RTS_ZZZ"_s);

        // The second run makes nothing and names each agreement.
        EXPECT_TRUE(Import(source, log).isEmpty());
        EXPECT_EQ(log, (QStringList{u"[Предупреждение] Поручение на основе договора с номером "
                                    "A-000000000000001 уже существует. Договор пропущен."_s,
                                    u"[Предупреждение] Поручение на основе договора с номером "
                                    "B-2 уже существует. Договор пропущен."_s,
                                    u"[Предупреждение] Поручение на основе договора с номером "
                                    "C-3 уже существует. Договор пропущен."_s}));
        EXPECT_EQ(OrderCount(), 3);
        // A day without agreements says so.
        EXPECT_TRUE(Import(source, log, QDate(2024, 3, 7)).isEmpty());
        EXPECT_EQ(log, QStringList{u"[Предупреждение] Нет договоров для переноса."_s});
    }
}

// Quotes and statements in every field of the exchange are stored as text; a failure at the
// third agreement keeps the first two and gives its number back.
TEST_P(RtsImport, StoresTextsAsTheyAreAndKeepsWhatWasLoadedBeforeAFailure)
{
    // Cut to 12 characters it reads x'); drop ta and to 20 it reads x'); drop table orde. Either
    // would break a statement that was built by joining texts.
    const QString sql = u"x'); drop table orders; --"_s;
    for (const TSourceKind kind : Sources()) {
        SCOPED_TRACE(kind == TSourceKind::Odbc ? "ODBC" : "PostgreSQL");
        EmptyOrders();
        // The previous pass of the loop left 16/3 inactive; without this the state of one source
        // kind would carry over to the next.
        Exec(u"update order_descriptors set isactive = 'Y'"_s);
        TRtsSource source(kind);
        // The fields are given by position: number, seller, buyer, issue. The seller stays ours,
        // so the order is a 16/2 and is not touched by the inactive descriptor.
        TAgr quoted{u"Q'1"_s, u"RTS_OWN"_s, sql.left(12), u"'; --"_s};
        quoted.Basis1 = u"a'b"_s;
        quoted.Basis2 = sql.left(20);
        quoted.Currency = u"R'B"_s;
        source.Add(quoted);
        source.Add(TAgr{u"OK-2"_s});
        // Another's sale: an order 16/3, whose descriptor is made inactive below.
        source.Add(TAgr{u"BAD-3"_s, u"RTS_SELL"_s});
        // Stands behind the failing agreement and would be fit to load; the count of two shows
        // that the import stops at the failure.
        source.Add(TAgr{u"NEVER-4"_s});
        Exec(u"update order_descriptors set isactive = 'N' where order_type_id = '16/3'"_s);

        QStringList log;
        // The exception has to leave the import. Each order is kept on its own, so the two loaded
        // before it must still be there.
        EXPECT_THROW(Import(source, log), Exception);
        EXPECT_EQ(OrderCount(), 2);
        // The quote belongs to the stored number, and this query binds it for the same reason the
        // import must.
        const int first = Value(u"select doc_id from order170 where deal_num = :n"_s,
                                {{u"n"_s, u"RTSQ'1"_s}})
                              .toInt();
        ASSERT_GT(first, 0);
        EXPECT_EQ(Order(first, u"con_code"_s), sql.left(12));
        EXPECT_EQ(Order(first, u"deponent2"_s), sql.left(12));
        EXPECT_EQ(Order(first, u"base_on"_s), u"a'b"_s + sql.left(20));
        EXPECT_EQ(Order(first, u"pay_curr"_s), u"R'B"_s);
        // Neither this code nor the buyer's is known, so both are stored as they came, quotes
        // included.
        EXPECT_EQ(Value(u"select sec_code from order_sec where doc_id = :d"_s, {{u"d"_s, first}})
                      .toString(),
                  u"'; --"_s);
        // The last line is the second agreement's success; the failure itself is reported by the
        // exception and not by the log.
        EXPECT_EQ(log.last(), u"Договор № OK-2 загружен."_s);
        // The failed agreement's number (44 after 42 and 43) was given back.
        EXPECT_EQ(GetCounterList({}).NextValue(u"ORDER_NUM"_s), u"44"_s);
        // The check above has used up a number, so the counter is set back to 41. Dropping the
        // list makes the next pass start from the stored value, and its failing agreement takes 44
        // again.
        Exec(u"update s_counters set counter_value = 41 where counter_id = 'ORDER_NUM'"_s);
        FreeCounterList();
    }
}

// These are the kinds of the documents database. With the loop over the sources, each test covers
// up to four combinations of target and source.
INSTANTIATE_TEST_SUITE_P(BothKinds, RtsImport,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
