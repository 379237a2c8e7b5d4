/*
 * Keeps, for each dataset, the edits that filter it and a count of open suspensions, and answers
 * for a record whether it may show. RegisterEdit() installs a handler on the dataset that leads to
 * FilterRecord(), which asks the condition of the registered edits. Suspend() raises and lowers
 * the count, and bringing it back to zero can run the dataset's filtering once for all changes
 * made meanwhile. An entry is made on first need and dropped when it has neither edits nor
 * suspensions, or when its dataset is destroyed.
 */
#include "flt_manager.h"

#include "flt_edit.h"
#include "quick_condition.h"

#include <foundation/data/dataset.h>
#include <platform/core/exceptions.h>

#include <algorithm>

namespace tarn {

TFltManager::TFltManager() = default;

TFltManager::~TFltManager()
{
    for (auto &item : m_dataSets)
        disconnect(item.second.Destroyed);
}

TFltManager &FltManager()
{
    static TFltManager manager;
    return manager;
}

TFltManager::TDataSetEntry &TFltManager::entry(TDataSet *dataSet)
{
    const auto [it, added] = m_dataSets.try_emplace(dataSet);
    if (added) {
        // The key is a plain address: an entry left behind could be taken for that of a later
        // dataset created at the same place.
        it->second.Destroyed = connect(dataSet, &QObject::destroyed, this,
                                       [this, dataSet] { m_dataSets.erase(dataSet); });
    }
    return it->second;
}

void TFltManager::dropIfUnused(const TDataSet *dataSet)
{
    const auto it = m_dataSets.find(dataSet);
    // A suspended entry stays even without edits, or its count would be lost: a panel being
    // rebuilt removes its old edits before it adds new ones.
    if (it == m_dataSets.end() || !it->second.Edits.empty() || it->second.Suspended > 0)
        return;
    disconnect(it->second.Destroyed);
    m_dataSets.erase(it);
}

void TFltManager::RegisterEdit(TFltEdit *edit)
{
    TDataSet *dataSet = edit->FltDataSet();
    if (!dataSet)
        return;
    TDataSetEntry &item = entry(dataSet);
    if (std::find(item.Edits.begin(), item.Edits.end(), edit) == item.Edits.end())
        item.Edits.push_back(edit);
    if (item.FilterInstalled)
        return;
    // Installed once per dataset while it has edits: installing refilters a filtered dataset,
    // which a panel of many edits would otherwise repeat for each of them.
    item.FilterInstalled = true;
    dataSet->SetOnFilterRecord([](TDataSet &set) { return FltManager().FilterRecord(set); });
}

void TFltManager::UnregisterEdit(TFltEdit *edit)
{
    // Searched in every dataset: the edit's dataset may already be gone.
    for (auto it = m_dataSets.begin(); it != m_dataSets.end(); ++it) {
        auto &edits = it->second.Edits;
        const auto found = std::find(edits.begin(), edits.end(), edit);
        if (found == edits.end())
            continue;
        edits.erase(found);
        // This may erase the entry the iterator points to, so the loop must end here. An edit
        // stands under one dataset at most.
        dropIfUnused(it->first);
        return;
    }
}

void TFltManager::Suspend(TDataSet *dataSet, bool finish, bool apply)
{
    if (!dataSet)
        return;
    TDataSetEntry &item = entry(dataSet);
    // Two nested suspensions bring the count to 2: the first end leaves 1 and returns, the second
    // reaches 0 and goes on. An end without a start gives -1, which is set back to 0 below.
    item.Suspended += finish ? -1 : 1;
    if (item.Suspended > 0)
        return;
    item.Suspended = 0;
    const bool hasFilters = HasFilters(dataSet);
    // May erase the entry, so item must not be used after this call.
    dropIfUnused(dataSet);
    // The count has to be 0 by now, since FilterRecord() accepts every row while it is higher.
    if (apply)
        applyAfterSuspension(*dataSet, hasFilters);
}

void TFltManager::applyAfterSuspension(TDataSet &dataSet, bool hasFilters)
{
    if (!dataSet.Active())
        return;
    try {
        const TBookmark current = dataSet.GetBookmark();
        if (hasFilters || !dataSet.Filter().isEmpty()) {
            if (dataSet.Filtered())
                dataSet.Refilter();
            else
                dataSet.SetFiltered(true);
        } else if (dataSet.Filtered()) {
            dataSet.SetFiltered(false);
        } else {
            // Nothing to filter by and filtering already off: the rows have not changed, so there
            // is no record to return to.
            return;
        }
        dataSet.GotoBookmark(current);
    } catch (const Exception &) {
        // A panel rebuilt under a dataset that cannot refilter (a pending edit that does not
        // post) leaves the rows as they were; the next change of an edit tries again.
    }
}

bool TFltManager::IsActive(const TDataSet *dataSet) const
{
    const auto it = m_dataSets.find(dataSet);
    return it == m_dataSets.end() || it->second.Suspended < 1;
}

bool TFltManager::HasFilters(const TDataSet *dataSet) const
{
    const auto it = m_dataSets.find(dataSet);
    if (it == m_dataSets.end())
        return false;
    return std::any_of(it->second.Edits.begin(), it->second.Edits.end(),
                       [](const TFltEdit *edit) { return !edit->text().isEmpty(); });
}

bool TFltManager::FilterRecord(TDataSet &dataSet) const
{
    const auto it = m_dataSets.find(&dataSet);
    if (it == m_dataSets.end() || it->second.Suspended > 0)
        return true;
    for (const TFltEdit *edit : it->second.Edits) {
        // The cheap tests come before the field lookup, as this runs for each edit on every row.
        if (edit->IsIgnored() || edit->Condition().IsEmpty())
            continue;
        const TField *field = edit->FilterField();
        if (!field || IsQuickFilterIgnoredType(field->DataType()))
            continue;
        // One failing edit rejects the row, while the words within an edit are alternatives:
        // "ab|cd" under one column and "x" under another need ab or cd in the first and x in the
        // second.
        if (!edit->Condition().Passes(*field))
            return false;
    }
    return true;
}

TFltSuspension::TFltSuspension(TDataSet *dataSet, bool apply)
    : m_dataSet(dataSet)
    , m_apply(apply)
{
    // A start leaves the count above zero, so Suspend() returns before it looks at apply; only the
    // call in the destructor uses it.
    FltManager().Suspend(m_dataSet, false, m_apply);
}

TFltSuspension::~TFltSuspension()
{
    // If the dataset was destroyed within the scope, the pointer is null and nothing happens; its
    // entry went with it.
    FltManager().Suspend(m_dataSet, true, m_apply);
}

} // namespace tarn
