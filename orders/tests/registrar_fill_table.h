#pragma once

// What a user types into the receive and deliver pages of the registrar orders 35, 35/1, 37,
// 36, 38 and 38/1 (versions 1 to 3), and the directories they look codes up in; shared by their
// page tests and the table of every seeded order version.

#include "order_page_fixture.h"

#include <QString>
#include <QStringList>

#include <iterator>
#include <vector>

namespace tarn::test {

// The registrars (the bridge's MC0079900000 among them), the senders' contragents, SND1 with
// one account and SND2 with two, and an operation mode. The persons DEP000000001 and
// DEP000000002 and the account MS1234567891 are the test's own.
inline QStringList RegistrarDirectoryStatements()
{
    using namespace Qt::Literals::StringLiterals;
    return {
        u"insert into persons (person_code, short_name, is_deponent, is_client) values "
        "('MC0079900000', 'Регистратор моста', 'Y', 'N'), "
        "('MC0002500000', 'Второй регистратор', 'Y', 'N'), "
        "('MC0099900000', 'Другой регистратор', 'Y', 'N')"_s,
        u"insert into contragents (contragent_id, person_code, name) values "
        "(1, 'SND1', 'ООО \"Один счет\"'), (2, 'SND2', 'ООО \"Два счета\"')"_s,
        u"insert into contragentaccounts (contragent_acc_id, contragent_id, account_code) "
        "values (1, 1, 'ACC-ONE'), (2, 2, 'ACC-A'), (3, 2, 'ACC-B')"_s,
        u"insert into o_oper_mode (oper_mode, description) values ('1', 'Режим')"_s,
    };
}

// What every receive page (order35) takes; the versions add their own.
inline std::vector<TOrderEntry> Order35Entries(int version)
{
    std::vector<TOrderEntry> entries = {
        {u"edDEP_ACC_C", u"MS1234567891", u"dep_acc_c"},
        {u"edSEC_C", u"00000000000000001", u"sec_c"},
        {u"edCLIENT_COD", u"DEP000000002", u"client_cod"},
        {u"edSENDER_COD", u"SND2", u"sender_cod"},
        {u"edFULL_NAME", u"ООО \"Отправитель\" 'О'", u"full_name"},
        {u"edSR_ACC_C", u"ЛС-12345", u"sr_acc_c"},
        {u"edDOC_TYPE", u"Договор", u"doc_type"},
        {u"edDOC_NUM", u"Д-1", u"doc_num"},
        {u"edDOC_DATE", u"01.02.2024", u"doc_date", nullptr, true},
        {u"edDOC2_NUM", u"Д-2", u"doc2_num"},
        {u"edDOC2_DATE", u"02.02.2024", u"doc2_date", nullptr, true},
        {u"edDOC3_NUM", u"Д-3", u"doc3_num"},
        {u"edDOC3_DATE", u"03.02.2024", u"doc3_date", nullptr, true},
        {u"edBASE_ON", u"Копия договора", u"base_on"},
        {u"edSECURITY_C", u"RU0001", u"security_c"},
        {u"edSECURITY_Q", u"1000,5", u"security_q"},
        {u"edSEC_PRICE", u"1234567890123,45", u"sec_price", u"1234567890123.45"},
        {u"edCURR_CODE", u"RUB", u"curr_code"},
    };
    if (version >= 2) {
        entries.push_back({u"edREESTR_BIC", u"ABCDRUMM", u"reestr_bic"});
        entries.push_back({u"edADD_INFO", u"Срочно", u"add_info"});
        entries.push_back({u"edOPER_DATE", u"05.02.2024", u"oper_date", nullptr, true});
        entries.push_back({u"edOPER_NUM", u"OP-7", u"oper_num"});
        entries.push_back({u"cbOPER_MARK", u"Y", u"oper_mark"});
    }
    return entries;
}

// Every seeded receive page of versions 1 to 3 (order35), with what each version adds.
inline std::vector<TOrderCase> Order35Cases()
{
    std::vector<TOrderCase> cases;
    const auto add = [&cases](const char16_t *uid, int descriptor, const char16_t *type,
                              int version, const std::vector<TOrderEntry> &extra) {
        std::vector<TOrderEntry> entries = Order35Entries(version);
        entries.insert(entries.end(), extra.begin(), extra.end());
        cases.push_back({uid, descriptor, type, u"order35", std::move(entries)});
    };
    const std::vector<TOrderEntry> v1Operation = {
        {u"edOPER_NUM", u"OP-1", u"oper_num"},
        {u"edOPER_DATE", u"04.02.2024", u"oper_date", nullptr, true},
        {u"cbOPER_MARK", u"Y", u"oper_mark"},
    };
    add(u"35_1", 22011, u"35", 1, v1Operation);
    add(u"35_2", 22012, u"35", 2, {});
    add(u"35_3", 22013, u"35", 3, {{u"cbRECIV_PAYMENT", u"Y", u"reciv_payment"}});
    add(u"351_1", 22021, u"35/1", 1, {{u"cbOPER_MARK", u"N", u"oper_mark"}});
    add(u"351_3", 22023, u"35/1", 3, {});
    add(u"37_1", 22031, u"37", 1, {{u"edREESTR_COD", u"MC0002500000", u"reestr_cod"}});
    // The bridge's registrar and a settlement BIC exclude each other.
    add(u"37_2", 22032, u"37", 2, {{u"edREESTR_COD", u"", u"reestr_cod"}});
    add(u"37_3", 22033, u"37", 3, {{u"edREESTR_COD", u"", u"reestr_cod"}});
    return cases;
}

// What every deliver page (order36) takes; version 2 adds its own, and a bridge page (38 from
// version 2) asks no receiver's identity.
inline std::vector<TOrderEntry> Order36Entries(int version, bool bridge)
{
    std::vector<TOrderEntry> entries = {
        {u"edDEP_ACC_C", u"MS1234567891", u"dep_acc_c"},
        {u"edDEPONENT_C", u"DEP000000001", u"deponent_c"},
        {u"edSEC_C", u"00000000000000001", u"sec_c"},
        {u"edCLIENT_COD", u"DEP000000002", u"client_cod"},
        {u"edACC_TYPE", u"1", u"acc_type"},
        {u"edRECV_ACC_C", u"ЛС-777", u"recv_acc_c"},
        {u"edFULL_NAME", u"Иванов Иван Иванович", u"full_name"},
        {u"rbPROMISE_Y", u"Y", u"promise_ch"},
        {u"edDOC_TYPE", u"Договор", u"doc_type"},
        {u"edDOC_NUM", u"Д-1", u"doc_num"},
        {u"edDOC_DATE", u"01.02.2024", u"doc_date", nullptr, true},
        {u"edDOC2_NUM", u"Д-2", u"doc2_num"},
        {u"edDOC2_DATE", u"02.02.2024", u"doc2_date", nullptr, true},
        {u"edDOC3_NUM", u"Д-3", u"doc3_num"},
        {u"edDOC3_DATE", u"03.02.2024", u"doc3_date", nullptr, true},
        {u"edBASE_ON", u"Копия договора", u"base_on"},
        {u"edSECURITY_C", u"RU0001", u"security_c"},
        {u"edSECURITY_Q", u"25", u"security_q"},
        // The exact amount as text on both servers.
        {u"edSEC_PRICE", u"1000,5", u"cast(sec_price as varchar(30))", u"1000.50"},
        {u"edCURR_CODE", u"RUB", u"curr_code"},
    };
    if (!bridge) {
        const TOrderEntry identity[] = {
            {u"cbIS_ACCOUNT", u"Y", u"is_account"},
            {u"edRECV_NAME", u"Паспорт", u"recv_name"},
            {u"edRECV_PART", u"4500", u"recv_part"},
            {u"edRECV_NUM", u"123456", u"recv_num"},
            {u"edRECV_DATE", u"10.10.2010", u"recv_date", nullptr, true},
            {u"edRECV_ORGAN", u"ОВД района", u"recv_organ"},
        };
        entries.insert(entries.end(), std::begin(identity), std::end(identity));
    }
    if (version >= 2 && !bridge) {
        entries.push_back({u"edOPER_DATE", u"05.02.2024", u"oper_date", nullptr, true});
        entries.push_back({u"edADD_INFO", u"Срочно", u"add_info"});
        entries.push_back({u"cbNEED_CVIT", u"N", u"need_cvit"});
    }
    return entries;
}

// Every seeded deliver page of versions 1 and 2 (order36), with what each version adds.
inline std::vector<TOrderCase> Order36Cases()
{
    std::vector<TOrderCase> cases = {
        {u"36_1", 22041, u"36", u"order36", Order36Entries(1, false)},
        {u"36_2", 22042, u"36", u"order36", Order36Entries(2, false)},
        {u"38_1", 22051, u"38", u"order36", Order36Entries(1, false)},
        {u"38_2", 22052, u"38", u"order36", Order36Entries(2, true)},
        {u"381_1", 22061, u"38/1", u"order36", Order36Entries(1, false)},
    };
    cases[1].Entries.push_back({u"edREESTR_BIC", u"ABCDRUMM", u"reestr_bic"});
    cases[1].Entries.push_back({u"edREESTR_COD", u"", u"reestr_cod"});
    cases[2].Entries.push_back({u"edREESTR_COD", u"MC0002500000", u"reestr_cod"});
    return cases;
}

} // namespace tarn::test
