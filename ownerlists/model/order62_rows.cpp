// The owner list's rows: register lists, shareholders and their balances added and deleted on
// the current rows.

#include "order62_model.h"
#include "order62_sets.h"

#include <ownerlists/directory/owner_directory.h>

#include <foundation/data/client_dataset.h>
#include <foundation/dm/dataset_utils.h>
#include <platform/core/exceptions.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Adds, finds and deletes rows of the linked sets, acting on the current row of each level. A
// child set shows the rows of its current master, so deletion works from the bottom up: balance
// details, balances and other shareholder rows, the shareholder, then the register list. Additions
// take their key from the counters before posting, and a posted new shareholder gets a balance for
// the securities found in the rests set. The cursor position is therefore part of the input to
// nearly everything here.
void TDBOrder62::post(int index)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    if (o62::Editing(set))
        set.Post();
}

void TDBOrder62::AddRegisterList(TRegisterListCategory category)
{
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    lists.Append();
    lists.FieldByName(u"doc_id"_s).SetValue(m_docId);
    lists.FieldByName(u"ol_register_id"_s).SetValue(o62::NextId(u"ol_register_id"_s));
    lists.FieldByName(u"register_list_category"_s).SetValue(RegisterListCategoryToStr(category));
    lists.Post();
}

// Leaves the cursor on the first list of the category, adding one if there is none, so the caller
// can work on the current row either way.
void TDBOrder62::FindRegisterList(TRegisterListCategory category)
{
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    for (lists.First(); !lists.Eof(); lists.Next())
        if (lists.FieldByName(u"register_list_category"_s).AsString() ==
            RegisterListCategoryToStr(category))
            return;
    AddRegisterList(category);
}

TRegisterListCategory TDBOrder62::GetRegisterListCategory() const
{
    return StrToRegisterListCategory(
        GetDataSet(dsRegisterLists).FieldByName(u"register_list_category"_s).AsString());
}

// Without post the row stays in insert state with only its id and category set here, and gets no
// balances, since those need a posted shareholder to link to.
void TDBOrder62::AddShareholder(TShareholderCategory category, bool post)
{
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    holders.Append();
    holders.FieldByName(u"ol_shareholder_id"_s).SetValue(o62::NextId(u"ol_shareholder_id"_s));
    holders.FieldByName(u"shareholder_category"_s).SetValue(ShareholderCategoryToStr(category));
    if (post) {
        holders.Post();
        AddMissingSecBalances();
    }
}

// Copies only the shareholder's own fields; balances come from AddShareholder and other child rows
// are not copied. The new row is left in edit state for the caller to post or cancel.
void TDBOrder62::CopyShareholder(TShareholderCategory category)
{
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    if (holders.IsEmpty())
        throw Exception(u"TDBOrder62.CopyShareholder: Отсутствуе исходная запись"_s);
    // Taken before AddShareholder, which makes the new row current.
    const TRecordSnapshot row = SaveRecordToVariant(holders);
    AddShareholder(category, true);
    holders.Edit();
    RestoreRecordByName(holders, row,
                  {u"ol_register_id"_s, u"ol_shareholder_id"_s, u"shareholder_category"_s});
}

// Deletes the rows shown under the current master, after dropping an unfinished edit so that it is
// not saved. Rows below the deleted ones are the caller's concern.
void TDBOrder62::deleteAll(int index)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    if (o62::Editing(set))
        set.Cancel();
    while (!set.IsEmpty()) {
        set.First();
        set.Delete();
    }
}

void TDBOrder62::deleteCurrentBalances()
{
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    if (o62::Editing(balances))
        balances.Cancel();
    while (!balances.IsEmpty()) {
        balances.First();
        // These sets follow the current balance, so they must be emptied before it is deleted and
        // the cursor moves to another.
        deleteAll(dsBlocked);
        deleteAll(dsFrozen);
        deleteAll(dsStoragePlaces);
        balances.Delete();
    }
}

void TDBOrder62::DeleteCurrentShareholder()
{
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    if (o62::Editing(holders))
        holders.Cancel();
    // Cancelling the insert of a sole, unposted shareholder can leave the set empty, and then
    // there is nothing to delete.
    if (holders.IsEmpty())
        return;
    deleteAll(dsPhones);
    deleteAll(dsRegDocs);
    deleteCurrentBalances();
    deleteAll(dsTaxExempts);
    deleteAll(dsCodes);
    deleteAll(dsBankProps);
    holders.Delete();
}

void TDBOrder62::DeleteCurrentRegisterList()
{
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    if (lists.IsEmpty())
        return;
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    while (!holders.IsEmpty()) {
        holders.First();
        DeleteCurrentShareholder();
    }
    lists.Delete();
}

void TDBOrder62::DeleteAllRegisterLists()
{
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    while (!lists.IsEmpty()) {
        lists.First();
        DeleteCurrentRegisterList();
    }
}

// Empties the lists and rests, then the order set, which may be absent or closed and is then left
// alone.
void TDBOrder62::Clear()
{
    DeleteAllRegisterLists();
    deleteAll(dsRests);
    if (!m_order || !m_order->Active())
        return;
    if (m_order->State() != TDataSetState::Browse)
        m_order->Cancel();
    while (!m_order->IsEmpty()) {
        m_order->First();
        m_order->Delete();
    }
}

// Walks the lists because the shareholder set shows only those of the current one, stopping at the
// first list that has any. The bookmark puts the cursor back afterwards.
bool TDBOrder62::HasShareholders()
{
    // Every shareholder row belongs to a register list of this document.
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    const TBookmark at = lists.GetBookmark();
    bool found = false;
    for (lists.First(); !found && !lists.Eof(); lists.Next())
        found = !GetDataSet(dsShareholders).IsEmpty();
    if (!lists.IsEmpty())
        lists.GotoBookmark(at);
    return found;
}

// Builds a zero balance under the current shareholder from the current row of the rests set, so
// the caller must position both. Without post the row stays open for further input.
void TDBOrder62::AddSecBalance(bool post)
{
    const TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    balances.Append();
    const TFieldRefs &to = m_fields->NewBalance.Of(balances);
    const TFieldRefs &from = m_fields->NewBalanceRest.Of(rests);
    to.Get(o62::nbId).SetValue(o62::NextId(u"ol_sec_balance_id"_s));
    to.Get(o62::nbSecurity).SetValue(from.Get(o62::nrSecurity).Value());
    to.Get(o62::nbRegNum).SetValue(from.Get(o62::nrRegNum).Value());
    to.Get(o62::nbIssuer).SetValue(u"QAVT"_s);
    to.Get(o62::nbIsin).SetValue(from.Get(o62::nrIsin).Value());
    to.Get(o62::nbShortName).SetValue(from.Get(o62::nrShortName).Value());
    to.Get(o62::nbTotal).SetValue(u"0"_s);
    if (post)
        balances.Post();
}

// Matches rests to the current shareholder's balances by security code. With rests A, B, C and a
// balance for A, the counts 3 and 1 differ, so B and C are added with a total of 0.
void TDBOrder62::AddMissingSecBalances()
{
    TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    if (rests.RecordCount() == balances.RecordCount())
        return;
    const int code = balances.FieldByName(u"proprietary_security_code"_s).Index();
    for (rests.First(); !rests.Eof(); rests.Next()) {
        const QString security = rests.FieldByName(u"security_code"_s).AsString();
        bool present = false;
        // Reads by row number, which leaves the balance cursor alone. The count is read anew for
        // each rest, so a code repeated in the rests finds the balance just added and is not added
        // twice.
        for (int row = 0; !present && row < balances.RecordCount(); ++row)
            present = balances.RowValue(row, code).toString() == security;
        if (!present)
            AddSecBalance(true);
    }
}

} // namespace tarn
