/*
 * Builds the database rows and stored files from which a transit document's print view can be
 * tested. SetUp prepares the temporary folder, the settings store and the dictionary rows that the
 * sample documents refer to by code. AddStatement then registers an order type with its descriptor
 * and print template and hands over to AddPrintedTranzit, which creates the document, its version
 * and the attached files. The sample texts and the rows share codes and file names, so a change to
 * one usually needs the same change in the other.
 */
#include "tranzit_print_fixture.h"

#include <tests/support/test_databases.h>

#include <documents/filestore/file_store.h>
#include <foundation/settings/param_store.h>
#include <xml/checks/registrar_doc_errors.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// The raw string needs its own delimiter because the text itself contains a bracket followed by a
// quote. Some of what it prints, such as @amount_in_writing, the sender's @name and CERTS, is
// absent from the sample document and letter below, so it appears only if it is added before the
// transformation. The rrpd and country variables are needed because inside item[...] the context
// is the dictionary item and no longer the transaction.
const char kTranzitPrintXsl[] = R"xsl(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:variable name="dicts" select="document('tarn_dicts.xml')/tarn_dicts"/>
<xsl:variable name="letter" select="document('winf.xml')/COVERING_LETTER"/>
<xsl:template match="/STATEMENT_OF_TRANSACTIONS">
<html><head><title>Выписка</title><style>body { font-family: "DejaVu Sans"; font-size: 10pt; }</style></head><body>
<h2>Выписка об операциях</h2>
<p>Отправитель: <xsl:value-of select="$letter/ORIGINATOR/CONTRAGENT/@name"/></p>
<p>Подписал: <xsl:value-of select="$letter/ORIGINATOR/CONTRAGENT/CERTS/CERT/SURNAME"/>, <xsl:value-of select="$letter/ORIGINATOR/CONTRAGENT/CERTS/CERT/ORGANIZATION_NAME"/></p>
<p>Исходящий остаток: <xsl:value-of select="security_transactions/closing_balance/units"/> (<xsl:value-of select="normalize-space(security_transactions/closing_balance/units/@amount_in_writing)"/>)</p>
<table border="1">
<tr><th>Количество</th><th>Сумма</th><th>Основание</th><th>Страна</th></tr>
<xsl:for-each select="security_transactions/transactions/transaction">
<xsl:variable name="rrpd" select="rrpd"/>
<xsl:variable name="country" select="country"/>
<tr><td><xsl:value-of select="quantity/units"/></td><td><xsl:value-of select="settlement_amount/amount"/></td>
<td><xsl:value-of select="$dicts/dict[@name='RRPD']/item[@name=$rrpd]"/></td>
<td><xsl:value-of select="$dicts/dict[@name='COUNTRIES']/item[@name=$country]"/></td></tr>
</xsl:for-each>
</table>
<h3>Замечания</h3>
<xsl:for-each select="document('error.xml')/error/description">
<p><xsl:value-of select="@type"/>: <xsl:value-of select="."/></p>
</xsl:for-each>
</body></html>
</xsl:template>
</xsl:stylesheet>
)xsl";

// The figures agree with each other: 1200 units at the start plus 300 moved make the closing 1500.
const char kTranzitPrintDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<STATEMENT_OF_TRANSACTIONS>
<security_transactions>
<opening_balance><units>1200</units></opening_balance>
<closing_balance><units>1500</units></closing_balance>
<transactions><transaction><quantity><units>300</units></quantity>
<settlement_amount><amount>4500.50</amount></settlement_amount>
<rrpd>DLVR</rrpd><country>RU</country></transaction></transactions>
</security_transactions>
</STATEMENT_OF_TRANSACTIONS>
)";

// SH-OLD-1 stands directly under register_list, while SH-0007 is nested in shareholder. Both use
// the element name shareholder_id, so a reader has to go by the path and not by the name alone.
const char kOwnerRegisterDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<REGISTER_OF_SHAREHOLDERS><version>1.2</version>
<header><doc_num>СВ-5</doc_num><doc_date><date>2024-03-01</date></doc_date></header>
<issuer><id><id>IS0000000042</id><issuer>NDC</issuer><scheme_name>DEPO</scheme_name></id>
<name>ПАО "Северный завод"</name></issuer>
<account_dtls><account_id><id>ND0001</id></account_id><account_type>NOMI</account_type></account_dtls>
<account_holder><id><id>MC0001900000</id></id><name>АО Депозитарий Запад</name></account_holder>
<corporate_action_code>MEET</corporate_action_code>
<corporate_action_reference>CA-77</corporate_action_reference>
<record_date>2024-02-20</record_date>
<register_list><register_list_category>ADD</register_list_category>
<shareholder_id><id>SH-OLD-1</id></shareholder_id>
<shareholder><shareholder_id><id>SH-0007</id></shareholder_id>
<account_dtls><account_id><id>DA-15</id></account_id></account_dtls>
<shareholder_info><shareholder_dtls><name>Петров Иван Сергеевич</name>
<address><plain>г. Вологда, ул. Мира, 3</plain></address></shareholder_dtls></shareholder_info>
</shareholder></register_list>
</REGISTER_OF_SHAREHOLDERS>
)";

// Used only in this file, unlike the samples above, which the header declares extern. It gives the
// parties by code alone: the sender's code matches the tranzit_contragents row from SetUp, and
// FILE_NAME matches the name under which the document is stored.
static const char kTranzitPrintLetter[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<COVERING_LETTER STATE="QVT_TO_RECIP">
<ORIGINATOR><CONTRAGENT><CONTRAGENT_CODE>RG0000000001</CONTRAGENT_CODE></CONTRAGENT></ORIGINATOR>
<RECIPIENT><CONTRAGENT><CONTRAGENT_CODE>MC0001900000</CONTRAGENT_CODE></CONTRAGENT></RECIPIENT>
<DOC><FILE_NAME>W0000001.XML</FILE_NAME></DOC>
</COVERING_LETTER>
)";

void TranzitPrintTest::SetUp()
{
    XmlWriterTest::SetUp();
    // A skip in the base SetUp only returns here, so it must be checked again before anything
    // touches the database or the settings.
    if (IsSkipped())
        return;
    m_tempDir = m_dir.filePath(u"Tmp"_s);
    QDir().mkpath(m_tempDir);
    CreateSettingsStore();
    // Set only once the store exists, so that TearDown after a skipped SetUp does not free a store
    // that was never created.
    m_settings = true;
    SettingsStore()->SetStr(u"TempDir"_s, m_tempDir);
    Run(u"insert into countries (country_code, short_name) values ('RU', 'Россия')"_s);
    // These codes are the ones used by the sample statement: DLVR here and RU above become
    // readable names in the printed table.
    Run(u"insert into depo_reregistration_dtls_code (code, description) "
        "values ('DLVR', 'Поставка ценных бумаг')"_s);
    Run(u"insert into depo_settlement_transaction_type (code, description) "
        "values ('TRAD', 'Сделка')"_s);
    Run(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
        "base_qvt_code, in_use) values ('acc_type', 'OWN', 'OWNR', 'Владелец', 'N', 'Y')"_s);
    Run(u"insert into tranzit_contragents (person_code, name) "
        "values ('RG0000000001', 'Регистратор \"Север\"')"_s);
}

void TranzitPrintTest::TearDown()
{
    // The base is taken down first, while the settings store still exists.
    XmlWriterTest::TearDown();
    if (m_settings)
        FreeSettingsStore();
}

qint64 TranzitPrintTest::StoreFile(const QString &name, const QString &type,
                                   const QByteArray &body)
{
    // The folder and both files in it vanish when the function returns, so AddToFiles must have
    // taken what it needs by then.
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
    // Closing flushes the bytes to disk before the file is stored by its path; the signature
    // beside it is closed for the same reason.
    file.close();
    QFile sign(SignFileOf(path));
    EXPECT_TRUE(sign.open(QIODevice::WriteOnly));
    sign.write("SIGN");
    sign.close();
    return AddToFiles(path, type, true, true);
}

int TranzitPrintTest::AddStatement(const QString &orderTypeId, const QString &category,
                                   bool withLetter)
{
    // The type's category is the case's alone, whatever the shipped catalog says.
    Run(u"delete from doc_type_categories where order_type_id = :t"_s, {{u"t"_s, orderTypeId}});
    if (!category.isEmpty())
        Run(u"insert into doc_type_categories (doc_tc_id, order_type_id) values (:c, :t)"_s,
            {{u"c"_s, category}, {u"t"_s, orderTypeId}});
    // One number serves as both the descriptor id and the print form id. The first statement of a
    // test gets 7001 and the next 7002, so their templates do not collide.
    const int descId = m_nextDescId++;
    AddDescriptor(descId, orderTypeId, 0);
    Run(u"insert into order_codes (order_type_id, order_name, doc_type) "
        "values (:t, 'Выписка об операциях', 'TRANZIT')"_s,
        {{u"t"_s, orderTypeId}});
    Run(u"insert into rpt_templates (print_form_id, rpt_template, css_template) "
        "values (:id, :t, :c)"_s,
        {{u"id"_s, descId},
         {u"t"_s, QByteArray(kTranzitPrintXsl)},
         {u"c"_s, QByteArray("body { margin: 0 }")}});
    // This link ties the descriptor to its print form and marks it active.
    Run(u"insert into rpt_rel_od (order_desc_id, print_form_id, isactive) values (:od, :id, 'Y')"_s,
        {{u"od"_s, descId}, {u"id"_s, descId}});
    return AddPrintedTranzit(descId, u"В-17"_s, kTranzitPrintDocument, withLetter);
}

void TranzitPrintTest::AddShippedOwnerListOrderType()
{
    Run(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
        "('4RESTR08', 3, 'Y', 'TRANZIT', 'Распоряжение на предоставление списка владельцев')"_s);
    AddDescriptor(34008, u"4RESTR08"_s, 0);
    // Runs after the order type and descriptor 34008 have been inserted; any error text it returns
    // fails the test.
    EXPECT_EQ(RunSchemaScript(m_db->db(), u"344_registrar_print_forms.sql"_s), QString());
}

int TranzitPrintTest::AddPrintedTranzit(int descId, const QString &number,
                                        const QByteArray &body, bool withLetter)
{
    const int docId = AddDocument(TDocType::dtTranzit, number);
    const int version = AddTranzitVersion(docId, descId);
    Run(u"update tranzit_docs set originator_code = 'RG0000000001', "
        "recipient_code = 'MC0001900000' where tranzit_doc_id = :v"_s,
        {{u"v"_s, version}});
    // Stored before the link row, which needs the file's id. The document hangs on the version,
    // while the covering letter below hangs on the document id.
    const qint64 document = StoreFile(u"W0000001.XML"_s, u"TRZT_PRM"_s, body);
    Run(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, store_in_qvt) "
        "values (:f, :v, 'Y')"_s,
        {{u"f"_s, document}, {u"v"_s, version}});
    // Without the letter the signers and the stored warning are left out as well, not just the
    // letter file.
    if (!withLetter)
        return docId;
    const qint64 letter = StoreFile(u"WINF.XML"_s, u"CVR_LET"_s, kTranzitPrintLetter);
    Run(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, 'CVR_L_IN')"_s,
        {{u"d"_s, docId}, {u"f"_s, letter}});
    // The registrar's officer and a participant's key: only the stranger is named as signer.
    Run(u"insert into imp_files_signs (file_id, sign_no, sign_result, person_code, surname, "
        "organization_name) values (:f, 1, 0, null, 'Кузнецова А.В.', 'АО Регистратор Север')"_s,
        {{u"f"_s, document}});
    Run(u"insert into imp_files_signs (file_id, sign_no, sign_result, person_code, surname, "
        "organization_name) values (:f, 2, 0, 'QVT000000000', 'Депозитарий', 'НРД')"_s,
        {{u"f"_s, document}});
    // The warning is saved under the version id, whereas the caller gets the document id back.
    TRegistrarDocErrors stored;
    stored.AddError(u"Дата операции позже даты выписки"_s, 1, 1);
    stored.SaveToDB(version);
    return docId;
}

} // namespace tarn::test
