#include "../receive_test_kit.h"
#include "../road/road_orders.h"
#include "../road/road_program.h"

#include <exchange/importers/corp_action_reports.h>
#include <exchange/importers/doc_importers.h>
#include <exchange/importers/report_importers.h>
#include <exchange/online/moscow_time.h>

#include <documents/store/doc_rows.h>
#include <foundation/data/client_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/text/bcd.h>
#include <tests/support/depository_peer.h>
#include <tests/support/widget_shot.h>

#include <crypto/crypto_services.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_query.h>
#include <documents/store/user_permissions.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>
#include <foundation/settings/param_store.h>
#include <orders/editor_doc_operations.h>
#include <orders/order_pages.h>
#include <ownerlists/forms/ol_corpact_pages.h>
#include <ownerlists/forms/ol_shareholder_table.h>
#include <ownerlists/model/order62_model.h>
#include <tests/support/build_paths.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// One DBF table of a report archive as the depository peer writes it (python dbf's specs).
struct PeerTable
{
    QString Name;
    QString Fields;
    QList<QJsonArray> Records;
};

// A report archive the peer sends: the header's fields, its tables and further files.
struct PeerReport
{
    QString Form;
    int ReportId = 0;
    QString RegNo;
    QString Instruction;
    QList<PeerTable> Tables;
    QJsonObject Files;
};

const QString kLoadregFields =
    u"REFERENCE C(30); OUTER_REFE C(30); C_T_CODE C(4); ISSUER_COD C(12); ISSUER_NAM C(254); "
    "FIXING_DAT D; FINISH_DAT D; TFINISH_DA C(8); PROVISION C(1); ADD_REP_NO C(30); "
    "CURRENCY_C C(3); R_D_CODE C(4); TRANSF_PRO C(1)"_s;
const QString kRestFields =
    u"REST_TYPE C(1); DEPO_ACC_C C(12); SECURITY_C C(12); SHORT_NAME C(60); REST N(19,6); "
    "PROFIT_TYP C(4); CONTR_D_ID C(30); CREATE_DAT D; OPEN_REST N(19,6); DIFF_REST N(19,6)"_s;

// A rest line of crprests.dbf.
QJsonArray rest(const QString &type, const QString &account, const QString &security,
                double amount, const QString &profit = {}, const QString &order = {},
                const QString &created = {}, double open = 0, double diff = 0)
{
    return {type, account, security, QString(u"Бумага '"_s + security + u"'"_s), amount, profit, order,
            created, open, diff};
}

// The notice's loadreg.dbf line.
struct Requisites
{
    QString Reference;
    QString Provision = u"M"_s;
    QString AddRepNo;
    QString FinishTime = u"15:30:00"_s;
    QString Issuer = u"ООО \"Ромашка\" и 'Ко'; drop table documents--"_s;
};

QJsonArray loadreg(const Requisites &r)
{
    return {r.Reference, u"OUT'1"_s, u"DVCA"_s, u"ISS'01"_s, r.Issuer, u"2026-03-01"_s,
            u"2026-03-20"_s, r.FinishTime, r.Provision, r.AddRepNo, u"RUB"_s, u"A'1"_s, u"Y"_s};
}

// A notice: loadreg.rpt (or only loadrg_e.rpt) with its tables.
// Records are lists of rows: a single QJsonArray in braces would be copied, not wrapped.
PeerReport notice(int reportId, const Requisites &r, const QList<QJsonArray> &restLines,
                  bool limited = false)
{

    PeerReport report;
    report.Form = u"GS161"_s;
    report.ReportId = reportId;
    report.RegNo = u"У-%1"_s.arg(reportId);
    report.Files.insert(limited ? u"loadrg_e.rpt"_s : u"loadreg.rpt"_s, QString());
    report.Tables = {
        {u"loadreg.dbf"_s, kLoadregFields, QList<QJsonArray>{loadreg(r)}},
        {u"CRPRESTS.DBF"_s, kRestFields, restLines},
        {u"bpst_rur.dbf"_s, u"DEPO_ACC_C C(12); PAY_NAME C(254); INN C(12); BIK C(9)"_s,
         QList<QJsonArray>{QJsonArray{u"MS01"_s, u"Получатель 'П'"_s, u"7701'"_s, u"044525"_s}}},
        {u"crpfield.dbf"_s, u"BLOCK_NAME C(100); REG_FIELD_ C(100)"_s,
         QList<QJsonArray>{QJsonArray{u"Блок 'А'"_s, u"Поле'); --"_s}}},
        {u"crpsecur.dbf"_s, u"SECURITY_C C(12); SHORT_NAME C(60)"_s,
         QList<QJsonArray>{QJsonArray{u"S1"_s, u"Облигация 'О'"_s}}},
        {u"crpdetl.dbf"_s, u"EVENT_DATE D; DETAIL C(254)"_s,
         QList<QJsonArray>{QJsonArray{u"2026-03-25"_s, u"Подробности 'x'"_s}}},
    };
    return report;
}

// The register a GS062 report carries: one added owner with a balance of S1.
QString shareholdersXml(const QString &owner, const QString &units)
{
    return u"<REGISTER_OF_SHAREHOLDERS><version>1.0</version><header><doc_num>R-1</doc_num>"
           "<doc_date><date>2026-03-05</date></doc_date></header>"
           "<message_function>NEWM</message_function><register_list>"
           "<register_list_category>ADD</register_list_category><shareholder><shareholder_id>"
           "<id>%1</id></shareholder_id><account_dtls><account_type>01</account_type>"
           "</account_dtls><security_balances><security_balance><security>"
           "<proprietary_security_code><id>S1</id></proprietary_security_code></security>"
           "<total><units>%2</units></total></security_balance></security_balances>"
           "</shareholder></register_list></REGISTER_OF_SHAREHOLDERS>"_s.arg(owner, units);
}

// An owner list "OL-1" of the reference with one added owner "OWN'1" holding 12.5 of S1 on
// account MS01, as the workstation writes it.
QByteArray ownerListXml(const QString &ref)
{
    return
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><REGISTER_OF_SHAREHOLDERS><version>1.0"
        "</version><header><doc_num>OL-1</doc_num><doc_date><date>2026-03-05</date></doc_date>"
        "</header><account_dtls><account_id><id>MS01</id></account_id></account_dtls>"
        "<corporate_action_reference_QVT>%1</corporate_action_reference_QVT>"
        "<message_function>NEWM</message_function><register_list><register_list_category>ADD"
        "</register_list_category><shareholder><shareholder_id><id>OWN'1</id></shareholder_id>"
        "<account_dtls><account_type>01</account_type></account_dtls><security_balances>"
        "<security_balance><security><proprietary_security_code><id>S1</id>"
        "</proprietary_security_code></security><total><units>12.5</units></total>"
        "</security_balance></security_balances></shareholder></register_list>"
        "</REGISTER_OF_SHAREHOLDERS>"_s.arg(ref).toUtf8();
}

} // namespace

// Corporate-action notices and reports through the whole receive path: each package made by
// the depository peer (DBF tables by python dbf in Windows-1251, signed, zipped, encrypted),
// received from the exchange folder by the program's importer registry with the report
// importer's corporate-action steps.
class CorpActionImportTest : public ReceiveTestBase
{
protected:
    void SetUp() override
    {
        ReceiveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The descriptors the notice importer names; the seeded catalog is not in test bases.
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                u"values (901, 'CORPACT', 'Y'), (902, 'OLADVICE', 'Y')"_s);
        RegisterCorpActionReportForms();
        m_peer = std::make_unique<TDepositoryPeer>(m_env->Pki(), File(u"out"_s), File(u"in"_s));
    }
    void TearDown() override
    {
        for (const QString &form : {u"GS062"_s, u"GS070"_s, u"GS610"_s, u"IS062"_s})
            TReportImporter::SetFormStep(form, {});
        TReportImporter::SetLoadXmlRegister({});
        // The road's crypto installed into the program goes before its environment.
        CryptoServices().CryptoManager.reset();
        ReceiveTestBase::TearDown();
    }

    void FillImporters(TDocImporters &importers) override { RegisterDocImporters(importers); }

    // The peer delivers the report; one receive run takes it in.
    QString receive(const PeerReport &report)
    {
        const QString package = u"N%1.CRY"_s.arg(++m_packages);
        QJsonObject header{{u"OUT_FORM"_s, report.Form},
                           {u"REPORT_ID"_s, report.ReportId},
                           {u"REG_NO"_s, report.RegNo},
                           {u"REG_DATE"_s, u"2026-03-05"_s},
                           {u"TREG_DATE"_s, u"10:00:00"_s},
                           {u"MAKER_CODE"_s, u"QVT000000000"_s},
                           {u"PERSON_COD"_s, u"DEP1"_s},
                           {u"RECIV_CODE"_s, u"DEP1"_s},
                           {u"INSTRUCT_T"_s, report.Instruction}};
        QJsonArray tables;
        for (const PeerTable &table : report.Tables) {
            QJsonArray records;
            for (const QJsonArray &record : table.Records)
                records.append(record);
            tables.append(QJsonObject{{u"name"_s, table.Name},
                                      {u"fields"_s, table.Fields},
                                      {u"records"_s, records}});
        }
        const QJsonObject spec{{u"package"_s, package},
                               {u"zip"_s, u"rep%1.zip"_s.arg(m_packages)},
                               {u"header"_s, header},
                               {u"tables"_s, tables},
                               {u"files"_s, report.Files}};
        const QString specFile = File(u"spec%1.json"_s.arg(m_packages));
        QFile out(specFile);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(spec).toJson());
        out.close();
        EXPECT_TRUE(m_peer->SendReport(specFile)) << m_peer->Error().toStdString();
        Receive();
        EXPECT_EQ(m_last.ImportedPackages, 1) << Log().toStdString();
        return Log();
    }

    QVariant value(const QString &sql, const QVariantMap &binds = {}) const
    {
        return GetSQLValueFmt(sql, binds);
    }
    int corpAction(const QString &reference) const
    {
        const QVariant id = value(u"select corp_action_id from ol_corp_actions where "
                                  u"reference = :r"_s,
                                  {{u"r"_s, reference}});
        return id.isValid() ? id.toInt() : -1;
    }
    // The first notice of the reference with one type-1 rest of S1 on MS01; the corporate
    // action's document.
    int firstNotice(int reportId, const QString &reference)
    {
        Requisites r;
        r.Reference = reference;
        receive(notice(reportId, r, {rest(u"1"_s, u"MS01"_s, u"S1"_s, 12.5)}));
        return value(u"select doc_id from ol_corp_actions where reference = :r"_s,
                     {{u"r"_s, reference}})
            .toInt();
    }
    QString status(const QString &reference) const
    {
        return GetDocStatusName(
            value(u"select doc_id from ol_corp_actions where reference = :r"_s, {{u"r"_s, reference}})
                .toInt());
    }
    // The corporate action's rests as "type account security rest compared change", ordered.
    QStringList rests(const QString &reference) const
    {
        QStringList rows;
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select r.* from ol_corp_action_rests r inner join ol_corp_actions c on "
            u"r.corp_action_id = c.corp_action_id where c.reference = :r "
            u"order by r.rest_type, r.depo_acc_c, r.security_c, r.contr_d_id"_s,
            {{u"r"_s, reference}});
        for (; !query.Eof(); query.Next()) {
            const TBcd amount = query.GetBCD(u"rest"_s);
            rows << QStringList{query.FieldByName(u"rest_type"_s).AsString(),
                                query.FieldByName(u"depo_acc_c"_s).AsString(),
                                query.FieldByName(u"security_c"_s).AsString(),
                                query.FieldByName(u"contr_d_id"_s).AsString(),
                                amount.IsNull() ? u"-"_s : amount.Normalized().ToText(),
                                query.FieldByName(u"compared"_s).AsString(),
                                query.FieldByName(u"rest_change"_s).AsString()}
                        .join(u' ');
        }
        return rows;
    }
    // No extracted table or archive folder stays in the program folder.
    void expectNoLeftovers() const
    {
        QDirIterator files(File({}), {u"*.dbf"_s, u"*.DBF"_s, u"*.rpt"_s, u"shareholders.xml"_s},
                           QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
    }

    // The owner list as the workstation sends it: signed (attached) by the participant, zipped
    // and encrypted for the depository, put into the depository's folder.
    void sendOwnerList(const QByteArray &xml)
    {
        TPackageKit kit(m_env->Pki(), File(u"order%1"_s.arg(++m_packages)));
        const QString plain = kit.Write(u"ol62.xml"_s, xml);
        const QString signedFile = kit.Path(u"signed/ol62.xml"_s);
        QDir().mkpath(kit.Path(u"signed"_s));
        ASSERT_EQ(m_env->Pki().Openssl({u"cms"_s, u"-sign"_s, u"-nodetach"_s, u"-binary"_s,
                                        u"-in"_s, plain, u"-signer"_s,
                                        m_env->Pki().File(u"own.pem"_s), u"-inkey"_s,
                                        m_env->Pki().File(u"own.key"_s), u"-outform"_s, u"DER"_s,
                                        u"-out"_s, signedFile}),
                  0);
        QDir().mkpath(File(u"out"_s));
        ASSERT_TRUE(QFile::copy(kit.Encrypt(kit.Zip(u"ol62.zip"_s, {signedFile}), u"OL62.CRY"_s,
                                            u"depo"_s),
                                File(u"out/OL%1.CRY"_s.arg(m_packages))));
    }
    // The peer answers every owner list it finds with its notice and a GS062 report.
    void answerWithRegister()
    {
        m_peer->RegisterReport = true;
        m_peer->RegisterXsd =
            SourcePath(u"xml/tests/data/register/owner_register.xsd");
        ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    }

    // The corporate action's list page in host, opened with the editor's parameters.
    static TfrmOLCorpActList &openListPage(QWidget &host, int actionDoc)
    {
        host.resize(1000, 700);
        auto *page = new TfrmOLCorpActList(&host);
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"DocID"_s, actionDoc);
        page->SetOwnParams(std::move(params));
        page->resize(host.size());
        page->Open(actionDoc);
        return *page;
    }

    std::unique_ptr<TDepositoryPeer> m_peer;
    int m_packages = 0;
};

// The road of one corporate action's notices: a new reference makes the CORPACT document and
// its rests; a newer notice that is an addition merges (unchanged, changed, dropped type-1
// rests); an older one not received before adds only type-4 rests of profit type "1"; a notice
// received again leaves the rests; a newer notice that is no addition refreshes the requisites,
// drops the registered list and starts the action anew. Every DBF text (quotes and SQL) is
// stored exactly.
TEST_P(CorpActionImportTest, NoticesMakeAndMergeTheCorporateAction)
{
    const QString ref = u"CA'26;delete from documents--"_s;
    Requisites r;
    r.Reference = ref;
    const QString log = receive(notice(
        100, r,
        {rest(u"1"_s, u"MS01"_s, u"S1"_s, 10), rest(u"1"_s, u"MS01"_s, u"S2"_s, 5.5),
         rest(u"1"_s, u"MS02"_s, u"S1"_s, 7), rest(u"4"_s, u"MS01"_s, u"S1"_s, 1, u"1"_s,
                                                    u"П'1"_s, u"2026-03-02"_s),
         rest(u"4"_s, u"MS01"_s, u"S1"_s, 2, u"2"_s, u"П-2"_s, u"2026-03-02"_s)}));
    EXPECT_TRUE(log.contains(u"Уведомление (Запрос по корпоративному действию)"_s))
        << log.toStdString();
    const int id = corpAction(ref);
    ASSERT_GT(id, 0) << log.toStdString();
    const int doc = value(u"select doc_id from ol_corp_actions where corp_action_id = :i"_s,
                          {{u"i"_s, id}})
                        .toInt();
    EXPECT_EQ(GetDocTypeName(doc), u"CORPACT"_s);
    // The number as the document store keeps it: without the blank at its end.
    EXPECT_EQ(GetDocNum(doc), ref.left(18).trimmed());
    EXPECT_EQ(GetDocStatusName(doc), u"OLNEW"_s);
    EXPECT_EQ(value(u"select doc_read from documents where doc_id = :d"_s, {{u"d"_s, doc}})
                  .toString(),
              u"N"_s);
    TQuerySlot slot;
    TQVTQuery &action = slot.Open(u"select * from ol_corp_actions where corp_action_id = :i"_s,
                                  {{u"i"_s, id}});
    EXPECT_EQ(action.FieldByName(u"issuer_nam"_s).AsString(), r.Issuer);
    EXPECT_EQ(action.FieldByName(u"outer_reference"_s).AsString(), u"OUT'1"_s);
    EXPECT_EQ(action.FieldByName(u"issuer_code"_s).AsString(), u"ISS'01"_s);
    EXPECT_EQ(action.FieldByName(u"r_d_code"_s).AsString(), u"A'1"_s);
    EXPECT_EQ(action.FieldByName(u"order_desc_id"_s).AsInteger(), 901);
    EXPECT_EQ(action.FieldByName(u"event_date"_s).AsDateTime().date(), QDate(2026, 3, 25));
    EXPECT_EQ(action.FieldByName(u"rep_num"_s).AsString(), u"У-100"_s);
    // The deadline in Moscow time, and in the workstation's.
    const QDateTime local = MoscowToLocal(QDateTime(QDate(2026, 3, 20), QTime(15, 30)));
    EXPECT_EQ(action.FieldByName(u"cfinish_dat"_s).AsDateTime().date(), local.date());
    EXPECT_EQ(action.FieldByName(u"ctfinish_da"_s).AsString(), local.toString(u"hh:mm:ss"_s));
    const int adviceDoc =
        value(u"select doc_id from ol_advice where corp_action_id = :i"_s, {{u"i"_s, id}}).toInt();
    EXPECT_EQ(GetDocTypeName(adviceDoc), u"OLADVICE"_s);
    EXPECT_EQ(value(u"select issuer_nam from ol_advice where doc_id = :d"_s, {{u"d"_s, adviceDoc}})
                  .toString(),
              r.Issuer);
    EXPECT_EQ(value(u"select order_desc_id from ol_advice where doc_id = :d"_s,
                    {{u"d"_s, adviceDoc}})
                  .toInt(),
              902);
    EXPECT_EQ(value(u"select reg_field_ from ol_advice_fields where doc_id = :d"_s,
                    {{u"d"_s, adviceDoc}})
                  .toString(),
              u"Поле'); --"_s);
    EXPECT_EQ(value(u"select inn from ol_advice_reqv where doc_id = :d"_s, {{u"d"_s, adviceDoc}})
                  .toString(),
              u"7701'"_s);
    // The notice keeps its type-4 rests of profit type "1" only.
    EXPECT_EQ(value(u"select count(*) from ol_advice_rests where doc_id = :d"_s,
                    {{u"d"_s, adviceDoc}})
                  .toInt(),
              4);
    EXPECT_EQ(rests(ref), (QStringList{u"1 MS01 S1  10 N N"_s, u"1 MS01 S2  5.5 N N"_s,
                                       u"1 MS02 S1  7 N N"_s, u"4 MS01 S1 П'1 1 N N"_s}));

    // The clerk compared every balance.
    ExecSQLFmt(u"update ol_corp_action_rests set compared = 'Y' where corp_action_id = :i"_s,
               {{u"i"_s, id}});
    r.AddRepNo = u"ДОП-1"_s;
    receive(notice(110, r,
                   {rest(u"1"_s, u"MS01"_s, u"S1"_s, 10), rest(u"1"_s, u"MS01"_s, u"S2"_s, 6.25),
                    rest(u"4"_s, u"MS01"_s, u"S1"_s, 1, u"1"_s, u"П'1"_s, u"2026-03-02"_s)}));
    EXPECT_EQ(rests(ref), (QStringList{u"1 MS01 S1  10 Y N"_s, u"1 MS01 S2  6.25 N Y"_s,
                                       u"1 MS02 S1  0 N N"_s, u"4 MS01 S1 П'1 1 Y N"_s}));
    EXPECT_EQ(value(u"select rep_num from ol_corp_actions where corp_action_id = :i"_s,
                    {{u"i"_s, id}})
                  .toString(),
              u"У-110"_s);

    // An older notice not received before: only its new type-4 rest of profit type "1".
    receive(notice(105, r,
                   {rest(u"1"_s, u"MS03"_s, u"S1"_s, 99),
                    rest(u"4"_s, u"MS01"_s, u"S1"_s, 3, u"1"_s, u"П-3"_s, u"2026-03-03"_s),
                    rest(u"4"_s, u"MS01"_s, u"S1"_s, 4, u"3"_s, u"П-4"_s, u"2026-03-03"_s)}));
    EXPECT_EQ(rests(ref), (QStringList{u"1 MS01 S1  10 Y N"_s, u"1 MS01 S2  6.25 N Y"_s,
                                       u"1 MS02 S1  0 N N"_s, u"4 MS01 S1 П'1 1 Y N"_s,
                                       u"4 MS01 S1 П-3 3 N N"_s}));
    EXPECT_EQ(value(u"select rep_num from ol_corp_actions where corp_action_id = :i"_s,
                    {{u"i"_s, id}})
                  .toString(),
              u"У-110"_s);

    // The same older notice again: its rows, but not the rests.
    const QString again = receive(notice(105, r, {rest(u"4"_s, u"MS09"_s, u"S1"_s, 5, u"1"_s,
                                                        u"П-5"_s, u"2026-03-03"_s)}));
    EXPECT_TRUE(again.contains(u"Остатки по корпоративному действию не обновляются, т.к. "
                               u"уведомление уже принималось ранее."_s))
        << again.toStdString();
    EXPECT_EQ(rests(ref).size(), 5);

    // A registered list, then a newer notice that is no addition.
    const int list = 7001;
    ExecSQLFmt(u"insert into ol_register_list (ol_register_id, doc_id) values (:l, :d)"_s,
               {{u"l"_s, list}, {u"d"_s, doc}});
    ExecSQLFmt(u"update documents set doc_status = 'OLPROGRESS' where doc_id = :d"_s,
               {{u"d"_s, doc}});
    r.AddRepNo.clear();
    r.Issuer = u"Новый 'эмитент'"_s;
    const QString refresh =
        receive(notice(120, r, {rest(u"1"_s, u"MS01"_s, u"S1"_s, 10)}));
    EXPECT_TRUE(refresh.contains(u"Обновляем все реквизиты КД."_s)) << refresh.toStdString();
    EXPECT_EQ(value(u"select count(*) from ol_register_list where doc_id = :d"_s, {{u"d"_s, doc}})
                  .toInt(),
              0);
    EXPECT_EQ(status(ref), u"OLNEW"_s);
    EXPECT_EQ(value(u"select issuer_nam from ol_corp_actions where corp_action_id = :i"_s,
                    {{u"i"_s, id}})
                  .toString(),
              r.Issuer);
    EXPECT_EQ(value(u"select count(*) from ol_corp_actions"_s).toInt(), 1);
    expectNoLeftovers();
}

// The provision sets the action's final status: O finished, N not required, M and C leave it
// unless the type-5 rests (an inter-depository account) say the list was disclosed, in full
// or not. A notice with only "loadrg_e.rpt" copies fields, securities and details but neither
// rests nor requisites.
TEST_P(CorpActionImportTest, ProvisionAndLimitedNotices)
{
    struct Case
    {
        QString Provision;
        QList<QJsonArray> Rests;
        bool Limited;
        QString Status;
        int ActionRests;
    };
    const QList<QJsonArray> plain{rest(u"1"_s, u"MS01"_s, u"S1"_s, 10)};
    const Case cases[] = {
        {u"O"_s, plain, false, u"OLFINISH"_s, 1},
        {u"N"_s, plain, false, u"OLNREQUIRED"_s, 1},
        {u"X"_s, plain, false, u"OLNREQUIRED"_s, 1},
        {u"M"_s, plain, false, u"OLNEW"_s, 1},
        {u"C"_s,
         {rest(u"1"_s, u"MS01"_s, u"S1"_s, 10),
          rest(u"5"_s, u"MS01"_s, u"S1"_s, 4, {}, {}, {}, 10, 0)},
         false, u"OLFINISH"_s, 2},
        {u"M"_s,
         {rest(u"1"_s, u"MS01"_s, u"S1"_s, 10),
          rest(u"5"_s, u"MS01"_s, u"S1"_s, 4, {}, {}, {}, 10, 2.5)},
         false, u"OLPROGRESS"_s, 2},
        {u"O"_s, plain, true, u"OLFINISH"_s, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        Requisites r;
        r.Reference = u"PROV-%1"_s.arg(++n);
        r.Provision = c.Provision;
        SCOPED_TRACE(r.Reference.toStdString());
        receive(notice(200 + n, r, c.Rests, c.Limited));
        EXPECT_EQ(status(r.Reference), c.Status);
        EXPECT_EQ(rests(r.Reference).size(), c.ActionRests);
        const int adviceDoc = value(u"select doc_id from ol_advice where reference = :r"_s,
                                    {{u"r"_s, r.Reference}})
                                  .toInt();
        EXPECT_EQ(value(u"select count(*) from ol_advice_rests where doc_id = :d"_s,
                        {{u"d"_s, adviceDoc}})
                      .toInt(),
                  c.Limited ? 0 : int(c.Rests.size()));
        EXPECT_EQ(value(u"select count(*) from ol_advice_reqv where doc_id = :d"_s,
                        {{u"d"_s, adviceDoc}})
                      .toInt(),
                  c.Limited ? 0 : 1);
        EXPECT_EQ(value(u"select count(*) from ol_advice_secur where doc_id = :d"_s,
                        {{u"d"_s, adviceDoc}})
                      .toInt(),
                  1);
        EXPECT_EQ(value(u"select count(*) from ol_advice_detl where doc_id = :d"_s,
                        {{u"d"_s, adviceDoc}})
                      .toInt(),
                  1);
    }
}

// A later notice whose provision asks for a move the action's list no longer takes (a list
// disclosed in full cannot become not required) leaves the action as it is, and the run's
// log names the document, its status and the refused move.
TEST_P(CorpActionImportTest, ANoticeTheListNoLongerTakesLeavesItAndTheLogSaysSo)
{
    Requisites r;
    r.Reference = u"KEPT-1"_s;
    r.Provision = u"O"_s;
    receive(notice(400, r, {rest(u"1"_s, u"MS01"_s, u"S1"_s, 10)}));
    ASSERT_EQ(status(r.Reference), u"OLFINISH"_s);
    const int doc =
        value(u"select doc_id from ol_corp_actions where reference = :r"_s, {{u"r"_s, r.Reference}})
            .toInt();

    r.Provision = u"N"_s;
    r.AddRepNo = u"ДОП-1"_s;
    const QString log = receive(notice(410, r, {rest(u"1"_s, u"MS01"_s, u"S1"_s, 10)}));
    EXPECT_EQ(status(r.Reference), u"OLFINISH"_s);
    EXPECT_TRUE(
        log.contains(u"Документ № KEPT-1 (DocID=%1) остался в состоянии \"Список: "
                     u"составлен\": Операция неприменима (CorpActionListNotRequired)"_s.arg(doc)))
        << log.toStdString();
}

// The report forms of one corporate action through the receive path: GS062 with its register
// (checked rests type 5, the check list, the registered list, "OLFINISH"); GS610 with its
// requisites, profit types, rests at further places and current rests (a fractional holding
// kept exactly), then an older GS610 that only names its reference; IS062 with the issuer's
// name and the securities; GS070 of an instruction "62" changing nothing and of "63" clearing
// the list; reports naming no known corporate action leaving no row of an action -1; a register
// above the maximum owner-list size deferred.
TEST_P(CorpActionImportTest, ReportFormsFillTheCorporateAction)
{
    const QString ref = u"CA'R; drop--"_s;
    Requisites r;
    r.Reference = ref;
    receive(notice(300, r, {rest(u"1"_s, u"MS01"_s, u"S1"_s, 10)}));
    const int id = corpAction(ref);
    ASSERT_GT(id, 0);
    const int doc = value(u"select doc_id from ol_corp_actions where corp_action_id = :i"_s,
                          {{u"i"_s, id}})
                        .toInt();
    const QString owner = u"OWN'1"_s;

    PeerReport gs062;
    gs062.Form = u"GS062"_s;
    gs062.ReportId = 310;
    gs062.RegNo = u"О-310"_s;
    gs062.Files.insert(u"Shareholders.XML"_s, shareholdersXml(owner, u"1000.5"_s));
    gs062.Tables = {
        {u"shhckres.dbf"_s, u"REFERENCE C(30)"_s, QList<QJsonArray>{QJsonArray{ref}}},
        {u"shhckiss.dbf"_s,
         u"SECURITY_C C(12); ISS_SHORT_ C(60); DEPO_ACC_C C(12); STATE_REGI C(40); "
         "UNITS_ACC C(30); UNITS_HOLD C(30); UNITS_NOM C(30); UNITS_UN C(30)"_s,
         QList<QJsonArray>{QJsonArray{u"S1"_s, u"Бумага 'S1'"_s, u"MS01"_s, u"1-01'"_s, u"1.000,5"_s,
                               u"10"_s, u"0"_s, u"0,0"_s}}},
        {u"shhcklst.dbf"_s,
         u"REPORT_ID N(10,0); RESULT C(1); SHAREHOLDE C(20); NAME C(254); ERROR_CODE C(10); "
         "ERROR_TEXT C(254)"_s,
         QList<QJsonArray>{QJsonArray{310, u"E"_s, owner, u"Имя 'И'"_s, u"7"_s, u"Ошибка'); --"_s}}},
    };
    receive(gs062);
    EXPECT_EQ(status(ref), u"OLFINISH"_s);
    EXPECT_EQ(rests(ref), (QStringList{u"1 MS01 S1  10 N N"_s, u"5 MS01 S1  1000.5 N N"_s}));
    EXPECT_EQ(value(u"select error_text from ol_corp_action_cklst where corp_action_id = :i"_s,
                    {{u"i"_s, id}})
                  .toString(),
              u"Ошибка'); --"_s);
    const int shareholder =
        value(u"select sh.ol_shareholder_id from ol_shareholders sh inner join ol_register_list "
              u"rl on sh.ol_register_id = rl.ol_register_id where rl.doc_id = :d and "
              u"sh.shareholder_code = :c"_s,
              {{u"d"_s, doc}, {u"c"_s, owner}})
            .toInt();
    ASSERT_GT(shareholder, 0) << Log().toStdString();
    EXPECT_EQ(value(u"select reference from reports where report_id = 310"_s).toString(), ref);

    PeerReport gs610;
    gs610.Form = u"GS610"_s;
    gs610.ReportId = 320;
    gs610.Tables = {
        {u"outshlst.dbf"_s, u"REFERENCE C(30); ISSUER_NAM C(254)"_s,
         QList<QJsonArray>{QJsonArray{ref, u"АО 'Краткое'"_s}}},
        {u"outshchb.dbf"_s, u"SHAREHOLDE C(20); BNK_PROP_N C(1)"_s,
         QList<QJsonArray>{QJsonArray{owner, u"Y"_s}, QJsonArray{u"NOBODY'"_s, u"N"_s}}},
        {u"bpst_rur.dbf"_s, u"DEPO_ACC_C C(12); INN C(12); KPP C(9)"_s,
         QList<QJsonArray>{QJsonArray{u"MS01"_s, u"77'01"_s, u"77'02"_s}}},
        {u"outshrst.dbf"_s, u"DEPO_ACC_C C(12); BNK_PROP_N C(1)"_s,
         QList<QJsonArray>{QJsonArray{u"MS01"_s, u"N"_s}, QJsonArray{u"MS01"_s, u"Y"_s}}},
        {u"shhh_iss.dbf"_s, u"SECURITY_C C(12)"_s, QList<QJsonArray>{QJsonArray{u"S1"_s}}},
        {u"outshrda.dbf"_s,
         u"SHAREHOLDE C(20); SECURITY_C C(12); ASSET_NAME C(100); ASSET_CODE C(12); "
         "CURR_REST N(19,6)"_s,
         QList<QJsonArray>{QJsonArray{owner, u"S1"_s, u"Место 'М'"_s, u"SPB'1"_s, 0.125},
                    QJsonArray{owner, u"S9"_s, u"Место"_s, u"SPB2"_s, 1}}},
        {u"outshrcr.dbf"_s, u"SHAREHOLDE C(20); SECURITY_C C(12); CURR_REST N(19,6)"_s,
         QList<QJsonArray>{QJsonArray{owner, u"S1"_s, 12.345678}, QJsonArray{u"NOBODY'"_s, u"S1"_s, 1}}},
    };
    const QString log610 = receive(gs610);
    EXPECT_TRUE(log610.contains(u"Клиент с кодом <NOBODY'> не обнаружен"_s)) << log610.toStdString();
    EXPECT_TRUE(log610.contains(u"Бумага S9, остаток по которой"_s)) << log610.toStdString();
    EXPECT_EQ(value(u"select issue_short_name from ol_corp_actions where corp_action_id = :i"_s,
                    {{u"i"_s, id}})
                  .toString(),
              u"АО 'Краткое'"_s);
    EXPECT_EQ(value(u"select payment_from_nominee from ol_shareholders where "
                    u"ol_shareholder_id = :s"_s,
                    {{u"s"_s, shareholder}})
                  .toString(),
              u"Y"_s);
    EXPECT_EQ(value(u"select kpp from ol_advice_reqv r inner join ol_advice a on "
                    u"r.doc_id = a.doc_id where a.corp_action_id = :i"_s,
                    {{u"i"_s, id}})
                  .toString(),
              u"77'02"_s);
    EXPECT_EQ(value(u"select profit_typ from ol_corp_action_rests where corp_action_id = :i and "
                    u"rest_type = '1'"_s,
                    {{u"i"_s, id}})
                  .toString(),
              u"1"_s);
    {
        TQuerySlot slot;
        TQVTQuery &balance = slot.Open(u"select total_quantity from ol_sec_balances where "
                                       u"ol_shareholder_id = :s"_s,
                                       {{u"s"_s, shareholder}});
        ASSERT_FALSE(balance.Eof());
        EXPECT_EQ(balance.GetBCD(u"total_quantity"_s).Normalized().ToText(), u"12.345678"_s);
        TQuerySlot blocked;
        TQVTQuery &spb = blocked.Open(u"select spb_name, spb_code, blocked_quantity from "
                                      u"ol_blocked where blocked_category = 'SPB'"_s);
        ASSERT_FALSE(spb.Eof());
        EXPECT_EQ(spb.FieldByName(u"spb_name"_s).AsString(), u"Место 'М'"_s);
        EXPECT_EQ(spb.FieldByName(u"spb_code"_s).AsString(), u"SPB'1"_s);
        EXPECT_EQ(spb.GetBCD(u"blocked_quantity"_s).Normalized().ToText(), u"0.125"_s);
    }

    // An older GS610 only names its reference and says the list stays.
    gs610.ReportId = 315;
    gs610.Tables = {{u"outshlst.dbf"_s, u"REFERENCE C(30); ISSUER_NAM C(254)"_s,
                     QList<QJsonArray>{QJsonArray{ref, u"Другое"_s}}}};
    const QString older = receive(gs610);
    EXPECT_TRUE(older.contains(u"не очищается, т.к. уже принят более новый отчет"_s))
        << older.toStdString();
    EXPECT_EQ(value(u"select reference from reports where report_id = 315"_s).toString(), ref);
    EXPECT_EQ(value(u"select issue_short_name from ol_corp_actions where corp_action_id = :i"_s,
                    {{u"i"_s, id}})
                  .toString(),
              u"АО 'Краткое'"_s);

    // IS062: the issuer's short name and the securities, 47 characters and "...".
    PeerReport is062;
    is062.Form = u"IS062"_s;
    is062.ReportId = 330;
    QList<QJsonArray> codes;
    for (int i = 0; i < 11; ++i)
        codes.append(QJsonArray{u"C'%1"_s.arg(i, 3, 10, QChar(u'0'))});
    is062.Tables = {{u"shhhead.dbf"_s, u"REFERENCE C(30); ISSUER_NAM C(254)"_s,
                     QList<QJsonArray>{QJsonArray{ref, u"ПАО 'IS'"_s}}},
                    {u"shhh_iss.dbf"_s, u"SECURITY_C C(12)"_s, codes}};
    receive(is062);
    const QString securities =
        value(u"select sec_code from reports where report_id = 330"_s).toString();
    EXPECT_EQ(securities, u"C'000, C'001, C'002, C'003, C'004, C'005, C'006, ..."_s.left(47) +
                              u"..."_s);
    EXPECT_EQ(securities.size(), 50);

    // GS070 of another instruction names its reference only; of "63" it clears the list.
    PeerReport gs070;
    gs070.Form = u"GS070"_s;
    gs070.ReportId = 340;
    gs070.Instruction = u"62"_s;
    gs070.Tables = {{u"unlshh.dbf"_s, u"REFERENCE C(30); SECURITY_C C(12)"_s,
                     QList<QJsonArray>{QJsonArray{ref, u"S1"_s}}}};
    receive(gs070);
    EXPECT_GT(value(u"select count(*) from ol_register_list where doc_id = :d"_s, {{u"d"_s, doc}})
                  .toInt(),
              0);
    gs070.ReportId = 350;
    gs070.Instruction = u"63"_s;
    receive(gs070);
    EXPECT_EQ(value(u"select count(*) from ol_register_list where doc_id = :d"_s, {{u"d"_s, doc}})
                  .toInt(),
              0);
    EXPECT_EQ(rests(ref), (QStringList{u"1 MS01 S1  10 N N"_s, u"5 MS01 S1  1000.5 N N"_s}));
    EXPECT_EQ(value(u"select diff_rest from ol_corp_action_rests where corp_action_id = :i and "
                    u"rest_type = '5'"_s,
                    {{u"i"_s, id}})
                  .toDouble(),
              1000.5);

    // Reports naming no corporate action: warnings, no row of an action -1.
    for (const QString &form : {u"GS062"_s, u"GS070"_s}) {
        PeerReport unknown;
        unknown.Form = form;
        unknown.ReportId = 999;
        unknown.Instruction = u"63"_s;
        unknown.Tables = {{form == u"GS062"_s ? u"shhckres.dbf"_s : u"unlshh.dbf"_s,
                           u"REFERENCE C(30)"_s, QList<QJsonArray>{QJsonArray{u"NOWHERE'"_s}}},
                          gs062.Tables[2]};
        const QString log = receive(unknown);
        EXPECT_TRUE(log.contains(u"Не найдено корпоративное действие по референсу "
                                 u"\"NOWHERE'\"."_s))
            << log.toStdString();
    }
    EXPECT_EQ(value(u"select count(*) from ol_corp_action_cklst where corp_action_id = -1"_s)
                  .toInt(),
              0);
    EXPECT_EQ(value(u"select count(*) from ol_corp_action_rests where corp_action_id = -1"_s)
                  .toInt(),
              0);

    // A register above the maximum owner-list size waits for the clerk's load.
    SetControlVar(u"SYS"_s, u"MAX_OL_SIZE"_s, u"0"_s);
    gs062.ReportId = 360;
    const QString deferred = receive(gs062);
    EXPECT_TRUE(deferred.contains(u"Обновить зарег. список"_s)) << deferred.toStdString();
    EXPECT_EQ(value(u"select calcreglist from ol_corp_actions where corp_action_id = :i"_s,
                    {{u"i"_s, id}})
                  .toString(),
              u"Y"_s);
    EXPECT_EQ(value(u"select count(*) from ol_register_list where doc_id = :d"_s, {{u"d"_s, doc}})
                  .toInt(),
              0);
    expectNoLeftovers();
}

// An owner list sent to the depository comes back, after its registration notice, as the
// depository's GS062 report: the register it accepted (checked against the owner register's
// schema), the checked rests and the check list. Received, the corporate action holds the
// registered owner, its type-5 rests and the check lines, and is finished.
TEST_P(CorpActionImportTest, OwnerListIsAnsweredWithItsRegisteredList)
{
    const QString ref = u"CA'62"_s;
    const int doc = firstNotice(400, ref);
    ASSERT_GT(doc, 0);

    sendOwnerList(ownerListXml(ref));
    answerWithRegister();
    EXPECT_TRUE(m_peer->Lines().contains(u"OL-1 REPORT GS062 "_s + ref))
        << m_peer->Lines().join(u'|').toStdString();

    Receive();
    EXPECT_TRUE(Log().contains(u"Отчет об исполнении поручения депо"_s)) << Log().toStdString();
    EXPECT_EQ(status(ref), u"OLFINISH"_s) << Log().toStdString();
    EXPECT_EQ(rests(ref), (QStringList{u"1 MS01 S1  12.5 N N"_s, u"5 MS01 S1  12.5 N N"_s}));
    EXPECT_EQ(value(u"select count(*) from ol_shareholders sh inner join ol_register_list rl on "
                    u"sh.ol_register_id = rl.ol_register_id where rl.doc_id = :d and "
                    u"sh.shareholder_code = 'OWN''1'"_s,
                    {{u"d"_s, doc}})
                  .toInt(),
              1);
    EXPECT_EQ(value(u"select result from ol_corp_action_cklst where shareholde = 'OWN''1'"_s)
                  .toString(),
              u"R"_s);
    expectNoLeftovers();
}

// The road of one corporate action from its notice to the registered list: the notice makes
// the corporate action's document; the editor's order-62 button makes the owner list, a client
// of the owner directory is added to it through the list's model; the list, finished, checked
// and signed by the workflow and sent by the program's folder transport, goes to the
// depository, which answers with its notice and the GS062 report.
// Received, the corporate action's list page shows the registered client, its type-5 rests are
// there and the action is finished. A newer notice that is no addition drops the registered list
// and starts the action anew.
TEST_P(CorpActionImportTest, NoticeToRegisteredListThroughTheEditorsOrder)
{
    // The program's services, crypto and folder transport; the clerk's rights on the road.
    RegisterProgramServices();
    m_env->InstallInProgram();
    const TProgramFolderSender folderSender(m_env->Manager());
    SetFolder(u"COMMFOLDERS_EXPORTDIR"_s, u"out"_s);
    GrantOrderRoadRights();
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP1"_s);
    ExecSQLFmt(u"insert into s_perm_items (object_id, permission_id) values (:u, 'CREATE')"_s,
               {{u"u"_s, DocsSettingsUserId()}});
    // Order 62 as an installation has it: written by the owner register's own unloader.
    ExecSQL(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
            u"values ('62', 3, 'Y', 'ORDER', 'Распоряжение по сбору списка')"_s);
    ExecSQL(u"insert into xml_templates (xml_template_id, xml_template_name, "
            u"xml_template_version, xml_version, sql_id, xml_template) values "
            u"(146, 'REGISTER_OF_SHAREHOLDERS', 1, '1.0', null, 'doc_unloader')"_s);
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table, "
            u"xml_template_id) values (146, '62', 'Y', 'ol_order62', 146)"_s);
    ExecSQL(u"insert into rd_owner_list (owner_list_id, person_code, state, person_type, name, "
            u"short_name, inn) values (1, 'CL''1', 'A', 'LEGL', 'ООО \"Клиент\" ''1''', "
            u"'Клиент ''1''', '7700000001')"_s);
    ExecSQL(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
            u"account_code) values (1, 1, '01', 'ACC''1')"_s);

    // The notice: a reference longer than the document number holds.
    const QString ref = u"RD'2026/0001-ABCDEF-XYZ"_s;
    const int actionDoc = firstNotice(500, ref);
    const int action = corpAction(ref);
    ASSERT_GT(action, 0) << Log().toStdString();
    EXPECT_EQ(value(u"select doc_num from documents where doc_id = :d"_s, {{u"d"_s, actionDoc}})
                  .toString()
                  .trimmed(),
              ref.left(18));
    EXPECT_EQ(status(ref), u"OLNEW"_s);

    // The editor's button, as the editor calls it.
    const auto &create = EditorDocOperations().CreateOrder62FromCorpAction;
    ASSERT_TRUE(create);
    const int order = create(action);
    ASSERT_GT(order, 0) << DocumentManager().GetLastError().toStdString();
    EXPECT_EQ(value(u"select corporate_action_reference_qvt from ol_order62 where doc_id = :d"_s,
                    {{u"d"_s, order}})
                  .toString(),
              ref);

    // The depo account as the order page stores the clerk's choice; a client of the directory
    // into the list's "ADD" register list, its balance from the account's rests.
    ExecSQLFmt(u"update ol_order62 set account_code = 'MS01' where doc_id = :d"_s,
               {{u"d"_s, order}});
    {
        TDBOrder62 model(order);
        ASSERT_EQ(model.CorpActionID(), action);
        model.AddRegisterList(TRegisterListCategory::Add);
        model.AddShareholder(TShareholderCategory::Add, false);
        TDataSet &holder = model.GetDataSet(TDBOrder62::dsShareholders);
        holder.FieldByName(u"sh_dtl_code"_s).SetValue(u"CL'1"_s);
        holder.FieldByName(u"shareholder_code"_s).SetValue(u"CL'1"_s);
        holder.Post();
        EXPECT_TRUE(model.CopyAnketFromDirectory(u"CL'1"_s));
        EXPECT_TRUE(model.CopyAccountFromDirectory(u"CL'1"_s, u"01"_s, u"ACC'1"_s));
        model.PostEdits();
        model.BuildRestsFromCorpAction(u"MS01"_s, false);
        auto &balance = model.GetDataSet(TDBOrder62::dsSecBalances);
        ASSERT_FALSE(balance.IsEmpty()) << "a balance for the rest of the notice";
        balance.Edit();
        balance.FieldByName(u"total_quantity"_s).SetValue(12.5);
        balance.Post();
        model.ApplyUpdates();
    }

    // Finished, checked and signed through the workflow, sent with the send dialog; the
    // depository registers it.
    ASSERT_TRUE(FinishAndSignOrder(order))
        << DocumentManager().GetLastError().toStdString()
        << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(GetDocStatusName(order), u"SEND"_s);
    TSendDocsForm().btnSendClick();
    EXPECT_EQ(GetDocStatusName(order), u"WCONF"_s) << m_messages->Shown().join(u'\n').toStdString();
    ASSERT_EQ(Folder(u"out"_s).size(), 1);
    m_peer->ParticipantCode = u"DEP1"_s;
    answerWithRegister();
    EXPECT_TRUE(std::any_of(m_peer->Lines().cbegin(), m_peer->Lines().cend(),
                            [&ref](const QString &line) {
                                return line.endsWith(u" REPORT GS062 "_s + ref);
                            }))
        << m_peer->Lines().join(u'|').toStdString();

    Receive();
    EXPECT_EQ(status(ref), u"OLFINISH"_s) << Log().toStdString();
    EXPECT_EQ(GetDocStatusName(order), u"ACCEPT"_s) << Log().toStdString();
    // The registration notice and the GS062 report are both the order's.
    EXPECT_EQ(value(u"select count(*) from reports where order_doc_id = :o"_s, {{u"o"_s, order}})
                  .toInt(),
              1)
        << Log().toStdString();
    EXPECT_EQ(rests(ref), (QStringList{u"1 MS01 S1  12.5 N N"_s, u"5 MS01 S1  12.5 N N"_s}));
    {
        QWidget host;
        TfrmOLCorpActList &page = openListPage(host, actionDoc);
        page.Activate();
        ASSERT_NE(page.Model(), nullptr);
        EXPECT_FALSE(page.Table().IsListEmpty());
        QStringList codes;
        page.Model()->ForEveryRow(TDBOrder62::dsShareholders, [&codes](TDataSet &set, int) {
            codes << set.FieldByName(u"shareholder_code"_s).AsString().trimmed();
        });
        EXPECT_EQ(codes, QStringList{u"CL'1"_s});
        host.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(TShotFolder().Save(host, u"corpact_road_list"_s)));
    }

    // A newer notice (numbered after the register's report), no addition: the registered list
    // goes, the action starts anew.
    const int newest = value(u"select max(report_id) from reports"_s).toInt();
    ASSERT_GT(newest, 500);
    Requisites r;
    r.Reference = ref;
    receive(notice(newest + 1, r, {rest(u"1"_s, u"MS01"_s, u"S1"_s, 12.5)}));
    EXPECT_EQ(status(ref), u"OLNEW"_s) << Log().toStdString();
    EXPECT_EQ(value(u"select count(*) from ol_register_list where doc_id = :d"_s,
                    {{u"d"_s, actionDoc}})
                  .toInt(),
              0);
    expectNoLeftovers();
}

// A register above the maximum owner-list size, answered by the depository for a sent list,
// waits: the list page offers "Обновить зарег. список", which loads the register from the
// stored GS062 package; asked again, the list is loaded already.
TEST_P(CorpActionImportTest, ADeferredRegisterIsLoadedOnTheListPage)
{
    const QString ref = u"CA'DEF"_s;
    const int actionDoc = firstNotice(410, ref);
    const int action = corpAction(ref);
    ASSERT_GT(actionDoc, 0);
    const auto registered = [&] {
        return value(u"select count(*) from ol_shareholders sh inner join ol_register_list rl on "
                     u"sh.ol_register_id = rl.ol_register_id where rl.doc_id = :d and "
                     u"sh.shareholder_code = 'OWN''1'"_s,
                     {{u"d"_s, actionDoc}})
            .toInt();
    };

    SetControlVar(u"SYS"_s, u"MAX_OL_SIZE"_s, u"0"_s);
    sendOwnerList(ownerListXml(ref));
    answerWithRegister();
    Receive();
    ASSERT_EQ(value(u"select calcreglist from ol_corp_actions where corp_action_id = :a"_s,
                    {{u"a"_s, action}})
                  .toString(),
              u"Y"_s)
        << Log().toStdString();
    EXPECT_EQ(registered(), 0);

    {
        QWidget host;
        TfrmOLCorpActList &page = openListPage(host, actionDoc);
        ASSERT_TRUE(page.UpdatePanelShown());
        host.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(TShotFolder().Save(host, u"corpact_deferred_list"_s)));
        page.UpdateRegisteredList();
    }
    EXPECT_EQ(registered(), 1) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(rests(ref), (QStringList{u"1 MS01 S1  12.5 N N"_s, u"5 MS01 S1  12.5 N N"_s}));
    {
        QWidget host;
        TfrmOLCorpActList &page = openListPage(host, actionDoc);
        EXPECT_FALSE(page.UpdatePanelShown());
        EXPECT_FALSE(m_messages->Shown().contains(u"Список уже загружен"_s));
        page.UpdateRegisteredList();
    }
    EXPECT_TRUE(m_messages->Shown().contains(u"Список уже загружен"_s));
    EXPECT_EQ(registered(), 1);
    expectNoLeftovers();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, CorpActionImportTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
