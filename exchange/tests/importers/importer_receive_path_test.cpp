/*
 * Sends complete packages through the receive run and checks the log, the documents and the order
 * statuses that result. package() signs each file, zips the files with their signatures and
 * encrypts the zip; receive() delivers that package, runs the receive and returns the log. The
 * importers come from the same registration function as in the dispatch tests, supplied through
 * FillImporters. Packages within one test share a database, so the totals at the end of a test
 * cover all of them.
 */
#include "importer_test_env.h"

#include "../receive_test_kit.h"

#include <exchange/importers/doc_importers.h>

#include <documents/store/doc_rows.h>
#include <foundation/core/program_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/dbf/dbf_writer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Received packages through the whole receive path (the exchange folder, decryption, the
// depository's signatures, the program's importer registry).
class ImporterReceivePathTest : public ReceiveTestBase
{
protected:
    void SetUp() override
    {
        ReceiveTestBase::SetUp();
        // A fatal failure in the base SetUp only leaves that function. Without this test the SQL
        // below would run on an environment that was not fully set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        SettingsStore()->SetStr(u"RPOrdersReestrDir"_s, {});
        // The consent notice order in the first test refers to descriptor 202, so the row has to
        // be there first.
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                u"values (202, '51', 'Y')"_s);
    }

    void FillImporters(TDocImporters &importers) override { RegisterDocImporters(importers); }

    // A package of the files, each signed by the depository, zipped and encrypted for us.
    QString package(const QString &name, const QList<std::pair<QString, QByteArray>> &files)
    {
        // p01.cry gives the folder p01 and the archive p01.zip, so the working files of different
        // packages stay apart.
        const QString folder = QFileInfo(name).completeBaseName();
        QStringList entries;
        for (const auto &[fileName, content] : files) {
            const QString file = m_kit->Write(folder + u'/' + fileName, content);
            // Each file is followed by its signature, and both go into the archive.
            entries << file << m_kit->Sign(file, u"depo"_s);
        }
        // The zip is made first and then encrypted; the result carries the package name the caller
        // asked for.
        return m_kit->Encrypt(m_kit->Zip(folder + u".zip"_s, entries), name);
    }

    // The log of a run that received the one package.
    QString receive(const QString &packageFile)
    {
        // The package has to be in place before the run starts, and the log is read after the run
        // has finished.
        Deliver(packageFile);
        Receive();
        return Log();
    }

    QByteArray dbfBytes(const QString &name) const
    {
        const QString path = File(u"dbf/"_s + name);
        QDir().mkpath(QFileInfo(path).path());
        TDbfWriter writer(path, {{u"ORDER_NO"_s, 'C', 10, 0}});
        writer.Append();
        writer.SetValue(u"ORDER_NO"_s, u"1"_s);
        // Closing the writer before the file is opened for reading makes sure the bytes returned
        // are the finished table.
        writer.Close();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
};

TEST_P(ImporterReceivePathTest, EachPackageIsTakenByItsImporterInRegistryOrder)
{
    // Package p15 answers this order by its number CN-1. Its status is checked after the loop,
    // once that package has been imported.
    const int consentNotice = InsertDocument(TDocType::dtOrder, u"CN-1"_s, TDocStatus::dsWConf,
                                             QDateTime::currentDateTime());
    ExecSQLFmt(u"insert into orders (doc_id, order_desc_id) values (:d, 202)"_s,
               {{u"d"_s, consentNotice}});
    const QByteArray rtf = "{\\rtf1\\ansi text}";
    auto html = [](const char *kind) {
        return Win1251(u"<html><head><meta name=\"QVT_DOCTYPE\" content=\"%1\"></head>"
                       u"<body>Текст</body></html>"_s.arg(QString::fromLatin1(kind)));
    };
    // The line logged when the catch-all takes a package. It is the expected text for three cases
    // and must be absent from the log in the others.
    const QString unknown = u"сохранен как «Прочий документ»"_s;
    struct Case
    {
        QString Package;
        QList<std::pair<QString, QByteArray>> Files;
        QString Taken; // a line the importer that took it logs
    };
    // Package p17 holds two files: WINF.XML names agr.doc, and that document travels beside it. In
    // p08 the expected line is the folder message, because an owner-list table is only kept and
    // makes no letter document.
    const QList<Case> cases = {
        {u"p01.cry"_s, {{u"c123.rtf"_s, rtf}}, u"Уведомление о получении пакета ЭД"_s},
        {u"p02.cry"_s, {{u"c123.html"_s, html("NOTICE_RECEPT")}}, unknown},
        {u"p03.cry"_s, {{u"i0001.htm"_s, html("NPTI")}},
         u"Извещений о выплате и перечислении доходов"_s},
        {u"p04.cry"_s, {{u"i0002.htm"_s, html("LETTER")}}, u"Информационное письмо"_s},
        {u"p05.cry"_s, {{u"i0003.rtf"_s, rtf}}, u"Информационное письмо"_s},
        {u"p06.cry"_s, {{u"scan.png"_s, "\x89PNG"}}, u"Уведомление из реестра"_s},
        {u"p07.cry"_s, {{u"scan.tif"_s, "II*"}}, unknown},
        {u"p08.cry"_s, {{u"d0001.dbf"_s, dbfBytes(u"d0001.dbf"_s)}},
         u"Помещен в папку "_s + ProgramDir() + u"/Import/Списки владельцев/"_s},
        {u"p09.cry"_s, {{u"d0002.rtf"_s, rtf}},
         u"Уведомление о принятии (непринятии) списка владельцев ценных бумаг"_s},
        {u"p10.cry"_s, {{u"g0001.dbf"_s, dbfBytes(u"g0001.dbf"_s)}},
         u"Реестры поручений по денежным требованиям"_s},
        {u"p11.cry"_s, {{u"r0001.rtf"_s, "{\\RTF1\\ansi text}"}},
         u"Запрос на раскрытие списка владельцев ц.б."_s},
        {u"p12.cry"_s, {{u"r0002.zip"_s, "PK\x05\x06"}}, unknown},
        {u"p13.cry"_s,
         {{u"bad.xml"_s, "<information><line severity=\"ERROR\">rejected 7</line></information>"}},
         u"[Ошибка] rejected 7"_s},
        {u"p14.cry"_s,
         {{u"request.xml"_s, "<request><answer_dt><Dt>2026-03-05</Dt></answer_dt>"
                            "<condition_of_execution/></request>"}},
         u"Запрос о состоянии исполнения поручения"_s},
        {u"p15.cry"_s,
         {{u"p0001.xml"_s, "<a><cons_notice><state>EXECUTE</state><reg_num>CN-1</reg_num>"
                           "</cons_notice></a>"}},
         u"Отчет об исполнении/неисполнении электронного Уведомления о согласии на раскрытие "
         u"информации"_s},
        {u"p16.cry"_s,
         {{u"update.xml"_s,
           "<update><header><release_date>14.05.08</release_date></header></update>"}},
         u"Обновление справочников"_s},
        {u"p17.cry"_s,
         {{u"WINF.XML"_s, "<DOCS_ON_DEMAND><DOC><FILE_NAME>agr.doc</FILE_NAME>"
                          "<DOC_TYPE>TRZT_WRD</DOC_TYPE></DOC></DOCS_ON_DEMAND>"},
          {u"agr.doc"_s, rtf}},
         u"Электронные документы из архива ЖВТ"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Files.first().first.toStdString());
        const QString log = receive(package(c.Package, c.Files));
        EXPECT_TRUE(log.contains(c.Taken)) << log.toStdString();
        // A package that falls to the catch-all counts as imported too, so the number is 1 in each
        // case.
        EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
        // Finding the importer's own line is not enough; the catch-all must not have reported the
        // package as well.
        if (c.Taken != unknown) {
            EXPECT_FALSE(log.contains(unknown)) << log.toStdString();
        }
    }
    // The EXECUTE state in package p15 has moved the consent notice out of its waiting status.
    EXPECT_EQ(GetDocStatusName(consentNotice), u"EXECUTE"_s);
    // Totals over the whole loop. INFOLET is 2 from p04 and p05, FILES is 3 from the catch-all
    // packages p02, p07 and p12, and OWNERNOT is 1 from p09 alone, since the table in p08 makes no
    // document. A new case in the list above may change these numbers.
    const std::pair<const char16_t *, int> made[] = {
        {u"INFOLET", 2}, {u"NPTI", 1}, {u"UVED", 1},  {u"OWNREQ", 1},
        {u"OWNERNOT", 1}, {u"PRRSTR", 1}, {u"FILES", 3}};
    for (const auto &[type, documents] : made) {
        EXPECT_EQ(value(u"select count(*) from documents where doc_type = :t"_s,
                        {{u"t"_s, QString::fromUtf16(type)}})
                      .toInt(),
                  documents)
            << QString::fromUtf16(type).toStdString();
    }
    // The single row comes from the directory update in p16.
    EXPECT_EQ(value(u"select count(*) from s_update_log"_s).toInt(), 1);
}

// A registration notice received in a package moves the orders it answers and links the
// stored notice.
TEST_P(ImporterReceivePathTest, ReceivedNoticeAcceptsAndRefusesOrders)
{
    const QDate created(2026, 3, 2);
    // WriteDbfNotice puts order type 31 in each row, so the orders need a descriptor of that type.
    ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id) values (7, '31')"_s);
    QList<int> orders;
    for (const QString &number : {u"П-1"_s, u"П-2"_s}) {
        // Number, initiator DEP1 and creation date repeat what the notice rows below carry, so
        // each row has its order.
        orders << InsertDocument(TDocType::dtOrder, number, TDocStatus::dsWConf,
                                 QDateTime(created, QTime(0, 0)));
        ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, contrag_c, createdate) "
                   u"values (:d, 7, 'DEP1', :c)"_s,
                   {{u"d"_s, orders.last()}, {u"c"_s, created}});
    }
    const QString notice = File(u"dbf/n0001.dbf"_s);
    QDir().mkpath(QFileInfo(notice).path());
    // The first row has a registration number and date and no refusal, so П-1 ends as ACCEPT. The
    // second has a refusal reason and no registration, so П-2 ends as NACCEPT.
    WriteDbfNotice(notice, {{u"П-1"_s, u"DEP1"_s, u"R-1"_s, {}, created, {2026, 3, 3}},
                            {u"П-2"_s, u"DEP1"_s, {}, u"Нет средств"_s, created, {}}});
    QFile file(notice);
    // Fatal, because going on without the file would send an empty notice and blur the cause of
    // the later failures.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = receive(package(u"n01.cry"_s, {{u"n0001.dbf"_s, file.readAll()}}));
    EXPECT_TRUE(log.contains(u"Уведомление о приеме (отказе) к исполнению"_s)) << log.toStdString();
    EXPECT_EQ(GetDocStatusName(orders[0]), u"ACCEPT"_s);
    EXPECT_EQ(GetDocStatusName(orders[1]), u"NACCEPT"_s);
    // The notice answers two orders, so the join finds two links, one for the accepted order and
    // one for the refused one.
    EXPECT_EQ(value(u"select count(*) from doc_file df, files f where df.file_id = f.file_id "
                    u"and df.relation_type = 'ANS_ORDER' and f.file_name = 'n0001.dbf'"_s)
                  .toInt(),
              2);
    // The refusal counts as a successful import action as well: the flag tells that the row was
    // processed, not that the order was accepted.
    EXPECT_EQ(value(u"select count(*) from imp_actions where action_name = 'IMP_ORDER' "
                    u"and success = 'Y'"_s)
                  .toInt(),
              2);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ImporterReceivePathTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
