// Tables exchanged with independent implementations: what we write is read by dbfread, what
// python's dbf module writes is read by us.

#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>

#include <tests/support/qt_printers.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Lets failures print the values dbfread saw.
static void PrintTo(const QJsonArray &value, std::ostream *os)
{
    *os << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}

namespace tarn {

// The system interpreter carries the Debian packages; a python3 earlier on PATH (a virtual
// environment) may not.
static QString interopPython()
{
    // The lambda runs once, on first use, so the interpreters are probed a single time however
    // many scripts the tests run.
    static const QString python = [] {
        for (const QString &candidate : {u"/usr/bin/python3"_s, u"python3"_s}) {
            QProcess probe;
            // A candidate is accepted only when it can import both modules; an interpreter that
            // merely starts is passed over.
            probe.start(candidate, {u"-c"_s, u"import dbf, dbfread"_s});
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return candidate;
        }
        // An empty path stands for no usable interpreter, and interopRun turns it into a test
        // failure.
        return QString();
    }();
    return python;
}

// Runs a python script with arguments; the standard output, or a test failure.
static QByteArray interopRun(const char *script, const QStringList &args)
{
    const QString python = interopPython();
    if (python.isEmpty()) {
        ADD_FAILURE()
            << "no python3 with the dbf and dbfread modules (python3-dbf, python3-dbfread)";
        return {};
    }
    QProcess process;
    // With -c the script itself takes sys.argv[0], so the arguments given here start at
    // sys.argv[1].
    process.start(python, QStringList{u"-c"_s, QString::fromUtf8(script)} + args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "python failed: " << process.readAllStandardError().toStdString();
        // The failure is already recorded, so callers may go on: an empty output parses to an
        // empty JSON object, and their comparisons fail without a crash.
        return {};
    }
    return process.readAllStandardOutput();
}

// Prints the table as dbfread sees it: encoding, fields, live and deleted records.
static constexpr char kDbfreadDump[] = R"(
import dbfread, json, sys, datetime
t = dbfread.DBF(sys.argv[1])
def row(r):
    return [v.isoformat() if isinstance(v, datetime.date) else v for v in r.values()]
print(json.dumps({
    'encoding': t.encoding,
    'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
    'records': [row(r) for r in t],
    'deleted': [row(r) for r in t.deleted],
}))
)";

// One record to write and to expect back, its members in the order of the table's columns. The
// QVariant members are left invalid for a null, which a plain number or bool could not tell from 0
// or false.
struct TInteropRow
{
    QString Name;
    QVariant Qty;  // N(12,2)
    QVariant Cnt;  // N(6,0)
    QVariant Rate; // F(18,4)
    QDate Born;
    QVariant Ok;
    QString Note;
    bool Deleted = false;
};

// The records cover an ordinary row, a deleted one between live ones, a row of nulls, and values
// near the limits: 999999 fills all six places of CNT and -0.0125 needs all four decimals of RATE.
static QList<TInteropRow> interopRows()
{
    // Ten lines of 32 characters and thirty of 33 make 1310, at one byte each in both code pages,
    // so this memo runs over several 512-byte blocks.
    QString longNote;
    for (int i = 0; i < 40; ++i)
        longNote += u"Строка примечания №%1 - длинная\r\n"_s.arg(i);
    // 510 bytes and the two end bytes fill one memo block exactly.
    const QString blockNote = QString(510, u'Ж');
    return {
        {u"Иванов Пётр Ёлкин"_s, 1234.56, 42, -0.0125, QDate(2024, 2, 29), true, longNote, false},
        {u"Удалённая запись"_s, -7.5, -3, 0.0, QDate(1999, 12, 31), false, u"коротко"_s, true},
        {QString(), {}, {}, {}, QDate(), {}, QString(), false},
        {u"Sidorov & Co"_s, 0.01, 999999, 12345678.9, QDate(1900, 1, 1), false, blockNote, false},
    };
}

// Builds the array that the dump script prints for the row, so the order must match the columns.
// An empty memo is expected as null, while an empty NAME stays an empty string.
static QJsonArray interopExpectedJson(const TInteropRow &row)
{
    // Every number is compared as a double, whole ones included, because JSON has a single number
    // type.
    const auto number = [](const QVariant &v) {
        return v.isValid() ? QJsonValue(v.toDouble()) : QJsonValue(QJsonValue::Null);
    };
    return {row.Name,
            number(row.Qty),
            number(row.Cnt),
            number(row.Rate),
            row.Born.isValid() ? QJsonValue(row.Born.toString(Qt::ISODate)) : QJsonValue(),
            row.Ok.isValid() ? QJsonValue(row.Ok.toBool()) : QJsonValue(),
            row.Note.isEmpty() ? QJsonValue() : QJsonValue(row.Note)};
}

class DbfInteropWrite : public ::testing::TestWithParam<TDbfCodePage>
{
};

// Writes the rows, has dbfread dump the file as JSON and compares encoding, field definitions and
// records. The rows come from the same function for writing and for expecting, so the two cannot
// drift apart.
TEST_P(DbfInteropWrite, DbfreadReadsWhatWeWrite)
{
    const TDbfCodePage codePage = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"export.dbf"_s);
    const QList<TDbfFieldDef> fields = {{u"NAME"_s, 'C', 24, 0}, {u"QTY"_s, 'N', 12, 2},
                                        {u"CNT"_s, 'N', 6, 0},   {u"RATE"_s, 'F', 18, 4},
                                        {u"BORN"_s, 'D', 8, 0},  {u"OK"_s, 'L', 1, 0},
                                        {u"NOTE"_s, 'M', 10, 0}};
    {
        TDbfWriter writer(path, fields, codePage);
        for (const TInteropRow &row : interopRows()) {
            writer.Append();
            // The column is declared as NAME, so this also checks that a lookup by name ignores
            // case; the others are set by index.
            writer.SetValue(u"name"_s, row.Name);
            writer.SetValue(1, row.Qty);
            writer.SetValue(2, row.Cnt);
            writer.SetValue(3, row.Rate);
            writer.SetValue(4, row.Born);
            writer.SetValue(5, row.Ok);
            writer.SetValue(6, row.Note);
            // The mark belongs to the record being built, so it is set before Post.
            writer.SetDeleted(row.Deleted);
            writer.Post();
        }
        // The file must be complete before the other process opens it.
        writer.Close();
    }

    const QJsonObject seen = QJsonDocument::fromJson(interopRun(kDbfreadDump, {path})).object();
    // The script names no encoding, so dbfread takes it from the language driver byte in the
    // header we wrote.
    EXPECT_EQ(seen.value(u"encoding"_s).toString(),
              codePage == TDbfCodePage::Cp866 ? u"cp866"_s : u"cp1251"_s);
    QJsonArray expectedFields;
    for (const TDbfFieldDef &def : fields)
        expectedFields.append(
            QJsonArray{def.Name, QString(QLatin1Char(def.Type)), def.Width, def.Decimals});
    EXPECT_EQ(seen.value(u"fields"_s).toArray(), expectedFields);
    QJsonArray live;
    QJsonArray deleted;
    // dbfread lists live and deleted records separately, so the expected rows are split likewise,
    // each list keeping the order of writing.
    for (const TInteropRow &row : interopRows())
        (row.Deleted ? deleted : live).append(interopExpectedJson(row));
    EXPECT_EQ(seen.value(u"records"_s).toArray(), live);
    EXPECT_EQ(seen.value(u"deleted"_s).toArray(), deleted);
}

INSTANTIATE_TEST_SUITE_P(CodePages, DbfInteropWrite,
                         ::testing::Values(TDbfCodePage::Windows1251, TDbfCodePage::Cp866),
                         [](const ::testing::TestParamInfo<TDbfCodePage> &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names.
                             return info.param == TDbfCodePage::Cp866 ? "Cp866" : "Windows1251";
                         });

// Writes a dBASE III table with a memo file through python's dbf module.
static constexpr char kPythonDbfWrite[] = R"(
import dbf, sys, datetime
t = dbf.Table(sys.argv[1], 'NAME C(20); QTY N(10,2); CNT N(5,0); BORN D; OK L; NOTE M',
              codepage=sys.argv[2], dbf_type='db3')
t.open(mode=dbf.READ_WRITE)
t.append(('Петров Ёж', 12.5, 7, datetime.date(2024, 2, 29), True, 'Памятка\r\nвторая строка' * 40))
t.append(('Удалить', -3.25, -1, None, False, 'x'))
t.append(('', None, None, None, None, None))
dbf.delete(t[1])
t.close()
)";

// One table for the python module to write, with what our reader must find in its header.
struct TInteropPeerCase
{
    const char *pythonCodePage;
    QString fileName;
    // Empty leaves the memo file under the name python gave it.
    QString memoRenamedTo; // tests the memo lookup without regard to case
    quint8 languageDriver;
    TDbfCodePage codePage;
};

// The table of kPythonDbfWrite in dir; answers its path.
static QString interopPeerTable(const QTemporaryDir &dir, const TInteropPeerCase &c)
{
    const QString path = dir.filePath(c.fileName);
    // The script prints nothing, so the output is ignored; interopRun itself records a failure.
    interopRun(kPythonDbfWrite, {path, QString::fromLatin1(c.pythonCodePage)});
    if (!c.memoRenamedTo.isEmpty()) {
        const QStringList memos = QDir(dir.path()).entryList({u"*.DBT"_s}, QDir::Files);
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_EQ(memos.size(), 1);
        if (!memos.isEmpty()) {
            EXPECT_TRUE(QFile::rename(dir.filePath(memos.first()), dir.filePath(c.memoRenamedTo)));
        }
    }
    return path;
}

// Checks the three records in file order: a full one, a deleted one with a null date, and one of
// nulls.
TEST(DbfInteropRead, WeReadWhatPythonDbfWrites)
{
    const TInteropPeerCase cases[] = {
        {"cp1251", u"orders.dbf"_s, QString(), 0xC9, TDbfCodePage::Windows1251},
        {"cp866", u"ORDERS.DBF"_s, u"orders.dbt"_s, 0x26, TDbfCodePage::Cp866},
    };
    for (const TInteropPeerCase &c : cases) {
        SCOPED_TRACE(c.pythonCodePage);
        // A fresh directory for each case leaves exactly one memo file for the rename to find.
        QTemporaryDir dir;
        const QString path = interopPeerTable(dir, c);
        TDbfReader reader(path);
        EXPECT_EQ(reader.LanguageDriver(), c.languageDriver);
        EXPECT_EQ(reader.CodePage(), c.codePage);
        // The count includes the deleted record. ASSERT ends the test here, as the checks below
        // step through these three records.
        ASSERT_EQ(reader.RecordCount(), 3);
        EXPECT_EQ(reader.Fields().at(1), (TDbfFieldDef{u"QTY"_s, 'N', 10, 2}));

        ASSERT_TRUE(reader.Next());
        EXPECT_FALSE(reader.IsDeleted());
        EXPECT_EQ(reader.Value(u"name"_s), QVariant(u"Петров Ёж"_s));
        EXPECT_EQ(reader.Value(u"QTY"_s), QVariant(12.5));
        // The stored text keeps both decimals, where the value above is simply 12.5.
        EXPECT_EQ(reader.NumberText(1), u"12.50"_s);
        // A numeric column without decimals reads as qint64, whereas QTY with two decimals reads
        // as double.
        EXPECT_EQ(reader.Value(u"CNT"_s), QVariant(qint64(7)));
        EXPECT_EQ(reader.Value(u"BORN"_s), QVariant(QDate(2024, 2, 29)));
        EXPECT_EQ(reader.Value(u"OK"_s), QVariant(true));
        // The 22 characters repeated 40 times make 880 bytes, so the memo must be joined from more
        // than one 512-byte block.
        EXPECT_EQ(reader.Value(u"NOTE"_s).toString(), u"Памятка\r\nвторая строка"_s.repeated(40));

        ASSERT_TRUE(reader.Next());
        // Next does not skip deleted records, and their values stay readable.
        EXPECT_TRUE(reader.IsDeleted());
        EXPECT_EQ(reader.Value(u"QTY"_s), QVariant(-3.25));
        EXPECT_EQ(reader.Value(u"CNT"_s), QVariant(qint64(-1)));
        EXPECT_FALSE(reader.Value(u"BORN"_s).isValid());
        // A stored False is a valid value, unlike the nulls of the next record, which read as
        // invalid.
        EXPECT_EQ(reader.Value(u"OK"_s), QVariant(false));
        EXPECT_EQ(reader.MemoText(5), u"x"_s);

        ASSERT_TRUE(reader.Next());
        // A character column has no null: blanks read as a valid, empty string.
        EXPECT_EQ(reader.Value(0), QVariant(QString()));
        for (const char *name : {"QTY", "CNT", "BORN", "OK"})
            EXPECT_FALSE(reader.Value(QString::fromLatin1(name)).isValid()) << name;
        // python's dbf keeps an empty memo block for a null memo.
        EXPECT_EQ(reader.Value(u"NOTE"_s).toString(), QString());

        EXPECT_FALSE(reader.Next());
        // Once Next has returned false there is no current record, and RecNo shows it with -1.
        EXPECT_EQ(reader.RecNo(), -1);
    }
}

} // namespace tarn
