#pragma once

#include "order_loader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

namespace tarn {

// The statements one block of a loaded document becomes: the insert of a new row of a sub-table,
// or the update of the row its enclosing block wrote. Names reach a statement only as the
// catalog quoted them; values are bound by position. Used by TOrderLoader on its loading thread.

// The catalog's quoted names of the block's table; each throws ELoadOrder for a name the database
// lacks.
struct TBlockNames
{
    std::function<QString()> Table;
    std::function<QString(const QString &name)> Column;
};

// What a block writes besides the loader's id: quoted columns with their values, in order, then
// the key counters by name (resolved to columns only when a statement is built).
struct TBlockRow
{
    QStringList Columns;
    QVariantList Values;
    QList<std::pair<QString, qint64>> Keys;
};

// The insert of the row with the loader's id first (bound at 0). Blocks of one template tag with
// the same shape of fields share their text, kept in cache.
TLoaderStatement BlockInsertStatement(const TBlockRow &row, const QString &idColumn,
                                      const QByteArray &shape, QHash<QByteArray, QString> &cache,
                                      const TBlockNames &names);

// The update of the row whose loader's id, filter pairs and chosen keys (whereKeys: "TRUE" all
// of keyValues, else the one of that name) match; the loader's id is bound after the new values.
TLoaderStatement BlockUpdateStatement(const TBlockRow &row, const QString &idColumn,
                                      const QString &filterKeys,
                                      const QList<std::pair<QString, qint64>> &keyValues,
                                      const QString &whereKeys, const TBlockNames &names);

} // namespace tarn
