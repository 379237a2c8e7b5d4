/*
 * Checks the importers that take the depository's XML answers: order states, consent notice
 * reports and notices of erroneous orders. Each test writes a received file, passes it through
 * run(), which asks CanImport before Import, and then reads the result from the database, the
 * run's log or the import folder. A false result means the importer declined the file, while an
 * exception means it took on the file and could not process it; the tests keep these two outcomes
 * apart. The receive context belongs to the fixture, so log lines of several imports in one test
 * gather in the same place.
 */
#include "importer_test_env.h"

#include <exchange/importers/answer_importers.h>

#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

class AnswerImporterTest : public ImporterTest
{
protected:
    // Asks the importer and, when it takes the one-file package, imports it under a run's context.
    bool run(TDocImporter &importer, const QString &path)
    {
        TFileList files = package({path});
        if (!importer.CanImport(files))
            return false;
        // The context is set before the import because the tests read the importer's messages from
        // it.
        importer.Context = &m_context;
        importer.Import(files);
        return true;
    }

    // Makes an accepted order of type 7 with its own number (O-1, O-2 and so on) and then writes
    // the registration data that an answer is matched by. The values are bound, so a number or
    // depositor with quotes is stored as given.
    int addRegisteredOrder(const QString &regN, const QDateTime &regDt, const QString &depositor)
    {
        const int docId = addOrder(u"O-"_s + QString::number(++m_orders), 7,
                                   TDocStatus::dsAccept, u"DEP1"_s, {2026, 3, 1}, depositor);
        // The order starts as read, so that the "N" found after an import shows that the importer
        // reset the mark.
        SetDocRead(docId, true);
        ExecSQLFmt(u"update orders set reg_n = :n, reg_dt = :dt where doc_id = :d"_s,
                   {{u"n"_s, regN}, {u"dt"_s, regDt}, {u"d"_s, docId}});
        return docId;
    }

    TReceiveContext m_context;
    int m_orders = 0;
};

// Each line's answer lands on the one order of its number, date and depositor; quotes and SQL
// text in those values are matched exactly.
TEST_P(AnswerImporterTest, OrderStateAnswerStoresItsLinesOnTheMatchingOrders)
{
    const QDateTime registered(QDate(2026, 3, 3), QTime(10, 15, 0));
    const QString regN = u"R'1 or '1'='1"_s;
    const QString depositor = u"D'; --"_s;
    const int order = addRegisteredOrder(regN, registered, depositor);
    // Differs from the first order in its depositor only, so a match by number and date alone
    // would give it an answer too.
    const int sameNumberOtherDepositor = addRegisteredOrder(regN, registered, u"D2"_s);
    const QString answer = u"Исполнено \"полностью\" ('да')"_s;
    // The first line matches an order by a date with time. The second, R-404, names no order in
    // the database and gives its date without a time. Escaping the answer keeps its quotes valid
    // in the XML, and the parser gives back the original text for the comparison below.
    const QString file = receivedFile(
        u"request.xml"_s,
        Win1251(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><request>"
                u"<answer_dt><Dt>2026-03-05</Dt></answer_dt><condition_of_execution>"
                u"<order><doc_reg_num>R'1 or '1'='1</doc_reg_num>"
                u"<doc_reg_date><DtTm>2026-03-03 10:15:00</DtTm></doc_reg_date>"
                u"<deposit_c>D'; --</deposit_c><answer_text>"_s +
                answer.toHtmlEscaped() +
                u"</answer_text></order><order><doc_reg_num>R-404</doc_reg_num>"
                u"<doc_reg_date><Dt>2026-03-03</Dt></doc_reg_date><deposit_c>D2</deposit_c>"
                u"<answer_text>?</answer_text></order></condition_of_execution></request>"_s));
    TRequestImporter importer;
    ASSERT_TRUE(run(importer, file));

    EXPECT_EQ(value(u"select info_text from docs_info where doc_id = :d and info_type = 'COE' "
                    u"and last_info = 'Y'"_s,
                    {{u"d"_s, order}})
                  .toString(),
              answer);
    // The answer's date came without a time and is stored as midnight.
    EXPECT_EQ(value(u"select info_date from docs_info where doc_id = :d"_s, {{u"d"_s, order}})
                  .toDateTime(),
              QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    // The answer leaves the order's status alone; it adds the information and marks the document
    // unread.
    EXPECT_EQ(GetDocStatusName(order), u"ACCEPT"_s);
    EXPECT_EQ(value(u"select doc_read from documents where doc_id = :d"_s, {{u"d"_s, order}})
                  .toString(),
              u"N"_s);
    EXPECT_EQ(count(u"select count(*) from docs_info where doc_id = :d"_s,
                    {{u"d"_s, sameNumberOtherDepositor}}),
              0);
    EXPECT_TRUE(m_context.LogLines().contains(
        u"- Поручение №R'1 or '1'='1 от 03.03.2026 - \""_s + answer + u"\" "_s));
    // The line without an order gives a warning and doesn't stop the import; the count below shows
    // that no order was made for it.
    EXPECT_TRUE(m_context.LogLines().contains(
        u"[Предупреждение] Поручение в базе \"Zozada\" не найдено"_s));
    EXPECT_EQ(count(u"select count(*) from orders"_s), 2);
}

TEST_P(AnswerImporterTest, OrderStateAnswerWithoutContentFails)
{
    // The upper-case root is still recognised, so the file is taken and the import fails for want
    // of content. A root of another name, "requests" below, is declined without an exception.
    const QString file = receivedFile(
        u"request.xml"_s, "<REQUEST><answer_dt><Dt>2026-03-05</Dt></answer_dt><x/></REQUEST>");
    TRequestImporter importer;
    try {
        run(importer, file);
        FAIL() << "imported";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"В ответе на запрос не найдено содержательной части."_s);
    }
    EXPECT_FALSE(run(importer, receivedFile(u"r.xml"_s, "<requests/>")));
}

// The report on a consent notice moves it only for the two exact states; the reason is stored
// as received.
TEST_P(AnswerImporterTest, ConsentNoticeReportSetsExecutionStates)
{
    struct Case
    {
        const char *State;
        const char *Status;
        QString Rejected;
    };
    const QString reason = u"Отказ: 'нет'; drop table orders; --"_s;
    // Every report carries the same reason, but only NEXECUTE stores it. The lower-case "execute"
    // is no known state, so the notice stays in WCONF with no reason.
    const Case cases[] = {{"EXECUTE", "EXECUTE", {}}, {"NEXECUTE", "NEXECUTE", reason}, {"execute", "WCONF", {}}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.State);
        // The cases share one database, so each has its own number (CN'1, CN'2, CN'3) and its
        // report can reach only its own notice.
        const QString number = u"CN'%1"_s.arg(++n);
        const int notice = addOrder(number, 202, TDocStatus::dsWConf, u"DEP1"_s, {2026, 3, 1});
        const QString file = receivedFile(
            u"p%1.XML"_s.arg(n),
            Win1251(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><answer><cons_notice>"
                    u"<state>%1</state><reason>%2</reason><reg_num>%3</reg_num>"
                    u"</cons_notice></answer>"_s.arg(QString::fromLatin1(c.State),
                                                      reason.toHtmlEscaped(),
                                                      number.toHtmlEscaped())));
        TAsAdviceImporter importer;
        ASSERT_TRUE(run(importer, file));
        EXPECT_EQ(GetDocStatusName(notice), QString::fromLatin1(c.Status));
        EXPECT_EQ(value(u"select rejected from orders where doc_id = :d"_s, {{u"d"_s, notice}})
                      .toString(),
                  c.Rejected);
    }
}

TEST_P(AnswerImporterTest, ConsentNoticeReportFailsForAnUnknownNoticeOrFile)
{
    TAsAdviceImporter importer;
    // The report is well formed, but no notice has the number CN-0, so the failure comes from the
    // lookup and its message names the number.
    const QString unknown = receivedFile(
        u"p0001.xml"_s,
        "<answer><cons_notice><state>EXECUTE</state><reg_num>CN-0</reg_num></cons_notice>"
        "</answer>");
    try {
        run(importer, unknown);
        FAIL() << "imported";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"Не найден документ уведомления о согласии № CN-0"_s);
    }
    // A file named like a report but holding no XML is an error, whereas the q0001.xml below is
    // declined although its root is "answer".
    EXPECT_THROW(run(importer, receivedFile(u"p0002.xml"_s, "no xml")), Exception);
    EXPECT_FALSE(run(importer, receivedFile(u"q0001.xml"_s, "<answer/>")));
}

TEST_P(AnswerImporterTest, ErroneousOrderNoticeLogsItsLinesUpToAnotherElement)
{
    // The first line has the severity "error" and is logged with a prefix; the second has none and
    // is logged bare. Reading ends at the "other" element, so the third line must not appear.
    const QString file = receivedFile(
        u"bad.xml"_s,
        Win1251(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><information>"
                u"<line severity=\"error\">Поручение 1 отвергнуто</line><line>Поручение 2</line>"
                u"<other/><line>не читается</line></information>"_s));
    TBadOrderNoticeImporter importer;
    ASSERT_TRUE(run(importer, file));
    EXPECT_TRUE(m_context.LogLines().contains(u"[Ошибка] Поручение 1 отвергнуто"_s));
    EXPECT_TRUE(m_context.LogLines().contains(u"Поручение 2"_s));
    // The log is joined into one text so that the words are found even inside a longer line.
    EXPECT_FALSE(m_context.LogLines().join(u'\n').contains(u"не читается"_s));
    // The imported notice is kept under its own name in the folder for registration notices.
    EXPECT_TRUE(QFileInfo::exists(m_home.filePath(u"Import/Уведомления о регистрации/bad.xml"_s)));
    // Here the root's case matters, unlike in the order state answer: "Information" is declined.
    // The right root with "lines" instead of "line" is declined as well.
    EXPECT_FALSE(run(importer, receivedFile(u"b.xml"_s, "<Information><line/></Information>")));
    EXPECT_FALSE(run(importer, receivedFile(u"c.xml"_s, "<information><lines/></information>")));
}

// Each test above runs once on SQLite and once on PostgreSQL, so matching and quoting are checked
// on both.
INSTANTIATE_TEST_SUITE_P(BothKinds, AnswerImporterTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
