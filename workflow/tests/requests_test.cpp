// The requests filed as documents: the order-state request and the transit participants'
// certificate request become a FILES document with their XML file, prepared for sending as the
// user's rights allow, with the questions and refusals of each exchange mode.

#include "workflow_test_support.h"

#include <documents/filestore/file_store.h>
#include <exchange/online/requests.h>
#include <exchange/outgoing/order_sender.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/system_messages.h>
#include <foundation/services/oper_mode.h>
#include <platform/core/exceptions.h>
#include <xml/xml_doc_helper.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Files requests against a scratch database and checks three results: the stored rows, the XML
// inside the stored file, and the messages shown to the user or written to the system log. A test
// sets rights, mode and orders, queues the answer to the coming question, then runs the request
// through request(), because the answer must be waiting when the question appears. Afterwards
// filed() reads the rows back and lastFile() unpacks the XML. The preparation step is wired to the
// fixture's own workflow in SetUp, so the rights granted in a test decide the status a filed
// document ends with.
class RequestsTest : public test::WorkflowTest
{
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        // A skip in the base SetUp only returns from that function, so the derived one has to
        // check for it and stop by itself.
        if (IsSkipped())
            return;
        m_parts.PrepareToSend = [this](int docId) { return m_workflow.PrepareToSend(docId); };
    }

    // The request draws its number from the program's counters, made on this test's database.
    void TearDown() override
    {
        // Goes before the base teardown because the list is bound to this test's database.
        // GoogleTest calls TearDown after a skipped SetUp too, so this also runs when no request
        // was made.
        FreeCounterList();
        WorkflowTest::TearDown();
    }

    // An accepted order with its registration.
    int addAccepted(const QString &regNo)
    {
        const int docId = AddOrder(TDocStatus::dsAccept);
        // These four values are the ones the request copies into its XML for an order. The time
        // has non-zero seconds, so losing them would show in the comparison.
        Exec(u"update orders set reg_n = :r, reg_dt = :dt, deposit_c = 'ДЕП01', "
             "contrag_c = 'QVT000000000' where doc_id = :d"_s,
             {{u"r"_s, regNo},
              {u"dt"_s, QDateTime(QDate(2026, 12, 1), QTime(10, 5, 7))},
              {u"d"_s, docId}});
        return docId;
    }

    // The kind is passed on as a plain number, so a value that no request answers to, such as 2,
    // still reaches Execute and its own check.
    void request(TRequestKind kind)
    {
        TTarnRequest(int(kind), m_parts, m_noSenders).Execute();
    }

    // The filed request documents: their descriptor, status and file's stored name.
    QStringList filed() const
    {
        QStringList rows;
        QSqlQuery query(m_db->db());
        // The inner joins drop a document that lacks its descriptor row or its FILES link, so a
        // listed row proves that all the parts were written. A document with two such files would
        // be listed twice.
        query.exec(u"select d.doc_id, df.order_desc_id, d.doc_status, d.doc_type, f.file_name "
                   "from documents d join document_file df on df.doc_id = d.doc_id "
                   "join doc_file r on r.doc_id = d.doc_id and r.relation_type = 'FILES' "
                   "join files f on f.file_id = r.file_id order by d.doc_id"_s);
        while (query.next())
            rows << u"%1 %2 %3 %4"_s.arg(query.value(1).toString(),
                                          query.value(2).toString().trimmed(),
                                          query.value(3).toString().trimmed(),
                                          query.value(4).toString());
        return rows;
    }

    // The XML of the last filed request.
    std::unique_ptr<TXMLDocHelper> lastFile() const
    {
        // Takes the highest file id as the newest, so call it right after the request whose file
        // is wanted.
        const qint64 fileId = Value(u"select max(file_id) from doc_file "
                                    "where relation_type = 'FILES'"_s)
                                  .toLongLong();
        // The folder is deleted when this function returns, so the XML has to be loaded before
        // that.
        QTemporaryDir out;
        const QString file = out.filePath(u"request.xml"_s);
        ExtractStoredFile(fileId, file, true, false);
        auto xml = std::make_unique<TXMLDocHelper>();
        xml->SetValidateOnParse(false);
        xml->LoadFromFile(file, true);
        return xml;
    }

    TRequestParts m_parts;
    // Stays empty: the tests look at filing and preparation, not at delivery.
    TSenderCollection m_noSenders;
};

TEST_P(RequestsTest, OrderStateRequestIsFiledWithEveryAcceptedOrderAndPrepared)
{
    GrantAll();
    addAccepted(u"R-1"_s);
    addAccepted(u"R-2"_s);
    addAccepted(u"R-3"_s);
    // Has the accepted status but is archived, so it must be missing both from the count of 3 in
    // the question and from the XML.
    AddOrder(TDocStatus::dsAccept, TDocKeepStatus::dksArchive);
    m_messages->QueueAnswer(IDYES);

    request(TRequestKind::OrderState);

    ASSERT_EQ(m_messages->Shown(),
              QStringList{u"Сформирован запрос о состоянии исполнения 3 поручений(ия).\r"
                          "Отправить запрос в ЖВТ?"_s});
    // Fatal on failure, since lastFile() needs a stored file. The leading 208 is the descriptor
    // id, not the document id, so it does not depend on how many documents exist.
    ASSERT_EQ(filed(), QStringList{u"208 SEND FILES request.xml"_s});
    const std::unique_ptr<TXMLDocHelper> xml = lastFile();
    const TXMLNode root = xml->GetDocumentElement();
    EXPECT_EQ(root.NodeName(), u"request"_s);
    EXPECT_EQ(TXMLDocHelper::GetAttribute(root, u"state"_s), u"ORIG_TO_QVT"_s);
    QStringList docs;
    for (TXMLNode doc = xml->SelectNode(root, u"condition_of_execution/doc"_s); !doc.IsNull();
         doc = doc.NextSiblingElement()) {
        docs << xml->GetNodeValue(doc, u"doc_reg_num"_s, true) + u' ' +
                    xml->GetNodeValue(doc, u"doc_reg_date/DtTm"_s, true) + u' ' +
                    xml->GetNodeValue(doc, u"deposit_c"_s, true) + u' ' +
                    xml->GetNodeValue(doc, u"contrag_c"_s, true);
    }
    // Compared without sorting, so the order of the entries in the file is checked as well.
    EXPECT_EQ(docs, (QStringList{u"R-1 2026-12-01 10:05:07 ДЕП01 QVT000000000"_s,
                                 u"R-2 2026-12-01 10:05:07 ДЕП01 QVT000000000"_s,
                                 u"R-3 2026-12-01 10:05:07 ДЕП01 QVT000000000"_s}));
    // The request's private folder went with it.
    EXPECT_EQ(TempEntries(), QStringList());
}

// What is filed and told in each mode: no orders, a declined question, missing rights.
TEST_P(RequestsTest, ModesDecideBetweenBoxesAndSystemMessages)
{
    const QString noRights =
        u"Не удалось отправить запрос в ЖВТ. Недостаточно прав для подготовки документа к "
        "отправке. \nВы можете выбрать категорию документов \"Файлы\" и вручную подписать "
        "запрос и отправить его в ЖВТ."_s;
    const QString noOrders = u"Нет поручений в состоянии \"Принят к исполнению\"."_s;
    struct Case
    {
        const char *name;
        TOperMode mode;
        bool withOrder;
        bool rights;
        int answer;
        QStringList filed;
        int boxes;
        // Empty means the text is not compared; the number of boxes still is.
        QString lastBox;
        QString systemError;
    };
    // Without rights the document is still filed but stays in EDIT. In user mode that gives 2
    // boxes, the question and then the refusal; in online mode it gives 0, and the same refusal
    // text goes to system_messages.
    const Case cases[] = {
        {"user, no orders", TOperMode::USER, false, true, IDYES, {}, 1, noOrders, {}},
        {"online, no orders", TOperMode::ONLINE, false, true, IDYES, {}, 0, {}, {}},
        {"user declines", TOperMode::USER, true, true, IDNO, {}, 1, {}, {}},
        {"user without rights", TOperMode::USER, true, false, IDYES,
         {u"208 EDIT FILES request.xml"_s}, 2, noRights, {}},
        {"online without rights", TOperMode::ONLINE, true, false, IDYES,
         {u"208 EDIT FILES request.xml"_s}, 0, {}, noRights},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows left by the previous case would appear in filed() and in the error query, so they
        // are cleared, with the linking tables before the documents they refer to.
        Exec(u"delete from doc_file"_s);
        Exec(u"delete from document_file"_s);
        Exec(u"delete from documents"_s);
        Exec(u"delete from system_messages"_s);
        SetOperMode(c.mode);
        if (c.withOrder)
            addAccepted(u"R-1"_s);
        if (c.rights)
            GrantAll();
        else
            GrantOnly({});
        // Shown() keeps growing over the cases, so boxes are counted as a difference from this
        // point.
        const qsizetype shown = m_messages->Shown().size();
        // Only the user's mode asks, and only about orders.
        if (c.mode == TOperMode::USER && c.withOrder)
            m_messages->QueueAnswer(c.answer);
        request(TRequestKind::OrderState);
        EXPECT_EQ(filed(), c.filed);
        EXPECT_EQ(m_messages->Shown().size() - shown, c.boxes);
        if (!c.lastBox.isEmpty()) {
            EXPECT_EQ(m_messages->Shown().last(), c.lastBox);
        }
        // max() over no rows yields a null, which becomes an empty string below and matches a case
        // that expects no error.
        const QVariant error =
            Value(u"select max(description) from system_messages where sm_type = 'E'"_s);
        EXPECT_EQ(error.isNull() ? QString() : error.toString(), c.systemError);
    }
}

TEST_P(RequestsTest, CertificateRequestNamesEveryTransitParticipant)
{
    GrantAll();
    m_messages->QueueAnswer(IDOK);
    request(TRequestKind::Certificates);
    EXPECT_EQ(m_messages->Shown(),
              QStringList{u"Запрос не может быть сформирован. \rЗарегистрируйте контрагентов в "
                          "справочнике \"Участники транзита\""_s});
    EXPECT_EQ(filed(), QStringList());

    // The doubled quote is SQL escaping: the stored code is O'Brien, which must reach the XML with
    // its single apostrophe.
    Exec(u"insert into tranzit_contragents (person_code) values ('УЧ01'), ('O''Brien')"_s);
    m_messages->QueueAnswer(IDYES);
    request(TRequestKind::Certificates);
    // Only the last message is compared, because the refusal from the first attempt is still in
    // the list.
    EXPECT_EQ(m_messages->Shown().last(),
              u"Сформирован запрос на получение сертификатов участников транзита и СОС. \r"
              "Отправить запрос сертификатов?"_s);
    ASSERT_EQ(filed(), QStringList{u"209 SEND FILES cert_request.xml"_s});
    const std::unique_ptr<TXMLDocHelper> xml = lastFile();
    const TXMLNode root = xml->GetDocumentElement();
    EXPECT_EQ(root.NodeName(), u"cert_request"_s);
    QStringList codes;
    for (TXMLNode code = xml->SelectNode(root, u"tranzit_contragents_codes/contrag_c"_s);
         !code.IsNull(); code = code.NextSiblingElement())
        codes << code.Text();
    // Sorted because the test does not rely on the order in which the codes are written.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{u"O'Brien"_s, u"УЧ01"_s}));

    try {
        request(TRequestKind(2));
        // Reached only if nothing was thrown; without it a silent return would pass.
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"TRequestFile.CreateRequestFile: ambiguous RequestType"_s);
    }
}

// Runs the whole suite once per database kind, so the SQL in these tests has to be valid in both
// dialects.
INSTANTIATE_TEST_SUITE_P(Db, RequestsTest,
                         ::testing::Values(test::TestDbKind::SQLite,
                                           test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
