// The owner list's packed forms: a shareholder or every register list with all rows under
// them, kept by field name and written back as new rows.

#include "order62_model.h"
#include "order62_sets.h"

#include <ownerlists/codes/owner_codes.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/lookups/corp_action_lookups.h>

#include <foundation/data/client_dataset.h>
#include <foundation/dm/dataset_utils.h>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Collects rows from linked datasets into plain snapshots and writes such snapshots back. Reading
// relies on the cursors: moving to a register list, shareholder or balance makes the sets below it
// show that row's children, so each level is walked while its master stands still. Writing goes
// top down, posting a parent before its children are appended with fresh ids. Both restore paths
// end in writeShareholder, which needs the target shareholder to be current already. Collecting a
// set's rows leaves its cursor on the first row, not where it stood before.
QList<TRecordSnapshot> TDBOrder62::keepRows(int index) const
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    QList<TRecordSnapshot> rows;
    for (set.First(); !set.Eof(); set.Next())
        rows.append(SaveRecordToVariant(set));
    set.First();
    return rows;
}

// Adds the rows under whichever master row is current and removes nothing, so a caller that wants
// a replacement must empty the set first.
void TDBOrder62::appendRows(int index, const QList<TRecordSnapshot> &rows)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    const QString key = o62::KeyOf(index);
    const QString link = o62::Text(o62::SetInfo(index).LinkField);
    for (const TRecordSnapshot &row : rows) {
        set.Append();
        // The link to the current master was filled by the master link, person_type and the
        // blocked category by OnNewRecord.
        RestoreRecordByName(set, row, {key, link, u"person_type"_s, u"blocked_category"_s});
        // The saved key was skipped above, so a pack written twice gives two sets of rows with
        // their own ids.
        set.FieldByName(key).SetValue(o62::NextId(key));
        set.Post();
    }
}

// Pending edits are posted first so that the snapshot includes them. The shareholder to be packed
// must be current, and its cursor is not moved here, which lets GetRegisterListsData call this
// inside its own loop.
TShareholderPack TDBOrder62::GetShareholderData()
{
    PostDataSets(DataSets());
    TShareholderPack pack;
    pack.Row = SaveRecordToVariant(GetDataSet(dsShareholders));
    pack.RegDocs = keepRows(dsRegDocs);
    pack.Phones = keepRows(dsPhones);
    pack.TaxExempts = keepRows(dsTaxExempts);
    pack.Codes = keepRows(dsCodes);
    pack.BankProps = keepRows(dsBankProps);
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    // Each step changes what the three sets under a balance show, so two balances give two packs,
    // each with its own blocked, frozen and storage-place lists.
    for (balances.First(); !balances.Eof(); balances.Next())
        pack.Balances.append({SaveRecordToVariant(balances), keepRows(dsBlocked),
                              keepRows(dsFrozen), keepRows(dsStoragePlaces)});
    balances.First();
    return pack;
}

void TDBOrder62::writeShareholder(const TShareholderPack &pack, bool renewCode)
{
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    // A row just appended by SetRegisterListsData is already in insert state; an existing one has
    // to be opened for editing.
    if (!o62::Editing(holders))
        holders.Edit();
    // The target row keeps its own ids and category, so a caller that appends a new row must fill
    // the last two itself.
    RestoreRecordByName(holders, pack.Row,
                  {u"ol_register_id"_s, u"ol_shareholder_id"_s, u"shareholder_category"_s});
    // Must follow the restore, which brings in sh_dtl_code and would otherwise overwrite the new
    // code with the packed one.
    if (renewCode)
        holders.FieldByName(u"shareholder_code"_s)
            .SetValue(MakeNumberedCode(holders.FieldByName(u"sh_dtl_code"_s).AsString(),
                                       holders.FieldByName(u"ol_shareholder_id"_s).AsInteger()));
    // Posted before its child rows are written: they follow the posted row.
    holders.Post();
    for (const auto &[index, rows] :
         {std::pair{int(dsRegDocs), &pack.RegDocs}, std::pair{int(dsPhones), &pack.Phones},
          std::pair{int(dsTaxExempts), &pack.TaxExempts}, std::pair{int(dsCodes), &pack.Codes},
          std::pair{int(dsBankProps), &pack.BankProps}}) {
        // Emptying the set first makes this a replacement; an empty list in the pack leaves the
        // shareholder with no rows of that kind.
        deleteAll(index);
        appendRows(index, *rows);
    }
    deleteCurrentBalances();
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    for (const TSecBalancePack &balance : pack.Balances) {
        balances.Append();
        RestoreRecordByName(balances, balance.Row, {u"ol_sec_balance_id"_s, u"ol_shareholder_id"_s});
        balances.FieldByName(u"ol_sec_balance_id"_s).SetValue(o62::NextId(u"ol_sec_balance_id"_s));
        // Posted with its new id before the three appends below, whose rows link to this balance.
        balances.Post();
        appendRows(dsBlocked, balance.Blocked);
        appendRows(dsFrozen, balance.Frozen);
        // Storage-place rows travel with their balance, so a copied or undone shareholder
        // keeps them.
        appendRows(dsStoragePlaces, balance.StoragePlaces);
    }
}

void TDBOrder62::SetShareholderData(const TShareholderPack &pack)
{
    writeShareholder(pack, RenewShareholderCodes);
}

QList<TRegisterListPack> TDBOrder62::GetRegisterListsData()
{
    BeginBlockRead();
    QList<TRegisterListPack> packs;
    try {
        TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
        TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
        for (lists.First(); !lists.Eof(); lists.Next()) {
            TRegisterListPack pack{SaveRecordToVariant(lists), {}};
            for (holders.First(); !holders.Eof(); holders.Next())
                pack.Shareholders.append(GetShareholderData());
            packs.append(pack);
        }
        lists.First();
    } catch (...) {
        EndBlockRead();
        throw;
    }
    EndBlockRead();
    return packs;
}

// Replaces all register lists, so an empty argument leaves none. Shareholders and their child rows
// are rebuilt under each new list.
void TDBOrder62::SetRegisterListsData(const QList<TRegisterListPack> &packs)
{
    BeginBlockRead();
    try {
        DeleteAllRegisterLists();
        TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
        TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
        for (const TRegisterListPack &pack : packs) {
            lists.Append();
            RestoreRecordByName(lists, pack.Row, {u"ol_register_id"_s});
            // With -1 there is no document id to impose, and the doc_id restored from the pack
            // stays.
            if (m_docId != -1)
                lists.FieldByName(u"doc_id"_s).SetValue(m_docId);
            lists.FieldByName(u"ol_register_id"_s).SetValue(o62::NextId(u"ol_register_id"_s));
            if (lists.FieldByName(u"register_list_category"_s).AsString().trimmed().isEmpty())
                lists.FieldByName(u"register_list_category"_s).SetValue(u"ADD"_s);
            lists.Post();
            for (const TShareholderPack &holder : pack.Shareholders) {
                holders.Append();
                // Id and category are set here because writeShareholder leaves both out of its
                // restore, and the id is also needed there for a renewed code.
                holders.FieldByName(u"ol_shareholder_id"_s).SetValue(o62::NextId(u"ol_shareholder_id"_s));
                holders.FieldByName(u"shareholder_category"_s)
                    .SetValue(GetVarFieldValue(holder.Row, u"shareholder_category"_s));
                writeShareholder(holder, RenewShareholderCodes);
            }
        }
    } catch (...) {
        EndBlockRead();
        throw;
    }
    EndBlockRead();
}

} // namespace tarn
