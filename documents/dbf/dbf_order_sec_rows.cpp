/*
 * Builds the order_sec insert for a record in two stages. Construction resolves each column list
 * of the format to field pointers or fixed values; each later call picks one list, takes its
 * cached SQL text and binds the current record's values. The text and the binds match because both
 * take their names from the same list.
 */
#include "dbf_order_sec_rows.h"

#include "dbf_record_values.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>

#include <map>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The securities insert of a list of columns, made once per list.
static const QString &orderSecInsertText(const QList<TDbfSecColumn> &list)
{
    // Keyed by the address of the list's first element, so the lists must stay in place and
    // unchanged. One map per thread needs no lock.
    thread_local std::map<const TDbfSecColumn *, QString> texts;
    QString &text = texts[list.constData()];
    if (text.isEmpty()) {
        QStringList columns{u"doc_id"_s};
        QStringList values{u":doc_id"_s};
        for (const TDbfSecColumn &column : list) {
            const QString name = QString::fromUtf16(column.Column);
            columns << name;
            values << u':' + name;
        }
        // Columns a and b give "insert into order_sec (doc_id, a, b) values (:doc_id, :a, :b)".
        text = u"insert into order_sec (%1) values (%2)"_s.arg(columns.join(u", "_s),
                                                               values.join(u", "_s));
    }
    return text;
}

// The plans read m_format during initialisation, so it must stay declared before them.
TOrderSecRows::TOrderSecRows(const TDataSet &dbf, int templateId)
    : m_format(DbfOrderFormatOf(templateId))
    , m_pawnList(dbf.FindField(u"PAWN_LIST"_s))
    , m_pledged(plan(dbf, m_format.SecColumns))
    , m_free(plan(dbf, m_format.FreeColumns))
{}

std::optional<TBoundStatement> TOrderSecRows::Of(int docId) const
{
    if (m_format.Detail != TDbfDetail::OrderSec)
        return std::nullopt;
    // Only an exact "N" selects the free columns. A missing or blank PAWN_LIST, or a format
    // without free columns, falls back to SecColumns.
    const bool free = !m_format.FreeColumns.isEmpty() && DbfFieldText(m_pawnList) == u"N"_s;
    const QList<TDbfSecColumn> &list = free ? m_format.FreeColumns : m_format.SecColumns;
    TBoundStatement statement{orderSecInsertText(list), {{u"doc_id"_s, docId}}};
    for (const TColumn &column : free ? m_free : m_pledged)
        statement.Binds.insert(column.Name,
                               column.Fixed ? *column.Fixed : DbfSecValue(column.Field));
    return statement;
}

std::vector<TOrderSecRows::TColumn> TOrderSecRows::plan(const TDataSet &dbf,
                                                        const QList<TDbfSecColumn> &list)
{
    std::vector<TColumn> columns;
    for (const TDbfSecColumn &column : list) {
        // A column naming no source field takes its fixed value. One whose field the file lacks
        // keeps a null pointer and is later bound as null, so the SQL text stays the same for
        // every file.
        columns.push_back(column.Field ? TColumn{QString::fromUtf16(column.Column),
                                                 dbf.FindField(QString::fromUtf16(column.Field)),
                                                 std::nullopt}
                                       : TColumn{QString::fromUtf16(column.Column), nullptr,
                                                 QVariant(QString::fromUtf16(column.Fixed))});
    }
    return columns;
}

std::optional<TBoundStatement> BuildOrderSecInsert(const TDataSet &dbf, int docId, int templateId)
{
    return TOrderSecRows(dbf, templateId).Of(docId);
}

} // namespace tarn
