// Documents the manager makes from a corporate action: orders 62 and 63, the notice of consent
// and an amended owner list, with the rows each writes, and the refusals that write nothing.

#include <ownerlists/ownerlists.h>

#include <documents/manager/document_manager.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>

#include <documents/tests/doc_test_database.h>

#include <QDate>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Corporate action 1 (document 100, a reference with a quote and SQL text) whose newest notice
// names one bond and whose balances have one "L" account; owner list 300 of it with clients
// "ABC" and "AB" in its "ADD" register list.
class CorpActionDocs : public test::DocStoreTest
{
protected:
    // The quotes, the semicolon and the comment mark would break or change any statement the text
    // was pasted into. The tests expect it back unchanged in the rows that are created.
    static constexpr char16_t kReference[] = u"KD-'1'; drop table orders; --";

    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        // This code is expected later as the contrag_c of every order made.
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        Exec(u"insert into s_users (user_id, user_code, user_name, user_status) values "
             "(7, 'IVANOV', 'Иванов', 'A')"_s);
        // The right to create belongs to user 7, who is also the created_by the orders must show.
        // The refusal test deletes this row.
        Exec(u"insert into s_perm_items (object_id, permission_id) values (7, 'CREATE')"_s);
        // The three order types with active descriptors (order 63 and the notice of consent
        // are offered once their pages and templates are there).
        for (const QString &type : {u"62"_s, u"63"_s, u"ASADVICE"_s})
            Descriptor(type);
        Exec(u"update order_descriptors set isactive = 'Y' where order_type_id in ('62', '63', "
             "'ASADVICE')"_s);
        const QString reference = QString::fromUtf16(kReference);
        // The doubled quotes are SQL escapes; the stored issuer name has single ones, and order 63
        // must carry it that way.
        Exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference, corp_action_code, "
             "fixing_dat, issuer_cod, issuer_nam) values (1, 100, :r, 'DVCA', "
             "'2026-03-05 00:00:00', 'ISS1', 'ООО ''Эмитент''')"_s,
             {{u"r"_s, reference}});
        // The notice is tied to action 1, and the row after it gives its only security, BOND1,
        // which order 63 must take over.
        Exec(u"insert into ol_advice (doc_id, corp_action_id, report_id, reference) values "
             "(201, 1, 5, :r)"_s,
             {{u"r"_s, reference}});
        Exec(u"insert into ol_advice_secur (ol_secur_id, doc_id, security_c) values "
             "(1, 201, 'BOND1')"_s);
        Exec(u"insert into securities (security_c, short_name, issue_type) values ('BOND1', "
             "'Облигация', 'BOND')"_s);
        // The only balance of the action; its account ML0001 is the depo account expected in order
        // 63.
        Exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
             "security_c, rest_type, depo_acc_c, rest) values (1, 1, 'BOND1', '1', 'ML0001', "
             "10)"_s);
        // The source list for the amended orders. Its message_function is NEWM, while a list made
        // from it must say AMND.
        Exec(u"insert into ol_order62 (doc_id, corp_action_id, corporate_action_reference_qvt, "
             "message_function) values (300, 1, :r, 'NEWM')"_s,
             {{u"r"_s, reference}});
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (30, 300, 'ADD')"_s);
        // Client X is never asked for by a test, so its code among the copied ones would mean that
        // too much was taken. AB and ABC share a beginning so that matching by part of a code
        // would show.
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_code, shareholder_category, object_name) values (31, 30, 'ABC', 'ABC', "
             "'ADD', 'Иванов'), (32, 30, 'AB', 'AB', 'ADD', 'Петров'), (33, 30, 'X', 'X', "
             "'ADD', 'Сидоров')"_s);
        // The counters stand at 6 and 40, so the next numbers are 7 and 41. The start date is 1
        // January of the current year, worked out at run time so that it doesn't grow old with the
        // test.
        Exec(u"insert into s_counters (counter_id, counter_value, counter_date, period) values "
             "('DIRECTION_NUM', 6, :start, '3'), ('ASADVICE_NUM', 40, :start, '3')"_s,
             {{u"start"_s, QVariant(QDate(QDate::currentDate().year(), 1, 1).toString(
                                        Qt::ISODate) +
                                    u" 00:00:00"_s)}});
    }
    void TearDown() override
    {
        // The counter list is reached through a free function and not held by the fixture, so it
        // is let go here, before the base fixture is taken down, and one test's numbers don't
        // reach the next.
        FreeCounterList();
        DocStoreTest::TearDown();
    }

    // The statement must name its document as :d. The result is trimmed so that padding of a
    // column doesn't affect the comparison.
    QString Text(const QString &sql, int docId) const
    {
        return Value(sql, {{u"d"_s, docId}}).toString().trimmed();
    }
    // The text is pasted after "from", so a caller may add a condition to the table's name, as the
    // check for orders without a descriptor does.
    int Count(const QString &table) const
    {
        // The table is a constant of the test.
        return Value(u"select count(*) from "_s + table).toInt();
    }
    // The rows every creation writes, as one text to compare before and after a refusal.
    QString Written() const
    {
        // Only row counts are compared: an added or removed row shows, a changed value in an
        // existing row does not.
        return u"%1/%2/%3/%4/%5/%6"_s.arg(Count(u"documents"_s))
            .arg(Count(u"orders"_s))
            .arg(Count(u"ol_order62"_s))
            .arg(Count(u"order63"_s))
            .arg(Count(u"as_advice"_s))
            .arg(Count(u"s_change_log"_s));
    }

    // The manager reaches the owner list operations through this set of functions, which lets a
    // test replace a single one of them.
    TDocManager m_manager{{.OwnerLists = OwnerListOperations()}};
};

TEST_P(CorpActionDocs, EachButtonMakesItsOrderFromTheCorporateAction)
{
    struct TCase
    {
        const char16_t *Type;
        // A pointer to the member function lets one loop run the same checks for all three
        // creations.
        int (TDocManager::*Create)(int);
        const char16_t *Number;
        const char16_t *Body; // the body row's values, joined by "|"
    };
    const QString reference = QString::fromUtf16(kReference);
    // The cases share one database and their order matters: 62 and 63 draw from the same counter
    // and get 7 and 8, while the notice of consent has its own and gets 41.
    const TCase cases[] = {
        {u"62", &TDocManager::CreateOrder62FromCorpAction, u"7",
         u"select message_function || '|' || corporate_action_reference_qvt || '|' || "
         "corp_action_id from ol_order62 where doc_id = :d"},
        {u"63", &TDocManager::CreateOrder63FromCorpAction, u"8",
         u"select reference || '|' || corp_type_code || '|' || security_code || '|' || "
         "depo_acc_code || '|' || issuer_code || '|' || issuer_name from order63 where doc_id = :d"},
        {u"ASADVICE", &TDocManager::CreateAsAdvice, u"41",
         u"select reference || '|' || corp_action_id from as_advice where doc_id = :d"},
    };
    // Entry i belongs to cases[i], so the two arrays must be kept in the same order.
    const QString expectedBodies[] = {
        u"NEWM|"_s + reference + u"|1"_s,
        reference + u"|DVCA|BOND1|ML0001|ISS1|ООО 'Эмитент'"_s,
        reference + u"|1"_s,
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase &c = cases[i];
        SCOPED_TRACE(QString::fromUtf16(c.Type).toStdString());
        const int docId = (m_manager.*c.Create)(1);
        ASSERT_GT(docId, 0) << m_manager.GetLastError().toStdString();
        // Joining with "||" gives null as soon as one column is null, so a value that was not
        // written fails the whole comparison.
        EXPECT_EQ(Text(u"select doc_type || '|' || doc_status || '|' || doc_num from documents "
                       "where doc_id = :d"_s,
                       docId),
                  u"ORDER|EDIT|"_s + QString::fromUtf16(c.Number));
        // The second %2 value is the document's number again: contr_d_id must equal doc_num. The
        // join also proves that the order points to the descriptor of its own type.
        EXPECT_EQ(Text(u"select od.order_type_id || '|' || o.deposit_c || '|' || o.contrag_c || "
                       "'|' || o.contr_d_id || '|' || o.created_by from orders o, "
                       "order_descriptors od where o.order_desc_id = od.order_desc_id and "
                       "o.doc_id = :d"_s,
                       docId),
                  u"%1|QVT000000000|DEP000000001|%2|7"_s.arg(QString::fromUtf16(c.Type),
                                                             QString::fromUtf16(c.Number)));
        const QDateTime expires =
            Value(u"select expirat_dt from orders where doc_id = :d"_s, {{u"d"_s, docId}})
                .toDateTime();
        // An order made today runs until 23:59 of the same day.
        EXPECT_EQ(expires, QDateTime(QDate::currentDate(), QTime(23, 59)));
        EXPECT_EQ(Text(QString::fromUtf16(c.Body), docId), expectedBodies[i]);
        EXPECT_EQ(Text(u"select event_id from s_change_log where doc_id = :d"_s, docId),
                  u"CREATEDOC"_s);
    }
    // Looks at all orders in the database, not just the three made above.
    EXPECT_EQ(Count(u"orders where order_desc_id is null"_s), 0);
}

TEST_P(CorpActionDocs, ARefusalOrAnUnknownActionWritesNothing)
{
    const std::pair<const char *, int (TDocManager::*)(int)> creations[] = {
        {"62", &TDocManager::CreateOrder62FromCorpAction},
        {"63", &TDocManager::CreateOrder63FromCorpAction},
        {"ASADVICE", &TDocManager::CreateAsAdvice},
    };
    const QString before = Written();
    for (const auto &[name, create] : creations) {
        SCOPED_TRACE(name);
        // Written out instead of using EXPECT_THROW because the message, with the id in it, is
        // checked too.
        try {
            (m_manager.*create)(99);
            ADD_FAILURE() << "an unknown action was taken";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), u"Недействительный corp_action_id (99)"_s);
        }
        EXPECT_EQ(Written(), before);
    }
    // The numbers drawn for them went back.
    EXPECT_EQ(GetCounterList({}).NextValue(u"DIRECTION_NUM"_s), u"7"_s);
    // Asking for the next value draws it. Had a failed creation kept its number, the answers would
    // be higher than 7 and 41.
    EXPECT_EQ(GetCounterList({}).NextValue(u"ASADVICE_NUM"_s), u"41"_s);

    // A fresh starting point for the second half, taken after the draws above.
    const QString drawn = Written();
    Exec(u"delete from s_perm_items"_s);
    for (const auto &[name, create] : creations) {
        SCOPED_TRACE(name);
        // A missing right is reported by -1 and the last error, unlike the unknown action, which
        // throws.
        EXPECT_EQ((m_manager.*create)(1), -1);
        EXPECT_EQ(m_manager.GetLastError(), u"У Вас нет прав для совершения этой операции"_s);
        // The amended list needs the same right. It comes after the check of the last error, so
        // that the message read there belongs to the creation under test.
        EXPECT_EQ(m_manager.CreateAmendedOrder62(1, 300, u"ABC"_s), -1);
        EXPECT_EQ(Written(), drawn);
    }
}

TEST_P(CorpActionDocs, AnAmendedListCarriesTheChosenClientsWithTheirCodes)
{
    struct TCase
    {
        const char16_t *Codes;
        const char16_t *Copied; // old codes of the new list's clients, in id order
    };
    // Whole codes: "AB" is not taken for "ABC", an unknown code is skipped.
    for (const TCase c : {TCase{u"", u""}, TCase{u"ABC;AB", u"ABC,AB"}, TCase{u"AB;NONE", u"AB"},
                          TCase{u"A", u""}}) {
        SCOPED_TRACE(QString::fromUtf16(c.Codes).toStdString());
        // Takes the action, the document of the source list and the client codes separated by ";".
        // An empty text, or codes that match no client, still makes an order, just without
        // clients.
        const int docId = m_manager.CreateAmendedOrder62(1, 300, QString::fromUtf16(c.Codes));
        ASSERT_GT(docId, 0) << m_manager.GetLastError().toStdString();
        EXPECT_EQ(Text(u"select message_function from ol_order62 where doc_id = :d"_s, docId),
                  u"AMND"_s);
        // The saved rows of the new list, in id order.
        QStringList copied;
        // A query of its own, because several rows with several columns are needed here.
        QSqlQuery rows(m_db->db());
        rows.prepare(u"select s.old_shareholder_code, s.shareholder_code, s.shareholder_category, "
                     "l.register_list_category from ol_shareholders s inner join "
                     "ol_register_list l on l.ol_register_id = s.ol_register_id where l.doc_id = "
                     ":d order by s.ol_shareholder_id"_s);
        rows.bindValue(u":d"_s, docId);
        ASSERT_TRUE(rows.exec());
        while (rows.next()) {
            copied << rows.value(0).toString().trimmed();
            // A copied client gets a new code and keeps the former one in old_shareholder_code, so
            // the two must differ.
            EXPECT_NE(rows.value(1).toString().trimmed(), rows.value(0).toString().trimmed());
            EXPECT_EQ(rows.value(2).toString().trimmed(), u"ADD"_s);
            EXPECT_EQ(rows.value(3).toString().trimmed(), u"ADD"_s);
        }
        // With no rows the join gives an empty text, which is what the cases "" and "A" expect.
        EXPECT_EQ(copied.join(u','), QString::fromUtf16(c.Copied));
    }
    // A copy that fails leaves no order behind.
    const QString before = Written();
    // Replaces the copying step for the rest of this test, so it has to come after the cases that
    // need the real one.
    m_manager.Parts().OwnerLists.CopyShareholdersToAmendedList = [](int, int, const QStringList &) {
        throw Exception(u"copy failed"_s);
    };
    EXPECT_THROW(m_manager.CreateAmendedOrder62(1, 300, u"ABC"_s), Exception);
    // The exception must reach the caller, and the counts must match those from before the call:
    // the order, its document and its log entry may not stay without their clients.
    EXPECT_EQ(Written(), before);
}

// Both database kinds run the same tests, so the statements here must be valid in SQLite and in
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(BothKinds, CorpActionDocs,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
