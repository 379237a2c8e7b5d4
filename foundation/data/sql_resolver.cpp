/*
 * Turns one changed row into an INSERT, UPDATE or DELETE on one table and runs it with bound
 * values. The resolver's constructor fixes the table and its columns from the fields' origins;
 * Write then checks text lengths and hands the row on by its kind of change. Inserts take their
 * text from a cache of shapes keyed by which columns the row fills, while updates and deletes
 * build theirs per row, with criteria made from the old values. Given a TPreparedStatements, the
 * text selects a kept statement, renewed when the server session has changed; without one, a query
 * is prepared for that run alone.
 */
#include "sql_resolver.h"

#include "db_kind.h"
#include "sql_dataset.h"
#include "sql_dataset_kept.h"

#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Everything before the last dot, so a schema stays with its table: "main.orders.id" gives
// "main.orders". An origin without a dot gives an empty text, which the constructor treats as
// naming no table.
static QString originTable(const QString &origin)
{
    return origin.section(u'.', 0, -2);
}

// The part after the last dot: "main.orders.id" gives "id", and an origin without a dot is
// returned whole.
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
            // Two origins that differ only in case name the same table; any other difference
            // leaves no single target to write to, so the caller has to name one.
            if (!m_table.isEmpty() && m_table.compare(fieldTable, Qt::CaseInsensitive) != 0)
                throw EDatabaseError(u"Поля набора данных взяты из нескольких таблиц (%1, %2): "
                                     "укажите таблицу для изменений"_s.arg(m_table, fieldTable));
            m_table = fieldTable;
        }
    }
    if (m_table.isEmpty())
        throw EDatabaseError(u"Не удается определить таблицу для изменения записей"_s);
    // With a table given by the caller, a joined data set is allowed: fields of other tables, and
    // computed ones without an origin, are left out here and so never written.
    for (const TField *field : fields) {
        if (field->Origin.isEmpty() ||
            originTable(field->Origin).compare(m_table, Qt::CaseInsensitive) != 0)
            continue;
        const bool text = field->DataType() == TFieldType::String ||
                          field->DataType() == TFieldType::FixedChar;
        const QString column = originColumn(field->Origin);
        // Key fields and further criteria merge into one InWhere flag: from here on a key column
        // is simply one the where clause tests.
        m_columns.push_back(TColumn{field->Index(), column, field->ProviderFlags.InUpdate,
                                    field->ProviderFlags.InWhere || field->ProviderFlags.InKey,
                                    field->DataType() == TFieldType::AutoInc,
                                    IsIntegerType(field->DataType()),
                                    text ? std::max(field->Size(), 0) : 0,
                                    field->DisplayLabel.isEmpty() ? column : field->DisplayLabel});
        // Only columns that are written and have a positive size need the length check, so
        // fitTexts walks this short list instead of every column.
        if (m_columns.back().MaxChars > 0 && m_columns.back().InUpdate)
            m_limitedColumns.push_back(m_columns.size() - 1);
    }
    // The flags of insertShape's key that do not depend on the row: '0' for a column never
    // inserted, '1' for one inserted whatever it holds; the rest are looked at per row.
    m_fixedShapeKey.assign(m_columns.size() + 1, '0');
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColumn &column = m_columns[i];
        if (!column.InUpdate)
            continue;
        // A generated column is left out of the INSERT while it has no value, and an integer
        // criterion is read back only when the row gives none; both depend on the row. Any other
        // written column is '1' for good.
        if (column.Generated || (column.InWhere && column.Integer))
            m_valueShapedColumns.push_back(i);
        else
            m_fixedShapeKey[i] = '1';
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

namespace {

// A row's values picked by field, one per placeholder, each in the form its column stores
// (StoredFormOf): most are the row's own values, bound where they lie.
class TStoredRowValues final : public TBindValues
{
public:
    TStoredRowValues(const QList<QVariant> &row, const std::vector<int> &fields,
                     bool fileDatabase)
        : m_row(row), m_fields(fields), m_fileDatabase(fileDatabase)
    {}
    qsizetype Count() const override { return qsizetype(m_fields.size()); }
    const QVariant &At(qsizetype i) override
    {
        // The reference may point into m_made, which the next call can overwrite, so a value has
        // to be used or copied before the next one is asked for.
        return StoredFormOf(m_fileDatabase, m_row.at(m_fields[size_t(i)]), m_made);
    }

private:
    const QList<QVariant> &m_row;
    const std::vector<int> &m_fields;
    bool m_fileDatabase;
    QVariant m_made; // a value made into its stored form
};

} // namespace

// Binds value under a new placeholder, named after the column when its name is a plain
// identifier (a failure then names the columns), after its position otherwise; the
// placeholder's text for the statement.
static QString resolverBind(QVariantMap &binds, const QString &prefix, const QString &column,
                            const QVariant &value)
{
    // Column "Name" with prefix "new_" becomes "new_name" and the statement gets ":new_name". A
    // column called "Order No", or one with non-ASCII letters, takes the number of binds made so
    // far instead, such as "new_2".
    const bool plain = std::all_of(column.cbegin(), column.cend(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_';
    });
    QString name = prefix + column.toLower();
    // Names are lowercased, so columns "Code" and "code" would meet on one name; the second takes
    // a number, or its value would replace the first one's in the map.
    if (!plain || column.isEmpty() || binds.contains(name))
        name = prefix + QString::number(binds.size());
    binds.insert(name, value);
    return u':' + name;
}

TKeptStatement::TKeptStatement(QSqlQuery query, const QString &sql)
    : m_query(std::move(query))
{
    // Only a PostgreSQL connection is remembered, and a null m_connection is what makes
    // renewIfStale and the session bookkeeping do nothing elsewhere.
    if (const QSqlDriver *driver = m_query.driver();
        driver && driver->dbmsType() == QSqlDriver::PostgreSQL)
        m_connection = TDbConnection::OfDriver(driver);
    PrepareStatement(m_query, sql);
    if (m_connection)
        m_session = m_connection->Session();
}

void TKeptStatement::renewIfStale(const QString &sql)
{
    if (!m_connection)
        return;
    // Comes before the comparison because making sure of the connection may open a new session,
    // which the next line has to see.
    m_connection->BeforeWork();
    if (m_connection->Session() == m_session)
        return;
    // The newly prepared statement holds no values. If the old list stayed, values equal to the
    // last run's would be taken as bound already and skipped.
    m_bound.clear();
    m_straight.Disarm();
    PrepareStatement(m_query, sql);
    m_session = m_connection->Session();
}

QSqlQuery &TKeptStatement::Prepared(const QString &sql)
{
    renewIfStale(sql);
    // The caller is about to bind past m_bound, so the list is dropped and the next Run binds
    // every value again.
    m_bound.clear();
    m_straight.Disarm();
    return m_query;
}

void TKeptStatement::runThroughQt(const QString &sql, const QStringList &placeholders,
                                  TBindValues &values)
{
    // Must precede the binding: a renewal empties m_bound, and only then are all values bound to
    // the new statement. Otherwise just the differing ones are: if one value of five changed since
    // the last run, bindValue is called once.
    renewIfStale(sql);
    BindChangedValues(m_bound, values, [&](qsizetype i, const QVariant &value) {
        m_query.bindValue(placeholders.at(i), value);
        return true;
    });
    // m_bound now holds every value of the run (one the same as it held is the same value).
    RunBoundStatement(m_query, sql, placeholders, m_bound);
    // A run that met a lost connection ran again on a statement prepared on the new session.
    if (m_connection)
        m_session = m_connection->Session();
}

QSqlQuery &TKeptStatement::Run(const QString &sql, const QStringList &placeholders,
                               TBindValues &values)
{
    // When the straight run is not armed or answers false, the same values go through Qt and the
    // straight run is armed again for the next row.
    if (m_straight.Armed() && m_straight.Wrote(m_query, sql, placeholders, values))
        return m_query;
    runThroughQt(sql, placeholders, values);
    m_straight.Arm(m_query, placeholders);
    return m_query;
}

QVariantList TKeptStatement::Column(const QString &sql, const QStringList &placeholders,
                                    TBindValues &values)
{
    QVariantList column;
    if (m_straight.Armed() && m_straight.Read(m_query, sql, placeholders, values, column))
        return column;
    runThroughQt(sql, placeholders, values);
    while (m_query.next())
        column.append(m_query.value(0));
    // A statement left with a row to read would hold the file database's commit back.
    m_query.finish();
    m_straight.Arm(m_query, placeholders, true);
    return column;
}

TKeptStatement &TPreparedStatements::statement(const QSqlDatabase &db, const QString &sql)
{
    // The text alone is the key; db matters only when a text is first seen. One
    // TPreparedStatements must therefore serve one connection, or a statement would run on the
    // connection it was first prepared on.
    return m_statements.Find(sql, [&] { return TKeptStatement(QSqlQuery(db), sql); });
}

QSqlQuery &TPreparedStatements::Prepared(const QSqlDatabase &db, const QString &sql)
{
    return statement(db, sql).Prepared(sql);
}

QSqlQuery &TPreparedStatements::Run(const QSqlDatabase &db, const QString &sql,
                                    const QStringList &placeholders, TBindValues &values)
{
    return statement(db, sql).Run(sql, placeholders, values);
}

static bool resolverValueChanged(const QVariant &value, const QVariant &old)
{
    // Validity is compared first so that a null and a set value always differ, even when the set
    // one is an empty text or 0.
    return value.isValid() != old.isValid() || value != old;
}

// Runs sql with binds: on the statement kept in statements, or on own, prepared for this run.
// The statement is finished when the caller has read what it returns.
static QSqlQuery &runWrite(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds,
                           TPreparedStatements *statements, std::optional<QSqlQuery> &own)
{
    // The query lives in the caller's own, because the returned reference must outlast this
    // function.
    if (!statements) {
        own.emplace(db);
        RunStatement(*own, sql, binds);
        return *own;
    }
    QSqlQuery &query = statements->Prepared(db, sql);
    RunPrepared(query, sql, binds);
    return query;
}

QString ETextTooLong::ClassName() const
{
    return u"ETextTooLong"_s;
}

void TSqlResolver::fitTexts(TRowChange &change, bool changedOnly) const
{
    for (const size_t i : m_limitedColumns) {
        const TColumn &column = m_columns[i];
        const QVariant &value = change.Values.at(column.FieldIndex);
        // A null or a value of another type has no text length to check.
        if (value.typeId() != QMetaType::QString)
            continue;
        const auto &text = *static_cast<const QString *>(value.constData());
        if (text.size() <= column.MaxChars)
            continue;
        // An overlong text that was already in the row when it was read does not block an UPDATE
        // of other columns.
        if (changedOnly && !resolverValueChanged(value, change.OldValues.at(column.FieldIndex)))
            continue;
        // The server takes a value whose excess is blanks and drops them; so is it here.
        const QStringView excess = QStringView(text).mid(column.MaxChars);
        // With a limit of 5, "abc" followed by four blanks has an excess of two blanks and becomes
        // "abc" with two. The cut text goes into the row itself, so the row matches what is
        // stored.
        if (std::all_of(excess.begin(), excess.end(), [](QChar c) { return c == u' '; })) {
            change.Values[column.FieldIndex] = text.left(column.MaxChars);
            continue;
        }
        throw ETextTooLong(u"Значение поля «%1» не помещается в таблицу %2: в нем %3 символов, "
                           "а поле вмещает не более %4. Сократите значение."_s
                               .arg(column.Label, m_table)
                               .arg(text.size())
                               .arg(column.MaxChars));
    }
}

void TSqlResolver::Write(TRowChange &change, TPreparedStatements *statements) const
{
    switch (change.Kind) {
    case TUpdateStatus::Inserted:
        fitTexts(change, false);
        insertRow(change, statements);
        break;
    case TUpdateStatus::Modified:
        // Cutting comes before the comparison in updateRow: with a limit of 5, "abcde" changed to
        // "abcde " is cut back to its old value, and no UPDATE is run for it.
        fitTexts(change, true);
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
    // Take columns id (generated, integer), name and note, all written. A row without an id gives
    // "011r", one with id 7 gives "211r", and without returning the last character is '-'. The key
    // and the last shape are mutable members changed under const, so two threads must not use one
    // resolver at once.
    key = m_fixedShapeKey;
    key.back() = returning ? 'r' : '-';
    for (const size_t i : m_valueShapedColumns) {
        const TColumn &column = m_columns[i];
        const QVariant &value = change.Values.at(column.FieldIndex);
        if (!(column.Generated && !value.isValid()))
            key[i] = (column.Generated || column.InWhere) && column.Integer && !value.isNull()
                         ? '2'
                         : '1';
    }
    if (m_lastShape && key == m_lastShape->first)
        return m_lastShape->second;
    auto found = m_insertShapes.find(key);
    if (found == m_insertShapes.end())
        found = m_insertShapes.emplace(key, makeInsertShape(key, returning)).first;
    // The map's entries stay where they are when it grows, and none is erased, so this pointer and
    // the returned reference remain valid as more shapes are added.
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
        // Tested before '0' columns are skipped, since a generated key left out of the INSERT is
        // the very one to read back. Flag '2' is the exception: the row already holds that value.
        if (returning && (column.Generated || column.InWhere) && flag != '2') {
            returned.append(quoted(column.Name));
            shape.ReturnedFields.push_back(column.FieldIndex);
        }
        if (flag == '0')
            continue;
        names.append(quoted(column.Name));
        // Only the names matter here; the map of empty values exists so that resolverBind can keep
        // them distinct.
        const QString holder = resolverBind(binds, u"new_"_s, column.Name, {});
        holders.append(holder);
        shape.Columns.push_back(int(i));
        shape.Fields.push_back(column.FieldIndex);
        shape.BindNames.append(holder.mid(1));
        shape.Placeholders.append(holder);
    }
    // For the key "011r" above this yields insert into "orders" ("name", "note") values
    // (:new_name, :new_note) returning "id".
    shape.Sql = u"insert into "_s + quoted(m_table, true);
    // A row that fills no column still has to be inserted, and an empty column list is not valid
    // SQL.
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
    // Bound by the shape's placeholders in order, each read from the row where it lies: no
    // map of names and no list of values is made per row.
    TStoredRowValues values(change.Values, shape.Fields, m_fileDatabase);
    std::optional<QSqlQuery> own;
    QSqlQuery *run = nullptr;
    if (statements) {
        run = &statements->Run(m_db, shape.Sql, shape.Placeholders, values);
    } else {
        run = &own.emplace(m_db);
        PrepareStatement(*run, shape.Sql);
        RunPreparedWith(*run, shape.Sql, shape.Placeholders, values.List());
    }
    QSqlQuery &query = *run;
    // The query is read only when the text has a returning clause; ReturnedFields follows that
    // clause's order, so position i belongs to field i. The row thus gets its new key, which later
    // updates search by.
    if (!shape.ReturnedFields.empty() && query.next()) {
        for (int i = 0; i < int(shape.ReturnedFields.size()); ++i)
            change.Values[shape.ReturnedFields[size_t(i)]] = query.value(i);
    }
    // A kept statement that still has its returned row open would hold the file database's
    // commit back.
    query.finish();
}

QString TSqlResolver::whereClause(const TRowChange &change, QVariantMap &binds,
                                  bool withChanged) const
{
    QStringList criteria;
    for (const TColumn &column : m_columns) {
        // With withChanged, a row with key id 7 whose qty goes from 3 to 5 is searched by id = 7
        // and qty = 3. If another session has changed qty meanwhile, no row matches and
        // checkOneRow reports it.
        const bool changed = withChanged && column.InUpdate &&
                             resolverValueChanged(change.Values.at(column.FieldIndex),
                                                  change.OldValues.at(column.FieldIndex));
        if (!column.InWhere && !changed)
            continue;
        // Criteria use the values as read, so a row whose key itself was edited is still found
        // under its old key.
        const QVariant &old = change.OldValues.at(column.FieldIndex);
        // In SQL a comparison with null is never true, so "= :old_x" bound to null would match no
        // row.
        if (!old.isValid()) {
            criteria.append(quoted(column.Name) + u" is null"_s);
        } else {
            criteria.append(quoted(column.Name) + u" = "_s +
                            resolverBind(binds, u"old_"_s, column.Name, dbValue(old)));
        }
    }
    // Without criteria the statement would reach every row of the table.
    if (criteria.isEmpty())
        throw EDatabaseError(u"Нет ключевых полей для изменения записи таблицы %1"_s.arg(m_table));
    return u" where "_s + criteria.join(u" and "_s);
}

static void checkOneRow(const QSqlQuery &query, const QString &table)
{
    const int rows = query.numRowsAffected();
    // The statement has already run when this throws, so if several rows were changed, only a
    // rollback of the caller's transaction undoes it.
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
    // Nothing to write means no statement, and then also no check that the row still exists.
    if (assignments.isEmpty())
        return;
    // The where clause adds its values to the same binds; the prefixes "new_" and "old_" keep both
    // values of one column apart. The text varies with the changed columns and with which old
    // values are null, so each combination is kept as a statement of its own.
    const QString sql = u"update "_s + quoted(m_table, true) + u" set "_s +
                        assignments.join(u", "_s) + whereClause(change, binds, m_whereChanged);
    std::optional<QSqlQuery> own;
    checkOneRow(runWrite(m_db, sql, binds, statements, own), m_table);
}

void TSqlResolver::deleteRow(const TRowChange &change, TPreparedStatements *statements) const
{
    QVariantMap binds;
    // Here whereClause keeps its default and tests only the InWhere columns: a change by another
    // session to any other column does not stop the delete.
    const QString sql = u"delete from "_s + quoted(m_table, true) + whereClause(change, binds);
    std::optional<QSqlQuery> own;
    checkOneRow(runWrite(m_db, sql, binds, statements, own), m_table);
}

} // namespace tarn
