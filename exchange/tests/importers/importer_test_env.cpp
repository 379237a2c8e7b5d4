/*
 * Sets up the database kind, settings store and order descriptors the importer tests run on, and
 * builds their input: file lists, orders, transit agreements and DBF notices. SetUp first lets the
 * base open the database and then adds its own state; TearDown removes that state before the base
 * closes down. The free functions at the end need no fixture of this type, so the receive path
 * tests can use them too.
 */
#include "importer_test_env.h"

#include <documents/store/doc_rows.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <platform/dbf/dbf_writer.h>

#include <QDir>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void ImporterTest::SetUp()
{
    OnBothDatabasesWithDataModule::SetUp();
    if (IsSkipped())
        return;
    // The SQL layer's current kind is set to that of the test database before the first statement
    // below runs.
    SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
    QDir().mkpath(m_home.filePath(u"in"_s));
    CreateSettingsStore();
    // The settings store has to exist before a value can be put into it.
    SettingsStore()->SetStr(u"UserID"_s, u"1"_s);
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
            u"values (7, '31', 'Y'), (8, '62', 'Y'), (202, '51', 'Y')"_s);
}

void ImporterTest::TearDown()
{
    // The program's counter list holds a clone of this test's connection.
    FreeCounterList();
    // The store and the database kind outlive the fixture object, so both are reset here.
    // Otherwise a PostgreSQL test would leave its kind behind for the next test.
    ReplaceSettingsStore(nullptr);
    SetCurrentDBKind(TDBKind::SQLite);
    OnBothDatabasesWithDataModule::TearDown();
}

QString ImporterTest::receivedFile(const QString &name, const QByteArray &bytes) const
{
    return m_home.writeFile(u"in/"_s + name, bytes);
}

TFileList ImporterTest::package(const QStringList &paths, qint64 firstFileId)
{
    TFileList files;
    for (const QString &path : paths) {
        // The index returned by Add drives both ids. With the default start, the second path has
        // index 1 and gets file id 1002 and journal id 2002.
        const int i = files.Add(path);
        files.SetFileID(i, firstFileId + i);
        files.SetImpFileID(i, 2001 + i);
    }
    return files;
}

int ImporterTest::addOrder(const QString &number, int descId, TDocStatus status,
                           const QString &initiator, const QDate &created,
                           const QString &depositor) const
{
    // The document row comes first because the orders row takes its id. The document is dated at
    // midnight of the creation day, the same day that goes into createdate.
    const int docId = InsertDocument(TDocType::dtOrder, number, status,
                                     QDateTime(created, QTime(0, 0)));
    ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, contrag_c, deposit_c, createdate) "
               u"values (:d, :o, :c, :dep, :cd)"_s,
               {{u"d"_s, docId},
                {u"o"_s, descId},
                {u"c"_s, initiator},
                {u"dep"_s, depositor},
                {u"cd"_s, created}});
    return docId;
}

int ImporterTest::addAgreement(int orderDocId, TDocStatus status) const
{
    // Forwards to the free function below, so both ways of adding an agreement write the same
    // rows.
    return AddTestAgreement(orderDocId, status);
}

int AddTestAgreement(int orderDocId, TDocStatus status)
{
    // The number is fixed, so two agreements in one test differ only by their document id.
    const int docId = InsertDocument(TDocType::dtTranzit, u"AGR-1"_s, status,
                                     QDateTime::currentDateTime());
    // The direction matters: the agreement is doc1 and the order made under it is doc2.
    ExecSQLFmt(u"insert into doc_doc (doc1_id, doc2_id, relation_type) "
               u"values (:a, :o, 'AGR_ORD')"_s,
               {{u"a"_s, docId}, {u"o"_s, orderDocId}});
    return docId;
}

QString ImporterTest::status(int docId) const
{
    return GetDocStatusName(docId);
}

int ImporterTest::count(const QString &sql, const QVariantMap &binds) const
{
    // Returns the first selected value as an integer, whatever the query selects. A null or a text
    // that is not a number becomes 0, as QVariant::toInt does.
    return value(sql, binds).toInt();
}

void WriteDbfNotice(const QString &path, const QList<NoticeLine> &lines, TDbfCodePage codePage)
{
    TDbfWriter writer(path,
                      {{u"ORDER_T_ID"_s, 'C', 2, 0},
                       {u"CONTR_D_ID"_s, 'C', 25, 0},
                       {u"DEPOSIT_C"_s, 'C', 12, 0},
                       {u"CONTRAG_C"_s, 'C', 12, 0},
                       {u"CREATEDATE"_s, 'D', 8, 0},
                       {u"REG_N"_s, 'C', 18, 0},
                       {u"REG_DT"_s, 'D', 8, 0},
                       {u"REJECTED"_s, 'C', 254, 0}},
                      codePage);
    for (const NoticeLine &line : lines) {
        writer.Append();
        // The type is the same in each row and matches descriptor 7 from SetUp.
        writer.SetValue(u"ORDER_T_ID"_s, u"31"_s);
        writer.SetValue(u"CONTR_D_ID"_s, line.ContrDId);
        writer.SetValue(u"DEPOSIT_C"_s, u"QVT000000001"_s);
        writer.SetValue(u"CONTRAG_C"_s, line.ContragC);
        writer.SetValue(u"CREATEDATE"_s, line.CreateDate);
        // A refused order leaves the number and the date below empty and fills REJECTED instead;
        // the caller decides which by the fields it sets.
        writer.SetValue(u"REG_N"_s, line.RegN);
        writer.SetValue(u"REG_DT"_s, line.RegDt);
        writer.SetValue(u"REJECTED"_s, line.Rejected);
        writer.Post();
    }
    // Closed here so that the table is complete when a test reads or delivers it.
    writer.Close();
}

QByteArray Win1251(const QString &text)
{
    return ToWin1251(text);
}

} // namespace tarn::test
