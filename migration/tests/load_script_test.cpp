#include <migration/load_script.h>
#include <migration/sorvel_settings.h>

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

// The copy list orders the workstation's tables, named once each. Besides the schema's tables
// it names some an older workstation kept and this one does not; any other name that is no
// table of the schema means a table was renamed and would lose its place in the order.
TEST(LoadScript, CopyListNamesTablesOfTheSchema)
{
    test::TempSqliteDatabase database;
    QStringList tables;
    GetUserTableNames(database.db(), tables);
    for (QString &table : tables)
        table = table.toLower();

    TLoadScript list(u"SC_COPYTABLE"_s);
    QStringList names;
    QStringList notInSchema;
    while (list.Next()) {
        EXPECT_TRUE(list.Block().isEmpty()) << list.BlockName().toStdString();
        const QString name = list.BlockName().trimmed().toLower();
        EXPECT_FALSE(names.contains(name)) << "named twice: " << name.toStdString();
        names.append(name);
        if (!tables.contains(name))
            notInSchema.append(name);
    }
    const QStringList olderTables{
        u"pg_block_type"_s, u"xml_schema_types"_s, u"actions"_s, u"corporate_types"_s,
        u"dd_rel_types"_s, u"df_rel_types"_s, u"doc_events"_s, u"dtc_desc"_s, u"event_types"_s,
        u"ff_rel_types"_s, u"ol_tempdbf"_s, u"order142"_s, u"out_docs"_s,
        u"person_directories"_s, u"person_types"_s, u"reg_dict_types"_s, u"s_counter_names"_s,
        u"send_methods"_s, u"tc_rel_prd"_s, u"pg_id"_s, u"pg_address"_s, u"pg_contact"_s,
        u"pg_account"_s, u"contragentid"_s};
    EXPECT_EQ(notInSchema, olderTables);
    EXPECT_EQ(names.first(), u"order_doc_bases"_s);
    EXPECT_EQ(names.last(), u"document_file"_s);
    EXPECT_THROW(TLoadScript(u"SC_NO_SUCH"_s), EFileError);
}

// The directories a questionnaire looks its codes up in come with the depository's updates,
// which a workstation does not receive again after the move: the move carries their rows.
TEST(LoadScript, CopyListCarriesTheQuestionnaireDirectories)
{
    TLoadScript list(u"SC_COPYTABLE"_s);
    QStringList names;
    while (list.Next())
        names.append(list.BlockName().trimmed().toLower());
    for (const QString &table : {u"serv_places"_s, u"client_types"_s, u"docum_types"_s})
        EXPECT_TRUE(names.contains(table)) << table.toStdString();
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
