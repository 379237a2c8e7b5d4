#include "selection_order.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace tarn {

TSelectionOrder::TSelectionOrder(QObject *parent)
    : QObject(parent)
{}

void TSelectionOrder::Attach(QAbstractItemView *view)
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    clear();
    if (!view || !view->selectionModel())
        return;
    m_connections.push_back(connect(view->selectionModel(), &QItemSelectionModel::selectionChanged,
                                    this, &TSelectionOrder::onSelectionChanged));
    m_connections.push_back(
        connect(view->model(), &QAbstractItemModel::modelReset, this, &TSelectionOrder::clear));
}

void TSelectionOrder::clear()
{
    m_order.clear();
    m_selected.clear();
}

void TSelectionOrder::onSelectionChanged(const QItemSelection &selected,
                                         const QItemSelection &deselected)
{
    for (const QItemSelectionRange &range : deselected) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            m_selected.remove(row);
    }
    for (const QItemSelectionRange &range : selected) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (m_selected.contains(row))
                continue; // another column of a row already selected
            m_selected.insert(row, ++m_next);
            m_order.emplace_back(row, m_next);
        }
    }
    // Stale entries are dropped once they outnumber the live ones, so the list stays small.
    if (m_order.size() > 2 * size_t(m_selected.size()) + 64) {
        std::erase_if(m_order, [this](const std::pair<int, quint64> &entry) {
            return m_selected.value(entry.first) != entry.second;
        });
    }
}

QList<int> TSelectionOrder::Rows() const
{
    QList<int> rows;
    rows.reserve(m_selected.size());
    for (const auto &[row, number] : m_order) {
        if (m_selected.value(row) == number)
            rows.append(row);
    }
    return rows;
}

} // namespace tarn
