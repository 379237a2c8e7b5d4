#include "tranzit_contragents_data.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

TDBTranzitContragents *g_openParticipants = nullptr;

const QString kParticipantKey = u"tranzit_contragent_id"_s;
const QString kDetailIndex = u"participant"_s;

std::unique_ptr<TQVTADOQuery> openBatch(const QString &connectionName, const QString &table,
                                        const QString &sql, const QString &key)
{
    auto set = std::make_unique<TQVTADOQuery>();
    set->setObjectName(table);
    set->SetConnectionName(connectionName);
    set->SetSQL(sql);
    set->SetUniqueTable(table);
    set->SetCachedUpdates(true);
    set->Open();
    set->FieldByName(key).ProviderFlags.InKey = true;
    return set;
}

} // namespace

TDBTranzitContragents *OpenTranzitContragents()
{
    return g_openParticipants;
}

TDBTranzitContragents::TDBTranzitContragents(const QString &connectionName)
{
    const QString connection =
        connectionName.isEmpty() && DU() ? DU()->Connection() : connectionName;
    m_participants =
        openBatch(connection, u"tranzit_contragents"_s,
                  u"select * from tranzit_contragents order by person_code"_s, kParticipantKey);
    m_regDocs = openBatch(
        connection, u"person_reg_docs"_s,
        u"select person_reg_doc_id, person_id as tranzit_contragent_id, person_type, doc_type, "
        "doc_num, doc_ser, doc_date, org, doc_type_name, doc_place from person_reg_docs "
        "where person_type = 'DC' order by person_id, person_reg_doc_id"_s,
        u"person_reg_doc_id"_s);
    // Read as tranzit_contragent_id, written back as the table's person_id.
    m_regDocs->FieldByName(kParticipantKey).Origin = u"person_reg_docs.person_id"_s;
    m_regDocs->OnNewRecord = [](TDataSet &set) {
        set.FieldByName(u"person_type"_s).SetValue(u"DC"_s);
    };
    m_accounts = openBatch(connection, u"tranzit_contragent_accounts"_s,
                           u"select * from tranzit_contragent_accounts order by account_id"_s,
                           u"account_id"_s);
    for (TQVTADOQuery *detail : {m_regDocs.get(), m_accounts.get()}) {
        detail->AddIndex(kDetailIndex, kParticipantKey);
        detail->SetMasterLink(m_participants.get(), kParticipantKey, kDetailIndex);
    }
    m_participants->First();
    m_previous = g_openParticipants;
    g_openParticipants = this;
}

TDBTranzitContragents::~TDBTranzitContragents()
{
    g_openParticipants = m_previous;
    m_accounts->SetMasterLink(nullptr, {}, {});
    m_regDocs->SetMasterLink(nullptr, {}, {});
}

QList<TDataSet *> TDBTranzitContragents::DataSets() const
{
    return {m_participants.get(), m_regDocs.get(), m_accounts.get()};
}

void TDBTranzitContragents::ApplyUpdates()
{
    UpdateBatchDataSets(DataSets());
    Modified = false;
}

void TDBTranzitContragents::CancelUpdates()
{
    for (TDataSet *set : DataSets()) {
        if (set->State() == TDataSetState::Edit || set->State() == TDataSetState::Insert)
            set->Cancel();
        set->CancelUpdates();
    }
    Modified = false;
}

bool TDBTranzitContragents::IsModified() const
{
    return Modified || DataSetsModified(DataSets());
}

void TDBTranzitContragents::DeleteParticipant()
{
    if (m_participants->IsEmpty())
        return;
    PostDataSets(DataSets());
    ClearDataSet(*m_regDocs);
    ClearDataSet(*m_accounts);
    m_participants->Delete();
    Modified = true;
}

void TDBTranzitContragents::TakeSnapshot()
{
    PostDataSets({m_regDocs.get(), m_accounts.get()});
    m_snapshot = TSnapshot{SaveRecordToVariant(*m_participants), DataSetToVarArray(*m_regDocs),
                           DataSetToVarArray(*m_accounts)};
}

void TDBTranzitContragents::RestoreSnapshot()
{
    if (!m_snapshot)
        return;
    RestoreRecordChanges(*m_participants, m_snapshot->Participant);
    // The kept rows come back as they were, under keys of their own counters.
    VarArrayToDataSet(*m_regDocs, m_snapshot->RegDocs, u"person_reg_doc_id"_s, {},
                      u"person_reg_doc_id"_s);
    VarArrayToDataSet(*m_accounts, m_snapshot->Accounts, u"account_id"_s, {}, u"account_id"_s);
    PostDataSets(DataSets());
}

} // namespace tarn
