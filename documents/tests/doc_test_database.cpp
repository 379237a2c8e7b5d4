#include "doc_test_database.h"

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

QStringList DocumentStoreTables()
{
    return {u"documents"_s, u"s_change_log"_s, u"docs_info"_s,      u"doc_type_categories"_s,
            u"doc_types"_s, u"doc_status"_s,   u"doc_keep_status"_s};
}

QStringList DocumentStorePgDdl()
{
    return {
        u"create table documents (doc_id serial primary key, doc_date timestamp, "
        "doc_type varchar(8), doc_status varchar(12), keep_status varchar(12), "
        "doc_num varchar(25), doc_read varchar(1) default 'N')"_s,
        u"create index documents_status on documents (doc_status, keep_status)"_s,
        u"create table s_change_log (log_id serial primary key, doc_id integer, "
        "event_id varchar(12), event_time timestamp, user_id integer, p1 varchar(50), "
        "p2 varchar(50), p3 varchar(50), p4 varchar(50), p5 varchar(255))"_s,
        u"create index s_change_log_doc on s_change_log (doc_id)"_s,
        u"create table docs_info (doc_info_id serial primary key, doc_id integer, "
        "info_type varchar(12), info_date timestamp, info_text varchar(255), "
        "last_info varchar(1))"_s,
        u"create index docs_info_doc on docs_info (doc_id)"_s,
        u"create table doc_type_categories (doc_tc_id varchar(3) not null, "
        "order_type_id varchar(8) not null, "
        "constraint doc_type_categories_key primary key (doc_tc_id, order_type_id))"_s,
        u"create table doc_types (doc_type varchar(8) not null, description varchar(50), "
        "filtered integer, constraint doc_types_key primary key (doc_type))"_s,
        u"create table doc_status (doc_status varchar(12) not null, description varchar(50), "
        "filtered integer, constraint doc_status_key primary key (doc_status))"_s,
        u"create table doc_keep_status (keep_status varchar(12) not null, "
        "description varchar(50), constraint doc_keep_status_key primary key (keep_status))"_s,
    };
}

// Tables of other subsystems, in the least form these tests use.
static QStringList docTestNeighbourDdl(bool pg)
{
    const QString stamp = pg ? u"timestamp"_s : u"datetime"_s;
    QStringList ddl{
        u"create table orders (doc_id integer, order_desc_id integer, contr_d_id varchar(25), "
        "createdate %1)"_s.arg(stamp),
        u"create table order_descriptors (order_desc_id integer primary key, "
        "order_type_id varchar(8), isactive varchar(1), xml_template_id integer)"_s,
        u"create table order_codes (order_type_id varchar(8), period integer, "
        "hde_def_period integer, hde_max_period integer)"_s,
        u"create table xml_templates (xml_template_id integer, xml_template_version integer)"_s,
        u"create table reports (doc_id integer, out_form varchar(10))"_s,
        u"create table tranzit_docs (doc_id integer, order_desc_id integer, "
        "doc_version_id integer, is_current varchar(1))"_s,
        u"create table ol_advice (doc_id integer, provision varchar(1))"_s,
        u"create table s_users (user_id integer primary key, user_code varchar(20), "
        "user_name varchar(50), user_status char(1))"_s,
        u"create table s_permissions (permission_id varchar(30) primary key, "
        "description varchar(100))"_s,
        u"create table s_perm_items (object_id integer, permission_id varchar(30))"_s,
        u"create table s_groups (group_id integer primary key, group_name varchar(50))"_s,
        u"create table s_group_members (user_id integer, group_id integer)"_s,
    };
    if (pg) {
        ddl << u"create table control (systemid varchar(20) not null, varname varchar(50) "
               "not null, varvalue varchar(255), description varchar(255), vardata bytea, "
               "primary key (systemid, varname))"_s
            << u"create table locks (lock_no bigserial primary key, lock_id varchar(36) not null "
               "unique, lock_type varchar(12) not null, user_id int not null, "
               "pc_name varchar(255), create_date timestamp not null, param varchar(255))"_s;
    }
    return ddl;
}

// The table a "create table" or "create index" statement makes; empty for an index.
static QString docTestTableOf(const QString &ddl)
{
    static const QString prefix = u"create table "_s;
    if (!ddl.startsWith(prefix))
        return {};
    return ddl.mid(prefix.size()).section(u' ', 0, 0);
}

static void docTestCopyRows(const QSqlDatabase &from, const QSqlDatabase &to, const QString &table)
{
    QSqlQuery read(from);
    ASSERT_TRUE(read.exec(u"select * from "_s + table)) << read.lastError().text().toStdString();
    while (read.next()) {
        const QSqlRecord record = read.record();
        QStringList columns;
        QStringList binds;
        for (int i = 0; i < record.count(); ++i) {
            columns << record.fieldName(i);
            binds << u':' + record.fieldName(i);
        }
        QSqlQuery write(to);
        ASSERT_TRUE(write.prepare(u"insert into "_s + table + u" ("_s + columns.join(u',') +
                                  u") values ("_s + binds.join(u',') + u')'));
        for (int i = 0; i < record.count(); ++i)
            write.bindValue(binds.at(i), record.value(i));
        ASSERT_TRUE(write.exec()) << write.lastError().text().toStdString();
    }
}

void PrepareDocumentTables(const AnyTestDatabase &database)
{
    const QSqlDatabase db = database.db();
    const bool pg = database.isPostgres();
    if (pg) {
        for (const QString &ddl : DocumentStorePgDdl())
            ASSERT_EQ(ExecSql(db, ddl), QString()) << ddl.toStdString();
        const TempSqliteDatabase schema;
        for (const QString &table : {u"doc_types"_s, u"doc_status"_s, u"doc_keep_status"_s})
            docTestCopyRows(schema.db(), db, table);
    }
    const QStringList existing = db.tables(QSql::AllTables);
    for (const QString &ddl : docTestNeighbourDdl(pg)) {
        if (!existing.contains(docTestTableOf(ddl), Qt::CaseInsensitive)) {
            ASSERT_EQ(ExecSql(db, ddl), QString()) << ddl.toStdString();
        }
    }
    if (!existing.contains(u"v_current_trzt_docs"_s, Qt::CaseInsensitive)) {
        ASSERT_EQ(ExecSql(db, u"create view v_current_trzt_docs as select * from tranzit_docs "
                              "where is_current = 'Y'"_s),
                  QString());
    }
}

void DocStoreTest::SetUp()
{
    m_db = MakeTestDatabase(GetParam());
    if (!m_db)
        GTEST_SKIP() << PgTestDatabase::SkipReason().toStdString();
    ASSERT_NO_FATAL_FAILURE(PrepareDocumentTables(*m_db));
    CreateSettingsStore();
    SettingsStore()->SetInt(u"UserID"_s, kDocTestUserId);
    SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
    InitThreadDU(m_db->connectionName());
    m_ready = true;
}

void DocStoreTest::TearDown()
{
    if (m_ready) {
        FreeThreadDU();
        FreeSettingsStore();
    }
    SetCurrentDBKind(TDBKind::SQLite);
}

void DocStoreTest::Exec(const QString &sql, const QVariantMap &binds)
{
    // The server prepares no DDL: statements without values run as they are.
    if (binds.isEmpty()) {
        ASSERT_EQ(ExecSql(m_db->db(), sql), QString()) << sql.toStdString();
        return;
    }
    QSqlQuery query(m_db->db());
    ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    ASSERT_TRUE(query.exec()) << sql.toStdString() << ": "
                              << query.lastError().text().toStdString();
}

QVariant DocStoreTest::Value(const QString &sql, const QVariantMap &binds) const
{
    return QueryValue(m_db->db(), sql, binds);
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
    if (id.toString() != u"<no row>"_s)
        return id.toInt();
    const int next = Value(u"select count(*) from order_descriptors"_s).toInt() + 1;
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
