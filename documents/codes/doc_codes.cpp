/*
 * Translates between the document enums and the text codes that stand for them, and sorts order
 * types, report forms, participant codes and file names by fixed lists. Each enum has a table
 * whose position is the enum's numeric value, so one table serves both directions: codesAt turns a
 * value into text, codesIndexOf turns text into a value. The classification functions search their
 * own short lists through codesContain or compare directly. Nothing here keeps state between
 * calls; the tables are constants.
 */
#include "doc_codes.h"

#include <platform/core/exceptions.h>

#include <algorithm>
#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Entry order must equal the order of TDocType, since conversions cast between index and enum. The
// assertion below catches a missing or extra entry, but not two entries swapped.
static constexpr const char16_t *kDocTypeCodes[] = {
    u"UNKNOWN", u"ORDER", u"REPORT",   u"PATTERN",  u"IMPORT",  u"TRANZIT", u"INFOLET", u"OWNREQ",
    u"UVED",    u"NPTI",  u"OWNERNOT", u"OLADVICE", u"CORPACT", u"RESTREP", u"FILES",   u"CRDDEAL",
};
static_assert(std::size(kDocTypeCodes) == kDocTypeCount);

// Empty where the type keeps nothing of its own.
static constexpr const char16_t *kDocDataTables[] = {
    u"",
    u"orders",
    u"",
    u"orders",
    u"",
    u"tranzit_docs",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"ol_advice",
    u"ol_corp_actions",
    u"",
    u"document_file",
    u"rc_credi_deal",
};
static_assert(std::size(kDocDataTables) == kDocTypeCount);

static constexpr const char16_t *kDocStatusCodes[] = {
    u"UNKNOWN",     u"EDIT",     u"CHECK",        u"SIGN",      u"LSEND",      u"SEND",
    u"WCONF",       u"DELIVER",  u"ACCEPT",       u"NACCEPT",   u"EXECUTE",    u"NEXECUTE",
    u"RCVD",        u"PRCSD",    u"RECEIVED",     u"AGREED",    u"IMPORT",     u"TWCONF",
    u"TNACCEPT",    u"TACCEPT",  u"TINPROGRESS",  u"TFINISHED", u"DELIVERERR", u"RECEIVEDERR",
    u"EXPORT",      u"OLNEW",    u"OLPROGRESS",   u"OLFINISH",  u"OLDELAY",    u"OLEXPIRE",
    u"OLNREQUIRED", u"CANCELED", u"DELIVEREDQVT", u"SENT",
};
static_assert(std::size(kDocStatusCodes) == kDocStatusCount);

static constexpr const char16_t *kKeepStatusCodes[] = {u"UNKNOWN", u"ARCHIVE", u"WORK", u"DEL"};
static_assert(std::size(kKeepStatusCodes) == kDocKeepStatusCount);

// StrToOLProvision casts the index found here to TOLProvision, so a reordered entry changes the
// meaning of a code.
static constexpr const char16_t *kOLProvisionCodes[] = {u"M", u"O", u"N", u"C"};

static constexpr const char16_t *kRelationTypeCodes[] = {
    u"ANS_ORDER", u"CVR_L_IN", u"CVR_LET",    u"DOC_BINARY", u"ORDER_DBF",
    u"ORDER_XML", u"REPORT",   u"TRNZT_FILE", u"TRNZT_OLD",  u"FILES",
};

static constexpr const char16_t *kOrderTabTypeCodes[] = {u"AT", u"ST", u"DC", u"AC", u"SC", u"DP"};

// The index is checked only where Q_ASSERT is active; elsewhere a value outside the enum would
// read past the table, so callers must pass a real enumerator.
template <std::size_t N> static QString codesAt(const char16_t *const (&table)[N], int index)
{
    Q_ASSERT(index >= 0 && std::size_t(index) < N);
    return QString::fromUtf16(table[index]);
}

// The index of the code in the table; fallback when it is not there.
template <std::size_t N>
static int codesIndexOf(const char16_t *const (&table)[N], const QString &code, int fallback)
{
    // The match is exact and case-sensitive: "EDIT" in kDocStatusCodes gives 1, while "edit" gives
    // the fallback.
    for (std::size_t i = 0; i < N; ++i) {
        if (code == QStringView(table[i]))
            return int(i);
    }
    return fallback;
}

template <std::size_t N>
static bool codesContain(const char16_t *const (&table)[N], const QString &code)
{
    return codesIndexOf(table, code, -1) >= 0;
}

QString DocTypeToStr(TDocType type)
{
    return codesAt(kDocTypeCodes, int(type));
}
TDocType StrToDocType(const QString &code)
{
    // An unrecognised or empty code becomes value 0, the one written as "UNKNOWN", so the caller
    // gets no error. The status and keep status parsers do the same.
    return TDocType(codesIndexOf(kDocTypeCodes, code, 0));
}

QString DocStatusToStr(TDocStatus status)
{
    return codesAt(kDocStatusCodes, int(status));
}
TDocStatus StrToDocStatus(const QString &code)
{
    return TDocStatus(codesIndexOf(kDocStatusCodes, code, 0));
}

QString KeepStatusToStr(TDocKeepStatus status)
{
    return codesAt(kKeepStatusCodes, int(status));
}
TDocKeepStatus StrToDocKeepStatus(const QString &code)
{
    return TDocKeepStatus(codesIndexOf(kKeepStatusCodes, code, 0));
}

TOLProvision StrToOLProvision(const QString &code)
{
    // Unlike the parsers above, an unknown code must not fall back to index 0, which is the valid
    // code "M"; it becomes olpN.
    return TOLProvision(codesIndexOf(kOLProvisionCodes, code, int(TOLProvision::olpN)));
}

QString RelationTypeToStr(TDocFileRelation relation)
{
    return codesAt(kRelationTypeCodes, int(relation));
}

QString OrderTabTypeToStr(TOrderTabType tab)
{
    return codesAt(kOrderTabTypeCodes, int(tab));
}

// PATTERN shares the table "orders" with ORDER. A type with an empty entry, such as REPORT, throws
// instead of returning a name that would break the caller's SQL.
QString GetDocDataTableOfType(TDocType type)
{
    const QString table = codesAt(kDocDataTables, int(type));
    if (table.isEmpty()) {
        throw Exception(u"Для \"%1\" не определено таблицы-дескриптора"_s.arg(DocTypeToStr(type)));
    }
    return table;
}

// The first entry must stay "62", because GetOrder62TypeId takes it by position.
static constexpr const char16_t *kDirectionOrderTypes[] = {u"62", u"63"};

bool IsDirectionOrderType(const QString &orderTypeId)
{
    return codesContain(kDirectionOrderTypes, orderTypeId);
}

// Gives a quoted, comma-separated list without parentheses, here '62','63'. The codes are not
// escaped, so an entry must not contain an apostrophe.
QString GetDirectionOrderTypesSQL()
{
    QString list;
    for (const char16_t *code : kDirectionOrderTypes) {
        if (!list.isEmpty())
            list += u',';
        list += u'\'' + QString::fromUtf16(code) + u'\'';
    }
    return list;
}

QString GetOrder62TypeId()
{
    return QString::fromUtf16(kDirectionOrderTypes[0]);
}

bool IsAgreementType(const QString &orderTypeId)
{
    static constexpr const char16_t *codes[] = {u"2SELL4RU", u"2SELL_RU", u"2SELL4CU", u"2SELL_CU",
                                                u"2LISTRU"};
    return codesContain(codes, orderTypeId);
}

// Every code other than "2LISTRU" gets the sell table, even one that IsAgreementType rejects, so
// the kind has to be established beforehand.
QString GetAgreementTableName(const QString &orderTypeId)
{
    return orderTypeId == u"2LISTRU"_s ? u"trzt_SubscrList"_s : u"tranzit_doc_agr_sell"_s;
}

bool IsStandardTranzitType(const QString &orderTypeId)
{
    static constexpr const char16_t *codes[] = {u"QVT0STND", u"4RESTR08"};
    return codesContain(codes, orderTypeId);
}

bool IsDealerReportType(const QString &orderTypeId)
{
    return orderTypeId == u"4DLOTCH"_s;
}

bool IsXMLViewOrderType(const QString &orderTypeId)
{
    static constexpr const char16_t *codes[] = {
        u"5RESTR03", u"5RESTR04", u"5RESTR05", u"5RESTR06", u"5RESTR07", u"5CBROTCH", u"5RESTR09",
        u"3RZQ05",   u"3RZQ06",   u"3RZQ07",   u"3RZQ08",   u"3RZQ09",   u"3RZQ10",   u"2201",
        u"2202",     u"2203",     u"5CUST03",  u"5CUST04",  u"4CUST01",  u"4CUST10",  u"5CUST06",
    };
    return codesContain(codes, orderTypeId);
}

bool IsReportWithFormEdit(const QString &outForm)
{
    static constexpr const char16_t *codes[] = {u"IS401", u"IS411", u"MS140", u"IS4A1"};
    return codesContain(codes, outForm);
}

bool IsDepositoryCode(const QString &participantCode)
{
    // A code shorter than three characters is compared whole and does not match the prefix; "QVT"
    // alone does.
    return participantCode == QStringView(kDepositoryParticipantCode) ||
           participantCode.left(3) == u"QVT"_s;
}

// The extension is passed with its dot, and only the last one counts: "a.tar.GZ" matches ".gz" but
// not ".tar.gz". For a name without an extension, only an empty ext matches.
bool HasFileExt(const QString &fileName, const QString &ext)
{
    // A dot in a folder name is no extension of the file.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Both separators are considered whatever the platform. In "a.b/file" the dot is at 1 and the
    // slash at 3, so the file has no extension.
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const QString own = dot < 0 || dot < slash ? QString() : fileName.mid(dot);
    return own.compare(ext, Qt::CaseInsensitive) == 0;
}

} // namespace tarn
