/*
 * Builds owner lists directly in the test database and turns them back into comparable text. A
 * test gets an order from AddOwnerList, hangs a register list, shareholders, balances and blocked
 * parts under it through the ids the helpers return, and reads the whole tree with Dump. Parents
 * must be added before children, because a child row stores the id of its parent. Between SetUp
 * and TearDown the document unloaders in force are replaced by a collection with a single kind.
 * Two further helpers write register XML to a file and check a file against the schema.
 */
#include "owner_register_fixture.h"

#include <ownerlists/register/order62_unloader.h>

#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/text/bcd.h>
#include <xml/tests/xml_test_support.h>

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Runs the base fixture first, because it may skip the test, and then neither the unloaders nor
// the tables are touched. Otherwise the descriptor row ties order type 62 to body table ol_order62
// and to template 146. AddOwnerList passes the same 146 to AddOrder, so these numbers must change
// together.
void OwnerRegisterTest::SetUp()
{
    XmlWriterTest::SetUp();
    if (IsSkipped())
        return;
    auto kinds = std::make_unique<TUnloaderCollection>();
    kinds->Register(std::make_unique<TORDER62v1Unloader>());
    // The collection is filled before this call, since kinds is empty after the move. What was in
    // force until now comes back as the return value and is kept for TearDown.
    m_previousKinds = SetDocUnloaders(std::move(kinds));
    AddTemplate(146, u"REGISTER_OF_SHAREHOLDERS"_s, u"1.0"_s, 1, u"doc_unloader"_s);
    Run(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table, "
        "xml_template_id) values (146, '62', 'Y', 'ol_order62', 146)"_s);
}

// Undoes SetUp with the base fixture last. It also runs after a skipped set-up, when
// m_previousKinds is still empty and there is nothing to put back.
void OwnerRegisterTest::TearDown()
{
    if (m_previousKinds)
        SetDocUnloaders(std::move(m_previousKinds));
    // NextId obtains the counters with the connection of DU(), so they are freed before the base
    // class tears down.
    FreeCounterList();
    XmlWriterTest::TearDown();
}

// Builds one insert from the map and binds the values instead of writing them into the SQL, so
// quotes and markup in test data need no escaping. Columns come in key order: doc_id and index
// give ("doc_id", "index") values (:v0, :v1). The table name goes in as it stands, and the map
// must hold at least one column.
void OwnerRegisterTest::Insert(const QString &table, const QVariantMap &columns)
{
    QStringList names;
    QStringList marks;
    QVariantMap binds;
    int i = 0;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it, ++i) {
        // Quoting lets through column names such as index and comment, which SQL may reserve. The
        // keys must then match the real column names, including case where the database tells
        // quoted names apart by it.
        names << u'"' + it.key() + u'"';
        marks << u":v"_s + QString::number(i);
        // The bind key is the mark without its colon, so both must be built from the same i.
        binds.insert(u"v"_s + QString::number(i), it.value());
    }
    Run(u"insert into "_s + table + u" ("_s + names.join(u", "_s) + u") values ("_s +
            marks.join(u", "_s) + u')',
        binds);
}

// Creates the order first, because its id is the doc_id of the ol_order62 row. A doc_id already
// present in the header is overwritten. The returned id is what AddRegisterList and Dump take, and
// also the person_id of rows with person type O1.
int OwnerRegisterTest::AddOwnerList(const QString &number, const QVariantMap &header)
{
    const int docId = AddOrder(146, number);
    QVariantMap row = header;
    row.insert(u"doc_id"_s, docId);
    Insert(u"ol_order62"_s, row);
    return docId;
}

// Draws the next value of the counter with the given name. The helpers name the counter after the
// key column it fills.
int OwnerRegisterTest::NextId(const QString &counter) const
{
    return GetCounterList(DU()->Connection()).NextId(counter);
}

// Adds one list under the document and returns its ol_register_id, the parent key for
// AddShareholder.
int OwnerRegisterTest::AddRegisterList(int docId, const QString &category)
{
    const int id = NextId(u"ol_register_id"_s);
    Insert(u"ol_register_list"_s, {{u"ol_register_id"_s, id},
                                   {u"doc_id"_s, docId},
                                   {u"register_list_category"_s, category}});
    return id;
}

// Works on a copy of the columns and sets both keys last, so a key passed by the caller cannot
// replace the generated one or the link to the register. The result serves AddBalance,
// AddTaxExempt and rows with person type O2.
int OwnerRegisterTest::AddShareholder(int registerId, const QVariantMap &columns)
{
    const int id = NextId(u"ol_shareholder_id"_s);
    QVariantMap row = columns;
    row.insert(u"ol_shareholder_id"_s, id);
    row.insert(u"ol_register_id"_s, registerId);
    Insert(u"ol_shareholders"_s, row);
    return id;
}

// Sets its keys after the caller's columns, as AddShareholder does, and returns the id that
// AddBlocked needs.
int OwnerRegisterTest::AddBalance(int shareholderId, const QVariantMap &columns)
{
    const int id = NextId(u"ol_sec_balance_id"_s);
    QVariantMap row = columns;
    row.insert(u"ol_sec_balance_id"_s, id);
    row.insert(u"ol_shareholder_id"_s, shareholderId);
    Insert(u"ol_sec_balances"_s, row);
    return id;
}

// Category and keys take precedence over equally named columns. No id is returned, since no helper
// here hangs rows below a blocked part.
void OwnerRegisterTest::AddBlocked(int balanceId, const QString &category,
                                   const QVariantMap &columns)
{
    QVariantMap row = columns;
    row.insert(u"ol_blocked_id"_s, NextId(u"ol_blocked_id"_s));
    row.insert(u"ol_sec_balance_id"_s, balanceId);
    row.insert(u"blocked_category"_s, category);
    Insert(u"ol_blocked"_s, row);
}

// Serves four tables that share the person_type and person_id pair. In this fixture O1 goes with a
// document id and O2 with a shareholder id, so equal numbers of the two kinds stay apart only
// through person_type.
void OwnerRegisterTest::AddPersonRow(const QString &table, const QString &personType,
                                     int personId, const QVariantMap &columns)
{
    // Gives both the key column and the counter name for a table. A table missing here would yield
    // an empty name for both, so a new one needs its entry before AddPersonRow can take it.
    static const QMap<QString, QString> keys{{u"person_reg_docs"_s, u"person_reg_doc_id"_s},
                                             {u"phones"_s, u"phone_id"_s},
                                             {u"ol_codes"_s, u"ol_codes_id"_s},
                                             {u"bank_props"_s, u"bank_prop_id"_s}};
    QVariantMap row = columns;
    row.insert(keys.value(table), NextId(keys.value(table)));
    row.insert(u"person_type"_s, personType);
    row.insert(u"person_id"_s, personId);
    Insert(table, row);
}

// Links the exemption to its shareholder by ol_shareholder_id and not by a person type, which is
// why it does not go through AddPersonRow.
void OwnerRegisterTest::AddTaxExempt(int shareholderId, const QVariantMap &columns)
{
    QVariantMap row = columns;
    row.insert(u"ol_tax_exempt_id"_s, NextId(u"ol_tax_exempt_id"_s));
    row.insert(u"ol_shareholder_id"_s, shareholderId);
    Insert(u"ol_tax_exempts"_s, row);
}

// Counts the rows of the whole table, not those of one document, so a test with two lists sees the
// sum of both.
int OwnerRegisterTest::Count(const QString &table) const
{
    return Value(u"select count(*) from "_s + table).toInt();
}

// A value as the dumps compare it: numbers without trailing zeros, dates as their day.
static QString comparable(const QVariant &value)
{
    QString text = value.toString();
    // Matches a bare day or a day at midnight: 2024-02-20, 2024-02-20 00:00:00 and
    // 2024-02-20T00:00:00.000 all give 2024-02-20. Text with another time of day does not match
    // and is kept with its time.
    static const QRegularExpression day(u"^(\\d{4}-\\d\\d-\\d\\d)([ T]00:00:00(\\.0+)?)?$"_s);
    // A value the driver delivers as a real date type is cut to its day whatever its time, so it
    // equals the same day stored as text.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return value.toDate().toString(u"yyyy-MM-dd"_s);
    if (const auto match = day.match(text); match.hasMatch())
        return match.captured(1);
    // Goes by the text and not by the column type, so 1000.50 and 1000.5 compare equal even if one
    // comes from a text column. Codes made of digits pass through here too.
    if (const std::optional<TBcd> number = TBcd::FromText(text))
        return number->Normalized().ToText();
    return text;
}

// Rows of a statement, each "column=value" of its non-empty columns but the keys.
static QStringList rowTexts(const QSqlDatabase &db, const QString &sql, const QString &prefix)
{
    // Generated ids and parent links differ between a list and its copy, so they are left out. The
    // column total_rest is left out as well, so Dump does not show a difference in it. Names must
    // be in lower case here, as the field name is lowered before the lookup.
    static const QStringList keys{
        u"doc_id"_s,           u"ol_register_id"_s,   u"ol_shareholder_id"_s,
        u"ol_sec_balance_id"_s, u"ol_blocked_id"_s,   u"ol_tax_exempt_id"_s,
        u"person_id"_s,        u"person_reg_doc_id"_s, u"phone_id"_s,
        u"ol_codes_id"_s,      u"bank_prop_id"_s,     u"corp_action_id"_s,
        u"total_rest"_s};
    QSqlQuery query(db);
    QStringList rows;
    // A failed statement becomes a line of its own, so the cause shows up in the compared text and
    // does not look like an empty table.
    if (!query.exec(sql)) {
        rows << u"error: "_s + query.lastError().text();
        return rows;
    }
    while (query.next()) {
        const QSqlRecord record = query.record();
        QStringList values;
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i).toLower();
            // Nulls are dropped here and empty texts below, so a column never set and one set to
            // an empty string compare equal.
            if (keys.contains(name) || query.value(i).isNull())
                continue;
            const QString text = comparable(query.value(i));
            if (!text.isEmpty())
                values << name + u'=' + text;
        }
        // A row whose columns were all dropped still leaves its prefix, so the number of rows
        // stays visible.
        rows << prefix + values.join(u"; "_s);
    }
    return rows;
}

// Takes the first column of each row as a key for the loops in Dump. A failed statement gives an
// empty list, and the loop over it does not run.
static QList<int> ids(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    QList<int> result;
    if (query.exec(sql)) {
        while (query.next())
            result << query.value(0).toInt();
    }
    return result;
}

// Walks the tree from the order down and writes each row directly after its parent, indented by
// level. With the keys left out, this position is what ties a row to its parent. Siblings are
// sorted by key, so two lists compare equal only if their rows received their ids in the same
// relative order. A document without rows gives an empty list.
QStringList OwnerRegisterTest::Dump(int docId) const
{
    const QSqlDatabase db = m_db->db();
    const QString doc = QString::number(docId);
    QStringList lines = rowTexts(db, u"select * from ol_order62 where doc_id = "_s + doc,
                                 u"order: "_s);
    // Rows of type O1 hang on the document itself, so doc stands in for person_id. With select *,
    // order by 1 sorts by the first column of the table.
    for (const QString &table : {u"ol_codes"_s, u"person_reg_docs"_s})
        lines << rowTexts(db,
                          u"select * from %1 where person_type = 'O1' and person_id = %2 "
                          "order by 1"_s.arg(table, doc),
                          u"holder "_s + table + u": "_s);
    for (const int list : ids(db, u"select ol_register_id from ol_register_list where doc_id = "_s +
                                      doc + u" order by ol_register_id"_s)) {
        lines << rowTexts(db, u"select * from ol_register_list where ol_register_id = %1"_s.arg(list),
                          u"list: "_s);
        for (const int owner : ids(db, u"select ol_shareholder_id from ol_shareholders where "
                                       "ol_register_id = %1 order by ol_shareholder_id"_s.arg(list))) {
            lines << rowTexts(db,
                              u"select * from ol_shareholders where ol_shareholder_id = %1"_s.arg(owner),
                              u"  owner: "_s);
            // The key column travels with its table because each table names it differently. The
            // three arg calls fill %1, %2 and %3 in turn, so their order must follow the
            // statement.
            for (const auto &[table, key] :
                 {std::pair{u"person_reg_docs"_s, u"person_reg_doc_id"_s},
                  std::pair{u"phones"_s, u"phone_id"_s}, std::pair{u"ol_codes"_s, u"ol_codes_id"_s},
                  std::pair{u"bank_props"_s, u"bank_prop_id"_s}})
                lines << rowTexts(db,
                                  u"select * from %1 where person_type = 'O2' and person_id = %2 "
                                  "order by %3"_s.arg(table).arg(owner).arg(key),
                                  u"    "_s + table + u": "_s);
            lines << rowTexts(db,
                              u"select * from ol_tax_exempts where ol_shareholder_id = %1 order by "
                              "ol_tax_exempt_id"_s.arg(owner),
                              u"    exempt: "_s);
            // Blocked parts are read inside this loop and not in one query per owner, so that each
            // part line follows the balance it belongs to.
            for (const int balance : ids(db, u"select ol_sec_balance_id from ol_sec_balances where "
                                             "ol_shareholder_id = %1 order by "
                                             "ol_sec_balance_id"_s.arg(owner))) {
                lines << rowTexts(db,
                                  u"select * from ol_sec_balances where ol_sec_balance_id = %1"_s.arg(
                                      balance),
                                  u"    balance: "_s);
                lines << rowTexts(db,
                                  u"select * from ol_blocked where ol_sec_balance_id = %1 order by "
                                  "ol_blocked_id"_s.arg(balance),
                                  u"      part: "_s);
            }
        }
    }
    return lines;
}

// Adds a list that touches all tables the helpers can fill: one register list, three shareholders,
// three balances and seven blocked parts. The flag changes just two values, message_function (AMND
// or NEWM) and the category of the register list (CHN or ADD). The rest is the same on each call,
// so a dump of a new list and one of an amended list differ only there. Tests that count rows
// depend on these numbers.
int OwnerRegisterTest::AddFullList(const QString &number, bool amend)
{
    // Several values hold an ampersand, angle brackets, Cyrillic letters or text that is already
    // escaped, as in add_info. They come back unchanged only if writer and reader escape exactly
    // once.
    QVariantMap header{
        {u"message_function"_s, amend ? u"AMND"_s : u"NEWM"_s},
        {u"corporate_action_reference_qvt"_s, u"QVT-REF/1"_s},
        {u"corporate_action_reference"_s, u"ISS-REF-7"_s},
        {u"corporate_action_code"_s, u"DVCA"_s},
        {u"information_indicator"_s, u"COMP"_s},
        {u"currency_code"_s, u"USD"_s},
        {u"record_date"_s, u"2024-02-20 00:00:00"_s},
        {u"out_doc_num"_s, u"OUT-62"_s},
        {u"in_doc_num"_s, u"IN-62"_s},
        {u"out_doc_date"_s, u"2024-02-21 00:00:00"_s},
        {u"in_reg_date"_s, u"2024-02-22 00:00:00"_s},
        {u"issuer_code"_s, u"ISS01"_s},
        {u"issuer_issuer"_s, u"NDC"_s},
        {u"issuer_scheme_name"_s, u"DEPO"_s},
        {u"issuer_name"_s, u"ПАО «Эмитент» & Co"_s},
        {u"account_code"_s, u"ML0001"_s},
        {u"account_issuer"_s, u"NDC"_s},
        {u"account_scheme_name"_s, u"ACCT"_s},
        {u"account_type"_s, u"02"_s},
        {u"owner_code"_s, u"DEPO01"_s},
        {u"owner_issuer"_s, u"NDC"_s},
        {u"owner_scheme_name"_s, u"DEPO"_s},
        {u"owner_name"_s, u"Депозитарий <Ромашка>"_s},
        {u"owner_ogrn"_s, u"1027700000001"_s},
        {u"country"_s, u"RU"_s},
        {u"index"_s, u"101000"_s},
        {u"address"_s, u"Москва, ул. Тверская, 1"_s},
        {u"plain"_s, u"Москва"_s},
        {u"individual_or_entity"_s, u"LEGL"_s},
        {u"add_info"_s, u"<note>A &amp; B</note>"_s},
    };
    const int docId = AddOwnerList(number, header);
    AddPersonRow(u"ol_codes"_s, u"O1"_s, docId,
                 {{u"id"_s, u"7700000001"_s}, {u"issuer"_s, u"FNS"_s}, {u"scheme_name"_s, u"INN"_s}});
    // Two documents of one type that differ only in their number; the first repeats owner_ogrn
    // from the header. This covers a holder with more than one registration document.
    for (const char16_t *reg : {u"1027700000001", u"77-01-2000"})
        AddPersonRow(u"person_reg_docs"_s, u"O1"_s, docId,
                     {{u"doc_type"_s, u"OGRN"_s},
                      {u"doc_type_name"_s, u"Свидетельство"_s},
                      {u"doc_num"_s, QString::fromUtf16(reg)},
                      {u"doc_ser"_s, u"77"_s},
                      {u"doc_date"_s, u"2000-05-10 00:00:00"_s},
                      {u"org"_s, u"МНС"_s}});

    const int list = AddRegisterList(docId, amend ? u"CHN"_s : u"ADD"_s);
    // The shareholder to be removed carries only codes and one document, with no name, account or
    // balance, so code that walks the list meets an owner with an empty branch.
    const int removed = AddShareholder(list, {{u"shareholder_category"_s, u"DEL"_s},
                                              {u"shareholder_code"_s, u"OLD_1"_s},
                                              {u"sh_issuer"_s, u"NDC"_s},
                                              {u"sh_scheme_name"_s, u"DEPO"_s},
                                              {u"individual_or_entity"_s, u"INDV"_s}});
    AddPersonRow(u"person_reg_docs"_s, u"O2"_s, removed,
                 {{u"doc_type"_s, u"21"_s}, {u"doc_num"_s, u"111111"_s}, {u"doc_ser"_s, u"4501"_s}});

    // The fullest of the three shareholders, with separate groups of columns for the own address,
    // the postal address, tax and payment. A column lost on the way shows up in Dump as a missing
    // name=value pair.
    const int person = AddShareholder(
        list, {{u"shareholder_category"_s, u"ADD"_s},
               {u"shareholder_code"_s, u"IVANOV_1"_s},
               {u"sh_issuer"_s, u"NDC"_s},
               {u"sh_scheme_name"_s, u"DEPO"_s},
               {u"account_code"_s, u"MS0002"_s},
               {u"acc_issuer"_s, u"NDC"_s},
               {u"acc_scheme_name"_s, u"ACCT"_s},
               {u"account_type"_s, u"01"_s},
               {u"sh_dtl_code"_s, u"IVANOV"_s},
               {u"sh_dtl_issuer"_s, u"OWN"_s},
               {u"sh_dtl_scheme_name"_s, u"CODE"_s},
               {u"name"_s, u"Иванов Иван Иванович"_s},
               {u"country"_s, u"RU"_s},
               {u"index"_s, u"190000"_s},
               {u"address"_s, u"Санкт-Петербург, Невский, 2"_s},
               {u"plain"_s, u"СПб"_s},
               {u"individual_or_entity"_s, u"INDV"_s},
               {u"manager_info"_s, u"нет"_s},
               {u"inn"_s, u"780000000001"_s},
               {u"iin"_s, u"123456"_s},
               {u"ssn"_s, u"12345678900"_s},
               {u"birthday"_s, u"1970-01-31 00:00:00"_s},
               {u"nationality"_s, u"RU"_s},
               {u"add_info"_s, u"Пенсионер"_s},
               {u"post_name"_s, u"Иванову И. И."_s},
               {u"post_country"_s, u"RU"_s},
               {u"post_index"_s, u"190001"_s},
               {u"post_address"_s, u"а/я 5"_s},
               {u"post_plain"_s, u"до востребования"_s},
               {u"email"_s, u"ivanov@example.org"_s},
               {u"tax_status_code"_s, u"1"_s},
               {u"nonresident_type"_s, u"0"_s},
               {u"tax_exempt_indicator"_s, u"Y"_s},
               {u"tax_narrative"_s, u"Льгота"_s},
               {u"pay_name"_s, u"Иванов И. И."_s},
               {u"pay_inn"_s, u"780000000001"_s},
               {u"pay_account_code"_s, u"40817810000000000001"_s},
               {u"pacc_issuer"_s, u"BANK"_s},
               {u"pacc_scheme_name"_s, u"ACC"_s},
               {u"bank_name"_s, u"Банк \"Надёжный\""_s},
               {u"bank_city"_s, u"Москва"_s},
               {u"ruic"_s, u"044525000"_s},
               {u"bank_corr_code"_s, u"30101810400000000225"_s},
               {u"bc_issuer"_s, u"CBR"_s},
               {u"bc_scheme_name"_s, u"COR"_s},
               {u"pay_add_info"_s, u"зарплатный"_s},
               {u"authorization_info"_s, u"доверенность 5"_s},
               {u"payment_from_nominee"_s, u"N"_s},
               {u"short_name"_s, u"Акции ао"_s},
               {u"tm_own_status"_s, u"OWN"_s},
               {u"tm_tax_type"_s, u"1"_s},
               {u"tm_pay_type"_s, u"2"_s},
               {u"tm_acc_type"_s, u"3"_s},
               {u"gendr_indicator"_s, u"M"_s}});
    AddPersonRow(u"person_reg_docs"_s, u"O2"_s, person,
                 {{u"doc_type"_s, u"21"_s},
                  {u"doc_type_name"_s, u"Паспорт"_s},
                  {u"doc_num"_s, u"654321"_s},
                  {u"doc_ser"_s, u"4010"_s},
                  {u"doc_date"_s, u"2015-06-01 00:00:00"_s},
                  {u"org"_s, u"ОВД"_s},
                  {u"doc_place"_s, u"Ленинград"_s}});
    // Two phones of different types for one person, so a reader that keeps a single phone per
    // owner is noticed.
    AddPersonRow(u"phones"_s, u"O2"_s, person, {{u"phone_num"_s, u"+7 812 000-00-01"_s}, {u"phone_type"_s, u"PHON"_s}});
    AddPersonRow(u"phones"_s, u"O2"_s, person, {{u"phone_num"_s, u"+7 812 000-00-02"_s}, {u"phone_type"_s, u"FAXX"_s}});
    // The same number stands in the inn and pay_inn columns of the shareholder. Change all three
    // together if they are to go on agreeing.
    AddPersonRow(u"ol_codes"_s, u"O2"_s, person,
                 {{u"id"_s, u"780000000001"_s}, {u"issuer"_s, u"FNS"_s}, {u"scheme_name"_s, u"INN"_s}});
    AddPersonRow(u"bank_props"_s, u"O2"_s, person,
                 {{u"prop_curr"_s, u"C"_s},
                  {u"currency_c"_s, u"USD"_s},
                  {u"ow_acc"_s, u"40817840000000000001"_s},
                  {u"ow_swift"_s, u"OWNBRUMM"_s},
                  {u"ow_acc_n1"_s, u"IVANOV IVAN"_s},
                  {u"ow_addr1"_s, u"NEVSKY 2"_s},
                  {u"bank_acc_c"_s, u"30111840000000000001"_s},
                  {u"ow_b_swift"_s, u"BANKRUMM"_s},
                  {u"ow_bn_n1"_s, u"RELIABLE BANK"_s},
                  {u"md_b_swift"_s, u"MIDLUS33"_s},
                  {u"md_bn_n1"_s, u"MIDDLE BANK"_s},
                  {u"bp_add_info"_s, u"for dividends"_s}});
    AddTaxExempt(person, {{u"tax_document_type_code"_s, u"CERT"_s},
                          {u"narrative"_s, u"Справка"_s},
                          {u"comment"_s, u"на 2024 год"_s}});
    // Has no narrative, unlike the first exemption, so both the filled and the absent case occur
    // under one owner.
    AddTaxExempt(person, {{u"tax_document_type_code"_s, u"TRTY"_s}, {u"comment"_s, u"договор"_s}});
    // Each pass adds one security with three blocked parts: SEC1 with 1000.5 and SEC2 with 7. One
    // total has a decimal part and one has none, and both rows also carry the fraction 1/3 in
    // columns of their own.
    for (int i = 0; i < 2; ++i) {
        const int balance = AddBalance(
            person, {{u"security_classification"_s, u"SHAR"_s},
                     {u"security_classification_cfi"_s, u"ESVUFR"_s},
                     {u"financial_instrument_type"_s, u"EQU"_s},
                     {u"security_category"_s, u"ORD"_s},
                     {u"security_type"_s, u"обыкновенные"_s},
                     {u"nominal_curency"_s, u"RUB"_s},
                     {u"nominal_value"_s, u"0.01"_s},
                     {u"state_reg_num"_s, i == 0 ? u"1-01-00001-A"_s : u"1-02-00001-A"_s},
                     {u"state_reg_date"_s, u"2001-03-04 00:00:00"_s},
                     {u"isin_identifier"_s, i == 0 ? u"RU0000000001"_s : u"RU0000000002"_s},
                     {u"proprietary_security_code"_s, i == 0 ? u"SEC1"_s : u"SEC2"_s},
                     {u"ps_issuer"_s, u"NDC"_s},
                     {u"ps_scheme_name"_s, u"SECC"_s},
                     {u"total_quantity"_s, i == 0 ? u"1000.5"_s : u"7"_s},
                     {u"fraction_numerator"_s, u"1"_s},
                     {u"fraction_denominator"_s, u"3"_s}});
        // The three categories fill different columns beside the quantity: BLK a fraction and a
        // block type, FRZ a registration number, SPB a coded place. Using all of them under each
        // balance covers every set of columns the helper is given here.
        AddBlocked(balance, u"BLK"_s,
                   {{u"blocked_quantity"_s, u"10"_s},
                    {u"fraction_numerator"_s, u"2"_s},
                    {u"fraction_denominator"_s, u"5"_s},
                    {u"block_type_code"_s, u"PLED"_s},
                    {u"block_type_narrative"_s, u"залог"_s}});
        AddBlocked(balance, u"FRZ"_s, {{u"blocked_quantity"_s, u"2.25"_s}, {u"order_reg_num"_s, u"R-77"_s}});
        AddBlocked(balance, u"SPB"_s,
                   {{u"blocked_quantity"_s, u"3"_s},
                    {u"spb_code"_s, u"STORE1"_s},
                    {u"spb_issuer"_s, u"NDC"_s},
                    {u"spb_scheme_name"_s, u"SPB"_s}});
    }

    // A legal entity with few columns, the counterpart of the full person above. It has no
    // address, account, phone or bank requisites, so the absence of optional data is covered
    // within the same list.
    const int company = AddShareholder(list, {{u"shareholder_category"_s, u"ADD"_s},
                                              {u"shareholder_code"_s, u"ROMASHKA"_s},
                                              {u"sh_dtl_code"_s, u"ROMASHKA"_s},
                                              {u"name"_s, u"ООО «Ромашка»"_s},
                                              {u"ogrn"_s, u"1027800000002"_s},
                                              {u"individual_or_entity"_s, u"LEGL"_s},
                                              {u"kpp"_s, u"780101001"_s},
                                              {u"okpo"_s, u"12345678"_s},
                                              {u"okved"_s, u"64.19"_s},
                                              {u"tax_exempt_indicator"_s, u"N"_s},
                                              {u"payment_from_nominee"_s, u"Y"_s}});
    // As for the header's holder, the first number repeats the ogrn column and the second differs
    // in form. The literals are plain char16_t pointers, hence the conversion with fromUtf16.
    for (const char16_t *reg : {u"1027800000002", u"78-02"})
        AddPersonRow(u"person_reg_docs"_s, u"O2"_s, company,
                     {{u"doc_type"_s, u"OGRN"_s},
                      {u"doc_type_name"_s, u"Свидетельство"_s},
                      {u"doc_num"_s, QString::fromUtf16(reg)},
                      {u"doc_ser"_s, u"78"_s},
                      {u"doc_date"_s, u"2002-08-09 00:00:00"_s},
                      {u"org"_s, u"ИФНС"_s}});
    // Uses SEC1 again, so one security has two holders in the list, with 1000.5 and 250. Code that
    // groups by security alone would mix them up.
    const int balance = AddBalance(company, {{u"proprietary_security_code"_s, u"SEC1"_s},
                                             {u"total_quantity"_s, u"250"_s}});
    AddBlocked(balance, u"BLK"_s, {{u"blocked_quantity"_s, u"1"_s}});
    return docId;
}

// Runs xmllint against the register schema and returns an empty string when it exits with 0. The
// output is dropped in that case, because xmllint also prints a line for a file that validates. On
// any other exit code the output is returned, so a test can compare with an empty string and show
// the reason on failure.
QString OwnerRegisterTest::SchemaErrors(const QString &fileName)
{
    const XmlToolResult result = RunXmlTool(
        u"xmllint"_s,
        {u"--noout"_s, u"--schema"_s, XmlTestData(u"register/owner_register.xsd"_s), fileName});
    return result.ExitCode == 0 ? QString() : result.Output;
}

// Puts the XML declaration in front, so the text must start with the root element and not bring a
// declaration of its own. The bytes are written with toUtf8 to match the declared encoding. The
// returned path can go straight to SchemaErrors.
QString OwnerRegisterTest::WriteRegister(const QString &name, const QString &text) const
{
    const QString file = m_dir.filePath(name);
    XmlWriteBytes(file, (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s + text).toUtf8());
    return file;
}

} // namespace tarn::test
