// The fields of the RZQ bank's documents and of their detail records, for the writer and the
// reader alike (TRZQUnloader).

#include "rzq_forms.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty column makes the element's name serve as the column's name too, so a caller names a
// column just where the two differ. A columnLength of 0 means that no second, narrower cut is made
// after readLength.
TRZQField text(const QString &element, int readLength, const QString &column = {},
               int columnLength = 0)
{
    TRZQField field{TRZQValue::Text, element, column.isEmpty() ? element : column};
    field.ReadLength = readLength;
    field.ColumnLength = columnLength;
    return field;
}

// Built on text() so that both cuts work as for plain text. The changed kind matters to the writer
// alone, since the reader handles Text and TrimmedText in one branch and stores surrounding blanks
// as they came.
TRZQField trimmed(const QString &element, int readLength, int columnLength = 0)
{
    TRZQField field = text(element, readLength, {}, columnLength);
    field.Kind = TRZQValue::TrimmedText;
    return field;
}

TRZQField value(TRZQValue kind, const QString &element, const QString &column = {})
{
    return TRZQField{kind, element, column.isEmpty() ? element : column};
}

// Column stays empty because a group has no column of its own: its children are written from and
// read into the row that the group's parent uses. Elements with the same name in two groups of one
// form therefore need different columns.
TRZQField group(const QString &element, std::vector<TRZQField> children,
                TRZQValue kind = TRZQValue::Group)
{
    TRZQField field{kind, element, {}};
    field.Children = std::move(children);
    return field;
}

// Says what the reader does with the key column when the element is missing. Unchanged leaves what
// the row's insert put there; MinusOne stores -1, which writeRecord treats like null and 0 as a
// reference to no record.
enum class TAbsent { Unchanged, MinusOne };

// Keeps the address of the record, not a copy, so the record must outlive the field. The callers
// here pass the function-local statics below, which live until the program ends.
TRZQField record(const QString &element, const QString &column, const TRZQRecord &record,
                 TAbsent absent)
{
    TRZQField field{TRZQValue::Record, element, column};
    field.Record = &record;
    field.MinusOneWhenAbsent = absent == TAbsent::MinusOne;
    return field;
}

// The row itself has no column for such records, hence the empty Column: the link table holds the
// pairs. Here owner and item are names of link table columns, not keys.
TRZQField repeated(const QString &element, const TRZQRecord &record, const QString &linkTable,
                   const QString &owner, const QString &item)
{
    TRZQField field{TRZQValue::Repeated, element, {}};
    field.Record = &record;
    field.LinkTable = linkTable;
    field.LinkOwner = owner;
    field.LinkItem = item;
    return field;
}

// The one record here with a required element: readRecord refuses a depo_id element without an id
// child before it inserts anything.
const TRZQRecord &idRecord()
{
    static const TRZQRecord r{u"depo_id"_s,
                              u"id"_s,
                              {text(u"id"_s, 35), text(u"scheme_name"_s, 4), text(u"issuer"_s, 100)},
                              u"id"_s};
    return r;
}

// The account's own identifier is a separate depo_id row, and the account_id column holds its key.
// That column is also the one the row is inserted with, so it stays null when the element is
// missing.
const TRZQRecord &accountRecord()
{
    static const TRZQRecord r{
        u"depo_account_dtls"_s,
        u"account_id"_s,
        {record(u"account_id"_s, u"account_id"_s, idRecord(), TAbsent::Unchanged),
         group(u"section"_s, {text(u"section_code"_s, 35), text(u"section_name"_s, 100)}),
         text(u"sub_ledger_account"_s, 35), text(u"account_status"_s, 35),
         text(u"account_type"_s, 2)}};
    return r;
}

// The code inside reg_doc_type goes to doc_type_code of the same row, as the group is flattened.
// The narrative needs no such renaming because its name occurs once in this record.
const TRZQRecord &entityRegRecord()
{
    static const TRZQRecord r{
        u"depo_entity_reg_dtls"_s,
        u"doc_type_code"_s,
        {group(u"reg_doc_type"_s, {text(u"entity_reg_doc_type_code"_s, 4, u"doc_type_code"_s),
                                   text(u"narrative"_s, 100)}),
         text(u"reg_num"_s, 32), text(u"reg_doc_part"_s, 16),
         value(TRZQValue::Date, u"date_of_incorporation"_s), text(u"reg_org"_s, 64)}};
    return r;
}

const TRZQRecord &individualDocumentRecord()
{
    static const TRZQRecord r{
        u"depo_individual_document"_s,
        u"doc_type_code"_s,
        {group(u"doc_type"_s, {text(u"individual_document_type_code"_s, 2, u"doc_type_code"_s),
                               text(u"narrative"_s, 64)}),
         text(u"doc_ser"_s, 16), text(u"doc_num"_s, 32), value(TRZQValue::Date, u"doc_date"_s),
         text(u"org"_s, 64), text(u"place"_s, 64)}};
    return r;
}

// A party may carry several identifiers, so these go through the link table depo_party_dtls_id.
// Its registration is a single record of one of two sorts, each with its own key column.
const TRZQRecord &partyRecord()
{
    static const TRZQRecord r = [] {
        // The field is completed in a local variable because record() has no argument for
        // OnlyWithoutPrevious.
        TRZQField document = record(u"individual_document"_s, u"individual_document"_s,
                                    individualDocumentRecord(), TAbsent::Unchanged);
        // Works by position: the document must come directly after entity_reg_dtls in the list,
        // because the reader remembers just the field before. If both elements are present, the
        // entity's registration is read and the document's column keeps its value. The writer does
        // not look at this flag.
        document.OnlyWithoutPrevious = true;
        return TRZQRecord{
            u"depo_party_dtls"_s,
            u"name"_s,
            {repeated(u"id"_s, idRecord(), u"depo_party_dtls_id"_s, u"party_dtls"_s, u"id"_s),
             text(u"name"_s, 128), text(u"ogrn"_s, 13), text(u"individual_or_entity"_s, 4),
             text(u"resident_indicator"_s, 3),
             record(u"entity_reg_dtls"_s, u"entity_reg_dtls"_s, entityRegRecord(),
                    TAbsent::Unchanged),
             document}};
    }();
    return r;
}

// ccy_code and amount are general names that other groups use as well, so they get columns with
// the deal_price prefix.
const TRZQRecord &tradeRecord()
{
    static const TRZQRecord r{
        u"depo_trade_info"_s,
        u"deal_price_ccy_code"_s,
        {text(u"common_reference"_s, 32), value(TRZQValue::DateTime, u"settlement_date"_s),
         value(TRZQValue::DateTime, u"trade_date"_s),
         group(u"deal_price"_s, {text(u"ccy_code"_s, 3, u"deal_price_ccy_code"_s),
                                 value(TRZQValue::Number, u"amount"_s, u"deal_price_amount"_s)})}};
    return r;
}

// Unlike accountRecord, a missing id is stored here as -1 and not left null.
const TRZQRecord &idNameRecord()
{
    static const TRZQRecord r{u"depo_party_id_name"_s,
                              u"name"_s,
                              {record(u"id"_s, u"id"_s, idRecord(), TAbsent::MinusOne),
                               text(u"name"_s, 100)}};
    return r;
}

// Both dates are DateChild: the date text stands in a nested date element, and one without that
// child leaves its column alone.
const TRZQRecord &docLinkRecord()
{
    static const TRZQRecord r{u"depo_doc_link"_s,
                              u"in_doc_num"_s,
                              {text(u"out_doc_num"_s, 35), text(u"in_doc_num"_s, 35),
                               value(TRZQValue::DateChild, u"out_doc_date"_s),
                               value(TRZQValue::DateChild, u"in_reg_date"_s)}};
    return r;
}

const TRZQRecord &basisRecord()
{
    static const TRZQRecord r{
        u"depo_based_info"_s,
        u"doc_num"_s,
        {group(u"contract_type"_s, {text(u"contract_code"_s, 4), text(u"narrative"_s, 100)}),
         text(u"doc_num"_s, 35), value(TRZQValue::Date, u"doc_date"_s)}};
    return r;
}

// Both forms include this group, so each body table must have all of its columns. It is built anew
// at each call because the form takes the field over as its own child. The currency and amount of
// nominal_value have the nominal_ prefix, which keeps them apart from settlement_amount in the
// same row.
TRZQField securityGroup()
{
    return group(u"security"_s,
                 {text(u"security_classification"_s, 4), text(u"security_name"_s, 120),
                  text(u"security_classification_CFI"_s, 6, u"security_classification_cfi"_s),
                  text(u"financial_instrument_type"_s, 4), text(u"security_category"_s, 4),
                  text(u"security_type"_s, 64),
                  group(u"nominal_value"_s,
                        {text(u"ccy_code"_s, 3, u"nominal_ccy_code"_s),
                         value(TRZQValue::Number, u"amount"_s, u"nominal_amount"_s)}),
                  text(u"state_reg_num"_s, 32), value(TRZQValue::Number, u"serial_number"_s),
                  value(TRZQValue::Date, u"state_reg_date"_s),
                  text(u"ISIN_identifier"_s, 12, u"isin_identifier"_s)});
}

// The element units fills the column quantity, while the group's own name is only an element. The
// fraction is kept as two numbers in the same row and is never computed here.
TRZQField quantityGroup()
{
    return group(u"quantity"_s,
                 {value(TRZQValue::Number, u"units"_s, u"quantity"_s),
                  group(u"fraction"_s,
                        {value(TRZQValue::Number, u"numerator"_s, u"fraction_numerator"_s),
                         value(TRZQValue::Number, u"denominator"_s, u"fraction_denominator"_s)})});
}

// The element initiating_party_dtls is stored under the column initiating_party, the name of the
// group around it.
TRZQField initiatingPartyGroup()
{
    return group(u"initiating_party"_s,
                 {text(u"initiating_party_role"_s, 4),
                  record(u"initiating_party_dtls"_s, u"initiating_party"_s, partyRecord(),
                         TAbsent::MinusOne)});
}

// A party of the settlement: its account and its details, both -1 when absent.
TRZQField settlementParty(const QString &element, const QString &partyElement,
                          const QString &columnPrefix, std::vector<TRZQField> more = {})
{
    // The prefix gives both key columns their names: "pledgee" yields pledgee_account and
    // pledgee_party.
    std::vector<TRZQField> children{
        record(u"account_dtls"_s, columnPrefix + u"_account"_s, accountRecord(), TAbsent::MinusOne),
        record(partyElement, columnPrefix + u"_party"_s, partyRecord(), TAbsent::MinusOne)};
    for (TRZQField &field : more)
        children.push_back(std::move(field));
    // As a PathGroup the party is walked even when its element is missing: each child is then
    // looked up below a null node, not found, and set to -1. A plain Group would leave the columns
    // as they were. This happens only when the enclosing settlement_parties is present, because
    // that one is a plain Group and is skipped whole.
    return group(element, std::move(children), TRZQValue::PathGroup);
}

} // namespace

const std::vector<TRZQField> &RZQAdmForm()
{
    // Built at the first call and shared by writer and reader afterwards. The order of the list is
    // the order in which elements are written, while reading finds each element by name.
    static const std::vector<TRZQField> form{
        text(u"form_code"_s, 5),
        text(u"settlement_transaction_type"_s, 4),
        text(u"statement_type"_s, 4),
        record(u"account_dtls"_s, u"account_dtls"_s, accountRecord(), TAbsent::MinusOne),
        record(u"account_holder"_s, u"account_holder"_s, partyRecord(), TAbsent::MinusOne),
        text(u"requested_form_code"_s, 5),
        group(u"statement"_s,
              {value(TRZQValue::StatementDate, u"date"_s, u"statement_date"_s),
               value(TRZQValue::StatementDate, u"start_date"_s, u"statement_start_date"_s),
               value(TRZQValue::StatementDate, u"end_date"_s, u"statement_end_date"_s),
               securityGroup(), quantityGroup()}),
        group(u"confirmation"_s,
              {record(u"doc_link"_s, u"doc_link"_s, docLinkRecord(), TAbsent::MinusOne)}),
        // The reader's lengths are wider than these two columns: a longer text is cut to the
        // column.
        group(u"section_type"_s, {text(u"section_type_code"_s, 35, {}, 5),
                                  text(u"section_type_name"_s, 100, {}, 68)}),
        initiatingPartyGroup(),
        value(TRZQValue::AddInfo, u"add_info"_s),
    };
    return form;
}

const std::vector<TRZQField> &RZQInvForm()
{
    // Columns belong to depo_order_inv. The place_of_settlement_type has no reader's cut (0) but a
    // column of 4, so a text of 6 characters is cut to 4 and the cut is logged. The
    // settlement_system_method is cut to 4 first and then to 3. For based_info the link's owner is
    // the body's tranzit_doc_id.
    static const std::vector<TRZQField> form{
        text(u"form_code"_s, 5),
        text(u"settlement_transaction_type"_s, 4),
        text(u"message_function"_s, 4),
        record(u"account_dtls"_s, u"account_dtls"_s, accountRecord(), TAbsent::MinusOne),
        record(u"account_holder"_s, u"account_holder"_s, partyRecord(), TAbsent::MinusOne),
        record(u"trade_info"_s, u"trade_info"_s, tradeRecord(), TAbsent::Unchanged),
        group(u"settlement_conditions"_s,
              {trimmed(u"special_delivery"_s, 3), text(u"reregistration_dtls"_s, 4),
               trimmed(u"settlement_system_method"_s, 4, 3)}),
        group(
            u"transaction"_s,
            {text(u"transaction_type"_s, 4), text(u"block_indicator"_s, 3), securityGroup(),
             quantityGroup(),
             group(u"block_type"_s, {text(u"block_type_code"_s, 4),
                                     text(u"narrative"_s, 64, u"block_type_narrative"_s)}),
             group(u"settlement_amount"_s,
                   {text(u"ccy_code"_s, 3, u"settlement_amount_ccy_code"_s),
                    value(TRZQValue::Number, u"amount"_s, u"settlement_amount"_s)}),
             group(u"settlement_parties"_s,
                   {settlementParty(u"contragent"_s, u"party_contragent"_s, u"contragent"_s,
                                    [] {
                                        // The contragent alone has a third child, its document
                                        // link, stored under contragent_doc_link because several
                                        // sides share the row. As a child of the same PathGroup it
                                        // also becomes -1 when the contragent is missing.
                                        std::vector<TRZQField> link;
                                        link.push_back(record(u"doc_link"_s,
                                                              u"contragent_doc_link"_s,
                                                              docLinkRecord(), TAbsent::MinusOne));
                                        return link;
                                    }()),
                    settlementParty(u"delivering_agent"_s, u"delivering_party"_s,
                                    u"delivering_agent"_s),
                    group(u"place_of_settlement"_s,
                          {text(u"place_of_settlement_type"_s, 0, {}, 4),
                           record(u"place_of_settlement_party"_s, u"place_of_settlement_party"_s,
                                  idNameRecord(), TAbsent::Unchanged)}),
                    settlementParty(u"receiving_agent"_s, u"receiving_party"_s,
                                    u"receiving_agent"_s),
                    settlementParty(u"pledgee"_s, u"pledgee_party"_s, u"pledgee"_s)}),
             repeated(u"based_info"_s, basisRecord(), u"depo_order_inv_based_info"_s,
                      u"order_inv"_s, u"based_info"_s)}),
        initiatingPartyGroup(),
        value(TRZQValue::AddInfo, u"add_info"_s),
    };
    return form;
}

} // namespace tarn
