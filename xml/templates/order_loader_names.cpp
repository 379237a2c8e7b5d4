// The names a loaded document's body writes to: tables and columns from the stored templates and
// descriptors, each found in the catalog and quoted before it enters a statement; the key
// counters of the blocks; the loader's id and its column.

#include "order_loader.h"

#include <foundation/data/column_info.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>

#include <QRegularExpression>
#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TOrderLoader::Table(const QString &name)
{
    if (const auto known = m_tables.constFind(name); known != m_tables.cend())
        return *known;
    // Only plain names: a quoted one could reach the catalog as the name it quotes.
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    if (!plain.match(name).hasMatch() || TableColumns(db, name).isEmpty())
        throw ELoadOrder(u"В базе данных нет таблицы [%1], указанной в шаблоне"_s.arg(name));
    return *m_tables.insert(name, QuoteDictIdentifier(name.toLower()));
}

QString TOrderLoader::Column(const QString &table, const QString &name, TFieldType *type)
{
    QHash<QString, std::pair<QString, TFieldType>> &known = m_columns[table];
    auto found = known.constFind(name);
    if (found == known.cend()) {
        const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
        for (const TColumnInfo &column : TableColumns(db, table)) {
            if (column.Name.compare(name, Qt::CaseInsensitive) == 0) {
                found = known.insert(name, {QuoteDictIdentifier(column.Name), column.DataType});
                break;
            }
        }
    }
    if (found != known.cend()) {
        if (type)
            *type = found->second;
        return found->first;
    }
    throw ELoadOrder(u"В таблице [%1] нет поля [%2], указанного в шаблоне"_s.arg(table, name));
}

qint64 &TOrderLoader::KeyValue(const QString &name)
{
    for (auto &entry : m_keyValues) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    m_keyValues.append({name, 0});
    return m_keyValues.last().second;
}

void TOrderLoader::NextKeyValue(const QString &key, const QString &counterName)
{
    if (!counterName.isEmpty())
        KeyValue(key) = GetCounterList(DU()->Connection()).NextId(counterName);
    else
        KeyValue(key) += 1;
}

int TOrderLoader::GetID() const
{
    if (m_loadKind == 0)
        return m_docId;
    if (m_loadKind == 1)
        return m_tranzitDocId;
    throw Exception(u"GetID"_s);
}

QString TOrderLoader::DocIdColumn(const QString &docIdName) const
{
    if (!docIdName.isEmpty())
        return docIdName;
    return m_loadKind == 0 ? u"doc_id"_s : u"tranzit_doc_id"_s;
}

} // namespace tarn
