// What a new installation ships for its order types: every active descriptor of the catalog as
// the schema seeds it is written by DocToXMLFile from its template and statement into a file the
// depository accepts (orders.xsd, the peer's schema), and the same template loads that file back
// into the same order.

#include <documents/store/doc_rows.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_process.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/order_loader.h>
#include <tests/support/build_paths.h>

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A row of the order's other tables: a securities line, a questionnaire, a section.
struct TLineRow
{
    // A pointer to a string literal, turned into a QString with fromUtf16 where it is used, so the
    // text must outlive the row.
    const char16_t *Table;
    // Keys are column names without quotes. doc_id must stay out, because InsertRow adds it itself
    // and the column would otherwise be listed twice.
    QVariantMap Row;
};

// Plausible body rows of one body table: its row and the rows of its lines.
struct TBodyRows
{
    // Also the key by which a descriptor finds its rows: the tests compare it with the
    // descriptor's body table and take the first match, so a second entry for the same table would
    // never be used.
    const char16_t *Table;
    QVariantMap Row;
    // Inserted in list order after the body row, each into the table it names; empty for an order
    // that consists of its body alone.
    QList<TLineRow> Lines;
};

// One entry per body table, not per order type, as several types share a body. The values have to
// fit three things at once: the columns of the table, the depository's schema, and a round trip
// through the file that gives the same text again. An active descriptor whose body table has no
// entry here stops the main test.
QList<TBodyRows> PlausibleBodies()
{
    // One whole and one fractional quantity (10 and 2.5), so the round trip covers both forms of
    // the number.
    const TLineRow transferLine1 = {
        u"order_sec", {{u"sec_code"_s, u"RU0001"_s}, {u"quantity"_s, u"10"_s}}};
    const TLineRow transferLine2 = {
        u"order_sec", {{u"sec_code"_s, u"RU0002"_s}, {u"quantity"_s, u"2.5"_s}}};
    // The name holds an ampersand, which XML must escape, and Cyrillic text with angle quotes,
    // which has to survive the Windows-1251 file. person_c is the same code that the bodies of
    // order01, order03 and order05 carry.
    const TLineRow legalEntity = {u"ankets",
                                  {{u"anket_id"_s, 1},
                                   {u"f_or_p"_s, u"J"_s},
                                   {u"person_c"_s, u"DEP000000003"_s},
                                   {u"name"_s, u"ООО «Ромашка & партнёры»"_s},
                                   {u"short_name"_s, u"Ромашка"_s},
                                   {u"inn"_s, u"7701234567"_s},
                                   {u"kpp"_s, u"770101001"_s},
                                   {u"ogrn_code"_s, u"1027700000001"_s},
                                   {u"country_c"_s, u"RU"_s},
                                   {u"jury_addr"_s, u"Москва, ул. Ильинка, 4"_s}}};
    // The other kind of questionnaire: a twelve-digit taxpayer number where the legal entity has
    // ten, and no kpp or registration number. Used by order06.
    const TLineRow individual = {u"ankets",
                                 {{u"anket_id"_s, 1},
                                  {u"f_or_p"_s, u"I"_s},
                                  {u"name"_s, u"Иванов Иван Иванович"_s},
                                  {u"inn"_s, u"770123456789"_s},
                                  {u"post_addr"_s, u"Москва, ул. Ильинка, 5"_s}}};
    // Carries the same anket_id 1 as legalEntity, which order90 lists before it. Changing one
    // number without the other would leave the section pointing at no questionnaire of the order.
    const TLineRow section = {u"o90_sections",
                              {{u"section_id"_s, 1},
                               {u"section_co"_s, u"10000000000000003"_s},
                               {u"change"_s, u"1"_s},
                               {u"anket_id"_s, 1}}};
    // What the registrar orders share: the account, the registrar and the base documents.
    const QVariantMap registrar = {{u"dep_acc_c"_s, u"MS0000000022"_s},
                                   {u"deponent_c"_s, u"DEP000000001"_s},
                                   {u"sec_c"_s, u"10000000000000001"_s},
                                   {u"client_cod"_s, u"DEP000000002"_s},
                                   {u"reestr_cod"_s, u"MC0079900000"_s},
                                   {u"reestr_bic"_s, u"044525000"_s},
                                   {u"full_name"_s, u"ООО «Регистратор & К»"_s},
                                   {u"doc_type"_s, u"Договор купли-продажи"_s},
                                   {u"doc_num"_s, u"Д-7"_s},
                                   {u"doc_date"_s, u"2024-02-01 00:00:00"_s},
                                   {u"base_on"_s, u"Перерегистрация"_s},
                                   {u"security_c"_s, u"RU0001"_s},
                                   {u"security_q"_s, u"100"_s},
                                   {u"sec_price"_s, u"150.5"_s},
                                   {u"curr_code"_s, u"RUB"_s},
                                   {u"oper_date"_s, u"2024-02-02 00:00:00"_s},
                                   {u"oper_mode"_s, u"1"_s},
                                   {u"need_cvit"_s, u"Y"_s}};
    // A copy, so the insert below leaves registrar as it was and withdrawal starts from the same
    // shared values. For a key present in both maps the inserted value replaces the shared one.
    QVariantMap receipt = registrar;
    receipt.insert({{u"sender_cod"_s, u"MC0002500000"_s},
                    {u"sr_acc_c"_s, u"LS-0001"_s},
                    {u"reciv_payment"_s, u"N"_s},
                    // the sender's client as a party (version 4 on)
                    {u"pr_client_code"_s, u"CLI-1"_s},
                    {u"pr_client_name"_s, u"Петров Пётр Петрович"_s},
                    {u"pr_client_acc"_s, u"ЛС-3"_s}});
    // The body of table order36, shared by types 38 and 38/1 as well. The last four keys are the
    // party values that the main test takes out for 38/1, so a party key added here may have to be
    // added to that list too.
    QVariantMap withdrawal = registrar;
    withdrawal.insert({{u"is_account"_s, u"Y"_s},
                       {u"acc_type"_s, u"1"_s},
                       {u"recv_acc_c"_s, u"LS-0002"_s},
                       {u"recv_name"_s, u"Паспорт"_s},
                       {u"recv_num"_s, u"123456"_s},
                       {u"recv_part"_s, u"4500"_s},
                       {u"recv_date"_s, u"2015-05-05 00:00:00"_s},
                       {u"recv_organ"_s, u"ОВД"_s},
                       {u"promise_ch"_s, u"N"_s},
                       // the receiver as a party and its client (version 4 on)
                       {u"pr_jur_or_ind"_s, u"J"_s},
                       {u"receiver_code"_s, u"CTR1"_s},
                       {u"pr_client_bic"_s, u"ROMAXXMM"_s},
                       {u"pr_client_acc"_s, u"ЛС-4"_s}});
    // The sequence of the entries does not matter, since they are looked up by table. Lines are
    // tied to each other by the ids inside them: in order07, pay_req_id 2 joins both security
    // lines to the rouble requisite, while requisite 3 has none. Such ids need to be unique only
    // within one order, because every row also gets the doc_id.
    return {
        {u"order01",
         {{u"contr_num"_s, u"Д-01"_s},
          {u"contr_date"_s, u"2024-01-15 00:00:00"_s},
          {u"account_t"_s, u"S"_s},
          {u"dp_is_oper"_s, u"1"_s},
          {u"trans_not"_s, u"N"_s},
          {u"person_c"_s, u"DEP000000003"_s},
          {u"change"_s, u"1"_s}},
         {legalEntity}},
        {u"order02",
         {{u"deponent_c"_s, u"DEP000000001"_s},
          {u"depo_acc_c"_s, u"MS0000000022"_s},
          {u"base_on"_s, u"Расторжение договора"_s},
          {u"contract_n"_s, u"Д-02"_s},
          {u"contract_d"_s, u"2024-01-16 00:00:00"_s}},
         {}},
        {u"order03",
         {{u"depo_acc_c"_s, u"MS0000000022"_s},
          {u"section_c"_s, u"10000000000000001"_s},
          {u"change"_s, u"1"_s},
          {u"person_c"_s, u"DEP000000003"_s}},
         {legalEntity}},
        {u"order05", {{u"change"_s, u"1"_s}, {u"person_c"_s, u"DEP000000003"_s}}, {legalEntity}},
        {u"order06", {{u"change"_s, u"1"_s}}, {individual}},
        {u"order90",
         {{u"depo_acc_c"_s, u"MS0000000022"_s}, {u"base_on"_s, u"Открытие разделов"_s}},
         {legalEntity, section}},
        {u"order35", receipt, {}},
        {u"order36", withdrawal, {}},
        {u"order40",
         {{u"rep_form"_s, u"1"_s},
          {u"start_date"_s, u"2024-02-01 00:00:00"_s},
          {u"end_date"_s, u"2024-02-29 00:00:00"_s},
          {u"full"_s, u"S"_s},
          {u"person_c"_s, u"DEP000000001"_s},
          {u"open_close"_s, 0},
          {u"depo_acc_c"_s, u"MS0000000022"_s},
          {u"sec_list"_s, u"A"_s}},
         {}},
        // Two requisites of payment: a rouble one with two security lines, and a currency one
        // without lines.
        {u"order07",
         {{u"change"_s, u"1"_s},
          {u"person_cod"_s, u"DEP000000001"_s},
          {u"destinatio"_s, u"01"_s},
          {u"fixing_date"_s, u"2024-03-01 00:00:00"_s}},
         {{u"o07_payment_req",
           {{u"pay_req_id"_s, 2},
            {u"prop_curr"_s, u"R"_s},
            {u"bank_name"_s, u"ПАО «Банк»"_s},
            {u"bank_bic"_s, u"044525000"_s},
            {u"pay_accoun"_s, u"40702810000000000001"_s}}},
          {u"o07_pay_req_sec",
           {{u"pay_req_id"_s, 2},
            {u"pay_req_sec_id"_s, 1},
            {u"depo_acc_c"_s, u"MS0000000022"_s},
            {u"security_c"_s, u"RU0001"_s}}},
          {u"o07_pay_req_sec",
           {{u"pay_req_id"_s, 2},
            {u"pay_req_sec_id"_s, 2},
            {u"depo_acc_c"_s, u"MS0000000022"_s},
            {u"section_co"_s, u"10000000000000001"_s},
            {u"sec_type_07"_s, u"N1"_s},
            {u"issuer_code"_s, u"ISS000000001"_s}}},
          {u"o07_payment_req",
           {{u"pay_req_id"_s, 3},
            {u"prop_curr"_s, u"C"_s},
            {u"currency_c"_s, u"USD"_s},
            {u"ow_acc"_s, u"1234567890"_s}}}}},
        // Regular payments to currency requisites, with an amount in kopecks and a deal.
        {u"order164",
         {{u"bic"_s, u"DEUTDEFFXXX"_s},
          {u"facial_acc"_s, u"40817840000000000001"_s},
          {u"period"_s, u"Q"_s},
          {u"payment_su"_s, u"1500.50"_s},
          {u"deal_num"_s, u"С-164"_s},
          {u"deal_date"_s, u"2024-02-05 00:00:00"_s},
          {u"currency_c"_s, u"USD"_s},
          {u"rep_form"_s, u"1"_s},
          {u"ow_acc"_s, u"1234567890"_s},
          {u"ow_acc_n1"_s, u"IVANOV IVAN"_s},
          {u"ow_swift"_s, u"CHASUS33XXX"_s},
          {u"ow_bn_n1"_s, u"JPMORGAN CHASE & CO"_s}},
         {}},
        // A pledge deal with a line in each of its two lists.
        {u"order174",
         {{u"con_code"_s, u"DEP000000002"_s},
          {u"deal_num"_s, u"З-17"_s},
          {u"deal_date"_s, u"2024-02-06 00:00:00"_s},
          {u"deponent3"_s, u"DEP000000001"_s},
          {u"base_acc"_s, u"MS0000000033"_s},
          {u"base_sec"_s, u"30000000000000003"_s},
          {u"deponent1"_s, u"DEP000000001"_s},
          {u"dep_acc_c"_s, u"MS0000000022"_s},
          {u"sec_c"_s, u"10000000000000001"_s},
          {u"deponent2"_s, u"DEP000000002"_s},
          {u"cor_acc_c"_s, u"MS0000000044"_s},
          {u"cor_sec_c"_s, u"20000000000000002"_s},
          {u"base_on"_s, u"Договор залога"_s}},
         {{u"order_sec",
           {{u"sec_dir"_s, u"C"_s}, {u"sec_code"_s, u"RU0001"_s}, {u"quantity"_s, u"10"_s}}},
          {u"order_sec",
           {{u"sec_dir"_s, u"D"_s}, {u"sec_code"_s, u"RU0002"_s}, {u"quantity"_s, u"5"_s}}}}},
        // A repurchase-type deal against payment with its credit terms, a securities line and
        // a pledge line with its discounts.
        {u"order170",
         {{u"deponent1"_s, u"DEP000000001"_s},
          {u"dep_acc_c"_s, u"MS0000000022"_s},
          {u"sec_c"_s, u"10000000000000001"_s},
          {u"deponent2"_s, u"DEP000000002"_s},
          {u"cor_acc_c"_s, u"MS0000000044"_s},
          {u"cor_sec_c"_s, u"37000000000000002"_s},
          {u"con_code"_s, u"DEP000000002"_s},
          {u"deal_num"_s, u"РЕПО-1"_s},
          {u"deal_date"_s, u"2024-02-07 00:00:00"_s},
          {u"base_on"_s, u"Договор РЕПО № 1 & приложение"_s},
          {u"pay_sum"_s, u"1000000.25"_s},
          {u"pay_curr"_s, u"RUB"_s},
          {u"sen_acc"_s, u"40702810000000000001"_s},
          {u"sen_bic"_s, u"044525000"_s},
          {u"rec_acc"_s, u"40702810000000000002"_s},
          {u"rec_bic"_s, u"044525999"_s},
          {u"rep_form"_s, 2},
          {u"block_securities"_s, u"N"_s},
          {u"add_info"_s, u"ГТДЛ"_s},
          {u"cr_date_in"_s, u"2024-02-08 00:00:00"_s},
          {u"cr_date_ou"_s, u"2024-03-08 00:00:00"_s},
          {u"add_percen"_s, u"1"_s},
          {u"curr_credi"_s, u"RUB"_s},
          {u"sum_credit"_s, u"950000.50"_s},
          {u"rate_credi"_s, u"7.125"_s},
          {u"state_deal"_s, u"1"_s}},
         {{u"order_sec",
           {{u"sec_dir"_s, u"N"_s}, {u"sec_code"_s, u"RU0001"_s}, {u"quantity"_s, u"100"_s}}},
          {u"order_sec",
           {{u"sec_dir"_s, u"Y"_s},
            {u"sec_code"_s, u"RU0002"_s},
            {u"quantity"_s, u"50"_s},
            {u"discount_i"_s, u"10.5"_s},
            {u"discount_o"_s, u"12"_s},
            {u"max_cost"_s, u"900000"_s}}}}},
        {u"order4c",
         {{u"rep_form"_s, u"2"_s},
          {u"report_no"_s, u"R-1"_s},
          {u"report_dat"_s, u"2024-02-01 00:00:00"_s},
          {u"start_date"_s, u"2024-02-01 00:00:00"_s},
          {u"end_date"_s, u"2024-02-29 00:00:00"_s},
          {u"full_name"_s, u"Иванов И. И."_s},
          {u"telephone"_s, u"+7 495 000-00-01"_s}},
         {}},
        {u"order10",
         {{u"deponent_c"_s, u"DEP000000001"_s},
          {u"dep_acc_c"_s, u"MS0000000022"_s},
          {u"sec_c"_s, u"10000000000000001"_s},
          {u"corr_code"_s, u"DEP000000002"_s},
          {u"cor_acc_c"_s, u"MS0000000044"_s},
          {u"cor_sec_c"_s, u"20000000000000002"_s},
          // What must be escaped in a text, and a date.
          {u"base_on"_s, u"Договор <купли-продажи> № 5 & дополнение"_s},
          {u"based_numb"_s, u"Д-15/3"_s},
          {u"based_date"_s, u"2024-03-01 00:00:00"_s}},
         {transferLine1, transferLine2}},
        {u"order04",
         {{u"change"_s, u"1"_s},
          {u"partic_c"_s, u"DEP000000001"_s},
          {u"trsys_code"_s, u"TRS000000001"_s},
          {u"person_c"_s, u"DEP000000001"_s},
          {u"name"_s, u"ООО «Ромашка & партнёры»"_s},
          {u"inn"_s, u"7701234567"_s},
          {u"jury_addr"_s, u"Москва, ул. Ильинка, 4"_s},
          {u"post_addr"_s, u"Москва, ул. Ильинка, 4"_s},
          {u"telephone"_s, u"+7 495 000-00-00"_s},
          {u"e_mail"_s, u"depo@example.org"_s},
          {u"serv_place"_s, u"1"_s},
          {u"status"_s, u"A"_s}},
         {}},
        {u"order70",
         {{u"contr_d_id"_s, u"17"_s},
          {u"createdate"_s, u"2024-02-01 00:00:00"_s},
          {u"undo_type"_s, u"10"_s},
          {u"undo_reg_n"_s, u"R240201-17"_s},
          {u"undo_date"_s, u"2024-02-02 00:00:00"_s},
          {u"base_on"_s, u"Ошибка в количестве"_s}},
         {}},
        // The code lists of an order 84 as its tab lines.
        {u"order84",
         {{u"depo_acc_c"_s, u"MS0000000022"_s},
          {u"person_c"_s, u"DEP000000001"_s},
          {u"sec_c"_s, u"10000000000000001"_s},
          {u"permit_oper_da"_s, u"2"_s},
          {u"rule_code_da"_s, u"R1"_s},
          {u"permit_oper_ns"_s, u"0"_s},
          {u"permit_oper"_s, u"1"_s},
          {u"rule_code"_s, u"R2"_s},
          {u"based_on"_s, u"Решение суда & приложение"_s},
          {u"doc_no"_s, u"А-1"_s},
          {u"doc_date"_s, u"2024-02-01 00:00:00"_s},
          {u"doc_no_off"_s, u"А-0"_s},
          {u"doc_dt_off"_s, u"2024-01-15 00:00:00"_s}},
         {{u"o84_tabs",
           {{u"tab_id"_s, 1}, {u"tab_type"_s, u"AT"_s}, {u"tab_value"_s, u"S"_s}}},
          {u"o84_tabs",
           {{u"tab_id"_s, 2}, {u"tab_type"_s, u"DC"_s}, {u"tab_value"_s, u"DEP000000002"_s}}}}},
        {u"order91",
         {{u"deponent_c"_s, u"DEP000000001"_s},
          {u"depo_acc_c"_s, u"MS0000000022"_s},
          {u"section_co"_s, u"10000000000000001"_s},
          {u"base_on"_s, u"Открытие раздела"_s}},
         {}},
        {u"order63",
         {{u"reference"_s, u"RU-KD-0042"_s},
          {u"depo_acc_code"_s, u"ML0000000022"_s},
          {u"security_code"_s, u"RU0001AAA"_s},
          {u"fixing_date"_s, u"2024-05-01 00:00:00"_s},
          {u"corp_type_code"_s, u"MEET"_s},
          {u"base_on"_s, u"Решение собрания \"Эмитента\" & <протокол>"_s},
          {u"issuer_code"_s, u"ISS000000001"_s},
          {u"issuer_name"_s, u"АО \"Эмитент\""_s}},
         {}},
        {u"as_advice", {{u"reference"_s, u"RU-KD-0042"_s}}, {}},
    };
}

// The order type alone does not identify a descriptor: 26091 is of type 90 and keeps its body in
// order901, while the active type 90 uses another descriptor. Code that needs one particular
// descriptor has to go by Id.
struct TSeededDescriptor
{
    int Id = 0;
    QString OrderType;
    // Compared exactly, case included, with TBodyRows::Table, and several descriptors may hold the
    // same value.
    QString BodyTable;
};

// Writes orders straight into the tables, without the dialogs, and passes them through the
// template writer and loader. The database kind and the settings store are global to the process,
// so SetUp puts them in place for the database of the current parameter and TearDown takes them
// back.
class ShippedOrderTemplatesTest : public OnBothDatabasesWithDataModule
{
protected:
    // Chosen in the constructor because GoogleTest builds the fixture before it calls SetUp, so
    // the choice already stands when the base class's SetUp runs.
    ShippedOrderTemplatesTest() { m_catalog = TestCatalog::AsShipped; }

    void SetUp() override
    {
        // A skip raised in the base SetUp returns from that function only. Without the check that
        // follows, this one would carry on and use m_db after the skip.
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        // The kind has to agree with the database that was opened, as the statements run on both.
        // It is global, which is why TearDown sets it back to SQLite after a PostgreSQL run.
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
        CreateSettingsStore();
        // The same user number that MakeOrder stores in created_by. The store must have been
        // created by now.
        SettingsStore()->SetStr(u"UserID"_s, u"1"_s);
        // Points the temporary folder setting into the test's own directory, where the written
        // orders go as well.
        SettingsStore()->SetStr(u"TempDir"_s, m_home.path());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp skipped or failed, so this call has to accept
        // that the store may never have been created. The base class comes last, in the reverse
        // order of SetUp.
        FreeSettingsStore();
        SetCurrentDBKind(TDBKind::SQLite);
        OnBothDatabasesWithDataModule::TearDown();
    }

    // The inner join drops a descriptor whose type has no row in order_codes. Sorting by
    // order_desc_id makes the sequence the same on both databases, and the main test relies on it
    // when it compares the list of types position by position.
    QList<TSeededDescriptor> ActiveDescriptors() const
    {
        QList<TSeededDescriptor> found;
        // rows below is a reference obtained from slot, so slot has to stay in scope until the
        // scan is over.
        TQuerySlot slot;
        // The new-document dialog's rule for what is an order a user makes: an active
        // descriptor of an order code in use (a received file's descriptor has no code). The
        // owner list (62) has a writer of its own, the owner register.
        TQVTQuery &rows = slot.Open(
            u"select od.order_desc_id, od.order_type_id, od.body_table from order_descriptors od "
            "inner join order_codes oc on oc.order_type_id = od.order_type_id "
            "where od.isactive = 'Y' and oc.doc_type = 'ORDER' and oc.in_use = 'Y' "
            "and oc.order_type_id <> '62' order by od.order_desc_id"_s);
        // PreScan goes once before the loop, then each successful Scan gives one row. The values
        // are copied into the result, which therefore does not depend on the query after the
        // return.
        PreScan(&rows);
        while (Scan(rows))
            found.append({rows.GetInt(u"order_desc_id"_s), rows.GetStr(u"order_type_id"_s),
                          rows.GetStr(u"body_table"_s)});
        return found;
    }

    // An order of the descriptor with the body rows, as the new-document dialog and the
    // order's page leave it; its doc id.
    int MakeOrder(const TSeededDescriptor &descriptor, const TBodyRows &body, int number)
    {
        // Used for the document row and, bound as :c, for createdate. With constant dates here and
        // in the statement below, the rows do not depend on the day the test runs.
        const QString created = u"2024-03-04 00:00:00"_s;
        // The document row comes first because its id is the key that the orders row, the body and
        // the lines all carry.
        const int docId =
            InsertDocument(TDocType::dtOrder, QString::number(number), TDocStatus::dsEdit,
                           QDateTime::fromString(created, u"yyyy-MM-dd HH:mm:ss"_s));
        // number is stored here as contr_d_id as well as in the document row, and the main test
        // looks for it in the written file. The caller passes a different number for each order,
        // so a mix-up of two orders would show.
        ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, "
                   "contr_d_id, createdate, execute_dt, expirat_dt, created_by) values (:d, :od, "
                   "'QVT000000000', 'DEP000000001', :n, :c, '2024-03-04 00:00:00', "
                   "'2024-03-06 23:59:00', 1)"_s,
                   {{u"d"_s, docId},
                    {u"od"_s, descriptor.Id},
                    {u"n"_s, QString::number(number)},
                    {u"c"_s, created}});
        // The body row goes in before the lines, so a line never exists without its body.
        InsertRow(QString::fromUtf16(body.Table), docId, body.Row);
        for (const TLineRow &line : body.Lines)
            InsertRow(QString::fromUtf16(line.Table), docId, line.Row);
        return docId;
    }

    // table and columns come from the test's own table of cases; the columns are quoted, as
    // order40's "full" is a reserved word of the server.
    static void InsertRow(const QString &table, int docId, const QVariantMap &values)
    {
        // Builds the column list and the parameter list side by side, so position n in one always
        // belongs to position n in the other. For as_advice with one value the statement becomes:
        // insert into as_advice (doc_id, "reference") values (:doc_id, :reference).
        QStringList columns{u"doc_id"_s};
        QStringList params{u":doc_id"_s};
        QVariantMap binds{{u"doc_id"_s, docId}};
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // PostgreSQL matches a quoted name exactly, without folding it to lower case, so the
            // keys must be spelled just as the schema creates the columns.
            columns << u'"' + it.key() + u'"';
            params << u':' + it.key();
            binds.insert(it.key(), it.value());
        }
        // Table and column names have to be joined into the text because SQL cannot bind
        // identifiers; the values themselves, with their quotes and ampersands, go in as bound
        // parameters.
        ExecSQLFmt(u"insert into "_s + table + u" ("_s + columns.join(u", "_s) + u") values ("_s +
                       params.join(u", "_s) + u')',
                   binds);
    }

    // Writes the order under name in m_home and returns the raw bytes, still in Windows-1251. The
    // file stays there, and SchemaErrors and LoadXMLDocument read it afterwards by its path, so a
    // later write that must not replace it needs another name.
    QByteArray Written(int docId, const QString &name) const
    {
        const QString path = m_home.filePath(name);
        DocToXMLFile(docId, path, false);
        QFile file(path);
        // A file that cannot be opened gives an empty array, so the callers' searches for expected
        // elements fail instead of the test breaking off here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The depository's verdict on a written order: empty when xmllint finds it valid.
    static QString SchemaErrors(const QString &path)
    {
        // xmllint reads the file from disk, so Written must have run for that path first. The
        // --noout option keeps it from printing the document, which leaves its messages about the
        // schema. The schema is taken from the source tree, not from the test's directory.
        const TPeerRun lint = RunPeerProcess(
            u"xmllint"_s, u"xmllint"_s,
            {u"--noout"_s, u"--schema"_s,
             SourcePath(u"exchange/tests/road/orders.xsd"), path},
            60000);
        return lint.Failure;
    }

    // GoogleTest makes a new fixture object for each test, so this directory belongs to one test
    // on one database. As a member it outlives TearDown, and with it the settings store that
    // refers to its path.
    TempProgramDir m_home;
};

// Takes each active descriptor through the same steps: insert the rows, write the file, look for
// its type and number, validate it, load it and write it again. Comparing the two texts spares a
// list of columns per type, but a value that the template leaves out of the file goes unnoticed by
// that comparison.
TEST_P(ShippedOrderTemplatesTest, EverySeededOrderTypeIsWrittenAsTheDepositoryReadsIt)
{
    // Has to precede the first LoadXMLDocument. Each test of this suite does it for itself, so any
    // of them can be run alone.
    RegisterXmlLoader();
    const QList<TSeededDescriptor> descriptors = ActiveDescriptors();
    // What scripts/run's database offers in the new-document dialog, each with its template.
    QStringList types;
    for (const TSeededDescriptor &descriptor : descriptors)
        types << descriptor.OrderType;
    // The sequence follows the descriptor ids, so a newly seeded type belongs at the place of its
    // id, not at the end. A mismatch does not stop the test: the loop below still checks the
    // descriptors that were found.
    EXPECT_EQ(types,
              (QStringList{u"63"_s, u"ASADVICE"_s, u"04"_s,   u"70"_s,   u"91"_s, u"10"_s,   u"10/2"_s, u"11"_s, u"12"_s,
                           u"13"_s,   u"16"_s,   u"16/1"_s, u"20"_s, u"20/1"_s, u"20/2"_s, u"85"_s,
                           u"01"_s,   u"02"_s,   u"03"_s,   u"05"_s, u"06"_s,   u"13/0"_s, u"30"_s,
                           u"90"_s,   u"38/1"_s, u"40"_s,   u"41"_s, u"42"_s,   u"43"_s,   u"44"_s,
                           u"48"_s,   u"4C"_s,   u"07"_s,   u"16/4"_s, u"17/4"_s, u"17/5"_s,
                           u"17/0"_s, u"17/1"_s, u"17/2"_s, u"17/3"_s, u"17/6"_s, u"17/7"_s,
                           u"17/20"_s, u"17/30"_s, u"16/2"_s, u"16/3"_s, u"35"_s, u"35/1"_s,
                           u"37"_s,   u"36"_s,   u"38"_s,   u"84"_s}));

    const QList<TBodyRows> bodies = PlausibleBodies();
    // Raised before use, so the first order gets 101.
    int number = 100;
    for (const TSeededDescriptor &descriptor : descriptors) {
        // All descriptors pass through the same lines, and this trace is what tells in a failure
        // message which one was being checked.
        SCOPED_TRACE(u"order type %1, descriptor %2"_s.arg(descriptor.OrderType)
                         .arg(descriptor.Id)
                         .toStdString());
        // Several types resolve to the same entry here, because the search goes by body table and
        // not by type.
        const auto body = std::find_if(bodies.cbegin(), bodies.cend(), [&](const TBodyRows &b) {
            return descriptor.BodyTable == QString::fromUtf16(b.Table);
        });
        // Fatal, unlike the other checks of the loop, because the iterator is dereferenced next
        // and end() must not be. The descriptors after this one are then not checked.
        ASSERT_NE(body, bodies.cend())
            << "no plausible rows for the body table " << descriptor.BodyTable.toStdString();
        // A copy, because the rows may be edited below. Type 38/1 comes before 36 and 38 in the
        // list and shares their body, so removing its keys from a common entry would take them
        // from those two as well.
        TBodyRows made = *body;
        // Order 38/1 has only the first version of its page: none of the later parties.
        if (descriptor.OrderType == u"38/1"_s) {
            // With these values left in, the round trip could not match: the test of order 38/1
            // below shows that receiver_code is written to its file but not read back, so the
            // second text would lack it.
            for (const QString &party : {u"pr_jur_or_ind"_s, u"receiver_code"_s,
                                         u"pr_client_bic"_s, u"pr_client_acc"_s})
                made.Row.remove(party);
        }
        const int docId = MakeOrder(descriptor, made, ++number);

        // Named by the descriptor's id because many order types contain a slash: with type 17/20
        // the name would point into a folder that does not exist.
        const QString name = u"order_%1.xml"_s.arg(descriptor.Id);
        const QByteArray written = Written(docId, name);
        // The searches and the comparison below work on decoded text, while xmllint gets the file
        // as it was written.
        const QString text = FromWin1251(written);
        EXPECT_TRUE(text.contains(u"<order_t_id>"_s + descriptor.OrderType + u"</order_t_id>"_s))
            << text.toStdString();
        // Ties the file to this very order: the first one must contain 101, the next 102.
        EXPECT_TRUE(text.contains(u"<contr_d_id>%1</contr_d_id>"_s.arg(number)))
            << text.toStdString();
        EXPECT_EQ(SchemaErrors(m_home.filePath(name)), QString()) << text.toStdString();

        // The notice of consent goes out without the batch envelope and only goes out: no
        // file of the depository brings one, so there is nothing to read it back.
        if (descriptor.OrderType == u"ASADVICE"_s)
            continue;
        // Loaded back through the same template, the order is written as it was.
        int loaded = 0;
        // An exception of the program's own type is turned into an ordinary failure, so one
        // template that does not load does not hide the results of those after it.
        try {
            loaded = LoadXMLDocument(m_home.filePath(name), false);
        } catch (const Exception &e) {
            ADD_FAILURE() << "the written file does not load back: " << e.Message().toStdString();
            // loaded is still 0 here, which is no order to write, so the comparison is passed
            // over.
            continue;
        }
        // Writes the document whose id the loader returned, under a prefixed name so that the
        // first file is kept for comparison. The order number takes part too, being in the text.
        EXPECT_EQ(FromWin1251(Written(loaded, u"loaded_"_s + name)), text);
    }
}

// Order 38/1 has only the first version of its page and is read by that version's template:
// the parties that versions 4 and 5 of orders 36 and 38 add are not taken from its file, while
// an order 38 of version 5 keeps them.
TEST_P(ShippedOrderTemplatesTest, AnOrder381IsReadByTheTemplateOfItsPage)
{
    // The order is made with the party values for both types, unlike in the test above, since the
    // point here is that they stand in the file and are still not taken from it for 38/1.
    RegisterXmlLoader();
    const QList<TBodyRows> bodies = PlausibleBodies();
    const auto body = std::find_if(bodies.cbegin(), bodies.cend(), [](const TBodyRows &b) {
        return QString::fromUtf16(b.Table) == u"order36"_s;
    });
    ASSERT_NE(body, bodies.cend());
    struct Case
    {
        TSeededDescriptor descriptor;
        // Three values joined by slashes, each empty when it was not loaded, so "//" means that
        // none of the three was read. pr_client_bic is not among them.
        QString parties; // as read back: pr_jur_or_ind/receiver_code/pr_client_acc
    };
    // The ids are those of the shipped catalog and are compared again after loading, so they must
    // change together with the catalog.
    const Case cases[] = {{{22061, u"38/1"_s, u"order36"_s}, u"//"_s},
                          {{26055, u"38"_s, u"order36"_s}, u"J/CTR1/ЛС-4"_s}};
    // The orders get 381 and 382, and here the file is named by the order number, not by the
    // descriptor.
    int number = 380;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.descriptor.OrderType.toStdString());
        const QString name = u"order_%1.xml"_s.arg(++number);
        // MakeOrder runs first, as an argument of Written; the file left under name is what
        // LoadXMLDocument reads below.
        const QString text = FromWin1251(Written(MakeOrder(c.descriptor, *body, number), name));
        // Expected for both types. It shows that an empty result after loading comes from the
        // reading and not from a file that never had the value.
        EXPECT_TRUE(text.contains(u"<receiver_code>CTR1</receiver_code>"_s)) << text.toStdString();
        const int loaded = LoadXMLDocument(m_home.filePath(name), false);
        TQuerySlot slot;
        // The coalesce calls are needed because joining a null with || makes the whole expression
        // null, and then "//" could not be told from a partly filled row.
        TQVTQuery &row = slot.Open(
            u"select o.order_desc_id, b.recv_acc_c, coalesce(b.pr_jur_or_ind, '') || '/' || "
            "coalesce(b.receiver_code, '') || '/' || coalesce(b.pr_client_acc, '') as parties "
            "from orders o inner join order36 b on b.doc_id = o.doc_id where o.doc_id = :d"_s,
            {{u"d"_s, loaded}});
        // Both types keep their body in order36, so the body table alone would not show which
        // descriptor the loader chose.
        EXPECT_EQ(row.GetInt(u"order_desc_id"_s), c.descriptor.Id);
        // The control value: it is read back for both types, so "//" for 38/1 cannot come from a
        // body that was not loaded at all.
        EXPECT_EQ(row.GetStr(u"recv_acc_c"_s), u"LS-0002"_s);
        EXPECT_EQ(row.GetStr(u"parties"_s), c.parties);
    }
}

// "90_1_1" is offered by no installation as shipped (its descriptor is inactive), yet a
// document made with it is written in a version of its own and loads back into order901 with
// its code lists, not into order 90's body.
TEST_P(ShippedOrderTemplatesTest, AnOrder901IsReadBackByItsOwnDescriptor)
{
    RegisterXmlLoader();
    // Given by hand, because ActiveDescriptors returns active descriptors only.
    const TSeededDescriptor descriptor{26091, u"90"_s, u"order901"_s};
    // The rows are local to this test, as PlausibleBodies has no entry for order901. The two lines
    // differ in tab_type, so both kinds of list have to come through.
    const TBodyRows body{u"order901",
                         {{u"based_on"_s, u"Решение депонента"_s}, {u"open_sections"_s, u"2"_s}},
                         {{u"o84_tabs",
                           {{u"tab_id"_s, 1}, {u"tab_type"_s, u"AT"_s}, {u"tab_value"_s, u"S"_s}}},
                          {u"o84_tabs",
                           {{u"tab_id"_s, 2},
                            {u"tab_type"_s, u"DP"_s},
                            {u"tab_value"_s, u"DEP000000002"_s}}}}};
    const int docId = MakeOrder(descriptor, body, 901);
    const QString text = FromWin1251(Written(docId, u"order901.xml"_s));
    // One value of the body and, below, one of the lines are looked for by name. The final
    // comparison alone would also pass if both were missing from the two files alike.
    EXPECT_TRUE(text.contains(u"<open_sections>2</open_sections>"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"<tab_value>DEP000000002</tab_value>"_s)) << text.toStdString();
    const int loaded = LoadXMLDocument(m_home.filePath(u"order901.xml"_s), false);
    {
        // The block ends the life of slot before Written is called again below.
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(u"select order_desc_id from orders where doc_id = :d"_s,
                                   {{u"d"_s, loaded}});
        // Type 90 also has an active descriptor with another body, so the type in the file is not
        // enough to tell them apart; the id shows which of the two was chosen.
        EXPECT_EQ(row.GetInt(u"order_desc_id"_s), 26091);
    }
    EXPECT_EQ(FromWin1251(Written(loaded, u"loaded_order901.xml"_s)), text);
}

// Each test above runs once per database, with a suffix from TestDbKindName in its name.
INSTANTIATE_TEST_SUITE_P(Db, ShippedOrderTemplatesTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
