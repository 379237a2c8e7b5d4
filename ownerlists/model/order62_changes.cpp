// The owner-list model's changes: written back in one transaction, dropped, rolled back to save
// points, and the bulk read that many changes are made in.

#include "order62_model.h"
#include "order62_sets.h"

#include <ownerlists/directory/kept_write_statements.h>

#include <foundation/data/client_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

void TDBOrder62::ApplyUpdates()
{
    QList<TQVTADOClientDataSet *> sets;
    for (const auto &set : m_sets)
        sets.append(set.get());
    PostDataSets(DataSets());
    {
        const TKeptWriteStatements kept({sets.cbegin(), sets.cend()});
        ApplyClientDataSetUpdates(sets);
    }
    m_modified = false;
}

bool TDBOrder62::IsModified() const
{
    return m_modified || DataSetsModified(DataSets());
}

void TDBOrder62::PostEdits()
{
    PostDataSets(DataSets());
    m_modified = true;
}

void TDBOrder62::CancelUpdates()
{
    for (const auto &set : m_sets) {
        if (o62::Editing(*set))
            set->Cancel();
        set->CancelUpdates();
    }
}

QList<int> TDBOrder62::GetSavePoints()
{
    QList<int> points;
    for (const auto &set : m_sets)
        points.append(set->SavePoint());
    return points;
}

void TDBOrder62::SetSavePoints(const QList<int> &points)
{
    if (points.size() != kDataSetCount)
        throw EArgumentError(u"Нужно %1 точек сохранения списка владельцев"_s.arg(kDataSetCount));
    // Details first, so that a master rolled back does not leave them showing stale rows.
    for (int i = kDataSetCount - 1; i >= 0; --i)
        GetDataSet(i).RollBackToSavePoint(points.at(i));
}

void TDBOrder62::BeginBlockRead(qsizetype expectedRows, const QStringList &perRow)
{
    // Only the pending edits are posted: disabled controls would also stop the details
    // following their masters, which every walk here relies on.
    PostDataSets(DataSets());
    // A bulk fill reads the directory a few statements at a time, once per shareholder: they
    // are prepared once for the whole block instead of once per read; and it makes new rows
    // by the thousand, whose ids are drawn in blocks instead of one trip to the counters each.
    if (m_blockRead++ == 0) {
        m_blockReadStatements = std::make_unique<TKeptStatementsScope>();
        m_blockReadIds = std::make_unique<TIdBlockScope>();
    }
    if (expectedRows > 0)
        m_blockReadIds->ExpectIds(expectedRows, perRow);
}

void TDBOrder62::EndBlockRead()
{
    if (m_blockRead > 0 && --m_blockRead == 0) {
        m_blockReadIds.reset();
        m_blockReadStatements.reset();
        if (std::exchange(m_scrolledInBlock, false)) {
            // Also called as a failed block unwinds: nothing may leave here.
            try {
                scrolled();
            } catch (const Exception &e) {
                WriteLog(u"Индексы списка владельцев не обновлены: "_s + e.Message());
            }
        }
    }
}

} // namespace tarn
