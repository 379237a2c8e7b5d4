/*
 * Holds the table that describes the directory windows, one row per kind, and answers two searches
 * in it. makeDirectorySetups builds the rows, directorySetups keeps the built copy for the life of
 * the program, and FindDirectorySetup and DirectoryCaptionOfTable scan that copy from the front. A
 * row's position therefore counts: where two rows read the same table, the caption search gives
 * the earlier one. Fields that a row does not name keep the defaults of TDirectorySetup.
 */
#include "directory_setup.h"

#include <directories/items/bank_props_item.h>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The persons' views write their rows into persons, keyed by their primary key person_code.
static const QString kPersons = u"persons"_s;
static const QString kPersonKey = u"person_code"_s;
// Accounts and sections have no primary key: a depositor's account by its number, an
// account's section by its code.
static const QString kAccountKey = u"person_code;account_code"_s;
// The section key repeats the account's two fields before section_code, so that writing one
// section cannot touch a section with the same code under another account or person.
static const QString kSectionKey = u"person_code;account_code;section_code"_s;

// The named initialisers must follow the order in which TDirectorySetup declares its fields, or
// the code does not compile: WriteTable after IndexFields, NewRowDefaults after Grid. The braces
// of Grid are positional instead: the key field, the columns, then the multi-select flag.
static std::vector<TDirectorySetup> makeDirectorySetups()
{
    std::vector<TDirectorySetup> rows;
    // The ten widths add up to 210 percent, so the columns together take about twice the grid's
    // width. issuer_short_name is not read from securities: LookupColumns fills it by finding the
    // row's issuer_code among the pairs its statement returns, which must give the code first and
    // the name second.
    rows.push_back(
        {.Kind = dtSecurities,
         .Caption = u"Ценные бумаги"_s,
         .Source = u"securities"_s,
         // Keyed and sorted by the code: rows the directory update writes carry
         // no security_id.
         .IndexFields = u"SECURITY_C"_s,
         .Grid = {u"SECURITY_C"_s,
                  {{u"SECURITY_C"_s, u"Код ц.б."_s, 20},
                   {u"state_regi"_s, u"№ гос. регистрации"_s, 20},
                   {u"SHORT_NAME"_s, u"Краткое наименование"_s, 40},
                   {u"rts_code"_s, u"Код РТС"_s, 10},
                   {u"isin_code"_s, u"ISIN"_s, 10},
                   {u"registrator_code"_s, u"Код Регистратора"_s, 20},
                   {u"sec_type_07"_s, u"Группа ценных бумаг"_s, 10},
                   {u"issuer_code"_s, u"Код Эмитента/УК (для инв.паев)"_s, 20},
                   {u"issuer_short_name"_s, u"Наименование эмитента/УК (для инв.паев)"_s, 50},
                   {u"dc"_s, u"Центр распространения данных"_s, 10}}},
         .TwoHeaderRows = true,
         .LookupColumns = {{u"issuer_short_name"_s, u"issuer_code"_s,
                            u"select person_code, short_name from issuers"_s}}});
    // The widths share out the whole grid: 20 + 20 + 20 + 40 = 100 percent. With no WriteTable,
    // changed rows go back to countries itself.
    rows.push_back({.Kind = dtCountries,
                    .Caption = u"Страны"_s,
                    .Source = u"countries"_s,
                    .IndexFields = u"COUNTRY_CODE"_s,
                    .Grid = {u"COUNTRY_CODE"_s,
                             {{u"COUNTRY_CODE"_s, u"Код страны (альфа 2)"_s, 20},
                              {u"country_code_a3"_s, u"Код страны (альфа 3)"_s, 20},
                              {u"country_code_num"_s, u"Цифровой код"_s, 20},
                              {u"SHORT_NAME"_s, u"Краткое наименование"_s, 40}}}});
    rows.push_back({.Kind = dtCurrencies,
                    .Caption = u"Валюты"_s,
                    .Source = u"currencies"_s,
                    .IndexFields = u"CURRENCY_CODE"_s,
                    .Grid = {u"CURRENCY_CODE"_s,
                             {{u"CURRENCY_CODE"_s, u"Код валюты"_s, 20},
                              {u"central_bank_code"_s, u"Цифровой код по ОКВ"_s, 20},
                              {u"NAME"_s, u"Наименование"_s, 60}}}});
    rows.push_back({.Kind = dtRegions,
                    .Caption = u"Регионы"_s,
                    .Source = u"regions"_s,
                    .IndexFields = u"REGION_CODE"_s,
                    .Grid = {u"REGION_CODE"_s,
                             {{u"REGION_CODE"_s, u"Код региона"_s, 20},
                              {u"COUNTRY_CODE"_s, u"Код страны"_s, 20},
                              {u"NAME"_s, u"Наименование"_s, 60}}}});
    // Rows are sorted by PERSON_CODE while the grid's key is person_id, which is not among the
    // columns shown. The rows come from a view, so changes are written to persons by person_code.
    // A new row starts with is_deponent = Y and dc = QVT, because persons also takes the rows of
    // other directories, such as the clients.
    rows.push_back({.Kind = dtDeponents,
                    .Caption = u"Клиенты ЖВТ"_s,
                    .Source = u"q_deponents"_s,
                    .IndexFields = u"PERSON_CODE"_s,
                    .WriteTable = kPersons,
                    .WriteKey = kPersonKey,
                    .Grid = {u"person_id"_s,
                             {{u"PERSON_CODE"_s, u"Код клиента"_s, 27},
                              {u"RTS_CODE"_s, u"Код РТС"_s, 20},
                              {u"SHORT_NAME"_s, u"Наименование"_s, 50},
                              {u"dc"_s, u"Центр распространения данных"_s, 10}}},
                    .NewRowDefaults = {{u"is_deponent"_s, u"Y"_s}, {u"dc"_s, u"QVT"_s}},
                    .ShowDependedDir = true});
    // WriteTable names the same table as Source; it is there together with WriteKey, since the key
    // of a written row cannot be taken from the catalog. The grid itself goes by ACCOUNT_CODE
    // alone.
    rows.push_back({.Kind = dtAccounts,
                    .Caption = u"Счета"_s,
                    .Source = u"accounts"_s,
                    .IndexFields = u"ACCOUNT_CODE"_s,
                    .WriteTable = u"accounts"_s,
                    .WriteKey = kAccountKey,
                    .Grid = {u"ACCOUNT_CODE"_s,
                             {{u"ACCOUNT_TYPE"_s, u"Тип счета"_s, 60},
                              {u"ACCOUNT_CODE"_s, u"Счет"_s, 40}}},
                    .ShowDependedDir = true});
    rows.push_back({.Kind = dtSections,
                    .Caption = u"Разделы"_s,
                    .Source = u"sections"_s,
                    .IndexFields = u"SECTION_CODE"_s,
                    .WriteTable = u"sections"_s,
                    .WriteKey = kSectionKey,
                    .Grid = {u"SECTION_CODE"_s,
                             {{u"SECTION_TYPE"_s, u"Тип раздела"_s, 60},
                              {u"SECTION_CODE"_s, u"Раздел"_s, 40}}}});
    // The text in BASE is at once the sort field, the grid's key and the only column. The
    // statement reads the whole table, so DirectoryCaptionOfTable finds this row by the name
    // bases.
    rows.push_back({.Kind = dtBases,
                    .Caption = u"Наименование оснований"_s,
                    .Sql = u"select * from bases"_s,
                    .IndexFields = u"BASE"_s,
                    .Grid = {u"BASE"_s, {{u"BASE"_s, u"Основание"_s, 100}}}});
    // Sorted by PERSON_ID but keyed in the grid by PERSON_CODE, the reverse of the depositors' row
    // above. Both write into persons; here a new row is marked with is_client = Y.
    rows.push_back({.Kind = dtClients,
                    .Caption = u"Клиенты и инвесторы"_s,
                    .Source = u"q_clients"_s,
                    .IndexFields = u"PERSON_ID"_s,
                    .WriteTable = kPersons,
                    .WriteKey = kPersonKey,
                    .Grid = {u"PERSON_CODE"_s,
                             {{u"PERSON_CODE"_s, u"Код клиента (инвестора)"_s, 30},
                              {u"SHORT_NAME"_s, u"Наименование"_s, 70}}},
                    .NewRowDefaults = {{u"is_client"_s, u"Y"_s}},
                    .ShowDependedDir = true});
    // q_persons is not limited to this directory's rows by its name alone: FixedFilter keeps those
    // whose IS_ENTRUSTOR is Y. HideEdit takes away editing only, as HideAdd and HideDelete keep
    // their default of false.
    rows.push_back({.Kind = dtEntrustors,
                    .Caption = u"Филиалы и доверители"_s,
                    .Source = u"q_persons"_s,
                    .IndexFields = u"PERSON_CODE"_s,
                    .WriteTable = kPersons,
                    .WriteKey = kPersonKey,
                    .FixedFilter = {{u"IS_ENTRUSTOR"_s, u"Y"_s}},
                    .Grid = {u"PERSON_CODE"_s,
                             {{u"PERSON_CODE"_s, u"Код депонента"_s, 30},
                              {u"SHORT_NAME"_s, u"Наименование"_s, 70}}},
                    .ShowDependedDir = true,
                    .HideEdit = true});
    // A second window on the sections table, with the account's code shown in place of the
    // section's type. It names no IndexFields, so this row asks for no sort order.
    rows.push_back({.Kind = dtKRVHSections,
                    .Caption = u"Разделы КРВХ"_s,
                    .Source = u"sections"_s,
                    .WriteTable = u"sections"_s,
                    .WriteKey = kSectionKey,
                    .Grid = {u"SECTION_CODE"_s,
                             {{u"ACCOUNT_CODE"_s, u"Счёт"_s, 50},
                              {u"SECTION_CODE"_s, u"Раздел"_s, 50}}},
                    .HideEdit = true});
    // The inner join drops order codes that have no active descriptor, and doc_type keeps only
    // those of orders. Adjacent string pieces form one literal, so the u of the first and the _s
    // of the last hold for the whole text; each piece needs its trailing space to keep the words
    // apart. order_name starts at 50 percent and then takes 40 percent of the client width by
    // ClientShare: 400 pixels in a client area of 1000.
    rows.push_back(
        {.Kind = dtPeriods,
         .Caption = u"Периоды исполнения поручений"_s,
         .Sql = u"select oc.* from order_codes oc inner join order_descriptors od "
                "on oc.order_type_id = od.order_type_id "
                "where oc.doc_type = 'ORDER' and od.isactive = 'Y' order by oc.order_type_id"_s,
         .IndexFields = u"order_type_id"_s,
         .Grid = {u"order_type_id"_s,
                  {{u"order_type_id"_s, u"Код типа поручения"_s, 15},
                   {u"order_name"_s, u"Название типа поручения"_s, 50},
                   {u"period"_s, u"Период исп.(дней)"_s, 12},
                   {u"hde_def_period"_s, u"Рек. период исп."_s, 12},
                   {u"hde_max_period"_s, u"Макс. период исп."_s, 12}}},
         .ClientShare = {u"order_name"_s, 40},
         .TwoHeaderRows = true,
         .HideAdd = true,
         .HideDelete = true});
    // The plug-in supplies the caption, rows and grid, so the row gives just the kind and the
    // flag. Its empty Caption is no use to code that reads the table without the plug-in.
    rows.push_back({.Kind = dtContragents, .Plugin = true});
    rows.push_back({.Kind = dtTrztAgreement,
                    .Caption = u"Тексты генеральных соглашений"_s,
                    .Sql = u"select * from tranzit_agrement_text"_s,
                    .IndexFields = u"agrement_code"_s,
                    .Grid = {u"agrement_code"_s,
                             {{u"agrement_code"_s, u"Код"_s, 30},
                              {u"name"_s, u"Наименование"_s, 70}}}});
    // The grid's key field is left empty here, though the rows are sorted by person_code.
    rows.push_back({.Kind = dtTrztContragents,
                    .Caption = u"Участники расчетов"_s,
                    .Source = u"trzt_contragents"_s,
                    .IndexFields = u"person_code"_s,
                    .Grid = {{},
                             {{u"person_code"_s, u"Код депонента"_s, 30},
                              {u"inn"_s, u"ИНН / др. код"_s, 20},
                              {u"short_name"_s, u"Наименование"_s, 50}}}});
    // HideAdd goes together with ShowAddRequisites: the ordinary add is hidden and the one for
    // requisites is shown. The next row uses the same pair.
    rows.push_back({.Kind = dtQVT_BankProps,
                    .Caption = u"Платежные реквизиты ЖВТ"_s,
                    .Source = u"clearing_organizations"_s,
                    .IndexFields = u"proper_cod"_s,
                    .Grid = {u"proper_cod"_s,
                             {{u"proper_cod"_s, u"Код"_s, 15},
                              {u"currency_c"_s, u"Валюта"_s, 15},
                              {u"bank_name"_s, u"Название банка"_s, 40},
                              {u"pay_accoun"_s, u"Номер счета"_s, 30}}},
                    .HideAdd = true,
                    .ShowAddRequisites = true});
    // The statement comes from the item form's class, so the window and its editor share one
    // definition of the rows. It is asked for once, when the table is built, and that text is used
    // from then on. The widths add up to 140 percent, and a new row starts with person_type = DO.
    rows.push_back({.Kind = dtBankProps,
                    .Caption = u"Платежные реквизиты"_s,
                    .Sql = TfrmDirectoryItemBankProp::ConstructDataSet(),
                    .IndexFields = u"bank_prop_id"_s,
                    .Grid = {u"bank_prop_id"_s,
                             {{u"bank_nm"_s, u"Название банка"_s, 60},
                              {u"proper_cod"_s, u"Код реквизитов"_s, 30},
                              {u"currency_code"_s, u"Код валюты"_s, 10},
                              {u"bic"_s, u"BIC"_s, 20},
                              {u"account"_s, u"Счет"_s, 20}}},
                    .NewRowDefaults = {{u"person_type"_s, u"DO"_s}},
                    .HideAdd = true,
                    .ShowAddRequisites = true,
                    .ShowCopy = true});
    // The key transform_id is needed to tell rows apart but is not shown; the description takes
    // the whole width.
    rows.push_back({.Kind = dtTransform,
                    .Caption = u"Преобразование форматов"_s,
                    .Source = u"transforms"_s,
                    .IndexFields = u"transform_id"_s,
                    .Grid = {u"transform_id"_s,
                             {{u"description"_s, u"Наименование преобразования"_s, 100}}}});
    // Another view whose changes go to persons by person_code; a new row is marked with
    // is_registrator = Y.
    rows.push_back({.Kind = dtRegistrators,
                    .Caption = u"Регистраторы"_s,
                    .Source = u"q_registrators"_s,
                    .IndexFields = u"person_code"_s,
                    .WriteTable = kPersons,
                    .WriteKey = kPersonKey,
                    .Grid = {u"PERSON_CODE"_s,
                             {{u"PERSON_CODE"_s, u"Код регистратора"_s, 30},
                              {u"SHORT_NAME"_s, u"Наименование"_s, 70}}},
                    .NewRowDefaults = {{u"is_registrator"_s, u"Y"_s}},
                    .ShowDependedDir = true});
    // Unlike the registrars above, issuers is named without a WriteTable, so changes go to issuers
    // and not to persons.
    rows.push_back({.Kind = dtIssuers,
                    .Caption = u"Эмитенты"_s,
                    .Source = u"issuers"_s,
                    .IndexFields = u"PERSON_CODE"_s,
                    .Grid = {u"PERSON_CODE"_s,
                             {{u"PERSON_CODE"_s, u"Код эмитента"_s, 30},
                              {u"SHORT_NAME"_s, u"Наименование"_s, 70}}},
                    .ShowDependedDir = true});
    // Shows the same table as the dtSecurities row with three columns and no changes allowed.
    // DirectoryCaptionOfTable stops at the earlier row for securities; the caption is the same in
    // both.
    rows.push_back({.Kind = dtSecurityRegistrator,
                    .Caption = u"Ценные бумаги"_s,
                    .Source = u"securities"_s,
                    .IndexFields = u"SECURITY_C"_s,
                    .Grid = {u"SECURITY_C"_s,
                             {{u"SECURITY_C"_s, u"Код выпуска"_s, 20},
                              {u"SHORT_NAME"_s, u"Наименование"_s, 60},
                              {u"rts_code"_s, u"Код РТС"_s, 20}}},
                    .ViewOnly = true});
    // Flags for the window's extra buttons, such as ShowSendRequestCerts, are still set here for a
    // plug-in kind, since TDirectory has no method that reports them.
    rows.push_back({.Kind = dtTranzitContragents, .Plugin = true, .ShowSendRequestCerts = true});
    // The grid has no key field or columns of its own, as the plug-in gives them; the third value
    // turns on multi-select. SaveReminder must match the settings key that holds the reminder's
    // interval.
    rows.push_back({.Kind = dtOwnerList,
                    .Grid = {{}, {}, true},
                    .Plugin = true,
                    .ShowImport = true,
                    .OwnerList = true,
                    .SaveReminder = u"IntervalAutoMessageOwnerList"_s});
    // The widths add up to 79 percent (3 + 12 + 64), so part of the grid's width stays free.
    rows.push_back({.Kind = dtDistributionCenters,
                    .Caption = u"Центры распространения данных"_s,
                    .Source = u"distribution_centers"_s,
                    .IndexFields = u"distribution_center"_s,
                    .Grid = {u"distribution_center"_s,
                             {{u"distribution_center"_s, u"Код"_s, 3},
                              {u"person_code"_s, u"Депозитарный код"_s, 12},
                              {u"NAME"_s, u"Наименование"_s, 64}}}});
    return rows;
}

// The rows are built on the first call and are const afterwards. This is what lets
// FindDirectorySetup hand out plain pointers: the vector never grows again, so its elements do not
// move.
static const std::vector<TDirectorySetup> &directorySetups()
{
    static const std::vector<TDirectorySetup> setups = makeDirectorySetups();
    return setups;
}

const TDirectorySetup *FindDirectorySetup(TDirectoryType kind)
{
    for (const TDirectorySetup &setup : directorySetups())
        if (setup.Kind == kind)
            return &setup;
    // Callers have to test for null: a kind without a row is an expected case, and
    // DirectoryAvailable relies on it.
    return nullptr;
}

QString DirectoryCaptionOfTable(const QString &table)
{
    // Rows with an Sql statement match only if it is exactly this text apart from letter case. For
    // bases the text is "select * from bases", which equals the statement of dtBases; order_codes
    // finds nothing, as the periods' statement has a join and conditions.
    const QString wholeTable = u"select * from "_s + table;
    for (const TDirectorySetup &setup : directorySetups()) {
        // The first match wins: sections gives "Разделы" of dtSections, not "Разделы КРВХ" further
        // down. WriteTable is not compared, so persons finds no row although several directories
        // write into it.
        if (setup.Source.compare(table, Qt::CaseInsensitive) == 0 ||
            setup.Sql.compare(wholeTable, Qt::CaseInsensitive) == 0)
            return setup.Caption;
    }
    return {};
}

} // namespace tarn
