#include "report_archive_fixture.h"

#include <documents/store/doc_rows.h>
#include <foundation/core/program_dir.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

DbfTable upperCase(DbfTable table)
{
    table.Name = table.Name.toUpper();
    return table;
}

} // namespace

// The depository's report archives, registrar reports and letters as the depository writes
// them (the files other than tables under files/report).
class ReportConformanceTest : public ReportArchiveConformanceTest
{
protected:
    void SetUp() override
    {
        ReportArchiveConformanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                u"values (7, '31', 'Y')"_s);
        ExecSQL(u"insert into terminal_reports (order_type_id, report_form) values "
                u"('31', 'GS002')"_s);
    }
    int addOrder(const QString &number, const QString &regNo)
    {
        const int docId = InsertDocument(TDocType::dtOrder, number, TDocStatus::dsAccept,
                                         QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
        ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, contrag_c, deposit_c, "
                   u"contr_d_id, createdate, reg_n) values (:d, 7, 'DEP1', 'QVT000CLI000', :n, "
                   u":c, :r)"_s,
                   {{u"d"_s, docId},
                    {u"n"_s, number},
                    {u"c"_s, QDate(2026, 3, 2)},
                    {u"r"_s, regNo.isEmpty() ? QVariant() : QVariant(regNo)}});
        return docId;
    }
    // A corporate action of the reference with its document; the action's id.
    int addCorpAction(int id, const QString &reference)
    {
        const int docId = InsertDocument(TDocType::dtCorpAct, reference, TDocStatus::dsOLNew,
                                         QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        ExecSQLFmt(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) "
                   u"values (:id, :doc, :ref)"_s,
                   {{u"id"_s, id}, {u"doc"_s, docId}, {u"ref"_s, reference}});
        return id;
    }
    static int corpActionDoc(int corpActionId)
    {
        return value(u"select doc_id from ol_corp_actions where corp_action_id = :id"_s,
                     {{u"id"_s, corpActionId}})
            .toInt();
    }
    void addRest(int restId, int corpActionId, const QString &type, const QString &account,
                 const QString &security, double rest)
    {
        ExecSQLFmt(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
                   u"rest_type, depo_acc_c, security_c, rest, open_rest, diff_rest) values "
                   u"(:id, :ca, :t, :a, :s, :r, 5, 2)"_s,
                   {{u"id"_s, restId}, {u"ca"_s, corpActionId}, {u"t"_s, type},
                    {u"a"_s, account}, {u"s"_s, security}, {u"r"_s, rest}});
    }

    int m_packages = 0;
};

// A report archive of each form the depository sends: each becomes a received "REPORT"
// document numbered and dated as its header says, with its reports row and its archive kept as
// the document's file, and then does what its form does: the refusal form GS001 ends the order
// it answers unexecuted, a form terminal for the order's type ends it executed, GS036 keeps
// the depository's messages as the order's information, a list of electronic documents records
// its period, and the corporate-action forms write into the corporate action they name.
TEST_P(ReportConformanceTest, ReportArchiveOfEachFormIsFiled)
{
    // Found by the depository's registration number under the other depository code.
    const int refused = addOrder(u"П-1"_s, u"Р-100"_s);
    // Found by the depositor's number and date, its initiator and order type.
    const int executed = addOrder(u"П-2"_s, {});
    const int informed = addOrder(u"П-3"_s, {});
    const QJsonObject answersRegNo{{u"IN_REG_NO"_s, u"Р-100"_s},
                                   {u"IN_REG_DAT"_s, u"2026-03-03"_s},
                                   {u"ORD_TYPE_I"_s, u"31"_s}};
    const auto answersNumber = [](const QString &number) {
        return QJsonObject{{u"REPL_TO_NO"_s, number},
                           {u"REPL_TO_DA"_s, u"2026-03-02"_s},
                           {u"ORD_TYPE_I"_s, u"31"_s},
                           {u"ORD_TYPE_N"_s, u"Поручение на перевод ц.б."_s}};
    };
    const int is062 = addCorpAction(601, u"REF-IS"_s);
    const int gs610 = addCorpAction(602, u"REF-610"_s);
    addRest(1, gs610, u"1"_s, u"ML01"_s, u"S1"_s, 10);
    addRest(2, gs610, u"1"_s, u"MS02"_s, u"S1"_s, 4);
    const int gs070 = addCorpAction(603, u"REF-70"_s);
    addRest(3, gs070, u"5"_s, u"ML01"_s, u"S1"_s, 7);
    ExecSQLFmt(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
               u"values (900, :doc, 'ADD')"_s,
               {{u"doc"_s, corpActionDoc(gs070)}});

    const QString report = u"Отчет об исполнении поручения депо"_s;
    struct FormCase
    {
        DbfTable Header;
        QList<DbfTable> Tables;
        QString Caption;
        std::function<void(int reportDoc)> Check;
    };
    // The tables other than the header are described only by the fields read from them; a
    // table's other columns are left out.
    const QList<FormCase> cases = {
        {ReportHeader(u"GS001"_s, 1001, answersRegNo), {}, report,
         [&](int doc) {
             EXPECT_EQ(GetDocStatusName(refused), u"NEXECUTE"_s);
             EXPECT_EQ(value(u"select order_doc_id from reports where doc_id = :d"_s,
                             {{u"d"_s, doc}})
                           .toInt(),
                       refused);
             EXPECT_EQ(value(u"select order_reg_no_sgd from reports where doc_id = :d"_s,
                             {{u"d"_s, doc}})
                           .toString(),
                       u"Р-100"_s);
         }},
        {ReportHeader(u"GS002"_s, 1002, answersNumber(u"П-2"_s)), {}, report,
         [&](int doc) {
             EXPECT_EQ(GetDocStatusName(executed), u"EXECUTE"_s);
             EXPECT_EQ(value(u"select order_doc_id from reports where doc_id = :d"_s,
                             {{u"d"_s, doc}})
                           .toInt(),
                       executed);
             EXPECT_EQ(value(u"select order_t_n from reports where doc_id = :d"_s,
                             {{u"d"_s, doc}})
                           .toString(),
                       u"Поручение на перевод ц.б."_s);
         }},
        {ReportHeader(u"GS036"_s, 1003, answersNumber(u"П-3"_s)),
         {{u"MESSAGES.DBF"_s, u"MESSAGE C(254)"_s,
           QJsonArray{QJsonObject{{u"MESSAGE"_s, u"Поручение исполнено частично."_s}},
                      QJsonObject{{u"MESSAGE"_s, u"Остаток будет списан позднее."_s}}}}},
         report,
         [&](int) {
             EXPECT_EQ(GetDocStatusName(informed), u"ACCEPT"_s);
             TQuerySlot slot;
             TQVTQuery &info = slot.Open(u"select info_text, info_date from docs_info where "
                                         u"doc_id = :d and info_type = 'REP'"_s,
                                         {{u"d"_s, informed}});
             ASSERT_FALSE(info.Eof());
             EXPECT_EQ(info.FieldByName(u"info_text"_s).AsString(),
                       u"Поручение исполнено частично. Остаток будет списан позднее."_s);
             EXPECT_EQ(info.FieldByName(u"info_date"_s).AsDateTime(), ReportTime());
         }},
        // A list is known by its tables, not its form (GS150 is this fixture's choice); the
        // three tables of its content are not read: one column each. The names are as DOS
        // tools write them, in upper case.
        {upperCase(ReportHeader(u"GS150"_s, 1004)),
         {{u"TABLE1.DBF"_s, u"DOC_NUM C(20)"_s, QJsonArray{QJsonObject{{u"DOC_NUM"_s, u"1"_s}}}},
          {u"TABLE2.DBF"_s, u"DOC_NUM C(20)"_s, QJsonArray{}},
          {u"TABLE3.DBF"_s, u"DOC_NUM C(20)"_s, QJsonArray{}},
          {u"REPORTP.DBF"_s, u"PERIODSTR C(100)"_s,
           QJsonArray{QJsonObject{
               {u"PERIODSTR"_s, u"Отчетный период: с 01.03.2026 09:00:00 по 05.03.2026 "
                                u"18:30:00"_s}}}}},
         u"Опись электронных документов"_s,
         [&](int doc) {
             TQuerySlot slot;
             TQVTQuery &list = slot.Open(u"select period_start, period_end from ed_lists "
                                         u"where doc_id = :d"_s,
                                         {{u"d"_s, doc}});
             ASSERT_FALSE(list.Eof());
             EXPECT_EQ(list.FieldByName(u"period_start"_s).AsDateTime(),
                       QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
             EXPECT_EQ(list.FieldByName(u"period_end"_s).AsDateTime(),
                       QDateTime(QDate(2026, 3, 5), QTime(18, 30)));
         }},
        {ReportHeader(u"IS062"_s, 1005),
         {{u"shhhead.dbf"_s, u"REFERENCE C(30); ISSUER_NAM C(120)"_s,
           QJsonArray{QJsonObject{{u"REFERENCE"_s, u"REF-IS"_s},
                                  {u"ISSUER_NAM"_s, u"ПАО \"Ромашка\""_s}}}},
          {u"shhh_iss.dbf"_s, u"SECURITY_C C(12)"_s,
           QJsonArray{QJsonObject{{u"SECURITY_C"_s, u"S1"_s}},
                      QJsonObject{{u"SECURITY_C"_s, u"S2"_s}}}}},
         report,
         [&](int doc) {
             EXPECT_EQ(value(u"select reference from reports where doc_id = :d"_s,
                             {{u"d"_s, doc}})
                           .toString(),
                       u"REF-IS"_s);
             EXPECT_EQ(value(u"select sec_code from reports where doc_id = :d"_s,
                             {{u"d"_s, doc}})
                           .toString(),
                       u"S1, S2"_s);
             EXPECT_EQ(value(u"select issue_short_name from ol_corp_actions where "
                             u"corp_action_id = :id"_s,
                             {{u"id"_s, is062}})
                           .toString(),
                       u"ПАО \"Ромашка\""_s);
         }},
        {ReportHeader(u"GS610"_s, 1006),
         {{u"outshlst.dbf"_s, u"REFERENCE C(30); ISSUER_NAM C(120)"_s,
           QJsonArray{QJsonObject{{u"REFERENCE"_s, u"REF-610"_s},
                                  {u"ISSUER_NAM"_s, u"АО \"Лютик\""_s}}}},
          {u"outshrst.dbf"_s, u"DEPO_ACC_C C(12); SECURITY_C C(12); BNK_PROP_N C(1)"_s,
           QJsonArray{QJsonObject{{u"DEPO_ACC_C"_s, u"ML01"_s}, {u"SECURITY_C"_s, u"S1"_s},
                                  {u"BNK_PROP_N"_s, u"N"_s}},
                      QJsonObject{{u"DEPO_ACC_C"_s, u"MS02"_s}, {u"SECURITY_C"_s, u"S1"_s},
                                  {u"BNK_PROP_N"_s, u"Y"_s}}}},
          {u"shhh_iss.dbf"_s, u"SECURITY_C C(12)"_s,
           QJsonArray{QJsonObject{{u"SECURITY_C"_s, u"S1"_s}}}}},
         report,
         [&](int doc) {
             EXPECT_EQ(value(u"select reference from reports where doc_id = :d"_s,
                             {{u"d"_s, doc}})
                           .toString(),
                       u"REF-610"_s);
             EXPECT_EQ(value(u"select issue_short_name from ol_corp_actions where "
                             u"corp_action_id = :id"_s,
                             {{u"id"_s, gs610}})
                           .toString(),
                       u"АО \"Лютик\""_s);
             EXPECT_EQ(column(u"select profit_typ from ol_corp_action_rests where "
                              u"corp_action_id = :id order by depo_acc_c"_s,
                              {{u"id"_s, gs610}}),
                       (QStringList{u"1"_s, u"4"_s}));
         }},
        // A cancellation answering an order 63.
        {ReportHeader(u"GS070"_s, 1007, {}, u"63"_s),
         {{u"unlshh.dbf"_s, u"REFERENCE C(30); SECURITY_C C(12)"_s,
           QJsonArray{QJsonObject{{u"REFERENCE"_s, u"REF-70"_s}, {u"SECURITY_C"_s, u"S1"_s}}}}},
         report,
         [&](int doc) {
             EXPECT_EQ(value(u"select reference from reports where doc_id = :d"_s,
                             {{u"d"_s, doc}})
                           .toString(),
                       u"REF-70"_s);
             EXPECT_EQ(value(u"select count(*) from ol_register_list where doc_id = :d"_s,
                             {{u"d"_s, corpActionDoc(gs070)}})
                           .toInt(),
                       0);
             const QString rest = u"select * from ol_corp_action_rests where "
                                  u"ol_carest_id = 3"_s;
             EXPECT_EQ(decimal(rest, u"open_rest"_s, {}), u"0"_s);
             EXPECT_EQ(decimal(rest, u"diff_rest"_s, {}), u"7"_s);
         }},
    };
    int filed = 0;
    for (const FormCase &c : cases) {
        const QJsonObject fields = c.Header.Rows.first().toObject();
        const QString form = fields.value(u"OUT_FORM"_s).toString();
        const int reportId = fields.value(u"REPORT_ID"_s).toInt();
        SCOPED_TRACE(form.toStdString());
        // The archive's name is open: the report's id.
        const QString zipName = u"%1.zip"_s.arg(reportId);
        const QByteArray zip = archive(zipName, QList<DbfTable>{c.Header} + c.Tables);
        const QString log = receive(zipName, zip);
        EXPECT_TRUE(log.contains(u"Файл - "_s + zipName)) << log.toStdString();
        EXPECT_TRUE(log.contains(c.Caption)) << log.toStdString();

        const int doc = value(u"select doc_id from reports where report_id = :id"_s,
                              {{u"id"_s, reportId}})
                            .toInt();
        ASSERT_GT(doc, 0) << log.toStdString();
        EXPECT_EQ(GetDocTypeName(doc), u"REPORT"_s);
        EXPECT_EQ(GetDocNum(doc), u"О-%1"_s.arg(reportId));
        EXPECT_EQ(GetDocDate(doc), ReportTime());
        EXPECT_EQ(GetDocStatusName(doc), u"RCVD"_s);
        EXPECT_EQ(GetDocKeepStatusName(doc), u"WORK"_s);
        EXPECT_EQ(GetReportOutForm(doc), form);
        EXPECT_EQ(value(u"select maker_code from reports where doc_id = :d"_s, {{u"d"_s, doc}})
                      .toString(),
                  u"QVT000000000"_s);
        EXPECT_EQ(column(u"select f.file_name from doc_file df, files f where df.doc_id = :d "
                         u"and df.relation_type = 'REPORT' and f.file_id = df.file_id"_s,
                         {{u"d"_s, doc}}),
                  QStringList{zipName});
        EXPECT_EQ(storedFile(doc, u"REPORT"_s), std::make_pair(zip, true));
        EXPECT_EQ(value(u"select count(*) from imp_actions where action_name = 'IMP_REPORT' "
                        u"and success = 'Y'"_s)
                      .toInt(),
                  ++filed);
        c.Check(doc);
    }
}

// One package may hold several report archives: each becomes a report document of its own,
// linked to its own file, with its own journal action.
TEST_P(ReportConformanceTest, PackageOfTwoReportArchivesFilesEach)
{
    const QString log = ReceivePackage(Package(
        u"P2.CRY"_s, {{u"3001.zip"_s, archive(u"3001.zip"_s, {ReportHeader(u"GS002"_s, 3001)})},
                      {u"3002.zip"_s, archive(u"3002.zip"_s, {ReportHeader(u"GS003"_s, 3002)})}}));
    EXPECT_FALSE(log.contains(u"[Ошибка]"_s)) << log.toStdString();
    for (const QString &id : {u"3001"_s, u"3002"_s}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(log.contains(u"Файл - %1.zip"_s.arg(id))) << log.toStdString();
        EXPECT_EQ(column(u"select f.file_name from reports r, doc_file df, files f where "
                         u"r.report_id = :id and df.doc_id = r.doc_id and df.relation_type = "
                         u"'REPORT' and f.file_id = df.file_id"_s,
                         {{u"id"_s, id.toInt()}}),
                  QStringList{id + u".zip"_s});
        EXPECT_EQ(column(u"select a.success from imp_actions a, imp_files i, files f where "
                         u"a.action_name = 'IMP_REPORT' and a.pkg_or_file = 'F' and "
                         u"a.object_id = i.imp_file_id and i.file_id = f.file_id and "
                         u"f.file_name = :n"_s,
                         {{u"n"_s, QString(id + u".zip"_s)}}),
                  QStringList{u"Y"_s});
    }
}

// The registered owner list the depository sends for a corporate action inside its GS062
// report, as "shareholders.xml" beside the report's tables: the report's checked rests and
// check list are stored, the register's lists, owners and balances replace the registered list
// the action had, and the owners' quantities are set against the depositor's rests.
TEST_P(ReportConformanceTest, OwnerRegisterOfReportIsLoadedIntoItsCorporateAction)
{
    const int action = addCorpAction(701, u"REF-62"_s);
    // The rest of the depositor's account ("L" as its second character) the quantities of the
    // register are set against.
    addRest(11, action, u"1"_s, u"ML01"_s, u"S1"_s, 30);
    const int actionDoc = corpActionDoc(action);
    ExecSQLFmt(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
               u"values (900, :doc, 'ADD')"_s,
               {{u"doc"_s, actionDoc}});

    // The checked quantities come as number texts with a decimal comma.
    const QList<DbfTable> tables = {
        ReportHeader(u"GS062"_s, 2001),
        {u"shhckres.dbf"_s, u"REFERENCE C(30)"_s,
         QJsonArray{QJsonObject{{u"REFERENCE"_s, u"REF-62"_s}}}},
        {u"shhckiss.dbf"_s,
         u"SECURITY_C C(12); ISS_SHORT_ C(60); DEPO_ACC_C C(12); STATE_REGI C(40); "
         "UNITS_ACC C(20); UNITS_HOLD C(20); UNITS_NOM C(20); UNITS_UN C(20)"_s,
         QJsonArray{QJsonObject{{u"SECURITY_C"_s, u"S1"_s},
                                {u"ISS_SHORT_"_s, u"Ромашка ао"_s},
                                {u"DEPO_ACC_C"_s, u"ML01"_s},
                                {u"STATE_REGI"_s, u"1-01-00001-A"_s},
                                {u"UNITS_ACC"_s, u"30,00"_s},
                                {u"UNITS_HOLD"_s, u"20,00"_s},
                                {u"UNITS_NOM"_s, u"10,00"_s},
                                {u"UNITS_UN"_s, u"0,00"_s}}}},
        {u"shhcklst.dbf"_s,
         u"REPORT_ID N(10,0); RESULT C(1); SHAREHOLDE C(20); NAME C(254); ERROR_CODE C(10); "
         "ERROR_TEXT C(254); FIELD_NAME C(60)"_s,
         QJsonArray{QJsonObject{{u"REPORT_ID"_s, 2001},
                                {u"RESULT"_s, u"E"_s},
                                {u"SHAREHOLDE"_s, u"OWN2"_s},
                                {u"NAME"_s, u"ООО \"Лютик\""_s},
                                {u"ERROR_CODE"_s, u"12"_s},
                                {u"ERROR_TEXT"_s, u"Не указан ИНН"_s},
                                {u"FIELD_NAME"_s, u"inn"_s}}}},
    };
    const QString log =
        receive(u"2001.zip"_s,
                archive(u"2001.zip"_s, tables,
                        {{u"shareholders.xml"_s, Fixture(u"report/shareholders.xml"_s)}}));
    EXPECT_FALSE(log.contains(u"[Предупреждение]"_s)) << log.toStdString();
    const int doc = value(u"select doc_id from reports where report_id = 2001"_s).toInt();
    ASSERT_GT(doc, 0) << log.toStdString();
    EXPECT_EQ(value(u"select reference from reports where doc_id = :d"_s, {{u"d"_s, doc}})
                  .toString(),
              u"REF-62"_s);
    EXPECT_EQ(column(u"select error_text from ol_corp_action_cklst where corp_action_id = :a "
                     u"and doc_id = :d and shareholde = 'OWN2' and result = 'E'"_s,
                     {{u"a"_s, action}, {u"d"_s, doc}}),
              QStringList{u"Не указан ИНН"_s});
    EXPECT_EQ(value(u"select rep_num from ol_corp_actions where corp_action_id = :a"_s,
                    {{u"a"_s, action}})
                  .toString(),
              u"О-2001"_s);

    // The register's lists replace the one the action had.
    EXPECT_EQ(column(u"select register_list_category from ol_register_list where doc_id = :d "
                     u"order by register_list_category"_s,
                     {{u"d"_s, actionDoc}}),
              (QStringList{u"ADD"_s, u"DEL"_s}));
    EXPECT_EQ(column(u"select sh.shareholder_code || ' ' || sh.shareholder_category || ' ' || "
                     u"coalesce(sh.account_type, '') || ' ' || coalesce(sh.name, '') from "
                     u"ol_shareholders sh inner join ol_register_list rg on rg.ol_register_id = "
                     u"sh.ol_register_id where rg.doc_id = :d order by sh.shareholder_code"_s,
                     {{u"d"_s, actionDoc}}),
              (QStringList{u"OWN1 ADD 01 Иванов Иван Иванович"_s,
                           u"OWN2 ADD 02 ООО \"Лютик & Ко\" <ф-л>"_s, u"OWN9 DEL"_s}));
    const QString balance =
        u"select b.* from ol_sec_balances b inner join ol_shareholders sh on "
        u"b.ol_shareholder_id = sh.ol_shareholder_id inner join ol_register_list rg on "
        u"rg.ol_register_id = sh.ol_register_id where rg.doc_id = :d and "
        u"sh.shareholder_code = :o and b.proprietary_security_code = 'S1'"_s;
    EXPECT_EQ(decimal(balance, u"total_quantity"_s, {{u"d"_s, actionDoc}, {u"o"_s, u"OWN1"_s}}),
              u"20"_s);
    EXPECT_EQ(decimal(balance, u"total_quantity"_s, {{u"d"_s, actionDoc}, {u"o"_s, u"OWN2"_s}}),
              u"12.5"_s);

    // The checked rest of S1, set against the register: 20 held by the owner of an account of
    // type 01, 12.5 by the nominee of type 02, against the depositor's 30.
    const QString checked = u"select * from ol_corp_action_rests where corp_action_id = :a "
                            u"and rest_type = '5' and security_c = 'S1'"_s;
    const QVariantMap binds{{u"a"_s, action}};
    EXPECT_EQ(decimal(checked, u"open_rest"_s, binds), u"32.5"_s);
    EXPECT_EQ(decimal(checked, u"open_hrest"_s, binds), u"20"_s);
    EXPECT_EQ(decimal(checked, u"open_nrest"_s, binds), u"12.5"_s);
    EXPECT_EQ(decimal(checked, u"rest"_s, binds), u"30"_s);
    EXPECT_EQ(decimal(checked, u"diff_rest"_s, binds), u"-2.5"_s);
    // The report's own check found every rest disclosed; the register does not match.
    EXPECT_EQ(GetDocStatusName(actionDoc), u"OLPROGRESS"_s);
    EXPECT_EQ(value(u"select calcreglist from ol_corp_actions where corp_action_id = :a"_s,
                    binds)
                  .toString(),
              u"N"_s);
}

// The registrar's report on accrued securities, "r….zip" holding "issues.dbf" and
// "owners.dbf", becomes a received "RESTREP" document of today naming the issuer, with the
// archive as its file.
TEST_P(ReportConformanceTest, RegistrarReportIsFiledWithItsIssuer)
{
    // The registrar's tables are described only by the issuer's name; the other columns are
    // this fixture's choice.
    const QByteArray zip = archive(
        u"r0001.zip"_s,
        {{u"issues.dbf"_s, u"ISSUER_N C(254); SECURITY_C C(12); STATE_REGI C(40)"_s,
          QJsonArray{QJsonObject{{u"ISSUER_N"_s, u"АО \"Реестр 'Север'\""_s},
                                 {u"SECURITY_C"_s, u"S1"_s},
                                 {u"STATE_REGI"_s, u"1-01-00001-A"_s}}}},
         {u"owners.dbf"_s, u"OWNER_N C(254); QUANTITY N(15,0)"_s,
          QJsonArray{QJsonObject{{u"OWNER_N"_s, u"Иванов И.И."_s}, {u"QUANTITY"_s, 10}}}}});
    const QString log = receive(u"r0001.zip"_s, zip);
    EXPECT_TRUE(log.contains(u"Файл - r0001.zip"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Отчет регистратора с информацией о начисленных ценных бумагах"_s))
        << log.toStdString();
    const int doc = value(u"select doc_id from documents where doc_type = 'RESTREP'"_s).toInt();
    ASSERT_GT(doc, 0) << log.toStdString();
    EXPECT_FALSE(GetDocNum(doc).isEmpty());
    EXPECT_EQ(GetDocDate(doc).date(), QDate::currentDate());
    EXPECT_EQ(GetDocStatusName(doc), u"RCVD"_s);
    EXPECT_EQ(value(u"select issuer_name from restr_reports where doc_id = :d"_s,
                    {{u"d"_s, doc}})
                  .toString(),
              u"АО \"Реестр 'Север'\""_s);
    EXPECT_EQ(column(u"select f.file_name from doc_file df, files f where df.doc_id = :d "
                     u"and df.relation_type = 'DOC_BINARY' and f.file_id = df.file_id"_s,
                     {{u"d"_s, doc}}),
              QStringList{u"r0001.zip"_s});
}

// Letters of the depository: an RTF information letter and an HTML one become "INFOLET"
// documents, an HTML notice of kind "NPTI" an "NPTI" document; each numbered from its counter,
// dated today, received and unread, its file kept with its signature in the letters' folder.
TEST_P(ReportConformanceTest, LettersAreFiledByTheirKind)
{
    struct LetterCase
    {
        QString File;
        QString Fixture;
        QString DocType;
        QString Caption;
    };
    // i0001.rtf: the letter as a word processor saves it, Cyrillic as \'xx escapes of
    // Windows-1251 and CR LF line ends; the HTML files say their choices inside.
    const QList<LetterCase> cases = {
        {u"i0001.rtf"_s, u"i0001.rtf"_s, u"INFOLET"_s, u"Информационное письмо"_s},
        // The same letter under the name in upper case, as DOS tools write it.
        {u"I0004.RTF"_s, u"i0001.rtf"_s, u"INFOLET"_s, u"Информационное письмо"_s},
        {u"i0002.htm"_s, u"i0002.htm"_s, u"NPTI"_s,
         u"Извещений о выплате и перечислении доходов"_s},
        {u"i0003.htm"_s, u"i0003.htm"_s, u"INFOLET"_s, u"Информационное письмо"_s},
    };
    const QString folder = ProgramDir() + u"/Import/Информационные письма/"_s;
    for (const LetterCase &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        const QByteArray content = Fixture(u"report/"_s + c.Fixture);
        const QString log = receive(c.File, content);
        EXPECT_TRUE(log.contains(u"Файл - "_s + c.File)) << log.toStdString();
        EXPECT_TRUE(log.contains(c.Caption)) << log.toStdString();
        const int doc = value(u"select max(df.doc_id) from doc_file df, files f where "
                              u"df.relation_type = 'DOC_BINARY' and f.file_id = df.file_id and "
                              u"f.file_name = :n"_s,
                              {{u"n"_s, c.File}})
                            .toInt();
        ASSERT_GT(doc, 0) << log.toStdString();
        EXPECT_EQ(GetDocTypeName(doc), c.DocType);
        EXPECT_EQ(storedFile(doc, u"DOC_BINARY"_s), std::make_pair(content, true));
        EXPECT_FALSE(GetDocNum(doc).isEmpty());
        EXPECT_EQ(GetDocDate(doc).date(), QDate::currentDate());
        EXPECT_EQ(GetDocStatusName(doc), u"RCVD"_s);
        EXPECT_EQ(value(u"select doc_read from documents where doc_id = :d"_s, {{u"d"_s, doc}})
                      .toString(),
                  u"N"_s);
        QFile kept(folder + c.File);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << folder.toStdString();
        EXPECT_EQ(kept.readAll(), content);
        EXPECT_TRUE(QFile::exists(folder + QFileInfo(c.File).completeBaseName() + u".SGN"_s));
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ReportConformanceTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
