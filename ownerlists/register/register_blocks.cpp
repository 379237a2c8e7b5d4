/*
 * Maps the pieces of an owner register between XML text and database rows. GetXML of a block
 * builds text from the current dataset row; SaveNode stores a node's children through TDBUpdater
 * or inserts rows of its own. Larger blocks call smaller ones and pass the column names, so one
 * identifier block serves accounts, issuers and securities. On export, details follow the master
 * cursor, so the caller must already stand on the right owner. On import, a detail row gets its
 * key and parent link first and its fields afterwards, and the shared reading carries the currency
 * and the calculator between blocks.
 */
#include "register_blocks.h"

#include "register_text.h"

#include <ownerlists/model/order62_model.h>

#include <foundation/data/dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/data/client_dataset.h>
#include <xml/xml_doc_helper.h>

#include <QStringList>

#include <functional>
#include <string>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace register_columns {
// In each set the names stand as code, issuer, scheme. Swapping two of them would store values in
// the wrong columns without any error.
const TIdColumns kIssuer{u"issuer_code"_s, u"issuer_issuer"_s, u"issuer_scheme_name"_s};
const TIdColumns kHeaderAccount{u"account_code"_s, u"account_issuer"_s, u"account_scheme_name"_s};
// Differs from kHeaderAccount in the issuer and scheme columns, because this one addresses
// ol_shareholders and the other ol_order62.
const TIdColumns kOwnerAccount{u"account_code"_s, u"acc_issuer"_s, u"acc_scheme_name"_s};
const TIdColumns kShareholderId{u"shareholder_code"_s, u"sh_issuer"_s, u"sh_scheme_name"_s};
const TIdColumns kSecurityCode{u"proprietary_security_code"_s, u"ps_issuer"_s,
                               u"ps_scheme_name"_s};
const TIdColumns kStoragePlace{u"spb_code"_s, u"spb_issuer"_s, u"spb_scheme_name"_s};
// The rouble requisites have no table of their own; this set and kBankCorr name columns of the
// shareholder row.
const TIdColumns kPayAccount{u"pay_account_code"_s, u"pacc_issuer"_s, u"pacc_scheme_name"_s};
const TIdColumns kBankCorr{u"bank_corr_code"_s, u"bc_issuer"_s, u"bc_scheme_name"_s};
const TAddressColumns kPartyAddress{u"country"_s, u"index"_s, u"address"_s, u"plain"_s};
// An owner's row holds two addresses, so the postal one has columns with their own prefix.
const TAddressColumns kPostalAddress{u"post_country"_s, u"post_index"_s, u"post_address"_s,
                                     u"post_plain"_s};
const TPartyColumns kAccountHolder{
    {u"owner_code"_s, u"owner_issuer"_s, u"owner_scheme_name"_s},
    u"owner_name"_s,
    u"owner_ogrn"_s,
    kPartyAddress};
// The sh_dtl_ columns take the first id inside shareholder_dtls, which is a different element from
// the shareholder_id stored through kShareholderId.
const TPartyColumns kShareholderDtls{
    {u"sh_dtl_code"_s, u"sh_dtl_issuer"_s, u"sh_dtl_scheme_name"_s},
    u"name"_s,
    u"ogrn"_s,
    kPartyAddress};
// Empty names switch off the own id, address, name and ogrn in TPartyDtlsBlock::SaveNode, so a
// removed owner keeps only the kind and its documents from there.
const TPartyColumns kRemovedShareholder{};
} // namespace register_columns

namespace {

using Visit = std::function<void(const TDataSet &)>;

// Every row of a detail dataset of the model under the current master row.
void eachRow(TDBOrder62 *model, int index, const Visit &visit)
{
    // A block given an empty TBlockWriting thus finds no detail rows instead of failing.
    if (model == nullptr)
        return;
    TDataSet &set = model->GetDataSet(index);
    // The loop moves the cursor of the shared dataset and leaves it at the end. Deeper details
    // follow that cursor, so a visit may walk them but must not move this dataset.
    for (set.First(); !set.Eof(); set.Next())
        visit(set);
}

// Every row of a bound query on the thread's data module.
void eachQueryRow(const QString &sql, const QVariantMap &args, const Visit &visit)
{
    TQuerySlot slot;
    slot.Open(sql, args);
    // Open leaves the query on its first row, so the loop needs no First.
    for (; !slot->Eof(); slot->Next())
        visit(slot.Query());
    // Looked-up fields of this query are dropped before the slot closes it; kept longer, they
    // would refer to a result that is gone.
    TFieldLookup::Forget(slot.Query());
}

// "<name>cleaned column</name>" for each name=column pair.
QString textTags(const TDataSet &row, std::initializer_list<std::pair<const char16_t *, const char16_t *>> pairs)
{
    QString xml;
    for (const auto &[name, column] : pairs)
        xml += XMLTag(QString::fromUtf16(name), FieldXMLText(row, QString::fromUtf16(column)));
    return xml;
}

// The target for updates of an owner's own columns; the blocks that write into the owner's row
// share this key.
TBodyRow shareholderRow(int id)
{
    return {u"ol_shareholders"_s, u"ol_shareholder_id"_s, id};
}

// A name written in the code as a text that refers to it: the literal outlives every use.
QString codeName(const char16_t *name)
{
    return QString::fromRawData(reinterpret_cast<const QChar *>(name),
                                qsizetype(std::char_traits<char16_t>::length(name)));
}

// Ties one child of a node to one column, so that a group of fields can be listed as a table in
// the code.
struct TFieldSpec
{
    // Either a child's name or a path such as "doc_type/narrative", taken from the node given to
    // saveFields.
    const char16_t *Xml;
    const char16_t *Column;
    int MaxLength;
    // Text unless stated, so only dates, numbers and yes/no values name a kind.
    TNodeFieldKind Kind = TNodeFieldKind::Text;
};

// One group: the listed children of node into the row, one update.
void saveFields(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                std::initializer_list<TFieldSpec> fields)
{
    // A missing element leaves its columns as they are, which lets callers pass the result of
    // FirstChildNamed unchecked.
    if (node.IsNull())
        return;
    TDBUpdater updater(ctx.Reading, ctx.Doc, row, node);
    for (const TFieldSpec &field : fields)
        updater.AddField(codeName(field.Xml), codeName(field.Column), field.MaxLength,
                         field.Kind);
    updater.Apply();
}

QString childText(TXMLNode node, const QString &name)
{
    const TXMLNode child = FirstChildNamed(node, name);
    // A missing child gives a null string.
    return child ? child.Text() : QString();
}

// The text of node's child for a column of a row inserted whole, cut as TDBUpdater cuts.
QString fitChildText(TBlockReading &ctx, TXMLNode node, const QString &child, const TBodyRow &row,
                     const QString &column, int maxLength)
{
    // The path is passed as a function, so it is built only if FitText asks for it.
    return ctx.Reading.FitText(childText(node, child), row, column, maxLength, [&] {
        return TXMLDocHelper::GetNodePathText(node, child);
    });
}

// Walks the children of a record in a fixed order of steps: a child is read by the first step
// from the current one on that bears its name, and a child that no later step bears ends the
// walk. A repeated step reads every following sibling of its name. What was read before such a
// child stays; the child and those after it are named in the program log.
struct TStep
{
    // Matched by ElementNamed against the child's name.
    const char16_t *Name;
    // When set, following siblings of the same name are read by this step too, as long as no other
    // element stands between them.
    bool Repeated;
    // Receives the matching element itself and stores it; walkSteps alone moves on to the next
    // sibling.
    std::function<void(TXMLNode)> Read;
};

// The steps of a security balance are security, total, blocked, frozen, storage_place_balance. For
// the children security, blocked, total, the second matches step 2 and leaves 3 as the next one;
// total has no match from there on, so the walk logs it and stops.
void walkSteps(TXMLNode record, const TBodyRow &row, const QList<TStep> &steps)
{
    // The first step that may still match. It only grows, so a step passed over or finished is not
    // tried again.
    qsizetype next = 0;
    TXMLNode child = record.FirstChildElement();
    while (child) {
        qsizetype found = -1;
        // Searching onward from the current step lets a record leave out elements; the steps
        // skipped this way are simply not run.
        for (qsizetype i = next; i < steps.size(); ++i) {
            if (ElementNamed(child, QStringView(steps[i].Name))) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            QStringList unread;
            for (; child; child = child.NextSiblingElement())
                unread.append(child.NodeName());
            // The row goes into the log entry with the names. The walk returns without throwing,
            // so reading of the other records can continue.
            TRegisterReading::LogUnreadElements(record.NodeName(), row, unread);
            return;
        }
        const TStep &step = steps[found];
        do {
            step.Read(child);
            child = child.NextSiblingElement();
        } while (step.Repeated && child && ElementNamed(child, QStringView(step.Name)));
        // A step is spent once left: a second element of a name that is not repeated ends the walk
        // unless a later step bears it.
        next = found + 1;
    }
}

} // namespace

// ---- identifiers, accounts, addresses ----------------------------------------------------------

QString TIdBlock::GetXML(const TDataSet &row, const TIdColumns &columns) const
{
    // Returns the three children without an element around them; the caller picks the enclosing
    // tag, such as account_id, storage_place or bank_corr.
    return XMLTag(u"id"_s, FieldXMLText(row, columns.Code)) +
           XMLTag(u"issuer"_s, FieldXMLText(row, columns.Issuer)) +
           XMLTag(u"scheme_name"_s, FieldXMLText(row, columns.Scheme));
}

void TIdBlock::SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                        const TIdColumns &columns) const
{
    // An empty Code column means that the caller's column set has no place for an identifier.
    if (node.IsNull() || columns.Code.isEmpty())
        return;
    TDBUpdater updater(ctx.Reading, ctx.Doc, row, node);
    updater.AddField(u"id"_s, columns.Code, 35);
    updater.AddField(u"issuer"_s, columns.Issuer, 4);
    updater.AddField(u"scheme_name"_s, columns.Scheme, 4);
    updater.Apply();
}

QString TAccountDtls::GetXML(const TDataSet &row, const TIdColumns &columns) const
{
    // The type's column is named directly rather than passed in, because the order row and the
    // shareholder row both call it account_type.
    return XMLTag(u"account_id"_s, m_id.GetXML(row, columns)) +
           XMLTag(u"account_type"_s, FieldXMLText(row, u"account_type"_s));
}

void TAccountDtls::SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                            const TIdColumns &columns) const
{
    m_id.SaveNode(ctx, FirstChildNamed(node, u"account_id"_s), row, columns);
    const TXMLNode type = FirstChildNamed(node, u"account_type"_s);
    saveFields(ctx, node, row, {{u"account_type", u"account_type", 2}});
    // The calculator is optional. In an owner record account_dtls is read before
    // security_balances, so the type is known by the time units are added.
    if (type && ctx.Reading.Calculator())
        ctx.Reading.Calculator()->CurrentAccountType = type.Text();
}

QString TAddressBlock::GetXML(const TDataSet &row, const TAddressColumns &columns) const
{
    // The split address sits inside partad and the free text beside it in plain; both are built,
    // and empty ones are removed from the finished text.
    return XMLTag(u"partad"_s, XMLTag(u"country"_s, FieldXMLText(row, columns.Country)) +
                                   XMLTag(u"index"_s, FieldXMLText(row, columns.Index)) +
                                   XMLTag(u"address"_s, FieldXMLText(row, columns.Address))) +
           XMLTag(u"plain"_s, FieldXMLText(row, columns.Plain));
}

void TAddressBlock::SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                             const TAddressColumns &columns) const
{
    if (node.IsNull())
        return;
    TDBUpdater updater(ctx.Reading, ctx.Doc, row, node);
    // The split address gets an updater of its own, because field names are looked up from the
    // node the updater was made with.
    if (const TXMLNode partad = FirstChildNamed(node, u"partad"_s)) {
        TDBUpdater part(ctx.Reading, ctx.Doc, row, partad);
        part.AddField(u"country"_s, columns.Country, 2);
        part.AddField(u"index"_s, columns.Index, 20);
        part.AddField(u"address"_s, columns.Address, 254);
        part.Apply();
    }
    updater.AddField(u"plain"_s, columns.Plain, 254);
    updater.Apply();
}

// ---- registration documents and party details ------------------------------------------------

QString TIndividualDocumentBlock::GetXML(const TDataSet &row) const
{
    // The type's code and name are nested in doc_type in the file but are two plain columns,
    // doc_type and doc_type_name, in the row.
    return XMLTag(
        u"individual_document"_s,
        XMLTag(u"doc_type"_s,
               textTags(row, {{u"individual_document_type_code", u"doc_type"},
                              {u"narrative", u"doc_type_name"}})) +
            textTags(row, {{u"doc_ser", u"doc_ser"}, {u"doc_num", u"doc_num"}}) +
            XMLDateTag(u"doc_date"_s, false, FieldDate(row, u"doc_date"_s)) +
            textTags(row, {{u"org", u"org"}, {u"place", u"doc_place"}}));
}

void TIndividualDocumentBlock::SaveNode(TBlockReading &ctx, TXMLNode node, int docRowId) const
{
    // The row must already have been started under this key, as saveRegistrationDoc does; this
    // only fills its columns.
    saveFields(ctx, node, {u"person_reg_docs"_s, u"person_reg_doc_id"_s, docRowId},
               {{u"doc_type/individual_document_type_code", u"doc_type", 4},
                {u"doc_type/narrative", u"doc_type_name", 60},
                {u"doc_num", u"doc_num", 35},
                {u"doc_date", u"doc_date", 0, TNodeFieldKind::Date},
                {u"org", u"org", 254},
                {u"doc_ser", u"doc_ser", 35},
                {u"place", u"doc_place", 254}});
}

QString TEntityRegDtls::GetXML(const TDataSet &row) const
{
    // Entities share the table person_reg_docs with individuals, so reg_num is read from doc_num,
    // reg_doc_part from doc_ser and date_of_incorporation from doc_date.
    return XMLTag(u"entity_reg_dtls"_s,
                  XMLTag(u"reg_doc_type"_s,
                         textTags(row, {{u"entity_reg_doc_type_code", u"doc_type"},
                                        {u"narrative", u"doc_type_name"}})) +
                      textTags(row, {{u"reg_num", u"doc_num"}, {u"reg_doc_part", u"doc_ser"}}) +
                      XMLDateTag(u"date_of_incorporation"_s, false, FieldDate(row, u"doc_date"_s)) +
                      textTags(row, {{u"reg_org", u"org"}}));
}

void TEntityRegDtls::SaveNode(TBlockReading &ctx, TXMLNode node, int docRowId) const
{
    // The reverse mapping of GetXML. A column changed here has to change there as well, or a file
    // written from the list would not load back into the same fields.
    saveFields(ctx, node, {u"person_reg_docs"_s, u"person_reg_doc_id"_s, docRowId},
               {{u"reg_doc_type/entity_reg_doc_type_code", u"doc_type", 4},
                {u"reg_doc_type/narrative", u"doc_type_name", 60},
                {u"reg_num", u"doc_num", 35},
                {u"date_of_incorporation", u"doc_date", 0, TNodeFieldKind::Date},
                {u"reg_org", u"org", 254},
                {u"reg_doc_part", u"doc_ser", 35}});
}

QString TPartyDtlsBlock::registrationDocs(const TBlockWriting &ctx, const QString &kind,
                                          int personId, const QString &personType) const
{
    QString xml;
    const Visit visit = [&](const TDataSet &row) {
        // GetXML lets only INDV and LEGL come here, so everything that is not INDV is an entity.
        xml += kind == u"INDV" ? m_individual.GetXML(row) : m_entity.GetXML(row);
    };
    // An owner's documents are details of the current owner in the model. For other persons the
    // model has no such rows, so they are queried by person type and id, in key order.
    if (personType == kPersonOwner)
        eachRow(ctx.Model, TDBOrder62::dsRegDocs, visit);
    else
        eachQueryRow(u"select * from person_reg_docs where person_type = :type and person_id = "
                     ":id order by person_reg_doc_id"_s,
                     {{u"type"_s, personType}, {u"id"_s, personId}}, visit);
    return xml;
}

QString TPartyDtlsBlock::GetXML(const TBlockWriting &ctx, const TDataSet &row,
                                const TPartyColumns &columns, int personId,
                                const QString &personType) const
{
    QString xml;
    // The short form leaves out identifiers, name, ogrn and address and keeps the kind with its
    // documents.
    if (!m_shortForm) {
        // The party's own identifier must come before the codes: SaveNode puts the first id into
        // the party's row and the others into ol_codes.
        xml += XMLTag(u"id"_s, m_id.GetXML(row, columns.Own));
        const Visit code = [&](const TDataSet &codeRow) {
            xml += XMLTag(u"id"_s, m_id.GetXML(codeRow, {u"id"_s, u"issuer"_s, u"scheme_name"_s}));
        };
        if (personType == kPersonOwner)
            eachRow(ctx.Model, TDBOrder62::dsCodes, code);
        else
            eachQueryRow(u"select * from ol_codes where person_type = :type and person_id = :id "
                         "order by ol_codes_id"_s,
                         {{u"type"_s, personType}, {u"id"_s, personId}}, code);
        xml += XMLTag(u"name"_s, FieldXMLText(row, columns.Name)) +
               XMLTag(u"ogrn"_s, FieldXMLText(row, columns.Ogrn)) +
               XMLTag(u"address"_s, m_address.GetXML(row, columns.Address));
    }
    const QString kind = FieldText(row, u"individual_or_entity"_s);
    xml += XMLTag(u"individual_or_entity"_s, CleanValue(kind));
    // Any other kind is still written as text, but no documents are looked up for it.
    if (kind == u"INDV" || kind == u"LEGL")
        xml += registrationDocs(ctx, kind, personId, personType);
    return xml;
}

void TPartyDtlsBlock::saveRegistrationDoc(TBlockReading &ctx, TXMLNode node, int personId,
                                          const QString &personType) const
{
    // The row is started with its key and owner before the block fills it, because the block
    // addresses it by that key alone.
    const int id = ctx.Reading.NextId(u"person_reg_doc_id"_s);
    ctx.Reading.BeginRow({u"person_reg_docs"_s, u"person_reg_doc_id"_s, id},
                         {{u"person_id"_s, personId}, {u"person_type"_s, personType}});
    // The element's name decides the layout: individual_document is read as a personal document,
    // anything else as an entity's registration.
    if (node.NodeName().compare(u"individual_document"_s, Qt::CaseInsensitive) == 0)
        m_individual.SaveNode(ctx, node, id);
    else
        m_entity.SaveNode(ctx, node, id);
}

void TPartyDtlsBlock::SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                               const TPartyColumns &columns, int personId,
                               const QString &personType) const
{
    if (node.IsNull())
        return;
    const QList<TXMLNode> ids = ChildrenNamed(node, u"id"_s);
    // Three id elements give one identifier in the party's own row and two new rows in ol_codes.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i == 0) {
            m_id.SaveNode(ctx, ids[i], row, columns.Own);
            continue;
        }
        const TBodyRow code{u"ol_codes"_s, u"ol_codes_id"_s, ctx.Reading.NextId(u"ol_codes_id"_s)};
        // In ol_codes the columns are named like the elements, so one name serves as both the
        // child and the column.
        const auto text = [&](const QString &child) {
            return fitChildText(ctx, ids[i], child, code, child, 0);
        };
        // All values are known at this point, so the row is inserted complete instead of being
        // started and updated.
        ctx.Reading.Exec(u"insert into ol_codes (ol_codes_id, person_id, person_type, id, issuer, "
                         "scheme_name) values (:id, :person, :type, :code, :issuer, :scheme)"_s,
                         {{u"id"_s, code.Key},
                          {u"person"_s, personId},
                          {u"type"_s, personType},
                          {u"code"_s, text(u"id"_s)},
                          {u"issuer"_s, text(u"issuer"_s)},
                          {u"scheme"_s, text(u"scheme_name"_s)}});
    }
    // Skipped for column sets without an address, such as kRemovedShareholder.
    if (!columns.Address.Country.isEmpty())
        m_address.SaveNode(ctx, FirstChildNamed(node, u"address"_s), row, columns.Address);
    TDBUpdater updater(ctx.Reading, ctx.Doc, row, node);
    // An empty Name stands for the ogrn as well: a set without a name gets neither.
    if (!columns.Name.isEmpty()) {
        updater.AddField(u"name"_s, columns.Name, 254);
        updater.AddField(u"ogrn"_s, columns.Ogrn, 13);
    }
    // Not part of the column set: each table that holds a party uses this same column name.
    updater.AddField(u"individual_or_entity"_s, u"individual_or_entity"_s);
    updater.Apply();
    const TXMLNode kind = FirstChildNamed(node, u"individual_or_entity"_s);
    // Without a kind it is not known which document element applies, so no documents are read.
    if (kind.IsNull())
        return;
    if (kind.Text() == u"INDV") {
        // For an individual one document is read, the first individual_document of the node.
        if (const TXMLNode doc = FirstChildNamed(node, u"individual_document"_s))
            saveRegistrationDoc(ctx, doc, personId, personType);
        return;
    }
    // For any kind other than INDV, each entity_reg_dtls element becomes a document row of its
    // own.
    for (const TXMLNode &doc : ChildrenNamed(node, u"entity_reg_dtls"_s))
        saveRegistrationDoc(ctx, doc, personId, personType);
}

// ---- contacts, taxes, requisites -------------------------------------------------------------------

QString TPartyContactsBlock::GetXML(const TBlockWriting &ctx, const TDataSet &owner) const
{
    QString xml;
    // The phones are details of the current owner, while the e-mail is a column of the owner's
    // row.
    eachRow(ctx.Model, TDBOrder62::dsPhones, [&](const TDataSet &phone) {
        xml += XMLTag(u"phone_or_fax"_s,
                      textTags(phone, {{u"phone_num", u"phone_num"}, {u"phone_type", u"phone_type"}}));
    });
    return xml + XMLTag(u"e_mail"_s, FieldXMLText(owner, u"email"_s));
}

void TPartyContactsBlock::SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const
{
    // Each phone becomes its own row with a new key. A node without phones adds none, and the
    // e-mail is still stored below.
    for (const TXMLNode &phone : ChildrenNamed(node, u"phone_or_fax"_s)) {
        const TBodyRow row{u"phones"_s, u"phone_id"_s, ctx.Reading.NextId(u"phone_id"_s)};
        // The table phones is shared between kinds of persons; 'O2' together with person_id ties
        // the row to this shareholder.
        ctx.Reading.Exec(
            u"insert into phones (phone_id, person_id, person_type, phone_type, phone_num) "
            "values (:id, :person, 'O2', :type, :num)"_s,
            {{u"id"_s, row.Key},
             {u"person"_s, shareholderId},
             {u"type"_s, fitChildText(ctx, phone, u"phone_type"_s, row, u"phone_type"_s, 0)},
             {u"num"_s, fitChildText(ctx, phone, u"phone_num"_s, row, u"phone_num"_s, 30)}});
    }
    saveFields(ctx, node, shareholderRow(shareholderId), {{u"e_mail", u"email", 0}});
}

QString TTaxExemptBlock::GetXML(const TDataSet &row) const
{
    return XMLTag(u"tax_exempt"_s,
                  XMLTag(u"tax_document"_s,
                         textTags(row, {{u"tax_document_type_code", u"tax_document_type_code"},
                                        {u"narrative", u"narrative"}})) +
                      textTags(row, {{u"comment", u"comment"}}));
}

void TTaxExemptBlock::SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const
{
    // Each tax_exempt element gets a new row, linked to the owner when it is started and filled by
    // the two updates below.
    const int id = ctx.Reading.NextId(u"ol_tax_exempt_id"_s);
    ctx.Reading.BeginRow({u"ol_tax_exempts"_s, u"ol_tax_exempt_id"_s, id},
                         {{u"ol_shareholder_id"_s, shareholderId}});
    const TBodyRow row{u"ol_tax_exempts"_s, u"ol_tax_exempt_id"_s, id};
    // The type's fields lie inside tax_document and the comment beside it, so each group is read
    // from its own node. A missing tax_document leaves just the comment.
    saveFields(ctx, FirstChildNamed(node, u"tax_document"_s), row,
               {{u"tax_document_type_code", u"tax_document_type_code", 4},
                {u"narrative", u"narrative", 120}});
    saveFields(ctx, node, row, {{u"comment", u"comment", 120}});
}

QString TTaxCategoryBlock::GetXML(const TBlockWriting &ctx, const TDataSet &owner) const
{
    const QString indicator = FieldText(owner, u"tax_exempt_indicator"_s);
    // The column holds Y or N and the file Yes or No; any other value goes out cleaned but not
    // translated. SaveNode turns the words back through the YesNo kind.
    QString xml = textTags(owner, {{u"tax_status_code", u"tax_status_code"},
                                   {u"nonresident_type", u"nonresident_type"}}) +
                  XMLTag(u"tax_exempt_indicator"_s,
                         indicator == u"Y"   ? u"Yes"_s
                         : indicator == u"N" ? u"No"_s
                                             : CleanValue(indicator)) +
                  XMLTag(u"narrative"_s, FieldXMLText(owner, u"tax_narrative"_s));
    eachRow(ctx.Model, TDBOrder62::dsTaxExempts,
            [&](const TDataSet &exempt) { xml += m_exempt.GetXML(exempt); });
    return xml;
}

void TTaxCategoryBlock::SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const
{
    // The owner's row has several free texts, so narrative is kept in tax_narrative.
    saveFields(ctx, node, shareholderRow(shareholderId),
               {{u"tax_status_code", u"tax_status_code", 2},
                {u"nonresident_type", u"nonresident_type", 2},
                {u"tax_exempt_indicator", u"tax_exempt_indicator", 0, TNodeFieldKind::YesNo},
                {u"narrative", u"tax_narrative", 120}});
    // Exemptions are rows of their own, so an owner may have none or several.
    for (const TXMLNode &exempt : ChildrenNamed(node, u"tax_exempt"_s))
        m_exempt.SaveNode(ctx, exempt, shareholderId);
}

namespace {
// Each name is both the column and the element, and the order here is the order of the elements in
// the file. GetXML and SaveNode walk the same list, so a new entry takes effect in both
// directions.
const char16_t *const kRegisterCurrencyColumns[] = {
    u"ow_acc",   u"ow_swift", u"ow_acc_n1", u"ow_acc_n2", u"ow_addr1",   u"ow_addr2",
    u"bank_acc_c", u"ow_b_swift", u"ow_bn_n1", u"ow_bn_n2", u"ow_bn_a1", u"ow_bn_a2",
    u"md_b_swift", u"md_bn_n1", u"md_bn_n2", u"md_bn_a1", u"md_bn_a2"};
// For example, ow_b_swift gets 11 characters, ow_acc 34 and ow_acc_n1 35: the account columns are
// matched by their full name and the swift ones by their ending.
int currencyColumnWidth(const QString &column)
{
    if (column.endsWith(u"swift"))
        return 11;
    return column == u"ow_acc" || column == u"bank_acc_c" ? 34 : 35;
}
} // namespace

QString TBankPropCurrBlock::GetXML(const TDataSet &row) const
{
    QString xml = XMLTag(u"ccy_code"_s, FieldXMLText(row, u"currency_c"_s));
    for (const char16_t *column : kRegisterCurrencyColumns) {
        const QString name = QString::fromUtf16(column);
        xml += XMLTag(name, FieldXMLText(row, name));
    }
    // The file's add_info is kept in bp_add_info.
    return xml + XMLTag(u"add_info"_s, FieldXMLText(row, u"bp_add_info"_s));
}

void TBankPropCurrBlock::SaveNode(TBlockReading &ctx, TXMLNode node, int bankPropId) const
{
    const TXMLNode code = FirstChildNamed(node, u"ccy_code"_s);
    // The first code met during the reading stays; later owners do not replace it. LoadBody then
    // stores it as the currency of the whole list.
    if (!ctx.Reading.Currency.HasCurrency && code)
        ctx.Reading.Currency.SetCurrency(code.Text());
    TDBUpdater updater(ctx.Reading, ctx.Doc, {u"bank_props"_s, u"bank_prop_id"_s, bankPropId}, node);
    // A fixed value of every row stored here, not something read from the file.
    updater.AddValue(u"C"_s, u"prop_curr"_s);
    updater.AddField(u"ccy_code"_s, u"currency_c"_s, 3);
    for (const char16_t *column : kRegisterCurrencyColumns) {
        const QString name = QString::fromUtf16(column);
        updater.AddField(name, name, currencyColumnWidth(name));
    }
    updater.AddField(u"add_info"_s, u"bp_add_info"_s, 254);
    updater.Apply();
}

// ---- quantities and balances ---------------------------------------------------------------------------

QString TQuantityInUnitBlock::GetXML(const TDataSet &row, const QString &quantityColumn) const
{
    // The caller names the units column, total_quantity for a balance and blocked_quantity for an
    // encumbrance; the fraction's columns have the same names in both tables.
    return XMLTag(u"units"_s, FieldNumberText(row, quantityColumn)) +
           XMLTag(u"fraction"_s,
                  XMLTag(u"numerator"_s, FieldNumberText(row, u"fraction_numerator"_s)) +
                      XMLTag(u"denominator"_s, FieldNumberText(row, u"fraction_denominator"_s)));
}

void TQuantityInUnitBlock::SaveNode(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                                    const QString &quantityColumn) const
{
    if (node.IsNull())
        return;
    TDBUpdater updater(ctx.Reading, ctx.Doc, row, node);
    updater.AddField(u"units"_s, quantityColumn, 0, TNodeFieldKind::Number);
    // Paths reach into the fraction element, so one updater covers units and fraction. A part that
    // is absent needs no check here.
    updater.AddField(u"fraction/numerator"_s, u"fraction_numerator"_s, 0, TNodeFieldKind::Number);
    updater.AddField(u"fraction/denominator"_s, u"fraction_denominator"_s, 0,
                     TNodeFieldKind::Number);
    updater.Apply();
    // The hook runs only if units is present and gets the text from the file, not the stored
    // number.
    if (const TXMLNode units = FirstChildNamed(node, u"units"_s))
        unitsRead(ctx, units.Text());
}

// Plain quantities are stored and nothing more; the calculator's variant uses this hook to add
// them up.
void TQuantityInUnitBlock::unitsRead(TBlockReading &, const QString &) const {}

void TQuantityInUnitBlockWithCalculator::unitsRead(TBlockReading &ctx, const QString &units) const
{
    // A reading without a calculator stores the quantity and skips the sum.
    if (TAmountCalculator *calculator = ctx.Reading.Calculator())
        calculator->AddUnits(units);
}

QString TBlockTypeBlock::GetXML(const TDataSet &row) const
{
    return XMLTag(u"block_type"_s, textTags(row, {{u"block_type_code", u"block_type_code"},
                                                 {u"narrative", u"block_type_narrative"}}));
}

QString TAbstractBlockedBlock::GetXML(const TDataSet &row) const
{
    // The common frame of the three encumbrance kinds: each supplies its element name and, after
    // the quantity, its own part.
    return XMLTag(ElementName(),
                  XMLTag(u"quantity"_s, m_quantity.GetXML(row, u"blocked_quantity"_s)) +
                      ownXML(row));
}

void TAbstractBlockedBlock::SaveNode(TBlockReading &ctx, TXMLNode node, int blockedId) const
{
    // All three kinds are rows of ol_blocked; the category written by saveEncumbrances tells them
    // apart.
    const TBodyRow row{u"ol_blocked"_s, u"ol_blocked_id"_s, blockedId};
    m_quantity.SaveNode(ctx, FirstChildNamed(node, u"quantity"_s), row, u"blocked_quantity"_s);
    // Tried for each kind; where the element is missing, saveFields does nothing.
    saveFields(ctx, FirstChildNamed(node, u"block_type"_s), row,
               {{u"block_type_code", u"block_type_code", 0},
                {u"narrative", u"block_type_narrative", 0}});
    saveOwn(ctx, node, row);
}

QString TBlockedBlock::ownXML(const TDataSet &row) const
{
    return m_blockType.GetXML(row);
}

// Nothing is left to do, because the base has already stored the quantity and the block type.
void TBlockedBlock::saveOwn(TBlockReading &, TXMLNode, const TBodyRow &) const {}

QString TFrozenBlock::ownXML(const TDataSet &row) const
{
    // The same column is compared with the corporate action's type-4 rests when the totals are
    // recounted, so a changed value can alter which frozen quantities are subtracted.
    return XMLTag(u"in_doc_num"_s, FieldXMLText(row, u"order_reg_num"_s));
}

void TFrozenBlock::saveOwn(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const
{
    saveFields(ctx, node, row, {{u"in_doc_num", u"order_reg_num", 0}});
}

QString TStoragePlaceBalanceBlock::ownXML(const TDataSet &row) const
{
    // The place's identifier has spb_ columns in the encumbrance row itself, next to the quantity.
    return XMLTag(u"storage_place"_s, m_place.GetXML(row, register_columns::kStoragePlace));
}

void TStoragePlaceBalanceBlock::saveOwn(TBlockReading &ctx, TXMLNode node,
                                        const TBodyRow &row) const
{
    m_place.SaveNode(ctx, FirstChildNamed(node, u"storage_place"_s), row,
                     register_columns::kStoragePlace);
}

QString TSecBalanceBlock::GetXML(const TBlockWriting &ctx, const TDataSet &balance) const
{
    const QString total = FieldNumberText(balance, u"total_quantity"_s);
    // A balance with an empty, zero or unreadable total gives no text at all, its encumbrances
    // included. The element that TShareholderBlock puts around it is then empty and is removed
    // with the others.
    if (total.isEmpty() || TBcd::FromText(total).value_or(TBcd()).IsZero())
        return {};
    // The column is spelled nominal_curency, here and in saveSecurity.
    const QString security =
        textTags(balance, {{u"security_classification", u"security_classification"},
                           {u"security_classification_CFI", u"security_classification_cfi"},
                           {u"financial_instrument_type", u"financial_instrument_type"},
                           {u"security_category", u"security_category"},
                           {u"security_type", u"security_type"}}) +
        XMLTag(u"nominal_value"_s,
               XMLTag(u"ccy_code"_s, FieldXMLText(balance, u"nominal_curency"_s)) +
                   XMLTag(u"amount"_s, FieldNumberText(balance, u"nominal_value"_s))) +
        XMLTag(u"state_reg_num"_s, FieldXMLText(balance, u"state_reg_num"_s)) +
        XMLDateTag(u"state_reg_date"_s, false, FieldDate(balance, u"state_reg_date"_s)) +
        XMLTag(u"ISIN_identifier"_s, FieldXMLText(balance, u"isin_identifier"_s)) +
        XMLTag(u"proprietary_security_code"_s,
               m_id.GetXML(balance, register_columns::kSecurityCode));
    QString xml = XMLTag(u"security"_s, security) +
                  XMLTag(u"total"_s, m_total.GetXML(balance, u"total_quantity"_s));
    // Blocked, frozen and storage place rows must keep this order after the total: on reading,
    // walkSteps accepts the elements only in the same sequence.
    eachRow(ctx.Model, TDBOrder62::dsBlocked,
            [&](const TDataSet &row) { xml += m_blocked.GetXML(row); });
    eachRow(ctx.Model, TDBOrder62::dsFrozen,
            [&](const TDataSet &row) { xml += m_frozen.GetXML(row); });
    eachRow(ctx.Model, TDBOrder62::dsStoragePlaces,
            [&](const TDataSet &row) { xml += m_storagePlace.GetXML(row); });
    return XMLTag(u"security_balance"_s, xml);
}

void TSecBalanceBlock::saveSecurity(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const
{
    // The nested amount and currency of nominal_value are reached by path, so the whole group is
    // one update.
    saveFields(ctx, node, row,
               {{u"security_classification", u"security_classification", 4},
                {u"security_classification_CFI", u"security_classification_cfi", 35},
                {u"financial_instrument_type", u"financial_instrument_type", 4},
                {u"security_category", u"security_category", 4},
                {u"security_type", u"security_type", 35},
                {u"nominal_value/amount", u"nominal_value", 0, TNodeFieldKind::Number},
                {u"nominal_value/ccy_code", u"nominal_curency", 3},
                {u"state_reg_num", u"state_reg_num", 20},
                {u"state_reg_date", u"state_reg_date", 0, TNodeFieldKind::Date},
                {u"ISIN_identifier", u"isin_identifier", 20}});
    const TXMLNode code = FirstChildNamed(node, u"proprietary_security_code"_s);
    m_id.SaveNode(ctx, code, row, register_columns::kSecurityCode);
    if (code && ctx.Reading.Calculator()) {
        if (const TXMLNode id = ctx.Doc.SelectNode(node, u"id"_s))
            ctx.Reading.Calculator()->CurrentSecurity = id.Text();
    }
}

void TSecBalanceBlock::saveEncumbrances(TBlockReading &ctx, TXMLNode node, int balanceId,
                                        const TAbstractBlockedBlock &block) const
{
    // The row is started with its balance and the category that the block reports, then the block
    // fills in the rest by key. The caller's choice of block therefore decides the category.
    const int id = ctx.Reading.NextId(u"ol_blocked_id"_s);
    ctx.Reading.BeginRow({u"ol_blocked"_s, u"ol_blocked_id"_s, id},
                         {{u"ol_sec_balance_id"_s, balanceId},
                          {u"blocked_category"_s, block.Category()}});
    block.SaveNode(ctx, node, id);
}

void TSecBalanceBlock::SaveNode(TBlockReading &ctx, TXMLNode node, int balanceId) const
{
    const TBodyRow row{u"ol_sec_balances"_s, u"ol_sec_balance_id"_s, balanceId};
    // The order of the steps is the order of the elements in the file. The last three may repeat,
    // but equal elements have to stand together, because a step once left is not entered again.
    walkSteps(node, row,
              {
                        {u"security", false, [&](TXMLNode n) { saveSecurity(ctx, n, row); }},
                        {u"total", false,
                         [&](TXMLNode n) { m_total.SaveNode(ctx, n, row, u"total_quantity"_s); }},
                        {u"blocked", true,
                         [&](TXMLNode n) { saveEncumbrances(ctx, n, balanceId, m_blocked); }},
                        {u"frozen", true,
                         [&](TXMLNode n) { saveEncumbrances(ctx, n, balanceId, m_frozen); }},
                        {u"storage_place_balance", true,
                         [&](TXMLNode n) { saveEncumbrances(ctx, n, balanceId, m_storagePlace); }},
                    });
}

// ---- owners -------------------------------------------------------------------------------------------

QString TShareholderBlock::GetXML(const TBlockWriting &ctx, const TDataSet &owner) const
{
    // Passed to the party block as the person id, although for owners the codes and documents are
    // found through the model's current row.
    const int id = owner.FieldByName(u"ol_shareholder_id"_s).AsInteger();
    QString info =
        XMLTag(u"shareholder_dtls"_s,
               m_party.GetXML(ctx, owner, register_columns::kShareholderDtls, id, kPersonOwner)) +
        textTags(owner, {{u"manager_info", u"manager_info"},
                         {u"inn", u"inn"},
                         {u"iin", u"iin"},
                         {u"ssn", u"ssn"},
                         {u"kpp", u"kpp"},
                         {u"okpo", u"okpo"},
                         {u"okved", u"okved"}}) +
        XMLDateTag(u"birthday"_s, false, FieldDate(owner, u"birthday"_s)) +
        textTags(owner, {{u"nationality", u"nationality"}, {u"add_info", u"add_info"}}) +
        XMLTag(u"postal_name"_s,
               XMLTag(u"name"_s, FieldXMLText(owner, u"post_name"_s)) +
                   XMLTag(u"address"_s,
                          m_postal.GetXML(owner, register_columns::kPostalAddress)));
    QString currency;
    if (ctx.Model != nullptr) {
        // The file has room for one set of currency requisites, so only the first row is written.
        // First is needed because the cursor may stand anywhere.
        TDataSet &props = ctx.Model->GetDataSet(TDBOrder62::dsBankProps);
        props.First();
        if (!props.Eof())
            currency = m_currency.GetXML(props);
    }
    QString balances;
    // Each balance gets a security_balances element of its own rather than one element around them
    // all, which is why SaveNode reads that step repeatedly.
    eachRow(ctx.Model, TDBOrder62::dsSecBalances, [&](const TDataSet &balance) {
        balances += XMLTag(u"security_balances"_s, m_balance.GetXML(ctx, balance));
    });
    const QString nominee = FieldText(owner, u"payment_from_nominee"_s);
    // The elements follow the order of the steps in SaveNode; one put out of turn would end the
    // reading of the record there. The owner's inn and the payee's are separate columns, so the
    // inn inside bank_prop_rub comes from pay_inn.
    return XMLTag(
        u"shareholder"_s,
        XMLTag(u"shareholder_id"_s, m_id.GetXML(owner, register_columns::kShareholderId)) +
            XMLTag(u"account_dtls"_s, m_account.GetXML(owner, register_columns::kOwnerAccount)) +
            XMLTag(u"shareholder_info"_s, info) +
            XMLTag(u"shareholder_contacts"_s, m_contacts.GetXML(ctx, owner)) +
            XMLTag(u"tax_category"_s, m_tax.GetXML(ctx, owner)) +
            XMLTag(u"bank_prop_rub"_s,
                   textTags(owner, {{u"pay_name", u"pay_name"}, {u"inn", u"pay_inn"}}) +
                       XMLTag(u"cash_rub_dtls"_s,
                              XMLTag(u"account"_s,
                                     m_id.GetXML(owner, register_columns::kPayAccount)) +
                                  textTags(owner, {{u"bank_name", u"bank_name"},
                                                   {u"bank_city", u"bank_city"},
                                                   {u"ruic", u"ruic"}}) +
                                  XMLTag(u"bank_corr"_s,
                                         m_id.GetXML(owner, register_columns::kBankCorr))) +
                       textTags(owner, {{u"pay_add_info", u"pay_add_info"}})) +
            XMLTag(u"bank_prop_curr"_s, currency) +
            textTags(owner, {{u"authorization_info", u"authorization_info"}}) +
            XMLTag(u"payment_from_nominee"_s, YNToYesNo(nominee)) +
            XMLTag(u"tolmir_add_info"_s, textTags(owner, {{u"sec_name", u"short_name"},
                                                          {u"own_status", u"tm_own_status"},
                                                          {u"tax_type", u"tm_tax_type"},
                                                          {u"pay_type", u"tm_pay_type"},
                                                          {u"acc_type", u"tm_acc_type"},
                                                          {u"gendr_indicator", u"gendr_indicator"}})) +
            balances);
}

void TShareholderBlock::saveInfo(TBlockReading &ctx, TXMLNode node, const TBodyRow &row,
                                 int id) const
{
    const TXMLNode first = node.FirstChildElement();
    // The party details are taken only from the first child element. The fields below are looked
    // up by name and do not depend on their order.
    if (first && first.NodeName().compare(u"shareholder_dtls"_s, Qt::CaseInsensitive) == 0)
        m_party.SaveNode(ctx, first, row, register_columns::kShareholderDtls, id, kPersonOwner);
    saveFields(ctx, node, row,
               {{u"manager_info", u"manager_info", 0},
                {u"inn", u"inn", 21},
                {u"iin", u"iin", 6},
                {u"ssn", u"ssn", 0},
                {u"kpp", u"kpp", 9},
                {u"okpo", u"okpo", 8},
                {u"okved", u"okved", 8},
                {u"birthday", u"birthday", 0, TNodeFieldKind::Date},
                {u"nationality", u"nationality", 120},
                {u"add_info", u"add_info", 254}});
    if (const TXMLNode postal = ctx.Doc.SelectNode(node, u"postal_name"_s)) {
        // The postal name is read from inside postal_name and goes to post_name, so it does not
        // overwrite the owner's own name.
        saveFields(ctx, postal, row, {{u"name", u"post_name", 254}});
        m_postal.SaveNode(ctx, FirstChildNamed(postal, u"address"_s), row,
                          register_columns::kPostalAddress);
    }
}

void TShareholderBlock::saveRubleProps(TBlockReading &ctx, TXMLNode node,
                                       const TBodyRow &row) const
{
    // The payee's data stand directly in the node, while the bank's are one level deeper in
    // cash_rub_dtls and need updates of their own.
    saveFields(ctx, node, row,
               {{u"pay_name", u"pay_name", 160},
                {u"inn", u"pay_inn", 21},
                {u"pay_add_info", u"pay_add_info", 254}});
    const TXMLNode cash = FirstChildNamed(node, u"cash_rub_dtls"_s);
    // Without bank details only the payee's three fields are stored.
    if (cash.IsNull())
        return;
    saveFields(ctx, cash, row,
               {{u"bank_name", u"bank_name", 120},
                {u"bank_city", u"bank_city", 120},
                {u"ruic", u"ruic", 9}});
    m_id.SaveNode(ctx, FirstChildNamed(cash, u"account"_s), row, register_columns::kPayAccount);
    m_id.SaveNode(ctx, FirstChildNamed(cash, u"bank_corr"_s), row, register_columns::kBankCorr);
}

void TShareholderBlock::saveTolmir(TBlockReading &ctx, TXMLNode node, const TBodyRow &row) const
{
    // The names differ on the two sides: sec_name goes to short_name, and four of the others to
    // columns that begin with tm_. GetXML uses the same pairs.
    saveFields(ctx, node, row,
               {{u"sec_name", u"short_name", 0},
                {u"own_status", u"tm_own_status", 6},
                {u"tax_type", u"tm_tax_type", 0},
                {u"pay_type", u"tm_pay_type", 9},
                {u"acc_type", u"tm_acc_type", 8},
                {u"gendr_indicator", u"gendr_indicator", 8}});
}

void TShareholderBlock::SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const
{
    const TBodyRow row = shareholderRow(shareholderId);
    // Makes the reader of a step whose element holds the value itself, with no children to list as
    // fields.
    const auto single = [&](const char16_t *xml, const char16_t *column, int length,
                            TNodeFieldKind kind = TNodeFieldKind::Text) {
        // Only ctx is held by reference, since it outlives the walk. The rest is copied, because
        // the parameters of single are gone by the time the step runs.
        return [&ctx, row, xml, column, length, kind](TXMLNode n) {
            TDBUpdater updater(ctx.Reading, ctx.Doc, row, n.ParentNode());
            // The value comes from the element, but its parent and name are passed too, as the
            // place in the file the value belongs to.
            updater.AddValue(n.Text(), codeName(column), length, kind, n.ParentNode(),
                             codeName(xml));
            updater.Apply();
        };
    };
    // The sequence is fixed by the file's format. The step for comment reads nothing, yet it has
    // to be listed: without it the walk would stop at that element and lose the tolmir_add_info
    // and security_balances after it.
    walkSteps(
        node, row,
        {
            {u"shareholder_id", false,
             [&](TXMLNode n) { m_id.SaveNode(ctx, n, row, register_columns::kShareholderId); }},
            {u"account_dtls", false,
             [&](TXMLNode n) { m_account.SaveNode(ctx, n, row, register_columns::kOwnerAccount); }},
            {u"shareholder_info", false, [&](TXMLNode n) { saveInfo(ctx, n, row, shareholderId); }},
            {u"shareholder_contacts", false,
             [&](TXMLNode n) { m_contacts.SaveNode(ctx, n, shareholderId); }},
            {u"tax_category", false, [&](TXMLNode n) { m_tax.SaveNode(ctx, n, shareholderId); }},
            {u"bank_prop_rub", false, [&](TXMLNode n) { saveRubleProps(ctx, n, row); }},
            {u"bank_prop_curr", false,
             [&](TXMLNode n) {
                 const int id = ctx.Reading.NextId(u"bank_prop_id"_s);
                 // The row is linked to the owner by id and person type first; TBankPropCurrBlock
                 // then updates it by its key.
                 ctx.Reading.BeginRow({u"bank_props"_s, u"bank_prop_id"_s, id},
                                      {{u"person_id"_s, shareholderId},
                                       {u"person_type"_s, kPersonOwner}});
                 m_currency.SaveNode(ctx, n, id);
             }},
            {u"authorization_info", false, single(u"authorization_info", u"authorization_info", 254)},
            {u"payment_from_nominee", false,
             single(u"payment_from_nominee", u"payment_from_nominee", 0, TNodeFieldKind::YesNo)},
            {u"comment", false, [](TXMLNode) {}},
            {u"tolmir_add_info", false, [&](TXMLNode n) { saveTolmir(ctx, n, row); }},
            {u"security_balances", true,
             [&](TXMLNode n) {
                 // The wrapper's first child element is taken as the balance, whatever its name.
                 const TXMLNode balance = n.FirstChildElement();
                 // Checked before a key is drawn, so an empty wrapper leaves no balance row
                 // behind.
                 if (balance.IsNull())
                     return;
                 const int id = ctx.Reading.NextId(u"ol_sec_balance_id"_s);
                 // The balance row is started before its content is read, because the encumbrances
                 // inside refer to its id.
                 ctx.Reading.BeginRow({u"ol_sec_balances"_s, u"ol_sec_balance_id"_s, id},
                                      {{u"ol_shareholder_id"_s, shareholderId}});
                 m_balance.SaveNode(ctx, balance, id);
             }},
        });
}

QString TShareholderIDBlock::GetXML(const TBlockWriting &ctx, const TDataSet &owner) const
{
    const int id = owner.FieldByName(u"ol_shareholder_id"_s).AsInteger();
    // The party's part stands directly beside the identifier's three children, with no element of
    // its own around it.
    return XMLTag(u"shareholder_id"_s,
                  m_id.GetXML(owner, register_columns::kShareholderId) +
                      m_party.GetXML(ctx, owner, register_columns::kRemovedShareholder, id,
                                     kPersonOwner));
}

void TShareholderIDBlock::SaveNode(TBlockReading &ctx, TXMLNode node, int shareholderId) const
{
    const TBodyRow row = shareholderRow(shareholderId);
    m_id.SaveNode(ctx, node, row, register_columns::kShareholderId);
    // Gets the same node as the identifier above, since both share one element. With the empty
    // column set, the code just stored is not written a second time.
    m_party.SaveNode(ctx, node, row, register_columns::kRemovedShareholder, shareholderId,
                     kPersonOwner);
}

} // namespace tarn
