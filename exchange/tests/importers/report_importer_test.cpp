#include "importer_test_env.h"

#include "../receive_test_kit.h"

#include <exchange/importers/doc_importers.h>
#include <exchange/importers/report_importers.h>

#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/dbf/dbf_writer.h>
#include <tests/support/peer_tools.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// One table of a report archive: its columns and records (values by column, in order).
struct ReportTable
{
    QString Name;
    QList<TDbfFieldDef> Fields;
    QList<QVariantList> Records;
};

// The header's values; blanks are left out of the record.
struct ReportHeaderValues
{
    QString OutForm;
    qint64 ReportId = 1;
    QString RegNo = u"REP-1"_s;
    QString MakerCode = u"QVT000000000"_s;
    QString PersonCode = u"DEP1"_s;
    QString RecivCode = u"DEP1"_s;
    QString InRegNo;
    QString ReplToNo;
    QDate ReplToDate;
    QString OrderTypeId = u"31"_s;
    QString OrderTypeName = u"Поручение на перевод"_s;
    QString RegTime = u"14:05:30"_s;
};

static ReportTable reportHeaderTable(const ReportHeaderValues &h)
{
    return {u"ReportH.dbf"_s,
            {{u"OUT_FORM"_s, 'C', 10, 0},   {u"REPORT_ID"_s, 'N', 10, 0},
             {u"REG_NO"_s, 'C', 30, 0},     {u"REG_DATE"_s, 'D', 8, 0},
             {u"TREG_DATE"_s, 'C', 8, 0},   {u"MAKER_CODE"_s, 'C', 12, 0},
             {u"RECIV_CODE"_s, 'C', 12, 0}, {u"PERSON_COD"_s, 'C', 12, 0},
             {u"IN_REG_NO"_s, 'C', 30, 0},  {u"IN_REG_DAT"_s, 'D', 8, 0},
             {u"REPL_TO_NO"_s, 'C', 25, 0}, {u"REPL_TO_DA"_s, 'D', 8, 0},
             {u"ORD_TYPE_I"_s, 'C', 10, 0}, {u"ORD_TYPE_N"_s, 'C', 100, 0}},
            {{h.OutForm, h.ReportId, h.RegNo, QDate(2026, 3, 5), h.RegTime, h.MakerCode,
              h.RecivCode, h.PersonCode, h.InRegNo, QDate(2026, 3, 3), h.ReplToNo,
              h.ReplToDate.isValid() ? QVariant(h.ReplToDate) : QVariant(), h.OrderTypeId,
              h.OrderTypeName}}};
}

// Received reports through the whole receive path: each report archive of DBF tables (written
// by the program's DBF writer in Windows-1251, zipped by Info-ZIP) signed by the depository,
// zipped and encrypted as a package, read by the exchange folder's receiver with the
// program's importer registry.
class ReportImporterTest : public ReceiveTestBase
{
protected:
    void SetUp() override
    {
        ReceiveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                u"values (7, '31', 'Y')"_s);
        ExecSQL(u"insert into terminal_reports (order_type_id, report_form) values "
                u"('31', 'GS002'), ('32', 'GS004'), (null, 'GS003')"_s);
    }

    void FillImporters(TDocImporters &importers) override { RegisterDocImporters(importers); }

    // The archive's bytes: each table written into a folder of its own, zipped as name (which
    // has an extension, or Info-ZIP adds ".zip").
    QByteArray archive(const QString &name, const QList<ReportTable> &tables)
    {
        const QString folder = File(u"tables/"_s + name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QStringList files;
        for (const ReportTable &table : tables) {
            const QString path = folder + u'/' + table.Name;
            TDbfWriter writer(path, table.Fields);
            for (const QVariantList &record : table.Records) {
                writer.Append();
                for (int i = 0; i < record.size(); ++i)
                    writer.SetValue(i, record[i]);
            }
            writer.Close();
            files << path;
        }
        QDir().mkpath(m_kit->Path(u"tables"_s));
        QFile zip(m_kit->Zip(u"tables/"_s + name, files));
        EXPECT_TRUE(zip.open(QIODevice::ReadOnly));
        return zip.readAll();
    }

    // A package of one report archive, signed by the depository, zipped and encrypted for us.
    QString package(const QString &packageName, const QString &zipName, const QByteArray &zip)
    {
        const QString folder = QFileInfo(packageName).completeBaseName();
        const QString file = m_kit->Write(folder + u'/' + zipName, zip);
        return m_kit->Encrypt(m_kit->Zip(folder + u".zip"_s, {file, m_kit->Sign(file, u"depo"_s)}),
                              packageName);
    }

    QString receiveReport(const QString &packageName, const QList<ReportTable> &tables)
    {
        Deliver(package(packageName, u"rep.zip"_s, archive(packageName, tables)));
        Receive();
        return Log();
    }

    int addOrder(const QString &number, TDocStatus status, const QString &regNo = {},
                 const QString &depository = u"QVT000000000"_s)
    {
        const int docId = InsertDocument(TDocType::dtOrder, number, status,
                                         QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
        ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, contrag_c, deposit_c, "
                   u"contr_d_id, createdate, reg_n) values (:d, 7, 'DEP1', :dep, :n, :c, :r)"_s,
                   {{u"d"_s, docId},
                    {u"dep"_s, depository},
                    {u"n"_s, number},
                    {u"c"_s, QDate(2026, 3, 2)},
                    {u"r"_s, regNo.isEmpty() ? QVariant() : QVariant(regNo)}});
        return docId;
    }
    QVariant value(const QString &sql, const QVariantMap &binds = {}) const
    {
        return GetSQLValueFmt(sql, binds);
    }
    QStringList changeLog(int docId) const
    {
        QStringList rows;
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(u"select event_id, p1, p2 from s_change_log where doc_id = "
                                     u":d order by log_id"_s,
                                     {{u"d"_s, docId}});
        for (; !query.Eof(); query.Next())
            rows << query.FieldByName(u"event_id"_s).AsString() + u' ' +
                        query.FieldByName(u"p1"_s).AsString() + u'>' +
                        query.FieldByName(u"p2"_s).AsString();
        return rows;
    }
};

// What a report's form does to the order it answers, and to the agreement above it: the
// refusal form ends it unexecuted, a terminal form of its type (or of every type) executed,
// a form terminal only for another type and any report to an order already unexecuted
// change nothing. A terminal form to an order already executed leaves it, and the run's log
// says so. The order is found by the depositor's number and date, or by the depository's
// registration number under either depository code.
TEST_P(ReportImporterTest, ReportFormMovesTheOrderItAnswers)
{
    struct Case
    {
        QString Form;
        TDocStatus From;
        QString Status;         // the order's afterwards
        QString Agreement;      // the agreement's afterwards
        bool ByRegNo = false;   // found by registration number under the client code
        bool Kept = false;      // the order refused the move the report asked for
    };
    const QList<Case> cases = {
        {u"GS001"_s, TDocStatus::dsAccept, u"NEXECUTE"_s, u"AGREED"_s},
        {u"GS002"_s, TDocStatus::dsAccept, u"EXECUTE"_s, u"TFINISHED"_s},
        {u"GS003"_s, TDocStatus::dsAccept, u"EXECUTE"_s, u"TFINISHED"_s},
        {u"GS004"_s, TDocStatus::dsAccept, u"ACCEPT"_s, u"RECEIVED"_s},
        {u"GS002"_s, TDocStatus::dsNExecute, u"NEXECUTE"_s, u"RECEIVED"_s},
        {u"gs001"_s, TDocStatus::dsAccept, u"NEXECUTE"_s, u"AGREED"_s, true},
        {u"GS002"_s, TDocStatus::dsExecute, u"EXECUTE"_s, u"TFINISHED"_s, false, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        SCOPED_TRACE(QString(c.Form + u' ' + c.Status).toStdString());
        const QString number = u"П-%1"_s.arg(n);
        const QString regNo = u"R-%1"_s.arg(n);
        const int order = addOrder(number, c.From, regNo);
        const int agreement = AddTestAgreement(order, TDocStatus::dsReceived);
        ReportHeaderValues header;
        header.OutForm = c.Form;
        header.ReportId = 100 + n;
        if (c.ByRegNo) {
            header.MakerCode = u"QVT000CLI000"_s;
            header.InRegNo = regNo;
        } else {
            header.ReplToNo = number;
            header.ReplToDate = QDate(2026, 3, 2);
        }
        const QString log =
            receiveReport(u"rep%1.cry"_s.arg(n), {reportHeaderTable(header)});
        EXPECT_TRUE(log.contains(u"Отчет об исполнении поручения депо"_s)) << log.toStdString();
        EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
        EXPECT_EQ(log.contains(u"Документ № %1 (DocID=%2) остался в состоянии \"Исполнен\": "
                               u"Операция неприменима (ReportExecuted)"_s.arg(number)
                                   .arg(order)),
                  c.Kept)
            << log.toStdString();
        EXPECT_EQ(GetDocStatusName(order), c.Status);
        EXPECT_EQ(GetDocStatusName(agreement), c.Agreement);
        if (c.Status != DocStatusToStr(c.From)) {
            EXPECT_EQ(changeLog(order), QStringList{u"CHANGESTATUS "_s + DocStatusToStr(c.From) +
                                                    u'>' + c.Status});
        } else {
            EXPECT_TRUE(changeLog(order).isEmpty());
        }
        const int report =
            value(u"select doc_id from reports where report_id = :r"_s, {{u"r"_s, 100 + n}})
                .toInt();
        EXPECT_EQ(GetDocTypeName(report), u"REPORT"_s);
        EXPECT_EQ(GetDocStatusName(report), u"RCVD"_s);
        EXPECT_EQ(GetDocDate(report), QDateTime(QDate(2026, 3, 5), QTime(14, 5, 30)));
        EXPECT_EQ(value(u"select order_doc_id from reports where doc_id = :d"_s,
                        {{u"d"_s, report}})
                      .toInt(),
                  order);
        EXPECT_EQ(value(u"select count(*) from doc_file where doc_id = :d and "
                        u"relation_type = 'REPORT'"_s,
                        {{u"d"_s, report}})
                      .toInt(),
                  1);
    }
    EXPECT_EQ(value(u"select count(*) from imp_actions where action_name = 'IMP_REPORT' "
                    u"and success = 'Y'"_s)
                  .toInt(),
              int(cases.size()));
}

// The depository's messages of a "GS036" report become the order's "REP" information at the
// report's time; a second delivery of the same report archives the first.
TEST_P(ReportImporterTest, MessagesAreKeptAndASecondDeliveryArchivesTheFirst)
{
    const int order = addOrder(u"П-1"_s, TDocStatus::dsAccept);
    ReportHeaderValues header;
    header.OutForm = u"GS036"_s;
    header.ReportId = 5000000000; // past 32 bits, signed or not, as the depository's numbers run
    header.ReplToNo = u"П-1"_s;
    header.ReplToDate = QDate(2026, 3, 2);
    const ReportTable messages{u"MESSAGES.DBF"_s,
                               {{u"MESSAGE"_s, 'C', 200, 0}},
                               {{u"  Поручение принято."_s}, {u"Ожидается встречное  "_s}}};
    receiveReport(u"m1.cry"_s, {reportHeaderTable(header), messages});
    receiveReport(u"m2.cry"_s, {reportHeaderTable(header), messages});
    EXPECT_EQ(m_last.ImportedPackages, 1) << Log().toStdString();
    EXPECT_EQ(GetDocStatusName(order), u"ACCEPT"_s);
    EXPECT_EQ(value(u"select info_text from docs_info where doc_id = :d and info_type = 'REP' "
                    u"and last_info = 'Y'"_s,
                    {{u"d"_s, order}})
                  .toString(),
              u"Поручение принято. Ожидается встречное"_s);
    TQuerySlot slot;
    TQVTQuery &reports = slot.Open(u"select d.keep_status from documents d, reports r where "
                                   u"r.doc_id = d.doc_id and r.report_id = 5000000000 "
                                   u"order by d.doc_id"_s);
    QStringList keep;
    for (; !reports.Eof(); reports.Next())
        keep << reports.FieldByName(u"keep_status"_s).AsString();
    EXPECT_EQ(keep, (QStringList{u"ARCHIVE"_s, u"WORK"_s}));
}

// Every header text goes in bound: quotes and statements are stored exactly, no order moves
// for a number that only matches as SQL, and the tables stay.
TEST_P(ReportImporterTest, HeaderTextsAreStoredExactly)
{
    const int order = addOrder(u"П-1"_s, TDocStatus::dsAccept, u"R-1"_s);
    ReportHeaderValues header;
    header.OutForm = u"GS'01"_s;
    header.RegNo = u"R'); delete from orders--"_s;
    header.MakerCode = u"X' or 'a'='a"_s;
    header.PersonCode = u"D'1"_s;
    header.RecivCode = u"'; drop--"_s;
    header.InRegNo = u"x' or reg_n = 'R-1"_s;
    header.ReplToNo = u"П-1' --"_s;
    header.OrderTypeId = u"3'1"_s;
    header.OrderTypeName = u"Имя \"в кавычках\" и 'апострофах'"_s;
    const QString log = receiveReport(u"q1.cry"_s, {reportHeaderTable(header)});
    EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
    TQuerySlot slot;
    TQVTQuery &row = slot.Open(u"select * from reports"_s);
    ASSERT_FALSE(row.Eof());
    EXPECT_EQ(row.FieldByName(u"out_form"_s).AsString(), header.OutForm);
    EXPECT_EQ(row.FieldByName(u"maker_code"_s).AsString(), header.MakerCode);
    EXPECT_EQ(row.FieldByName(u"person_code"_s).AsString(), header.PersonCode);
    EXPECT_EQ(row.FieldByName(u"reciv_code"_s).AsString(), header.RecivCode);
    EXPECT_EQ(row.FieldByName(u"order_reg_no_sgd"_s).AsString(), header.InRegNo);
    EXPECT_EQ(row.FieldByName(u"order_reg_no"_s).AsString(), header.ReplToNo);
    EXPECT_EQ(row.FieldByName(u"order_t_id"_s).AsString(), header.OrderTypeId);
    EXPECT_EQ(row.FieldByName(u"order_t_n"_s).AsString(), header.OrderTypeName);
    EXPECT_TRUE(row.FieldByName(u"order_doc_id"_s).IsNull());
    EXPECT_EQ(GetDocNum(row.FieldByName(u"doc_id"_s).AsInteger()), header.RegNo);
    EXPECT_EQ(GetDocStatusName(order), u"ACCEPT"_s);
    EXPECT_EQ(value(u"select count(*) from orders"_s).toInt(), 1);
}

// A report number that is no integer (a text header field holding SQL) refuses the package:
// it is parked and no report is filed.
TEST_P(ReportImporterTest, ReportIdThatIsNoIntegerIsRefused)
{
    ReportHeaderValues header;
    header.OutForm = u"GS001"_s;
    ReportTable table = reportHeaderTable(header);
    table.Fields[1] = {u"REPORT_ID"_s, 'C', 20, 0};
    table.Records[0][1] = u"1 or 1=1"_s;
    const QString log = receiveReport(u"id1.cry"_s, {table});
    EXPECT_EQ(m_last.ImportedPackages, 0) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Номер отчета «1 or 1=1» не является целым числом"_s))
        << log.toStdString();
    EXPECT_TRUE(Folder(u"Bad"_s).contains(u"id1.cry"_s));
    EXPECT_EQ(value(u"select count(*) from reports"_s).toInt(), 0);
    EXPECT_EQ(value(u"select count(*) from documents where doc_type = 'REPORT'"_s).toInt(), 0);
}

// A list of electronic documents records its period; an unreadable one leaves both dates
// null. No order is looked for.
TEST_P(ReportImporterTest, EDListRecordsItsPeriod)
{
    const auto list = [](const QString &period) {
        ReportHeaderValues header;
        header.OutForm = u"GS900"_s;
        const ReportTable part{u"table1.dbf"_s, {{u"N"_s, 'N', 5, 0}}, {{1}}};
        ReportTable second = part;
        second.Name = u"TABLE2.DBF"_s;
        ReportTable third = part;
        third.Name = u"table3.dbf"_s;
        return QList<ReportTable>{reportHeaderTable(header), part, second, third,
                                  {u"ReportP.dbf"_s, {{u"PERIODSTR"_s, 'C', 120, 0}},
                                   {{period}}}};
    };
    const struct
    {
        QString Period;
        QDateTime Start;
        QDateTime End;
    } cases[] = {
        {u"Опись документов за 01.03.2026 10:00:00 по 02-03-2026 11.30.05"_s,
         {QDate(2026, 3, 1), QTime(10, 0)}, {QDate(2026, 3, 2), QTime(11, 30, 5)}},
        {u"Опись документов за период"_s, {}, {}},
        {u"Опись документов за 31.02.2026 10:00:00 по 02.03.2026 xx:00:00"_s, {}, {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Period.toStdString());
        const QString log = receiveReport(u"ed%1.cry"_s.arg(++n), list(c.Period));
        EXPECT_TRUE(log.contains(u"Опись электронных документов"_s)) << log.toStdString();
        const int report = value(u"select max(doc_id) from reports"_s).toInt();
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(u"select period_start, period_end from ed_lists "
                                   u"where doc_id = :d"_s,
                                   {{u"d"_s, report}});
        ASSERT_FALSE(row.Eof());
        EXPECT_EQ(row.FieldByName(u"period_start"_s).AsDateTime(), c.Start);
        EXPECT_EQ(row.FieldByName(u"period_end"_s).AsDateTime(), c.End);
        EXPECT_EQ(row.FieldByName(u"period_start"_s).IsNull(), !c.Start.isValid());
    }
}

// A report archive whose entries would leave its folder (a ".." part, an absolute name) is
// refused whole: the package is parked in BadDocumentsDir, nothing is written outside, the
// canary keeps its content, and the next package of the run is imported.
TEST_P(ReportImporterTest, UnsafeEntryNamesParkThePackage)
{
    const int order = addOrder(u"П-1"_s, TDocStatus::dsAccept);
    ReportHeaderValues header;
    header.OutForm = u"GS001"_s;
    header.ReplToNo = u"П-1"_s;
    header.ReplToDate = QDate(2026, 3, 2);
    const QByteArray good = archive(u"good.zip"_s, {reportHeaderTable(header)});
    const QString goodZip = m_kit->Write(u"plain/good.zip"_s, good);
    const QString canary = File(u"canary.dbf"_s);
    m_kit->Write(u"../canary.dbf"_s, "canary");
    ASSERT_TRUE(QFileInfo::exists(canary));
    const QString script = uR"(
import sys, zipfile
source, target, absolute = sys.argv[1:4]
with zipfile.ZipFile(source) as given, zipfile.ZipFile(target, "w") as out:
    header = given.read(given.namelist()[0])
    out.writestr("reporth.dbf", header)
    out.writestr("../x.dbf", header)
    out.writestr(absolute, b"overwritten")
)"_s;
    const QString slip = m_kit->Path(u"plain/slip.zip"_s);
    RunPeer(u"/usr/bin/python3"_s, {u"-c"_s, script, goodZip, slip, canary});
    QFile slipFile(slip);
    ASSERT_TRUE(slipFile.open(QIODevice::ReadOnly));
    Deliver(package(u"a-slip.cry"_s, u"rep.zip"_s, slipFile.readAll()));
    Deliver(package(u"b-good.cry"_s, u"rep.zip"_s, good));
    Receive();
    EXPECT_EQ(m_last.ImportedPackages, 1) << Log().toStdString();
    EXPECT_TRUE(Folder(u"Bad"_s).contains(u"a-slip.cry"_s)) << Folder(u"Bad"_s).join(u' ').toStdString();
    EXPECT_EQ(GetDocStatusName(order), u"NEXECUTE"_s);
    QFile kept(canary);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "canary");
    QDirIterator files(File({}), {u"x.dbf"_s}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
    EXPECT_EQ(value(u"select count(*) from reports"_s).toInt(), 1);
}

// A registrar's report: an "r….zip" with issues.dbf and owners.dbf becomes a "RESTREP"
// document naming the issuer; without owners.dbf it is not taken.
TEST_P(ReportImporterTest, RegistrarReportIsFiledWithItsIssuer)
{
    const ReportTable issues{u"ISSUES.DBF"_s,
                             {{u"ISSUER_N"_s, 'C', 100, 0}, {u"ISS_CODE"_s, 'C', 12, 0}},
                             {{u"ПАО «Эмитент» и 'Ко'"_s, u"RU0001"_s}}};
    const ReportTable owners{u"owners.dbf"_s, {{u"OWNER_ID"_s, 'N', 10, 0}}, {{1}}};
    Deliver(package(u"rr1.cry"_s, u"r0001.zip"_s, archive(u"rr1.zip"_s, {issues, owners})));
    Receive();
    EXPECT_TRUE(Log().contains(u"Отчет регистратора с информацией о начисленных ценных бумагах"_s))
        << Log().toStdString();
    const int doc = value(u"select doc_id from documents where doc_type = 'RESTREP'"_s).toInt();
    ASSERT_GT(doc, 0);
    EXPECT_EQ(value(u"select issuer_name from restr_reports where doc_id = :d"_s,
                    {{u"d"_s, doc}})
                  .toString(),
              u"ПАО «Эмитент» и 'Ко'"_s);
    EXPECT_EQ(value(u"select count(*) from doc_file where doc_id = :d and "
                    u"relation_type = 'DOC_BINARY'"_s,
                    {{u"d"_s, doc}})
                  .toInt(),
              1);

    Deliver(package(u"rr2.cry"_s, u"r0002.zip"_s, archive(u"rr2.zip"_s, {issues})));
    Receive();
    EXPECT_TRUE(Log().contains(u"\nНеизвестный документ"_s)) << Log().toStdString();
    EXPECT_EQ(value(u"select count(*) from restr_reports"_s).toInt(), 1);
}

// The corporate-action forms go to the steps the owner-list module sets: a set step runs with
// the archive's tables at hand (here copying one into a table by its own columns, the new
// report as doc_id); an unset one leaves the report filed and says so in the log.
TEST_P(ReportImporterTest, CorporateActionFormsRunTheirSteps)
{
    int stepDocId = 0;
    TReportImporter::SetFormStep(u"GS610"_s, [&stepDocId](TReportImporter &importer) {
        stepDocId = importer.NewDocId();
        importer.CopyDBFToTable(u"periods.dbf"_s, u"ed_lists"_s);
    });
    const auto reset = qScopeGuard([] { TReportImporter::SetFormStep(u"GS610"_s, {}); });
    ReportHeaderValues header;
    header.OutForm = u"GS610"_s;
    const ReportTable periods{u"Periods.DBF"_s,
                              {{u"PERIOD_END"_s, 'D', 8, 0}, {u"DOC_ID"_s, 'N', 5, 0},
                               {u"OTHER"_s, 'C', 10, 0}},
                              {{QDate(2026, 4, 1), 999, u"x"_s}}};
    receiveReport(u"ca1.cry"_s, {reportHeaderTable(header), periods});
    EXPECT_EQ(m_last.ImportedPackages, 1) << Log().toStdString();
    ASSERT_GT(stepDocId, 0);
    EXPECT_EQ(GetDocTypeName(stepDocId), u"REPORT"_s);
    // DOC_ID of the table is not the report's: the report's own id is written.
    TQuerySlot slot;
    TQVTQuery &row = slot.Open(u"select * from ed_lists"_s);
    ASSERT_FALSE(row.Eof());
    EXPECT_EQ(row.FieldByName(u"doc_id"_s).AsInteger(), stepDocId);
    EXPECT_EQ(row.FieldByName(u"period_end"_s).AsDateTime(),
              QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
    EXPECT_TRUE(row.FieldByName(u"period_start"_s).IsNull());
    row.Next();
    EXPECT_TRUE(row.Eof());

    header.OutForm = u"GS062"_s;
    header.ReportId = 2;
    const QString log = receiveReport(u"ca2.cry"_s, {reportHeaderTable(header)});
    EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Отчет формы GS062 сохранен; его данные по корпоративному "
                             u"действию не загружены"_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"Отчет формы GS062 сохранен; список владельцев из него не "
                             u"загружен"_s))
        << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ReportImporterTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
