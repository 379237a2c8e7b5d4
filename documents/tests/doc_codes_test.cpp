/*
 * Checks the conversions between document enumerators and their stored text codes, and the rules
 * that sort documents by those codes. The enumerator tests go both ways, from value to code and
 * back, and then try texts that match no code. The later tests take literal codes and file names
 * and compare the answers with tables of expected values. No test needs a database or shares state
 * with another, so they can run in any order.
 */
#include <documents/codes/doc_codes.h>
#include <documents/codes/doc_types_ext.h>

#include <platform/core/exceptions.h>
#include <tests/support/qt_printers.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(DocCodes, EveryCodeConvertsBackToItsValue)
{
    // Casting 0 to count - 1 needs the enumerators to be contiguous from 0. A code missing on the
    // way back would give the first value, so it would fail at any index above 0.
    for (int i = 0; i < kDocTypeCount; ++i)
        EXPECT_EQ(int(StrToDocType(DocTypeToStr(TDocType(i)))), i);
    for (int i = 0; i < kDocStatusCount; ++i)
        EXPECT_EQ(int(StrToDocStatus(DocStatusToStr(TDocStatus(i)))), i);
    for (int i = 0; i < kDocKeepStatusCount; ++i)
        EXPECT_EQ(int(StrToDocKeepStatus(KeepStatusToStr(TDocKeepStatus(i)))), i);
    // Where enumerator and code are spelled apart, and the last of each table.
    EXPECT_EQ(DocStatusToStr(TDocStatus::dsOLNotRequired), u"OLNREQUIRED"_s);
    EXPECT_EQ(DocStatusToStr(TDocStatus::dsWebDeliveredQVT), u"DELIVEREDQVT"_s);
    EXPECT_EQ(DocStatusToStr(TDocStatus::dsSent), u"SENT"_s);
    EXPECT_EQ(DocTypeToStr(TDocType::dtCrdDeal), u"CRDDEAL"_s);
    EXPECT_EQ(KeepStatusToStr(TDocKeepStatus::dksDel), u"DEL"_s);
    EXPECT_EQ(RelationTypeToStr(TDocFileRelation::dfrFiles), u"FILES"_s);
    EXPECT_EQ(OrderTabTypeToStr(TOrderTabType::ottDepositories), u"DP"_s);
}

TEST(DocCodes, UnknownTextsGiveTheFirstValueExactlyCompared)
{
    // Neither a different case nor a trailing space is forgiven, and nothing is thrown: the caller
    // gets the first value and has to look for it.
    EXPECT_EQ(StrToDocStatus(u"edit"_s), TDocStatus::dsUnknown);
    EXPECT_EQ(StrToDocStatus(u"EDIT "_s), TDocStatus::dsUnknown);
    EXPECT_EQ(StrToDocType(u"Order"_s), TDocType::dtUnknown);
    EXPECT_EQ(StrToDocKeepStatus(QString()), TDocKeepStatus::dksUnknown);
    EXPECT_EQ(StrToOLProvision(u"C"_s), TOLProvision::olpC);
    // The fallback here is olpN, not a separate unknown value, so an unreadable text cannot be
    // told from N by the result.
    EXPECT_EQ(StrToOLProvision(u"X"_s), TOLProvision::olpN);
    EXPECT_EQ(StrToOLProvision(u"m"_s), TOLProvision::olpN);
}

TEST(DocCodes, ExtendedKindRefinesByOrderTypeAndForm)
{
    struct Case
    {
        const char16_t *type;
        const char16_t *code;
        TDocTypeExt expected;
    };
    using enum TDocTypeExt;
    // The order type counts only together with its document type: 62 makes an ORDER a direction,
    // but leaves a REPORT a plain report and a TRANZIT a plain transit document. An order type
    // without a rule of its own falls back to the general kind of its document type.
    const Case cases[] = {
        {u"ORDER", u"62", dteDirection},
        {u"ORDER", u"63", dteDirection},
        {u"ORDER", u"asadvice", dteAsAdvice},
        {u"ORDER", u"", dteOrder},
        {u"ORDER", u"2LISTRU", dteOrder},
        {u"REPORT", u"IS4A1", dteReportWithFormEdit},
        {u"REPORT", u"is4a1", dteReport},
        {u"REPORT", u"62", dteReport},
        {u"TRANZIT", u"2LISTRU", dteSubscrList},
        {u"TRANZIT", u"2SELL4CU", dteAgreement},
        // An agreement type for IsAgreementType, yet a plain transit document here.
        {u"TRANZIT", u"2SELL_RU", dteTranzit},
        {u"TRANZIT", u"4RESTR08", dteStnd},
        {u"TRANZIT", u"2200", dteDrovaneDoc},
        {u"TRANZIT", u"5RESTR09", dteDrovaneReport},
        {u"TRANZIT", u"5CBROTCH", dteXMLReport},
        {u"TRANZIT", u"3RZQ04", dteRZQDoc},
        {u"TRANZIT", u"3RZQ05", dteTranzit},
        {u"TRANZIT", u"4DLOTCH", dteRedemptionDoc},
        {u"TRANZIT", u"62", dteTranzit},
        {u"PATTERN", u"62", dtePattern},
        {u"FILES", u"", dteFiles},
        // Credit deals fall under the rules of subscription lists; nothing gives dteRCI.
        {u"CRDDEAL", u"2LISTRU", dteSubscrList},
        {u"CRDDEAL", u"", dteSubscrList},
        {u"NOSUCH", u"62", dteUnknown},
    };
    for (const Case &c : cases) {
        const QString type = QString::fromUtf16(c.type);
        const QString code = QString::fromUtf16(c.code);
        SCOPED_TRACE(QString(type + u' ' + code).toStdString());
        // Compared as integers, so a failure shows two numbers; the trace above tells which pair
        // of codes gave them.
        EXPECT_EQ(int(GetDocTypeExt(type, code)), int(c.expected));
    }
}

TEST(DocCodes, OrderTypeSetsCompareExactly)
{
    // The list comes quoted and comma-separated, ready to stand inside an SQL "in (...)".
    EXPECT_EQ(GetDirectionOrderTypesSQL(), u"'62','63'"_s);
    EXPECT_EQ(GetOrder62TypeId(), u"62"_s);
    EXPECT_TRUE(IsDirectionOrderType(u"63"_s));
    EXPECT_FALSE(IsDirectionOrderType(u"62 "_s));
    EXPECT_TRUE(IsAgreementType(u"2SELL_CU"_s));
    EXPECT_FALSE(IsAgreementType(u"2listru"_s));
    EXPECT_EQ(GetAgreementTableName(u"2LISTRU"_s), u"trzt_SubscrList"_s);
    // A code that differs in case is not refused here: it gets the other agreement table, although
    // IsAgreementType has just said no to the same text.
    EXPECT_EQ(GetAgreementTableName(u"2listru"_s), u"tranzit_doc_agr_sell"_s);
    EXPECT_TRUE(IsStandardTranzitType(u"QVT0STND"_s));
    EXPECT_TRUE(IsDealerReportType(u"4DLOTCH"_s));
    EXPECT_TRUE(IsXMLViewOrderType(u"5CUST06"_s));
    EXPECT_FALSE(IsXMLViewOrderType(u"2200"_s));
    EXPECT_TRUE(IsDepositoryCode(QString::fromUtf16(kDepositoryParticipantCode)));
    EXPECT_TRUE(IsDepositoryCode(u"QVT000MOS000"_s));
    EXPECT_FALSE(IsDepositoryCode(u"qvt000MOS000"_s));
    EXPECT_FALSE(IsDepositoryCode(u"MC0000000001"_s));
}

TEST(DocCodes, DataTableOfTypeOrRefusal)
{
    EXPECT_EQ(GetDocDataTableOfType(TDocType::dtPattern), u"orders"_s);
    EXPECT_EQ(GetDocDataTableOfType(TDocType::dtFiles), u"document_file"_s);
    // Caught by hand because the message is checked too, and it must name the type by its code,
    // REPORT.
    try {
        GetDocDataTableOfType(TDocType::dtReport);
        // Without this line a call that returned normally would let the test pass.
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Для \"REPORT\" не определено таблицы-дескриптора"_s);
    }
}

TEST(DocCodes, FileExtensionIsTakenFromTheLastDotOfTheName)
{
    struct Case
    {
        const char16_t *name;
        const char16_t *ext;
        bool expected;
    };
    // The dot belongs to the extension, so "pack." has the extension "." and "noext" has an empty
    // one. Case is ignored, as "a.b.Sgn" shows, and a dot in a folder's name does not count:
    // "dir.xml/file" has no extension.
    const Case cases[] = {
        {u"a.b.Sgn", kSgnExt, true},       {u"a.sgn.zip", kSgnExt, false},
        {u"order.~sgn", kTmpSgnExt, true}, {u"noext", u"", true},
        {u"noext", kXmlExt, false},        {u"pack.", u".", true},
        {u"dir.xml/file", kXmlExt, false}, {u"dir.xml/file", u"", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(HasFileExt(QString::fromUtf16(c.name), QString::fromUtf16(c.ext)), c.expected);
    }
}

} // namespace tarn
