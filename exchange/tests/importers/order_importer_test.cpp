/*
 * Runs depository notices, written as DBF tables or XML, through the order importer and checks
 * what the database holds afterwards. A test first inserts its orders and agreements, then writes
 * a notice whose number, initiator code and creation date do or do not match them, and hands it to
 * the importer. The results are read back by SQL: statuses, registration data, the change log and
 * the link to the answering file. One importer and one receive context serve every import of a
 * test. The whole suite runs on both SQLite and PostgreSQL.
 */
#include "importer_test_env.h"

#include <exchange/importers/order_importer.h>

#include <platform/dbf/dbf_writer.h>

#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <tests/support/mail_peers.h>

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

class OrderImporterTest : public ImporterTest
{
protected:
    // Imports the one-file package under a run's context; false when the importer refuses it.
    bool importNotice(const QString &path, qint64 fileId = 1001)
    {
        TFileList files = package({path}, fileId);
        if (!m_importer.CanImport(files))
            return false;
        // The context goes in only once the file is recognised, so a refused file never reaches
        // the import. The log lines the tests look for are read from this same object.
        m_importer.Context = &m_context;
        m_importer.Import(files);
        return true;
    }

    // The column name is joined into the statement because an identifier cannot be bound, so pass
    // literals only; the document id is bound.
    QVariant orderValue(int docId, const QString &column) const
    {
        return value(u"select "_s + column + u" from orders where doc_id = :d"_s, {{u"d"_s, docId}});
    }
    // Uses count() to read a number rather than to count rows: the result is the id of the linked
    // file, to be compared with the fileId given to importNotice.
    int answerFile(int docId) const
    {
        return count(u"select file_id from doc_file where doc_id = :d and relation_type = "
                     u"'ANS_ORDER'"_s,
                     {{u"d"_s, docId}});
    }
    // Counts the link rows, which tells a replaced link (1) from a second one added beside it (2);
    // answerFile alone would not show that.
    int answerLinks(int docId) const
    {
        return count(u"select count(*) from doc_file where doc_id = :d and relation_type = "
                     u"'ANS_ORDER'"_s,
                     {{u"d"_s, docId}});
    }
    // Gives the old and new status as one text, such as "WCONF>ACCEPT", or "<no row>" when no
    // change was logged. The query has no order, so use it only for an order with at most one
    // logged change.
    QString statusChange(int docId) const
    {
        return value(u"select p1 || '>' || p2 from s_change_log where doc_id = :d and "
                     u"event_id = 'CHANGESTATUS'"_s,
                     {{u"d"_s, docId}})
            .toString();
    }
    // "Y" for read, "N" for unread. An answer that moves the order sets it back to "N".
    QString readFlag(int docId) const
    {
        return value(u"select doc_read from documents where doc_id = :d"_s, {{u"d"_s, docId}})
            .toString();
    }

    TOrderImporter m_importer;
    TReceiveContext m_context;
    // Shared by the orders and the notice lines, so that when a line finds no order the date is
    // not the cause.
    const QDate m_created{2026, 3, 2};
};

TEST_P(OrderImporterTest, DbfNoticeAcceptsOneOrderAndRefusesTheOther)
{
    // Quotes and SQL text in the order's number are matched as they are.
    const QString trickyNumber = u"П-1' or ''='"_s;
    const int accepted = addOrder(trickyNumber, 7, TDocStatus::dsWConf, u"DEP1"_s, m_created);
    const int refused = addOrder(u"П-2"_s, 7, TDocStatus::dsWConf, u"DEP1"_s, m_created);
    // Has the same initiator, date and status as the other two, but no line names it. Were the
    // tricky number pasted into a condition, its or ''='' would be true for every row and this
    // order would move too.
    const int decoy = addOrder(u"П-3"_s, 7, TDocStatus::dsWConf, u"DEP1"_s, m_created);
    const int acceptedAgreement = addAgreement(accepted, TDocStatus::dsTACCEPT);
    const int refusedAgreement = addAgreement(refused, TDocStatus::dsReceived);
    // 250 letters and 24 characters of SQL make 274, more than the 254 a DBF character field
    // holds. The notice therefore keeps the letters and the first four characters of the tail, "';
    // d".
    const QString reason = QString(u'Ж').repeated(250) + u"'; drop table orders; --"_s;
    const QString notice = m_home.filePath(u"in/n0001.dbf"_s);
    // The first line carries a registration number and no refusal, which makes it an acceptance;
    // the second has a refusal text and no number.
    WriteDbfNotice(notice, {{trickyNumber, u"DEP1"_s, u"R-77"_s, {}, m_created, {2026, 3, 3}},
                            {u"П-2"_s, u"DEP1"_s, {}, reason, m_created, {}}});
    // The depository's own reader sees the notice as written.
    EXPECT_EQ(RunPython("import sys\nfrom dbfread import DBF\n"
                        "for r in DBF(sys.argv[1], encoding='cp1251'):\n"
                        "    print(r['CONTR_D_ID'], r['REG_N'], len(r['REJECTED']), r['CREATEDATE'],"
                        " sep='|')\n",
                        {notice}),
              (trickyNumber + u"|R-77|0|2026-03-02\nП-2||254|2026-03-02\n"_s).toUtf8());

    ASSERT_TRUE(importNotice(notice));

    EXPECT_EQ(orderValue(accepted, u"reg_n"_s).toString(), u"R-77"_s);
    // A valid date with an empty time gives midnight in QDateTime, so the registration date is
    // expected without a time of day.
    EXPECT_EQ(orderValue(accepted, u"reg_dt"_s).toDateTime(), QDateTime(QDate(2026, 3, 3), {}));
    EXPECT_TRUE(orderValue(accepted, u"rejected"_s).isNull());
    EXPECT_TRUE(orderValue(refused, u"reg_n"_s).isNull());
    EXPECT_TRUE(orderValue(refused, u"reg_dt"_s).isNull());
    EXPECT_EQ(orderValue(refused, u"rejected"_s).toString(), reason.left(254));
    EXPECT_EQ(status(accepted), u"ACCEPT"_s);
    EXPECT_EQ(status(refused), u"NACCEPT"_s);
    EXPECT_EQ(status(decoy), u"WCONF"_s);
    EXPECT_EQ(statusChange(accepted), u"WCONF>ACCEPT"_s);
    EXPECT_EQ(statusChange(refused), u"WCONF>NACCEPT"_s);
    EXPECT_EQ(answerFile(accepted), 1001);
    EXPECT_EQ(answerFile(refused), 1001);
    EXPECT_EQ(readFlag(accepted), u"N"_s);
    // The agreement above each order follows the answer: acceptance takes it from TACCEPT to
    // TINPROGRESS, refusal from received to AGREED.
    EXPECT_EQ(status(acceptedAgreement), u"TINPROGRESS"_s);
    EXPECT_EQ(status(refusedAgreement), u"AGREED"_s);
    EXPECT_EQ(count(u"select count(*) from orders"_s), 3);
    // An applied notice stays where the run put it.
    EXPECT_TRUE(QFileInfo::exists(notice));
}

TEST_P(OrderImporterTest, LaterNoticesReplaceTheLinkAndNeverLowerAStatus)
{
    const int order = addOrder(u"П-1"_s, 7, TDocStatus::dsWConf, u"DEP1"_s, m_created);
    const int executed = addOrder(u"П-2"_s, 7, TDocStatus::dsExecute, u"DEP1"_s, m_created);
    // Already past the TINPROGRESS that an acceptance would set, so it shows whether an agreement
    // can be moved back.
    const int agreement = addAgreement(order, TDocStatus::dsTFINISHED);
    const QString first = m_home.filePath(u"in/n0001.dbf"_s);
    WriteDbfNotice(first, {{u"П-1"_s, u"DEP1"_s, u"R-1"_s, {}, m_created, {2026, 3, 3}},
                           {u"П-2"_s, u"DEP1"_s, u"R-2"_s, {}, m_created, {2026, 3, 3}}});
    ASSERT_TRUE(importNotice(first, 1001));
    const QString second = m_home.filePath(u"in/n0002.dbf"_s);
    WriteDbfNotice(second, {{u"П-1"_s, u"DEP1"_s, u"R-1A"_s, {}, m_created, {2026, 3, 4}}});
    // A different file id from the first run, so the check below can tell which notice the
    // remaining link points to.
    ASSERT_TRUE(importNotice(second, 1005));

    EXPECT_EQ(answerLinks(order), 1);
    EXPECT_EQ(answerFile(order), 1005);
    EXPECT_EQ(orderValue(order, u"reg_n"_s).toString(), u"R-1A"_s);
    EXPECT_EQ(status(agreement), u"TFINISHED"_s);
    // An executed order takes the number but keeps its status and gets no answer link.
    EXPECT_EQ(orderValue(executed, u"reg_n"_s).toString(), u"R-2"_s);
    EXPECT_EQ(status(executed), u"EXECUTE"_s);
    EXPECT_EQ(answerLinks(executed), 0);
}

// One notice answers an order in every status, once accepted and once refused. A refusal
// moves only an order waiting for confirmation, an acceptance any order not executed yet; an
// order in another status keeps it, gets no answer link and stays read, and the run's log
// names it; the notice's number or refusal is stored all the same, and the lines after it are
// still applied.
TEST_P(OrderImporterTest, AnAnswerTheStatusTableDoesNotAllowChangesNoStatusAndIsLogged)
{
    // What was sent for one order and what is expected of it. The list is kept because all orders
    // are answered by a single notice and checked only after it is imported.
    struct Answered
    {
        int Order;
        QString Number;
        TDocStatus From;
        bool Refusal;
        bool Moves;
    };
    QList<NoticeLine> lines;
    QList<Answered> orders;
    // Walks the statuses by number, leaving out 0, so a status added below kDocStatusCount is
    // tested as well and must fit the rule for moves below.
    for (int i = 1; i < kDocStatusCount; ++i) {
        const auto from = TDocStatus(i);
        for (const bool refusal : {false, true}) {
            // The prefix and the status number make each number unique, for example "О-3" and
            // "П-3", so every line matches exactly one order.
            const QString number = (refusal ? u"О-"_s : u"П-"_s) + QString::number(i);
            const int order = addOrder(number, 7, from, u"DEP1"_s, m_created);
            // Marked as read beforehand; otherwise an "N" afterwards would not prove that the
            // import reset it.
            SetDocRead(order, true);
            lines.append({number, u"DEP1"_s, refusal ? QString() : u"R-"_s + number,
                          refusal ? u"Отказ "_s + number : QString(), m_created, {2026, 3, 3}});
            // From dsAccept, for example, a refusal gives false and the order stays, while an
            // acceptance gives true: the status is set again, logged as "ACCEPT>ACCEPT", and the
            // file is linked.
            const bool moves = refusal ? from == TDocStatus::dsWConf
                                       : from != TDocStatus::dsExecute &&
                                             from != TDocStatus::dsNExecute;
            orders.append({order, number, from, refusal, moves});
        }
    }
    const QString notice = m_home.filePath(u"in/n0001.dbf"_s);
    WriteDbfNotice(notice, lines);
    ASSERT_TRUE(importNotice(notice));

    for (const Answered &a : orders) {
        const QString from = DocStatusToStr(a.From);
        SCOPED_TRACE(QString(a.Number + u' ' + from).toStdString());
        const QString target = a.Refusal ? u"NACCEPT"_s : u"ACCEPT"_s;
        EXPECT_EQ(status(a.Order), a.Moves ? target : from);
        EXPECT_EQ(statusChange(a.Order), a.Moves ? from + u'>' + target : u"<no row>"_s);
        EXPECT_EQ(answerLinks(a.Order), a.Moves ? 1 : 0);
        EXPECT_EQ(readFlag(a.Order), a.Moves ? u"N"_s : u"Y"_s);
        // Checked whether or not the order moved, since the number or refusal is stored in both
        // cases.
        EXPECT_EQ(orderValue(a.Order, a.Refusal ? u"rejected"_s : u"reg_n"_s).toString(),
                  (a.Refusal ? u"Отказ "_s : u"R-"_s) + a.Number);
        // The log names a status by its description in doc_status, not by its code, so the
        // expected line is built from the same table.
        const QString description =
            value(u"select description from doc_status where doc_status = :s"_s, {{u"s"_s, from}})
                .toString();
        // Compared with !Moves so that both directions are checked: an order that stayed must be
        // named, and one that moved must not be.
        EXPECT_EQ(m_context.LogLines().contains(u"Поручение № %1 осталось в состоянии \"%2\""_s
                                                     .arg(a.Number, description)),
                  !a.Moves);
    }
}

TEST_P(OrderImporterTest, XmlNoticeWithAnAbortCodeRefusesTheDirectionOrder)
{
    // Two orders of one number, initiator and date: the client depository's code points to
    // the direction order.
    const int plain = addOrder(u"D-9"_s, 7, TDocStatus::dsWConf, u"DEP1"_s, m_created);
    // Differs from the plain order only in its descriptor, 8 instead of 7, so the depository code
    // in the notice has to decide between them.
    const int direction = addOrder(u"D-9"_s, 8, TDocStatus::dsWConf, u"DEP1"_s, m_created);
    const QString notice = receivedFile(
        u"n0001.xml"_s,
        "<?xml version=\"1.0\"?><NOTICE><Document><reg_no></reg_no>"
        "<contragent_doc_id>D-9</contragent_doc_id><abort_cause></abort_cause>"
        "<abort_code>12</abort_code><person_code>DEP1</person_code>"
        "<create_date>2026-03-02</create_date><depository_code>qvt000cli000</depository_code>"
        "</Document></NOTICE>");
    ASSERT_TRUE(importNotice(notice));
    // The code is appended to the cause after a space. The cause is empty here, so the text starts
    // with that space.
    EXPECT_EQ(orderValue(direction, u"rejected"_s).toString(), u" [Abort code 12]"_s);
    EXPECT_EQ(status(direction), u"NACCEPT"_s);
    EXPECT_EQ(status(plain), u"WCONF"_s);
}

TEST_P(OrderImporterTest, NoticeMatchingNoOrderWritesNothingAndIsKept)
{
    const int order = addOrder(u"П-1"_s, 7, TDocStatus::dsWConf, u"DEP1"_s, m_created);
    const QString notice = m_home.filePath(u"in/n0001.dbf"_s);
    // Number and date fit the order but the initiator code does not, which is enough for no match.
    WriteDbfNotice(notice, {{u"П-1"_s, u"OTHER"_s, u"R-1"_s, {}, m_created, {2026, 3, 3}}});
    // Still true: recognition looks at the file's content, and a missing order shows only during
    // the import.
    ASSERT_TRUE(importNotice(notice));

    EXPECT_TRUE(orderValue(order, u"reg_n"_s).isNull());
    EXPECT_EQ(status(order), u"WCONF"_s);
    EXPECT_EQ(count(u"select count(*) from doc_file"_s), 0);
    EXPECT_TRUE(m_context.LogLines().contains(
        u"[Ошибка] В базе Zozada не найдено поручение, по которому пришло уведомление о приеме "
        u"(отказе) к исполнению."_s));
    // Unlike an applied notice, this one is moved out of the incoming folder into the import
    // folder, where it can be looked up later.
    EXPECT_FALSE(QFileInfo::exists(notice));
    EXPECT_TRUE(QFileInfo::exists(
        m_home.filePath(u"Import/Уведомления о регистрации/n0001.dbf"_s)));
}

TEST_P(OrderImporterTest, NoticeOfADosTableIsReadAsWindowsText)
{
    // A header that names the DOS code page does not change how the notice is read.
    const int order = addOrder(u"Заявка-1"_s, 7, TDocStatus::dsWConf, u"DEP1"_s, m_created);
    const QString notice = m_home.filePath(u"in/n0001.dbf"_s);
    WriteDbfNotice(notice, {{u"Заявка-1"_s, u"DEP1"_s, u"R-1"_s, {}, m_created, {2026, 3, 3}}});
    QFile file(notice);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Byte 29 of a DBF header is the language driver. Only this mark is changed; the text stays in
    // Windows-1251, so decoding it by the mark would garble "Заявка-1" and no order would be
    // found.
    file.seek(29);
    file.write(QByteArray(1, char(DbfLanguageDriver(TDbfCodePage::Cp866))));
    // Closing flushes the changed byte before the importer opens the file.
    file.close();
    ASSERT_TRUE(importNotice(notice));
    EXPECT_EQ(status(order), u"ACCEPT"_s);
}

TEST_P(OrderImporterTest, OtherFilesAreNotNotices)
{
    const QString table = m_home.filePath(u"in/g0001.dbf"_s);
    // A valid table with one of the notice's columns and no records: having CONTR_D_ID is not
    // enough to be taken for a notice.
    TDbfWriter(table, {{u"CONTR_D_ID"_s, 'C', 25, 0}}).Close();
    EXPECT_FALSE(importNotice(table));
    // The right root element is not enough either, as the Document in it is empty.
    EXPECT_FALSE(importNotice(receivedFile(u"n.xml"_s, "<NOTICE><Document/></NOTICE>")));
    EXPECT_FALSE(importNotice(receivedFile(u"n.txt"_s, "not xml")));
    // CanImport is called directly because importNotice builds packages of a single file.
    TFileList two = package({table, table});
    EXPECT_FALSE(m_importer.CanImport(two));
}

// Each test runs once per database kind, so SQL added to the helpers must be valid in both.
INSTANTIATE_TEST_SUITE_P(BothKinds, OrderImporterTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
