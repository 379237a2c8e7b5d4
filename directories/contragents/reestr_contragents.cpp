#include "reestr_contragents.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

TDbReestrContragents *g_openContragents = nullptr;

const QString kDetailIndex = u"contragent"_s;
const QString kContragentId = u"contragent_id"_s;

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

void deleteAllRows(TDataSet &rows)
{
    while (!rows.IsEmpty()) {
        rows.First();
        rows.Delete();
    }
}

} // namespace

TDbReestrContragents *OpenReestrContragents()
{
    return g_openContragents;
}

TDbReestrContragents::TDbReestrContragents(const QString &connectionName)
{
    const QString connection =
        connectionName.isEmpty() && DU() ? DU()->Connection() : connectionName;
    m_contragents = openBatch(connection, u"contragents"_s,
                              u"select * from contragents order by person_code"_s, kContragentId);
    m_documents = openBatch(
        connection, u"person_reg_docs"_s,
        u"select person_reg_doc_id, person_id as contragent_id, person_type, doc_type, doc_num, "
        "doc_ser, doc_date, org, doc_type_name, doc_place from person_reg_docs "
        "where person_type = 'DR' order by person_id, person_reg_doc_id"_s,
        u"person_reg_doc_id"_s);
    // Read as contragent_id, written back as the table's person_id.
    m_documents->FieldByName(kContragentId).Origin = u"person_reg_docs.person_id"_s;
    m_documents->OnNewRecord = [](TDataSet &set) {
        set.FieldByName(u"person_type"_s).SetValue(u"DR"_s);
    };
    m_accounts = openBatch(connection, u"contragentaccounts"_s,
                           u"select * from contragentaccounts order by contragent_acc_id"_s,
                           u"contragent_acc_id"_s);
    for (TQVTADOQuery *detail : {m_documents.get(), m_accounts.get()}) {
        detail->AddIndex(kDetailIndex, kContragentId);
        detail->SetMasterLink(m_contragents.get(), kContragentId, kDetailIndex);
    }
    m_contragents->First();
    m_previous = g_openContragents;
    g_openContragents = this;
}

TDbReestrContragents::~TDbReestrContragents()
{
    g_openContragents = m_previous;
    // Details first: a master closing under them would make them follow it.
    m_accounts->SetMasterLink(nullptr, {}, {});
    m_documents->SetMasterLink(nullptr, {}, {});
}

QList<TDataSet *> TDbReestrContragents::DataSets() const
{
    return {m_contragents.get(), m_documents.get(), m_accounts.get()};
}

bool TDbReestrContragents::IsModified() const
{
    return m_modified || DataSetsModified(DataSets());
}

void TDbReestrContragents::ApplyUpdates()
{
    UpdateBatchDataSets(DataSets());
    m_modified = false;
}

void TDbReestrContragents::CancelUpdates()
{
    for (TDataSet *set : DataSets()) {
        if (set->State() == TDataSetState::Edit || set->State() == TDataSetState::Insert)
            set->Cancel();
        set->CancelUpdates();
    }
    m_modified = false;
}

void TDbReestrContragents::DeleteContragent()
{
    if (m_contragents->IsEmpty())
        return;
    PostDataSets(DataSets());
    deleteAllRows(*m_documents);
    deleteAllRows(*m_accounts);
    m_contragents->Delete();
    m_modified = true;
}

} // namespace tarn
