// The RZQ bank's directory update on its road: the depository peer forwards a distribution
// centre's covering letter with its update, open or closed for this workstation, the receive run
// takes it in with the program's importers, and the update is applied into the centre's own
// directories, leaving another centre's rows as they were.

#include "order_road_fixture.h"

#include <documents/filestore/file_store.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <tests/support/test_databases.h>
#include <xml/dictionary/dictionary_apply.h>

#include <QFile>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class BankUpdateRoadTest : public OrderRoadTest
{
protected:
    void SetUp() override
    {
        OrderRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The workstation knows the bank's centre and what it may write; another centre
        // already keeps a form of the same code.
        ExecSQL(u"insert into distribution_centers (person_code, distribution_center, name) "
                "values ('RZQ000000001', 'RZQ', 'Центр РЗК')"_s);
        ExecSQL(u"insert into distr_center_tables (dc, table_name, self_record) values "
                "('RZQ', 'dl_form_code', 'Y'), ('RZQ', 'dl_branches', 'Y')"_s);
        ExecSQL(u"insert into dl_form_code (dc, code, description) "
                "values ('SLF', 'F03', 'Своя форма')"_s);
        m_peer->ParticipantCode = u"DEP000000001"_s;
    }

    QString Rows(const QString &select) const
    {
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(u"select "_s + select);
        QStringList lines;
        PreScan(&rows);
        while (Scan(rows))
            lines << rows.GetStr(u"row"_s);
        return lines.join(u"; "_s);
    }

    // The centre's update forwarded, received, logged pending with the centre, kept readable
    // and applied.
    void ReceiveAndApply(bool closed)
    {
        ASSERT_TRUE(m_peer->SendBankUpdate(closed, u"RZQ000000001"_s, u"RZQ"_s))
            << m_peer->Error().toStdString();
        ASSERT_EQ(m_peer->Lines().size(), 1);
        EXPECT_TRUE(m_peer->Lines().at(0).startsWith(closed ? u"bank-update closed"_s
                                                            : u"bank-update open"_s));
        Receive();
        const QString log = m_receiveLog.join(u'\n');
        ASSERT_EQ(Count(u"s_update_log"_s), 1) << log.toStdString();
        EXPECT_EQ(Rows(u"dc || '|' || applied || '|' || update_number as row "
                       "from s_update_log"_s),
                  u"RZQ|N|1"_s);
        EXPECT_TRUE(SettingsStore()->GetBool(u"RECEIVE_DICT_UPDATER"_s));
        EXPECT_EQ(Count(u"imp_actions where success = 'N'"_s), 0) << log.toStdString();

        // The stored update is the readable XML, also when it arrived closed.
        const qint64 fileId = GetSQLValue(u"select f.file_id from imp_files f, s_update_log u "
                                          "where u.imp_file_id = f.imp_file_id"_s)
                                  .toLongLong();
        const QString stored = File(u"stored_update.xml"_s);
        ExtractStoredFile(fileId, stored, true, false);
        QFile file(stored);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith("<?xml"));

        ApplyDictionaryUpdate(GetSQLValue(u"select update_id from s_update_log"_s).toInt(),
                              nullptr);
        EXPECT_EQ(Rows(u"applied || coalesce(error_str, '') as row from s_update_log"_s),
                  u"Y"_s);
        EXPECT_EQ(Rows(u"dc || ' ' || code || ' ' || description as row from dl_form_code "
                       "order by dc, code"_s),
                  u"RZQ F03 Поручение депо на списание; RZQ F04 Поручение депо на зачисление; "
                  "SLF F03 Своя форма"_s);
        EXPECT_EQ(Rows(u"dc || ' ' || branch_code || ' ' || name || ' ' || town as row "
                       "from dl_branches"_s),
                  u"RZQ B0001 Головной офис Москва"_s);
    }
};

TEST_P(BankUpdateRoadTest, AnOpenUpdateOfTheCentreIsReceivedAndApplied)
{
    ReceiveAndApply(false);
}

TEST_P(BankUpdateRoadTest, AClosedUpdateOfTheCentreIsReceivedAndApplied)
{
    ReceiveAndApply(true);
}

INSTANTIATE_TEST_SUITE_P(Db, BankUpdateRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
