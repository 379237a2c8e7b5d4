/*
 * Checks how UDL connection files are read, taken apart, joined and written, and what the errors
 * around them say. Most tests build a file as raw bytes or a list of items, pass it through
 * TUDLFile and compare the items that come out; a table of cases drives several of them. Files
 * live in a TempProgramDir made by each test that needs one, so the tests share no state. Encoding
 * and permissions of written files are checked through iconv and QFile rather than by reading back
 * alone.
 */
#include <foundation/db/udl_file.h>

#include <platform/core/exceptions.h>
#include <foundation/db/pg_connection_params.h>
#include <tests/support/temp_program_dir.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// UTF-16LE bytes made one code unit at a time, as a Windows tool writes them, so that the
// reader is not checked against the codec it uses itself.
static QByteArray udlTestUtf16Bytes(const QString &text, bool withBom)
{
    // FF FE is U+FEFF with its low byte first, which marks the text as little-endian.
    QByteArray bytes = withBom ? QByteArray("\xFF\xFE") : QByteArray();
    for (const QChar c : text) {
        // Low byte first, so "Т" (U+0422) becomes 22 04. A character outside the basic plane is
        // already two QChars and comes out as a surrogate pair.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The file decoded by iconv, which detects UTF-16 by its byte-order mark.
static QString udlTestIconvText(const QString &file)
{
    QProcess iconv;
    iconv.start(u"iconv"_s, {u"-f"_s, u"UTF-16"_s, u"-t"_s, u"UTF-8"_s, file});
    // If iconv is not installed or rejects the bytes, the marker text is returned; it equals no
    // expected content, so the comparison fails and shows the reason.
    if (!iconv.waitForFinished() || iconv.exitCode() != 0)
        return u"<iconv failed>"_s;
    return QString::fromUtf8(iconv.readAllStandardOutput());
}

// Qt reports the current user's rights as extra User flags beside the Owner ones. They are masked
// out so that mode 0600 compares equal to plain ReadOwner | WriteOwner.
static QFileDevice::Permissions udlTestMode(const QString &file)
{
    return QFile::permissions(file) &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

static const QString &udlTestHeader()
{
    static const QString header =
        u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"_s;
    return header;
}

TEST(UDLFile, SplitsAndJoinsConnectionStrings)
{
    struct Case
    {
        QString text;
        QStringList items;
        // Differs from the text where joining normalises it: each item gets a closing ";" and
        // empty items are gone, so "a;b;;c" comes back as "a;b;c;".
        QString joined;
    };
    const Case cases[] = {
        {u"a;b;;c"_s, {u"a"_s, u"b"_s, u"c"_s}, u"a;b;c;"_s},
        {u""_s, {}, u""_s},
        {u";;"_s, {}, u""_s},
        {u"x=1;"_s, {u"x=1"_s}, u"x=1;"_s},
        // A quoted value keeps its ";" and its doubled quotes; the item is the text as written.
        {u"Password=\"p;w\"\"d\";User ID=u"_s,
         {u"Password=\"p;w\"\"d\""_s, u"User ID=u"_s},
         u"Password=\"p;w\"\"d\";User ID=u;"_s},
        {u"Password='a;b';x=1"_s, {u"Password='a;b'"_s, u"x=1"_s}, u"Password='a;b';x=1;"_s},
        // An empty quoted value, as in the Jet connection string.
        {u"Extended Properties=\"\";Persist Security Info=False"_s,
         {u"Extended Properties=\"\""_s, u"Persist Security Info=False"_s},
         u"Extended Properties=\"\";Persist Security Info=False;"_s},
        // An unclosed quote is taken literally instead of swallowing the rest.
        {u"Password=\"open;x=1"_s, {u"Password=\"open"_s, u"x=1"_s}, u"Password=\"open;x=1;"_s},
        // A quote inside a value that does not begin with one is no quoting.
        {u"a=b\"c;d"_s, {u"a=b\"c"_s, u"d"_s}, u"a=b\"c;d;"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList items;
        SplitConnectionString(items, c.text);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(JoinConnectionString(items), c.joined);
    }

    // Splitting adds to the list it is given and does not clear it, so a caller that reuses a list
    // must empty it first.
    QStringList appended{u"kept"_s};
    SplitConnectionString(appended, u"a;b"_s);
    EXPECT_EQ(appended, (QStringList{u"kept"_s, u"a"_s, u"b"_s}));
}

TEST(UDLFile, ReadsTheInitStringInAnyEncodingAWindowsToolWrites)
{
    // The decoys around the real line are a Provider in another section, one in a comment and a
    // second line after the init string; none may reach the items. The section name is in capitals
    // here and in small letters in udlTestHeader(), and both must be found.
    const QString text = u"[Other]\r\nProvider=wrong section\r\n"
                         u"\r\n"
                         u"[OLEDB]\r\n"
                         u"; Everything after this line is an OLE DB initstring\r\n"
                         u"; Provider=commented out\r\n"
                         u"Provider = SQLOLEDB.1;Integrated Security=SSPI;Persist Security "
                         u"Info=False;Initial Catalog=Тарн;Data Source=srv\\inst  \r\n"
                         u"Provider=repeated key\r\n"_s;
    // The spaces around the first "=" and those after "inst" are dropped, while the spaces inside
    // "Persist Security Info" stay.
    const QStringList expected = {
        u"Provider=SQLOLEDB.1"_s,  u"Integrated Security=SSPI"_s, u"Persist Security Info=False"_s,
        u"Initial Catalog=Тарн"_s, u"Data Source=srv\\inst"_s,
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-16LE with byte-order mark", udlTestUtf16Bytes(text, true)},
        {"UTF-16LE without mark", udlTestUtf16Bytes(text, false)},
        {"Windows-1251", QByteArray("[Other]\r\nProvider=wrong section\r\n\r\n[OLEDB]\r\n"
                                    "Provider = SQLOLEDB.1;Integrated Security=SSPI;"
                                    "Persist Security Info=False;Initial Catalog=\xD2\xE0\xF0\xED;"
                                    "Data Source=srv\\inst  \r\n")},
    };
    const test::TempProgramDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TUDLFile udl(dir.writeFile(u"tarn.udl"_s, c.bytes));
        EXPECT_EQ(udl.Items(), expected);
        EXPECT_EQ(udl.GetValueOf(u"initial catalog"_s), u"Тарн"_s);
    }
}

TEST(UDLFile, MissingOrEmptyFileHasNoItems)
{
    const test::TempProgramDir dir;
    EXPECT_TRUE(TUDLFile(dir.filePath(u"missing.udl"_s)).Items().isEmpty());
    // The settings page and the wizard create the file empty before the user fills it in.
    EXPECT_TRUE(TUDLFile(dir.writeFile(u"empty.udl"_s, {})).Items().isEmpty());
}

TEST(UDLFile, GetValueOfMatchesNamesWithoutCaseAndUnquotes)
{
    // The third item has spaces around its name and a second "=" in its value: the name is trimmed
    // and the split is at the first "=", which gives "x=y".
    const TUDLFile udl = TUDLFile::FromItems({
        u"Provider=PostgreSQL"_s,
        u"Password=\"a;b\"\"c\""_s,
        u" User ID =x=y"_s,
        u"Initial Catalog="_s,
    });
    EXPECT_EQ(udl.GetValueOf(u"PASSWORD"_s), u"a;b\"c"_s);
    EXPECT_EQ(udl.GetValueOf(u"user id"_s), u"x=y"_s);
    // An item that is present but empty gives an empty string; only an absent one gives nullopt
    // from FindValue or an exception from GetValueOf.
    EXPECT_EQ(udl.GetValueOf(u"Initial Catalog"_s), QString());
    EXPECT_EQ(udl.GetValueOf(u"Provider"_s), u"PostgreSQL"_s);
    EXPECT_EQ(udl.FindValue(u"Data Source"_s), std::nullopt);
    try {
        udl.GetValueOf(u"Data Source"_s);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Для переменной - Data Source не найдено значение (TUDLFile)"_s);
    }
}

TEST(UDLFile, OnlyExactSSPIMeansOperatingSystemLogin)
{
    struct Case
    {
        QString initString;
        bool sqlAuthentication;
    };
    // The item name is matched without case but the value is not: "integrated security=SSPI" is an
    // operating system login, "sspi" is not.
    const Case cases[] = {
        {u"SQLOLEDB.1;Integrated Security=SSPI;Data Source=srv"_s, false},
        {u"SQLOLEDB.1;integrated security=SSPI;Data Source=srv"_s, false},
        {u"SQLOLEDB.1;Integrated Security=sspi;Data Source=srv"_s, true},
        {u"SQLOLEDB.1;Integrated Security=True;Data Source=srv"_s, true},
        {u"SQLOLEDB.1;User ID=sa;Password=x;Data Source=srv"_s, true},
    };
    const test::TempProgramDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.initString.toStdString());
        const QString file = dir.writeFile(
            u"tarn.udl"_s,
            udlTestUtf16Bytes(udlTestHeader() + u"Provider="_s + c.initString + u"\r\n"_s, true));
        EXPECT_EQ(IsUDLSQLAuthentication(file), c.sqlAuthentication);
    }
    // A missing file or item counts as SQL authentication here, whereas GetIntegratedSecurity
    // throws when the item is absent.
    EXPECT_TRUE(IsUDLSQLAuthentication(dir.filePath(u"missing.udl"_s)));
    EXPECT_THROW(TUDLFile::FromItems({u"Provider=x"_s}).GetIntegratedSecurity(), Exception);
}

TEST(UDLFile, WrittenFileIsTheToolsFormatAndReadsBackIdentically)
{
    const QStringList items = {
        u"Provider=PostgreSQL"_s,        u"Password=\"p;ss \"\"word\"\"\""_s,
        u"Persist Security Info=True"_s, u"User ID=Иванов"_s,
        u"Initial Catalog=tarn"_s,       u"Data Source=db.example,5433"_s,
    };
    const test::TempProgramDir dir;
    const QString first = dir.filePath(u"first.udl"_s);
    TUDLFile::FromItems(items).SaveToFile(first);

    // Checked on the raw bytes because iconv uses up the mark and leaves it out of its output.
    EXPECT_TRUE(dir.readFile(u"first.udl"_s).startsWith("\xFF\xFE"));
    // The items are written with ";" between them and none at the end, unlike the result of
    // JoinConnectionString.
    EXPECT_EQ(udlTestIconvText(first), udlTestHeader() + items.join(u';') + u"\r\n"_s);
    EXPECT_EQ(udlTestMode(first), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const TUDLFile readBack(first);
    EXPECT_EQ(readBack.Items(), items);
    EXPECT_EQ(readBack.GetValueOf(u"Password"_s), u"p;ss \"word\""_s);

    // Written again over a file that others could read: same bytes, owner-only again.
    const QString second = dir.writeFile(u"second.udl"_s, "old");
    // Set explicitly so that the starting mode does not depend on the umask.
    QFile::setPermissions(second, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
    readBack.SaveToFile(second);
    EXPECT_EQ(dir.readFile(u"second.udl"_s), dir.readFile(u"first.udl"_s));
    EXPECT_EQ(udlTestMode(second), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Every failure around a file that holds a password names the file or the item, never the
// password itself.
TEST(UDLFile, PasswordAppearsInNoExceptionMessage)
{
    const QString secret = u"S3cr3t-Пароль"_s;
    const test::TempProgramDir dir;
    const QString target = dir.filePath(u"tarn.udl"_s);
    // Serves two cases: it has no User ID, and "port" stands after the comma where a number such
    // as 5433 belongs.
    const QString withBadPort = dir.writeFile(
        u"bad.udl"_s, udlTestUtf16Bytes(udlTestHeader() + u"Provider=PostgreSQL;Password="_s +
                                            secret + u";Data Source=srv,port"_s + u"\r\n"_s,
                                        true));
    struct Case
    {
        const char *name;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"line break in the password",
         [&] {
             // The reader takes one line as the init string, so whatever followed the break would
             // be lost.
             TUDLFile::FromItems({u"Provider=x"_s, u"Password="_s + secret + u"\r\nx"_s})
                 .SaveToFile(target);
         }},
        {"unquoted semicolon in the password",
         [&] {
             // Unquoted, this would read back as "Password=a" and a separate item made of the
             // rest.
             TUDLFile::FromItems({u"Provider=x"_s, u"Password=a;"_s + secret}).SaveToFile(target);
         }},
        {"first item not the provider",
         [&] { TUDLFile::FromItems({u"Password="_s + secret}).SaveToFile(target); }},
        {"folder that does not exist",
         [&] {
             TUDLFile::FromItems({u"Provider=x"_s, u"Password="_s + secret})
                 .SaveToFile(dir.filePath(u"no/such/folder/tarn.udl"_s));
         }},
        {"missing item", [&] { TUDLFile(withBadPort).GetValueOf(u"User ID"_s); }},
        {"bad port", [&] { PgConnectionParamsFromUDL(TUDLFile(withBadPort)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            // Does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_FALSE(e.Message().contains(secret)) << e.what();
            // An empty message would pass the check above without telling the user anything.
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
    // The saves refused above must not leave even a partial file behind.
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace tarn
