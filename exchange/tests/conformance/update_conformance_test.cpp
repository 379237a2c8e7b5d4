/*
 * Packs directory updates as the sender would, has them received, and then applies the stored copy
 * by its id, on SQLite and on PostgreSQL. One table of cases drives the single test: for each case
 * it checks the pending row and the receive log, compares the stored file byte for byte, applies
 * it, and checks the apply log and the directory rows. The cases share one database and run in
 * table order, so a later case meets what the earlier ones left. The fixture seeds rows that
 * updates must rename, retire or leave alone, and the helpers sign and encrypt a closed update and
 * flatten a query result into one comparable string.
 */
#include "conformance_fixture.h"

#include <documents/filestore/file_store.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/log_viewer.h>
#include <xml/dictionary/dictionary_apply.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The application's log as a plain list.
class UpdateLogLines final : public TLogViewerLines
{
public:
    int Count() const override { return int(Lines.size()); }
    QString Get(int index) const override { return Lines.at(index); }
    // Overwrites a line that is already there; the list does not grow here, so the index must lie
    // below Count().
    void Put(int index, const QString &line) override { Lines[index] = line; }
    void Add(const QString &line) override { Lines.append(line); }
    // Public so that the test can search the collected lines directly after the application.
    QStringList Lines;
};

// Directory updates as the depository sends them and the bank's updates as the depository
// forwards them from a distribution centre, received by the whole receive run and applied from
// what the run stored.
class UpdateConformanceTest : public ConformanceTest
{
protected:
    void SetUp() override
    {
        ConformanceTest::SetUp();
        // A skip or a fatal failure in the base setup returns only from that function, so it has
        // to be tested for here; otherwise the inserts below would run on a database that may not
        // have been prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Rows the updates find: a PARTAD value no update brings any more, a security and a
        // document type the depository renames.
        ExecSQL(u"insert into partad_dicts (partad_dict_id, qvt_code, display_value, in_use) "
                "values ('BASE', '9', 'Старое основание', 'Y')"_s);
        // The case naming the owner column expects this row to end as "RU0002 Облигации Б QVT":
        // the update must find the existing security and change its name, not add a second row.
        ExecSQL(u"insert into securities (security_c, short_name, dc) "
                "values ('RU0002', 'Старое имя', 'QVT')"_s);
        // The questionnaire case expects type P to read "Паспорт" afterwards, next to a new type
        // L.
        ExecSQL(u"insert into docum_types (docum_type, description) "
                "values ('P', 'Паспорт гражданина СССР')"_s);
        // The bank's centre, what it may write, and branches of two centres. The schema's
        // directories that a centre keeps carry no in_use; the branches get one here, as a
        // directory of both kinds would have it.
        ExecSQL(u"insert into distribution_centers (person_code, distribution_center, name) "
                "values ('RZQ000000001', 'RZQ', 'Центр РЗК')"_s);
        ExecSQL(u"insert into distr_center_tables (dc, table_name, self_record) values "
                "('RZQ', 'dl_form_code', 'Y'), ('RZQ', 'dl_branches', 'Y')"_s);
        // Must come before the insert below, which names the new column.
        ExecSQL(u"alter table dl_branches add column in_use varchar(1)"_s);
        // The bank's update retires B0002, whose in_use goes from Y to N, while B0009 belongs to
        // SLF and must keep its Y. Without the second row, an application that retired branches
        // regardless of their centre would pass unnoticed.
        ExecSQL(u"insert into dl_branches (dc, branch_code, name, in_use) values "
                "('RZQ', 'B0002', 'Закрытый филиал', 'Y'), "
                "('SLF', 'B0009', 'Филиал другого центра', 'Y')"_s);
    }

    // The rows of the query (one column named "row"), joined by "; ".
    static QString Rows(const QString &select)
    {
        TQuerySlot slot;
        // The word "select" is added here, so callers pass the text after it and must alias their
        // expression as "row". The joined string is compared whole, so a query that can return
        // several rows needs an "order by"; no rows give an empty string.
        TQVTQuery &rows = slot.Open(u"select "_s + select);
        QStringList lines;
        PreScan(&rows);
        while (Scan(rows))
            lines << rows.GetStr(u"row"_s);
        return lines.join(u"; "_s);
    }

    // The update signed inside by the distribution centre and closed for this workstation.
    QByteArray Closed(const QByteArray &plain) const
    {
        const QString in = m_kit->Write(u"closed/plain.xml"_s, plain);
        const QString signedFile = m_kit->Path(u"closed/signed.p7"_s);
        // The options matter: -nodetach keeps the update inside the signature, so that it can be
        // taken out again after decryption, and -binary stops openssl from changing line ends,
        // which would break the later byte comparison with the plain update. EXPECT is used
        // because a gtest ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(m_env->Pki().Openssl({u"cms"_s, u"-sign"_s, u"-nodetach"_s, u"-binary"_s,
                                        u"-in"_s, in, u"-signer"_s,
                                        m_env->Pki().File(u"peer.pem"_s), u"-inkey"_s,
                                        m_env->Pki().File(u"peer.key"_s), u"-outform"_s,
                                        u"DER"_s, u"-out"_s, signedFile}),
                  0);
        // The signed file is what gets encrypted, so a receiver has to decrypt first and then take
        // the update out of the signature. The bytes are returned, not the path, since a case
        // holds file contents.
        return TCryptoTestEnv::ReadFile(m_kit->Encrypt(signedFile, u"closed/update.cry"_s));
    }
};

TEST_P(UpdateConformanceTest, UpdatesAreReceivedLoggedPendingAndApplied)
{
    // Shared by the three bank cases and by the check of the stored file, where it is the expected
    // content whether it travelled open or closed.
    const QByteArray bankUpdate = Fixture(u"update/bank_update.xml"_s);
    struct Case
    {
        const char *what;
        // Name and content of each file in the package. The count also selects expectations below:
        // one file means a depository update, two mean a bank update with its accompanying letter,
        // in either order.
        QList<std::pair<QString, QByteArray>> files;
        QString dc; // of the pending row; "-" for none (the depository)
        // The full moment of release; where the update carries a date alone, midnight is expected,
        // as in 14.05.2008 00:00:00.
        QDateTime released;
        QStringList applyLog; // lines the application writes, among others
        QList<std::pair<QString, QString>> rows; // a query and its rows after the application
    };
    // Keep the order when adding cases. The owner column case leaves out RU0001, which the first
    // update of a new installation brought in, and the last two bank cases expect "fresh data"
    // messages only because the open bank update has already stored the release of 05.03.2024
    // 11:00.
    const Case cases[] = {
        {"the dictionary's own layout",
         {{u"update.xml"_s, Fixture(u"update/own_layout.xml"_s)}},
         u"-"_s,
         QDateTime(QDate(2024, 2, 1), QTime(10, 0)),
         {u"Обновление справочников от 01.02.2024 10:00:00[QVT]"_s, u"\tСправочники ПАРТАД"_s,
          u"Обновление «Справочник ПАРТАД»"_s, u"Обработано 2 записей"_s,
          u"Обновление «issuers»"_s, u"Готово!"_s},
         {{u"qvt_code || ' ' || display_value || ' ' || coalesce(fixed_name, '-') || ' ' || "
           "in_use as row from partad_dicts order by qvt_code"_s,
           u"1 Договор купли-продажи Y Y; 2 Договор <мены> N Y; 9 Старое основание - N"_s},
          {u"person_code || ' ' || short_name as row from issuers"_s,
           u"EMI000000001 ПАО «Эмитент»"_s}}},
        {"the depository's layout, a date alone of two-digit year",
         {{u"UPD0514.XML"_s, Fixture(u"update/depository_layout.xml"_s)}},
         u"-"_s,
         QDateTime(QDate(2008, 5, 14), QTime(0, 0)),
         {u"Обновление справочников от 14.05.2008 00:00:00[QVT]"_s,
          u"Обновление «Места обслуживания»"_s, u"Обновление «Ограничения участника торгов»"_s},
         {{u"servplace || ' ' || description as row from o_serv_place order by servplace"_s,
           u"M Московская биржа; S Санкт-Петербургская биржа"_s},
          {u"status || ' ' || description as row from o_status"_s, u"B Блокирован"_s}}},
        {"the first update of a new installation",
         {{u"update.xml"_s, Fixture(u"update/initial.xml"_s)}},
         u"-"_s,
         QDateTime(QDate(2024, 3, 1), QTime(9, 30)),
         {u"\tПервоначальное заполнение справочников"_s, u"Обновление «Участники»"_s,
          u"Обновление «Основания операций»"_s},
         {{u"person_code || ' ' || short_name || ' ' || is_deponent || ' ' || dc as row "
           "from persons order by person_code"_s,
           u"DEP000000001 Депонент DEP000000001 Y QVT; DEP000000002 Другой депонент Y QVT; "
           "QVT000000000 Депозитарий N QVT"_s},
          {u"person_code || ' ' || account_code || ' ' || account_type as row from accounts "
           "order by account_code"_s,
           u"DEP000000001 MS0000000022 S; DEP000000002 MS0000000044 S"_s},
          {u"section_code || ' ' || section_type as row from sections"_s,
           u"10000000000000001 00"_s},
          {u"security_c || ' ' || short_name || ' ' || issuer_code || ' ' || isin_code as row "
           "from securities where security_c = 'RU0001'"_s,
           u"RU0001 Акции А EMI000000001 RU0000000001"_s},
          {u"base as row from bases order by base"_s,
           u"Договор дарения; Договор купли-продажи № 5"_s}}},
        {"an update naming the owner column",
         {{u"update.xml"_s, Fixture(u"update/dc_named.xml"_s)}},
         u"-"_s,
         QDateTime(QDate(2024, 3, 2), QTime(12, 0)),
         {u"Обработано 2 записей"_s},
         {{u"security_c || ' ' || short_name || ' ' || dc as row from securities "
           "where security_c <> 'RU0001' order by security_c"_s,
           u"RU0002 Облигации Б QVT; RU0003 Акции В QVT"_s}}},
        {"the depository's certificates",
         {{u"update.xml"_s, Fixture(u"update/certificates.xml"_s)}},
         u"-"_s,
         QDateTime(QDate(2024, 3, 3), QTime(8, 0)),
         {u"Обновление «Сертификаты депозитария»"_s},
         {{u"key_id || ' ' || person_code || ' ' || subj as row from certificates "
           "where key_id = 'Depository'"_s,
           u"Depository QVT000000000 CN=Depository"_s}}},
        {"the codes of a depositor's questionnaire",
         {{u"update.xml"_s, Fixture(u"update/questionnaire_directories.xml"_s)}},
         u"-"_s,
         QDateTime(QDate(2024, 3, 4), QTime(15, 0)),
         {u"Обновление «Места обслуживания депонентов»"_s, u"Обновление «Типы юридических лиц»"_s,
          u"Обновление «Типы документов»"_s},
         {{u"serv_place || ' ' || description as row from serv_places order by serv_place"_s,
           u"1 Москва; 2 Санкт-Петербург"_s},
          {u"client_typ || ' ' || description as row from client_types order by client_typ"_s,
           u"01 Кредитная организация; 02 Некредитная организация"_s},
          {u"docum_type || ' ' || description as row from docum_types order by docum_type"_s,
           u"L Удостоверение личности; P Паспорт"_s}}},
        {"the bank's open update, its files named in small letters",
         {{u"winf.xml"_s, Fixture(u"update/winf_open.xml"_s)}, {u"update.xml"_s, bankUpdate}},
         u"RZQ"_s,
         QDateTime(QDate(2024, 3, 5), QTime(11, 0)),
         {u"Обновление справочников от 05.03.2024 11:00:00[RZQ]"_s,
          u"Обновление «Формы документов РЗК»"_s, u"Обновление «Филиалы РЗК»"_s},
         // The centre's rows only leave its directory: another centre's branch stays in use.
         {{u"dc || ' ' || code || ' ' || description as row from dl_form_code"_s,
           u"RZQ F03 Поручение депо на списание"_s},
          {u"dc || ' ' || branch_code || ' ' || name || ' ' || in_use as row from dl_branches "
           "order by dc, branch_code"_s,
           u"RZQ B0001 Головной офис Y; RZQ B0002 Закрытый филиал N; "
           "SLF B0009 Филиал другого центра Y"_s}}},
        {"the bank's closed update, again: its directories hold that release already",
         {{u"UPDATE.XML"_s, Closed(bankUpdate)},
          {u"WINF.XML"_s, Fixture(u"update/winf_closed.xml"_s)}},
         u"RZQ"_s,
         QDateTime(QDate(2024, 3, 5), QTime(11, 0)),
         {u"Формы документов РЗК содержит свежие данные и не подлежит обновлению"_s,
          u"Филиалы РЗК содержит свежие данные и не подлежит обновлению"_s},
         {{u"dc || ' ' || code as row from dl_form_code"_s, u"RZQ F03"_s}}},
        // The letter's root is taken in either case; the release is the one applied above.
        {"the bank's update under a letter whose root is in small letters",
         {{u"WINF.XML"_s, Fixture(u"update/winf_small_root.xml"_s)},
          {u"update.xml"_s, bankUpdate}},
         u"RZQ"_s,
         QDateTime(QDate(2024, 3, 5), QTime(11, 0)),
         {u"Обновление справочников от 05.03.2024 11:00:00[RZQ]"_s,
          u"Формы документов РЗК содержит свежие данные и не подлежит обновлению"_s},
         {{u"dc || ' ' || code as row from dl_form_code"_s, u"RZQ F03"_s}}},
    };
    // Raised once per case and used in both file names, so the first case works with upd1.cry and
    // stored1.xml and no case reads the files of another.
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that finding it true after the receive run proves that this
        // very run set it.
        SettingsStore()->SetBool(u"RECEIVE_DICT_UPDATER"_s, false);
        const qint64 before = Count(u"s_update_log"_s);
        const QString log = ReceivePackage(Package(u"upd%1.cry"_s.arg(++number), c.files));
        // Fatal on purpose: if no row was added, the highest id below would belong to the previous
        // case and every later check would look at the wrong update.
        ASSERT_EQ(Count(u"s_update_log"_s), before + 1) << log.toStdString();
        const int updateId = GetSQLValue(u"select max(update_id) from s_update_log"_s).toInt();
        const QVariantMap id{{u"id"_s, updateId}};
        // Receiving alone must leave the update unapplied. A depository update gives "N|-|1", the
        // dash standing for a null dc, and a bank update gives "N|RZQ|1".
        EXPECT_EQ(GetSQLValueFmt(u"select applied || '|' || coalesce(dc, '-') || '|' || "
                                 "update_number from s_update_log where update_id = :id"_s,
                                 id)
                      .toString(),
                  u"N|"_s + c.dc + u"|1"_s);
        // Read as a date and time and not joined into the string above, so the check does not
        // depend on how a database writes a date as text.
        EXPECT_EQ(GetSQLValueFmt(u"select release_date from s_update_log where update_id = :id"_s,
                                 id)
                      .toDateTime(),
                  c.released);
        EXPECT_TRUE(SettingsStore()->GetBool(u"RECEIVE_DICT_UPDATER"_s));
        // The depository's update is named with its caption; the bank's two files are only
        // checked, as any package of more than one file.
        const QString taken = c.files.size() == 1
            ? u"Файл - "_s + c.files[0].first + u"\nОбновление справочников\n"_s
            : u"ЭЦП ЖВТ верна\nПроверка подписи - ЭЦП ЖВТ верна\nОбработка завершена"_s;
        // The expected fragment spans several lines and must occur in the log unbroken, with its
        // lines in this order.
        EXPECT_TRUE(log.contains(taken)) << log.toStdString();

        // What the run stored is the readable update, also of a closed one.
        const QString stored = File(u"stored%1.xml"_s.arg(number));
        // Goes from the update row through its imported file to the stored file's id, so the
        // content checked is the one this update refers to.
        ExtractStoredFile(GetSQLValueFmt(u"select f.file_id from imp_files f, s_update_log u "
                                         "where u.imp_file_id = f.imp_file_id and "
                                         "u.update_id = :id"_s,
                                         id)
                              .toLongLong(),
                          stored, true, false);
        // For a bank package the expected content cannot be taken from the case's file list: the
        // update's position varies, and in the closed case that entry holds the encrypted bytes.
        EXPECT_EQ(TCryptoTestEnv::ReadFile(stored),
                  c.files.size() == 1 ? c.files[0].second : bankUpdate);

        // A new list for each case, so a line from an earlier application cannot satisfy this one.
        UpdateLogLines applyLog;
        ApplyDictionaryUpdate(updateId, &applyLog);
        // The error text is appended to the flag, so a plain "Y" means both applied and without
        // error. The coalesce is needed because joining a null would make the whole value null.
        EXPECT_EQ(GetSQLValueFmt(u"select applied || coalesce(error_str, '') from s_update_log "
                                 "where update_id = :id"_s,
                                 id)
                      .toString(),
                  u"Y"_s);
        // Whole lines are compared, including a leading tab or the "[QVT]" ending; their order and
        // any additional lines are not checked.
        for (const QString &line : c.applyLog)
            EXPECT_TRUE(applyLog.Lines.contains(line))
                << line.toStdString() << "\n" << applyLog.Lines.join(u'\n').toStdString();
        // The result must match completely, so a surplus row fails too. In the first case code 9
        // is absent from the update yet expected as "9 Старое основание - N": the row is kept and
        // marked out of use, not deleted.
        for (const auto &[select, rows] : c.rows)
            EXPECT_EQ(Rows(select), rows) << select.toStdString();
    }
    // The certificates arrived: the update window offers to load them.
    EXPECT_TRUE(SettingsStore()->GetBool(u"DictCertsApply"_s));
    // Checked after the loop, so the certificate must also have survived the updates applied after
    // its own. The column is compared as raw bytes.
    EXPECT_EQ(GetSQLValue(u"select file from certificates where key_id = 'Depository'"_s)
                  .toByteArray(),
              QByteArray::fromHex("504B0506000000000000000000000000000000000000"));
    // This differs from the release of the certificate update, 03.03.2024 08:00, so storing that
    // release date here by mistake would be noticed.
    EXPECT_EQ(GetSQLValue(u"select effective_date from certificates where key_id = 'Depository'"_s)
                  .toDateTime(),
              QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
}

// Runs the whole table once per database kind, each time with its own SetUp; the last argument
// supplies the suffix that tells the two runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(BothKinds, UpdateConformanceTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
