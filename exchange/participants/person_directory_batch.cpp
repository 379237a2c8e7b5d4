/*
 * Holds a directory of persons as three cached datasets, the persons and two details linked to
 * them by the same key. Edits, deletions included, gather in the datasets until ApplyUpdates
 * writes them or CancelUpdates drops them. The details show the current person's rows only, and
 * opening, deleting and closing all rely on that link.
 */
#include "person_directory_batch.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDetailIndex = u"person"_s;

std::unique_ptr<TQVTADOQuery> openBatch(const QString &connectionName, const QString &table,
                                        const QString &sql, const QString &key,
                                        const QVariantMap &params = {})
{
    auto set = std::make_unique<TQVTADOQuery>();
    set->setObjectName(table);
    set->SetConnectionName(connectionName);
    set->SetSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        set->SetParam(it.key(), it.value());
    set->SetUniqueTable(table);
    set->SetCachedUpdates(true);
    set->Open();
    // Set after Open, when the result's fields are there to be marked as key.
    set->FieldByName(key).ProviderFlags.InKey = true;
    return set;
}

} // namespace

TPersonDirectoryBatch::TPersonDirectoryBatch(const TPersonDirectoryTables &tables,
                                             const QString &connectionName)
{
    // Without a data module for the thread the empty name is passed on as it is.
    const QString connection =
        connectionName.isEmpty() && DU() ? DU()->Connection() : connectionName;
    m_persons = openBatch(connection, tables.Table, tables.Sql, tables.LinkKey);
    m_regDocs = openBatch(
        connection, u"person_reg_docs"_s,
        u"select person_reg_doc_id, person_id as %1, person_type, doc_type, doc_num, doc_ser, "
        "doc_date, org, doc_type_name, doc_place from person_reg_docs "
        "where person_type = :person_type order by person_id, person_reg_doc_id"_s.arg(
            tables.LinkKey),
        u"person_reg_doc_id"_s, {{u"person_type"_s, tables.PersonType}});
    // Read under the link key's name, written back as the table's person_id.
    m_regDocs->FieldByName(tables.LinkKey).Origin = u"person_reg_docs.person_id"_s;
    // The statement selects one person type only, so a new row has to carry it to be found again
    // at the next opening.
    m_regDocs->OnNewRecord = [type = tables.PersonType](TDataSet &set) {
        set.FieldByName(u"person_type"_s).SetValue(type);
    };
    m_accounts = openBatch(connection, tables.AccountsTable,
                           u"select * from %1 order by %2"_s.arg(tables.AccountsTable,
                                                                 tables.AccountKey),
                           tables.AccountKey);
    for (TQVTADOQuery *detail : {m_regDocs.get(), m_accounts.get()}) {
        detail->AddIndex(kDetailIndex, tables.LinkKey);
        detail->SetMasterLink(m_persons.get(), tables.LinkKey, kDetailIndex);
    }
    m_persons->First();
}

TPersonDirectoryBatch::~TPersonDirectoryBatch()
{
    // Details first: a master closing under them would make them follow it.
    m_accounts->SetMasterLink(nullptr, {}, {});
    m_regDocs->SetMasterLink(nullptr, {}, {});
}

QList<TDataSet *> TPersonDirectoryBatch::DataSets() const
{
    return {m_persons.get(), m_regDocs.get(), m_accounts.get()};
}

void TPersonDirectoryBatch::ApplyUpdates()
{
    // When the write throws, Modified keeps its value and the batch still counts as changed.
    UpdateBatchDataSets(DataSets());
    Modified = false;
}

void TPersonDirectoryBatch::CancelUpdates()
{
    for (TDataSet *set : DataSets()) {
        // A row still being edited is not yet among the cached changes, so it is cancelled on its
        // own first.
        if (set->State() == TDataSetState::Edit || set->State() == TDataSetState::Insert)
            set->Cancel();
        set->CancelUpdates();
    }
    Modified = false;
}

bool TPersonDirectoryBatch::IsModified() const
{
    return Modified || DataSetsModified(DataSets());
}

void TPersonDirectoryBatch::DeletePerson()
{
    if (m_persons->IsEmpty())
        return;
    PostDataSets(DataSets());
    // The details go while the person is still current. After m_persons->Delete() the link would
    // show another person's rows, and clearing would remove those.
    ClearDataSet(*m_regDocs);
    ClearDataSet(*m_accounts);
    m_persons->Delete();
    Modified = true;
}

} // namespace tarn
