#include "conformance_fixture.h"

#include <exchange/incoming/receive_run.h>

#include <documents/filestore/file_store.h>
#include <documents/manager/tranzit_versions.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <xml/typed/doc_unloader.h>
#include <xml/typed/registrar_instructions.h>
#include <xml/typed/rzq_unloaders.h>
#include <xml/xml_doc_helper.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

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

    // A column of the version of a document sent from here.
    QVariant SentColumn(const QString &column, int sentDoc) const
    {
        // The column is a constant of the test.
        return Value(u"select "_s + column + u" from tranzit_docs where doc_id = :d"_s,
                     {{u"d"_s, sentDoc}});
    }
    // The check results stored for a document sent from here.
    qint64 SentCheckings(int sentDoc) const
    {
        return Count(u"tranzit_doc_checkings c, tranzit_docs d where d.doc_id = :d and "
                     "c.tranzit_doc_id = d.tranzit_doc_id"_s,
                     {{u"d"_s, sentDoc}});
    }

    QString AgreementPackage(const QString &name, const QStringList &signers,
                             const QString &letterId = {});
    void SignWith(const QString &file, const QStringList &signers) const;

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
// (accepted, refused with its check texts), its recipient's receipts (delivered, refused with
// the recipient's reason) and a delivery error. Each lands in its tables with the status its
// receipt says, and the run counts receipts and refusals apart from the documents it loaded,
// naming the reasons of a refusal in its log.
TEST_P(TransitConformanceTest, LettersOfEveryStateAreTakenAsTheirFormatSays)
{
    SettingsStore()->SetStr(u"QVTSupportPhone"_s, u"8-800-000-00-00"_s);
    const QString kUnknownSigner =
        u"Невозможно проверить подпись отправителя, т.к. открытый ключ сертификата, которым "
        "подписан пакет, отсутствует в \"Справочнике сертификатов\". Для получения "
        "сертификатов отправьте \"Запрос сертификатов\" из справочника \"Участники транзита\""_s;
    struct Case
    {
        const char *name;
        QString folder;
        QStringList files;
        bool answersOurs; // a receipt of a document sent from here
        int imported;
        int receipts;
        int refused;
        int failed;
        QStringList logged;
        std::function<void(int sentDoc)> check;
    };
    const QList<Case> cases = {
        // A receipt of nothing sent from here is refused by the reader and parked as it came,
        // nothing it decrypted to beside it: not loaded.
        {"a receipt of nothing sent", u"receipt_accepted"_s, {}, false, 0, 0, 0, 1,
         {u"Не найден отправленный транзитный документ, на который ссылается "
          "полученная квитанция о доставке"_s},
         [&](int) {
             EXPECT_EQ(Count(u"documents"_s), 0);
             EXPECT_EQ(QDir(File(u"Bad"_s)).entryList(QDir::Files),
                       QStringList{u"receipt_accepted.cry"_s});
         }},
        {"a document with an RTF letter", u"incoming_letter"_s, {u"W0000017.RTF"_s}, false, 1, 0,
         0, 0,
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
         {u"SELL_AGR.XML"_s, u"W0000021.RTF"_s}, false, 1, 0, 0, 0, {},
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
        {"accepted by the depository", u"receipt_accepted"_s, {}, true, 0, 1, 0, 0,
         {u"Транзитный документ № ИСХ-88 принят ЖВТ"_s},
         [&](int sentDoc) {
             EXPECT_EQ(GetDocStatusName(sentDoc), u"TACCEPT"_s);
             EXPECT_EQ(SentColumn(u"qvt_letter_id"_s, sentDoc).toString(), u"2026-0305-000911"_s);
             EXPECT_EQ(SentColumn(u"qvt_recept_time"_s, sentDoc).toDateTime(),
                       QDateTime(QDate(2026, 3, 5), QTime(10, 3, 27)));
             EXPECT_EQ(Value(u"select t.qvt_storage_doc_id from tranzit_files_dtl t, "
                             "tranzit_docs d where t.tranzit_doc_id = d.tranzit_doc_id and "
                             "d.doc_id = :d and t.file_id = 612"_s,
                             {{u"d"_s, sentDoc}})
                           .toString(),
                       u"ARH-2026-80233"_s);
             EXPECT_EQ(SentCheckings(sentDoc), 0);
         }},
        {"refused by the depository", u"receipt_refused"_s, {}, true, 0, 0, 1, 0,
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
             EXPECT_EQ(SentColumn(u"qvt_letter_id"_s, sentDoc).toString(), QString());
         }},
        // The recipient's receipt with the depository's checks at the root: the recipient's
        // own check stands right after the first of them, outside SERVICE_MARKS.
        {"delivered to its recipient", u"receipt_delivered"_s, {}, true, 0, 1, 0, 0,
         {u"Транзитный документ № ИСХ-88 доставлен получателю"_s},
         [&](int sentDoc) {
             EXPECT_EQ(GetDocStatusName(sentDoc), u"DELIVER"_s);
             EXPECT_EQ(SentColumn(u"recipient_letter_id"_s, sentDoc).toString(), u"4417"_s);
             EXPECT_EQ(SentCheckings(sentDoc), 0);
         }},
        {"refused by its recipient", u"receipt_recipient_refused"_s, {}, true, 0, 0, 1, 0,
         {u"[Ошибка] Транзитный документ № ИСХ-88 не принят получателем"_s, kUnknownSigner},
         [&](int sentDoc) {
             EXPECT_EQ(GetDocStatusName(sentDoc), u"DELIVERERR"_s);
             // Kept as the recipient's finding, which the document's page shows beside the
             // recipient's answer.
             EXPECT_EQ(Value(u"select c.checking_type || '|' || c.severity || '|' || "
                             "c.description from tranzit_doc_checkings c, tranzit_docs d "
                             "where d.doc_id = :d and c.tranzit_doc_id = d.tranzit_doc_id"_s,
                             {{u"d"_s, sentDoc}})
                           .toString(),
                       u"RCP|ERR|"_s + kUnknownSigner);
             EXPECT_EQ(SentColumn(u"recipient_letter_id"_s, sentDoc).toString(), u"4417"_s);
         }},
        {"not delivered", u"delivery_error"_s, {}, true, 0, 0, 1, 0,
         {u"[Ошибка] DELIVERY.Истек срок доставки документа получателю"_s,
          u"[Предупреждение] Для получения дополнительных инструкций обратитесь в ЖВТ по "
          "телефону 8-800-000-00-00"_s},
         [&](int sentDoc) {
             EXPECT_FALSE(Log().contains(u"SIGN."_s));
             EXPECT_EQ(GetDocStatusName(sentDoc), u"TWCONF"_s);
         }},
        // Its reason as the text of SERVICE_MARKS' check element, as its refusals say theirs,
        // and its router's block at the root: each is the error it is.
        {"not delivered, the reasons in SERVICE_MARKS and at the root",
         u"delivery_error_marks"_s, {}, true, 0, 0, 1, 0,
         {u"[Ошибка] Транзитный документ № ИСХ-88 не доставлен получателю MC0001200000"_s,
          u"[Ошибка] Получатель не забрал документ до истечения срока доставки"_s,
          u"[Ошибка] ROUTER.Абонентский ящик получателя MC0001200000 закрыт"_s},
         [&](int sentDoc) { EXPECT_EQ(GetDocStatusName(sentDoc), u"TWCONF"_s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int sentDoc = c.answersOurs ? AddSentDocument() : 0;
        const QString log = ReceivePackage(TransitPackage(c.folder, c.files));
        EXPECT_FALSE(log.contains(u"Не удалось прочитать XML"_s)) << log.toStdString();
        EXPECT_EQ(m_last.ImportedPackages, c.imported) << log.toStdString();
        EXPECT_EQ(m_last.ReceiptPackages, c.receipts) << log.toStdString();
        EXPECT_EQ(m_last.RefusedPackages, c.refused) << log.toStdString();
        EXPECT_EQ(m_last.FailedPackages, c.failed) << log.toStdString();
        for (const QString &line : c.logged)
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
        c.check(sentDoc);
        const QString box = ReceiveClosingText(m_last, File(u"Bad/"_s));
        EXPECT_TRUE(box.contains(u"Загружено пакетов: %1"_s.arg(c.imported))) << box.toStdString();
        EXPECT_EQ(box.contains(u"Получено квитанций: 1"_s), c.receipts == 1) << box.toStdString();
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

// Registrar documents another participant sends us, taken in and checked against the
// participants' directory as the program checks registrar documents: the sender of an
// instruction to deliver must be its account holder (name, OGRN, state registration and
// personal account), a statement of holdings must be about our own organisation. A failed
// sender check is an error (the document RECEIVEDERR, the receipt's own check ERROR naming it);
// a statement about another organisation is a warning the receipt leaves out. Variants of the
// fixtures change one detail of the party, under a conversation of their own.
TEST_P(TransitConformanceTest, RegistrarDocumentsAreCheckedAsTheyAreTakenIn)
{
    ExecSQL(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
            "values ('4RESTR01', 3, 'Y', 'TRANZIT', 'Передаточное распоряжение'), "
            "('5RESTR03', 3, 'Y', 'TRANZIT', 'Выписка из реестра')"_s);
    // The instruction is read into its body by its own reader, as the program registers it;
    // the statement has no body.
    auto readers = std::make_unique<TUnloaderCollection>();
    RegisterRegistrarDocUnloaders(*readers);
    std::unique_ptr<TUnloaderCollection> programReaders = SetDocUnloaders(std::move(readers));
    const auto restoreReaders =
        qScopeGuard([&programReaders] { SetDocUnloaders(std::move(programReaders)); });
    ExecSQL(u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
            "xml_template_version, xml_template) values (139, 'INSTRUCTION_TO_DELIVER', '1.1', "
            "2, 'doc_unloader'), (95003, 'STATEMENT_OF_HOLDINGS', '2.0', 2, "
            "'<STATEMENT_OF_HOLDINGS/>')"_s);
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
            "xml_template_id, body_table) values (139, '4RESTR01', 'Y', 139, "
            "'pg_InstToDeliver'), (95003, '5RESTR03', 'Y', 95003, null)"_s);
    SetControlVar(u"SYS"_s, u"CHECK_REQV"_s, u"YES"_s);
    SetControlVar(u"SYS"_s, u"CHECK_OWN_DOC"_s, u"YES"_s);
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"MC0002300000"_s);
    // The sender by its exact name, OGRN, every listed registration and its accounts; our
    // organisation by its name in any case and its OGRN.
    ExecSQL(u"insert into tranzit_contragents (person_code, name, check_type_name, "
            "check_type_doc, ogrn, tranzit_contragent_id) values ('MC0001200000', "
            "'ООО «Альфа-Депо»', '1', '2', '1027700000012', 12), ('MC0002300000', "
            "'ао «наш депозитарий»', '2', '0', '1027700000023', 23)"_s);
    ExecSQLFmt(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
               "doc_type, doc_num, doc_date) values (912, 12, 'DC', 'OGRN', '1027700000012', "
               ":date)"_s,
               {{u"date"_s, QDateTime(QDate(2002, 7, 1), QTime(0, 0))}});
    ExecSQL(u"insert into tranzit_contragent_accounts (account_id, tranzit_contragent_id, "
            "account_code) values (1, 12, '40701'), (2, 12, '40711')"_s);

    const QString foreignAccount =
        u"Отправитель «MC0001200000» не является зарегистрированным лицом по счету «40799»"_s;
    struct Case
    {
        const char *name;
        QString folder;
        QString file;
        QList<std::pair<QByteArray, QString>> changes; // of the document: text, replacement
        QString number;
        QString status;
        QStringList findings; // "severity|description" stored for the version
        QString receiptCheck; // RESULT of the receipt's own check
        QString receiptCaption;
    };
    const QList<Case> cases = {
        {"an instruction from its account holder", u"registrar_instruction"_s,
         u"W0000031.XML"_s, {}, u"ПР-31"_s, u"RECEIVED"_s, {}, u"SUCCESS"_s, {}},
        {"an instruction on an account the sender does not hold", u"registrar_instruction"_s,
         u"W0000031.XML"_s, {{"<id>40701</id>", u"<id>40799</id>"_s}}, u"ПР-31"_s,
         u"RECEIVEDERR"_s, {u"ERR|"_s + foreignAccount}, u"ERROR"_s, foreignAccount},
        {"a statement of holdings of our organisation", u"statement_of_holdings"_s,
         u"W0000032.XML"_s, {}, u"ВР-12"_s, u"RECEIVED"_s, {}, u"SUCCESS"_s, {}},
        {"a statement of holdings of another organisation", u"statement_of_holdings"_s,
         u"W0000032.XML"_s, {{"<ogrn>1027700000023</ogrn>", u"<ogrn>1027700000099</ogrn>"_s}},
         u"ВР-12"_s, u"RECEIVED"_s,
         {u"WRN|Получен документ, не относящийся к Вашей организации"_s}, u"SUCCESS"_s, {}},
    };
    int variant = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray letter = Fixture(u"transit/"_s + c.folder + u"/WINF.XML"_s);
        QByteArray document = Fixture(u"transit/"_s + c.folder + u'/' + c.file);
        for (const auto &[text, replacement] : c.changes)
            document.replace(text, replacement.toLatin1());
        // Each package its own letter and conversation.
        ++variant;
        const QByteArray ids = "-C6D8E0F2" + QByteArray::number(variant).rightJustified(2, '0');
        letter.replace("-C6D8E0F213", ids);
        const QString log = ReceivePackage(
            Package(u"%1-%2.cry"_s.arg(c.folder).arg(variant), {{u"WINF.XML"_s, letter},
                                                                {c.file, document}}));
        EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
        const int docId = Value(u"select max(doc_id) from documents"_s).toInt();
        ASSERT_GT(docId, 0) << log.toStdString();
        EXPECT_EQ(Value(u"select doc_num || '|' || doc_status from documents where doc_id = :d"_s,
                        {{u"d"_s, docId}})
                      .toString(),
                  c.number + u'|' + c.status)
            << log.toStdString();
        // The run's log names the document as taken in, with an error when it failed a check.
        EXPECT_TRUE(
            log.contains(u"Транзитный документ № %1 получен%2 от участника MC0001200000"_s.arg(
                c.number, c.status == u"RECEIVEDERR"_s ? u" с ошибкой"_s : QString())))
            << log.toStdString();
        const QVariantMap version = {
            {u"t"_s, Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d and "
                           "is_current = 'Y'"_s,
                           {{u"d"_s, docId}})}};
        QStringList findings;
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(u"select severity || '|' || description as finding from "
                                    "tranzit_doc_checkings where tranzit_doc_id = :t "
                                    "order by tranzit_checking_id"_s,
                                    version);
        for (; !rows.Eof(); rows.Next())
            findings << rows.FieldByName(u"finding"_s).AsString();
        EXPECT_EQ(findings, c.findings);

        // The receipt going back says what our check found.
        const qint64 receiptId = Value(u"select max(file_id) from doc_file where doc_id = :d "
                                       "and relation_type = 'CVR_LET'"_s,
                                       {{u"d"_s, docId}})
                                     .toLongLong();
        ASSERT_GT(receiptId, 0);
        const QString receiptFile = File(u"receipt-%1.xml"_s.arg(receiptId));
        ExtractStoredFile(receiptId, receiptFile, true, false);
        TXMLDocHelper receipt;
        receipt.SetValidateOnParse(false);
        ASSERT_TRUE(receipt.LoadFromFile(receiptFile, false));
        const TXMLNode checking = receipt.FindNode(receipt.GetDocumentElement(),
                                                   u"RECIPIENT_CHECKING/CHECKING"_s);
        ASSERT_FALSE(checking.IsNull());
        EXPECT_EQ(TXMLDocHelper::GetAttribute(checking, u"RESULT"_s), c.receiptCheck);
        EXPECT_EQ(receipt.GetNodeValue(checking, u"CAPTION"_s, false), c.receiptCaption);
        if (c.folder == u"registrar_instruction"_s) {
            // The instruction itself was read into its body, its parties and its basis.
            EXPECT_EQ(Value(u"select issuer_code || '|' || issuer_name || '|' || isin_code || '|' "
                            "|| quantity_bcd from pg_InstToDeliver where tranzit_doc_id = :t"_s,
                            version)
                          .toString(),
                      u"ISS000000001|ПАО «Альфа»|RU000REG0001|250"_s);
            EXPECT_EQ(Value(u"select min(person_type || ' ' || person_name) || '|' || "
                            "max(person_type || ' ' || person_name) from pg_person_dtl_info "
                            "where tranzit_doc_id = :t"_s,
                            version)
                          .toString(),
                      u"R ООО «Покупатель»|S ООО «Альфа-Депо»"_s);
            EXPECT_EQ(Value(u"select contract_code || '|' || doc_num from pg_based_info "
                            "where tranzit_doc_id = :t"_s,
                            version)
                          .toString(),
                      u"DOGK|ГС-4/2025"_s);
        }
    }
}

// One detached signature of the file beside it (".SGN") holding a signature by each of the
// test PKI's signers, as openssl makes it.
void TransitConformanceTest::SignWith(const QString &file, const QStringList &signers) const
{
    QStringList arguments{u"cms"_s,      u"-sign"_s, u"-binary"_s, u"-in"_s,        file,
                          u"-outform"_s, u"DER"_s,   u"-out"_s,    SignFileOf(file)};
    for (const QString &signer : signers)
        arguments << u"-signer"_s << m_env->Pki().File(signer + u".pem"_s) << u"-inkey"_s
                  << m_env->Pki().File(signer + u".key"_s);
    EXPECT_EQ(m_env->Pki().Openssl(arguments), 0) << signers.join(u',').toStdString();
}

// A package of the sale agreement's letter whose parameters file carries one detached
// signature by each of signers (the test PKI's names), its RTF text the depository's alone;
// the letter's id and the parameters file's text may be given anew.
QString TransitConformanceTest::AgreementPackage(const QString &name, const QStringList &signers,
                                                 const QString &letterId)
{
    const QString folder = name + u"_files"_s;
    QByteArray letter = Fixture(u"transit/sale_agreement/WINF.XML"_s);
    if (!letterId.isEmpty())
        letter.replace("{A3D9E2F1-5B6C-4D7E-8F90-1A2B3C4D5E6F}", letterId.toLatin1());
    const QString parameters = m_kit->Write(folder + u"/SELL_AGR.XML"_s,
                                            Fixture(u"transit/sale_agreement/SELL_AGR.XML"_s));
    SignWith(parameters, signers);
    const QString text = m_kit->Write(folder + u"/W0000021.RTF"_s,
                                      Fixture(u"transit/sale_agreement/W0000021.RTF"_s));
    const QString winf = m_kit->Write(folder + u"/WINF.XML"_s, letter);
    const QStringList files{parameters, SignFileOf(parameters),
                            text,       m_kit->Sign(text, u"depo"_s),
                            winf,       m_kit->Sign(winf, u"depo"_s)};
    return m_kit->Encrypt(m_kit->Zip(folder + u".zip"_s, files), name + u".cry"_s);
}

// A conversation's new version is judged on its own signatures. The other participant offers
// an agreement (its signature and the depository's); we accept it, our acceptance carrying
// the offer's signatures and ours; the other participant then signs that text again and the
// depository countersigns. Its signature is the acceptor's of this round, although the offer
// carried one by the same certificate: the version is agreed, nothing refused.
TEST_P(TransitConformanceTest, ALaterVersionIsJudgedOnItsOwnSignatures)
{
    ExecSQL(u"insert into tranzit_contragents (person_code, name, tranzit_contragent_id, "
            "certificates) values ('MC0001200000', 'Альфа-Депо', 1, "
            "'<certs><cert><name>Peer Participant</name></cert></certs>')"_s);
    ReceivePackage(AgreementPackage(u"offer"_s, {u"peer"_s, u"depo"_s}));
    const int docId = ReceivedDoc(u"{A3D9E2F1-5B6C-4D7E-8F90-1A2B3C4D5E6F}"_s);
    ASSERT_GT(docId, 0) << Log().toStdString();
    const int offer =
        Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s, {{u"d"_s, docId}})
            .toInt();

    // Our acceptance, sent back: the offer's text with the offer's signatures and ours.
    const int acceptance = AddTranzitVersion(docId, docId, true);
    ExecSQLFmt(u"update tranzit_doc_agr_sell set agreed = 'Y' where tranzit_doc_id = :t"_s,
               {{u"t"_s, acceptance}});
    ExecSQLFmt(u"update tranzit_docs set letter_guid = '{ACCEPT-1}' where tranzit_doc_id = :t"_s,
               {{u"t"_s, acceptance}});
    const QString accepted =
        m_kit->Write(u"accepted/SELL_AGR.XML"_s, Fixture(u"transit/sale_agreement/SELL_AGR.XML"_s));
    SignWith(accepted, {u"peer"_s, u"depo"_s, u"own"_s});
    ExecSQLFmt(u"insert into tranzit_files_dtl (tranzit_doc_id, file_id, store_in_qvt) "
               "values (:t, :f, 'Y')"_s,
               {{u"t"_s, acceptance}, {u"f"_s, AddToFiles(accepted, u"TRZT_PRM"_s, true, true)}});
    ASSERT_EQ(Value(u"select originator_code from tranzit_docs where tranzit_doc_id = :t"_s,
                    {{u"t"_s, acceptance}})
                  .toString()
                  .trimmed(),
              u"MC0002300000"_s);
    ASSERT_GT(offer, 0);

    const QString log = ReceivePackage(AgreementPackage(
        u"accepted_again"_s, {u"own"_s, u"peer"_s, u"depo"_s}, u"{A3D9E2F1-AGAIN}"_s));
    EXPECT_EQ(Value(u"select d.doc_status || '|' || a.agreed from documents d, tranzit_docs t, "
                    "tranzit_doc_agr_sell a where d.doc_id = :d and t.doc_id = d.doc_id and "
                    "t.is_current = 'Y' and a.tranzit_doc_id = t.tranzit_doc_id"_s,
                    {{u"d"_s, docId}})
                  .toString(),
              u"AGREED|Y"_s)
        << log.toStdString();
    EXPECT_FALSE(log.contains(u"Договор не отмечен как согласованный"_s)) << log.toStdString();
}

// An agreement keeps the number and date it was taken in under. A later version of its
// conversation naming others is taken in as a version all the same, refused with the reason
// among its checks, and its receipt goes back saying why; the agreement keeps its number.
TEST_P(TransitConformanceTest, AVersionRenamingTheAgreementIsRefusedInItsReceipt)
{
    ReceivePackage(AgreementPackage(u"offer"_s, {u"peer"_s, u"depo"_s}));
    const int docId = ReceivedDoc(u"{A3D9E2F1-5B6C-4D7E-8F90-1A2B3C4D5E6F}"_s);
    ASSERT_GT(docId, 0) << Log().toStdString();
    // Held here under another number than the next version names.
    ExecSQLFmt(u"update documents set doc_num = 'ГС-4/2024' where doc_id = :d"_s,
               {{u"d"_s, docId}});
    const QString log = ReceivePackage(
        AgreementPackage(u"renamed"_s, {u"peer"_s, u"depo"_s}, u"{A3D9E2F1-RENAMED}"_s));
    EXPECT_EQ(m_last.FailedPackages, 0) << log.toStdString();
    EXPECT_EQ(Count(u"documents"_s), 1);
    EXPECT_EQ(Value(u"select doc_num || '|' || doc_status from documents where doc_id = :d"_s,
                    {{u"d"_s, docId}})
                  .toString(),
              u"ГС-4/2024|RECEIVEDERR"_s)
        << log.toStdString();
    EXPECT_EQ(ReceivedDoc(u"{A3D9E2F1-RENAMED}"_s), docId);
    EXPECT_EQ(Value(u"select c.description from tranzit_doc_checkings c, tranzit_docs t where "
                    "t.letter_guid = '{A3D9E2F1-RENAMED}' and c.tranzit_doc_id = t.tranzit_doc_id"_s)
                  .toString(),
              u"Изменился номер договора и(или) дата заключения договора"_s);
    EXPECT_EQ(Count(u"doc_file where doc_id = :d and relation_type = 'CVR_LET'"_s,
                    {{u"d"_s, docId}}),
              2);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TransitConformanceTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// Transit letters received by a new installation: the order catalog as shipped, whose schema
// rows carry no schema text, with "Проверять формат загружаемых документов" on.
class ShippedTransitConformanceTest : public TransitConformanceTest
{
protected:
    ShippedTransitConformanceTest() { m_catalog = TestCatalog::AsShipped; }

    void SetUp() override
    {
        ConformanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"MC0002300000"_s);
        SetControlVar(u"SYS"_s, u"VALIDATE_AT_LOADING"_s, u"YES"_s);
        // The typed readers as the program registers them.
        auto readers = std::make_unique<TUnloaderCollection>();
        RegisterRegistrarDocUnloaders(*readers);
        RegisterRZQUnloaders(*readers);
        m_programReaders = SetDocUnloaders(std::move(readers));
    }
    void TearDown() override
    {
        if (m_programReaders)
            SetDocUnloaders(std::move(m_programReaders));
        TransitConformanceTest::TearDown();
    }

    std::unique_ptr<TUnloaderCollection> m_programReaders;
};

// A registrar's instruction to deliver (4RESTR01, format 2.0), a document of the RZQ bank
// (3RZQ01, format 1.2) and a registry order of owner lists (4RESTR08, its owner list of format
// 1.2) whose schemas the new database names but does not hold: each is taken in as received,
// its body read (the owner list kept as its file, the version of its format noted), the format
// check passed over with a warning in its checks and the run's log, and its receipt reports no
// error.
TEST_P(ShippedTransitConformanceTest, ADocumentWhoseSchemaTheDatabaseLacksIsTakenInWithAWarning)
{
    struct Case
    {
        const char *name;
        QString folder;
        QString file;
        QString number;
        QString schema;  // the description of the schema the database lacks
        QString body;    // a select of a column of its body, :t the version
        QString content; // what it reads
    };
    const QList<Case> cases = {
        {"an instruction to deliver", u"registrar_instruction"_s, u"W0000031.XML"_s, u"ПР-31"_s,
         u"Распоряжение в реестр 2.0"_s,
         u"select issuer_code from pg_InstToDeliver where tranzit_doc_id = :t"_s,
         u"ISS000000001"_s},
        {"a change of account details of the RZQ bank", u"rzq_modification"_s, u"W0000041.XML"_s,
         u"РЗК-41"_s, u"Поручение депо РЗК 1.2"_s,
         u"select form_code || '|' || requested_form_code from depo_order_adm "
         "where tranzit_doc_id = :t"_s,
         u"F01|F0101"_s},
        {"a registry order of owner lists", u"owner_list"_s, u"W0000061.XML"_s, u"РС-61"_s,
         u"Распоряжение в реестр 1.2"_s,
         u"select o.order_type_id || '|' || t.doc_version_id || '|' || f.file_type || '|' || "
         "f.file_name from tranzit_docs t, order_descriptors o, tranzit_files_dtl d, files f "
         "where t.tranzit_doc_id = :t and o.order_desc_id = t.order_desc_id and "
         "d.tranzit_doc_id = t.tranzit_doc_id and f.file_id = d.file_id"_s,
         u"4RESTR08|34008|TRZT_PRM|Список владельцев РС-61.xml"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = ReceivePackage(TransitPackage(c.folder, {c.file}));
        EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
        EXPECT_EQ(m_last.FailedPackages, 0) << log.toStdString();
        const int docId = Value(u"select max(doc_id) from documents"_s).toInt();
        ASSERT_GT(docId, 0) << log.toStdString();
        EXPECT_EQ(Value(u"select doc_num || '|' || doc_status from documents where doc_id = :d"_s,
                        {{u"d"_s, docId}})
                      .toString(),
                  c.number + u"|RECEIVED"_s)
            << log.toStdString();
        const QString warning =
            u"Формат документа не проверен: в базе данных нет текста XSD-схемы «%1»"_s.arg(
                c.schema);
        EXPECT_TRUE(log.contains(u"[Предупреждение] "_s + warning)) << log.toStdString();
        EXPECT_FALSE(log.contains(u"Не удалось прочитать схему XSD"_s)) << log.toStdString();
        const QVariantMap version = {
            {u"t"_s, Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d and "
                           "is_current = 'Y'"_s,
                           {{u"d"_s, docId}})}};
        EXPECT_EQ(Value(u"select severity || '|' || description from tranzit_doc_checkings "
                        "where tranzit_doc_id = :t"_s,
                        version)
                      .toString(),
                  u"WRN|"_s + warning);
        EXPECT_EQ(Value(c.body, version).toString(), c.content);
        // The receipt going back reports no error of ours.
        const qint64 receiptId = Value(u"select max(file_id) from doc_file where doc_id = :d "
                                       "and relation_type = 'CVR_LET'"_s,
                                       {{u"d"_s, docId}})
                                     .toLongLong();
        ASSERT_GT(receiptId, 0);
        EXPECT_TRUE(Stored(receiptId).contains("RESULT=\"SUCCESS\"")) << receiptId;
    }
}

// A subscription list has no layout this program knows, so a new installation keeps its type
// inactive: a received one is taken in as received with an error, with its file, and its
// receipt goes back to its sender refusing it in words that name the kind; the run goes on.
TEST_P(ShippedTransitConformanceTest, AReceivedSubscriptionListIsRefusedInItsReceipt)
{
    const QString log = ReceivePackage(TransitPackage(u"subscription_list"_s, {u"W0000051.XML"_s}));
    const QString refusal = u"Документ «Подписной лист» (тип 2LISTRU) получателем не "
                            "принимается: документы этого типа в его программе не "
                            "используются"_s;
    EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
    EXPECT_EQ(m_last.FailedPackages, 0) << log.toStdString();
    EXPECT_TRUE(log.contains(refusal)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"не зарегистрирован либо не активен"_s)) << log.toStdString();
    const int docId = ReceivedDoc(u"{7A1B2C3D-4E5F-4061-8273-9485A6B7C851}"_s);
    ASSERT_GT(docId, 0) << log.toStdString();
    EXPECT_EQ(Value(u"select d.doc_num || '|' || d.doc_status || '|' || o.order_type_id "
                    "from documents d, tranzit_docs t, order_descriptors o "
                    "where d.doc_id = :d and t.doc_id = d.doc_id "
                    "and o.order_desc_id = t.order_desc_id"_s,
                    {{u"d"_s, docId}})
                  .toString(),
              u"ПЛ-5|RECEIVEDERR|2LISTRU"_s);
    EXPECT_EQ(Count(u"tranzit_files_dtl t, tranzit_docs d where d.doc_id = :d and "
                    "t.tranzit_doc_id = d.tranzit_doc_id"_s,
                    {{u"d"_s, docId}}),
              1);
    // The receipt going back refuses it with the reason.
    const qint64 receiptId = Value(u"select max(file_id) from doc_file where doc_id = :d "
                                   "and relation_type = 'CVR_LET'"_s,
                                   {{u"d"_s, docId}})
                                 .toLongLong();
    ASSERT_GT(receiptId, 0);
    TXMLDocHelper receipt;
    receipt.SetValidateOnParse(false);
    const QString receiptFile = File(u"receipt.xml"_s);
    ExtractStoredFile(receiptId, receiptFile, true, false);
    ASSERT_TRUE(receipt.LoadFromFile(receiptFile, false));
    const TXMLNode root = receipt.GetDocumentElement();
    EXPECT_EQ(TXMLDocHelper::GetAttribute(root, u"STATE"_s), u"RECIP_TO_QVT"_s);
    const TXMLNode checking =
        receipt.SelectNode(root, u"SERVICE_MARKS/RECIPIENT_CHECKING/CHECKING"_s);
    ASSERT_FALSE(checking.IsNull());
    EXPECT_EQ(TXMLDocHelper::GetAttribute(checking, u"RESULT"_s), u"ERROR"_s);
    EXPECT_TRUE(receipt.GetNodeValue(checking, u"CAPTION"_s, false).contains(refusal));
    EXPECT_FALSE(QFile::exists(File(u"Bad/WINF.XML"_s)));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ShippedTransitConformanceTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
