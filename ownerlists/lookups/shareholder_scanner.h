#pragma once

#include <foundation/data/dataset.h>

#include <QList>
#include <QString>

namespace tarn {

// Walks the rows of one owner (sh_dtl_code), account and, when given, category of a shareholder
// dataset, found through the dataset's named indexes (never a walk of the list):
//     scanner.Start(clone, code, category, account);
//     while (scanner.Next()) { ...the current row... }
// Comparisons are exact. Callers run it on the model's clone of the shareholder dataset, so
// that the grid's current row does not move. Keeps no resources; the dataset is not owned.
class TShareholderScanner
{
public:
    void Start(TDataSet &dataSet, const QString &code, const QString &category,
               const QString &account);
    // Moves to the next row of the owner and answers true; false when there is none (the
    // cursor then stays on the last row visited).
    bool Next();

private:
    TDataSet *m_dataSet = nullptr;
    QList<TBookmark> m_rows;
    qsizetype m_next = 0;
};

} // namespace tarn
