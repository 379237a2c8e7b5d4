#include "owner_copy.h"

#include <ownerlists/codes/owner_codes.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/model/order62_model.h>

#include <documents/manager/doc_numbers.h>
#include <documents/services/progress_services.h>
#include <documents/store/user_permissions.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/record_copy.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One table kind: the keys of new rows on either side, the map "list field=directory field"
// and the fields never copied (list-side names, lower case).
struct TOwnerKindInfo
{
    QString ListKey;
    QString DirectoryKey;
    QStringList Map;
    QStringList NeverCopied;
    bool PersonRows = false; // documents, phones, codes: person kind and parent key
};

const std::array<TOwnerKindInfo, 7> &ownerKinds()
{
    static const std::array<TOwnerKindInfo, 7> kinds = {
        TOwnerKindInfo{{}, {},
                       {u"sh_dtl_code=person_code"_s, u"individual_or_entity=person_type"_s,
                        u"manager_info=director_name"_s, u"inn=inn"_s, u"iin=iin"_s,
                        u"ogrn=ogrn"_s, u"kpp=kpp"_s, u"okpo=okpo"_s, u"ssn=gps"_s,
                        u"country=reg_country"_s, u"index=reg_index"_s,
                        u"address=reg_address"_s, u"email=e_mail"_s, u"post_name=receiver"_s,
                        u"post_country=post_country"_s, u"post_index=post_index"_s,
                        u"post_address=post_address"_s, u"tax_status_code=tax_category"_s,
                        u"nonresident_type=nonresident_type"_s},
                       {u"ol_shareholder_id"_s, u"add_info"_s}},
        TOwnerKindInfo{u"person_reg_doc_id"_s, u"person_reg_doc_id"_s, {},
                       {u"ol_shareholder_id"_s, u"person_reg_doc_id"_s, u"person_type"_s}, true},
        TOwnerKindInfo{u"phone_id"_s, u"phone_id"_s, {},
                       {u"ol_shareholder_id"_s, u"phone_id"_s, u"person_type"_s}, true},
        TOwnerKindInfo{{}, {},
                       {u"tax_narrative=add_info"_s, u"payment_from_nominee=transfer_income"_s},
                       {u"object_name"_s, u"add_info"_s}},
        TOwnerKindInfo{u"ol_tax_exempt_id"_s, u"tax_exemption_id"_s,
                       {u"tax_document_type_code=tax_exemption"_s, u"comment=comment"_s,
                        u"narrative=tax_exemption_name"_s},
                       {u"ol_tax_exempt_id"_s, u"tax_exemption_id"_s}},
        TOwnerKindInfo{u"bank_prop_id"_s, u"bank_prop_id"_s, {}, {}},
        TOwnerKindInfo{u"ol_codes_id"_s, u"ol_codes_id"_s, {},
                       {u"ol_shareholder_id"_s, u"ol_codes_id"_s, u"person_type"_s}, true},
    };
    return kinds;
}

// The shareholder row's rouble requisites under the directory's names, and what it never
// gives them.
const QStringList kShareholderBankMap = {u"pay_inn=inn"_s, u"pay_add_info=addition"_s,
                                         u"ruic=bank_bic"_s, u"bank_corr_code=bank_corr"_s,
                                         u"pay_account_code=pay_accoun"_s};
const QStringList kShareholderBankNeverCopied = {u"account_type"_s, u"account_code"_s,
                                                 u"inn"_s};

// The payee name's column in the owner directory and in the owner register.
constexpr int kPayeeNameChars = 160;

QString textOf(const TDataSet &set, const QString &field)
{
    return set.FieldByName(field).AsString().trimmed();
}

bool excluded(const QStringList &lowerExclusions, const QString &field)
{
    return lowerExclusions.contains(field.toLower());
}

// Writes value into field when the caller did not exclude it and it differs.
bool setUnlessExcluded(TDataSet &set, const QStringList &lowerExtra, const QString &field,
                       const QVariant &value)
{
    if (excluded(lowerExtra, field))
        return false;
    return SetFieldValueIfChanged(set, field, value);
}

// The account's data that is not a plain field copy, into the shareholder row.
bool accountIntoList(TDataSet &holder, const TDataSet &account, const QStringList &lowerExtra)
{
    // Written directly: it follows the account without counting as a change.
    SetFieldValueIfChanged(holder, u"object_name"_s, account.FieldByName(u"object_name"_s).Value());
    bool changed = setUnlessExcluded(
        holder, lowerExtra, u"tax_exempt_indicator"_s,
        textOf(account, u"tax_concession"_s) == u"Y"_s ? u"Yes"_s : u"No"_s);
    changed |= setUnlessExcluded(holder, lowerExtra, u"payment_from_nominee"_s,
                                 textOf(account, u"transfer_income"_s) == u"Y"_s ? u"Y"_s : u"N"_s);
    if (textOf(holder, u"account_type"_s) != u"03"_s)
        return changed;
    changed |= setUnlessExcluded(holder, lowerExtra, u"object_name"_s,
                                 account.FieldByName(u"object_name"_s).Value());
    const QString object = textOf(account, u"object_name"_s);
    if (textOf(holder, u"individual_or_entity"_s) != u"LEGL"_s || object.isEmpty() ||
        account.FindField(u"name"_s) == nullptr)
        return changed;
    const QString ownerName = textOf(account, u"name"_s);
    if (ownerName.endsWith(object))
        return changed;
    const QString name = QString(ownerName + u' ' + object);
    if (name.size() > 254) {
        MsgBox(u"Не произведено добавление к полю \"Полное наименование\" значения \"Название "
               "объекта доверительного управления\"  из - за превышения длины итоговой строки 254 "
               "символа"_s,
               nullptr, MB_ICONWARNING);
        return changed;
    }
    return setUnlessExcluded(holder, lowerExtra, u"name"_s, name) || changed;
}

// The shareholder's account data into the directory's account row. The trust object's name
// follows for a trust-management account: the never-copied list keeps object_name out of the
// like-named copy only.
bool accountIntoDirectory(TDataSet &account, const TDataSet &holder, const QStringList &lowerExtra)
{
    bool changed = false;
    if (!excluded(lowerExtra, u"payment_from_nominee"_s))
        changed |= SetFieldValueIfChanged(
            account, u"transfer_income"_s,
            textOf(holder, u"payment_from_nominee"_s) == u"Y"_s ? u"Y"_s : u"N"_s);
    if (!excluded(lowerExtra, u"tax_exempt_indicator"_s))
        changed |= SetFieldValueIfChanged(
            account, u"tax_concession"_s,
            textOf(holder, u"tax_exempt_indicator"_s) == u"Yes"_s ? u"Y"_s : u"N"_s);
    if (!excluded(lowerExtra, u"object_name"_s) && textOf(account, u"account_type"_s) == u"03"_s)
        changed |= SetFieldValueIfChanged(account, u"object_name"_s,
                                          holder.FieldByName(u"object_name"_s).Value());
    return changed;
}

// A legal entity paid on a trust-management account names the trust object in the payee, once:
// a payee name that ends with it already (the list put it into the directory, whence it came
// back) stays as it is, as the full name does. A name that would not fit the payee's column
// stays too, and the user is told.
bool bankIntoShareholder(TDataSet &holder, const QStringList &lowerExtra)
{
    const QString object = textOf(holder, u"object_name"_s);
    if (textOf(holder, u"account_type"_s) != u"03"_s ||
        textOf(holder, u"individual_or_entity"_s) != u"LEGL"_s ||
        textOf(holder, u"inn"_s) != textOf(holder, u"pay_inn"_s) || object.isEmpty() ||
        excluded(lowerExtra, u"pay_name"_s))
        return false;
    const QString payee = textOf(holder, u"pay_name"_s);
    if (payee.endsWith(object))
        return false;
    const QString named = payee + u' ' + object;
    if (named.size() > kPayeeNameChars) {
        MsgBox(u"Не произведено добавление к полю \"Получатель\" значения \"Название объекта "
               "доверительного управления\" для владельца %1 из - за превышения длины итоговой "
               "строки %2 символов"_s.arg(textOf(holder, u"sh_dtl_code"_s))
                   .arg(kPayeeNameChars),
               nullptr, MB_ICONWARNING);
        return false;
    }
    return SetFieldValueIfChanged(holder, u"pay_name"_s, named);
}

struct TCopyPlan
{
    QStringList Map;
    QStringList Exclusions; // lower case
    QStringList Extra;      // the caller's, lower case
};

TCopyPlan planOf(int tableKind, const TDataSet &listSide, const QStringList &extraExclusions)
{
    const TOwnerKindInfo &kind = ownerKinds()[size_t(tableKind)];
    TCopyPlan plan;
    plan.Map = kind.Map;
    plan.Exclusions = kind.NeverCopied;
    if (tableKind == otkBankProps && listSide.FindField(u"bank_prop_id"_s) == nullptr) {
        plan.Map = kShareholderBankMap;
        plan.Exclusions = kShareholderBankNeverCopied;
    }
    for (const QString &name : extraExclusions)
        plan.Extra << name.toLower();
    plan.Exclusions << plan.Extra;
    return plan;
}

// The field pairs of the copies, made once per direction, plan and pair of datasets and used
// again while they still fit (TMappedRecordCopy::Fits): a fill or a put copies between the
// same few datasets for every shareholder, and pairing a hundred fields by name costs more
// than copying them. The thread's own datasets; the last few kept, the oldest dropped.
class TCopyPairs final
{
public:
    // Into the list the list field takes the directory field: the map's right side is read.
    std::shared_ptr<const TMappedRecordCopy> Of(TDataSet &target, TDataSet &source,
                                                const TCopyPlan &plan, bool intoList)
    {
        for (const TEntry &entry : m_entries) {
            if (entry.IntoList == intoList && entry.Map == plan.Map &&
                entry.Exclusions == plan.Exclusions && entry.Pairs->Fits(target, source))
                return entry.Pairs;
        }
        if (m_entries.size() == kKept)
            m_entries.erase(m_entries.begin());
        m_entries.push_back({intoList, plan.Map, plan.Exclusions,
                             std::make_shared<const TMappedRecordCopy>(
                                 target, source, plan.Map, plan.Exclusions, intoList)});
        return m_entries.back().Pairs;
    }

private:
    static constexpr size_t kKept = 16;
    struct TEntry
    {
        bool IntoList;
        QStringList Map;
        QStringList Exclusions;
        std::shared_ptr<const TMappedRecordCopy> Pairs;
    };
    std::vector<TEntry> m_entries;
};

std::shared_ptr<const TMappedRecordCopy> fieldsOf(TDataSet &target, TDataSet &source,
                                                  const TCopyPlan &plan, bool intoList)
{
    thread_local TCopyPairs pairs;
    return pairs.Of(target, source, plan, intoList);
}

bool copyRecord(int tableKind, TDataSet &target, TDataSet &source, const TMappedRecordCopy &fields,
                const TCopyPlan &plan, bool intoList, bool withSteps)
{
    bool changed = fields.Copy(false);
    if (!withSteps)
        return changed;
    if (tableKind == otkAccount)
        changed = (intoList ? accountIntoList(target, source, plan.Extra)
                            : accountIntoDirectory(target, source, plan.Extra)) ||
                  changed;
    if (tableKind == otkBankProps && intoList && target.FindField(u"bank_prop_id"_s) == nullptr)
        changed = bankIntoShareholder(target, plan.Extra) || changed;
    return changed;
}

} // namespace

bool CopyRecordDictToOrder(int tableKind, TDataSet &target, TDataSet &source,
                           const QStringList &extraExclusions, int parentId, bool allRows,
                           bool intoList)
{
    if (tableKind < 0 || tableKind >= int(ownerKinds().size()))
        AbortWithMessage(u"Указан неизвестный TableKind в _CopyRecordDictToOrder"_s);
    TDataSet &listSide = intoList ? target : source;
    const TCopyPlan plan = planOf(tableKind, listSide, extraExclusions);
    if (!allRows)
        return copyRecord(tableKind, target, source, *fieldsOf(target, source, plan, intoList),
                          plan, intoList, true);

    const TOwnerKindInfo &kind = ownerKinds()[size_t(tableKind)];
    // A repeated transfer of unchanged rows writes nothing: two empty tables among them.
    const bool sameCount = target.RecordCount() == source.RecordCount();
    if (sameCount && target.RecordCount() == 0)
        return false;
    // Looked up before anything changes (a field a map line names that is missing stops the
    // copy here); both datasets keep their fields through the walk.
    const std::shared_ptr<const TMappedRecordCopy> fields =
        fieldsOf(target, source, plan, intoList);
    if (sameCount && CompareDataSets(target, source, *fields))
        return false;
    const QString key = intoList ? kind.ListKey : kind.DirectoryKey;
    const QString parentField = intoList ? u"ol_shareholder_id"_s : u"owner_list_id"_s;
    const bool bankRows = tableKind == otkBankProps && target.FindField(u"bank_prop_id"_s);
    ClearDataSet(target);
    for (source.First(); !source.Eof(); source.Next()) {
        target.Append();
        target.FieldByName(key).SetValue(DocCounters().NextId(key));
        copyRecord(tableKind, target, source, *fields, plan, intoList, false);
        if (kind.PersonRows || bankRows) {
            target.FieldByName(u"person_type"_s).SetValue(intoList ? u"O2"_s : u"DO"_s);
            target.FieldByName(parentField).SetValue(parentId);
        }
        if (bankRows && target.FindField(u"prop_curr"_s))
            target.FieldByName(u"prop_curr"_s).SetValue(u"C"_s);
        target.Post();
    }
    return true;
}

bool CopyOwnerRecordToList(int tableKind, TDataSet &listTarget, TDataSet &directorySource,
                           const QStringList &extraExclusions)
{
    return CopyRecordDictToOrder(tableKind, listTarget, directorySource, extraExclusions, 0,
                                 false, true);
}

bool CopyOwnerRecordToDirectory(int tableKind, TDataSet &directoryTarget, TDataSet &listSource,
                                const QStringList &extraExclusions)
{
    return CopyRecordDictToOrder(tableKind, directoryTarget, listSource, extraExclusions, 0,
                                 false, false);
}

bool CopyOwnerRowsToList(int tableKind, TDataSet &listTarget, TDataSet &directorySource,
                         const QStringList &extraExclusions, int parentId)
{
    return CopyRecordDictToOrder(tableKind, listTarget, directorySource, extraExclusions,
                                 parentId, true, true);
}

bool CopyOwnerRowsToDirectory(int tableKind, TDataSet &directoryTarget, TDataSet &listSource,
                              const QStringList &extraExclusions, int parentId)
{
    return CopyRecordDictToOrder(tableKind, directoryTarget, listSource, extraExclusions,
                                 parentId, true, false);
}

bool ClearShareholderBankProps(TDataSet &shareholder)
{
    bool changed = false;
    for (const QString &field :
         {u"pay_name"_s, u"pay_inn"_s, u"pay_add_info"_s, u"bank_name"_s, u"bank_city"_s,
          u"ruic"_s, u"bank_corr_code"_s, u"pay_account_code"_s, u"authorization_info"_s})
        changed |= SetFieldValueIfChanged(shareholder, field, QString());
    return changed;
}

TMultiLock &GetDirectoryLock()
{
    // Never destroyed: a lock still held at exit is freed with the workstation's other rows
    // (ReleaseAllLocks), not by a destructor running after the connections are gone.
    static TMultiLock *const lock = new TMultiLock;
    return *lock;
}

// ---------------------------------------------------------------------------------------------
// Writing the list's owners into the directory

namespace {

// The right to edit directories and the "DICT_EDIT" lock, held for one write.
class TDirectoryWriteGuard final
{
public:
    TDirectoryWriteGuard()
    {
        if (!UserHasPermission(u"EDITDIRECTORY"_s))
            throw Exception(u"Нет прав на редактирование справочников"_s);
        m_held = GetDirectoryLock().Lock(TLockType::DICT_EDIT, {});
    }
    ~TDirectoryWriteGuard()
    {
        if (m_held)
            GetDirectoryLock().Unlock();
    }
    Q_DISABLE_COPY_MOVE(TDirectoryWriteGuard)

    bool Held() const { return m_held; }

private:
    bool m_held = false;
};

void postIfEditing(TDataSet &set)
{
    if (set.State() == TDataSetState::Edit || set.State() == TDataSetState::Insert)
        set.Post();
}

// The owner's requisites of the list's kind (and currency) that serve the shareholder's account;
// false when there are none.
bool findBankProp(TDBOwnerList &owners, TBankPropType type, const QString &currency,
                  const QString &accountType, const QString &accountCode)
{
    TQVTADOQuery &props = owners.GetDataSet(TDBOwnerList::dsBankProps);
    TQVTADOQuery &accounts = owners.GetDataSet(TDBOwnerList::dsBankPropAccounts);
    for (props.First(); !props.Eof(); props.Next()) {
        const QString code = props.GetStr(u"bank_prop_type"_s);
        if ((code.isEmpty() ? u"R"_s : code) != BankPropTypeToStr(type))
            continue;
        if (type == TBankPropType::Currency && props.GetStr(u"currency_c"_s) != currency)
            continue;
        for (accounts.First(); !accounts.Eof(); accounts.Next())
            if (accounts.GetStr(u"account_type"_s) == accountType &&
                accounts.GetStr(u"account_code"_s) == accountCode)
                return true;
    }
    return false;
}

// The characters a text keeps in its column: the server drops the blanks that end it.
qsizetype storedLength(const QString &text)
{
    qsizetype length = text.size();
    while (length > 0 && text.at(length - 1) == u' ')
        --length;
    return length;
}

// A payee name longer than the directory's column stays out of the copy (the directory keeps
// its own), and the owner goes into notCarried: the put writes everything else.
void leaveOutLongPayeeName(const TDataSet &props, const TDataSet &source, const TDataSet &holder,
                           QStringList &exclusions, QStringList &notCarried)
{
    const int width = props.FieldByName(u"pay_name"_s).Size();
    const TField *payee = source.FindField(u"pay_name"_s);
    if (width <= 0 || !payee || storedLength(payee->AsString()) <= width)
        return;
    exclusions << u"pay_name"_s;
    notCarried << holder.FieldByName(u"sh_dtl_code"_s).AsString().trimmed();
}

// What a put says of the payee names it left out; nothing when it left none.
void tellPayeeNamesNotCarried(const QStringList &owners)
{
    if (owners.isEmpty())
        return;
    ShowWarning(u"Наименование получателя дохода не перенесено в Справочник: оно длиннее %1 "
                "символов. Сократите его у владельцев: %2"_s.arg(kPayeeNameChars)
                    .arg(owners.join(u", "_s)));
}

// payeeNotCarried: the owners whose payee name was too long for the directory.
void putOwner(TDBOrder62 &order, TDBOwnerList &owners, QStringList &payeeNotCarried)
{
    TDataSet &holder = order.GetDataSet(TDBOrder62::dsShareholders);
    postIfEditing(holder);
    TQVTADOQuery &owner = owners.Owners();
    const QString code = holder.FieldByName(u"sh_dtl_code"_s).AsString();
    QStringList exclusions = order.GetFormatRules().GetNotUsedFieldsOfShareholder(holder);
    QStringList ownerExclusions = exclusions;
    if (owners.FindOwner(code)) {
        owner.Edit();
        // Found by its code trimmed and in any case: the directory keeps the code as it is.
        ownerExclusions << u"sh_dtl_code"_s;
    } else {
        owner.Append();
        owner.FieldByName(u"owner_list_id"_s).SetValue(DocCounters().NextId(u"owner_list_id"_s));
        owner.FieldByName(u"person_code"_s).SetValue(code);
    }
    CopyOwnerRecordToDirectory(otkOwner, owner, holder, ownerExclusions);
    postIfEditing(owner);
    const int ownerId = owner.FieldByName(u"owner_list_id"_s).AsInteger();
    CopyOwnerRowsToDirectory(otkRegDocs, owners.GetDataSet(TDBOwnerList::dsRegDocs),
                             order.GetDataSet(TDBOrder62::dsRegDocs), {}, ownerId);
    CopyOwnerRowsToDirectory(otkPhones, owners.GetDataSet(TDBOwnerList::dsPhones),
                             order.GetDataSet(TDBOrder62::dsPhones), {}, ownerId);
    CopyOwnerRowsToDirectory(otkCodes, owners.GetDataSet(TDBOwnerList::dsCodes),
                             order.GetDataSet(TDBOrder62::dsCodes), {}, ownerId);

    const QString accountType = holder.FieldByName(u"account_type"_s).AsString();
    const QString accountCode = holder.FieldByName(u"account_code"_s).AsString();
    TQVTADOQuery &account = owners.GetDataSet(TDBOwnerList::dsAccounts);
    if (!owners.FindAccount(accountType, accountCode)) {
        account.Append();
        account.FieldByName(u"owner_account_id"_s)
            .SetValue(DocCounters().NextId(u"owner_account_id"_s));
    }
    CopyOwnerRecordToDirectory(otkAccount, account, holder, exclusions);
    postIfEditing(account);
    CopyOwnerRowsToDirectory(otkTaxExemptions, owners.GetDataSet(TDBOwnerList::dsTaxExemptions),
                             order.GetDataSet(TDBOrder62::dsTaxExempts), {},
                             account.FieldByName(u"owner_account_id"_s).AsInteger());

    const TBankPropType type = order.GetBankPropType();
    TDataSet &listProps = order.GetDataSet(TDBOrder62::dsBankProps);
    const bool carried = type == TBankPropType::Currency
                             ? !listProps.IsEmpty()
                             : !holder.FieldByName(u"pay_account_code"_s).AsString().trimmed().isEmpty();
    if (!carried)
        return;
    const QString currency = order.GetOrderCurrencyCode();
    TQVTADOQuery &props = owners.GetDataSet(TDBOwnerList::dsBankProps);
    if (!findBankProp(owners, type, currency, accountType, accountCode)) {
        props.Append();
        props.FieldByName(u"bank_prop_id"_s).SetValue(DocCounters().NextId(u"bank_prop_id"_s));
        props.FieldByName(u"bank_prop_type"_s).SetValue(BankPropTypeToStr(type));
        props.Post();
        TQVTADOQuery &accounts = owners.GetDataSet(TDBOwnerList::dsBankPropAccounts);
        accounts.Append();
        accounts.FieldByName(u"bank_prop_acc_id"_s)
            .SetValue(DocCounters().NextId(u"bank_prop_acc_id"_s));
        accounts.FieldByName(u"account_type"_s).SetValue(accountType);
        accounts.FieldByName(u"account_code"_s).SetValue(accountCode);
        accounts.Post();
    }
    exclusions << u"bank_prop_id"_s;
    leaveOutLongPayeeName(props, type == TBankPropType::Currency ? listProps : holder, holder,
                          exclusions, payeeNotCarried);
    if (type == TBankPropType::Currency) {
        CopyOwnerRecordToDirectory(otkBankProps, props, listProps, exclusions);
        SetFieldValueIfChanged(props, u"authorization_info"_s,
                               holder.FieldByName(u"authorization_info"_s).Value());
    } else {
        CopyOwnerRecordToDirectory(otkBankProps, props, holder, exclusions);
    }
    postIfEditing(props);
}

} // namespace

namespace {

bool putCurrentOwner(TDBOrder62 &order, TDBOwnerList &owners, QStringList &payeeNotCarried)
{
    const TDirectoryWriteGuard guard;
    if (!guard.Held())
        return false;
    try {
        putOwner(order, owners, payeeNotCarried);
        owners.ApplyUpdates();
        // Written: no longer waiting to be written back (a failure keeps the mark).
        order.ManualEdit().UnmarkCurrent();
    } catch (...) {
        // The directory's object keeps nothing of a half-copied owner.
        owners.CancelUpdates();
        throw;
    }
    return true;
}

} // namespace

bool PutOwnerToDirectory(TDBOrder62 &order, TDBOwnerList &owners)
{
    // Said once the lock is given back.
    QStringList payeeNotCarried;
    if (!putCurrentOwner(order, owners, payeeNotCarried))
        return false;
    tellPayeeNamesNotCarried(payeeNotCarried);
    return true;
}

namespace {

// Hides the progress window on every way out.
struct TProgressShown
{
    TProgressShown() { ShowProgressWindow(1, {}); }
    ~TProgressShown() { HideProgressWindow(); }
    Q_DISABLE_COPY_MOVE(TProgressShown)
};

bool isNewShareholder(const TDataSet &holders)
{
    return holders.FieldByName(u"shareholder_category"_s).AsString() == u"ADD"_s;
}

bool isListOf(const TDataSet &lists, const QStringList &categories)
{
    return categories.isEmpty() ||
           categories.contains(lists.FieldByName(u"register_list_category"_s).AsString());
}

// The new shareholders of the lists of categories; moves the lists' cursor.
qsizetype newShareholderCount(TDataSet &lists, TDataSet &holders, const QStringList &categories)
{
    qsizetype count = 0;
    for (lists.First(); !lists.Eof(); lists.Next()) {
        if (!isListOf(lists, categories))
            continue;
        for (holders.First(); !holders.Eof(); holders.Next())
            count += isNewShareholder(holders) ? 1 : 0;
    }
    return count;
}

// Calls visit on every new ("ADD") shareholder of the register lists whose category is among
// categories (every list when empty), framed by block reading, the progress showing the rows
// done (every shareholder row when countAll, else the new ones) over all shareholder rows.
// The counters of idsPerShareholder (about one new row per shareholder visited) draw their
// ids for the whole walk at once, the others in two draws: each draw is a transaction of its
// own with a disk sync, and blocks doubling from a small one would take hundreds of them.
void forEveryNewShareholder(TDBOrder62 &order, const QStringList &categories, bool countAll,
                            const QStringList &idsPerShareholder,
                            const std::function<void()> &visit)
{
    TIdBlockScope ids; // outside the order's own block scope, which then nests in it
    order.BeginBlockRead();
    try {
        TDataSet &lists = order.GetDataSet(TDBOrder62::dsRegisterLists);
        TDataSet &holders = order.GetDataSet(TDBOrder62::dsShareholders);
        int total = 0;
        for (lists.First(); !lists.Eof(); lists.Next())
            total += holders.RecordCount();
        ids.ExpectIds(newShareholderCount(lists, holders, categories), idsPerShareholder);
        int done = 0;
        for (lists.First(); !lists.Eof(); lists.Next()) {
            if (!isListOf(lists, categories))
                continue;
            for (holders.First(); !holders.Eof(); holders.Next()) {
                const bool isNew = isNewShareholder(holders);
                if (countAll || isNew)
                    ++done;
                if (!isNew)
                    continue;
                ShowProgressWindow(int(std::ceil(done * 100.0 / std::max(total, 1))), {});
                visit();
            }
        }
    } catch (...) {
        order.EndBlockRead();
        throw;
    }
    order.EndBlockRead();
}

} // namespace

namespace {

bool putNewOwners(TDBOrder62 &order, QStringList &payeeNotCarried)
{
    const TDirectoryWriteGuard guard;
    if (!guard.Held())
        return false;
    const TProgressShown progress;
    TDBOwnerList owners;
    ShowProgressWindow(3, {});
    QStringList written;
    const TDataSet &holders = order.GetDataSet(TDBOrder62::dsShareholders);
    // Every new owner takes an owner key, an account and, with requisites, their two keys.
    const QStringList idsPerOwner{u"owner_list_id"_s, u"owner_account_id"_s, u"bank_prop_id"_s,
                                  u"bank_prop_acc_id"_s};
    forEveryNewShareholder(order, {u"ADD"_s, u"REP"_s}, true, idsPerOwner, [&] {
        putOwner(order, owners, payeeNotCarried);
        written << holders.FieldByName(u"ol_shareholder_id"_s).AsString();
    });
    // Once, in one transaction: an error leaves the directory as it was.
    owners.ApplyUpdates();
    for (const QString &id : std::as_const(written))
        order.ManualEdit().Unmark(id);
    return true;
}

} // namespace

bool PutOwnersToDirectory(TDBOrder62 &order)
{
    // Said once the progress window is gone and the lock given back.
    QStringList payeeNotCarried;
    if (!putNewOwners(order, payeeNotCarried))
        return false;
    tellPayeeNamesNotCarried(payeeNotCarried);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Refreshing the list's owners from the directory

void RefreshOwnerFromDirectory(TDBOrder62 &order, TRefreshReport &report)
{
    const TDBOrder62::TRefreshResult result = order.RefreshShareholderFromDirectory(
        order.GetDataSet(TDBOrder62::dsShareholders).FieldByName(u"sh_dtl_code"_s).AsString());
    const TDataSet &holder = order.GetDataSet(TDBOrder62::dsShareholders);
    const QString line = holder.FieldByName(u"sh_dtl_code"_s).AsString() + u' ' +
                         holder.FieldByName(u"short_name"_s).AsString();
    const QString withAccount =
        line + u" счет № "_s + holder.FieldByName(u"account_code"_s).AsString();
    if (!result.ClientFound)
        report.NotFound << withAccount;
    else if (!result.AccountFound)
        report.NoAccount << withAccount;
    else if (result.Changed)
        report.Updated << line;
    else
        report.Same << withAccount;
}

TRefreshReport RefreshOwnersFromDirectory(TDBOrder62 &order)
{
    TRefreshReport report;
    {
        const TProgressShown progress;
        forEveryNewShareholder(order, {}, false, {},
                               [&] { RefreshOwnerFromDirectory(order, report); });
    }
    ShowRefreshReport(report);
    return report;
}

void ShowRefreshReport(const TRefreshReport &report)
{
    ClearLogViewer();
    for (const auto &[lines, heading] :
         {std::pair{&report.Updated,
                    u"Обновлены данные по следующим клиентам из Справочника: "_s},
          std::pair{&report.NotFound,
                    u"[Предупреждение]НЕ обновлены данные по следующим клиентам по причине "
                    "отсутствия клиента в справочнике: "_s},
          std::pair{&report.NoAccount,
                    u"[Предупреждение]НЕ обновлены данные по СЧЕТАМ следующих клиентов по причине "
                    "отсутствия счета клиента в справочнике: "_s},
          std::pair{&report.Same,
                    u"Данные по следующим владельцам не были обновлены из Справочника, т.к. они "
                    "совпадают с данными в Справочнике: "_s}}) {
        if (lines->isEmpty())
            continue;
        ShowLogLine(heading);
        for (const QString &line : *lines)
            ShowLogLine(line);
    }
}

} // namespace tarn
