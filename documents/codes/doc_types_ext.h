#pragma once

#include <documents/codes/doc_codes.h>

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tarn {

// The extended document kind: the stored type refined by the order type of orders and transit
// documents and by the form of reports. The action rules index their table by it, so order
// and size are fixed; values 0 to 14 are those of TDocType. Pure functions, any thread.
enum class TDocTypeExt : quint8 {
    dteUnknown,
    dteOrder,
    dteReport,
    dtePattern,
    dteImport,
    dteTranzit,
    dteInfoLetter,
    dteOwnerListRequest,
    dteNotice,
    dteNPTI,
    dteOwnerNotice,
    dteOLAdvice,
    dteOLCorpActions,
    dteReestrReport,
    dteFiles,
    dteSubscrList,
    dteAgreement,
    dteStnd,
    dteDrovaneDoc,
    dteDrovaneReport,
    dteXMLReport,
    dteRedemptionDoc,
    dteReportWithFormEdit,
    dteRZQDoc,
    dteDirection,
    dteAsAdvice,
    dteRCI,
};
inline constexpr int kDocTypeExtCount = 27;

// A document's state by extended kind.
struct TDocStateExt
{
    TDocTypeExt DocTypeExt = TDocTypeExt::dteUnknown;
    TDocStatus DocStatus = TDocStatus::dsUnknown;
    TDocKeepStatus KeepStatus = TDocKeepStatus::dksUnknown;

    friend bool operator==(const TDocStateExt &, const TDocStateExt &) = default;
};
using TDocStateExtArray = QList<TDocStateExt>;

// The kind of a document of the type. code is the order type of ORDER and TRANZIT documents
// and the report form (reports.out_form) of REPORT documents; it may be empty. Types without a
// refinement keep the kind of the same number, so CRDDEAL (15) gives dteSubscrList (15);
// nothing gives dteRCI.
TDocTypeExt DocTypeToExt(TDocType type, const QString &code);
// DocTypeToExt of the stored type code.
TDocTypeExt GetDocTypeExt(const QString &docTypeCode, const QString &code);

} // namespace tarn
