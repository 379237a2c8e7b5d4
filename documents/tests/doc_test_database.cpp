/*
 * Puts a test database into a known state and gives document tests short ways to fill and read it.
 * SetUp lets the base open the database first, then creates the settings store and selects the SQL
 * dialect of that database; TearDown takes these back. Writes without a result go through Exec,
 * while reads and inserts that hand back an id go through Value. Both use the connection in m_db,
 * so they work only after a SetUp that was not skipped.
 */
#include "doc_test_database.h"

#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>

#include <QSqlError>
#include <QSqlQuery>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void DocStoreTest::SetUp()
{
    OnBothDatabasesWithDataModule::SetUp();
    // A skip in the base returns only from the base's SetUp, so it has to be checked here before
    // the database is touched.
    if (IsSkipped())
        return;
    CreateSettingsStore();
    SettingsStore()->SetInt(u"UserID"_s, kDocTestUserId);
    SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
    m_ready = true;
}

void DocStoreTest::TearDown()
{
    OnBothDatabasesWithDataModule::TearDown();
    // gtest calls TearDown after a skipped SetUp too; m_ready is then still false and there is no
    // store to free.
    if (m_ready)
        FreeSettingsStore();
    SetCurrentDBKind(TDBKind::SQLite);
}

void DocStoreTest::Exec(const QString &sql, const QVariantMap &binds)
{
    // The server prepares no DDL: statements without values run as they are.
    if (binds.isEmpty()) {
        // ASSERT leaves only this function: the test is marked failed, but its next statement
        // still runs.
        ASSERT_EQ(ExecSql(m_db->db(), sql), QString()) << sql.toStdString();
        return;
    }
    QSqlQuery query(m_db->db());
    ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
    // Callers give names without the colon: key "user" fills the placeholder :user.
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    ASSERT_TRUE(query.exec()) << sql.toStdString() << ": "
                              << query.lastError().text().toStdString();
}

QVariant DocStoreTest::Value(const QString &sql, const QVariantMap &binds) const
{
    return QueryValue(m_db->db(), sql, binds);
}

void DocStoreTest::Grant(const QStringList &permissions)
{
    for (const QString &permission : permissions)
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:user, :p)"_s,
             {{u"user"_s, kDocTestUserId}, {u"p"_s, permission}});
}

int DocStoreTest::AddDoc(TDocType type, TDocStatus status, TDocKeepStatus keep,
                         const QString &number)
{
    return Value(u"insert into documents (doc_date, doc_type, doc_status, keep_status, doc_num, "
                 "doc_read) values ('2024-03-01 10:00:00', :t, :s, :k, :n, 'N') "
                 "returning doc_id"_s,
                 {{u"t"_s, DocTypeToStr(type)},
                  {u"s"_s, DocStatusToStr(status)},
                  {u"k"_s, KeepStatusToStr(keep)},
                  {u"n"_s, number}})
        .toInt();
}

int DocStoreTest::Descriptor(const QString &orderTypeId)
{
    const QVariant id = Value(u"select order_desc_id from order_descriptors "
                              "where order_type_id = :t"_s,
                              {{u"t"_s, orderTypeId}});
    // Value reports a missing row as text, not as a null, hence the comparison before toInt.
    if (id.toString() != u"<no row>"_s)
        return id.toInt();
    // Past the highest id: the shipped catalog's ids are not numbered from one.
    const int next =
        Value(u"select coalesce(max(order_desc_id), 0) + 1 from order_descriptors"_s).toInt();
    // With 5 and 9 as the existing ids the new one is 10; in an empty table coalesce makes it 1.
    Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
         "values (:id, :t, 'Y')"_s,
         {{u"id"_s, next}, {u"t"_s, orderTypeId}});
    return next;
}

void DocStoreTest::AddTranzitRow(int docId, const QString &orderTypeId, int versionId)
{
    Exec(u"insert into tranzit_docs (doc_id, order_desc_id, doc_version_id, is_current) "
         "values (:d, :od, :v, 'Y')"_s,
         {{u"d"_s, docId}, {u"od"_s, Descriptor(orderTypeId)}, {u"v"_s, versionId}});
}

} // namespace tarn::test
