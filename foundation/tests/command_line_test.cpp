/*
 * Checks how command-line switches are recognised and how their values are read. Each test builds
 * an argument list, has the fixture put a program path in front, and queries the resulting object.
 * Message boxes go to a scripted recorder, so a warning is compared as text.
 */
#include <foundation/cmdline/command_line.h>

#include <tests/support/scripted_messages.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class CommandLine : public ::testing::Test
{
protected:
    static TTARNCommandLine line(QStringList args)
    {
        // The parser never treats element 0 as a switch, so without this the first argument of a
        // case would be skipped.
        args.prepend(u"/opt/tarn/tarn"_s);
        return TTARNCommandLine(args);
    }

    test::ScopedScriptedMessages m_messages;
};

TEST_F(CommandLine, DictionaryUpdateFileAndCentre)
{
    struct Case
    {
        QStringList args;
        bool given;
        QString file, centre;
        int logLevel;
    };
    // A third argument becomes the centre only if it is neither empty nor a switch: "ABC" is
    // taken, while "-log" leaves the default "QVT" and sets log level 1. One leading '-', '/' or
    // '\' is accepted, or none, but "--du" does not match.
    const Case cases[] = {
        {{u"-DU"_s, u"upd.xml"_s}, true, u"upd.xml"_s, u"QVT"_s, 0},
        {{u"/du"_s, u"upd.xml"_s, u"ABC"_s}, true, u"upd.xml"_s, u"ABC"_s, 0},
        {{u"\\du"_s, u"upd.xml"_s, u"-log"_s}, true, u"upd.xml"_s, u"QVT"_s, 1},
        {{u"dictupdate"_s, u"upd.xml"_s, u""_s}, true, u"upd.xml"_s, u"QVT"_s, 0},
        {{u"--du"_s, u"upd.xml"_s}, false, u"keep"_s, u"keep"_s, 0},
        {{u"-logext"_s}, false, u"keep"_s, u"keep"_s, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // The "keep" values show that the record is left untouched when the switch is absent.
        TComplexParamRec rec{false, u"keep"_s, u"keep"_s};
        const TTARNCommandLine cl = line(c.args);
        cl.GetDictUpdate(rec);
        EXPECT_EQ(rec.Given, c.given);
        EXPECT_EQ(rec.FileName, c.file);
        EXPECT_EQ(rec.DistrCenter, c.centre);
        EXPECT_EQ(cl.GetLogLevel(), c.logLevel);
    }
    EXPECT_TRUE(m_messages->Shown().isEmpty());
}

TEST_F(CommandLine, SwitchWithoutItsFileWarns)
{
    TComplexParamRec rec;
    // "du" comes last, so no file name follows it; the switch still counts as given, and the
    // missing file is reported by a message.
    line({u"-log"_s, u"du"_s}).GetDictUpdate(rec);
    EXPECT_TRUE(rec.Given);
    EXPECT_TRUE(rec.FileName.isEmpty());

    QString script;
    line({u"-ES"_s}).GetScriptFile(script);
    EXPECT_TRUE(script.isEmpty());

    const QStringList expected{u"Не указан файл, содержащий обновление справочников"_s,
                               u"Не указан файл, содержащий исполняемый скрипт"_s};
    EXPECT_EQ(m_messages->Shown(), expected);
}

TEST_F(CommandLine, FlagsAndLogLevel)
{
    const TTARNCommandLine cl =
        line({u"lockignore"_s, u"/LU"_s, u"\\nu"_s, u"-LogExt"_s, u"log"_s});
    EXPECT_TRUE(cl.HasLockIgnore());
    EXPECT_TRUE(cl.HasLastUpdate());
    EXPECT_TRUE(cl.HasDepositoryUpdate());
    // With both log switches present the level is 1, not the 2 that "-logext" gives alone.
    EXPECT_EQ(cl.GetLogLevel(), 1);

    // The program's own path is never a switch, even when it is named like one.
    const TTARNCommandLine own(QStringList{u"log"_s, u"x"_s});
    EXPECT_EQ(own.IndexOfSwitch(u"log"_s, u"log"_s), -1);
    EXPECT_EQ(own.GetLogLevel(), 0);

    QString script;
    line({u"-executescript"_s, u"fix.sql"_s}).GetScriptFile(script);
    EXPECT_EQ(script, u"fix.sql"_s);
}

// The bus starts the program with "-automation"; the two registration switches are told apart
// although one name ends the other.
TEST_F(CommandLine, AutomationAndRegistrationSwitches)
{
    struct Case
    {
        QStringList args;
        bool automation, reg, unreg;
    };
    // Names must match whole, apart from case: "-UNREGSERVER" must not also count as "regserver",
    // and the shortened "-automat" and "reg" match nothing.
    const Case cases[] = {
        {{u"-Automation"_s}, true, false, false},
        {{u"/regserver"_s}, false, true, false},
        {{u"-UNREGSERVER"_s}, false, false, true},
        {{u"-automat"_s, u"reg"_s}, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const TTARNCommandLine cl = line(c.args);
        EXPECT_EQ(cl.HasAutomation(), c.automation);
        EXPECT_EQ(cl.HasRegServer(), c.reg);
        EXPECT_EQ(cl.HasUnregServer(), c.unreg);
    }
}

} // namespace tarn
