#pragma once

#include <foundation/dm/index_list.h>

#include <QList>
#include <QString>

#include <memory>

namespace tarn {

class TDataSet;
class TQVTADOQuery;

// The contragents directory's data object: the counterparties in registers and depositories
// (contragents), their identity and registration documents (person_reg_docs, person_type
// 'DR', person_id read as contragent_id) and their accounts (contragentaccounts), in batch
// datasets on one connection, the details following the current contragent. Changes wait in
// memory until ApplyUpdates writes them in one transaction. While it lives it is the open
// contragents directory (OpenReestrContragents), which the item forms work on; one at a time.
// Owned by the contragents plug-in; the thread of its connection.
class TDbReestrContragents final
{
public:
    // Opens the three datasets on connectionName (the calling thread's connection when empty).
    explicit TDbReestrContragents(const QString &connectionName = {});
    ~TDbReestrContragents();
    TDbReestrContragents(const TDbReestrContragents &) = delete;
    TDbReestrContragents &operator=(const TDbReestrContragents &) = delete;

    TQVTADOQuery &Contragents() const { return *m_contragents; }
    TQVTADOQuery &Documents() const { return *m_documents; }
    TQVTADOQuery &Accounts() const { return *m_accounts; }
    // Masters before details.
    QList<TDataSet *> DataSets() const;

    // The modified flag or any pending change of the three.
    bool IsModified() const;
    void SetModified(bool value) { m_modified = value; }
    // Writes every pending change in one transaction; a failure leaves them pending.
    void ApplyUpdates();
    void CancelUpdates();
    // The current contragent's documents, then its accounts, then the contragent itself.
    void DeleteContragent();

    // The parent key of the rows the item form's lists add ("contragent_id").
    TIndexList &IndexList() { return m_indexList; }

private:
    std::unique_ptr<TQVTADOQuery> m_contragents;
    std::unique_ptr<TQVTADOQuery> m_documents;
    std::unique_ptr<TQVTADOQuery> m_accounts;
    TIndexList m_indexList;
    bool m_modified = false;
    TDbReestrContragents *m_previous = nullptr;
};

// The contragents directory open in the running directory window; null while none is.
TDbReestrContragents *OpenReestrContragents();

} // namespace tarn
