#include "registrar_test_xsd.h"

#include <xml/typed/registrar_instructions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A schema of one format version for both roots, as strict as the order and the kinds of the
// elements the registrars take: the version in its form, the code element of an entity's
// registration document and the form of the block type differ from version to version.
QString RegistrarTestXsd(const TRegistrarFormatVersion &format, bool blockTypeAsCode)
{
    const QString versionElement =
        u"<xs:element name=\"version\" type=\"xs:string\" fixed=\"%1\"/>"_s.arg(
            format.VersionAsAttribute ? u"1"_s : format.Version);
    const QString versionAttribute =
        format.VersionAsAttribute
            ? u"<xs:attribute name=\"version\" type=\"xs:string\" use=\"required\" fixed=\"%1\"/>"_s
                  .arg(format.Version)
            : QString();
    const QString blockType =
        blockTypeAsCode
            ? u"<xs:element name=\"block_type\" minOccurs=\"0\"><xs:complexType><xs:sequence>"
              "<xs:element name=\"block_type_code\" type=\"code4\"/></xs:sequence>"
              "</xs:complexType></xs:element>"_s
            : u"<xs:element name=\"block_type\" type=\"code4\" minOccurs=\"0\"/>"_s;
    QString xsd = uR"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:simpleType name="code4"><xs:restriction base="xs:string"><xs:maxLength value="4"/></xs:restriction></xs:simpleType>
<xs:simpleType name="text35"><xs:restriction base="xs:string"><xs:maxLength value="35"/></xs:restriction></xs:simpleType>
<xs:simpleType name="text254"><xs:restriction base="xs:string"><xs:maxLength value="254"/></xs:restriction></xs:simpleType>
<xs:complexType name="header"><xs:sequence>
 <xs:element name="doc_num" type="xs:string"/>
 <xs:element name="doc_date" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="date" type="xs:date"/></xs:sequence></xs:complexType></xs:element>
</xs:sequence></xs:complexType>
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
  <xs:element name="index" type="xs:string" minOccurs="0"/>
  <xs:element name="address" type="text254" minOccurs="0"/>
 </xs:sequence></xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>
 <xs:element name="individual_or_entity"><xs:simpleType><xs:restriction base="xs:string">
  <xs:enumeration value="LEGL"/><xs:enumeration value="INDV"/></xs:restriction></xs:simpleType></xs:element>
 <xs:choice>
  <xs:element name="entity_reg_dtls" minOccurs="0" maxOccurs="unbounded"><xs:complexType><xs:sequence>
   <xs:element name="reg_doc_type"><xs:complexType><xs:sequence>
    <xs:element name="%TAG%" type="code4"/><xs:element name="narrative" type="xs:string" minOccurs="0"/>
   </xs:sequence></xs:complexType></xs:element>
   <xs:element name="reg_num" type="text35" minOccurs="0"/>
   <xs:element name="reg_doc_part" type="text35" minOccurs="0"/>
   <xs:element name="date_of_incorporation" type="xs:date" minOccurs="0"/>
   <xs:element name="reg_org" type="xs:string" minOccurs="0"/>
  </xs:sequence></xs:complexType></xs:element>
  <xs:element name="individual_document" minOccurs="0"><xs:complexType><xs:sequence>
   <xs:element name="doc_type"><xs:complexType><xs:sequence>
    <xs:element name="individual_document_type_code" type="code4"/><xs:element name="narrative" type="xs:string" minOccurs="0"/>
   </xs:sequence></xs:complexType></xs:element>
   <xs:element name="doc_ser" type="text35" minOccurs="0"/>
   <xs:element name="doc_num" type="text35" minOccurs="0"/>
   <xs:element name="doc_date" type="xs:date" minOccurs="0"/>
   <xs:element name="org" type="xs:string" minOccurs="0"/>
   <xs:element name="place" type="xs:string" minOccurs="0"/>
  </xs:sequence></xs:complexType></xs:element>
 </xs:choice>
</xs:sequence></xs:complexType>
<xs:complexType name="security"><xs:sequence>
 <xs:element name="security_classification" type="code4" minOccurs="0"/>
 <xs:element name="security_category" type="code4" minOccurs="0"/>
 <xs:element name="security_type" type="xs:string" minOccurs="0"/>
 <xs:element name="nominal_value" minOccurs="0"><xs:complexType><xs:sequence>
  <xs:element name="ccy_code" type="xs:string" minOccurs="0"/><xs:element name="amount" type="xs:decimal" minOccurs="0"/>
 </xs:sequence></xs:complexType></xs:element>
 <xs:element name="state_reg_num" type="xs:string" minOccurs="0"/>
 <xs:element name="state_reg_date" type="xs:date" minOccurs="0"/>
 <xs:element name="ISIN_identifier" type="xs:string" minOccurs="0"/>
</xs:sequence></xs:complexType>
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
 %BLOCK%
 <xs:element name="settlement_amount" minOccurs="0"><xs:complexType><xs:sequence>
  <xs:element name="ccy_code" type="xs:string" minOccurs="0"/><xs:element name="amount" type="xs:decimal" minOccurs="0"/>
 </xs:sequence></xs:complexType></xs:element>
 <xs:element name="contragent"><xs:complexType><xs:sequence>
  <xs:element name="account_dtls" type="account_dtls" minOccurs="0"/><xs:element name="account_holder" type="party"/>
 </xs:sequence></xs:complexType></xs:element>
 <xs:element name="based_info" minOccurs="0" maxOccurs="unbounded"><xs:complexType><xs:sequence>
  <xs:element name="contract_type"><xs:complexType><xs:sequence>
   <xs:element name="contract_code" type="code4"/><xs:element name="narrative" type="xs:string" minOccurs="0"/>
  </xs:sequence></xs:complexType></xs:element>
  <xs:element name="doc_num" type="xs:string" minOccurs="0"/>
  <xs:element name="doc_date" type="xs:date" minOccurs="0"/>
 </xs:sequence></xs:complexType></xs:element>
</xs:sequence></xs:complexType>
<xs:complexType name="add_info" mixed="true"><xs:sequence>
 <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
</xs:sequence></xs:complexType>
<xs:element name="INSTRUCTION_TO_DELIVER"><xs:complexType><xs:sequence>
 %VERSION%
 <xs:element name="header" type="header"/>
 <xs:element name="issuer" type="issuer"/>
 <xs:element name="account_dtls" type="account_dtls" minOccurs="0"/>
 <xs:element name="account_holder" type="party"/>
 <xs:element name="transaction" type="transaction"/>
 <xs:element name="add_info" type="add_info" minOccurs="0"/>
</xs:sequence>%ATTRIBUTE%</xs:complexType></xs:element>
<xs:element name="REQUEST_FOR_STATEMENT"><xs:complexType><xs:sequence>
 %VERSION%
 <xs:element name="header" type="header"/>
 <xs:element name="issuer" type="issuer"/>
 <xs:element name="account_dtls" type="account_dtls" minOccurs="0"/>
 <xs:element name="account_holder" type="party"/>
 <xs:element name="statement_type" type="code4"/>
 <xs:choice minOccurs="0">
  <xs:element name="statement"><xs:complexType><xs:sequence>
   <xs:element name="date" type="xs:date" minOccurs="0"/>
   <xs:element name="start_date" type="xs:date" minOccurs="0"/>
   <xs:element name="end_date" type="xs:date" minOccurs="0"/>
   <xs:element name="security" type="security" minOccurs="0"/>
   <xs:element name="quantity" type="quantity" minOccurs="0"/>
  </xs:sequence></xs:complexType></xs:element>
  <xs:element name="confirmation"><xs:complexType><xs:sequence>
   <xs:element name="doc_link"><xs:complexType><xs:sequence>
    <xs:element name="out_doc_num" type="xs:string" minOccurs="0"/>
    <xs:element name="in_doc_num" type="xs:string" minOccurs="0"/>
    <xs:element name="out_doc_date" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="date" type="xs:date"/></xs:sequence></xs:complexType></xs:element>
    <xs:element name="in_reg_date" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="date" type="xs:date"/></xs:sequence></xs:complexType></xs:element>
   </xs:sequence></xs:complexType></xs:element>
   <xs:element name="transaction" type="transaction"/>
  </xs:sequence></xs:complexType></xs:element>
 </xs:choice>
 <xs:element name="add_info" type="add_info" minOccurs="0"/>
</xs:sequence>%ATTRIBUTE%</xs:complexType></xs:element>
</xs:schema>
)"_s;
    xsd.replace(u"%TAG%"_s, format.EntityRegDocTag)
        .replace(u"%BLOCK%"_s, blockType)
        .replace(u"%VERSION%"_s, versionElement)
        .replace(u"%ATTRIBUTE%"_s, versionAttribute);
    return xsd;
}

} // namespace tarn
