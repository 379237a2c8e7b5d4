#include "conformance_fixture.h"

#include <documents/codes/doc_codes.h>
#include <documents/store/doc_rows.h>
#include <tests/support/dbf_fixture.h>

#include <QJsonObject>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// The depository's registration notices (XML and DBF) and its reports on consent notices, as
// it writes them, through the whole receive run.
class NoticeConformanceTest : public ConformanceTest
{
protected:
    void SetUp() override
    {
        ConformanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                u"values (7, '31', 'Y')"_s);
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                u"values (202, '51', 'Y')"_s);
    }

    // A read order of descriptor descId numbered number, made by the initiator on created.
    int addOrder(const QString &number, TDocStatus status, int descId = 7,
                 const QDate &created = {2008, 5, 13})
    {
        const int docId =
            InsertDocument(TDocType::dtOrder, number, status, QDateTime(created, QTime(0, 0)));
        ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, contrag_c, createdate) "
                   u"values (:d, :desc, 'DEP000000001', :c)"_s,
                   {{u"d"_s, docId}, {u"desc"_s, descId}, {u"c"_s, created}});
        SetDocRead(docId, true);
        return docId;
    }
    QVariant orderValue(int docId, const QString &column) const
    {
        return value(u"select "_s + column + u" from orders where doc_id = :d"_s,
                     {{u"d"_s, docId}});
    }
    // The stored name of the file the order's 'ANS_ORDER' link points to; empty: no link.
    QString answerFileName(int docId) const
    {
        return value(u"select coalesce(max(f.file_name), '') from doc_file df, files f where "
                     u"df.doc_id = :d and df.relation_type = 'ANS_ORDER' and "
                     u"f.file_id = df.file_id"_s,
                     {{u"d"_s, docId}})
            .toString();
    }
    QString readFlag(int docId) const
    {
        return value(u"select doc_read from documents where doc_id = :d"_s, {{u"d"_s, docId}})
            .toString();
    }
    // The DBF notice written from the format's column list by an outside writer.
    QByteArray dbfNotice(const QJsonArray &rows)
    {
        const QString path = File(u"dbf/n.dbf"_s);
        QDir().mkpath(QFileInfo(path).path());
        WriteTestDbf(path,
                     u"ORDER_T_ID C(2); CONTR_D_ID C(25); DEPOSIT_C C(12); CONTRAG_C C(12); "
                     u"CREATEDATE D; REG_N C(20); REG_DT D; REJECTED C(254)"_s,
                     rows);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    const QDate m_created{2008, 5, 13};
};

// What a notice does to one order it answers.
struct AnsweredOrder
{
    QString Number;
    int DescId;
    TDocStatus From;
    QString Status;
    QString RegN; // empty: null
    QDateTime RegDt; // null: null
    QString Rejected; // empty: null
};

struct NoticeRow
{
    QString Entry; // the file's name inside the package
    QByteArray Bytes;
    QList<AnsweredOrder> Orders;
    bool Registration; // a registration notice: each order links it and is journaled
};

TEST_P(NoticeConformanceTest, EachNoticeMovesTheOrdersItAnswers)
{
    const QDateTime midnight14(QDate(2008, 5, 14), QTime(0, 0));
    const QString cause = u"Недостаточно ценных бумаг на счете депо [Abort code 105]"_s;
    const QString dbfRefusal = u"Поручение не соответствует требованиям"_s;
    const QList<NoticeRow> rows = {
        // The number is trimmed; the date and time as written.
        {u"n0001.xml"_s, Fixture(u"notice/accepted.xml"_s),
         {{u"П-101"_s, 7, TDocStatus::dsWConf, u"ACCEPT"_s, u"77/2008-0514"_s,
           QDateTime(QDate(2008, 5, 14), QTime(10, 30)), {}}},
         true},
        {u"n0002.xml"_s, Fixture(u"notice/refused.xml"_s),
         {{u"П-102"_s, 7, TDocStatus::dsWConf, u"NACCEPT"_s, {}, {}, cause}},
         true},
        {u"n0003.xml"_s, Fixture(u"notice/unpadded_dates.xml"_s),
         {{u"П-103"_s, 7, TDocStatus::dsWConf, u"ACCEPT"_s, u"77/2008-0515"_s,
           QDateTime(QDate(2008, 5, 14), QTime(9, 5)), {}}},
         true},
        {u"n0004.xml"_s, Fixture(u"notice/reg_date_without_time.xml"_s),
         {{u"П-104"_s, 7, TDocStatus::dsWConf, u"ACCEPT"_s, u"77/2008-0516"_s, midnight14, {}}},
         true},
        // The format names the DBF notice's columns, not its file name: the notice is told by
        // its columns, even under a name the owner-list notice would take ("d….dbf"). Dates
        // are dBASE D columns; the refused line leaves REG_N and REG_DT blank.
        {u"d0001.dbf"_s,
         dbfNotice({QJsonObject{{u"ORDER_T_ID"_s, u"31"_s},
                                {u"CONTR_D_ID"_s, u"П-111"_s},
                                {u"DEPOSIT_C"_s, u"QVT000000000"_s},
                                {u"CONTRAG_C"_s, u"DEP000000001"_s},
                                {u"CREATEDATE"_s, u"2008-05-13"_s},
                                {u"REG_N"_s, u"77/2008-0601"_s},
                                {u"REG_DT"_s, u"2008-05-14"_s}},
                    QJsonObject{{u"ORDER_T_ID"_s, u"31"_s},
                                {u"CONTR_D_ID"_s, u"П-112"_s},
                                {u"DEPOSIT_C"_s, u"QVT000000000"_s},
                                {u"CONTRAG_C"_s, u"DEP000000001"_s},
                                {u"CREATEDATE"_s, u"2008-05-13"_s},
                                {u"REJECTED"_s, dbfRefusal}}}),
         {{u"П-111"_s, 7, TDocStatus::dsWConf, u"ACCEPT"_s, u"77/2008-0601"_s, midnight14, {}},
          {u"П-112"_s, 7, TDocStatus::dsWConf, u"NACCEPT"_s, {}, {}, dbfRefusal}},
         true},
        {u"p0001.xml"_s, Fixture(u"notice/consent_executed.xml"_s),
         {{u"У-201"_s, 202, TDocStatus::dsAccept, u"EXECUTE"_s, {}, {}, {}}},
         false},
        {u"p0002.xml"_s, Fixture(u"notice/consent_refused.xml"_s),
         {{u"У-202"_s, 202, TDocStatus::dsAccept, u"NEXECUTE"_s, {}, {},
           u"Владелец не найден в реестре"_s}},
         false},
    };
    // A decoy of every answered number: an order of the same number and initiator made the
    // day before (a consent report looks at consent notices alone).
    for (const NoticeRow &row : rows) {
        for (const AnsweredOrder &order : row.Orders)
            addOrder(order.Number, order.From, 7, m_created.addDays(-1));
    }

    int package = 0;
    for (const NoticeRow &row : rows) {
        SCOPED_TRACE(row.Entry.toStdString());
        QList<int> orders;
        for (const AnsweredOrder &order : row.Orders)
            orders << addOrder(order.Number, order.From, order.DescId);
        const QString name = u"n%1.cry"_s.arg(++package, 2, 10, QChar(u'0'));
        const QString log = ReceivePackage(Package(name, {{row.Entry, row.Bytes}}));
        EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
        EXPECT_FALSE(log.contains(u"[Ошибка]"_s)) << log.toStdString();

        QStringList actions{u"P DECRYPT Y"_s, u"P UNPACK Y"_s, u"F SIGN Y"_s};
        for (qsizetype i = 0; i < orders.size(); ++i) {
            const AnsweredOrder &expected = row.Orders[i];
            SCOPED_TRACE(expected.Number.toStdString());
            EXPECT_EQ(GetDocStatusName(orders[i]), expected.Status);
            // A registration notice marks the order unread; a consent report leaves the flag.
            EXPECT_EQ(readFlag(orders[i]), row.Registration ? u"N"_s : u"Y"_s);
            const QVariant regN = orderValue(orders[i], u"reg_n"_s);
            EXPECT_EQ(regN.isNull() ? QString() : regN.toString(), expected.RegN);
            EXPECT_EQ(orderValue(orders[i], u"reg_dt"_s).toDateTime(), expected.RegDt);
            const QVariant rejected = orderValue(orders[i], u"rejected"_s);
            EXPECT_EQ(rejected.isNull() ? QString() : rejected.toString(), expected.Rejected);
            EXPECT_EQ(answerFileName(orders[i]), row.Registration ? row.Entry : QString());
            if (row.Registration)
                actions << u"F IMP_ORDER Y"_s;
        }
        EXPECT_EQ(ActionsOf(name), actions);
    }
    // The decoys got nothing.
    EXPECT_EQ(value(u"select count(*) from orders o, documents d where o.doc_id = d.doc_id and "
                    u"o.createdate = :c and (o.reg_n is not null or o.rejected is not null or "
                    u"d.doc_read = 'N' or d.doc_status not in ('WCONF', 'ACCEPT'))"_s,
                    {{u"c"_s, m_created.addDays(-1)}})
                  .toInt(),
              0);
}

// A notice whose date cannot be read is refused by itself: the run keeps the packages before
// and after it, and parks the refused one with its reason in the log and the journal.
TEST_P(NoticeConformanceTest, ANoticeWithABadDateIsRefusedAloneInItsRun)
{
    const int before = addOrder(u"П-101"_s, TDocStatus::dsWConf);
    const int refused = addOrder(u"П-105"_s, TDocStatus::dsWConf);
    const int after = addOrder(u"П-104"_s, TDocStatus::dsWConf);
    Deliver(Package(u"n01.cry"_s, {{u"n0001.xml"_s, Fixture(u"notice/accepted.xml"_s)}}));
    Deliver(Package(u"n02.cry"_s, {{u"n0002.xml"_s, Fixture(u"notice/bad_date.xml"_s)}}));
    Deliver(Package(u"n03.cry"_s,
                    {{u"n0003.xml"_s, Fixture(u"notice/reg_date_without_time.xml"_s)}}));
    Receive();
    const QString log = Log();

    EXPECT_EQ(m_last.ImportedPackages, 2) << log.toStdString();
    EXPECT_EQ(m_last.FailedPackages, 1) << log.toStdString();
    EXPECT_EQ(GetDocStatusName(before), u"ACCEPT"_s);
    EXPECT_EQ(GetDocStatusName(after), u"ACCEPT"_s);
    EXPECT_EQ(GetDocStatusName(refused), u"WCONF"_s);
    EXPECT_TRUE(orderValue(refused, u"reg_n"_s).isNull());
    EXPECT_TRUE(answerFileName(refused).isEmpty());
    const QString reason = u"В уведомлении о приеме (отказе) к исполнению неверная дата в "
                           u"элементе reg_date: «32.13.2008»"_s;
    EXPECT_TRUE(m_last.LogLines.contains(u"[Ошибка] Пакет «n02.cry» не загружен: "_s + reason))
        << log.toStdString();
    EXPECT_EQ(ActionsOf(u"n02.cry"_s), QStringList{u"P IMPORT N"_s});
    EXPECT_EQ(value(u"select error_message from imp_actions where action_name = 'IMPORT'"_s)
                  .toString(),
              reason);
    EXPECT_EQ(Folder(u"Bad"_s), QStringList{u"n02.cry"_s});
    EXPECT_EQ(value(u"select count(*) from imports"_s).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, NoticeConformanceTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
