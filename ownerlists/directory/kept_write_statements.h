#pragma once

#include <foundation/data/sql_dataset.h>

#include <QList>

namespace tarn {

// Keeps the write statements of the datasets prepared while it lives: a save of thousands of
// rows prepares each insert, update and delete shape once instead of once per row. Lives no
// longer than one save, so that no statement outlives its connection.
class TKeptWriteStatements final
{
public:
    explicit TKeptWriteStatements(QList<TSqlDataSet *> sets)
        : m_sets(std::move(sets))
    {
        for (TSqlDataSet *set : m_sets)
            set->SetKeepStatements(true);
    }
    ~TKeptWriteStatements()
    {
        for (TSqlDataSet *set : m_sets)
            set->SetKeepStatements(false);
    }
    Q_DISABLE_COPY_MOVE(TKeptWriteStatements)

private:
    QList<TSqlDataSet *> m_sets;
};

} // namespace tarn
