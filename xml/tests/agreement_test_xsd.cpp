/*
 * Assembles an XML Schema as one string from tables of names and a fixed frame. The body table
 * gives one element per entry, the two requisite tables give one complex type each, and the rules
 * text becomes the single permitted value of its element. The names land in xs:sequence groups, so
 * the order of the tables is itself part of what is checked. Type names are joined as plain text:
 * a name in the body table that is neither declared in the frame nor built into XML Schema shows
 * up only when a validator loads the result.
 */
#include "agreement_test_xsd.h"

#include <QStringList>

#include <span>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// "name:type" of the body elements in the order they are written; the type is one of the
// simple types of the schema below.
const char16_t *const kBodyElements[] = {
    u"AGREMENT_CODE:code12",
    u"PROP_CURR:propCurr",
    u"AGREEMENT_NAME:text120",
    u"AGREEMENT_NUM:text120",
    u"AGREEMENT_DATE:xs:date",
    u"WITH_DEPONENT_CODE:code12",
    u"WITH_REPRESENT:xs:string",
    u"WITH_BASE_ON:xs:string",
    u"DEP_DEPONENT_CODE:code12",
    u"DEP_REPRESENT:xs:string",
    u"DEP_BASE_ON:xs:string",
    u"SECURITY_CODE:code12",
    u"QUANTITY:typedInteger",
    u"PRICE:typedNumber",
    u"AMMOUNT:number",
    u"DEAL_PRICE:number",
    u"CURRENCY_DEAL:currency",
    u"CURRENCY_SETTLE:currency",
    u"VALUE_DATE:xs:date",
    u"WITH_DEPONENT_NAME:xs:string",
    u"WITH_DEPO_ACC_CODE:xs:string",
    u"WITH_ACC_OW_CODE:xs:string",
    u"WITH_SECTION_CODE:xs:string",
    u"DEP_DEPONENT_NAME:xs:string",
    u"DEP_DEPO_ACC_CODE:xs:string",
    u"DEP_ACC_OW_CODE:xs:string",
    u"DEP_SECTION_CODE:xs:string",
    u"ADD_INFO:xs:string",
    u"DEP_ADDRESS:xs:string",
    u"DEP_LOCATION:xs:string",
    u"WITH_ADDRESS:xs:string",
    u"WITH_LOCATION:xs:string",
    u"SEND_TEXT_WITH_DOC:flag",
    u"WITH_INN:xs:string",
    u"DEP_INN:xs:string",
    u"WITH_DEPONENT_FULLNAME:xs:string",
    u"DEP_DEPONENT_FULLNAME:xs:string",
    u"WITH_REPR_INN:xs:string",
    u"DEP_REPR_INN:xs:string",
    u"WITH_REPR_DEPONENT_FULLNAME:xs:string",
    u"DEP_REPR_DEPONENT_FULLNAME:xs:string",
    u"WITH_REP_ACC_OW_CODE:xs:string",
    u"WITH_REP_DEPONENT_NAME:xs:string",
    u"WITH_REP_DEPO_ACC_CODE:xs:string",
    u"WITH_REP_SECTION_CODE:xs:string",
    u"WITH_REP_ADDRESS:xs:string",
    u"WITH_REP_LOCATION:xs:string",
    u"WITH_REP_DEPONENT_CODE:code12",
    u"WITH_REPRESENT_CODE:code12",
    u"DEP_REP_ACC_OW_CODE:xs:string",
    u"DEP_REP_DEPONENT_NAME:xs:string",
    u"DEP_REP_DEPO_ACC_CODE:xs:string",
    u"DEP_REP_SECTION_CODE:xs:string",
    u"DEP_REP_ADDRESS:xs:string",
    u"DEP_REP_LOCATION:xs:string",
    u"DEP_REP_DEPONENT_CODE:code12",
    u"DEP_REPRESENT_CODE:code12",
    u"DOC_DATE:xs:date",
    u"DOC_NUM:xs:string",
};

// The requisite columns of each kind after the side, in the order they are written.
const char16_t *const kRoubleRequisites[] = {u"BANK_NAME", u"BANK_CITY", u"BANK_BIC",
                                             u"BANK_CORR", u"INN",       u"PAY_NAME",
                                             u"PAY_ACCOUN", u"ADDITION", u"PROPER_COD"};
// Since these columns form a sequence, one written out of place fails validation even though each
// may be absent. PROPER_COD ends both kinds of row, so a new column belongs before it only if the
// writer puts it there too.
const char16_t *const kCurrencyRequisites[] = {
    u"CURRENCY_C", u"OW_ACC_N1", u"OW_ACC_N2", u"OW_ADDR1",   u"OW_ADDR2",   u"OWNER_INN",
    u"OWNER_IIN",  u"OW_ACC",    u"OW_SWIFT",  u"OW_BN_N1",   u"OW_BN_N2",   u"OW_BN_A1",
    u"OW_BN_A2",   u"OW_B_SWIFT", u"OW_B_BIC", u"BANK_ACC_C", u"MD_BN_N1",   u"MD_BN_N2",
    u"MD_BN_A1",   u"MD_BN_A2",  u"MD_B_SWIFT", u"MD_B_BIC",  u"PROPER_COD"};

// The agreement rules every file carries, word for word (the peers compare them so).
constexpr char16_t kRules[] =
    u"Настоящий договор (далее - Договор) составлен в соответствии с Соглашением, указанныи в "
    u"п.1 настоящего договора (далее - Соглашение), действующим на момент подписание договора. "
    u"Стороны согласились со всем отношением, вытекающим из Договора, применять условия и "
    u"принципы Соглашения. Значение полей Договора определяется в соответствии с п.2 "
    u"Приложением №1 к настоящему Соглашению.";

// Builds the type of one requisite row. SELLER_OR_BUYER has no minOccurs and is therefore
// required, while the columns may be missing or empty. The name must be spelled exactly as in the
// type attributes of the closing xs:choice, or the schema does not load.
QString requisiteType(const QString &name, std::span<const char16_t *const> columns)
{
    QString type = u"<xs:complexType name=\"%1\"><xs:sequence>\n"
                   " <xs:element name=\"SELLER_OR_BUYER\" type=\"side\"/>\n"_s.arg(name);
    for (const char16_t *column : columns)
        type += u" <xs:element name=\"%1\" type=\"xs:string\" minOccurs=\"0\"/>\n"_s.arg(
            QString::fromUtf16(column));
    return type + u"</xs:sequence></xs:complexType>\n"_s;
}

} // namespace

// Takes no input and gives the same text on each call. The parts are joined in document order:
// simple types, the two row types, then the root element with the body, the rules and the
// requisite rows.
QString AgreementTestXsd()
{
    QString body;
    for (const char16_t *element : kBodyElements) {
        const QString entry = QString::fromUtf16(element);
        // The first colon is the separator, because the type may hold one of its own:
        // "AGREEMENT_DATE:xs:date" splits at 14 into "AGREEMENT_DATE" and "xs:date".
        const qsizetype colon = entry.indexOf(u':');
        const QString name = entry.left(colon);
        // The side a file is matched by is always there; every other empty value is dropped.
        body += u" <xs:element name=\"%1\" type=\"%2\"%3/>\n"_s.arg(
            name, entry.mid(colon + 1),
            name == u"PROP_CURR"_s ? QString() : u" minOccurs=\"0\""_s);
    }
    // Patterns must match the whole value: number takes "12,5" but not "12.5". typedNumber takes
    // "ABCD12,5", "7" or "ABCD" alone; both its parts are optional, so minLength is what bars the
    // empty text. typedInteger is the same without a fraction. The exact lengths of currency, flag
    // and side also refuse an empty element, so an empty value has to be left out. The xs:choice
    // forbids mixing the two kinds of row but accepts a file with none. The final arg call binds
    // to the last literal alone, so percent signs in the parts before it are not touched.
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:simpleType name="code12"><xs:restriction base="xs:string"><xs:maxLength value="12"/></xs:restriction></xs:simpleType>
<xs:simpleType name="text120"><xs:restriction base="xs:string"><xs:maxLength value="120"/></xs:restriction></xs:simpleType>
<xs:simpleType name="currency"><xs:restriction base="xs:string"><xs:length value="3"/></xs:restriction></xs:simpleType>
<xs:simpleType name="flag"><xs:restriction base="xs:string"><xs:length value="1"/></xs:restriction></xs:simpleType>
<xs:simpleType name="propCurr"><xs:restriction base="xs:string"><xs:pattern value="[RrCc]"/></xs:restriction></xs:simpleType>
<xs:simpleType name="side"><xs:restriction base="xs:string"><xs:length value="1"/></xs:restriction></xs:simpleType>
<xs:simpleType name="number"><xs:restriction base="xs:string"><xs:pattern value="-?[0-9]+(,[0-9]+)?"/></xs:restriction></xs:simpleType>
<xs:simpleType name="typedNumber"><xs:restriction base="xs:string"><xs:pattern value="([A-Z]{4})?(-?[0-9]+(,[0-9]+)?)?"/><xs:minLength value="1"/></xs:restriction></xs:simpleType>
<xs:simpleType name="typedInteger"><xs:restriction base="xs:string"><xs:pattern value="([A-Z]{4})?(-?[0-9]+)?"/><xs:minLength value="1"/></xs:restriction></xs:simpleType>
)"_s + requisiteType(u"roubleRequisites"_s, kRoubleRequisites) +
           requisiteType(u"currencyRequisites"_s, kCurrencyRequisites) +
           uR"(<xs:element name="TRANZIT_DOC_AGR_SELL"><xs:complexType><xs:sequence>
)"_s + body +
           uR"( <xs:element name="AGREEMENT_RULES"><xs:simpleType><xs:restriction base="xs:string"><xs:enumeration value="%1"/></xs:restriction></xs:simpleType></xs:element>
 <xs:choice>
  <xs:element name="TRANZIT_AGR_R_PROP" type="roubleRequisites" minOccurs="0" maxOccurs="unbounded"/>
  <xs:element name="TRANZIT_AGR_C_PROP" type="currencyRequisites" minOccurs="0" maxOccurs="unbounded"/>
 </xs:choice>
</xs:sequence></xs:complexType></xs:element>
</xs:schema>
)"_s.arg(QString::fromUtf16(kRules));
}

} // namespace tarn
