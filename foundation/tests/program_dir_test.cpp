/*
 * Checks where the program looks for its own files, with and without a temporary home, and how a
 * path's extension is replaced.
 */
#include <foundation/core/program_dir.h>

#include <tests/support/temp_program_dir.h>

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(ProgramDir, FollowsTarnHomeAndFallsBackToExecutableFolder)
{
    {
        test::TempProgramDir home;
        EXPECT_EQ(ProgramDir(), QDir::cleanPath(home.path()));
        EXPECT_EQ(ProgramFileWithExt(u".ini"_s), home.path() + u"/foundation_tests.ini"_s);
    }
    // Has to come after the inner scope: the fallback shows only once home is destroyed.
    EXPECT_EQ(ProgramDir(), QCoreApplication::applicationDirPath());
}

TEST(ProgramDir, ChangeFileExtTouchesOnlyTheLastPart)
{
    struct Case { QString path, ext, expected; };
    // A dot in a folder's name starts no extension: "/opt/v1.2/tarn" gains ".log", while "a.b.c"
    // loses just ".c".
    const Case cases[] = {
        {u"/opt/tarn/tarn"_s, u".ini"_s, u"/opt/tarn/tarn.ini"_s},
        {u"/opt/tarn/tarn.exe"_s, u".grd"_s, u"/opt/tarn/tarn.grd"_s},
        {u"/opt/v1.2/tarn"_s, u".log"_s, u"/opt/v1.2/tarn.log"_s},
        {u"a.b.c"_s, u".zip"_s, u"a.b.zip"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.expected);
    }
}

} // namespace tarn
