#pragma once

#include <foundation/dm/index_list.h>
#include <foundation/dm/record_snapshot.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tarn {

class TDataSet;
class TQVTADOQuery;

// The transit participants directory's data object: the participants (tranzit_contragents,
// keyed by tranzit_contragent_id), their registration documents (person_reg_docs, person_type
// 'DC', person_id read as tranzit_contragent_id) and personal accounts
// (tranzit_contragent_accounts), in batch datasets on one connection, the details following
// the current participant. Nothing reaches the database before ApplyUpdates, which writes all
// three in one transaction. While it lives it is the open transit participants directory
// (OpenTranzitContragents), which the item form works on; one at a time. Owned by the
// directory's plug-in; the thread of its connection.
class TDBTranzitContragents final
{
public:
    // Opens the three datasets on connectionName (the calling thread's connection when empty).
    explicit TDBTranzitContragents(const QString &connectionName = {});
    ~TDBTranzitContragents();
    TDBTranzitContragents(const TDBTranzitContragents &) = delete;
    TDBTranzitContragents &operator=(const TDBTranzitContragents &) = delete;

    TQVTADOQuery &Participants() const { return *m_participants; }
    TQVTADOQuery &RegDocs() const { return *m_regDocs; }
    TQVTADOQuery &Accounts() const { return *m_accounts; }
    QList<TDataSet *> DataSets() const;

    void ApplyUpdates();
    void CancelUpdates();
    // The current participant's documents and accounts, then the participant (in the batch).
    void DeleteParticipant();
    // Modified, or any pending change of the three.
    bool IsModified() const;
    bool Modified = false;

    // Keeps the current participant with its documents and accounts; RestoreSnapshot writes
    // the kept values back where they differ and replaces the details by the kept rows.
    void TakeSnapshot();
    void RestoreSnapshot();

    // The current participant's key under "tranzit_contragent_id", for the lists' new rows.
    TIndexList &IndexList() { return m_indexList; }

private:
    struct TSnapshot
    {
        TRecordSnapshot Participant;
        QList<TRecordSnapshot> RegDocs;
        QList<TRecordSnapshot> Accounts;
    };

    std::unique_ptr<TQVTADOQuery> m_participants;
    std::unique_ptr<TQVTADOQuery> m_regDocs;
    std::unique_ptr<TQVTADOQuery> m_accounts;
    TIndexList m_indexList;
    std::optional<TSnapshot> m_snapshot;
    TDBTranzitContragents *m_previous = nullptr;
};

// The transit participants directory open in the running directory window; null while none.
TDBTranzitContragents *OpenTranzitContragents();

} // namespace tarn
