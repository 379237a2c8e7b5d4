#include "sql_resolver.h"

#include "db_kind.h"
#include "sql_dataset.h"
#include "sql_dataset_kept.h"

#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString originTable(const QString &origin)
{
    return origin.section(u'.', 0, -2);
}

static QString originColumn(const QString &origin)
{
    return origin.section(u'.', -1);
}

TSqlResolver::TSqlResolver(const QSqlDatabase &db, QString table,
                           const std::vector<const TField *> &fields, bool whereChanged)
    : m_db(db)
    , m_table(std::move(table))
    , m_whereChanged(whereChanged)
    , m_fileDatabase(DbKindOf(db) == TDBKind::SQLite)
{
    if (m_table.isEmpty()) {
        for (const TField *field : fields) {
            const QString fieldTable = originTable(field->Origin);
            if (fieldTable.isEmpty())
                continue;
            if (!m_table.isEmpty() && m_table.compare(fieldTable, Qt::CaseInsensitive) != 0)
                throw EDatabaseError(u"Поля набора данных взяты из нескольких таблиц (%1, %2): "
                                     "укажите таблицу для изменений"_s.arg(m_table, fieldTable));
            m_table = fieldTable;
        }
    }
    if (m_table.isEmpty())
        throw EDatabaseError(u"Не удается определить таблицу для изменения записей"_s);
    for (const TField *field : fields) {
        if (field->Origin.isEmpty() ||
            originTable(field->Origin).compare(m_table, Qt::CaseInsensitive) != 0)
            continue;
        m_columns.push_back(TColumn{field->Index(), originColumn(field->Origin),
                                    field->ProviderFlags.InUpdate,
                                    field->ProviderFlags.InWhere || field->ProviderFlags.InKey,
                                    field->DataType() == TFieldType::AutoInc,
                                    IsIntegerType(field->DataType())});
    }
}

QVariant TSqlResolver::dbValue(const QVariant &value) const
{
    return ToStoredValue(m_fileDatabase, value);
}

QString TSqlResolver::quoted(const QString &identifier, bool table) const
{
    return m_db.driver()->escapeIdentifier(identifier,
                                           table ? QSqlDriver::TableName : QSqlDriver::FieldName);
}

// Binds value under a new placeholder, named after the column when its name is a plain
// identifier (a failure then names the columns), after its position otherwise; the
// placeholder's text for the statement.
static QString resolverBind(QVariantMap &binds, const QString &prefix, const QString &column,
                            const QVariant &value)
{
    const bool plain = std::all_of(column.cbegin(), column.cend(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_';
    });
    QString name = prefix + column.toLower();
    if (!plain || column.isEmpty() || binds.contains(name))
        name = prefix + QString::number(binds.size());
    binds.insert(name, value);
    return u':' + name;
}

TPreparedStatements::TStatement &TPreparedStatements::statement(const QSqlDatabase &db,
                                                                const QString &sql)
{
    // A text only the caller holds is looked up by its characters: it may be a new one at the
    // address of a freed one.
    if (!sql.isDetached()) {
        const auto known = m_byText.find(sql.constData());
        if (known != m_byText.end() && known->second->first.size() == sql.size())
            return known->second->second;
    }
    auto it = m_queries.find(sql);
    if (it == m_queries.end()) {
        QSqlQuery query(db);
        PrepareStatement(query, sql);
        it = m_queries.emplace(sql, TStatement{std::move(query), {}}).first;
        m_byText[it->first.constData()] = &*it;
    }
    return it->second;
}

QSqlQuery &TPreparedStatements::Prepared(const QSqlDatabase &db, const QString &sql)
{
    TStatement &kept = statement(db, sql);
    // The caller binds as it likes: what is bound is no longer known.
    kept.Bound.clear();
    kept.Straight.Disarm();
    return kept.Query;
}

QSqlQuery &TPreparedStatements::Run(const QSqlDatabase &db, const QString &sql,
                                    const QStringList &placeholders, const QVariantList &values)
{
    TStatement &kept = statement(db, sql);
    if (kept.Straight.Armed() && kept.Straight.Wrote(kept.Query, sql, placeholders, values))
        return kept.Query;
    const bool known = kept.Bound.size() == values.size();
    if (!known) {
        kept.Bound.clear();
        kept.Bound.resize(values.size());
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (known && SameBoundValue(kept.Bound.at(i), values.at(i)))
            continue;
        kept.Query.bindValue(placeholders.at(i), values.at(i));
        // Value by value: a writer reuses its list for the next row (see TSqliteWrite).
        kept.Bound[i] = values.at(i);
    }
    RunBoundStatement(kept.Query, sql, placeholders, values);
    kept.Straight.Arm(kept.Query, placeholders);
    return kept.Query;
}

// Runs sql with binds: on the statement kept in statements, or on own, prepared for this run.
// The statement is finished when the caller has read what it returns.
static QSqlQuery &runWrite(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds,
                           TPreparedStatements *statements, std::optional<QSqlQuery> &own)
{
    if (!statements) {
        own.emplace(db);
        RunStatement(*own, sql, binds);
        return *own;
    }
    QSqlQuery &query = statements->Prepared(db, sql);
    RunPrepared(query, sql, binds);
    return query;
}

void TSqlResolver::Write(TRowChange &change, TPreparedStatements *statements) const
{
    switch (change.Kind) {
    case TUpdateStatus::Inserted:
        insertRow(change, statements);
        break;
    case TUpdateStatus::Modified:
        updateRow(change, statements);
        break;
    case TUpdateStatus::Deleted:
        deleteRow(change, statements);
        break;
    case TUpdateStatus::Unmodified:
        break;
    }
}

const TSqlResolver::TInsertShape &TSqlResolver::insertShape(const TRowChange &change,
                                                            bool returning) const
{
    // One flag per column ('1': inserted; '2': inserted, a key whose given integer is stored
    // as it is, so the database need not send it back), then whether the keys are returned.
    // Made in a kept buffer and compared with the last row's first: rows of a load mostly
    // come in runs of one shape.
    std::string &key = m_shapeKey;
    key.assign(m_columns.size() + 1, '0');
    key.back() = returning ? 'r' : '-';
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColumn &column = m_columns[i];
        const QVariant &value = change.Values.at(column.FieldIndex);
        if (column.InUpdate && !(column.Generated && !value.isValid()))
            key[i] = (column.Generated || column.InWhere) && column.Integer && !value.isNull()
                         ? '2'
                         : '1';
    }
    if (m_lastShape && key == m_lastShape->first)
        return m_lastShape->second;
    auto found = m_insertShapes.find(key);
    if (found == m_insertShapes.end())
        found = m_insertShapes.emplace(key, makeInsertShape(key, returning)).first;
    m_lastShape = &*found;
    return found->second;
}

TSqlResolver::TInsertShape TSqlResolver::makeInsertShape(const std::string &key,
                                                         bool returning) const
{
    TInsertShape shape;
    QStringList names;
    QStringList holders;
    QStringList returned;
    QVariantMap binds;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColumn &column = m_columns[i];
        const char flag = key[i];
        if (returning && (column.Generated || column.InWhere) && flag != '2') {
            returned.append(quoted(column.Name));
            shape.ReturnedFields.push_back(column.FieldIndex);
        }
        if (flag == '0')
            continue;
        names.append(quoted(column.Name));
        const QString holder = resolverBind(binds, u"new_"_s, column.Name, {});
        holders.append(holder);
        shape.Columns.push_back(int(i));
        shape.Fields.push_back(column.FieldIndex);
        shape.BindNames.append(holder.mid(1));
        shape.Placeholders.append(holder);
    }
    shape.Sql = u"insert into "_s + quoted(m_table, true);
    if (names.isEmpty())
        shape.Sql += u" default values"_s;
    else
        shape.Sql +=
            u" ("_s + names.join(u", "_s) + u") values ("_s + holders.join(u", "_s) + u')';
    if (!returned.isEmpty())
        shape.Sql += u" returning "_s + returned.join(u", "_s);
    return shape;
}

void TSqlResolver::insertRow(TRowChange &change, TPreparedStatements *statements) const
{
    const TInsertShape &shape = insertShape(change);
    // Bound by the shape's placeholders in order: no map of names is made per row, and the
    // list is the last row's, filled anew (what binds it keeps values, never the list).
    QVariantList &values = m_rowValues;
    values.resize(qsizetype(shape.Fields.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        values[i] = dbValue(change.Values.at(shape.Fields[size_t(i)]));
    std::optional<QSqlQuery> own;
    QSqlQuery *run = nullptr;
    if (statements) {
        run = &statements->Run(m_db, shape.Sql, shape.Placeholders, values);
    } else {
        run = &own.emplace(m_db);
        PrepareStatement(*run, shape.Sql);
        RunPreparedWith(*run, shape.Sql, shape.Placeholders, values);
    }
    QSqlQuery &query = *run;
    if (!shape.ReturnedFields.empty() && query.next()) {
        for (int i = 0; i < int(shape.ReturnedFields.size()); ++i)
            change.Values[shape.ReturnedFields[size_t(i)]] = query.value(i);
    }
    // A kept statement that still has its returned row open would hold the file database's
    // commit back.
    query.finish();
}

static bool resolverValueChanged(const QVariant &value, const QVariant &old)
{
    return value.isValid() != old.isValid() || value != old;
}

QString TSqlResolver::whereClause(const TRowChange &change, QVariantMap &binds,
                                  bool withChanged) const
{
    QStringList criteria;
    for (const TColumn &column : m_columns) {
        const bool changed = withChanged && column.InUpdate &&
                             resolverValueChanged(change.Values.at(column.FieldIndex),
                                                  change.OldValues.at(column.FieldIndex));
        if (!column.InWhere && !changed)
            continue;
        const QVariant &old = change.OldValues.at(column.FieldIndex);
        if (!old.isValid()) {
            criteria.append(quoted(column.Name) + u" is null"_s);
        } else {
            criteria.append(quoted(column.Name) + u" = "_s +
                            resolverBind(binds, u"old_"_s, column.Name, dbValue(old)));
        }
    }
    if (criteria.isEmpty())
        throw EDatabaseError(u"Нет ключевых полей для изменения записи таблицы %1"_s.arg(m_table));
    return u" where "_s + criteria.join(u" and "_s);
}

static void checkOneRow(const QSqlQuery &query, const QString &table)
{
    const int rows = query.numRowsAffected();
    if (rows != 1)
        throw EDatabaseError(
            rows == 0
                ? u"Запись таблицы %1 не найдена: она удалена или изменена другим пользователем"_s
                      .arg(table)
                : u"Ключ не определяет одну запись таблицы %1: изменено записей %2"_s.arg(table)
                      .arg(rows));
}

void TSqlResolver::updateRow(const TRowChange &change, TPreparedStatements *statements) const
{
    QStringList assignments;
    QVariantMap binds;
    for (const TColumn &column : m_columns) {
        if (!column.InUpdate)
            continue;
        const QVariant &value = change.Values.at(column.FieldIndex);
        if (!resolverValueChanged(value, change.OldValues.at(column.FieldIndex)))
            continue;
        assignments.append(quoted(column.Name) + u" = "_s +
                           resolverBind(binds, u"new_"_s, column.Name, dbValue(value)));
    }
    if (assignments.isEmpty())
        return;
    const QString sql = u"update "_s + quoted(m_table, true) + u" set "_s +
                        assignments.join(u", "_s) + whereClause(change, binds, m_whereChanged);
    std::optional<QSqlQuery> own;
    checkOneRow(runWrite(m_db, sql, binds, statements, own), m_table);
}

void TSqlResolver::deleteRow(const TRowChange &change, TPreparedStatements *statements) const
{
    QVariantMap binds;
    const QString sql = u"delete from "_s + quoted(m_table, true) + whereClause(change, binds);
    std::optional<QSqlQuery> own;
    checkOneRow(runWrite(m_db, sql, binds, statements, own), m_table);
}

} // namespace tarn
