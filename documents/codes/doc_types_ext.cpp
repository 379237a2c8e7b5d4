/*
 * Refines a stored document type into the extended kind that the action rules index by.
 * GetDocTypeExt decodes the stored type code and hands over to DocTypeToExt, which uses the second
 * code to split orders, reports and transit documents and passes the other types through by
 * number. No state is kept, so calls may come in any order.
 */
#include "doc_types_ext.h"

#include <initializer_list>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static bool typesExtIsOneOf(const QString &code, std::initializer_list<const char16_t *> codes)
{
    for (const char16_t *candidate : codes) {
        if (code == QStringView(candidate))
            return true;
    }
    return false;
}

// The first matching line wins; the lists overlap neither each other nor the agreement types
// that the code-set predicates know ("2SELL_RU" stays a plain transit document here).
static TDocTypeExt typesExtOfTranzit(const QString &code)
{
    if (code == u"2LISTRU"_s)
        return TDocTypeExt::dteSubscrList;
    if (typesExtIsOneOf(code, {u"2SELL4RU", u"2SELL4CU"}))
        return TDocTypeExt::dteAgreement;
    if (typesExtIsOneOf(code, {u"QVT0STND", u"4RESTR08"}))
        return TDocTypeExt::dteStnd;
    if (typesExtIsOneOf(code, {u"4RESTR01", u"4RESTR02", u"2200", u"2201"}))
        return TDocTypeExt::dteDrovaneDoc;
    if (typesExtIsOneOf(
            code, {u"5RESTR03", u"5RESTR04", u"5RESTR05", u"5RESTR06", u"5RESTR07", u"5RESTR09"}))
        return TDocTypeExt::dteDrovaneReport;
    if (code == u"5CBROTCH"_s)
        return TDocTypeExt::dteXMLReport;
    if (typesExtIsOneOf(code, {u"3RZQ01", u"3RZQ02", u"3RZQ03", u"3RZQ04"}))
        return TDocTypeExt::dteRZQDoc;
    if (code == u"4DLOTCH"_s)
        return TDocTypeExt::dteRedemptionDoc;
    // Matching is exact, so "2sell4ru" lands here while "2SELL4RU" gives dteAgreement.
    return TDocTypeExt::dteTranzit;
}

TDocTypeExt DocTypeToExt(TDocType type, const QString &code)
{
    switch (type) {
    case TDocType::dtOrder:
        // Letter case is ignored for both order tests, unlike the transit codes.
        if (IsDirectionOrderType(code.toUpper()))
            return TDocTypeExt::dteDirection;
        if (code.compare(u"ASADVICE"_s, Qt::CaseInsensitive) == 0)
            return TDocTypeExt::dteAsAdvice;
        return TDocTypeExt::dteOrder;
    case TDocType::dtReport:
        return IsReportWithFormEdit(code) ? TDocTypeExt::dteReportWithFormEdit
                                          : TDocTypeExt::dteReport;
    case TDocType::dtTranzit:
        return typesExtOfTranzit(code);
    default:
        // Relies on both enumerations numbering their kinds alike: dtOwnReq is 7 and so is
        // dteOwnerListRequest. An enumerator inserted into just one of them would shift the
        // results.
        return TDocTypeExt(int(type));
    }
}

TDocTypeExt GetDocTypeExt(const QString &docTypeCode, const QString &code)
{
    return DocTypeToExt(StrToDocType(docTypeCode), code);
}

} // namespace tarn
