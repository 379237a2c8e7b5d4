#include <foundation/settings/ini_file.h>

#include <platform/core/exceptions.h>
#include <platform/codec/text_codec.h>
#include <tests/support/temp_program_dir.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Owner, group and others; Qt's "user" bits repeat the owner's for the running user.
static QFileDevice::Permissions iniTestMode(const QString &file)
{
    return QFile::permissions(file) &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

static QStringList iniTestKeys(const QList<TIniFile::TKeyValue> &pairs)
{
    QStringList keys;
    for (const TIniFile::TKeyValue &p : pairs)
        keys.append(p.key + u'=' + p.value);
    return keys;
}

TEST(IniFile, ReadsSectionAsWindowsProfileApiDoes)
{
    const test::TempProgramDir dir;
    const QStringList fileLines = {
        u"; before any section"_s,   u"[Other]"_s,
        u"Path=wrong section"_s,     u"  [ params ]  "_s,
        u"; Path=commented out"_s,   u"  Path =  C:\\Программы\\Тарн  "_s,
        u"\tTab\t=\tзначение\t"_s,   u"Empty="_s,
        u"no equals sign"_s,         u"Formula=a=b"_s,
        u"PATH=repeated key"_s,      u"[PARAMS]"_s,
        u"Later=repeated section"_s,
    };
    const QString file = dir.writeFile(u"a.ini"_s, test::Win1251Lines(fileLines));

    const TIniFile ini(file);
    EXPECT_EQ(iniTestKeys(ini.ReadSection(u"Params"_s)),
              (QStringList{u"Path=C:\\Программы\\Тарн"_s, u"Tab=значение"_s, u"Empty="_s,
                           u"Formula=a=b"_s}));
    EXPECT_TRUE(ini.ReadSection(u"Missing"_s).isEmpty());
}

TEST(IniFile, EditsLeaveEverythingElseOfTheFileAsItWas)
{
    const test::TempProgramDir dir;
    const QStringList original = {
        u";head"_s, u"[A]"_s, u"x=1"_s, u"; keep"_s, u""_s, u"[B]"_s, u"y=2"_s,
    };
    const QString file = dir.writeFile(u"a.ini"_s, test::Win1251Lines(original));

    TIniFile ini(file);
    ini.WriteString(u"a"_s, u"X"_s, u"один"_s); // replaced in place
    ini.WriteString(u"A"_s, u"z"_s, u"3"_s);    // appended before the blank line
    ini.DeleteKey(u"b"_s, u"Y"_s);
    ini.WriteString(u"C"_s, u"k"_s, u"v"_s);      // new section at the end
    ini.WriteString(u"C"_s, u"m"_s, u"a\r\nb"_s); // stays one line
    ini.DeleteKey(u"Missing"_s, u"k"_s);
    ini.UpdateFile();

    const QStringList expected = {
        u";head"_s, u"[A]"_s, u"X=один"_s, u"; keep"_s, u"z=3"_s,    u""_s,
        u"[B]"_s,   u""_s,    u"[C]"_s,    u"k=v"_s,    u"m=a  b"_s,
    };
    EXPECT_EQ(dir.readFile(u"a.ini"_s), test::Win1251Lines(expected));
}

TEST(IniFile, EraseSectionRemovesEveryCopyWithItsComments)
{
    const test::TempProgramDir dir;
    const QStringList twoCopies = {
        u"[Form]"_s, u"a=1"_s, u"; note"_s, u"[Keep]"_s, u"b=2"_s, u"[FORM]"_s, u"c=3"_s,
    };
    const QString file = dir.writeFile(u"a.ini"_s, test::Win1251Lines(twoCopies));

    TIniFile ini(file);
    ini.EraseSection(u"form"_s);
    ini.UpdateFile();

    EXPECT_EQ(dir.readFile(u"a.ini"_s), test::Win1251Lines({u"[Keep]"_s, u"b=2"_s}));
}

TEST(IniFile, ListsSectionNamesOnceInFileOrder)
{
    const test::TempProgramDir dir;
    const QString file = dir.writeFile(
        u"a.ini"_s, test::Win1251Lines({u"[Grid1]"_s, u"a=1"_s, u"[Grid1\\Columns\\Имя]"_s,
                                        u"[Grid10]"_s, u"[GRID1]"_s, u"; [Commented]"_s}));
    EXPECT_EQ(TIniFile(file).SectionNames(),
              (QStringList{u"Grid1"_s, u"Grid1\\Columns\\Имя"_s, u"Grid10"_s}));
}

// A file is written in Windows-1251, as the old program wrote it, while every line fits that
// code page; a value outside it makes the whole file UTF-8 with a byte-order mark, and the mark
// is how the next reading knows. Once such a value is gone the file goes back to Windows-1251.
TEST(IniFile, KeepsEveryCharacterAndWritesTheOldCodePageWhenItSuffices)
{
    const test::TempProgramDir dir;
    const QString file = dir.writeFile(
        u"a.ini"_s, test::Win1251Lines({u"; Настройки"_s, u"[Params]"_s, u"Имя=Иванов №1"_s}));
    const QString path = u"/home/café/Straße/Tmp"_s;
    struct Step
    {
        const char *what;
        QString tempDir; // empty: the key removed
        QByteArray bytes;
    };
    const Step steps[] = {
        {"a value outside the code page", path,
         "\xEF\xBB\xBF" + (u"; Настройки\r\n[Params]\r\nИмя=Иванов №1\r\nTempDir="_s + path +
                           u"\r\n"_s)
                              .toUtf8()},
        {"the value removed again", QString(),
         test::Win1251Lines({u"; Настройки"_s, u"[Params]"_s, u"Имя=Иванов №1"_s})},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        TIniFile ini(file);
        if (step.tempDir.isEmpty())
            ini.DeleteKey(u"Params"_s, u"TempDir"_s);
        else
            ini.WriteString(u"Params"_s, u"TempDir"_s, step.tempDir);
        ini.UpdateFile();
        EXPECT_EQ(dir.readFile(u"a.ini"_s), step.bytes);

        const TIniFile reread(file);
        QStringList expected{u"Имя=Иванов №1"_s};
        if (!step.tempDir.isEmpty())
            expected.append(u"TempDir="_s + step.tempDir);
        EXPECT_EQ(iniTestKeys(reread.ReadSection(u"Params"_s)), expected);
    }
}

TEST(IniFile, WritesAtomicallyAndKeepsSecretsFromOtherUsers)
{
    const test::TempProgramDir dir;
    const QString file = dir.filePath(u"a.ini"_s);

    TIniFile missing(file);
    EXPECT_TRUE(missing.ReadSection(u"Params"_s).isEmpty());
    missing.UpdateFile(); // nothing changed: no file appears
    EXPECT_FALSE(QFileInfo::exists(file));

    missing.WriteString(u"Params"_s, u"Password"_s, u"x"_s);
    missing.UpdateFile();
    EXPECT_EQ(iniTestMode(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A file the installer made readable for everyone stays so.
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(file, shared));
    TIniFile existing(file);
    existing.WriteString(u"Params"_s, u"Password"_s, u"y"_s);
    existing.UpdateFile();
    EXPECT_EQ(iniTestMode(file), shared);

    // The temporary file was renamed over the original, not left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.ini"_s});
}

TEST(IniFile, FailedWriteThrowsNamingTheFileAndKeepsWhatIsThere)
{
    const test::TempProgramDir dir;
    struct IniFailCase
    {
        const char *what;
        QString file;
    };
    // A folder in place of the file cannot be read: writing over it would lose what it holds.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"folder.ini"_s)));
    const IniFailCase cases[] = {
        {"missing folder", dir.filePath(u"no/such/a.ini"_s)},
        {"unreadable file", dir.filePath(u"folder.ini"_s)},
    };
    for (const IniFailCase &c : cases) {
        SCOPED_TRACE(c.what);
        TIniFile ini(c.file);
        ini.WriteString(u"Params"_s, u"k"_s, u"v"_s);
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException &e) {
            EXPECT_TRUE(e.Message().contains(c.file)) << e.what();
        }
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(u"folder.ini"_s)).isDir());
}

} // namespace tarn
