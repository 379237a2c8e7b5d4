#include "conformance_fixture.h"

#include <exchange/incoming/receive_run.h>

#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>

#include <QDateTime>
#include <QFile>

#include <functional>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Transit letters as the depository sends them (files/transit/, Windows-1251, CRLF, with the
// document type line), each in a package of its own through the whole receive run. We are
// MC0002300000, the other participant MC0001200000.
class TransitConformanceTest : public ConformanceTest
{
protected:
    static constexpr const char16_t *kSentLetter = u"{5D0E7F3A-2B41-4C6D-8E9F-A0B1C2D3E4F5}";

    void SetUp() override
    {
        ConformanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ExecSQL(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
                "values ('QVT0STND', 3, 'Y', 'TRANZIT', 'Нетипизированный документ'), "
                "('2SELL4RU', 3, 'Y', 'TRANZIT', 'Договор купли-продажи')"_s);
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                "values (85, 'QVT0STND', 'Y'), (86, '2SELL4RU', 'Y')"_s);
    }

    QVariant Value(const QString &sql, const QVariantMap &args = {}) const
    {
        return GetSQLValueFmt(sql, args);
    }

    // The letter of folder with the named files beside it, as one package.
    QString TransitPackage(const QString &folder, const QStringList &files)
    {
        QList<std::pair<QString, QByteArray>> entries = {
            {u"WINF.XML"_s, Fixture(u"transit/"_s + folder + u"/WINF.XML"_s)}};
        for (const QString &name : files)
            entries.append({name, Fixture(u"transit/"_s + folder + u'/' + name)});
        return Package(folder + u".cry"_s, entries);
    }

    // A document sent from here under the letter the receipts name, waiting for them, with
    // its file 612 that it asked the depository to keep.
    int AddSentDocument()
    {
        // A previous case's document under the same letter is done with.
        ExecSQL(u"update tranzit_docs set is_current = 'N'"_s);
        ExecSQL(u"delete from tranzit_files_dtl where file_id = 612"_s);
        const int docId =
            InsertDocument(TDocType::dtTranzit, u"ИСХ-88"_s, TDocStatus::dsTWCONF,
                           QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        ExecSQLFmt(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, "
                   "originator_code, contragent_code, recipient_code, letter_guid, "
                   "conversation_id) values (:d, 85, 'Y', 'MC0002300000', 'MC0001200000', "
                   "'MC0001200000', :g, :g)"_s,
                   {{u"d"_s, docId}, {u"g"_s, QString::fromUtf16(kSentLetter)}});
        const QVariant tdoc = Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s,
                                    {{u"d"_s, docId}});
        ExecSQLFmt(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, sendfilename, "
                   "contr_doc_id, store_in_qvt) values (612, :t, 'W0000088.PDF', 612, 'Y')"_s,
                   {{u"t"_s, tdoc}});
        return docId;
    }

    // The body of a stored file.
    QByteArray Stored(qint64 fileId) const
    {
        const QString path = File(u"stored-%1"_s.arg(fileId));
        ExtractStoredFile(fileId, path, true, false);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileId;
        return file.readAll();
    }

    // The received document of the current version of the letter's conversation.
    int ReceivedDoc(const QString &letterId) const
    {
        return Value(u"select doc_id from tranzit_docs where letter_guid = :g and "
                     "is_current = 'Y'"_s,
                     {{u"g"_s, letterId}})
            .toInt();
    }
};

// Every state of a letter the depository sends: a document from another participant with an
// RTF letter, a sale agreement's parameters and its RTF text, its receipts of a document of ours
// (accepted, refused with its check texts) and a delivery error. Each lands in its tables with
// the status its receipt says, and the run counts a refusal apart from what it loaded, naming
// the depository's reasons in its log.
TEST_P(TransitConformanceTest, LettersOfEveryStateAreTakenAsTheirFormatSays)
{
    SettingsStore()->SetStr(u"QVTSupportPhone"_s, u"8-800-000-00-00"_s);
    struct Case
    {
        const char *name;
        QString folder;
        QStringList files;
        bool answersOurs; // a receipt of a document sent from here
        int imported;
        int refused;
        int failed;
        QStringList logged;
        std::function<void(int sentDoc)> check;
    };
    const QList<Case> cases = {
        // A receipt of nothing sent from here is refused by the reader and parked: not loaded.
        {"a receipt of nothing sent", u"receipt_accepted"_s, {}, false, 0, 0, 1,
         {u"[Ошибка] Не найден отправленный транзитный документ, на который ссылается "
          "полученная квитанция о доставке"_s},
         [&](int) {
             EXPECT_EQ(Count(u"documents"_s), 0);
             EXPECT_TRUE(QFile::exists(File(u"Bad/WINF.XML"_s)));
         }},
        {"a document with an RTF letter", u"incoming_letter"_s, {u"W0000017.RTF"_s}, false, 1, 0, 0,
         {u"Транзитный документ № И-245 получен от участника MC0001200000"_s},
         [&](int) {
             const QString letter = u"{6F1C2A40-93D5-4B7E-8A21-0C4D5E6F7A81}"_s;
             const int docId = ReceivedDoc(letter);
             ASSERT_GT(docId, 0);
             EXPECT_EQ(Value(u"select doc_type || '|' || doc_num || '|' || doc_status from "
                             "documents where doc_id = :d"_s,
                             {{u"d"_s, docId}})
                           .toString(),
                       u"TRANZIT|И-245|RECEIVED"_s);
             EXPECT_EQ(Value(u"select doc_date from documents where doc_id = :d"_s,
                             {{u"d"_s, docId}})
                           .toDateTime(),
                       QDateTime(QDate(2026, 3, 3), QTime(16, 45, 10)));
             EXPECT_EQ(Value(u"select originator_code || '|' || recipient_code || '|' || "
                             "depositary_code || '|' || qvt_letter_id || '|' || subject || '|' || "
                             "comment || '|' || mail_address || '|' || mail_type from "
                             "tranzit_docs where letter_guid = :g"_s,
                             {{u"g"_s, letter}})
                           .toString(),
                       u"MC0001200000|MC0002300000|NDC000000000|2026-0304-000517|Письмо о сверке "
                       "остатков|Просим подтвердить получение|office@alfa-depo.ru|INT"_s);
             EXPECT_EQ(Value(u"select qvt_recept_time from tranzit_docs where letter_guid = :g"_s,
                             {{u"g"_s, letter}})
                           .toDateTime(),
                       QDateTime(QDate(2026, 3, 4), QTime(9, 12, 30)));
             EXPECT_EQ(Value(u"select orig_conf_send_time from tranzit_docs "
                             "where letter_guid = :g"_s,
                             {{u"g"_s, letter}})
                           .toDateTime(),
                       QDateTime(QDate(2026, 3, 4), QTime(9, 12, 41)));
             const qint64 rtf =
                 Value(u"select t.file_id from tranzit_files_dtl t, tranzit_docs d where "
                       "d.tranzit_doc_id = t.tranzit_doc_id and d.letter_guid = :g"_s,
                       {{u"g"_s, letter}})
                     .toLongLong();
             EXPECT_EQ(Value(u"select f.file_name || '|' || f.file_type || '|' || t.sendfilename "
                             "|| '|' || t.contr_doc_id || '|' || t.qvt_storage_doc_id || '|' || "
                             "t.store_in_qvt || t.encrypted || t.delivery_timed_out from files f, "
                             "tranzit_files_dtl t where f.file_id = t.file_id and f.file_id = :f"_s,
                             {{u"f"_s, rtf}})
                           .toString(),
                       u"Письмо о сверке.rtf|TRZT|W0000017.RTF|8841|ARH-2026-77104|YNN"_s);
             EXPECT_EQ(Stored(rtf), Fixture(u"transit/incoming_letter/W0000017.RTF"_s));
             EXPECT_EQ(Count(u"doc_file where doc_id = :d and relation_type in ('CVR_L_IN', "
                             "'CVR_LET')"_s,
                             {{u"d"_s, docId}}),
                       2);
         }},
        {"a sale agreement with its RTF text", u"sale_agreement"_s,
         {u"SELL_AGR.XML"_s, u"W0000021.RTF"_s}, false, 1, 0, 0, {},
         [&](int) {
             const QString letter = u"{A3D9E2F1-5B6C-4D7E-8F90-1A2B3C4D5E6F}"_s;
             const int docId = ReceivedDoc(letter);
             ASSERT_GT(docId, 0);
             EXPECT_EQ(Value(u"select doc_num || '|' || doc_status from documents "
                             "where doc_id = :d"_s,
                             {{u"d"_s, docId}})
                           .toString(),
                       u"ДКП-17|RECEIVED"_s);
             EXPECT_EQ(Value(u"select doc_date from documents where doc_id = :d"_s,
                             {{u"d"_s, docId}})
                           .toDateTime()
                           .date(),
                       QDate(2026, 2, 19));
             EXPECT_EQ(Value(u"select mail_address || '|' || mail_type || '|' || order_desc_id "
                             "from tranzit_docs where letter_guid = :g"_s,
                             {{u"g"_s, letter}})
                           .toString(),
                       u"deals@alfa-depo.ru|OPM|86"_s);
             const QVariantMap version = {
                 {u"t"_s, Value(u"select tranzit_doc_id from tranzit_docs where letter_guid = :g"_s,
                                {{u"g"_s, letter}})}};
             EXPECT_EQ(Value(u"select agrement_code || '|' || agreement_name || '|' || "
                             "agreement_num || '|' || security_code || '|' || qty_type || '|' || "
                             "quantity || '|' || price_type || '|' || agreed from "
                             "tranzit_doc_agr_sell where tranzit_doc_id = :t"_s,
                             version)
                           .toString(),
                       u"1132|Договор купли-продажи ценных бумаг|ГС-4/2025|RU000A0JX0J2|UNIT|250|"
                       "ACTU|N"_s);
             EXPECT_DOUBLE_EQ(Value(u"select price from tranzit_doc_agr_sell "
                                    "where tranzit_doc_id = :t"_s,
                                    version)
                                  .toDouble(),
                              1017.35);
             EXPECT_EQ(Value(u"select min(seller_or_buyer || pay_accoun) || '|' || "
                             "max(seller_or_buyer || pay_accoun) from trzt_agr_r_prop "
                             "where tranzit_doc_id = :t"_s,
                             version)
                           .toString(),
                       u"B40702810500000067890|S40702810900000012345"_s);
             // The agreement's text is the RTF the letter calls TRZT_WRD, kept as it came.
             const qint64 text = Value(u"select file_id from tranzit_doc_agr_sell "
                                       "where tranzit_doc_id = :t"_s,
                                       version)
                                     .toLongLong();
             EXPECT_EQ(Value(u"select file_name || '|' || file_type from files "
                             "where file_id = :f"_s,
                             {{u"f"_s, text}})
                           .toString(),
                       u"Генеральное соглашение.rtf|TRZT_WRD"_s);
             EXPECT_EQ(Stored(text), Fixture(u"transit/sale_agreement/W0000021.RTF"_s));
         }},
        {"accepted by the depository", u"receipt_accepted"_s, {}, true, 1, 0, 0,
         {u"Транзитный документ № ИСХ-88 принят ЖВТ"_s},
         [&](int sentDoc) {
             EXPECT_EQ(GetDocStatusName(sentDoc), u"TACCEPT"_s);
             EXPECT_EQ(Value(u"select qvt_letter_id from tranzit_docs where doc_id = :d"_s,
                             {{u"d"_s, sentDoc}})
                           .toString(),
                       u"2026-0305-000911"_s);
             EXPECT_EQ(Value(u"select qvt_recept_time from tranzit_docs where doc_id = :d"_s,
                             {{u"d"_s, sentDoc}})
                           .toDateTime(),
                       QDateTime(QDate(2026, 3, 5), QTime(10, 3, 27)));
             EXPECT_EQ(Value(u"select t.qvt_storage_doc_id from tranzit_files_dtl t, "
                             "tranzit_docs d where t.tranzit_doc_id = d.tranzit_doc_id and "
                             "d.doc_id = :d and t.file_id = 612"_s,
                             {{u"d"_s, sentDoc}})
                           .toString(),
                       u"ARH-2026-80233"_s);
             EXPECT_EQ(Count(u"tranzit_doc_checkings c, tranzit_docs d where d.doc_id = :d and "
                             "c.tranzit_doc_id = d.tranzit_doc_id"_s,
                             {{u"d"_s, sentDoc}}),
                       0);
         }},
        {"refused by the depository", u"receipt_refused"_s, {}, true, 0, 1, 0,
         {u"[Ошибка] Транзитный документ № ИСХ-88 не принят ЖВТ"_s,
          u"Получатель MC0001200000 не является участником транзита"_s,
          u"Подпись файла W0000088.PDF не подтверждена"_s},
         [&](int sentDoc) {
             EXPECT_EQ(GetDocStatusName(sentDoc), u"TNACCEPT"_s);
             EXPECT_EQ(Value(u"select min(c.description) || '|' || max(c.description) from "
                             "tranzit_doc_checkings c, tranzit_docs d where d.doc_id = :d and "
                             "c.tranzit_doc_id = d.tranzit_doc_id"_s,
                             {{u"d"_s, sentDoc}})
                           .toString(),
                       u"Подпись файла W0000088.PDF не подтверждена|Получатель MC0001200000 не "
                       "является участником транзита"_s);
             EXPECT_EQ(Value(u"select coalesce(qvt_letter_id, '-') from tranzit_docs "
                             "where doc_id = :d"_s,
                             {{u"d"_s, sentDoc}})
                           .toString(),
                       u"-"_s);
         }},
        {"not delivered", u"delivery_error"_s, {}, true, 0, 1, 0,
         {u"[Ошибка] DELIVERY.Истек срок доставки документа получателю"_s,
          u"[Предупреждение] Для получения дополнительных инструкций обратитесь в ЖВТ по "
          "телефону 8-800-000-00-00"_s},
         [&](int sentDoc) {
             EXPECT_FALSE(Log().contains(u"SIGN."_s));
             EXPECT_EQ(GetDocStatusName(sentDoc), u"TWCONF"_s);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int sentDoc = c.answersOurs ? AddSentDocument() : 0;
        const QString log = ReceivePackage(TransitPackage(c.folder, c.files));
        EXPECT_FALSE(log.contains(u"Не удалось прочитать XML"_s)) << log.toStdString();
        EXPECT_EQ(m_last.ImportedPackages, c.imported) << log.toStdString();
        EXPECT_EQ(m_last.RefusedPackages, c.refused) << log.toStdString();
        EXPECT_EQ(m_last.FailedPackages, c.failed) << log.toStdString();
        for (const QString &line : c.logged)
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
        c.check(sentDoc);
        const QString box = ReceiveClosingText(m_last, File(u"Bad/"_s));
        EXPECT_TRUE(box.contains(u"Загружено пакетов: %1"_s.arg(c.imported))) << box.toStdString();
        EXPECT_EQ(box.contains(u"Загружено отказов: 1, причины указаны в протоколе"_s),
                  c.refused == 1)
            << box.toStdString();
        EXPECT_EQ(box.contains(u"Не загружено пакетов: 1"_s), c.failed == 1) << box.toStdString();
    }
}

// A letter whose document type line names an outside DTD and declares an entity drawing on a
// file of the package: read as any letter, nothing fetched, the entity's file not read into
// the stored subject.
TEST_P(TransitConformanceTest, ADocumentTypeLineIsReadAndNothingIsFetched)
{
    QByteArray letter = Fixture(u"transit/incoming_letter/WINF.XML"_s);
    letter.replace("<!DOCTYPE COVERING_LETTER>",
                   "<!DOCTYPE COVERING_LETTER SYSTEM \"http://127.0.0.1:9/covering_letter.dtd\" "
                   "[<!ENTITY inside SYSTEM \"SECRET.TXT\">]>");
    letter.replace("<COMMENT>", "<COMMENT>&inside;");
    const QString log = ReceivePackage(Package(
        u"doctype.cry"_s,
        {{u"WINF.XML"_s, letter},
         {u"W0000017.RTF"_s, Fixture(u"transit/incoming_letter/W0000017.RTF"_s)},
         {u"SECRET.TXT"_s, "read from the package"}}));
    EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
    const int docId = ReceivedDoc(u"{6F1C2A40-93D5-4B7E-8A21-0C4D5E6F7A81}"_s);
    ASSERT_GT(docId, 0) << log.toStdString();
    EXPECT_FALSE(Value(u"select comment from tranzit_docs where doc_id = :d"_s, {{u"d"_s, docId}})
                     .toString()
                     .contains(u"read from"_s));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TransitConformanceTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
