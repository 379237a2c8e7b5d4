/*
 * Checks what happens to an owner list when the reference of its corporate action is changed on
 * the order page. Securities that the new action lacks, and blocks or deliveries on balances, may
 * be lost, so the page asks first. Each case seeds the database, opens the page, types a reference
 * with a scripted answer, and then compares the question, the action id, the texts and three
 * datasets of the open list with what is expected. A "yes" and a "no" are tried for each case. The
 * page and the open model are shared through the fixture and a global, so both are dropped before
 * the next round.
 */
#include <ownerlists/forms/ol_order62_view.h>
#include <ownerlists/forms/tests/order62_list_test.h>

#include <foundation/data/client_dataset.h>
#include <foundation/settings/param_store.h>
#include <orders/order_body_table.h>
#include <ownerlists/model/order62_model.h>
#include <ui/code_edit/code_edit.h>

#include <tests/support/scripted_messages.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// These are just the openings of the questions. The full texts go on with details, so messages are
// compared by their beginning.
const QString kLostQuestion = u"Ценные бумаги, в указанном Вами корпоративном действии"_s;
const QString kBlocksQuestion = u"При изменении Референса КД будет удалена вся"_s;

// The order page of change list 500 on "KD-7": owners A (11) and B (12) in one folder, each
// with a balance of SEC1 (111, 121). Another corporate action "KD-9" has only SEC1 on its
// account "ML-9".
class Order62Reference : public test::Order62ListTest
{
protected:
    void SetUp() override
    {
        Order62ListTest::SetUp();
        if (!m_ready)
            return;
        // Both actions get the same code, MEET, so the new reference does not bring a change of
        // code with it.
        Exec(u"update ol_order62 set corporate_action_reference_qvt = 'KD-7', "
             "corporate_action_code = 'MEET' where doc_id = 500"_s);
        Exec(u"update ol_corp_actions set corp_action_code = 'MEET' where corp_action_id = 7"_s);
        Exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference, corp_action_code) "
             "values (9, 900, 'KD-9', 'MEET')"_s);
        Exec(u"insert into ol_advice (doc_id, corp_action_id, report_id) values (901, 9, 1)"_s);
        // Notice 901 has just been added for action 9, so anything remembered about the latest
        // notices has to be forgotten.
        ClearLastAdviceCache();
        // This one balance defines what KD-9 knows: SEC1 is found there, SEC2 is not and therefore
        // counts as lost.
        Exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
             "security_c, rest_type, depo_acc_c, rest) values (1, 9, 'SEC1', '1', 'ML-9', 40)"_s);
        // The counter starts far above id 2, which the cases use for their SEC2 rest, so newly
        // built rests get ids of their own.
        Exec(u"insert into s_counters (counter_id, counter_value, system) values "
             "('ol_order62_rest_id', 1000, 'Y')"_s);
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD')"_s);
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_category, account_type, account_code) values "
             "(11, 1, 'OWN-A', 'ADD', '01', 'A-1'), (12, 1, 'OWN-B', 'ADD', '01', 'B-1')"_s);
        balance(111, 11, u"SEC1"_s);
        balance(121, 12, u"SEC1"_s);
    }

    // The page is destroyed while the base fixture is still intact, before its TearDown takes
    // anything away.
    void TearDown() override
    {
        m_page.reset();
        Order62ListTest::TearDown();
    }

    void balance(int id, int holder, const QString &code)
    {
        Exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
             "proprietary_security_code, total_quantity) values (:id, :h, :c, 10)"_s,
             {{u"id"_s, id}, {u"h"_s, holder}, {u"c"_s, code}});
    }

    // Blocks and deliveries share one table and differ by category: BLK rows appear in dsBlocked
    // and FRZ rows in dsFrozen.
    void block(int id, int balanceId, const QString &category)
    {
        Exec(u"insert into ol_blocked (ol_blocked_id, ol_sec_balance_id, blocked_category, "
             "blocked_quantity) values (:id, :b, :c, 1)"_s,
             {{u"id"_s, id}, {u"b"_s, balanceId}, {u"c"_s, category}});
    }

    // The page is kept in m_page so that it outlives this call. The returned reference is valid
    // until m_page is reset.
    TfrmOrder62View &openPage()
    {
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"DocID"_s, 500);
        m_page = std::make_unique<TfrmOrder62View>(&m_host);
        m_page->SetOwnParams(std::move(params));
        m_page->Open(500);
        TfrmBaseOrderView::ShowOrderView(*m_page);
        return *m_page;
    }

    // "field:value" of every row of a dataset of the open list, sorted.
    static QStringList rows(int index, const QString &key, const QString &value)
    {
        // Goes through the rows of the dataset for all owners, not just those under the current
        // balance. This is how a block of owner B is seen while A is current.
        QStringList found;
        OpenOrder62Model()->ForEveryRow(index, [&](TDataSet &set, int row) {
            found << set.RowValue(row, set.FieldByName(key).Index()).toString() + u':' +
                         set.RowValue(row, set.FieldByName(value).Index()).toString().trimmed();
        });
        found.sort();
        return found;
    }

    QWidget m_host;
    std::unique_ptr<TfrmOrder62View> m_page;
};

TEST_P(Order62Reference, TheQuestionsNameWhatGoesAndOnlyThatGoes)
{
    // One row of the table: what is added to the list, the question expected, and what remains
    // after "yes". What remains after "no" is not listed, because it equals the state before
    // typing.
    struct Case
    {
        const char *name;
        bool otherSecurity; // SEC2 in the list (balances 112, 122), not in KD-9
        QList<std::tuple<int, int, QString>> blocks; // id, balance, category
        QString question; // '' none
        QStringList balancesOnYes;
        QStringList blockedOnYes, frozenOnYes;
        QString reference = u"KD-9"_s; // the one typed
        int actionOnYes = 9;
    };
    const QStringList bothSec1 = {u"111:SEC1"_s, u"121:SEC1"_s};
    const QStringList all = {u"111:SEC1"_s, u"112:SEC2"_s, u"121:SEC1"_s, u"122:SEC2"_s};
    // In the case "both", SEC2 is lost with balances 112 and 122. Delivery 2 sits on 122 and goes
    // with it, while block 1 on 121 survives because SEC1 is also in KD-9. With no lost security,
    // a "yes" removes the blocks themselves, and the SEC1 balances stay.
    const QList<Case> cases = {
        {"other securities", true, {}, kLostQuestion, bothSec1, {}, {}},
        // The current balance is A's: B's block is found all the same.
        {"blocks of another owner", false, {{1, 121, u"BLK"_s}}, kBlocksQuestion, bothSec1, {}, {}},
        {"deliveries alone", false, {{2, 121, u"FRZ"_s}}, kBlocksQuestion, bothSec1, {}, {}},
        // Only the lost security goes, with its delivery; the block on SEC1 stays.
        {"both", true, {{1, 121, u"BLK"_s}, {2, 122, u"FRZ"_s}}, kLostQuestion, bothSec1,
         {u"1:121"_s}, {}},
        {"none", false, {}, QString(), bothSec1, {}, {}},
        // No corporate action to rebuild the rests from: they stay, and their blocks with them.
        {"an unknown reference", false, {{1, 121, u"BLK"_s}, {2, 111, u"FRZ"_s}}, kBlocksQuestion,
         bothSec1, {u"1:121"_s}, {u"2:111"_s}, u"KD-X"_s, -1},
    };
    for (const Case &c : cases)
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? " / Yes" : " / No"));
            // The rounds share one database, so whatever an earlier one added is deleted first.
            // The SEC1 balances belong to the fixture and are left in place.
            Exec(u"delete from ol_blocked"_s);
            Exec(u"delete from ol_sec_balances where ol_sec_balance_id in (112, 122)"_s);
            Exec(u"delete from ol_order62_rest where security_code = 'SEC2'"_s);
            // SEC2 needs a rest of the order as well as a balance for each owner, so that both
            // parts of the list know the security.
            if (c.otherSecurity) {
                Exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, security_code, "
                     "rest) values (2, 500, 'SEC2', 5)"_s);
                balance(112, 11, u"SEC2"_s);
                balance(122, 12, u"SEC2"_s);
            }
            QStringList blocked, frozen;
            for (const auto &[id, balanceId, category] : c.blocks) {
                block(id, balanceId, category);
                (category == u"BLK"_s ? blocked : frozen)
                    << u"%1:%2"_s.arg(id).arg(balanceId);
            }
            TfrmOrder62View &page = openPage();
            // The state before typing is checked against the seeded rows. It also serves as the
            // expected result when the change is refused.
            const QStringList balancesBefore = rows(
                TDBOrder62::dsSecBalances, u"ol_sec_balance_id"_s, u"proprietary_security_code"_s);
            EXPECT_EQ(balancesBefore, c.otherSecurity ? all : bothSec1);
            EXPECT_EQ(rows(TDBOrder62::dsBlocked, u"ol_blocked_id"_s, u"ol_sec_balance_id"_s),
                      blocked);
            EXPECT_EQ(rows(TDBOrder62::dsFrozen, u"ol_blocked_id"_s, u"ol_sec_balance_id"_s),
                      frozen);
            // Typing puts the row into edit; a refusal must also work on a row in browse.
            if (yes)
                page.EnsureEditMode();
            {
                // The messages are scripted inside this block, so answers and shown texts do not
                // carry over into the next round.
                const test::ScopedScriptedMessages messages;
                // An answer is queued only where a question is expected, and the list of shown
                // messages is compared as well.
                if (!c.question.isEmpty())
                    messages->QueueAnswer(yes ? IDYES : IDNO);
                // Setting the text does not stand in for the user's change, so the handler is
                // called directly after it.
                page.edReferenceKD()->setText(c.reference);
                page.edReferenceKDCodeChange();
                QStringList expected;
                if (!c.question.isEmpty())
                    expected << c.question;
                QStringList shown;
                // Each message is cut down to its known opening, and an unknown one stays whole
                // and fails the comparison. The count matters too: the case "both" has blocks as
                // well, yet it may show just the question about lost securities.
                for (const QString &text : messages->Shown())
                    shown << (text.startsWith(kLostQuestion) ? kLostQuestion : text);
                for (QString &text : shown)
                    if (text.startsWith(kBlocksQuestion))
                        text = kBlocksQuestion;
                EXPECT_EQ(shown, expected);
                if (c.question == kLostQuestion) {
                    // The question must end with the code of the security that goes, and SEC1 is
                    // not among the lost ones.
                    EXPECT_TRUE(messages->Shown().value(0).endsWith(u":SEC2"_s));
                }
            }
            // Without a question there is nothing to refuse, so the case "none" is accepted in its
            // "no" round as well.
            const bool accepted = yes || c.question.isEmpty();
            // An accepted but unknown reference gives -1, while a refusal keeps action 7.
            EXPECT_EQ(OpenOrder62Model()->CorpActionID(), accepted ? c.actionOnYes : 7);
            EXPECT_EQ(page.edReferenceKD()->text(), accepted ? c.reference : u"KD-7"_s);
            // Only a row in edit takes the new text.
            EXPECT_EQ(page.findChild<TOrderBodyTable *>()
                          ->FieldByName(u"corporate_action_reference_qvt"_s)
                          .AsString(),
                      yes ? c.reference : u"KD-7"_s);
            EXPECT_EQ(rows(TDBOrder62::dsSecBalances, u"ol_sec_balance_id"_s,
                           u"proprietary_security_code"_s),
                      accepted ? c.balancesOnYes : balancesBefore);
            EXPECT_EQ(rows(TDBOrder62::dsBlocked, u"ol_blocked_id"_s, u"ol_sec_balance_id"_s),
                      accepted ? c.blockedOnYes : blocked);
            EXPECT_EQ(rows(TDBOrder62::dsFrozen, u"ol_blocked_id"_s, u"ol_sec_balance_id"_s),
                      accepted ? c.frozenOnYes : frozen);
            // The page goes first, as it works on the open model. Clearing the model then makes
            // the next round load its own rows.
            m_page.reset();
            SetOpenOrder62Model(nullptr);
        }
}

// The whole table of cases runs on both database kinds.
INSTANTIATE_TEST_SUITE_P(Databases, Order62Reference,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
