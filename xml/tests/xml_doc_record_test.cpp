/*
 * Copies one database record into XML and back through TXMLDocHelper. The fixture builds a one-row
 * table and opens it in a query; the first test writes fields as elements, the others read
 * elements into fields. Reading happens between Edit and Cancel, so each attempt is dropped before
 * the next one starts.
 */
#include <xml/xml_doc_helper.h>

#include "xml_test_support.h"

#include <foundation/data/qvt_query.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// One row of typed columns in a temporary database, open in a query with cached updates, so
// that a test edits the record without writing it back.
class XmlRecord : public ::testing::Test
{
protected:
    // ExecSql must answer with an empty string. A failed ASSERT here keeps the test body from
    // running without its table or row.
    void SetUp() override
    {
        ASSERT_EQ(
            test::ExecSql(m_db.db(),
                          u"create table xml_rec (id integer primary key, doc_num varchar(20), "
                          "doc_date date, amount numeric(15,2), price double precision, "
                          "note varchar(40))"_s),
            QString());
        ASSERT_EQ(test::ExecSql(m_db.db(), u"insert into xml_rec values (1, 'Д-7', '2024-01-31', "
                                           "1234.50, 2.5, null)"_s),
                  QString());
        m_query.SetConnectionName(m_db.connectionName());
        // The file database keeps decimals as numbers: 1234.50 reads as 1234.5.
        m_query.SetSQL(u"select o.id, o.doc_num, o.doc_date, o.amount, o.price, o.note "
                       "from xml_rec o"_s);
        m_query.SetCachedUpdates(true);
        m_query.Open();
    }

    // Declared before the query so that it is destroyed after it.
    test::TempSqliteDatabase m_db;
    TQVTQuery m_query;
};

TEST_F(XmlRecord, RecordToXmlWritesUpperCasedElementsInOrder)
{
    TXMLDocHelper doc;
    doc.NewDocument(u"R"_s, false, false);
    // With the first flag set, the list names the fields to leave out and the rest follow in query
    // order. The null note still gives an empty element, and the amount gets a decimal comma.
    doc.RecordToXML({}, m_query, {u"id"_s, u"price"_s}, true, true);
    EXPECT_EQ(doc.SaveToString(),
              QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<R><DOC_NUM>") +
                  QByteArray("\xC4-7") +
                  "</DOC_NUM><DOC_DATE>2024-01-31</DOC_DATE><AMOUNT>1234,5</AMOUNT><NOTE/></R>\n");

    TXMLDocHelper listed;
    listed.NewDocument(u"R"_s, false, false);
    listed.RecordToXML({}, m_query, {u"amount"_s, u"doc_num"_s}, false, true);
    // The last flag reuses an element that is already there, so AMOUNT is not doubled. With false,
    // as in the call further down, a second AMOUNT is added at the end.
    listed.RecordToXML({}, m_query, {u"amount"_s}, false, true);
    EXPECT_TRUE(listed.SaveToString().contains("<R><AMOUNT>1234,5</AMOUNT><DOC_NUM>"));
    EXPECT_FALSE(listed.SaveToString().contains("</AMOUNT><AMOUNT>"));
    listed.RecordToXML({}, m_query, {u"amount"_s}, false, false);
    EXPECT_TRUE(listed.SaveToString().contains("</DOC_NUM><AMOUNT>1234,5</AMOUNT></R>"));
}

TEST_F(XmlRecord, XmlToRecordReadsNumbersWithEitherSeparator)
{
    struct Case
    {
        const char16_t *amount;
        const char16_t *price;
        const char16_t *expectedAmount;
        double expectedPrice;
    };
    const Case cases[] = {
        {u"99.95", u"1.25", u"99.95", 1.25},
        {u"99,95", u"1,25", u"99.95", 1.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.amount).toStdString());
        TXMLDocHelper doc;
        doc.LoadFromString(
            u"<R><DOC_NUM>Ж-1</DOC_NUM><DOC_DATE>2023-12-01</DOC_DATE><AMOUNT>%1</AMOUNT>"
            "<PRICE>%2</PRICE><NOTE/></R>"_s.arg(QString::fromUtf16(c.amount),
                                                 QString::fromUtf16(c.price)));
        m_query.Edit();
        // The stored note is null already. Without a value put in first, the null check below
        // would pass even if the empty element were ignored.
        m_query.FieldByName(u"note"_s).SetValue(u"was here"_s);
        doc.XMLToRecord({}, m_query, {u"id"_s}, true, true);
        EXPECT_EQ(m_query.GetStr(u"doc_num"_s), u"Ж-1"_s);
        EXPECT_EQ(m_query.GetDateTime(u"doc_date"_s).date(), QDate(2023, 12, 1));
        EXPECT_EQ(m_query.FieldByName(u"amount"_s).Value().toString(),
                  QString::fromUtf16(c.expectedAmount));
        EXPECT_DOUBLE_EQ(m_query.GetFloat(u"price"_s), c.expectedPrice);
        EXPECT_TRUE(m_query.FieldByName(u"note"_s).IsNull());
        EXPECT_EQ(m_query.GetInt(u"id"_s), 1);
        m_query.Cancel();
    }
}

TEST_F(XmlRecord, XmlToRecordKeepsFieldsWithoutElementAndRefusesBadDates)
{
    TXMLDocHelper doc;
    doc.LoadFromString(u"<R><doc_num>N</doc_num></R>"_s);
    m_query.Edit();
    // The last false matches elements by the field name in lower case, as this document has it. No
    // amount element exists, so that field keeps its stored 1234.5 although it is listed.
    doc.XMLToRecord({}, m_query, {u"doc_num"_s, u"amount"_s}, false, false);
    EXPECT_EQ(m_query.GetStr(u"doc_num"_s), u"N"_s);
    EXPECT_EQ(m_query.FieldByName(u"amount"_s).Value().toString(), u"1234.5"_s);
    m_query.Cancel();

    doc.LoadFromString(u"<R><DOC_DATE>31.01.2024</DOC_DATE></R>"_s);
    m_query.Edit();
    // A date written day first raises an error; the previous test shows the year-first form being
    // accepted.
    EXPECT_THROW(doc.XMLToRecord({}, m_query, {u"doc_date"_s}, false, true), EConvertError);
    m_query.Cancel();
}

} // namespace tarn
