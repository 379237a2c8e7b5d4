#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

class TDataSet;
class TDBOrder62;
class TDBOwnerList;
class TMultiLock;

// Copying an owner's facts between the owner directory (TDBOwnerList) and an owner list
// (TDBOrder62): one routine over seven table kinds, each a row of one table (owner_copy.cpp:
// list and directory keys, the field map "list field=directory field", the fields never
// copied). Besides the mapped pairs every field of the same name on both sides is copied,
// outside the exclusions. Fields are written only when they differ. Thread of the datasets.
enum TOwnerTableKind : int {
    otkOwner = 0,        // the shareholder row / rd_owner_list
    otkRegDocs = 1,      // person_reg_docs of both
    otkPhones = 2,       // phones of both
    otkAccount = 3,      // the shareholder row / rd_owner_account
    otkTaxExemptions = 4, // ol_tax_exempts / rd_tax_exemption
    otkBankProps = 5,    // bank_props or the shareholder row itself / rd_bank_prop
    otkCodes = 6,        // ol_codes of both
};

// Copies the current record (allRows false) or every row of a child table (allRows true) from
// source to target; intoList: directory to list, else list to directory. Rows are rewritten
// only when the tables differ under the map (CompareDataSets); new rows get keys from the
// counter named like the key and, for documents, phones, codes and requisites rows, the
// person kind ('O2' into the list, 'DO' into the directory) and parentId in the parent key.
// True when anything in target changed. An unknown kind stops the copy (AbortWithMessage, not
// fatal: Exception "Указан неизвестный TableKind в _CopyRecordDictToOrder").
bool CopyRecordDictToOrder(int tableKind, TDataSet &target, TDataSet &source,
                           const QStringList &extraExclusions, int parentId, bool allRows,
                           bool intoList);
bool CopyOwnerRecordToList(int tableKind, TDataSet &listTarget, TDataSet &directorySource,
                           const QStringList &extraExclusions = {});
bool CopyOwnerRecordToDirectory(int tableKind, TDataSet &directoryTarget, TDataSet &listSource,
                                const QStringList &extraExclusions = {});
bool CopyOwnerRowsToList(int tableKind, TDataSet &listTarget, TDataSet &directorySource,
                         const QStringList &extraExclusions, int parentId);
bool CopyOwnerRowsToDirectory(int tableKind, TDataSet &directoryTarget, TDataSet &listSource,
                              const QStringList &extraExclusions, int parentId);

// Empties the shareholder row's rouble requisites and authorization_info; true when any was
// filled.
bool ClearShareholderBankProps(TDataSet &shareholder);

// The program's counted "DICT_EDIT" lock: held while a directory window or an owner list
// writes directory tables, taken and given back in nested pairs. GUI thread.
TMultiLock &GetDirectoryLock();

// Writes the list's current shareholder into the owner directory object and saves it. Needs the
// user's right EDITDIRECTORY (else Exception "Нет прав на редактирование справочников",
// nothing written) and holds "DICT_EDIT" while writing (refused: false, the user was told,
// nothing written). True when written. A payee name longer than the directory's column is not
// carried (the directory keeps its own) and the user is told so once the write is done.
bool PutOwnerToDirectory(TDBOrder62 &order, TDBOwnerList &owners);
// Every new owner ("ADD" shareholders of "ADD" and "REP" register lists) into the directory,
// saved once in one transaction: an error leaves the directory as it was. Rights, lock and
// payee names as PutOwnerToDirectory, the owners whose name was not carried told in one box.
bool PutOwnersToDirectory(TDBOrder62 &order);

// The lines of a refresh of the list's owners from the directory, by outcome.
struct TRefreshReport
{
    QStringList Updated;
    QStringList NotFound;
    QStringList Same;
    QStringList NoAccount;
};
// The current shareholder from the directory (TDBOrder62::RefreshShareholderFromDirectory), its
// line ("code short name", with " счет № " and the account unless it was updated) added to
// the list of its outcome.
void RefreshOwnerFromDirectory(TDBOrder62 &order, TRefreshReport &report);
// Every new owner ("ADD" shareholders of every register list) from the directory, then the
// report in the action log. Returns the report.
TRefreshReport RefreshOwnersFromDirectory(TDBOrder62 &order);
// Clears the action log and writes each non-empty list under its heading.
void ShowRefreshReport(const TRefreshReport &report);

} // namespace tarn
