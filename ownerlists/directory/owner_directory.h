#pragma once

#include <ownerlists/codes/owner_codes.h>

#include <foundation/dm/index_list.h>
#include <foundation/dm/record_snapshot.h>

#include <QList>
#include <QString>

#include <array>
#include <memory>

namespace tarn {

class TDataSet;
class TQVTADOQuery;

// A kept row with its child rows, as the item editors' Store/Restore pairs keep them. Rows keep
// their field names and are written back by name, so a column added to a table later cannot
// shift a value into the wrong field.
struct TKeptRows
{
    TRecordSnapshot Row;
    QList<TRecordSnapshot> Children;
};

// The owner directory's data object: the eight tables of the depositor's register of its
// clients in batch datasets on one connection, linked master to detail (owners; their bank
// requisites and the accounts each serves; depo accounts and their tax exemptions; identity
// documents, phones and party codes with person_type 'DO'). Changes wait in memory until
// ApplyUpdates writes them in one transaction. Keeps copies of an owner, its questionnaire, a
// requisites row or a depo account for the item editors' Cancel, and one duplicate-check item
// per owner. Owners are found by code through an index on the trimmed lower-case
// person_code, never a walk. Owned by its creator; the thread of its connection.
class TDBOwnerList final
{
public:
    enum TDataSetIndex : int {
        dsOwners = 0,
        dsBankProps = 1,
        dsBankPropAccounts = 2,
        dsAccounts = 3,
        dsRegDocs = 4,
        dsPhones = 5,
        dsTaxExemptions = 6,
        dsCodes = 7,
        kDataSetCount = 8
    };

    // Opens the eight datasets on connectionName (the calling thread's connection when empty)
    // and fills the duplicate-check items, leaving the first owner current.
    explicit TDBOwnerList(const QString &connectionName = {});
    ~TDBOwnerList();
    Q_DISABLE_COPY_MOVE(TDBOwnerList)

    TQVTADOQuery &GetDataSet(int index) const;
    TQVTADOQuery &Owners() const { return GetDataSet(dsOwners); }
    QList<TDataSet *> DataSets() const;

    // Writes every pending change in one transaction (UpdateBatchDataSets: deletions from the
    // last dataset to the first, then the rest in order); a failure leaves every change
    // pending. Clears Modified.
    void ApplyUpdates();
    void CancelUpdates();
    bool IsModified() const;
    void SetModified(bool value) { m_modified = value; }

    // Posts pending edits of all eight before a long walk; the pair nests.
    void BeginBlockRead();
    void EndBlockRead();

    // Moves to the owner whose person_code equals code trimmed and without regard to case.
    bool FindOwner(const QString &code);
    // Moves to the depo account of the current owner with that type and code.
    bool FindAccount(const QString &accountType, const QString &accountCode);

    // Copies for the item editors' Cancel. The owner and questionnaire copies keep the party
    // codes too, so a cancelled owner editor or questionnaire restores them as well.
    void StoreOwner();
    void RestoreOwner();
    void StoreOwnerAnket();
    void RestoreOwnerAnket();
    void StoreBankProp();
    void RestoreBankProp();
    void StoreOwnerAccount();
    void RestoreOwnerAccount();

    // The current owner with every row under it.
    void DeleteOwner();
    void DeleteBankPropAccounts();
    void DeleteTaxExemptions();

    // Refreshes (adds when missing) the duplicate-check item of the current owner from its row
    // and its current document row.
    void RefreshOwnerItem();
    TOwnerCollection &OwnerItems() { return m_items; }
    TIndexList &IndexList() { return m_indexList; }

    // Whether the current owner has another account row (bank_prop_acc_id other than
    // bankPropAccId) of that type and code among its requisites of that currency ('' counts
    // as "RUB" on both sides).
    bool OwnerBankAccountExists(const QString &accountCode, const QString &accountType,
                                const QString &currencyCode, int bankPropAccId);

    // The current owner's depo accounts (type, code) in their row order, read through the
    // index, so a walk over the owners with their views resting still gets the right ones.
    struct TAccountRef
    {
        QString Type;
        QString Code;
        bool operator==(const TAccountRef &) const = default;
    };
    QList<TAccountRef> OwnerAccounts() const;

private:
    struct TKeptOwner
    {
        TRecordSnapshot Row;
        QList<TKeptRows> BankProps;
        QList<TKeptRows> Accounts;
        QList<TRecordSnapshot> RegDocs;
        QList<TRecordSnapshot> Phones;
        QList<TRecordSnapshot> Codes;
    };

    void open(const QString &connectionName);
    void attachDisplayFields();
    QList<TRecordSnapshot> keepRows(int index) const;
    // Empties the detail (current parent's rows) and appends the kept rows with new keys.
    void replaceRows(int index, const QList<TRecordSnapshot> &rows);
    QList<TKeptRows> keepWithChildren(int index, int childIndex) const;
    void replaceWithChildren(int index, int childIndex, const QList<TKeptRows> &rows);
    void deleteAll(int index);
    void deleteBankProps();
    void deleteAccounts();

    std::array<std::unique_ptr<TQVTADOQuery>, kDataSetCount> m_sets;
    TOwnerCollection m_items;
    TIndexList m_indexList;
    bool m_modified = false;
    int m_blockRead = 0; // nesting of BeginBlockRead

    std::unique_ptr<TKeptOwner> m_keptOwner;
    std::unique_ptr<TKeptOwner> m_keptAnket;
    std::unique_ptr<TKeptRows> m_keptBankProp;
    std::unique_ptr<TKeptRows> m_keptAccount;
};

// Writes the snapshot's values into the current row by field name (fields the snapshot lacks
// and those named in except, any case, are left alone), each only when it differs. True when
// anything changed.
bool RestoreRecordByName(TDataSet &dataSet, const TRecordSnapshot &record,
                         const QStringList &except = {});

} // namespace tarn
