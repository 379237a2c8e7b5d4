/*
 * Provides two lists for tests of the report request pages: SQL inserts for directory rows, and
 * one case per page saying what to enter in which control and which column should hold it. The two
 * belong together, since some cases type the issuer code and the corporate action reference that
 * the inserts create, so a test runs the inserts before it fills a page. A test then takes the
 * cases one by one, creates an order from the descriptor and order type, and enters the values.
 * Both functions build their list anew on each call and keep no state.
 */
#pragma once

// What a user types into the pages of the report requests 40, 41, 42, 43, 44, 48 and 4C, shared
// by their page tests and the table of every seeded order version.

#include "order_page_fixture.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tarn::test {

// The issuer ISS000000001 and the corporate action REF-1 the requests name. The persons
// DEP000000001 and DEP000000002, the account MS1234567891 and the security RU0001 are the
// test's own.
inline QStringList ReportRequestDirectoryStatements()
{
    using namespace Qt::Literals::StringLiterals;
    // Two separate statements, to be executed one at a time. The issuer is flagged as neither
    // deponent nor client; cases 42_1 and 48_1 type its code into edDEPOS_CODE. The corporate
    // action is found by its reference, which case 42_2 types into edREFERENCE. The keys are
    // literals, so a second run on the same database would try to insert the same rows again.
    // Whoever changes a code or the reference here has to change those cases as well.
    return {
        u"insert into persons (person_code, short_name, is_deponent, is_client) values "
        "('ISS000000001', 'Эмитент', 'N', 'N')"_s,
        u"insert into ol_corp_actions (corp_action_id, doc_id, reference, corp_action_code) "
        "values (1, 1, 'REF-1', 'DVCA')"_s,
    };
}

// Every seeded page of the requests, filled as a user does.
inline std::vector<TOrderCase> ReportRequestCases()
{
    // A case holds the page's uid, its descriptor, the order type, the table and the entries; an
    // entry holds a control, the text to enter and the column. Date entries, and no others, end in
    // nullptr and true. The column full is written with its quotes because the name goes into SQL
    // as it stands and FULL is a keyword there. In 4C_2 cbThirdPerson stands before the name,
    // address, contact and telephone, as the name field is read-only until the box is ticked; its
    // rgLocal is N, the value that ticking sets.
    return {
        {u"40_1", 22071, u"40", u"order40",
         {{u"edREP_FORM", u"5", u"rep_form"},
          {u"rgPERIOD", u"0", u"period"},
          {u"rgFULL", u"Y", u"\"full\""},
          {u"edEND_DATE", u"01.02.2024", u"end_date", nullptr, true},
          {u"edDEPO_ACC_C", u"MS1234567891", u"depo_acc_c"},
          {u"edSECTION_C", u"00000000000000001", u"section_c"},
          {u"edSECURITY_C", u"RU0001", u"security_c"},
          {u"cbDPARAM", u"Y", u"dparam"},
          {u"cbON_FINISH", u"Y", u"on_finish"}}},
        {u"40_2", 22072, u"40", u"order40",
         {{u"edREP_FORM", u"8", u"rep_form"},
          {u"rgFULL", u"N", u"\"full\""},
          {u"edEND_DATE", u"02.02.2024", u"end_date", nullptr, true},
          {u"edQUANTITY", u"1000", u"quantity"},
          {u"edDEPO_ACC_C", u"MS1234567891", u"depo_acc_c"},
          {u"edSECURITY_C", u"RU0001", u"security_c"},
          {u"cbON_FINISH", u"N", u"on_finish"}}},
        {u"41_1", 22081, u"41", u"order40",
         {{u"edREP_FORM", u"2", u"rep_form"},
          {u"rgPERIOD", u"0", u"period"},
          {u"rgFULL", u"S", u"\"full\""},
          {u"edSTART_DATE", u"01.01.2024", u"start_date", nullptr, true},
          {u"edEND_DATE", u"31.01.2024", u"end_date", nullptr, true},
          {u"edPERSON_C", u"DEP000000002", u"person_c"},
          {u"edDEPO_ACC_C", u"MS1234567891", u"depo_acc_c"},
          {u"edSECTION_C", u"00000000000000002", u"section_c"},
          {u"cbDPARAM", u"Y", u"dparam"}}},
        {u"41_2", 22082, u"41", u"order40",
         {{u"edREP_FORM", u"6", u"rep_form"},
          {u"rgPERIOD", u"0", u"period"},
          {u"rgFULL", u"Y", u"\"full\""},
          {u"edSTART_DATE", u"01.01.2024", u"start_date", nullptr, true},
          {u"edEND_DATE", u"31.01.2024", u"end_date", nullptr, true},
          {u"edDEPO_ACC_C", u"MS1234567891", u"depo_acc_c"},
          {u"edSECTION_C", u"00000000000000001", u"section_c"},
          {u"edSECURITY_C", u"RU0001", u"security_c"},
          {u"cbMAKE_TRANS", u"Y", u"make_trans"}}},
        {u"42_1", 22091, u"42", u"order40",
         {{u"edREP_FORM", u"6", u"rep_form"},
          {u"rgFULL", u"N", u"\"full\""},
          {u"edSTART_DATE", u"01.01.2024", u"start_date", nullptr, true},
          {u"edEND_DATE", u"31.01.2024", u"end_date", nullptr, true},
          {u"edPERSON_C", u"DEP000000002", u"person_c"},
          {u"edDEPO_ACC_C", u"MS1234567891", u"depo_acc_c"},
          {u"edDEPOS_CODE", u"ISS000000001", u"depos_code"}}},
        {u"42_2", 22092, u"42", u"order40",
         {{u"edREP_FORM", u"S", u"rep_form"},
          {u"rgFULL", u"Y", u"\"full\""},
          {u"edREFERENCE", u"REF-1", u"corporate_action_reference_qvt"},
          {u"edDEPO_ACC_C", u"MS1234567891", u"depo_acc_c"},
          {u"cbON_FINISH", u"Y", u"on_finish"}}},
        {u"43_1", 22101, u"43", u"order40",
         {{u"edREP_FORM", u"3", u"rep_form"},
          {u"rgPERIOD", u"0", u"period"},
          {u"rgFULL", u"N", u"\"full\""},
          {u"edEND_DATE", u"05.02.2024", u"end_date", nullptr, true},
          {u"edSECURITY_C", u"RU0001", u"security_c"},
          {u"edSECTION_C", u"00000000000000001", u"section_c"}}},
        {u"44_1", 22111, u"44", u"order40",
         {{u"rgPERIOD", u"0", u"period"},
          {u"rgFULL", u"Y", u"\"full\""},
          {u"edSTART_DATE", u"01.01.2024", u"start_date", nullptr, true},
          {u"edEND_DATE", u"31.01.2024", u"end_date", nullptr, true},
          {u"edSECTION_C", u"00000000000000001", u"section_c"},
          {u"cbDPARAM", u"Y", u"dparam"}}},
        {u"48_1", 22121, u"48", u"order40",
         {{u"edREP_FORM", u"1", u"rep_form"},
          {u"rgFULL", u"S", u"\"full\""},
          {u"edEND_DATE", u"06.02.2024", u"end_date", nullptr, true},
          {u"edPERSON_C", u"DEP000000002", u"person_c"},
          {u"edSECURITY_C", u"RU0001", u"security_c"},
          {u"edDEPOS_CODE", u"ISS000000001", u"depos_code"},
          {u"cbON_FINISH", u"Y", u"on_finish"}}},
        {u"4C_1", 22131, u"4C", u"order4c",
         {{u"edREP_FORM", u"4", u"rep_form"},
          {u"rgLocal", u"Y", u"local"},
          {u"edSTART_DATE", u"01.01.2024", u"start_date", nullptr, true},
          {u"edEND_DATE", u"31.01.2024", u"end_date", nullptr, true},
          {u"edORDERS_TYP", u"40", u"orders_typ"},
          {u"edRECIV_CODE", u"DEP000000002", u"reciv_code"},
          {u"edOUT_FORM", u"XML", u"out_form"},
          {u"cbINF_REPS", u"Y", u"inf_reps"}}},
        {u"4C_2", 22132, u"4C", u"order4c",
         {{u"edREP_FORM", u"1", u"rep_form"},
          {u"edREG_NO", u"Р-16/1", u"reg_no"},
          {u"edREG_DATE", u"07.02.2024", u"reg_date", nullptr, true},
          {u"cbThirdPerson", u"Y", u"third_person"},
          {u"rgLocal", u"N", u"local"},
          {u"edFullName", u"ООО \"Третье лицо\" 'Т'", u"full_name"},
          {u"edAddress", u"Москва, ул. Тверская, 1", u"address"},
          {u"edContact", u"Иванов И.И.", u"contact"},
          {u"edTelephone", u"+7 495 000-00-00", u"telephone"}}},
    };
}

} // namespace tarn::test
