#include <migration/load_script.h>

#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Every block of a script as "name|line1/line2/...".
QStringList blocksOf(TLoadScript &script)
{
    QStringList blocks;
    while (script.Next())
        blocks.append(script.BlockName() + u'|' + script.Block().join(u'/'));
    return blocks;
}

struct ScriptCase
{
    const char *name;
    QString text;
    QStringList blocks;
};

TEST(LoadScript, CutsBlocksAsTheFormatSays)
{
    const QList<ScriptCase> cases = {
        {"marker on the first line: the block begins on line 1",
         u"--###/***one\r\nselect 1\r\n--###/***two\r\nselect 2"_s,
         {u"one|select 1"_s, u"two|select 2"_s}},
        {"lines before the first marker belong to no block",
         u"-- stamp\nselect 0\n--###/***a\nselect 1"_s, {u"a|select 1"_s}},
        {"a marker on the last line gives a last block without lines",
         u"--###/***a\nselect 1\n--###/***last"_s, {u"a|select 1"_s, u"last|"_s}},
        {"a block of GO lines only has no lines",
         u"--###/***g\nGO\n go \r\n--###/***b\nselect 2\n"_s, {u"g|"_s, u"b|select 2"_s}},
        {"go in any case and with blanks is dropped; GO with a count is kept",
         u"--###/***x\nselect 1\n  go  \nGO 5\nGo -- done\n\nselect 2"_s,
         {u"x|select 1/GO 5/Go -- done//select 2"_s}},
        {"the name keeps its blanks and the marker may stand inside a line",
         u"-- x --###/***  spaced name \nselect 1\rselect 2"_s,
         {u"  spaced name |select 1/select 2"_s}},
        {"no marker at all", u"select 1\nselect 2"_s, {}},
        {"an empty script", QString(), {}},
    };
    for (const ScriptCase &c : cases) {
        SCOPED_TRACE(c.name);
        TLoadScript script = TLoadScript::FromText(c.text);
        EXPECT_EQ(blocksOf(script), c.blocks);
    }
}

TEST(LoadScript, ResetWalksTheSameBlocksAgain)
{
    TLoadScript script = TLoadScript::FromText(u"--###/***a\n1\n--###/***b\n2\n--###/***c"_s);
    const QStringList first = blocksOf(script);
    EXPECT_FALSE(script.Next());
    script.Reset();
    EXPECT_EQ(script.BlockName(), QString());
    EXPECT_EQ(blocksOf(script), first);
    EXPECT_EQ(first.size(), 3);
}

TEST(LoadScript, FindMarkerAnswersMinusOneBeyondTheScript)
{
    TLoadScript script = TLoadScript::FromText(u"x\n--###/***a\ny"_s);
    EXPECT_EQ(script.FindMarker(0), 1);
    EXPECT_EQ(script.FindMarker(2), -1);
    EXPECT_EQ(script.FindMarker(10), -1);
}

TEST(LoadScript, CopyListNamesTheWorkstationTablesInOrder)
{
    TLoadScript list(u"SC_COPYTABLE"_s);
    QStringList names;
    while (list.Next()) {
        EXPECT_TRUE(list.Block().isEmpty()) << list.BlockName().toStdString();
        names.append(list.BlockName().trimmed());
    }
    ASSERT_EQ(names.size(), 225);
    EXPECT_EQ(names.first(), u"order_doc_bases"_s);
    EXPECT_EQ(names.last(), u"document_file"_s);
    EXPECT_TRUE(names.contains(u"SQLs"_s));
    EXPECT_THROW(TLoadScript(u"SC_NO_SUCH"_s), EFileError);
}

class LoadScriptServer : public test::PostgresSuite
{};

// ExecuteTolerant lets pass only a missing object; inside a transaction the transaction stays
// usable after it.
TEST_F(LoadScriptServer, ExecuteTolerantPassesOnlyMissingObjects)
{
    QSqlDatabase db = pgDb();
    ASSERT_TRUE(db.transaction());
    TLoadScript script = TLoadScript::FromText(
        u"--###/***table\ndrop table sorvel_no_such_table\n"
        "--###/***function\ndrop function sorvel_no_such(int)\n"
        "--###/***type\ndrop type sorvel_no_such_type\n"
        "--###/***syntax\nalter tabel x\n"_s);
    QStringList ran;
    script.OnBeforeExecute = [&](const QString &text) { ran.append(text); };
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(script.Next());
        EXPECT_NO_THROW(script.ExecuteTolerant(db)) << script.BlockName().toStdString();
    }
    ASSERT_TRUE(script.Next());
    EXPECT_THROW(script.ExecuteTolerant(db), EDatabaseError);
    EXPECT_EQ(ran.size(), 4);
    ASSERT_TRUE(db.rollback());
    // Strict Execute hands the missing table on.
    script.Reset();
    ASSERT_TRUE(script.Next());
    EXPECT_THROW(script.Execute(db), EDatabaseError);
}

} // namespace
} // namespace tarn
