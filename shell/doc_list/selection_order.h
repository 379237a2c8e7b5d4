#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

class QAbstractItemView;
class QItemSelection;

namespace tarn {

// The rows selected in a view, in the order the user selected them (a range in its row order),
// which the view's selection model does not promise to keep. Forgets everything when the
// model resets. Follows the view's selection model from Attach on; a child of whoever owns
// it, GUI thread.
class TSelectionOrder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSelectionOrder)

public:
    explicit TSelectionOrder(QObject *parent = nullptr);

    // Follows view's current model and selection model (call again after setModel).
    void Attach(QAbstractItemView *view);
    int Count() const { return int(m_selected.size()); }
    // Model rows, first selected first.
    QList<int> Rows() const;

private:
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void clear();

    // A row's entry counts while the row is still selected by that very selection: a row
    // deselected and selected again has a newer entry at the end.
    std::vector<std::pair<int, quint64>> m_order; // row, selection number
    QHash<int, quint64> m_selected;               // row -> its current selection number
    quint64 m_next = 0;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace tarn
