#pragma once

#include <foundation/dm/index_list.h>

#include <QList>
#include <QString>

#include <memory>

namespace tarn {

class TDataSet;
class TQVTADOQuery;

// Where a directory of persons keeps its rows: the persons' table (its statement and the key
// that links the details), the person type of their registration documents in
// person_reg_docs (person_id read under the link key's name), and their accounts' table.
struct TPersonDirectoryTables
{
    QString Table;
    QString Sql;
    QString LinkKey;
    QString PersonType;
    QString AccountsTable;
    QString AccountKey;
};

// A directory of persons with their registration documents and accounts, in batch datasets on
// one connection, the details following the current person. Nothing reaches the database
// before ApplyUpdates, which writes all three in one transaction. The base of the contragents'
// and the transit participants' data objects. The thread of its connection.
class TPersonDirectoryBatch
{
public:
    // Opens the three datasets on connectionName (the calling thread's connection when empty).
    TPersonDirectoryBatch(const TPersonDirectoryTables &tables, const QString &connectionName);
    virtual ~TPersonDirectoryBatch();
    TPersonDirectoryBatch(const TPersonDirectoryBatch &) = delete;
    TPersonDirectoryBatch &operator=(const TPersonDirectoryBatch &) = delete;

    TQVTADOQuery &Persons() const { return *m_persons; }
    TQVTADOQuery &RegDocs() const { return *m_regDocs; }
    TQVTADOQuery &Accounts() const { return *m_accounts; }
    // Masters before details.
    QList<TDataSet *> DataSets() const;

    void ApplyUpdates();
    void CancelUpdates();
    // Modified, or any pending change of the three.
    bool IsModified() const;
    // Set by the item forms for what the datasets do not show as a change.
    bool Modified = false;
    // The current person's documents and accounts, then the person (in the batch).
    void DeletePerson();

    // The current person's key under the link key's name, for the lists' new rows.
    TIndexList &IndexList() { return m_indexList; }

private:
    std::unique_ptr<TQVTADOQuery> m_persons;
    std::unique_ptr<TQVTADOQuery> m_regDocs;
    std::unique_ptr<TQVTADOQuery> m_accounts;
    TIndexList m_indexList;
};

} // namespace tarn
