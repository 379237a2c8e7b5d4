#pragma once

#include "dbf_order_formats.h"
#include "dbf_order_loader.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace tarn {

class TDataSet;
class TField;

// The securities rows of a file in a format that writes them: the file's fields of each list of
// columns looked up once, so a record's row only reads their values. Reads the dataset's current
// record; the dataset must outlive it and keep its fields. Calling thread.
class TOrderSecRows final
{
public:
    TOrderSecRows(const TDataSet &dbf, int templateId);

    // The row of the current record; nothing when the format writes none.
    std::optional<TBoundStatement> Of(int docId) const;

private:
    struct TColumn
    {
        QString Name;
        const TField *Field; // null: the file lacks it, or the value is fixed; not owned
        std::optional<QVariant> Fixed;
    };

    static std::vector<TColumn> plan(const TDataSet &dbf, const QList<TDbfSecColumn> &list);

    const TDbfOrderFormat &m_format;
    const TField *m_pawnList; // not owned
    std::vector<TColumn> m_pledged;
    std::vector<TColumn> m_free;
};

} // namespace tarn
