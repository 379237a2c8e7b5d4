/*
 * Checks reading and writing of dates in XML elements. Two conventions meet here: an older one
 * with DATETIME holding DATE and TIME in day.month.year order, and ISO text directly in the
 * element. GetStdDateTime reads either, SetStdDateTime writes the older one, and the SetNode and
 * GetNode functions handle ISO text only. The recurring rule is that a value that is optional
 * comes back as a null date, while a required one throws.
 */
#include <xml/xml_doc_helper.h>

#include "xml_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(XmlDocDates, ReadsBothConventions)
{
    struct Case
    {
        const char16_t *element;
        QDateTime expected;
    };
    const QDateTime march5 = QDateTime(QDate(2007, 3, 5), QTime(14, 7, 9));
    // Day, month and time parts may lack their leading zeros in the older form. A date alone means
    // midnight. Empty DATE and TIME elements are a valid "no date" and do not throw, even though
    // the call requires a value.
    const Case cases[] = {
        {u"<E><DATETIME><DATE>05.03.2007</DATE><TIME>14:07:09</TIME></DATETIME></E>", march5},
        {u"<E><DATETIME><DATE>5.3.2007</DATE><TIME>14:7:9</TIME></DATETIME></E>", march5},
        {u"<E>2007-03-05</E>", QDateTime(QDate(2007, 3, 5), QTime(0, 0))},
        {u"<E>2007-03-05 14:07:09</E>", march5},
        {u"<E><DATETIME><DATE/><TIME/></DATETIME></E>", QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.element).toStdString());
        TXMLDocHelper doc;
        doc.LoadFromString(QString::fromUtf16(c.element));
        EXPECT_EQ(GetStdDateTime(doc.GetDocumentElement(), true), c.expected);
    }
}

TEST(XmlDocDates, UnreadableDatesFailOnlyWhenRequired)
{
    struct Case
    {
        const char16_t *element;
        const char16_t *message;
    };
    // 31 February has the right shape but does not exist, so the error quotes both elements. In
    // the older order, 05.03.2007 directly in the element is not accepted as ISO text, and the
    // error asks for DATETIME instead.
    const Case cases[] = {
        {u"<E><DATETIME><DATE>31.02.2007</DATE><TIME>10:00:00</TIME></DATETIME></E>",
         u"Не удалось получить дату/время.\rВыражение\r<DATE>31.02.2007</DATE> "
         u"<TIME>10:00:00</TIME>"},
        {u"<E><DATETIME><DATE>05.03.2007</DATE></DATETIME></E>",
         u"Не найден узел <E><DATETIME<TIME>"},
        {u"<E>05.03.2007</E>", u"Не найден узел <E><DATETIME><DATE>"},
        {u"<E/>", u"Не найден узел <E><DATETIME><DATE>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.element).toStdString());
        TXMLDocHelper doc;
        doc.LoadFromString(QString::fromUtf16(c.element));
        // The same elements without the requirement: no exception, just a null date.
        EXPECT_EQ(GetStdDateTime(doc.GetDocumentElement(), false), QDateTime());
        try {
            GetStdDateTime(doc.GetDocumentElement(), true);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf16(c.message));
        }
    }
    EXPECT_THROW(GetStdDateTime({}, true), Exception);
}

TEST(XmlDocDates, WritesTheOlderConventionReusingItsElements)
{
    TXMLDocHelper doc;
    doc.NewDocument(u"R"_s, false, false);
    const TXMLNode node = doc.AppendElement({}, u"WHEN"_s);
    // With false a null date is written as empty DATE and TIME elements.
    doc.SetStdDateTime(node, false, QDateTime());
    EXPECT_EQ(doc.SaveToString(),
              QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n"
                         "<R><WHEN><DATETIME><DATE/><TIME/></DATETIME></WHEN></R>\n"));
    // Writes into the elements made above. The text checked below has WHEN directly around one
    // DATETIME, so a second one added beside it would be noticed.
    doc.SetStdDateTime(node, false, QDateTime(QDate(2007, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(doc.GetStdDateTimeAt({}, u"WHEN"_s), QDateTime(QDate(2007, 3, 5), QTime(14, 7, 9)));
    EXPECT_TRUE(doc.SaveToString().contains(
        "<WHEN><DATETIME><DATE>05.03.2007</DATE><TIME>14:07:09</TIME></DATETIME></WHEN>"));
    // With true a null date is written as 30.12.1899, midnight, instead of empty elements.
    doc.SetStdDateTime(node, true, QDateTime());
    EXPECT_TRUE(doc.SaveToString().contains("<DATE>30.12.1899</DATE><TIME>00:00:00</TIME>"));

    // A path that leads nowhere is a null date for the one call and an exception for the other.
    EXPECT_EQ(doc.GetStdDateTimeAt({}, u"NONE"_s), QDateTime());
    EXPECT_THROW(doc.MustGetStdDateTime({}, u"NONE"_s), EXMLMustGetValue);
}

TEST(XmlDocDates, IsoDatesOfFixedLength)
{
    TXMLDocHelper doc;
    doc.NewDocument(u"R"_s, false, false);
    const TXMLNode date = doc.AppendElement({}, u"D"_s);
    const TXMLNode dateTime = doc.AppendElement({}, u"DT"_s);
    TXMLDocHelper::SetNodeDate(date, QDate(2024, 2, 29));
    TXMLDocHelper::SetNodeDateTime(dateTime, QDateTime(QDate(2024, 2, 29), QTime(23, 5, 1)));
    EXPECT_EQ(date.Text(), u"2024-02-29"_s);
    EXPECT_EQ(dateTime.Text(), u"2024-02-29 23:05:01"_s);
    EXPECT_EQ(TXMLDocHelper::GetNodeDate(date), QDate(2024, 2, 29));
    EXPECT_EQ(TXMLDocHelper::GetNodeDateTime(dateTime),
              QDateTime(QDate(2024, 2, 29), QTime(23, 5, 1)));

    // Here the length is fixed at ten characters, so the zeros may not be left out as they may in
    // the older convention.
    date.SetText(u"2007-3-5"_s);
    try {
        TXMLDocHelper::GetNodeDate(date);
        FAIL() << "no exception";
    } catch (const EConvertError &error) {
        EXPECT_EQ(error.Message(),
                  u"Ошибка при преобразовании к типу <Дата> значения тэга <D>2007-3-5</D>"_s);
    }
    // Both the T between the parts and the lack of seconds differ from the form written above.
    dateTime.SetText(u"2024-02-29T23:05"_s);
    EXPECT_THROW(TXMLDocHelper::GetNodeDateTime(dateTime), EConvertError);
}

TEST(XmlDocDates, DtOrDtTm)
{
    TXMLDocHelper doc;
    doc.LoadFromString(
        u"<R><A><Dt>2024-01-31</Dt></A><B><DtTm>2024-01-31 10:11:12</DtTm></B><C/></R>"_s);
    // Dt carries a date only and comes back as midnight, while DtTm keeps its time. C has neither
    // child, which matters only when the value is required.
    EXPECT_EQ(doc.GetDtOrDtTm({}, u"A"_s, true), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    EXPECT_EQ(doc.GetDtOrDtTm({}, u"B"_s, true), QDateTime(QDate(2024, 1, 31), QTime(10, 11, 12)));
    EXPECT_EQ(doc.GetDtOrDtTm({}, u"C"_s, false), QDateTime());
    EXPECT_THROW(doc.GetDtOrDtTm({}, u"C"_s, true), EXMLMustGetValue);
    EXPECT_THROW(doc.GetDtOrDtTm({}, u"MISSING"_s, true), EXMLMustGetValue);
}

} // namespace tarn
