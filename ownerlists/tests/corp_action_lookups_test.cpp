/*
 * Checks the corporate action lookups and the deletions of owner lists against real tables, with
 * each database test run on both SQLite and PostgreSQL. SetUp inserts a small fixed set of rows; a
 * test then adds or changes rows by plain SQL, calls the functions directly and compares their
 * answers or the row counts left behind. The answer about the newest notice is cached between
 * calls, so a test that adds a notice sees it only after ClearLastAdviceCache. The last test works
 * on strings alone and needs no rows.
 */
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/ownerlists.h>

#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Corporate action 1 (document 100, a reference with an apostrophe) with two notices, balances
// on two accounts and securities "ABCD" and "BOND1"; its owner list 300 (reports 5 and 9
// answer it) with one register list, an order 63; corporate action 2 without notices.
class CorpActionLookups : public test::OnBothDatabasesWithDataModule
{
protected:
    static constexpr char16_t kReference[] = u"CA'2026/1";

    // The base class goes first because the inserts below need its database. A skip raised there
    // only leaves the base method, so it has to be asked for again here, or the inserts would
    // still run.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        // The cache outlives a single test, and the tests here all ask about document 100. The
        // thread test ends with 204 cached for it, which would be a wrong answer for the next
        // test, where the newest notice is 202 again.
        ClearLastAdviceCache();
        // The statements are put together as text, so the apostrophe is doubled for the SQL
        // literal. The stored value is CA'2026/1, the same as kReference.
        const QString ref = u"'CA''2026/1'"_s;
        exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference, currency_code) "
             "values (1, 100, %1, 'RUB')"_s.arg(ref));
        exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values (2, 110, 'OTHER')"_s);
        exec(u"insert into ol_advice (doc_id, corp_action_id, report_id, reference) values "
             "(201, 1, 5, %1)"_s.arg(ref));
        // From notice 201 to 202 both doc_id and report_id grow, so 202 is the newest by either
        // column.
        exec(u"insert into ol_advice (doc_id, corp_action_id, report_id, reference) values "
             "(202, 1, 9, %1)"_s.arg(ref));
        // The bond belongs to notice 202, not to the action's balances. That is how one security
        // can be found for action 1 although its balances name two.
        exec(u"insert into ol_advice_secur (ol_secur_id, doc_id, security_c) values (1, 202, 'BOND1')"_s);
        exec(u"insert into securities (security_c, short_name, issue_type) values ('BOND1', 'Облигация', 'BOND')"_s);
        exec(u"insert into securities (security_c, short_name, issue_type) values ('SHR1', 'Акция', 'SHAR')"_s);
        // Row 3 repeats the security and account of row 1 under another rest_type. The security
        // list keeps the repetition, while the account lookup still has to come to a single
        // ML0001.
        exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, security_c, "
             "rest_type, depo_acc_c) values (1, 1, 'ABCD', '1', 'ML0001'), (2, 1, 'BOND1', '1', 'MS0002'), "
             "(3, 1, 'ABCD', '4', 'ML0001')"_s);
        exec(u"insert into ol_order62 (doc_id, corp_action_id, corporate_action_reference_qvt, "
             "message_function) values (300, 1, %1, 'NEWM')"_s.arg(ref));
        // Order 310 carries the reference and no action id, so the reference is its only tie to
        // the action.
        exec(u"insert into order63 (doc_id, reference) values (310, %1)"_s.arg(ref));
        // Report 401 names its order but no reference, and 402 below does the opposite. Each can
        // be found in one way only, which lets the report set test tell the two ways apart.
        exec(u"insert into reports (doc_id, out_form, report_id, order_doc_id) values "
             "(401, 'GS062', 5, 300)"_s);
        exec(u"insert into reports (doc_id, out_form, report_id, reference) values "
             "(402, 'GS610', 9, %1)"_s.arg(ref));
        // Document 202 is now both a notice and a report, and the report set must list it once.
        // Its form GS161 makes the newest notice count as one, and its number 8 differs from the 9
        // in ol_advice, so both numbers belong to the action.
        exec(u"insert into reports (doc_id, out_form, report_id, reference) values "
             "(202, 'GS161', 8, %1)"_s.arg(ref));
    }

    // A register list of document docId with one shareholder id and its rows in every child
    // table and the shared person tables ('O2').
    void addRegisterList(int docId, int registerId, int shareholderId)
    {
        exec(u"insert into ol_register_list (ol_register_id, doc_id) values (%1, %2)"_s.arg(registerId).arg(docId));
        exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code) "
             "values (%1, %2, 'OWNER')"_s.arg(shareholderId).arg(registerId));
        // The shareholder id doubles as the key of the child rows, and arg() fills both %1 places
        // with it. Two lists in one test therefore need different shareholder ids.
        exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id) values (%1, %1)"_s.arg(shareholderId));
        exec(u"insert into ol_blocked (ol_blocked_id, ol_sec_balance_id, blocked_category) "
             "values (%1, %1, 'SPB')"_s.arg(shareholderId));
        exec(u"insert into ol_tax_exempts (ol_tax_exempt_id, ol_shareholder_id) values (%1, %1)"_s.arg(shareholderId));
        addPersonRows(shareholderId, u"O2"_s, shareholderId);
    }

    // Adds one row for the person to each of the four shared tables. The key is the primary key in
    // all of them, so a second call for the same person needs another key, as with 7, 1007 and
    // 2007 below.
    void addPersonRows(int personId, const QString &type, int key)
    {
        // One text serves the four inserts because each names its columns in the same order: key,
        // person, type.
        const QString values = u"(%1, %2, '%3')"_s.arg(key).arg(personId).arg(type);
        exec(u"insert into phones (phone_id, person_id, person_type) values "_s + values);
        exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type) values "_s + values);
        exec(u"insert into ol_codes (ol_codes_id, person_id, person_type) values "_s + values);
        exec(u"insert into bank_props (bank_prop_id, person_id, person_type) values "_s + values);
    }

    int count(const QString &table, const QString &where = u"1 = 1"_s) const
    {
        // Both arguments go in with one arg() call, so a percent sign within the condition is not
        // taken for a place to fill.
        return value(u"select count(*) from %1 where %2"_s.arg(table, where)).toInt();
    }
};

TEST_P(CorpActionLookups, AnswerFromTheTablesWithEveryValueBound)
{
    struct Case
    {
        const char *what;
        // A function rather than a value, so that each lookup runs in the loop, right before its
        // own comparison.
        std::function<QString()> actual;
        QString expected;
    };
    const QString reference = QString::fromUtf16(kReference);
    // Joins the numbers in the order received, so the expected texts check the order of a list as
    // well as its contents.
    const auto ids = [](const QList<int> &list) {
        QStringList out;
        for (const int id : list)
            out << QString::number(id);
        return out.join(u',');
    };
    // Flags are compared as "1" and "0". The reference x' or '1'='1 would match every row if it
    // were pasted into the statement; bound as a value it equals no reference and gives -1. In the
    // full report set 201 and 202 come from the notices, 401 through order 300 and 402 through the
    // reference, so without orders only 401 drops out.
    const Case cases[] = {
        {"action of a document", [] { return QString::number(GetCorpActionIDByDocID(100)); }, u"1"_s},
        {"document of an action", [] { return QString::number(GetCorpActionDocID(1)); }, u"100"_s},
        {"reference", [] { return GetCorpActionReference(1); }, reference},
        {"by a reference with an apostrophe",
         [&] { return QString::number(GetCorpActionIDByReference(reference)); }, u"1"_s},
        {"unknown reference", [] { return QString::number(GetCorpActionIDByReference(u"x' or '1'='1"_s)); },
         u"-1"_s},
        {"action of an owner list", [] { return QString::number(GetOrder62CorpActionID(300)); }, u"1"_s},
        {"no owner list", [] { return QString::number(GetOrder62CorpActionID(999)); }, u"-1"_s},
        {"currency", [] { return GetCorpActionCurrencyCode(1); }, u"RUB"_s},
        {"newest notice", [] { return QString::number(GetLastAdviceDocID(100)); }, u"202"_s},
        {"newest notice in GS161", [] { return QString::number(IsLastAdviceGS161(100)); }, u"1"_s},
        {"one bond in the newest notice", [] { return GetCorpActionSecurityCode(1); }, u"BOND1"_s},
        {"securities as codes in row order",
         [] { return GetCorpActionSecurityList(1).join(u','); }, u"ABCD,BOND1,ABCD"_s},
        {"a whole code", [] { return QString::number(IsCorpActionSecurity(1, u"ABCD"_s)); }, u"1"_s},
        {"a part of a code", [] { return QString::number(IsCorpActionSecurity(1, u"ABC"_s)); }, u"0"_s},
        {"a quoted code", [] { return QString::number(IsCorpActionSecurity(1, u"\"ABCD\""_s)); }, u"0"_s},
        {"the one L account", [] { return GetCorpActionAccountCode(1); }, u"ML0001"_s},
        {"no balances, no account", [] { return GetCorpActionAccountCode(2); }, QString()},
        {"owner lists and orders 63 of the reference",
         [&] { return ids(GetOrder62DocIDs(reference)); }, u"300,310"_s},
        {"nothing for another reference", [&] { return ids(GetOrder62DocIDs(u"OTHER"_s)); }, QString()},
        {"report set", [&] { return ids(GetCorpActionReportDocIDs({300, 310}, reference)); },
         u"201,202,401,402"_s},
        // The reports naming the reference belong to it before any list was sent.
        {"report set without orders", [&] { return ids(GetCorpActionReportDocIDs({}, reference)); },
         u"201,202,402"_s},
        {"nothing found", [&] { return ids(GetCorpActionReportDocIDs({}, u"OTHER"_s)); }, QString()},
        {"register list: none", [] { return QString::number(CorpActionHasRegisterList(1)); }, u"0"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual(), c.expected) << c.what;

    // Absence is not reported in one way: an unknown reference or owner list gives -1 and a
    // missing account an empty text, but these three calls throw, and a caller has to be ready for
    // that.
    EXPECT_THROW(GetCorpActionIDByDocID(555), Exception);
    EXPECT_THROW(GetLastAdviceDocID(110), Exception) << "an action without notices";
    EXPECT_THROW(GetCorpActionSecurityCode(2), Exception);
}

TEST_P(CorpActionLookups, TheSecurityOfAnActionIsSetOnlyForOneSecurityThatIsNotAShare)
{
    struct Case
    {
        const char *what;
        QStringList securities;
        QString expected;
    };
    // The unknown security has no row in securities, so its type cannot be told and nothing is
    // set. An empty expectation accepts both null and an empty text in the column, since
    // toString() gives an empty string for either.
    const Case cases[] = {
        {"one bond", {u"BOND1"_s}, u"BOND1"_s},
        {"one share", {u"SHR1"_s}, QString()},
        {"an unknown security", {u"NONE"_s}, QString()},
        {"two securities", {u"BOND1"_s, u"SHR1"_s}, QString()},
        {"none", {}, QString()},
    };
    // The cases share one action row. The first leaves BOND1 in it, so the share that follows
    // passes only if the update clears the earlier code instead of leaving it alone.
    for (const Case &c : cases) {
        exec(u"delete from ol_advice_secur"_s);
        int id = 1;
        for (const QString &code : c.securities)
            exec(u"insert into ol_advice_secur (ol_secur_id, doc_id, security_c) values "
                 "(%1, 202, '%2')"_s.arg(id++).arg(code));
        // Reads the securities of notice 202, the newest one of action 1, which the loop has just
        // replaced.
        UpdateCorpActionSecurityCode(1);
        EXPECT_EQ(value(u"select security_code from ol_corp_actions where corp_action_id = 1"_s)
                      .toString(),
                  c.expected)
            << c.what;
    }
}

TEST_P(CorpActionLookups, ReportNumbersWithApostrophesAndCalcFlagRoundTrip)
{
    // SetUp gives the action neither a report number nor a date, and an action in that state
    // answers like one that does not exist, such as 77 below.
    EXPECT_FALSE(GetCorpActionReport(1).has_value()) << "both null";
    const QDateTime date(QDate(2026, 12, 1), QTime(0, 0));
    SetCorpActionReport(1, u"№ 5'А \"б\""_s, date);
    const std::optional<TCorpActionReport> report = GetCorpActionReport(1);
    // Stops the test here if there is no report, because reading through an empty optional is
    // undefined.
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->Number, u"№ 5'А \"б\""_s);
    // Only the day is compared; the time of day is not covered by this test.
    EXPECT_EQ(report->Date.date(), date.date());
    EXPECT_FALSE(GetCorpActionReport(77).has_value());

    EXPECT_FALSE(IsCorpActionCalcRegList(1));
    SetCorpActionCalcRegList(1, true);
    EXPECT_TRUE(IsCorpActionCalcRegList(1));
    // Switching off again shows that the setter writes both states, not only the true one.
    SetCorpActionCalcRegList(1, false);
    EXPECT_FALSE(IsCorpActionCalcRegList(1));
}

TEST_P(CorpActionLookups, CompareWithLatestReport)
{
    // The answer is 2 for a number not below the newest report, 0 for an older number that belongs
    // to the action and 1 for any other. With 5, 8 and 9 present, 9 and 10 give 2, 8 gives 0, and
    // 7, which lies between them but belongs to no report, gives 1.
    struct Case
    {
        // Has to stay 64 bits wide. Cut to 32 bits, 3000000000 would become -1294967296 and be
        // answered with 1, like -1, instead of 2.
        qint64 reportId;
        int expected;
    };
    // Reports of the action: 5, 8 (the notice) and 9. A number past 32 bits is still the newest.
    for (const Case c : {Case{9, 2}, Case{10, 2}, Case{5, 0}, Case{8, 0}, Case{7, 1}, Case{-1, 1},
                         Case{3000000000, 2}})
        EXPECT_EQ(CompareWithLatestReport(c.reportId, 1), c.expected) << c.reportId;
    EXPECT_EQ(CompareWithLatestReport(3, 2), 2) << "an action without reports";
}

TEST_P(CorpActionLookups, AnotherExecutedNewListCounts)
{
    struct Case
    {
        const char *what;
        const char *status;
        const char *function;
        bool expected;
    };
    const Case cases[] = {
        {"executed NEWM", "EXECUTE", "NEWM", true},
        {"not executed", "NEW", "NEWM", false},
        {"an amendment", "EXECUTE", "AMND", false},
    };
    // List 300 is itself a NEWM, so once executed it meets both conditions. The false answer that
    // follows shows that the list asked about is left out of the search.
    exec(u"insert into documents (doc_id, doc_status) values (300, 'EXECUTE')"_s);
    EXPECT_FALSE(HasExecutedNewList(300)) << "the list itself does not count";
    for (const Case &c : cases) {
        // Document 320 is removed from both tables before it is inserted anew, so a case never
        // meets the status or function of the one before.
        exec(u"delete from documents where doc_id = 320"_s);
        exec(u"delete from ol_order62 where doc_id = 320"_s);
        exec(u"insert into documents (doc_id, doc_status) values (320, '%1')"_s.arg(
            QString::fromLatin1(c.status)));
        // Copying the reference from list 300 inside the database avoids quoting its apostrophe.
        // No action id is copied, so the two lists are tied by the reference alone.
        exec(u"insert into ol_order62 (doc_id, corporate_action_reference_qvt, message_function) "
             "select 320, corporate_action_reference_qvt, '%1' from ol_order62 where doc_id = 300"_s
                 .arg(QString::fromLatin1(c.function)));
        EXPECT_EQ(HasExecutedNewList(300), c.expected) << c.what;
    }
}

// The shareholders' rows go; a directory owner whose id equals a shareholder's keeps its
// rows, and so does another document's list.
TEST_P(CorpActionLookups, DeleteRegisterListTakesOnlyTheListsOwnRows)
{
    addRegisterList(100, 1, 7);
    addRegisterList(300, 2, 8);
    // Person 7 now has three rows in each shared table, under the types O2, DO and DC. A deletion
    // by person_id alone would take all three; only the O2 row may go.
    addPersonRows(7, u"DO"_s, 1007);
    addPersonRows(7, u"DC"_s, 2007);
    // The list hangs on document 100, which is the document of action 1; the list of document 300
    // does not count for this answer.
    EXPECT_TRUE(CorpActionHasRegisterList(1));

    DeleteRegisterList(100);

    EXPECT_FALSE(CorpActionHasRegisterList(1));
    for (const QString &table : {u"ol_register_list"_s, u"ol_shareholders"_s, u"ol_sec_balances"_s,
                                u"ol_blocked"_s, u"ol_tax_exempts"_s})
        EXPECT_EQ(count(table), 1) << table.toStdString() << ": only the other list's row";
    for (const QString &table : {u"phones"_s, u"person_reg_docs"_s, u"ol_codes"_s, u"bank_props"_s}) {
        EXPECT_EQ(count(table, u"person_id = 7"_s), 2) << table.toStdString() << ": DO and DC kept";
        EXPECT_EQ(count(table, u"person_id = 8 and person_type = 'O2'"_s), 1) << table.toStdString();
    }
}

TEST_P(CorpActionLookups, DeletionsAreOneUnitThatTheCallerDecides)
{
    addRegisterList(100, 1, 7);
    {
        // The scope ends without a commit. DeleteRegisterList has to join this transaction: had it
        // committed work of its own, the rows could not come back when the scope is left.
        TTransactionScope caller;
        DeleteRegisterList(100);
        EXPECT_EQ(count(u"ol_shareholders"_s), 0);
        // The caller fails: its transaction rolls back, the list is back.
    }
    EXPECT_EQ(count(u"ol_shareholders"_s), 1);
    // The shared person tables come back too, so they were part of the same unit as the
    // shareholders.
    EXPECT_EQ(count(u"phones"_s), 1);

    // Document 100 has only a register list so far. With a balance row and an order row added, the
    // full clearing has something to remove in each of the tables checked below.
    exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id) values (1, 100)"_s);
    exec(u"insert into ol_order62 (doc_id) values (100)"_s);
    ClearOwnerListRows(100);
    EXPECT_EQ(count(u"ol_register_list"_s), 0);
    EXPECT_EQ(count(u"ol_order62_rest"_s), 0);
    EXPECT_EQ(count(u"ol_order62"_s, u"doc_id = 100"_s), 0);
    EXPECT_EQ(count(u"ol_order62"_s, u"doc_id = 300"_s), 1);
}

// The notice importer empties the cache on its own thread: the next question reads the
// database again.
TEST_P(CorpActionLookups, TheNoticeCacheClearedOnAnotherThreadGivesWhatTheDatabaseHolds)
{
    // This first question also fills the cache. The insert after it goes straight to the table and
    // leaves the cache untouched, hence the second 202.
    EXPECT_EQ(GetLastAdviceDocID(100), 202);
    exec(u"insert into ol_advice (doc_id, corp_action_id, report_id) values (203, 1, 12)"_s);
    EXPECT_EQ(GetLastAdviceDocID(100), 202) << "answered from the cache";
    // Clearing from another thread must reach the answers this thread uses. A cache kept per
    // thread would still give 202 after the join.
    std::thread importer([] { ClearLastAdviceCache(); });
    importer.join();
    EXPECT_EQ(GetLastAdviceDocID(100), 203);

    // Clearing while the GUI thread asks over and over: whenever the clearing is done, the
    // next answer is the database's.
    exec(u"insert into ol_advice (doc_id, corp_action_id, report_id) values (204, 1, 13)"_s);
    std::thread clearer([] {
        for (int i = 0; i < 200; ++i)
            ClearLastAdviceCache();
    });
    for (int i = 0; i < 50; ++i) {
        // Both answers are right while the clearing runs: 203 may still be cached from before, and
        // 204 is read once a clearing has taken effect. Any other number would be a broken answer.
        const int answer = GetLastAdviceDocID(100);
        EXPECT_TRUE(answer == 203 || answer == 204) << answer;
    }
    // The thread must be joined before its object is destroyed, otherwise the program terminates.
    // The check in the loop does not leave the test on failure, so this line is still reached.
    clearer.join();
    ClearLastAdviceCache();
    EXPECT_EQ(GetLastAdviceDocID(100), 204);
}

TEST_P(CorpActionLookups, WhatTheOrderEditorAsksAnswersFromTheOwnerListTables)
{
    const QString reference = QString::fromUtf16(kReference);
    EXPECT_EQ(GetCorpActionIDByDocID(100), 1);
    EXPECT_EQ(GetLastAdviceDocID(100), 202);
    EXPECT_EQ(GetOrder62DocIDs(reference), (QList<int>{300, 310}));
    EXPECT_EQ(GetCorpActionReportDocIDs({300}, reference), (QList<int>{201, 202, 401, 402}));
    // What the document manager is made with answers from the same tables.
    const TOwnerListOperations operations = OwnerListOperations();
    // The operations are handed over as a set of callables. They must give the same answers as the
    // functions called directly in the first test.
    EXPECT_EQ(operations.CorpActionAccountCode(1), u"ML0001"_s);
    EXPECT_EQ(operations.CorpActionSecurityCode(1), u"BOND1"_s);
    addRegisterList(300, 1, 7);
    exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id) values (1, 300)"_s);
    // Goes further than DeleteRegisterList: the order row of document 300 is removed along with
    // its register list.
    operations.ClearOwnerList(300);
    EXPECT_EQ(count(u"ol_shareholders"_s), 0);
    EXPECT_EQ(count(u"ol_order62"_s, u"doc_id = 300"_s), 0);
}

// Without this no TEST_P above would run. The third argument turns the database kind into the
// suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Databases, CorpActionLookups,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

TEST(OwnerCodes, NumberedCodesFitTwentyCharacters)
{
    struct Case
    {
        QString code;
        int number;
        QString expected;
    };
    // The code is cut, never the number, so that code, underscore and digits fit into 20. For
    // 123456 the ending takes 7 characters and 13 letters remain; for 7 it takes 2 and 18 remain.
    // A short code stays whole, and an empty one leaves just the underscore and the number.
    const Case cases[] = {
        {u"ABCDEFGHIJKLMNOPQRSTUVWXY"_s, 123456, u"ABCDEFGHIJKLM_123456"_s},
        {u"ABCDEFGHIJKLMNOPQRST"_s, 7, u"ABCDEFGHIJKLMNOPQR_7"_s},
        {u"ABC"_s, 12, u"ABC_12"_s},
        {QString(), 5, u"_5"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MakeNumberedCode(c.code, c.number), c.expected) << c.code.toStdString();
        EXPECT_LE(MakeNumberedCode(c.code, c.number).size(), 20);
    }
    EXPECT_TRUE(TReportWithXmlRegister::IsXmlRegisterForm(u"IS062"_s));
    EXPECT_FALSE(TReportWithXmlRegister::IsXmlRegisterForm(u"gs062"_s)) << "exact, case-sensitive";
    // Compared as a list, so the order of the forms counts too.
    EXPECT_EQ(TReportWithXmlRegister::FormList(), (QStringList{u"GS062"_s, u"IS062"_s, u"GS070"_s}));
}

} // namespace tarn
