// Numbered save points of a dataset's change log.

#include "dataset.h"

#include <platform/core/exceptions.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

int TDataSet::SavePoint()
{
    checkBrowse();
    TSavePoint point;
    point.Number = m_nextSavePoint++;
    point.Records = m_records;
    point.SlotCount = m_places.Count();
    m_savePoints.push_back(std::move(point));
    return m_savePoints.back().Number;
}

void TDataSet::rememberBeforeImage(qsizetype slot)
{
    TSavePoint &newest = m_savePoints.back();
    if (slot >= newest.SlotCount || newest.Images.contains(slot))
        return;
    const QVariant *start = rowStart(slot);
    newest.Images.insert(slot, QList<QVariant>(start, start + m_columns));
}

void TDataSet::RollBackToSavePoint(int savePoint)
{
    const auto target =
        std::find_if(m_savePoints.begin(), m_savePoints.end(),
                     [savePoint](const TSavePoint &p) { return p.Number == savePoint; });
    if (target == m_savePoints.end())
        throw EDatabaseError(u"Точка сохранения %1 не найдена"_s.arg(savePoint));
    checkActive();
    Cancel();
    const TBookmark bookmark = GetBookmark();
    rowsChanged();
    // Newest first: an older save point's image of a place is the older value and wins.
    for (auto it = m_savePoints.end(); it != target;) {
        --it;
        for (auto image = it->Images.cbegin(); image != it->Images.cend(); ++image)
            std::copy(image.value().begin(), image.value().end(), rowStart(image.key()));
    }
    m_records = target->Records;
    target->Images.clear();
    m_savePoints.erase(target + 1, m_savePoints.end());
    // Written marks name changes of rows that may be back as they were: the next write
    // writes them again.
    m_written.clear();
    invalidateIndexes();
    rebuildView();
    m_current = -1;
    if (!GotoBookmark(bookmark))
        moveTo(m_view.empty() ? -1 : 0, false);
    m_bof = true;
    m_eof = m_view.empty();
    if (!ControlsDisabled())
        Q_EMIT layoutReset();
}

} // namespace tarn
