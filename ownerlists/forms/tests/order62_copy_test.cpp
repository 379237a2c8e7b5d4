#include <ownerlists/ownerlists.h>
#include <ownerlists/tests/owner_list_rows.h>

#include <documents/tests/doc_manager_fixture.h>
#include <foundation/dm/counters.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// An owner list (order 62, document 500) of corporate action "KD-1" as shipped: the header with
// its columns filled, two rests, register lists "ADD" and "DEL", three shareholders with a
// balance, a blocked row, a document and a phone each. The user may create documents.
class Order62Copy : public test::DocManagerTest
{
protected:
    Order62Copy() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        DocManagerTest::SetUp();
        if (!m_ready)
            return;
        Grant({u"CREATE"_s});
        m_manager.Parts().OwnerLists = OwnerListOperations();
        m_source = AddDoc(TDocType::dtOrder, TDocStatus::dsExecute, TDocKeepStatus::dksWork,
                          u"62-1"_s);
        Exec(u"insert into orders (doc_id, order_desc_id, contr_d_id, deposit_c, contrag_c, "
             "createdate) values (:d, 146, '62-1', 'QVT000000000', 'DEP000000001', :dt)"_s,
             {{u"d"_s, m_source}, {u"dt"_s, QDateTime(QDate(2026, 12, 1), QTime(10, 0))}});
        Exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
             "(4, 40, 'KD-1')"_s);
        Exec(u"insert into ol_order62 (doc_id, corp_action_id, message_function, "
             "corporate_action_reference_qvt, account_code, issuer_code, issuer_name, "
             "record_date, currency_code, out_doc_num, total_rest, code_rest, "
             "information_indicator) values (:d, 4, 'AMND', 'KD-1', 'ML0000000001', 'ISS-1', "
             "'Эмитент \"Один\"', '2026-11-20 00:00:00', 'USD', 'N-5', 'SEC1 100', 'SEC1', "
             "'LIST')"_s,
             {{u"d"_s, m_source}});
        Exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, security_code, short_name, "
             "rest, total) values (1, :d, 'SEC1', 'Бумага 1', 100, 70), "
             "(2, :d2, 'SEC2', 'Бумага 2', 50, 50)"_s,
             {{u"d"_s, m_source}, {u"d2"_s, m_source}});
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, :d, 'ADD'), (2, :d2, 'DEL')"_s,
             {{u"d"_s, m_source}, {u"d2"_s, m_source}});
        for (const auto &[id, list, code] : {std::tuple{11, 1, "OWN-A"}, std::tuple{12, 1, "OWN-B"},
                                             std::tuple{21, 2, "OWN-C"}}) {
            const QString category = list == 1 ? u"ADD"_s : u"DEL"_s;
            Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
                 "shareholder_code, shareholder_category) values (:id, :list, :code, :code2, "
                 ":category)"_s,
                 {{u"id"_s, id}, {u"list"_s, list}, {u"code"_s, QString::fromLatin1(code)},
                  {u"code2"_s, QString::fromLatin1(code)}, {u"category"_s, category}});
            Exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
                 "proprietary_security_code, total_quantity) values (:id, :id2, 'SEC1', :q)"_s,
                 {{u"id"_s, id}, {u"id2"_s, id}, {u"q"_s, id}});
            Exec(u"insert into ol_blocked (ol_blocked_id, ol_sec_balance_id, blocked_category, "
                 "blocked_quantity) values (:id, :id2, 'BLK', 1)"_s,
                 {{u"id"_s, id}, {u"id2"_s, id}});
            Exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
                 "doc_num) values (:id, :id2, 'O2', :num)"_s,
                 {{u"id"_s, id}, {u"id2"_s, id}, {u"num"_s, u"D%1"_s.arg(id)}});
            Exec(u"insert into phones (phone_id, person_id, person_type, phone_num) values "
                 "(:id, :id2, 'O2', :num)"_s,
                 {{u"id"_s, id}, {u"id2"_s, id}, {u"num"_s, u"P%1"_s.arg(id)}});
        }
        for (const char *key : {"ol_register_id", "ol_shareholder_id", "ol_sec_balance_id",
                                "ol_blocked_id", "ol_tax_exempt_id", "ol_order62_rest_id",
                                "ol_codes_id", "bank_prop_id", "person_reg_doc_id", "phone_id"})
            Exec(u"insert into s_counters (counter_id, counter_value, system) values (:k, 1000, "
                 "'Y')"_s,
                 {{u"k"_s, QString::fromLatin1(key)}});
        m_sourceRows = test::StoredOwnerListRows(m_db->db(), m_source);
    }

    void TearDown() override { DocManagerTest::TearDown(); }

    // The document the copy made (the one the editor was asked to edit as new); 0 for none.
    int copied() const
    {
        return m_editor->Edited.isEmpty() ? 0 : m_editor->Edited.constFirst().first;
    }

    // The values of a row, the columns named in skipped left out, "column=value" each.
    QStringList rowValues(const QString &sql, int docId, const QStringList &skipped) const
    {
        QSqlQuery query(m_db->db());
        query.prepare(sql);
        query.bindValue(0, docId);
        EXPECT_TRUE(query.exec()) << sql.toStdString();
        QStringList values;
        while (query.next()) {
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) {
                if (!skipped.contains(record.fieldName(i), Qt::CaseInsensitive))
                    values << record.fieldName(i) + u'=' + record.value(i).toString();
            }
        }
        return values;
    }

    // Rows of the owner-list tables of every document but the source.
    int foreignListRows() const
    {
        return Value(u"select (select count(*) from ol_order62 where doc_id <> :a) + "
                     "(select count(*) from ol_order62_rest where doc_id <> :b) + "
                     "(select count(*) from ol_register_list where doc_id <> :c) + "
                     "(select count(*) from ol_shareholders where ol_shareholder_id > 100) + "
                     "(select count(*) from ol_sec_balances where ol_sec_balance_id > 100) + "
                     "(select count(*) from phones where phone_id > 100)"_s,
                     {{u"a"_s, m_source}, {u"b"_s, m_source}, {u"c"_s, m_source}})
            .toInt();
    }

    int m_source = 0;
    QStringList m_sourceRows;
};

INSTANTIATE_TEST_SUITE_P(Databases, Order62Copy,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// "Копировать" makes a new direction with the header's every column, the rests under new ids
// and the list with its rows under new ids and new shareholder codes; the source stays as it
// was. Without the owner lists the copy is refused as before.
TEST_P(Order62Copy, CopiesHeaderRestsAndListUnderNewIdsAndCodes)
{
    m_manager.Parts().OwnerLists.CopyOwnerList = {};
    EXPECT_FALSE(m_manager.CopyToNewDoc(m_source));
    EXPECT_EQ(m_manager.GetLastError(), u"Такой тип документа не может быть скопирован"_s);
    m_manager.Parts().OwnerLists = OwnerListOperations();

    QStringList seenByEditor;
    m_editor->OnEdit = [&](int docId, bool) {
        seenByEditor = test::StoredOwnerListRows(m_db->db(), docId);
        return true;
    };
    ASSERT_TRUE(m_manager.CopyToNewDoc(m_source)) << m_manager.GetLastError().toStdString();
    const int copy = copied();
    ASSERT_GT(copy, m_source);
    EXPECT_EQ(seenByEditor, test::StoredOwnerListRows(m_db->db(), copy)) << "written before";

    const QString header = u"select * from ol_order62 where doc_id = ?"_s;
    EXPECT_EQ(rowValues(header, copy, {u"doc_id"_s}), rowValues(header, m_source, {u"doc_id"_s}));
    const QString rests = u"select * from ol_order62_rest where doc_id = ? order by security_code"_s;
    const QStringList keys{u"doc_id"_s, u"ol_order62_rest_id"_s};
    EXPECT_EQ(rowValues(rests, copy, keys), rowValues(rests, m_source, keys));
    EXPECT_EQ(Value(u"select count(*) from ol_order62_rest where doc_id = :d and "
                    "ol_order62_rest_id in (1, 2)"_s,
                    {{u"d"_s, copy}})
                  .toInt(),
              0);

    QStringList rows = test::StoredOwnerListRows(m_db->db(), copy);
    // Every table but the shareholders' codes, which are new.
    rows.removeAt(2);
    QStringList expected = m_sourceRows;
    expected.removeAt(2);
    EXPECT_EQ(rows, expected);
    // Each copied shareholder's code is its detail code and its new id.
    QSqlQuery holders(m_db->db());
    holders.prepare(u"select sh.ol_shareholder_id, sh.sh_dtl_code, sh.shareholder_code, "
                    "sh.shareholder_category from ol_shareholders sh inner join ol_register_list "
                    "rl on rl.ol_register_id = sh.ol_register_id where rl.doc_id = ? order by "
                    "sh.sh_dtl_code"_s);
    holders.bindValue(0, copy);
    ASSERT_TRUE(holders.exec());
    QStringList categories;
    while (holders.next()) {
        const int id = holders.value(0).toInt();
        EXPECT_GT(id, 100);
        EXPECT_EQ(holders.value(2).toString(), holders.value(1).toString() + u'_' +
                                                   QString::number(id));
        categories << holders.value(1).toString() + u'/' + holders.value(3).toString();
    }
    EXPECT_EQ(categories, (QStringList{u"OWN-A/ADD"_s, u"OWN-B/ADD"_s, u"OWN-C/DEL"_s}));
    EXPECT_EQ(test::StoredOwnerListRows(m_db->db(), m_source), m_sourceRows);
    EXPECT_EQ(Value(u"select order_desc_id from orders where doc_id = :d"_s, {{u"d"_s, copy}}).toInt(),
              146);
}

// A copy that fails on the way (its owners' phones refused by a unique index, after the
// header and the rests were written) or whose first editing is cancelled
// leaves no row of it: no document and no owner-list row besides the source's.
TEST_P(Order62Copy, AFailedOrCancelledCopyLeavesNoRow)
{
    const int documents = Value(u"select count(*) from documents"_s).toInt();
    {
        SCOPED_TRACE("a failure while the list is written");
        Exec(u"create unique index phones_one_number on phones (phone_num)"_s);
        EXPECT_FALSE(m_manager.CopyToNewDoc(m_source));
        Exec(u"drop index phones_one_number"_s);
        EXPECT_TRUE(m_manager.GetLastError().startsWith(u"Не удалось скопировать документ."_s))
            << m_manager.GetLastError().toStdString();
        EXPECT_EQ(copied(), 0);
        EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), documents);
        EXPECT_EQ(foreignListRows(), 0);
    }
    {
        SCOPED_TRACE("the first editing cancelled");
        m_editor->OnEdit = [](int, bool) { return false; };
        EXPECT_TRUE(m_manager.CopyToNewDoc(m_source));
        EXPECT_NE(copied(), 0);
        EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), documents);
        EXPECT_EQ(foreignListRows(), 0);
        EXPECT_EQ(Value(u"select count(*) from ol_blocked"_s).toInt(), 3);
    }
    EXPECT_EQ(test::StoredOwnerListRows(m_db->db(), m_source), m_sourceRows);
}

} // namespace
} // namespace tarn
