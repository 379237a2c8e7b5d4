#pragma once

#include <QString>
#include <QtGlobal>

namespace tarn {

// The code tables of the document store: the short upper-case codes stored in documents,
// doc_file and ol_advice, the enumerations that mirror them and the conversions between the
// two; the fixed sets of order-type codes by which transit documents and reports are told
// apart; the shared file-extension constants. Pure data and pure functions: any thread.
//
// The enumerations' values are the indexes of their code tables and are fixed: the action
// rules index their table by them and other subsystems keep them in bytes.

// Document types, stored in documents.doc_type.
enum class TDocType : quint8 {
    dtUnknown,
    dtOrder,
    dtReport,
    dtPattern,
    dtImport,
    dtTranzit,
    dtInfoLet,
    dtOwnReq,
    dtUved,
    dtNPTI,
    dtOwnerNot,
    dtOLAdvice,
    dtCorpAct,
    dtRestRep,
    dtFiles,
    dtCrdDeal,
};
inline constexpr int kDocTypeCount = 16;

// Document statuses, stored in documents.doc_status. Two enumerators are spelled apart from
// their codes: dsOLNotRequired is "OLNREQUIRED", dsWebDeliveredQVT is "DELIVEREDQVT".
enum class TDocStatus : quint8 {
    dsUnknown,
    dsEdit,
    dsCheck,
    dsSign,
    dsLSend,
    dsSend,
    dsWConf,
    dsDeliver,
    dsAccept,
    dsNAccept,
    dsExecute,
    dsNExecute,
    dsRCVD,
    dsPRCSD,
    dsReceived,
    dsAgreed,
    dsImport,
    dsTWCONF,
    dsTNACCEPT,
    dsTACCEPT,
    dsTINPROGRESS,
    dsTFINISHED,
    dsDELIVERERR,
    dsRECEIVEDERR,
    dsExport,
    dsOLNew,
    dsOLProgress,
    dsOLFinish,
    dsOLDelay,
    dsOLExpire,
    dsOLNotRequired,
    dsCanceled,
    dsWebDeliveredQVT,
    dsSent,
};
inline constexpr int kDocStatusCount = 34;

// Keep statuses, stored in documents.keep_status; new documents are stored "WORK".
enum class TDocKeepStatus : quint8 {
    dksUnknown,
    dksArchive,
    dksWork,
    dksDel,
};
inline constexpr int kDocKeepStatusCount = 4;

// A document's state as stored.
struct TDocStateInfo
{
    TDocType DocType = TDocType::dtUnknown;
    TDocStatus DocStatus = TDocStatus::dsUnknown;
    TDocKeepStatus KeepStatus = TDocKeepStatus::dksUnknown;
};

// Relation types of doc_file.relation_type: "ANS_ORDER", "CVR_L_IN", "CVR_LET", "DOC_BINARY",
// "ORDER_DBF", "ORDER_XML", "REPORT", "TRNZT_FILE", "TRNZT_OLD", "FILES".
enum class TDocFileRelation : quint8 {
    dfrAnsOrder,
    dfrCvrLIn,
    dfrCvrLet,
    dfrDocBinary,
    dfrOrderDbf,
    dfrOrderXml,
    dfrReport,
    dfrTrnztFile,
    dfrTrnztOld,
    dfrFiles,
};

// Provision kinds of ol_advice.provision: "M", "O", "N", "C".
enum class TOLProvision : quint8 {
    olpM,
    olpO,
    olpN,
    olpC,
};

// Tab kinds of the tabbed order pages (o84_tabs.tab_type): "AT" account types, "ST" section
// types, "DC" deponents, "AC" account codes, "SC" section codes, "DP" depositories.
enum class TOrderTabType : quint8 {
    ottAccountTypes,
    ottSectionTypes,
    ottDeponents,
    ottAccountCodes,
    ottSectionCodes,
    ottDepositories,
};

// Code to value: exact comparison (case matters, no trimming); an unknown code gives the
// first value (dtUnknown, dsUnknown, dksUnknown), except StrToOLProvision, which gives olpN.
QString DocTypeToStr(TDocType type);
TDocType StrToDocType(const QString &code);
QString DocStatusToStr(TDocStatus status);
TDocStatus StrToDocStatus(const QString &code);
QString KeepStatusToStr(TDocKeepStatus status);
TDocKeepStatus StrToDocKeepStatus(const QString &code);
TOLProvision StrToOLProvision(const QString &code);
QString RelationTypeToStr(TDocFileRelation relation);
QString OrderTabTypeToStr(TOrderTabType tab);

// The table that holds the type-specific row of a document of the type, keyed by doc_id
// ("orders", "tranzit_docs", ...). Throws Exception "Для "<code>" не определено
// таблицы-дескриптора" for a type without one.
QString GetDocDataTableOfType(TDocType type);

// Direction orders: "62" and "63".
bool IsDirectionOrderType(const QString &orderTypeId);
// "'62','63'": a fragment of code constants for an SQL "in" list.
QString GetDirectionOrderTypesSQL();
QString GetOrder62TypeId();

// Order-type code sets, compared exactly.
bool IsAgreementType(const QString &orderTypeId);
// "trzt_SubscrList" for "2LISTRU", "tranzit_doc_agr_sell" for any other code.
QString GetAgreementTableName(const QString &orderTypeId);
bool IsStandardTranzitType(const QString &orderTypeId);
bool IsDealerReportType(const QString &orderTypeId);
bool IsXMLViewOrderType(const QString &orderTypeId);
// Report forms (reports.out_form) that are edited on a form.
bool IsReportWithFormEdit(const QString &outForm);

// The depository's own participant code.
inline constexpr char16_t kDepositoryParticipantCode[] = u"QVT000000000";
// The depository's own code, or any code beginning with "QVT".
bool IsDepositoryCode(const QString &participantCode);

// File extensions, upper case with the dot.
inline constexpr char16_t kSgnExt[] = u".SGN";     // detached signature
inline constexpr char16_t kTmpSgnExt[] = u".~SGN"; // signature being written
inline constexpr char16_t kCryExt[] = u".CRY";     // encrypted file
inline constexpr char16_t kZipExt[] = u".ZIP";
inline constexpr char16_t kXmlExt[] = u".XML";
inline constexpr char16_t kDbfExt[] = u".DBF";
inline constexpr char16_t kHtmExt[] = u".HTM";
inline constexpr char16_t kRtfExt[] = u".RTF";

// True when the file name's extension, from its last dot and with the dot, equals ext without
// regard to case; a name without a dot matches only the empty extension.
bool HasFileExt(const QString &fileName, const QString &ext);

// The display name of the plain file document kind.
inline constexpr char16_t kFilesDocDisplayName[] = u"Прочий документ";

} // namespace tarn
