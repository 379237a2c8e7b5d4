// The web-service client's pure parts: part lengths, the package list and rests readers, the
// service description.

#include <exchange/webservice/package_list.h>
#include <exchange/webservice/rests_parser.h>
#include <exchange/webservice/soap_envelope.h>
#include <exchange/webservice/web_service.h>
#include <exchange/webservice/wst_service.h>

#include <xml/xml_doc_helper.h>

#include <tests/support/scripted_messages.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The part count is the size divided by 100000, rounded up. Each part but the last gets the size
// divided by that count, rounded down, and the last takes the rest: 100001 gives two parts, 50000
// and 50001.
TEST(WsPartLengths, AllPartsButTheLastAreEqualAndAtMostOnePartSize)
{
    struct Case
    {
        qint64 size;
        QList<qint64> lengths;
    };
    // The rest can push the last part above 100000: nine parts of 99999 make 899991, which leaves
    // 100008 of 999999.
    const QList<qint64> tenParts = QList<qint64>(9, 99999) << 100008;
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {100000, {100000}},
        {100001, {50000, 50001}},
        {250000, {83333, 83333, 83334}},
        {999999, tenParts},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WsPartLengths(c.size), c.lengths) << c.size;
        EXPECT_EQ(WsPartCount(c.size), c.lengths.size()) << c.size;
    }
}

TEST(ParsePackageList, ReadsConsecutivePackagesBelowTheRoot)
{
    // The package elements sit two levels below the root here. Reading stops at the first sibling
    // with another name, so P3 behind the "other" element is not taken and the count is 2.
    const auto list = ParsePackageList(
        u"<answer><packages>"
        "<package><id>P1</id><name>A.CRY</name><size>12</size><hash>AB01</hash></package>"
        "<package><id>P2</id><name>B.CRY</name><size>0</size><hash>CD02</hash></package>"
        "<other/>"
        "<package><id>P3</id><name>C.CRY</name><size>5</size><hash>EF03</hash></package>"
        "</packages></answer>"_s);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ((*list)[0].PackageId, u"P1"_s);
    EXPECT_EQ((*list)[0].FileName, u"A.CRY"_s);
    EXPECT_EQ((*list)[0].Size, 12);
    EXPECT_EQ((*list)[0].Hash, u"AB01"_s);
    EXPECT_EQ((*list)[1].PackageId, u"P2"_s);
    EXPECT_EQ((*list)[1].Size, 0);

    // A root without packages and an empty text both mean an empty list, not an error.
    EXPECT_EQ(ParsePackageList(u"<packages/>"_s)->Count(), 0);
    EXPECT_EQ(ParsePackageList({})->Count(), 0);
}

TEST(ParsePackageList, RefusesPackagesItCannotTrust)
{
    // Builds a list that is valid but for the size, so a throw can be put down to that value.
    const auto withSize = [](const QString &size) {
        return u"<packages><package><id>P</id><name>A.CRY</name><size>%1</size><hash>H</hash>"
               "</package></packages>"_s.arg(size);
    };
    // "-1" and "+5" do convert to numbers and are refused by the explicit sign checks. The others
    // fail in the conversion itself: "0x10" because it is read as decimal, the twenty nines
    // because they exceed the 64-bit range.
    for (const QString &size : {u"-1"_s, u"+5"_s, u"1e3"_s, u"12 kB"_s, u""_s, u"0x10"_s,
                                u"99999999999999999999"_s})
        EXPECT_THROW(ParsePackageList(withSize(size)), Exception) << size.toStdString();
    // The package has no hash child, and a missing child is refused just like a bad size.
    EXPECT_THROW(ParsePackageList(u"<packages><package><id>P</id><name>A</name><size>1</size>"
                                  "</package></packages>"_s),
                 Exception);
    EXPECT_THROW(ParsePackageList(u"<packages><package>"_s), Exception);
}

// A complete row with its eight children. The tests below insert it as it is or with one child
// removed.
const QString kRow = u"<rest><section_code>S1</section_code><section_type>T</section_type>"
                     "<section_state>A</section_state><section_status>O</section_status>"
                     "<security_code>SEC</security_code><security_name>Акция</security_name>"
                     "<security_reg_num>1-01</security_reg_num><value>10,5</value></rest>"_s;

TEST(ParseRests, ReadsEveryRestRowOfTheRestsElement)
{
    ScopedScriptedMessages messages;
    // Both placeholders are filled by the one argument, so each text holds two rows. Unlike the
    // package list, the rows need not be adjacent: the note between them is passed over.
    for (const QString &xml :
         {u"<rests>%1<note/>%1</rests>"_s.arg(kRow), u"<answer><rests>%1%1</rests></answer>"_s.arg(kRow)}) {
        const auto rests = ParseRests(xml);
        ASSERT_TRUE(rests);
        ASSERT_EQ(rests->RecordCount(), 2);
        // Moves the cursor to the first row, since the fields are read from the current record.
        rests->First();
        EXPECT_EQ(rests->FieldByName(u"section_code"_s).AsString(), u"S1"_s);
        EXPECT_EQ(rests->FieldByName(u"security_name"_s).AsString(), u"Акция"_s);
        // The value stays text, with its decimal comma as sent.
        EXPECT_EQ(rests->FieldByName(u"value"_s).AsString(), u"10,5"_s);
    }
    // An element without rows is a proper answer: no record and, as checked below, no warning.
    const auto empty = ParseRests(u"<rests/>"_s);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_TRUE(messages->Shown().isEmpty());
}

TEST(ParseRests, AFaultyAnswerGivesAnEmptyDatasetAndAWarningOnTheGuiThread)
{
    const QString heading = u"Докумет не соответствует стандарту  \r\n"_s;
    // A copy is changed because kRow is shared with the other tests.
    QString withoutName = kRow;
    withoutName.remove(u"<security_name>Акция</security_name>"_s);
    struct Case
    {
        QString xml;
        QString message;
    };
    // In the first case the faulty row is followed by a good one, yet the dataset must stay empty:
    // one bad row voids the whole answer. The row number in the message counts from 0.
    const Case cases[] = {
        {u"<rests>%1%2</rests>"_s.arg(withoutName, kRow),
         heading + u"Элемент security_name не найден в 0 ветке rest  \r\n"_s},
        {u"<answer><other/></answer>"_s, heading + u"Корневой элемент не найден  \r\n"_s},
    };
    for (const Case &c : cases) {
        // Created anew in each round so that the count of shown messages starts at zero.
        ScopedScriptedMessages messages;
        const auto rests = ParseRests(c.xml);
        ASSERT_TRUE(rests);
        EXPECT_EQ(rests->RecordCount(), 0);
        ASSERT_EQ(messages->Shown().size(), 1);
        EXPECT_EQ(messages->Shown()[0], c.message);
    }

    ScopedScriptedMessages messages;
    const auto broken = ParseRests(u"<rests><rest>"_s);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->RecordCount(), 0);
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_TRUE(messages->Shown()[0].startsWith(heading));
    // The wording for unparsable text is not pinned. The message only has to be longer than the
    // heading plus the line for a missing root, so it must carry further detail.
    EXPECT_GT(messages->Shown()[0].size(), heading.size() + u"Корневой элемент не найден  \r\n"_s.size());

    // Off the GUI thread the text only goes to the log.
    std::unique_ptr<TMemoryDataSet> fromThread;
    // Joined at once, so fromThread is set before it is read.
    std::thread([&] { fromThread = ParseRests(u"<rests>%1</rests>"_s.arg(withoutName)); }).join();
    ASSERT_TRUE(fromThread);
    EXPECT_EQ(fromThread->RecordCount(), 0);
    // Still the one message from the broken text above; the thread added none.
    EXPECT_EQ(messages->Shown().size(), 1);
}

TEST(GetWst, TakesTheEndpointFromTheUrlOrALocalDescription)
{
    // Without a URL the default endpoint applies, both here and with the description flag set
    // below.
    EXPECT_EQ(GetWst(false, {})->Url(), QString::fromUtf16(kDefaultWstUrl));
    EXPECT_EQ(GetWst(false, u"https://depo.example:8443/ws"_s)->Url(),
              u"https://depo.example:8443/ws"_s);
    EXPECT_EQ(GetWst(true, {})->Url(), QString::fromUtf16(kDefaultWstUrl));

    QTemporaryDir dir;
    QFile builtIn(QString::fromUtf16(kBuiltInWsdl));
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    const QByteArray wsdl = builtIn.readAll();
    const QString other = dir.filePath(u"other.wsdl"_s);
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // replace works in place, so it is given a copy and wsdl stays intact for the second variant.
    file.write(QByteArray(wsdl).replace("http://localhost:8081/WsTiver/WstService",
                                        "https://depo.example/WsTiver/WstService"));
    // Closing writes out buffered data; GetWst opens the file by its path and must find it
    // complete.
    file.close();
    EXPECT_EQ(GetWst(true, other)->Url(), u"https://depo.example/WsTiver/WstService"_s);

    const QString noPort = dir.filePath(u"noport.wsdl"_s);
    QFile broken(noPort);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // With the port renamed the description no longer has a WstPort to take an address from, so it
    // is refused.
    broken.write(QByteArray(wsdl).replace("name=\"WstPort\"", "name=\"OtherPort\""));
    broken.close();
    EXPECT_THROW(GetWst(true, noPort), Exception);
    // A description is never fetched.
    EXPECT_THROW(GetWst(true, u"http://127.0.0.1:1/WstService?wsdl"_s), Exception);
}

TEST(GetWst, TheDescriptionDeclaresTheNamespaceTheClientSpeaks)
{
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    ASSERT_TRUE(doc.LoadFromFile(QString::fromUtf16(kBuiltInWsdl), false));
    EXPECT_EQ(TXMLDocHelper::GetAttribute(doc.GetDocumentElement(), u"targetNamespace"_s),
              QString::fromUtf16(kWstNamespace));
    // The value consists of markup characters, so it survives the way back only if the builder
    // escapes it.
    const QByteArray request = BuildSoapRequest(u"GetOrderState"_s, {{u"RegNo"_s, u"<&>"_s}});
    TXMLDocHelper sent;
    sent.LoadFromString(QString::fromUtf8(request));
    // From the envelope to its first child, the body, and on to the call. A header placed before
    // the body would break this path.
    const TXMLNode call = sent.GetDocumentElement().FirstChildElement().FirstChildElement();
    EXPECT_EQ(call.NodeName(), u"GetOrderState"_s);
    EXPECT_TRUE(request.contains(
        u"<GetOrderState xmlns=\"%1\">"_s.arg(QString::fromUtf16(kWstNamespace)).toUtf8()));
    EXPECT_EQ(call.FirstChildElement().Text(), u"<&>"_s);
}

TEST(SoapAnswer, ReadsFieldsByLocalNameAndRefusesWhatIsNoAnswer)
{
    // The prefixes and the urn:any namespace are arbitrary, so the fields can only be found by
    // their local names.
    const QByteArray answer =
        "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
        "<x:GetOrderStateResponse xmlns:x=\"urn:any\"><x:GetOrderStateResult>"
        "<x:orderState>EXECUTE</x:orderState><x:errorCode>0</x:errorCode>"
        "</x:GetOrderStateResult></x:GetOrderStateResponse></e:Body></e:Envelope>";
    const TSoapAnswer read = TSoapAnswer::Read(answer, u"GetOrderState"_s);
    EXPECT_EQ(read.Text(u"orderState"_s), u"EXECUTE"_s);
    EXPECT_EQ(read.Integer(u"errorCode"_s), 0);
    // A missing field reads as empty text rather than raising an error.
    EXPECT_EQ(read.Text(u"errorDesc"_s), QString());

    // The response belongs to GetOrderState, so reading it as the answer to GetRests is refused.
    EXPECT_THROW(TSoapAnswer::Read(answer, u"GetRests"_s), ESoapAnswer);
    EXPECT_THROW(TSoapAnswer::Read(QByteArray(answer).replace(">0<", ">zero<"),
                                   u"GetOrderState"_s)
                     .Integer(u"errorCode"_s),
                 ESoapAnswer);
    // Well-formed markup that is no SOAP envelope, such as a proxy's page, is refused like an
    // empty body.
    EXPECT_THROW(TSoapAnswer::Read("<html>busy</html>", u"GetOrderState"_s), ESoapAnswer);
    EXPECT_THROW(TSoapAnswer::Read("", u"GetOrderState"_s), ESoapAnswer);
}

} // namespace
} // namespace tarn::test
