/*
 * Makes the newest participants directory object the open one and lets edits to one participant be
 * taken back. Each object remembers the one open before it and restores it when destroyed, so they
 * have to be destroyed in reverse order of creation. The snapshot covers the participant and both
 * details.
 */
#include "tranzit_contragents_data.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/dataset_utils.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {
TDBTranzitContragents *g_openParticipants = nullptr;
}

TDBTranzitContragents *OpenTranzitContragents()
{
    return g_openParticipants;
}

TDBTranzitContragents::TDBTranzitContragents(const QString &connectionName)
    : TPersonDirectoryBatch({u"tranzit_contragents"_s,
                             u"select * from tranzit_contragents order by person_code"_s,
                             u"tranzit_contragent_id"_s, u"DC"_s,
                             u"tranzit_contragent_accounts"_s, u"account_id"_s},
                            connectionName)
    , m_previous(g_openParticipants)
{
    g_openParticipants = this;
}

TDBTranzitContragents::~TDBTranzitContragents()
{
    g_openParticipants = m_previous;
}

void TDBTranzitContragents::TakeSnapshot()
{
    // Detail rows still being edited are posted first, so that the kept arrays hold them.
    PostDataSets({&RegDocs(), &Accounts()});
    m_snapshot = TSnapshot{SaveRecordToVariant(Participants()), DataSetToVarArray(RegDocs()),
                           DataSetToVarArray(Accounts())};
}

void TDBTranzitContragents::RestoreSnapshot()
{
    if (!m_snapshot)
        return;
    // The participant whose snapshot was taken must still be current, since its record and the
    // linked details are written in place.
    RestoreRecordChanges(Participants(), m_snapshot->Participant);
    // The kept rows come back as they were, under keys of their own counters.
    VarArrayToDataSet(RegDocs(), m_snapshot->RegDocs, u"person_reg_doc_id"_s, {},
                      u"person_reg_doc_id"_s);
    VarArrayToDataSet(Accounts(), m_snapshot->Accounts, u"account_id"_s, {}, u"account_id"_s);
    PostDataSets(DataSets());
}

} // namespace tarn
