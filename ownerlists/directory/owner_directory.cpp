/*
 * Loads the owner directory's eight tables into linked batch datasets, and edits, copies, restores
 * and deletes an owner together with the rows under it. Opening runs off one description table:
 * the datasets are opened first, then linked master to detail, then walked once to build an
 * in-memory item per owner. Most methods work on the current owner and reach child rows through
 * the cursors, because a detail shows just the rows of its master's current row; the duplicate
 * check and the account list read through indexes instead and move nothing. Posted changes stay in
 * memory until they are applied together. Each store call must come before its restore, with the
 * cursor still on the same row.
 */
#include "owner_directory.h"
#include "kept_write_statements.h"

#include <foundation/data/qvt_query.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/dm/record_copy.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The eight datasets, one row each: table, statement, key, master and the field linking to it,
// and a column read under another name (written back under its own).
struct TDirectorySetInfo
{
    // Serves as the dataset's object name, as its unique table, and as the prefix of the Origin
    // built for a renamed column.
    const char16_t *Table;
    const char16_t *Sql;
    // Also the counter name passed to NextId when a restored row needs a new key.
    const char16_t *Key;
    // Index of the master in this same array, -1 for the owners, which have none. A master stands
    // before its details: tax exemptions (6) point to accounts (3).
    int Master;
    // The name as the dataset shows it, not as the table has it: for phones it is owner_list_id,
    // although the table's column is person_id.
    const char16_t *LinkField;
    const char16_t *RenamedColumn; // person_id read as owner_list_id
};

// Rows are looked up by TDataSetIndex, so their order must match that enum, and a moved row also
// changes the Master numbers that point to it.
constexpr TDirectorySetInfo kDirectorySets[TDBOwnerList::kDataSetCount] = {
    {u"rd_owner_list",
     u"select *, '' as state_str, '' as doc_type, '' as doc_num, '' as doc_ser, '' as doc_date "
     "from rd_owner_list order by person_code",
     u"owner_list_id", -1, nullptr, nullptr},
    {u"rd_bank_prop", u"select * from rd_bank_prop order by bank_prop_id", u"bank_prop_id", 0,
     u"owner_list_id", nullptr},
    {u"rd_bank_prop_acc", u"select * from rd_bank_prop_acc order by bank_prop_acc_id",
     u"bank_prop_acc_id", 1, u"bank_prop_id", nullptr},
    {u"rd_owner_account", u"select * from rd_owner_account order by owner_account_id",
     u"owner_account_id", 0, u"owner_list_id", nullptr},
    {u"person_reg_docs",
     u"select person_reg_doc_id, person_id as owner_list_id, person_type, doc_type, doc_num, "
     "doc_ser, doc_date, org, doc_type_name, doc_place from person_reg_docs "
     "where person_type = 'DO' order by person_id, person_reg_doc_id",
     u"person_reg_doc_id", 0, u"owner_list_id", u"person_id"},
    {u"phones",
     u"select phone_id, person_id as owner_list_id, person_type, phone_type, phone_num "
     "from phones where person_type = 'DO' order by person_id, phone_id",
     u"phone_id", 0, u"owner_list_id", u"person_id"},
    {u"rd_tax_exemption", u"select * from rd_tax_exemption order by tax_exemption_id",
     u"tax_exemption_id", 3, u"owner_account_id", nullptr},
    {u"ol_codes",
     u"select ol_codes_id, person_id as owner_list_id, person_type, id, scheme_name, issuer "
     "from ol_codes where person_type = 'DO' order by person_id, ol_codes_id",
     u"ol_codes_id", 0, u"owner_list_id", u"person_id"},
};

// One index name shared by all the details, each building it on its own link field. The master
// link uses it, and so do the look-ups that leave the cursors alone.
const QString kDirectoryDetailIndex = u"foren_key"_s;
const QString kDirectoryCodeIndex = u"person_code"_s;

// Null gives a null QString, which the owners' missing link field relies on.
QString dirText(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// A renamed link column doubles as the mark of the three tables whose statements select
// person_type 'DO': identity documents, phones and codes.
bool isDirectoryPersonTable(int index)
{
    return kDirectorySets[index].RenamedColumn != nullptr;
}

} // namespace

// The result tells the caller whether there is anything to post; the restore methods below skip
// Post when the row already equals its copy.
bool RestoreRecordByName(TDataSet &dataSet, const TRecordSnapshot &record,
                         const QStringList &except)
{
    bool changed = false;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *field = dataSet.Field(i);
        if (except.contains(field->FieldName(), Qt::CaseInsensitive))
            continue;
        const int at = record.IndexOf(field->FieldName());
        if (at < 0)
            continue;
        // The |= keeps writing after the first change; a short-circuiting || would stop at the
        // first field that differs and leave the rest unrestored.
        changed |= SetFieldValueIfChanged(dataSet, field->FieldName(), record.Value(at));
    }
    return changed;
}

TDBOwnerList::TDBOwnerList(const QString &connectionName)
{
    // An explicit name wins. Without one the data module's connection is taken, and without a data
    // module the empty name is passed on as it is.
    open(connectionName.isEmpty() && DU() ? DU()->Connection() : connectionName);
}

// Counting down is enough to take details before masters, because no detail has a lower index than
// its master.
TDBOwnerList::~TDBOwnerList()
{
    // Details first: a master closing under them would make them follow it.
    for (int i = kDataSetCount - 1; i >= 0; --i)
        if (m_sets[size_t(i)])
            m_sets[size_t(i)]->SetMasterLink(nullptr, {}, {});
}

// Linking is a second pass because it needs the master already stored in m_sets and the detail
// index already built.
void TDBOwnerList::open(const QString &connectionName)
{
    for (int i = 0; i < kDataSetCount; ++i) {
        const TDirectorySetInfo &info = kDirectorySets[i];
        auto set = std::make_unique<TQVTADOQuery>();
        set->setObjectName(dirText(info.Table));
        set->SetConnectionName(connectionName);
        set->SetSQL(dirText(info.Sql));
        set->SetUniqueTable(dirText(info.Table));
        set->SetCachedUpdates(true);
        set->Open();
        set->FieldByName(dirText(info.Key)).ProviderFlags.InKey = true;
        // The statement reads person_id under the name owner_list_id, so the field must be told
        // its real column for writing: for phones the Origin becomes "phones.person_id". Without
        // it an update would name a column the table does not have.
        if (info.RenamedColumn)
            set->FieldByName(dirText(info.LinkField)).Origin =
                dirText(info.Table) + u'.' + dirText(info.RenamedColumn);
        set->AddIndex(u"key"_s, dirText(info.Key));
        if (info.Master >= 0)
            set->AddIndex(kDirectoryDetailIndex, dirText(info.LinkField));
        m_sets[size_t(i)] = std::move(set);
    }
    // FindOwner searches by this index, so its name and options decide which codes count as equal.
    Owners().AddIndex(kDirectoryCodeIndex, u"person_code"_s, {true, true});
    for (int i = 0; i < kDataSetCount; ++i) {
        const TDirectorySetInfo &info = kDirectorySets[i];
        if (info.Master < 0)
            continue;
        TQVTADOQuery &detail = GetDataSet(i);
        detail.SetMasterLink(&GetDataSet(info.Master), dirText(info.LinkField), kDirectoryDetailIndex);
        // The statements of these tables select only person_type 'DO', so a new row without that
        // value would be missing the next time the directory is opened.
        if (isDirectoryPersonTable(i))
            detail.OnNewRecord = [](TDataSet &set) {
                set.FieldByName(u"person_type"_s).SetValue(u"DO"_s);
            };
    }
    attachDisplayFields();

    // This walk has to follow the linking: each step brings the owner's own documents into view,
    // and RefreshOwnerItem reads the document from there.
    TQVTADOQuery &owners = Owners();
    for (owners.First(); !owners.Eof(); owners.Next())
        RefreshOwnerItem();
    owners.First();
}

// The owners' statement selects these five columns as empty strings; their text is made on display
// from the state column or from the owner's item.
void TDBOwnerList::attachDisplayFields()
{
    TQVTADOQuery &owners = Owners();
    for (const QString &name : {u"state_str"_s, u"doc_type"_s, u"doc_num"_s, u"doc_ser"_s,
                                u"doc_date"_s})
        owners.FieldByName(name).Origin.clear(); // shown, never written
    owners.FieldByName(u"state_str"_s).OnGetText = [](const TField &field, bool) {
        const QString state = field.DataSet().FieldByName(u"state"_s).AsString();
        if (state == u"A"_s)
            return u"Да"_s;
        if (state == u"D"_s)
            return u"Нет"_s;
        return state;
    };
    // Finds the item by the id in the field's own dataset, so the text belongs to the row being
    // shown. An owner without an item gives null, and its document columns show blank.
    const auto item = [this](const TField &field) -> const TOwnerItem * {
        const int at = m_items.IndexOf(field.DataSet().FieldByName(u"owner_list_id"_s).AsInteger());
        return at < 0 ? nullptr : &m_items.Item(at);
    };
    owners.FieldByName(u"doc_type"_s).OnGetText = [item](const TField &field, bool) {
        const TOwnerItem *owner = item(field);
        return owner ? owner->DocType : QString();
    };
    owners.FieldByName(u"doc_num"_s).OnGetText = [item](const TField &field, bool) {
        const TOwnerItem *owner = item(field);
        return owner ? owner->DocNumber : QString();
    };
    owners.FieldByName(u"doc_ser"_s).OnGetText = [item](const TField &field, bool) {
        const TOwnerItem *owner = item(field);
        return owner ? owner->DocSeries : QString();
    };
    owners.FieldByName(u"doc_date"_s).OnGetText = [item](const TField &field, bool) {
        const TOwnerItem *owner = item(field);
        // A missing date and any date up to 30.12.1899 show as blank; 31.12.1899 is the first one
        // displayed.
        if (!owner || !owner->DocDate.isValid() || owner->DocDate.date() <= QDate(1899, 12, 30))
            return QString();
        return owner->DocDate.date().toString(u"dd.MM.yyyy"_s);
    };
}

// The method is const, yet the dataset it returns can be moved and edited: constness covers the
// pointers held here, not what they point to.
TQVTADOQuery &TDBOwnerList::GetDataSet(int index) const
{
    if (index < 0 || index >= kDataSetCount)
        throw EArgumentError(u"Нет набора данных справочника владельцев с номером %1"_s.arg(index));
    return *m_sets[size_t(index)];
}

QList<TDataSet *> TDBOwnerList::DataSets() const
{
    QList<TDataSet *> sets;
    for (const auto &set : m_sets)
        sets.append(set.get());
    return sets;
}

void TDBOwnerList::ApplyUpdates()
{
    QList<TSqlDataSet *> sets;
    for (const auto &set : m_sets)
        sets.append(set.get());
    // Must stay alive across the update call. Its destructor turns statement keeping off again,
    // also when the update throws.
    const TKeptWriteStatements kept(sets);
    UpdateBatchDataSets(DataSets());
    // Reached only when the update returns normally, so an exception leaves the flag as it was.
    m_modified = false;
}

void TDBOwnerList::CancelUpdates()
{
    // A row still being edited is cancelled first, since its unposted values are not yet among the
    // pending updates that CancelUpdates drops.
    for (const auto &set : m_sets) {
        if (set->State() == TDataSetState::Edit || set->State() == TDataSetState::Insert)
            set->Cancel();
        set->CancelUpdates();
    }
}

bool TDBOwnerList::IsModified() const
{
    // The flag set through SetModified counts on its own, even when no dataset holds a change.
    return m_modified || DataSetsModified(DataSets());
}

void TDBOwnerList::BeginBlockRead()
{
    // Only the pending edits are posted: disabled controls would also stop the details
    // following their masters, which every walk here relies on.
    PostDataSets(DataSets());
    ++m_blockRead;
}

void TDBOwnerList::EndBlockRead()
{
    // An EndBlockRead without its Begin is ignored, so the count cannot go negative and upset a
    // later pair.
    if (m_blockRead > 0)
        --m_blockRead;
}

bool TDBOwnerList::FindOwner(const QString &code)
{
    return Owners().FindKey(kDirectoryCodeIndex, code);
}

bool TDBOwnerList::FindAccount(const QString &accountType, const QString &accountCode)
{
    // Walks the accounts linked to the current owner, comparing type and code exactly, case
    // included. A hit leaves the cursor on the account found; a miss leaves it past the last one.
    TQVTADOQuery &accounts = GetDataSet(dsAccounts);
    for (accounts.First(); !accounts.Eof(); accounts.Next())
        if (accounts.GetStr(u"account_type"_s) == accountType &&
            accounts.GetStr(u"account_code"_s) == accountCode)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Kept copies

QList<TRecordSnapshot> TDBOwnerList::keepRows(int index) const
{
    // For a detail these are only the rows of the current parent. The cursor ends on the first
    // row, not where it stood before.
    TQVTADOQuery &set = GetDataSet(index);
    QList<TRecordSnapshot> rows;
    for (set.First(); !set.Eof(); set.Next())
        rows.append(SaveRecordToVariant(set));
    set.First();
    return rows;
}

void TDBOwnerList::replaceRows(int index, const QList<TRecordSnapshot> &rows)
{
    TQVTADOQuery &set = GetDataSet(index);
    const QString key = dirText(kDirectorySets[index].Key);
    const QString link = dirText(kDirectorySets[index].LinkField);
    // Only the current parent's rows are in view here, so other owners' rows stay untouched.
    ClearDataSet(set);
    for (const TRecordSnapshot &row : rows) {
        set.Append();
        // The link to the current parent was filled by the master link.
        RestoreRecordByName(set, row, {key, link});
        // The kept key is not reused: a restored phone gets the next phone_id, so an id remembered
        // from before the restore no longer finds it.
        set.FieldByName(key).SetValue(DocCounters().NextId(key));
        set.Post();
    }
}

QList<TKeptRows> TDBOwnerList::keepWithChildren(int index, int childIndex) const
{
    TQVTADOQuery &set = GetDataSet(index);
    QList<TKeptRows> rows;
    // Each step of the parent makes the child dataset follow, so keepRows returns that parent's
    // children. Two requisites with one and three accounts give two entries holding one and three
    // child rows.
    for (set.First(); !set.Eof(); set.Next())
        rows.append({SaveRecordToVariant(set), keepRows(childIndex)});
    set.First();
    return rows;
}

void TDBOwnerList::replaceWithChildren(int index, int childIndex, const QList<TKeptRows> &rows)
{
    TQVTADOQuery &set = GetDataSet(index);
    const QString key = dirText(kDirectorySets[index].Key);
    const QString link = dirText(kDirectorySets[index].LinkField);
    // Children go before their parent, because they can be reached only while it is current. The
    // loop returns to the first row each time, as every deletion changes what is left.
    while (!set.IsEmpty()) {
        set.First();
        deleteAll(childIndex);
        set.Delete();
    }
    for (const TKeptRows &kept : rows) {
        set.Append();
        RestoreRecordByName(set, kept.Row, {key, link});
        set.FieldByName(key).SetValue(DocCounters().NextId(key));
        // The parent is posted with its new key before its children are appended, so that the
        // master link gives them that key and not the old one.
        set.Post();
        replaceRows(childIndex, kept.Children);
    }
}

void TDBOwnerList::StoreOwner()
{
    // Unposted edits are posted first so that the copies include them.
    PostDataSets(DataSets());
    auto kept = std::make_unique<TKeptOwner>();
    kept->Row = SaveRecordToVariant(Owners());
    kept->BankProps = keepWithChildren(dsBankProps, dsBankPropAccounts);
    kept->Accounts = keepWithChildren(dsAccounts, dsTaxExemptions);
    kept->RegDocs = keepRows(dsRegDocs);
    kept->Phones = keepRows(dsPhones);
    kept->Codes = keepRows(dsCodes);
    // One copy is held at a time; storing again replaces the earlier one.
    m_keptOwner = std::move(kept);
}

void TDBOwnerList::RestoreOwner()
{
    if (!m_keptOwner)
        return;
    // Taking the copy out of the member makes it good for one restore: a second call finds nothing
    // and returns.
    const std::unique_ptr<TKeptOwner> kept = std::move(m_keptOwner);
    TQVTADOQuery &owners = Owners();
    if (owners.State() == TDataSetState::Edit || owners.State() == TDataSetState::Insert)
        owners.Cancel();
    // No field is excepted here, unlike for the child rows: the owner's row is still there and is
    // written over in place, key included. The cursor must therefore be on the owner that was
    // stored.
    if (RestoreRecordByName(owners, kept->Row))
        owners.Post();
    replaceWithChildren(dsBankProps, dsBankPropAccounts, kept->BankProps);
    replaceWithChildren(dsAccounts, dsTaxExemptions, kept->Accounts);
    replaceRows(dsRegDocs, kept->RegDocs);
    replaceRows(dsPhones, kept->Phones);
    replaceRows(dsCodes, kept->Codes);
}

// Requisites and depo accounts are left out, so cancelling the questionnaire does not undo changes
// to them. The copy has its own member, so a questionnaire opened while an owner copy is held does
// not overwrite that copy.
void TDBOwnerList::StoreOwnerAnket()
{
    PostDataSets(DataSets());
    auto kept = std::make_unique<TKeptOwner>();
    kept->Row = SaveRecordToVariant(Owners());
    kept->RegDocs = keepRows(dsRegDocs);
    kept->Phones = keepRows(dsPhones);
    // The questionnaire edits the party codes too; its Cancel puts them back with the rest.
    kept->Codes = keepRows(dsCodes);
    m_keptAnket = std::move(kept);
}

void TDBOwnerList::RestoreOwnerAnket()
{
    if (!m_keptAnket)
        return;
    const std::unique_ptr<TKeptOwner> kept = std::move(m_keptAnket);
    TQVTADOQuery &owners = Owners();
    if (owners.State() == TDataSetState::Edit || owners.State() == TDataSetState::Insert)
        owners.Cancel();
    if (RestoreRecordByName(owners, kept->Row))
        owners.Post();
    replaceRows(dsRegDocs, kept->RegDocs);
    replaceRows(dsPhones, kept->Phones);
    replaceRows(dsCodes, kept->Codes);
}

void TDBOwnerList::StoreBankProp()
{
    // Posting comes first here too, so the copy shows the requisites row and its accounts as they
    // stood when the editor opened.
    PostDataSets(DataSets());
    m_keptBankProp = std::make_unique<TKeptRows>(
        TKeptRows{SaveRecordToVariant(GetDataSet(dsBankProps)), keepRows(dsBankPropAccounts)});
}

void TDBOwnerList::RestoreBankProp()
{
    if (!m_keptBankProp)
        return;
    const std::unique_ptr<TKeptRows> kept = std::move(m_keptBankProp);
    TQVTADOQuery &props = GetDataSet(dsBankProps);
    if (props.State() == TDataSetState::Edit || props.State() == TDataSetState::Insert)
        props.Cancel();
    // Cancelling an insert can leave the owner without requisites, for instance when the cancelled
    // row was the only one. There is then no row to write into.
    if (props.IsEmpty())
        return;
    if (RestoreRecordByName(props, kept->Row))
        props.Post();
    // The requisites row keeps its bank_prop_id, while the accounts under it are deleted and
    // appended again with new ids.
    replaceRows(dsBankPropAccounts, kept->Children);
}

void TDBOwnerList::StoreOwnerAccount()
{
    PostDataSets(DataSets());
    m_keptAccount = std::make_unique<TKeptRows>(
        TKeptRows{SaveRecordToVariant(GetDataSet(dsAccounts)), keepRows(dsTaxExemptions)});
}

void TDBOwnerList::RestoreOwnerAccount()
{
    if (!m_keptAccount)
        return;
    const std::unique_ptr<TKeptRows> kept = std::move(m_keptAccount);
    TQVTADOQuery &accounts = GetDataSet(dsAccounts);
    if (accounts.State() == TDataSetState::Edit || accounts.State() == TDataSetState::Insert)
        accounts.Cancel();
    // As with requisites, a cancelled insert may have been the owner's only account, and then
    // neither the row nor its exemptions can be put back.
    if (accounts.IsEmpty())
        return;
    if (RestoreRecordByName(accounts, kept->Row))
        accounts.Post();
    replaceRows(dsTaxExemptions, kept->Children);
}

// ---------------------------------------------------------------------------------------------
// Deleting

void TDBOwnerList::deleteAll(int index)
{
    // A pending edit or insert is dropped first, so the loop meets only posted rows. For a detail,
    // the loop empties the current parent's rows and no others.
    TQVTADOQuery &set = GetDataSet(index);
    if (set.State() == TDataSetState::Edit || set.State() == TDataSetState::Insert)
        set.Cancel();
    while (!set.IsEmpty()) {
        set.First();
        set.Delete();
    }
}

void TDBOwnerList::DeleteBankPropAccounts()
{
    deleteAll(dsBankPropAccounts);
}

void TDBOwnerList::DeleteTaxExemptions()
{
    deleteAll(dsTaxExemptions);
}

void TDBOwnerList::deleteBankProps()
{
    TQVTADOQuery &props = GetDataSet(dsBankProps);
    while (!props.IsEmpty()) {
        // Making the row current before touching its accounts matters: the accounts in view, and
        // so the ones deleted, are those of the current requisites row.
        props.First();
        DeleteBankPropAccounts();
        props.Delete();
    }
}

void TDBOwnerList::deleteAccounts()
{
    TQVTADOQuery &accounts = GetDataSet(dsAccounts);
    while (!accounts.IsEmpty()) {
        // The same order for depo accounts: current row first, then its tax exemptions, then the
        // account itself.
        accounts.First();
        DeleteTaxExemptions();
        accounts.Delete();
    }
}

void TDBOwnerList::DeleteOwner()
{
    TQVTADOQuery &owners = Owners();
    if (owners.IsEmpty())
        return;
    // Everything under the owner goes before the owner's row. Once that row is deleted, another
    // becomes current and the details follow it, so later deletions would hit the wrong owner's
    // rows.
    deleteAll(dsPhones);
    deleteAll(dsCodes);
    deleteAll(dsRegDocs);
    deleteBankProps();
    deleteAccounts();
    owners.Delete();
}

// ---------------------------------------------------------------------------------------------
// Duplicate check and accounts

void TDBOwnerList::RefreshOwnerItem()
{
    const TQVTADOQuery &owners = Owners();
    if (owners.IsEmpty())
        return;
    const TQVTADOQuery &docs = GetDataSet(dsRegDocs);
    // With no document the item gets empty texts and an invalid date, which also clears what an
    // earlier refresh left from a document since deleted.
    const bool hasDoc = !docs.IsEmpty();
    const auto doc = [&](const QString &name) { return hasDoc ? docs.GetStr(name) : QString(); };
    // The item is a copy, so the document columns of the owners' list show a changed document only
    // after this has run for that owner.
    m_items.FindOrAdd(owners.GetInt(u"owner_list_id"_s))
        .SetData(StrToPersonType(owners.GetStr(u"person_type"_s)), owners.GetStr(u"person_code"_s),
                 hasDoc ? docs.FieldByName(u"doc_date"_s).AsDateTime() : QDateTime(),
                 doc(u"doc_num"_s), doc(u"doc_ser"_s), doc(u"doc_type"_s),
                 owners.GetStr(u"iin"_s), owners.GetStr(u"inn"_s), owners.GetStr(u"ogrn"_s),
                 owners.GetStr(u"name"_s));
}

bool TDBOwnerList::OwnerBankAccountExists(const QString &accountCode, const QString &accountType,
                                          const QString &currencyCode, int bankPropAccId)
{
    // Only blanks are evened out, not case: '' and "  " both become "RUB", while "rub" stays
    // different from "RUB".
    const auto currency = [](QString code) {
        code = code.trimmed();
        return code.isEmpty() ? u"RUB"_s : code;
    };
    const QString wanted = currency(currencyCode);
    TQVTADOQuery &props = GetDataSet(dsBankProps);
    TQVTADOQuery &accounts = GetDataSet(dsBankPropAccounts);
    // Read through the indexes without moving the cursors the editor stands on.
    const QVariant ownerId = Owners().FieldByName(u"owner_list_id"_s).Value();
    // Positions are resolved once, before the loops, because BookmarkValue takes a field index
    // rather than a name.
    const int propId = props.FieldByName(u"bank_prop_id"_s).Index();
    const int currencyField = props.FieldByName(u"currency_c"_s).Index();
    const int accId = accounts.FieldByName(u"bank_prop_acc_id"_s).Index();
    const int typeField = accounts.FieldByName(u"account_type"_s).Index();
    const int codeField = accounts.FieldByName(u"account_code"_s).Index();
    for (const TBookmark prop : props.FindKeyRecords(kDirectoryDetailIndex, ownerId)) {
        if (currency(props.BookmarkValue(prop, currencyField).toString()) != wanted)
            continue;
        // The second look-up goes from the requisites' own id to its accounts, whichever
        // requisites row the editor has current.
        for (const TBookmark acc :
             accounts.FindKeyRecords(kDirectoryDetailIndex, props.BookmarkValue(prop, propId))) {
            // The row being edited is not its own duplicate. If rows 15 and 22 share type and
            // code, a call with 15 finds 22 and returns true; if only row 15 has them, the result
            // is false.
            if (accounts.BookmarkValue(acc, typeField).toString() == accountType &&
                accounts.BookmarkValue(acc, codeField).toString() == accountCode &&
                accounts.BookmarkValue(acc, accId).toInt() != bankPropAccId)
                return true;
        }
    }
    return false;
}

QList<TDBOwnerList::TAccountRef> TDBOwnerList::OwnerAccounts() const
{
    QList<TAccountRef> result;
    const TQVTADOQuery &owners = Owners();
    // A closed or empty owners dataset gives an empty list, as there is no owner id to look up.
    if (!owners.Active() || owners.IsEmpty())
        return result;
    TQVTADOQuery &accounts = GetDataSet(dsAccounts);
    const int typeField = accounts.FieldByName(u"account_type"_s).Index();
    const int codeField = accounts.FieldByName(u"account_code"_s).Index();
    // Takes the owner's id from the current row and the accounts from the index, so the accounts'
    // cursor stays where it was.
    for (const TBookmark account : accounts.FindKeyRecords(
             kDirectoryDetailIndex, owners.FieldByName(u"owner_list_id"_s).Value()))
        result.append({accounts.BookmarkValue(account, typeField).toString(),
                       accounts.BookmarkValue(account, codeField).toString()});
    return result;
}

} // namespace tarn
