#pragma once

#include "person_directory_batch.h"

#include <foundation/dm/record_snapshot.h>

#include <optional>

namespace tarn {

// The transit participants directory's data object: the participants (tranzit_contragents,
// keyed by tranzit_contragent_id), their registration documents (person_type 'DC') and
// personal accounts (tranzit_contragent_accounts), with a snapshot of one participant that the
// item form's Cancel puts back. While it lives it is the open transit participants directory
// (OpenTranzitContragents), which the item form works on; one at a time. Owned by the
// directory's plug-in; the thread of its connection.
class TDBTranzitContragents final : public TPersonDirectoryBatch
{
public:
    explicit TDBTranzitContragents(const QString &connectionName = {});
    ~TDBTranzitContragents() override;

    TQVTADOQuery &Participants() const { return Persons(); }
    void DeleteParticipant() { DeletePerson(); }

    // Keeps the current participant with its documents and accounts; RestoreSnapshot writes
    // the kept values back where they differ and replaces the details by the kept rows.
    void TakeSnapshot();
    void RestoreSnapshot();

private:
    struct TSnapshot
    {
        TRecordSnapshot Participant;
        QList<TRecordSnapshot> RegDocs;
        QList<TRecordSnapshot> Accounts;
    };

    std::optional<TSnapshot> m_snapshot;
    TDBTranzitContragents *m_previous = nullptr;
};

// The transit participants directory open in the running directory window; null while none.
TDBTranzitContragents *OpenTranzitContragents();

} // namespace tarn
