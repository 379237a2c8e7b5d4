// Filling an owner list from the owner directory and from its corporate action: questionnaires,
// accounts and requisites of shareholders, rests of the securities, the payer's INN and the
// register of hand-edited shareholders.

#include "order62_model.h"
#include "order62_values.h"

#include <ownerlists/copy/owner_copy.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/lookups/corp_action_lookups.h>

#include <documents/lookups/reference_lookups.h>
#include <documents/manager/doc_numbers.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_locale.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/dm/record_copy.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/log_viewer.h>
#include <platform/core/exceptions.h>

#include <QHash>
#include <QSet>

#include <array>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Insert counts as well as Edit: a row just appended is posted by fillPost in the same way as a
// changed one.
bool fillEditing(const TDataSet &set)
{
    return set.State() == TDataSetState::Edit || set.State() == TDataSetState::Insert;
}

void fillPost(TDataSet &set)
{
    if (fillEditing(set))
        set.Post();
}

// A directory read: on the query the thread's kept statements keep for sql when a scope is
// current (a block read, see BeginBlockRead: a read repeated for every shareholder is prepared
// once), else on slot. A kept query is opened again by the next read of the same text; the
// reads below nest only with the same values (an owner's row inside its refresh).
TQVTQuery &openRead(TQuerySlot &slot, const QString &sql, const QVariantMap &args)
{
    // A kept query belongs to the scope, not to slot, which stays unused then. The reference
    // returned is good for as long as its owner lives: the scope here, the caller's slot
    // otherwise.
    TKeptStatementsScope *kept = TKeptStatementsScope::Current();
    if (!kept)
        return slot.Open(sql, args);
    TQVTQuery &query = kept->Query(sql);
    // An earlier reader of the same text may have left a filter on the kept query; it would hide
    // rows from this read.
    query.SetFiltered(false);
    query.SQLFiltered = false;
    // Parameters are set before opening, since the query runs with the values it has at that
    // moment.
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        query.SetParam(it.key(), it.value());
    query.Open();
    return query;
}

// The directory reads of one step of a block read, on the file database: one read transaction
// for all of them instead of a lock taken and dropped by every statement. End() comes before
// the step copies anything, since a copy draws ids, and a draw on the counters' connection
// would wait for this lock to go. Elsewhere (the server, a single read, a caller's
// transaction already holding the lock) it does nothing.
class TDirectoryReads final
{
public:
    explicit TDirectoryReads(bool blockRead)
    {
        // Depth 0 means that no transaction is open on the thread's connection yet; inside a
        // caller's transaction the reads simply join it.
        if (blockRead && CurrentDBKind() == TDBKind::SQLite && GetTarnTransaction().Depth() == 0)
            m_transaction.emplace();
    }
    Q_DISABLE_COPY_MOVE(TDirectoryReads)

    void End()
    {
        // Commit comes before reset, because destroying a scope that was not committed rolls it
        // back. With no transaction begun both steps do nothing, so callers need not ask.
        if (m_transaction)
            m_transaction->Commit();
        m_transaction.reset();
    }

private:
    // Left without End (a failed read): rolled back, which a read transaction shrugs off.
    std::optional<TTransactionScope> m_transaction;
};

// The owner's row of the directory by its code (bound; the code comes from imported files).
TQVTQuery &openOwner(TQuerySlot &slot, const QString &personCode)
{
    return openRead(slot, u"select * from rd_owner_list where person_code = :code"_s,
                    {{u"code"_s, personCode}});
}

// Reads a field of any visible row by its number without moving the cursor, which lets the walks
// below collect values while the details stay where they are. Rows count from 0 here, while
// SetRecNo counts from 1.
QVariant fillRowValue(TDataSet &set, int row, const QString &field)
{
    return set.RowValue(row, set.FieldByName(field).Index());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// From the owner directory

void TDBOrder62::CopyAddInfoFromDirectory(const QString &personCode, bool &notUsed)
{
    // Set before the first return, so that a code missing from the directory leaves the caller
    // with false and not with an older value.
    notUsed = false;
    TQuerySlot slot;
    TQVTQuery &owner = openOwner(slot, personCode);
    if (owner.IsEmpty())
        return;
    TDataSet &holder = GetDataSet(dsShareholders);
    // The format rules may exclude the field for this kind of owner. Then the shareholder's own
    // text is emptied and the caller is told through notUsed, instead of taking the directory's
    // text.
    if (GetFormatRules().GetNotUsedFieldsOfOwner(owner).contains(u"add_info"_s, Qt::CaseInsensitive)) {
        notUsed = true;
        SetFieldValueIfChanged(holder, u"add_info"_s, QVariant());
        return;
    }
    // The shareholder row is not posted here: if the value differed, it stays in edit state for
    // the caller to post.
    SetFieldValueIfChanged(holder, u"add_info"_s, owner.FieldByName(u"add_info"_s).Value());
}

// Copies the owner's own fields and its documents, phones and codes into the current shareholder.
// True means that something differed and was written; false covers a blank code, an unknown owner
// and an owner whose data is the same already, so a caller who must tell these apart looks the
// owner up itself, as RefreshShareholderFromDirectory does.
bool TDBOrder62::CopyAnketFromDirectory(const QString &personCode)
{
    if (personCode.trimmed().isEmpty())
        return false;
    // Ties a kind of row to the dataset that takes it, the directory table it comes from and the
    // key that orders it. The order is fixed so that repeated copies meet the rows in the same
    // sequence.
    struct TRowKind
    {
        int Kind, Index;
        QString Table, Order;
    };
    const TRowKind rowKinds[] = {{otkRegDocs, dsRegDocs, u"person_reg_docs"_s, u"person_reg_doc_id"_s},
                                 {otkPhones, dsPhones, u"phones"_s, u"phone_id"_s},
                                 {otkCodes, dsCodes, u"ol_codes"_s, u"ol_codes_id"_s}};
    // Opened before the first read, so that the owner and its three row sets are read under one
    // lock during a block read.
    TDirectoryReads reads(m_blockRead > 0);
    TQuerySlot slot;
    TQVTQuery &owner = openOwner(slot, personCode);
    if (owner.IsEmpty())
        return false;
    // Taken as a number now, because the three reads below are bound to it and need the same
    // owner.
    const int ownerId = owner.FieldByName(u"owner_list_id"_s).AsInteger();
    // Every read first, then the copies (see TDirectoryReads).
    std::array<TQuerySlot, 3> rowSlots;
    std::array<TQVTQuery *, 3> rows{};
    // The table name makes three different texts, so under a kept scope these are three separate
    // queries and opening one does not replace the rows of another. Outside a scope each has a
    // slot of its own for the same reason.
    for (size_t i = 0; i < rows.size(); ++i) {
        // The table and key are constants above.
        rows[i] = &openRead(rowSlots[i],
                            u"select * from "_s + rowKinds[i].Table +
                                u" where person_type = 'DO' and person_id = :owner order by "_s +
                                rowKinds[i].Order,
                            {{u"owner"_s, ownerId}});
    }
    // The copies below may add rows and draw ids for them, so the lock has to be gone by this
    // point.
    reads.End();

    TDataSet &holder = GetDataSet(dsShareholders);
    // The list serves twice: the copy gets it as the fields to leave out, and the loop below
    // empties the same fields in the shareholder, so that values from an earlier filling do not
    // survive there.
    const QStringList notUsed = GetFormatRules().GetNotUsedFieldsOfOwner(owner);
    // Put into edit state by the first field that differs: an unchanged owner posts nothing.
    bool changed = CopyOwnerRecordToList(otkOwner, holder, owner, notUsed);
    for (const QString &field : notUsed)
        if (holder.FindField(field))
            changed |= SetFieldValueIfChanged(holder, field, QVariant());
    // The shareholder is posted before its documents, phones and codes are touched, so those are
    // written under a settled row.
    fillPost(holder);

    // The id of the shareholder in the list, not the owner's id in the directory: the copied rows
    // are attached to it.
    const int holderId = holder.FieldByName(u"ol_shareholder_id"_s).AsInteger();
    for (size_t i = 0; i < rows.size(); ++i)
        changed |= CopyOwnerRowsToList(rowKinds[i].Kind, GetDataSet(rowKinds[i].Index), *rows[i],
                                       {}, holderId);
    return changed;
}

// Copies one directory account and its tax exemptions into the current shareholder. The
// shareholder row may be left in edit state; RefreshShareholderFromDirectory posts it afterwards.
// False means a blank argument, no such owner or account, or nothing that differed.
bool TDBOrder62::CopyAccountFromDirectory(const QString &personCode, const QString &accountType,
                                          const QString &accountCode)
{
    // An account is found by owner, type and code together, so a blank among them ends the search
    // before the directory is read.
    if (personCode.trimmed().isEmpty() || accountType.trimmed().isEmpty() ||
        accountCode.trimmed().isEmpty())
        return false;
    TDirectoryReads reads(m_blockRead > 0);
    TQuerySlot slot;
    TQVTQuery &owner = openOwner(slot, personCode);
    if (owner.IsEmpty())
        return false;
    TQuerySlot accountSlot;
    // The owner's name is added to the account's columns as name, so that the copy can take it
    // from the same record as the account.
    TQVTQuery &account = openRead(
        accountSlot,
        u"select a.*, (select o.name from rd_owner_list o where o.owner_list_id = a.owner_list_id) "
        "as name from rd_owner_account a where a.owner_list_id = :owner and a.account_type = "
        ":type and a.account_code = :code"_s,
        {{u"owner"_s, owner.FieldByName(u"owner_list_id"_s).AsInteger()},
         {u"type"_s, accountType},
         {u"code"_s, accountCode}});
    if (account.IsEmpty())
        return false;
    TQuerySlot exemptionSlot;
    // Read while the transaction is still open, although the rows are copied last: reading after
    // End would take and drop the lock once more.
    TQVTQuery &exemptions =
        openRead(exemptionSlot,
                 u"select * from rd_tax_exemption where owner_account_id = :account "
                 "order by tax_exemption_id"_s,
                 {{u"account"_s, account.FieldByName(u"owner_account_id"_s).AsInteger()}});
    reads.End();

    TDataSet &holder = GetDataSet(dsShareholders);
    bool changed = CopyOwnerRecordToList(otkAccount, holder, account,
                                         GetFormatRules().GetNotUsedFieldsOfOwner(owner));
    // Runs even when the account's own fields were equal, because the exemptions can differ by
    // themselves; |= keeps an earlier true.
    changed |= CopyOwnerRowsToList(otkTaxExemptions, GetDataSet(dsTaxExempts), exemptions, {},
                                   holder.FieldByName(u"ol_shareholder_id"_s).AsInteger());
    return changed;
}

// Fills the payment requisites from the directory. For the currency kind they go into a new row of
// dsBankProps, for another kind into fields of the shareholder row itself, and this split decides
// each step below. The shareholder is posted at the end in both cases.
bool TDBOrder62::CopyBankPropsFromDirectory(const QString &personCode, const QString &accountType,
                                            const QString &currencyCode, TBankPropType propType,
                                            const QString &accountCode)
{
    if (personCode.trimmed().isEmpty() || accountType.trimmed().isEmpty() ||
        accountCode.trimmed().isEmpty())
        return false;
    const bool currency = propType == TBankPropType::Currency;
    // Holds the values used by both kinds. The currency is added further down together with its
    // condition, so that the text and its parameters stay in step.
    QVariantMap args{{u"code"_s, personCode},
                     {u"type"_s, accountType},
                     {u"account"_s, accountCode},
                     {u"kind"_s, BankPropTypeToStr(propType)}};
    QString sql =
        u"select ol.tax_category, ol.person_type, bp.* from (rd_owner_list ol inner join "
        "rd_bank_prop bp on ol.owner_list_id = bp.owner_list_id) inner join rd_bank_prop_acc bpa "
        "on bp.bank_prop_id = bpa.bank_prop_id where ol.person_code = :code and "
        "bpa.account_type = :type and bpa.account_code = :account and bp.bank_prop_type = :kind"_s;
    // Currency requisites are kept per currency, so the code narrows the search; for other kinds
    // currencyCode is ignored.
    if (currency) {
        sql += u" and bp.currency_c = :currency"_s;
        args.insert(u"currency"_s, currencyCode);
    }
    // Several requisites may fit one account. The query opens on its first row, so the one with
    // the lowest bank_prop_id is copied, and it is the same one each time.
    sql += u" order by bp.bank_prop_id"_s;
    TQuerySlot slot;
    TQVTQuery &source = openRead(slot, sql, args);

    TDataSet &holder = GetDataSet(dsShareholders);
    // Checked before the first change: without a shareholder row, or with a read-only one, the old
    // requisites must not be deleted.
    if (holder.IsEmpty() || holder.ReadOnly())
        return false;
    TDataSet &props = GetDataSet(dsBankProps);
    if (currency) {
        // Every requisites row of the shareholder goes: it has one of the list's kind.
        if (!props.IsEmpty())
            SetFieldValueIfChanged(holder, u"authorization_info"_s, QVariant());
        deleteAll(dsBankProps);
        props.Append();
        // The new row gets a key of its own from the counters, since the directory's bank_prop_id
        // numbers another table's rows.
        props.FieldByName(u"bank_prop_id"_s).SetValue(DocCounters().NextId(u"bank_prop_id"_s));
        props.FieldByName(u"person_type"_s).SetValue(u"O2"_s);
        props.FieldByName(u"prop_curr"_s).SetValue(u"C"_s);
    }
    bool changed = false;
    // With no match in the directory the account is still noted on the shareholder. The old
    // requisites do not stay: the currency kind keeps the new row with its key and marks alone,
    // another kind has the shareholder's fields cleared.
    if (source.IsEmpty()) {
        SetFieldValueIfChanged(holder, u"account_type"_s, accountType);
        SetFieldValueIfChanged(holder, u"account_code"_s, accountCode);
        if (!currency)
            changed = ClearShareholderBankProps(holder);
    } else {
        // The rules are asked with the owner's person type and tax category, which the query
        // selects beside the requisites for this purpose.
        QStringList notUsed = GetFormatRules().GetNotUsedFields(
            source.FieldByName(u"person_type"_s).AsString(),
            source.FieldByName(u"tax_category"_s).AsString());
        if (currency) {
            // The source record has columns of these names too. Without the exclusion the copy
            // would put the directory's key over the id just drawn and the owner's person type
            // over "O2".
            notUsed << u"bank_prop_id"_s << u"person_type"_s;
            changed = CopyOwnerRecordToList(otkBankProps, props, source, notUsed);
            changed |= SetFieldValueIfChanged(holder, u"authorization_info"_s,
                                              source.FieldByName(u"authorization_info"_s).Value());
        } else {
            changed = CopyOwnerRecordToList(otkBankProps, holder, source, notUsed);
        }
    }
    // The new requisites row first: it belongs to the shareholder row being posted.
    if (currency)
        fillPost(props);
    fillPost(holder);
    return changed;
}

// Refreshes the current shareholder from the directory in three steps: questionnaire, account,
// requisites. The result separates an unknown client, an unknown account and a real change, which
// the Copy methods' single bool cannot do. The caller passes the code and has the cursor on the
// right shareholder.
TDBOrder62::TRefreshResult TDBOrder62::RefreshShareholderFromDirectory(const QString &personCode)
{
    TRefreshResult result;
    TQuerySlot slot;
    TQVTQuery &owner = openOwner(slot, personCode);
    // Checked here because CopyAnketFromDirectory gives the same false for a missing owner as for
    // an unchanged one.
    if (owner.IsEmpty()) {
        result.ClientFound = false;
        return result;
    }
    const TDataSet &holder = GetDataSet(dsShareholders);
    const bool isChange = GetRegisterListCategory() == TRegisterListCategory::Chn;
    // In a list of changes a part is refreshed if its flag field holds "Y"; in a list of another
    // category every part is, whatever the flags say. So change_bank_prop = "N" holds the
    // requisites back in a CHN list and has no effect in an ADD list.
    const auto declared = [&](const QString &field) {
        return !isChange || holder.FieldByName(field).AsString().trimmed() == u"Y"_s;
    };
    if (declared(u"change_anket"_s))
        result.Changed = CopyAnketFromDirectory(personCode);
    // Kept as strings of their own, because the copies below write to the shareholder's fields,
    // account_type and account_code among them.
    const QString accountType = holder.FieldByName(u"account_type"_s).AsString().trimmed();
    const QString accountCode = holder.FieldByName(u"account_code"_s).AsString().trimmed();
    if (accountType.isEmpty() || accountCode.isEmpty())
        return result;
    // Counted apart from the copy: an account that exists but equals the shareholder's data has to
    // be reported as found, though CopyAccountFromDirectory returns false for it.
    const QVariant found = GetSQLValueFmt(
        u"select count(*) from rd_owner_account where owner_list_id = :owner and account_type = "
        ":type and account_code = :code"_s,
        {{u"owner"_s, owner.FieldByName(u"owner_list_id"_s).AsInteger()},
         {u"type"_s, accountType},
         {u"code"_s, accountCode}});
    if (found.toInt() <= 0)
        return result;
    result.AccountFound = true;
    if (declared(u"change_anket"_s) &&
        CopyAccountFromDirectory(personCode, accountType, accountCode))
        result.Changed = true;
    // Settles what the account copy left in edit before the requisites step, which deletes and
    // appends rows below the shareholder.
    fillPost(GetDataSet(dsShareholders));
    if (declared(u"change_bank_prop"_s) &&
        CopyBankPropsFromDirectory(personCode, accountType, GetOrderCurrencyCode(),
                                   GetBankPropType(), accountCode))
        result.Changed = true;
    return result;
}

// A form for callers that have no use for the result: an unknown client or account passes without
// a message, unlike in RefreshCurrentShareholder.
void RefreshShareholderByCode(TDBOrder62 &model, const QString &personCode)
{
    model.RefreshShareholderFromDirectory(personCode);
}

void TDBOrder62::RefreshCurrentShareholder()
{
    // During RefreshShareholders the log was cleared once for the whole run and collects the lines
    // of all shareholders.
    if (!m_refreshingMany)
        ClearLogViewer();
    const TDataSet &holder = GetDataSet(dsShareholders);
    const QString code = holder.FieldByName(u"sh_dtl_code"_s).AsString();
    const TRefreshResult result = RefreshShareholderFromDirectory(code);
    // -1 stands for a model without a document, which has no number to look up.
    const QString number = m_docId == -1 ? QString() : GetDocNum(m_docId);
    if (!result.ClientFound)
        ShowLogLine(u"[Ошибка] Поручение № "_s + number + u": Указанный в клиент "_s + code +
                    u" отсутствует в справочнике"_s);
    if (!result.AccountFound)
        ShowLogLine(u"[Ошибка] Поручение № "_s + number +
                    u": Указанный в поручении номер счета "_s +
                    holder.FieldByName(u"account_code"_s).AsString() + u" тип счета "_s +
                    holder.FieldByName(u"account_type"_s).AsString() + u" для клиента "_s + code +
                    u" отсутствует в справочнике"_s);
}

// Refreshes the shareholders whose code is among codes, in each register list of the document. A
// code present in several lists is refreshed in each of them. Both cursors return to their rows
// afterwards, also when a refresh throws.
void TDBOrder62::RefreshShareholders(const QStringList &codes)
{
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    // Pending edits are posted before the bookmarks are taken: the walk moves the cursors, and a
    // row still being inserted should have its final place first.
    PostDataSets(DataSets());
    // Empty when there is no row to come back to, so that restore does not ask for a bookmark that
    // was never taken.
    const std::optional<TBookmark> list =
        lists.IsEmpty() ? std::nullopt : std::optional(lists.GetBookmark());
    const std::optional<TBookmark> holder =
        holders.IsEmpty() ? std::nullopt : std::optional(holders.GetBookmark());
    // One log for the whole run: each shareholder's refresh would otherwise wipe the lines of
    // the ones before it.
    ClearLogViewer();
    // Set after the one clearing above and reset in restore, so that a later single refresh clears
    // the log again.
    m_refreshingMany = true;
    BeginBlockRead();
    // Used on both ways out, which keeps the block read's counter balanced. The list is restored
    // before the shareholder, because the visible shareholders are those of the current list and
    // the bookmark is looked for among them.
    const auto restore = [&] {
        m_refreshingMany = false;
        EndBlockRead();
        if (list)
            lists.GotoBookmark(*list);
        if (holder)
            holders.GotoBookmark(*holder);
    };
    try {
        // Moving to a list makes its shareholders the visible ones, so the inner walk starts again
        // with First for each list.
        for (lists.First(); !lists.Eof(); lists.Next())
            for (holders.First(); !holders.Eof(); holders.Next()) {
                const QString code = holders.FieldByName(u"sh_dtl_code"_s).AsString();
                for (const QString &wanted : codes)
                    if (wanted == code)
                        RefreshCurrentShareholder();
            }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Empties the current shareholder's fields that the format rules do not use for it. True means
// that at least one held a value; the row is then left in edit state for the caller to post.
bool ClearNotUsedShareholderFields(TDBOrder62 &model)
{
    TDataSet &holder = model.GetDataSet(TDBOrder62::dsShareholders);
    if (holder.IsEmpty())
        return false;
    bool changed = false;
    // The rules may name fields this dataset does not have, and those are passed over. A field
    // already null is skipped too, so a row with nothing to clear never enters edit state.
    for (const QString &field : model.GetFormatRules().GetNotUsedFieldsOfShareholder(holder))
        if (holder.FindField(field) && !holder.FieldByName(field).IsNull()) {
            EnsureEditState(holder);
            holder.FieldByName(field).Clear();
            changed = true;
        }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Rests from the corporate action

void TDBOrder62::BuildRestsFromCorpAction(const QString &depoAccountCode, bool clearBlocks)
{
    // Without a corporate action there is nothing to build from, and the present rests are left as
    // they are.
    if (!HasCorpAction())
        return;
    // A rest worked out but not yet written. The amounts are held as decimal texts, so they reach
    // the dataset without passing through a floating-point number.
    struct TNewRest
    {
        QString Code, Name, RegNo;
        QVariant Rest, Opened, Rested;
    };
    QList<TNewRest> made;
    {
        // What was disclosed already, per security: at most one type-5 row each.
        QHash<QString, TBcd> opened;
        TQuerySlot openSlot;
        TQVTQuery &open = openSlot.Open(
            u"select security_c, open_rest from ol_corp_action_rests where rest_type = '5' and "
            "depo_acc_c = :account and corp_action_id = :action"_s,
            {{u"account"_s, depoAccountCode}, {u"action"_s, m_corpActionId}});
        for (open.First(); !open.Eof(); open.Next()) {
            const QString code = open.GetStr(u"security_c"_s);
            // Thrown before the old rests are deleted: with two disclosed amounts for one security
            // it is not clear which to subtract, and the list stays unchanged.
            if (opened.contains(code))
                throw Exception(u"По бумаге %1 корпоративного действия несколько строк раскрытого "
                                "остатка по счету %2"_s.arg(code, depoAccountCode));
            opened.insert(code, o62::DecimalOf(open.FieldByName(u"open_rest"_s).Value()));
        }
        TQuerySlot restSlot;
        TQVTQuery &rests = restSlot.Open(
            u"select * from ol_corp_action_rests where depo_acc_c = :account and corp_action_id = "
            ":action and rest_type = '1' order by ol_carest_id"_s,
            {{u"account"_s, depoAccountCode}, {u"action"_s, m_corpActionId}});
        for (rests.First(); !rests.Eof(); rests.Next()) {
            const QString code = rests.GetStr(u"security_c"_s);
            const TBcd rest = o62::DecimalOf(rests.FieldByName(u"rest"_s).Value());
            const TBcd open = opened.value(code);
            // What is left to disclose is the rest less what was opened. With a rest of 100 and a
            // type-5 row of 30, the new row gets rest 100, opened 30 and rested 70. StoredTotal
            // gives no value when the difference does not fit the column, and the whole build
            // stops then.
            const std::optional<TBcd> rested = o62::StoredTotal(rest - open);
            if (!rested)
                throw Exception(u"Остаток по бумаге %1 (%2) не помещается в 32 знака с 14 знаками "
                                "после запятой"_s.arg(code, (rest - open).ToText()));
            made.append({code, rests.GetStr(u"short_name"_s), rests.GetStr(u"state_regi"_s),
                         rest.ToText(), open.ToText(), rested->ToText()});
        }
        // No rests are known for this account, so the securities come from the latest notice of
        // the corporate action, with zero amounts to be filled in later.
        if (made.isEmpty()) {
            TQuerySlot noticeSlot;
            TQVTQuery &notice = noticeSlot.Open(
                u"select * from ol_advice_secur where doc_id = :doc order by ol_secur_id"_s,
                {{u"doc"_s, GetLastAdviceDocID(m_corpActionDocId)}});
            for (notice.First(); !notice.Eof(); notice.Next())
                made.append({notice.GetStr(u"security_c"_s), notice.GetStr(u"short_name"_s),
                             notice.GetStr(u"state_regi"_s), u"0"_s, u"0"_s, u"0"_s});
        }
    }
    // Everything was read and worked out: from here on only rows change.
    deleteAll(dsRests);
    TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    for (const TNewRest &rest : made) {
        rests.Append();
        rests.FieldByName(u"doc_id"_s).SetValue(m_docId);
        rests.FieldByName(u"ol_order62_rest_id"_s)
            .SetValue(DocCounters().NextId(u"ol_order62_rest_id"_s));
        rests.FieldByName(u"security_code"_s).SetValue(rest.Code);
        rests.FieldByName(u"short_name"_s).SetValue(rest.Name);
        rests.FieldByName(u"state_regi"_s).SetValue(rest.RegNo);
        rests.FieldByName(u"rest"_s).SetValue(rest.Rest);
        rests.FieldByName(u"opened"_s).SetValue(rest.Opened);
        rests.FieldByName(u"rested"_s).SetValue(rest.Rested);
        rests.Post();
    }
    // The balances of shareholders are matched to the new rests: those of other securities go and
    // the lacking ones are added.
    SyncSecBalancesWithRests(true, clearBlocks);
}

// Lists the securities that BuildRestsFromCorpAction would use, from the same two sources in the
// same order, without changing the model. Codes are trimmed but not made unique.
QStringList TDBOrder62::CorpActionRestSecurities(int corpActionId, const QString &depoAccountCode)
{
    QStringList codes;
    {
        TQuerySlot slot;
        TQVTQuery &rests = slot.Open(
            u"select security_c from ol_corp_action_rests where depo_acc_c = :account and "
            "corp_action_id = :action and rest_type = '1' order by ol_carest_id"_s,
            {{u"account"_s, depoAccountCode}, {u"action"_s, corpActionId}});
        for (rests.First(); !rests.Eof(); rests.Next())
            codes << rests.GetStr(u"security_c"_s).trimmed();
    }
    // The notice is asked when the rests give nothing. Action 0 means that there is none, so no
    // notice is looked for and the list stays empty.
    if (!codes.isEmpty() || corpActionId == 0)
        return codes;
    TQuerySlot slot;
    TQVTQuery &notice = slot.Open(
        u"select security_c from ol_advice_secur where doc_id = :doc order by ol_secur_id"_s,
        {{u"doc"_s, GetLastAdviceDocID(GetCorpActionDocID(corpActionId))}});
    for (notice.First(); !notice.Eof(); notice.Next())
        codes << notice.GetStr(u"security_c"_s).trimmed();
    return codes;
}

// Brings the balances of all shareholders in line with the rests. With removeForeign, balances of
// securities absent from the rests are deleted; then each visible shareholder gets a balance for
// every rest it lacks. Codes are compared trimmed and without regard to case throughout.
void TDBOrder62::SyncSecBalancesWithRests(bool removeForeign, bool clearBlocks)
{
    PostDataSets(DataSets());
    if (clearBlocks) {
        deleteEveryRow(dsBlocked, [](TDataSet &, int) { return true; });
        deleteEveryRow(dsFrozen, [](TDataSet &, int) { return true; });
    }
    TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    QSet<QString> codes;
    for (int row = 0; row < rests.RecordCount(); ++row)
        codes.insert(fillRowValue(rests, row, u"security_code"_s).toString().trimmed().toLower());
    if (removeForeign) {
        // The ids are collected in a walk of their own, since the rows that hang on these balances
        // have to go first and are found by the same ids.
        QSet<int> foreign;
        forEveryRow(dsSecBalances, [&](TDataSet &set, int row) {
            if (!codes.contains(fillRowValue(set, row, u"proprietary_security_code"_s)
                                    .toString()
                                    .trimmed()
                                    .toLower()))
                foreign.insert(fillRowValue(set, row, u"ol_sec_balance_id"_s).toInt());
        });
        if (!foreign.isEmpty()) {
            // Rows below a balance go before the balance itself, so that none is left pointing to
            // a deleted one. deleteEveryRow takes the datasets off their masters, hence rows of
            // other shareholders are reached as well.
            for (const int index : {int(dsBlocked), int(dsFrozen), int(dsStoragePlaces)})
                deleteEveryRow(index, [&](TDataSet &set, int row) {
                    return foreign.contains(fillRowValue(set, row, u"ol_sec_balance_id"_s).toInt());
                });
            deleteEveryRow(dsSecBalances, [&](TDataSet &set, int row) {
                return foreign.contains(fillRowValue(set, row, u"ol_sec_balance_id"_s).toInt());
            });
        }
    }
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    const std::optional<TBookmark> at =
        holders.IsEmpty() ? std::nullopt : std::optional(holders.GetBookmark());
    for (holders.First(); !holders.Eof(); holders.Next()) {
        // Built anew for each shareholder: the rows visible in balances are those of the current
        // one.
        QSet<QString> held;
        for (int row = 0; row < balances.RecordCount(); ++row)
            held.insert(fillRowValue(balances, row, u"proprietary_security_code"_s)
                            .toString()
                            .trimmed()
                            .toLower());
        for (rests.First(); !rests.Eof(); rests.Next()) {
            const QString code = rests.FieldByName(u"security_code"_s).AsString().trimmed().toLower();
            if (held.contains(code))
                continue;
            // Called while the cursors stand on the shareholder and on the rest that is lacking.
            AddSecBalance(true);
            // Keeps a second rest of the same security from adding a second balance: rests "ABC"
            // and "abc " give one.
            held.insert(code);
        }
    }
    if (at)
        holders.GotoBookmark(*at);
}

// Makes the rests anew from the balances of the shareholders. The securities are read from the
// stored tables, not from the model's rows, so balances not yet applied do not count in the
// grouping. The old rests are replaced, balances without a code get one, and the totals are
// recounted last.
void RebuildOrder62Rests(TDBOrder62 &model)
{
    struct TGroup
    {
        QString Code, RegNo, Name;
    };
    QList<TGroup> groups;
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select sb.proprietary_security_code, sb.state_reg_num, sb.short_name from "
            "((documents d inner join ol_register_list rl on d.doc_id = rl.doc_id) inner join "
            "ol_shareholders sh on rl.ol_register_id = sh.ol_register_id) inner join "
            "ol_sec_balances sb on sh.ol_shareholder_id = sb.ol_shareholder_id where d.doc_id = "
            ":doc group by sb.proprietary_security_code, sb.state_reg_num, sb.short_name "
            "order by sb.proprietary_security_code, sb.state_reg_num"_s,
            {{u"doc"_s, model.DocID()}});
        // The name is left empty on purpose: it is found below, where its source depends on
        // whether there is a corporate action.
        for (query.First(); !query.Eof(); query.Next())
            groups.append({query.GetStr(u"proprietary_security_code"_s),
                           query.GetStr(u"state_reg_num"_s), {}});
    }
    QHash<QString, QString> noticeNames;
    const bool withAction = model.CorpActionID() > 0;
    if (withAction) {
        TQuerySlot slot;
        TQVTQuery &notice = slot.Open(
            u"select security_c, short_name from ol_advice_secur where doc_id = :doc "
            "order by ol_secur_id"_s,
            {{u"doc"_s, GetLastAdviceDocID(model.CorpActionDocID())}});
        // If the notice names a security twice, the first row by ol_secur_id gives the name.
        for (notice.First(); !notice.Eof(); notice.Next())
            if (!noticeNames.contains(notice.GetStr(u"security_c"_s)))
                noticeNames.insert(notice.GetStr(u"security_c"_s), notice.GetStr(u"short_name"_s));
    }
    for (TGroup &group : groups) {
        // With a corporate action the name comes from its notice and is empty for a code the
        // notice lacks. Otherwise it is found by the code, or, when the code is empty, both name
        // and code are found by the registration number.
        if (withAction) {
            group.Name = noticeNames.value(group.Code);
        } else if (!group.Code.isEmpty()) {
            group.Name = GetSecurityShortName(group.Code);
        } else {
            group.Name = GetSecurityShortNameByRegNum(group.RegNo);
            group.Code = GetSecurityCodeByRegNum(group.RegNo);
        }
    }
    TDataSet &rests = model.GetDataSet(TDBOrder62::dsRests);
    PostDataSets(model.DataSets());
    // The first row is deleted until none is left, so no row number has to be kept while the rows
    // move up.
    while (!rests.IsEmpty()) {
        rests.First();
        rests.Delete();
    }
    for (const TGroup &group : groups) {
        rests.Append();
        rests.FieldByName(u"doc_id"_s).SetValue(model.DocID());
        rests.FieldByName(u"ol_order62_rest_id"_s)
            .SetValue(DocCounters().NextId(u"ol_order62_rest_id"_s));
        rests.FieldByName(u"security_code"_s).SetValue(group.Code);
        rests.FieldByName(u"short_name"_s).SetValue(group.Name);
        rests.FieldByName(u"state_regi"_s).SetValue(group.RegNo);
        // Zeros to start with: the amounts are the business of the recount at the end.
        for (const QString &field : {u"rest"_s, u"opened"_s, u"rested"_s})
            rests.FieldByName(field).SetValue(u"0"_s);
        rests.Post();
    }
    TDataSet &holders = model.GetDataSet(TDBOrder62::dsShareholders);
    TDataSet &balances = model.GetDataSet(TDBOrder62::dsSecBalances);
    // Balances without a code get it by the same lookup as the groups above. Without a corporate
    // action, a rest and a balance that share a registration number thus end up under one code.
    for (holders.First(); !holders.Eof(); holders.Next())
        for (balances.First(); !balances.Eof(); balances.Next())
            if (balances.FieldByName(u"proprietary_security_code"_s).AsString().trimmed().isEmpty()) {
                balances.Edit();
                balances.FieldByName(u"proprietary_security_code"_s)
                    .SetValue(GetSecurityCodeByRegNum(
                        balances.FieldByName(u"state_reg_num"_s).AsString()));
                balances.Post();
            }
    // Last, because the recount needs the new rests and the codes just given to the balances.
    model.RecountRests();
}

void TDBOrder62::UpdateTotalRestText()
{
    // One part per rest, code then total: "ABC" with 10 and "XYZ" with no total give "ABC 10, XYZ
    // ".
    QStringList parts;
    forEveryRow(dsRests, [&](TDataSet &set, int row) {
        const QVariant total = fillRowValue(set, row, u"total"_s);
        // A text for people: its decimals are written as the program writes them.
        parts << fillRowValue(set, row, u"security_code"_s).toString().trimmed() + u' ' +
                     (total.isNull() ? QString()
                                     : o62::DecimalOf(total).Normalized().ToText(
                                           ProgramFormat().DecimalSeparator));
    });
    const QString text = parts.join(u", "_s);
    // The order's row may be closed, absent or read-only; the text is then dropped without an
    // error.
    if (!m_order || !m_order->Active() || m_order->IsEmpty() || m_order->ReadOnly())
        return;
    // An equal text ends here, so that a recount that changed nothing does not mark the order as
    // modified.
    if (m_order->FieldByName(u"total_rest"_s).AsString() == text)
        return;
    EnsureEditState(*m_order);
    m_order->FieldByName(u"total_rest"_s).SetValue(text);
    m_order->Post();
}

// ---------------------------------------------------------------------------------------------
// The payer's INN

TINNComparator::TINNComparator(int corpActionId, TDataSet &shareholders)
    : m_shareholders(shareholders)
{
    // The notice is read once, at construction; later checks use the stored answer and do not go
    // to the database.
    TQuerySlot slot;
    TQVTQuery &notice = slot.Open(
        u"select corp_add_t, transf_pro from ol_advice where doc_id = :doc"_s,
        {{u"doc"_s, GetLastAdviceDocID(GetCorpActionDocID(corpActionId))}});
    if (notice.IsEmpty())
        throw Exception(u"Не найдено уведомление о корпоративном действии."_s);
    const QString kind = notice.GetStr(u"corp_add_t"_s);
    // The comparison applies to kinds "2" and "3" with transf_pro "N". Kind "2" with another
    // transf_pro leaves it inactive, and Check then passes every shareholder.
    m_active = (kind == u"2"_s || kind == u"3"_s) && notice.GetStr(u"transf_pro"_s) == u"N"_s;
}

// True means no objection, which includes an inactive comparison and a blank payer. A filled payer
// with a blank inn does not pass. It reads the row current at the call.
bool TINNComparator::Check() const
{
    const QString payer = m_shareholders.FieldByName(u"pay_inn"_s).AsString().trimmed();
    if (!m_active || payer.isEmpty())
        return true;
    return m_shareholders.FieldByName(u"inn"_s).AsString().trimmed() == payer;
}

bool TDBOrder62::CheckPayerINN()
{
    if (!HasCorpAction())
        return true;
    // Built at the first check and kept, since it follows the cursor of the shareholders and
    // serves each row. If the notice is missing, the constructor throws, nothing is kept and the
    // next call tries again.
    if (!m_innComparator)
        m_innComparator = std::make_unique<TINNComparator>(m_corpActionId, GetDataSet(dsShareholders));
    return m_innComparator->Check();
}

// ---------------------------------------------------------------------------------------------
// Shareholders edited by hand

void TManualEdit::MarkCurrent()
{
    const TDataSet &holders = m_model.GetDataSet(TDBOrder62::dsShareholders);
    if (holders.IsEmpty())
        return;
    // The id marks the shareholder, not the bookmark, so the mark can be looked up by key later,
    // whichever list is current.
    const QString id = holders.FieldByName(u"ol_shareholder_id"_s).AsString();
    // A shareholder edited several times keeps one mark, at the place of its first edit.
    if (!m_ids.contains(id))
        m_ids.append(id);
}

void TManualEdit::UnmarkCurrent()
{
    const TDataSet &holders = m_model.GetDataSet(TDBOrder62::dsShareholders);
    if (!holders.IsEmpty())
        m_ids.removeAll(holders.FieldByName(u"ol_shareholder_id"_s).AsString());
}

// A mark alone is not enough: a shareholder deleted since its edit has no record under the key and
// does not count.
bool TManualEdit::HasEdits() const
{
    TDataSet &holders = m_model.GetDataSet(TDBOrder62::dsShareholders);
    for (const QString &id : m_ids)
        if (!holders.FindKeyRecords(u"key"_s, id.toInt()).isEmpty())
            return true;
    return false;
}

// Writes the marked shareholders to the directory in the order they were marked. The cursors are
// not put back: lists and shareholders stay where the last one was found.
void TManualEdit::SaveToDirectory()
{
    TDBOwnerList owners;
    TDataSet &lists = m_model.GetDataSet(TDBOrder62::dsRegisterLists);
    TDataSet &holders = m_model.GetDataSet(TDBOrder62::dsShareholders);
    // The directory is read for each shareholder, so the statements are kept for the run; both
    // ways out end the block.
    m_model.BeginBlockRead();
    try {
        // PutOwnerToDirectory unmarks each shareholder it wrote.
        const QStringList ids = m_ids;
        for (const QString &id : ids) {
            const QList<TBookmark> found = holders.FindKeyRecords(u"key"_s, id.toInt());
            // Deleted since it was marked: nothing to write, and the mark goes with the final
            // clear.
            if (found.isEmpty())
                continue;
            // The record's list is read through its bookmark first, because the shareholder can be
            // made current only after its list is.
            const QVariant list =
                holders.BookmarkValue(found.first(), holders.FieldByName(u"ol_register_id"_s).Index());
            // The order of the two searches matters: moving to the list brings its shareholders
            // into view, and the second search is made among them.
            if (!lists.FindKey(u"key"_s, list.toInt()) || !holders.FindKey(u"key"_s, id.toInt()))
                continue;
            PutOwnerToDirectory(m_model, owners);
        }
    } catch (...) {
        m_model.EndBlockRead();
        throw;
    }
    m_model.EndBlockRead();
    // Reached after a complete run, and removes marks of rows that were skipped. After an
    // exception the marks not yet written remain, so the saving can be repeated.
    m_ids.clear();
}

} // namespace tarn
