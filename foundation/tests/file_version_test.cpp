#include <foundation/system/file_version.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The test program is one of "our binaries": it carries the marker the way a program does.
TARN_EMBED_FILE_VERSION(5, 1, 0, 0);

namespace tarn {

// A marker as it lies in a binary. Put together at run time: a complete marker among this
// program's own constants would be found in its file before the embedded one.
static QByteArray versionTestMarker(const char *version)
{
    // The closing zero byte belongs to the marker: the "cut at the end" case has the same text
    // without it and must not be found.
    return QByteArray("TARN_FILE_VERSION=") + version + '\0';
}

TEST(FileVersion, ReadsTheVersionThisProgramEmbeds)
{
    const std::optional<TFileVersion> version =
        GetFileVersion(QCoreApplication::applicationFilePath());
    // Stops here when nothing was found, since the next line dereferences the optional.
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(*version, (TFileVersion{5, 1, 0, 0}));
}

TEST(FileVersion, ComparesPartByPartFromMajorToBuild)
{
    struct Case
    {
        TFileVersion wanted;
        bool atLeast;
        bool higher;
    };
    const Case cases[] = {
        {{5, 1, 0, 0}, true, false},  {{5, 2, 0, 0}, false, false},
        {{4, 9, 9, 9}, true, true},   {{5, 0, 65535, 65535}, true, true},
        {{5, 1, 0, 1}, false, false}, {{6, 0, 0, 0}, false, false},
    };
    const QString self = QCoreApplication::applicationFilePath();
    for (const Case &c : cases) {
        const TFileVersion &w = c.wanted;
        SCOPED_TRACE(testing::Message()
                     << w.major << '.' << w.minor << '.' << w.release << '.' << w.build);
        EXPECT_EQ(IsFileVersionAtLeast(self, w.major, w.minor, w.release, w.build), c.atLeast);
        EXPECT_EQ(CheckFileVersion(self, w.major, w.minor, w.release, w.build), c.higher);
    }
}

TEST(FileVersion, FindsOnlyWellFormedMarkers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray prefix("TARN_FILE_VERSION=");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        std::optional<TFileVersion> expected;
    };
    const Case cases[] = {
        {"inside other bytes", QByteArray(1000, '\x7f') + versionTestMarker("1.2.3.4") + "tail",
         TFileVersion{1, 2, 3, 4}},
        {"after a bare prefix",
         prefix + '\0' + prefix + "9.9" + '\0' + versionTestMarker("7.0.0.12"),
         TFileVersion{7, 0, 0, 12}},
        {"highest numbers", versionTestMarker("65535.0.0.65535"), TFileVersion{65535, 0, 0, 65535}},
        {"number too big", versionTestMarker("1.2.3.65536"), std::nullopt},
        {"three parts", versionTestMarker("1.2.3"), std::nullopt},
        {"letters", versionTestMarker("1.2.3.4a"), std::nullopt},
        {"cut at the end", prefix + "1.2.3.4", std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir.filePath(u"lib.so"_s);
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closing flushes the bytes before GetFileVersion opens the file by name.
        file.close();
        EXPECT_EQ(GetFileVersion(name), c.expected);
    }
    EXPECT_EQ(GetFileVersion(dir.filePath(u"missing.so"_s)), std::nullopt);
    EXPECT_EQ(GetFileVersion(dir.path()), std::nullopt);
    EXPECT_EQ(GetFileVersion(u"/bin/true"_s), std::nullopt);
    EXPECT_FALSE(IsFileVersionAtLeast(u"/bin/true"_s, 0, 0, 0, 0));
    EXPECT_FALSE(CheckFileVersion(u"/bin/true"_s, 0, 0, 0, 0));
}

} // namespace tarn

namespace tarn {

TEST(FileVersion, VersionTextShowsThePartsThatSaySomething)
{
    const std::pair<std::optional<TFileVersion>, QString> cases[] = {
        {TFileVersion{7, 12, 0, 345}, u"Версия программы 7.12 (сборка 345)"_s},
        {TFileVersion{7, 0, 3, 0}, u"Версия программы 7.0.3"_s},
        {TFileVersion{7, 0, 0, 0}, u"Версия программы 7"_s},
        {TFileVersion{7, 1, 2, 3}, u"Версия программы 7.1.2 (сборка 3)"_s},
        {std::nullopt, u"Версия программы"_s},
    };
    for (const auto &[version, text] : cases)
        EXPECT_EQ(VersionText(version), text);
    EXPECT_EQ(ProgramVersionText(), u"Версия программы 5.1"_s);
}

} // namespace tarn
