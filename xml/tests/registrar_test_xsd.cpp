/*
 * Builds, as text, an XML schema for one registrar format version, against which the tests
 * validate written files. The parts that vary between versions are worked out first and then
 * dropped into a fixed frame of shared types. Small helpers produce the recurring shapes, and
 * tables list the runs of optional elements. Since the content models are sequences, the order in
 * which the pieces are appended is itself part of what is tested. Both document roots end up in
 * the one schema, so it serves instructions and requests alike.
 */
#include "registrar_test_xsd.h"

#include <xml/typed/registrar_instructions.h>

#include <span>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// What the format versions differ in; the rest of the schema is the same for every version.
struct TVersionDifferences
{
    QString versionElement;   // the version element each root starts with
    QString versionAttribute; // the roots' version attribute, where the version is one
    QString entityRegDocTag;  // the code element of an entity's registration document
    QString blockType;        // the block type: its code, or an element holding the code
};

// Works out the four varying fragments once, so the rest of the code inserts text and makes no
// decisions about versions.
TVersionDifferences differencesOf(const TRegistrarFormatVersion &format, bool blockTypeAsCode)
{
    // The values follow the order of the struct's fields. When the version is an attribute, the
    // version element is fixed to 1 and a required attribute carries the real version; otherwise
    // the element carries it and the attribute fragment is empty. With blockTypeAsCode the code
    // sits in a block_type_code child, without it directly in block_type.
    return {
        u"<xs:element name=\"version\" type=\"xs:string\" fixed=\"%1\"/>"_s.arg(
            format.VersionAsAttribute ? u"1"_s : format.Version),
        format.VersionAsAttribute
            ? u"<xs:attribute name=\"version\" type=\"xs:string\" use=\"required\" fixed=\"%1\"/>"_s
                  .arg(format.Version)
            : QString(),
        format.EntityRegDocTag,
        blockTypeAsCode
            ? u"<xs:element name=\"block_type\" minOccurs=\"0\"><xs:complexType><xs:sequence>"
              "<xs:element name=\"block_type_code\" type=\"code4\"/></xs:sequence>"
              "</xs:complexType></xs:element>"_s
            : u"<xs:element name=\"block_type\" type=\"code4\" minOccurs=\"0\"/>"_s,
    };
}

// An optional element of a simple (or named) type.
struct TOptional
{
    // Points to a string literal, so the tables hold no allocated strings; optionalElements
    // converts on use.
    const char16_t *name;
    // Either a built-in type with the xs prefix or one of the types that RegistrarTestXsd
    // declares. A name that is not declared there makes the whole schema invalid, not just the one
    // element.
    const char16_t *type;
};

// The families of optional elements, as the schema has them; each in the order it is written.

// A party's address.
const TOptional kAddress[] = {{u"index", u"xs:string"}, {u"address", u"text254"}};
// An entity's registration document.
const TOptional kEntityRegistration[] = {{u"reg_num", u"text35"},
                                         {u"reg_doc_part", u"text35"},
                                         {u"date_of_incorporation", u"xs:date"},
                                         {u"reg_org", u"xs:string"}};
// An individual's identity document.
const TOptional kIdentityDocument[] = {{u"doc_ser", u"text35"},
                                       {u"doc_num", u"text35"},
                                       {u"doc_date", u"xs:date"},
                                       {u"org", u"xs:string"},
                                       {u"place", u"xs:string"}};
// What kind a security is.
const TOptional kSecurityKind[] = {{u"security_classification", u"code4"},
                                   {u"security_category", u"code4"},
                                   {u"security_type", u"xs:string"}};
// A security's registration.
const TOptional kSecurityRegistration[] = {{u"state_reg_num", u"xs:string"},
                                           {u"state_reg_date", u"xs:date"},
                                           {u"ISIN_identifier", u"xs:string"}};
// A basis of the transaction.
const TOptional kBasis[] = {{u"doc_num", u"xs:string"}, {u"doc_date", u"xs:date"}};
// The statement a request wants.
const TOptional kStatement[] = {{u"date", u"xs:date"},
                                {u"start_date", u"xs:date"},
                                {u"end_date", u"xs:date"},
                                {u"security", u"security"},
                                {u"quantity", u"quantity"}};
// The document a confirmation is of.
const TOptional kDocLink[] = {{u"out_doc_num", u"xs:string"}, {u"in_doc_num", u"xs:string"}};

// A family of optional elements, one a line at the depth.
QString optionalElements(int depth, std::span<const TOptional> elements)
{
    // Elements come out in table order, and within a sequence that order binds the written file:
    // any of them may be missing, but those present must keep their places. The depth is only
    // indentation and has no effect on validation.
    QString text;
    for (const TOptional &element : elements) {
        text += QString(depth, u' ') +
                u"<xs:element name=\"%1\" type=\"%2\" minOccurs=\"0\"/>\n"_s.arg(
                    QString::fromUtf16(element.name), QString::fromUtf16(element.type));
    }
    return text;
}

// A coded type: its code element and an optional narrative.
QString codedElement(int depth, const QString &name, const QString &codeElement)
{
    // The element itself and its code are both required, and the code may have at most four
    // characters. The name of the code element is a parameter because the registration document's
    // one changes with the version.
    const QString indent(depth, u' ');
    return indent + u"<xs:element name=\"%1\"><xs:complexType><xs:sequence>\n"_s.arg(name) +
           indent +
           u" <xs:element name=\"%1\" type=\"code4\"/><xs:element name=\"narrative\" "
           "type=\"xs:string\" minOccurs=\"0\"/>\n"_s.arg(codeElement) +
           indent + u"</xs:sequence></xs:complexType></xs:element>\n"_s;
}

// An optional amount in a currency.
QString amountElement(const QString &name)
{
    // Currency and amount may each be missing. The amount is a decimal, so a value written with a
    // decimal comma would be rejected. The indentation is fixed, as both users stand at the same
    // depth.
    return u" <xs:element name=\"%1\" minOccurs=\"0\"><xs:complexType><xs:sequence>\n"
           "  <xs:element name=\"ccy_code\" type=\"xs:string\" minOccurs=\"0\"/><xs:element "
           "name=\"amount\" type=\"xs:decimal\" minOccurs=\"0\"/>\n"
           " </xs:sequence></xs:complexType></xs:element>\n"_s.arg(name);
}

// An optional date wrapped in an element of its own.
QString datedElement(int depth, const QString &name)
{
    // The wrapper may be left out, but once it is there it must contain a valid date; an empty
    // wrapper fails. A writer without a date therefore has to omit the whole element.
    return QString(depth, u' ') +
           u"<xs:element name=\"%1\" minOccurs=\"0\"><xs:complexType><xs:sequence><xs:element "
           "name=\"date\" type=\"xs:date\"/></xs:sequence></xs:complexType></xs:element>\n"_s.arg(
               name);
}

// A document root: the version, the parts every document names, its own body and the
// remarks.
QString rootElement(const QString &name, const QString &body, const TVersionDifferences &version)
{
    // The body goes between the account holder and the remarks, so it must consist of complete
    // element declarations. The attribute fragment follows the closed sequence, where XML Schema
    // requires attributes to stand; for versions without one it adds nothing.
    return u"<xs:element name=\"%1\"><xs:complexType><xs:sequence>\n"_s.arg(name) + u' ' +
           version.versionElement + uR"(
 <xs:element name="header" type="header"/>
 <xs:element name="issuer" type="issuer"/>
 <xs:element name="account_dtls" type="account_dtls" minOccurs="0"/>
 <xs:element name="account_holder" type="party"/>
)"_s + body +
           u" <xs:element name=\"add_info\" type=\"add_info\" minOccurs=\"0\"/>\n</xs:sequence>"_s +
           version.versionAttribute + u"</xs:complexType></xs:element>\n"_s;
}

// The body of a request for information after the parts every document names: the statement
// wanted, or the confirmation of a document with its transaction.
QString requestBody()
{
    // The choice is optional and admits one group at most: a file may have a statement, a
    // confirmation or neither, but not both. Nothing ties the group to the value of
    // statement_type, so that link has to be tested elsewhere.
    QString body = uR"( <xs:element name="statement_type" type="code4"/>
 <xs:choice minOccurs="0">
  <xs:element name="statement"><xs:complexType><xs:sequence>
)"_s;
    // All children are optional, so an empty statement element is valid too.
    body += optionalElements(3, kStatement);
    body += uR"(  </xs:sequence></xs:complexType></xs:element>
  <xs:element name="confirmation"><xs:complexType><xs:sequence>
   <xs:element name="doc_link"><xs:complexType><xs:sequence>
)"_s;
    // The doc_link element is required inside a confirmation, while everything in it may be
    // missing.
    body += optionalElements(4, kDocLink);
    body += datedElement(4, u"out_doc_date"_s);
    body += datedElement(4, u"in_reg_date"_s);
    // Refers to the transaction type that instructions use as well, so a change there affects both
    // kinds.
    body += uR"(   </xs:sequence></xs:complexType></xs:element>
   <xs:element name="transaction" type="transaction"/>
  </xs:sequence></xs:complexType></xs:element>
 </xs:choice>
)"_s;
    return body;
}

} // namespace

// A schema of one format version for both roots, as strict as the order and the kinds of the
// elements the registrars take.
QString RegistrarTestXsd(const TRegistrarFormatVersion &format, bool blockTypeAsCode)
{
    // The form of the block type is passed beside the format and not read from it, so the caller
    // is responsible for the two agreeing.
    const TVersionDifferences version = differencesOf(format, blockTypeAsCode);
    // The three length limits used throughout. They count characters, not bytes, and bind the
    // written file; what a loader does with longer text is not covered by them.
    QString xsd = uR"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:simpleType name="code4"><xs:restriction base="xs:string"><xs:maxLength value="4"/></xs:restriction></xs:simpleType>
<xs:simpleType name="text35"><xs:restriction base="xs:string"><xs:maxLength value="35"/></xs:restriction></xs:simpleType>
<xs:simpleType name="text254"><xs:restriction base="xs:string"><xs:maxLength value="254"/></xs:restriction></xs:simpleType>
<xs:complexType name="header"><xs:sequence>
 <xs:element name="doc_num" type="xs:string"/>
)"_s;
    // The header's number is required but its date is not, because datedElement makes the wrapper
    // optional.
    xsd += datedElement(1, u"doc_date"_s);
    // A party must have an id with exactly one of issuer or scheme name, so a writer cannot drop
    // the id of a party that has none and has to fill something in. The registration number is
    // exactly 13 digits, such as 1027700000001, and the country exactly two characters.
    xsd += uR"(</xs:sequence></xs:complexType>
<xs:complexType name="issuer"><xs:sequence>
 <xs:element name="id"><xs:complexType><xs:sequence>
  <xs:element name="id" type="xs:string"/><xs:element name="issuer" type="xs:string" fixed="FCSM"/>
 </xs:sequence></xs:complexType></xs:element>
 <xs:element name="name" type="text254" minOccurs="0"/>
</xs:sequence></xs:complexType>
<xs:complexType name="account_dtls"><xs:sequence>
 <xs:element name="account_id" minOccurs="0"><xs:complexType><xs:sequence>
  <xs:element name="id" type="text35"/><xs:element name="issuer" type="code4"/>
 </xs:sequence></xs:complexType></xs:element>
 <xs:element name="account_type" type="code4" minOccurs="0"/>
</xs:sequence></xs:complexType>
<xs:complexType name="party"><xs:sequence>
 <xs:element name="id"><xs:complexType><xs:sequence>
  <xs:element name="id" type="text35"/>
  <xs:choice><xs:element name="issuer" type="code4"/><xs:element name="scheme_name" type="code4"/></xs:choice>
 </xs:sequence></xs:complexType></xs:element>
 <xs:element name="name" type="text254" minOccurs="0"/>
 <xs:element name="ogrn" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string"><xs:pattern value="[0-9]{13}"/></xs:restriction></xs:simpleType></xs:element>
 <xs:element name="address" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="partad"><xs:complexType><xs:sequence>
  <xs:element name="country" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string"><xs:length value="2"/></xs:restriction></xs:simpleType></xs:element>
)"_s;
    xsd += optionalElements(2, kAddress);
    // A party lists any number of entity registrations or one individual document, never a
    // mixture. The choice does not depend on individual_or_entity, so an entity with an
    // individual's document would still validate.
    xsd +=
        uR"( </xs:sequence></xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>
 <xs:element name="individual_or_entity"><xs:simpleType><xs:restriction base="xs:string">
  <xs:enumeration value="LEGL"/><xs:enumeration value="INDV"/></xs:restriction></xs:simpleType></xs:element>
 <xs:choice>
  <xs:element name="entity_reg_dtls" minOccurs="0" maxOccurs="unbounded"><xs:complexType><xs:sequence>
)"_s;
    // The one place inside a party that depends on the version.
    xsd += codedElement(3, u"reg_doc_type"_s, version.entityRegDocTag);
    xsd += optionalElements(3, kEntityRegistration);
    // Optional without a maximum given, which means one at most; a second identity document makes
    // the file invalid.
    xsd += uR"(  </xs:sequence></xs:complexType></xs:element>
  <xs:element name="individual_document" minOccurs="0"><xs:complexType><xs:sequence>
)"_s;
    xsd += codedElement(3, u"doc_type"_s, u"individual_document_type_code"_s);
    xsd += optionalElements(3, kIdentityDocument);
    xsd += uR"(  </xs:sequence></xs:complexType></xs:element>
 </xs:choice>
</xs:sequence></xs:complexType>
<xs:complexType name="security"><xs:sequence>
)"_s;
    xsd += optionalElements(1, kSecurityKind);
    // Stands between the two tables because the nominal value comes after the security's kind and
    // before its registration.
    xsd += amountElement(u"nominal_value"_s);
    xsd += optionalElements(1, kSecurityRegistration);
    // The units and the fraction are each optional, but a fraction needs both numerator and
    // denominator. The transaction type accepts DELI and RECE only, and the block indicator Yes
    // and No.
    xsd += uR"(</xs:sequence></xs:complexType>
<xs:complexType name="quantity"><xs:sequence>
 <xs:element name="units" type="xs:decimal" minOccurs="0"/>
 <xs:element name="fraction" minOccurs="0"><xs:complexType><xs:sequence>
  <xs:element name="numerator" type="xs:decimal"/><xs:element name="denominator" type="xs:decimal"/>
 </xs:sequence></xs:complexType></xs:element>
</xs:sequence></xs:complexType>
<xs:complexType name="transaction"><xs:sequence>
 <xs:element name="transaction_type"><xs:simpleType><xs:restriction base="xs:string">
  <xs:enumeration value="DELI"/><xs:enumeration value="RECE"/></xs:restriction></xs:simpleType></xs:element>
 <xs:element name="security" type="security"/>
 <xs:element name="quantity" type="quantity" minOccurs="0"/>
 <xs:element name="block_indicator" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
  <xs:enumeration value="Yes"/><xs:enumeration value="No"/></xs:restriction></xs:simpleType></xs:element>
)"_s;
    // Placed between the indicator and the settlement amount; both forms of the fragment are
    // optional, so a file without a block type passes in any version.
    xsd += u' ' + version.blockType + u'\n';
    xsd += amountElement(u"settlement_amount"_s);
    // The other side of the transaction reuses the account and party types of the document's
    // holder, so the same rules bind both parties. The basis may repeat without limit.
    xsd += uR"( <xs:element name="contragent"><xs:complexType><xs:sequence>
  <xs:element name="account_dtls" type="account_dtls" minOccurs="0"/><xs:element name="account_holder" type="party"/>
 </xs:sequence></xs:complexType></xs:element>
 <xs:element name="based_info" minOccurs="0" maxOccurs="unbounded"><xs:complexType><xs:sequence>
)"_s;
    xsd += codedElement(2, u"contract_type"_s, u"contract_code"_s);
    xsd += optionalElements(2, kBasis);
    // The remarks allow text mixed with any elements, and skip tells the validator not to look for
    // their declarations. A remark with markup, such as a note with a bold word in it, therefore
    // passes although neither element is declared.
    xsd += uR"( </xs:sequence></xs:complexType></xs:element>
</xs:sequence></xs:complexType>
<xs:complexType name="add_info" mixed="true"><xs:sequence>
 <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
</xs:sequence></xs:complexType>
)"_s;
    // Both roots are global elements, so the validator takes the one that matches the file's
    // document element. The schema therefore does not check that a file is of the kind a test
    // asked for.
    xsd += rootElement(u"INSTRUCTION_TO_DELIVER"_s,
                       u" <xs:element name=\"transaction\" type=\"transaction\"/>\n"_s, version);
    xsd += rootElement(u"REQUEST_FOR_STATEMENT"_s, requestBody(), version);
    return xsd + u"</xs:schema>\n"_s;
}

} // namespace tarn
