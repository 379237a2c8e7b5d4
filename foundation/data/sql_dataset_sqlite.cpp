// The file database's rows read straight from the statement Qt's driver ran. The driver reads
// each text as UTF-16 (SQLite converts it in a buffer of its own, the driver copies it into a
// QString) and hands every value over through a cached row of QVariants; a list of many
// thousand rows spent most of its opening there. Here each value goes from SQLite's own form
// into its field's form once: texts from UTF-8, dates parsed from their bytes, numbers as they
// are. Values come out as the driver's value would after TrimFetchedText and
// NormalizeFieldValueInPlace, which the rare forms still go through.

#include "sql_dataset.h"
#include "sql_dataset_kept.h"
#include "sqlite_statement.h"

#include <platform/core/exceptions.h>

#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One value of the statement's current row put into value in its field's form; false when it
// does not convert (value then holds it in the driver's form, trimmed when asked).
bool readSqliteValue(sqlite3_stmt *statement, int column, TFieldType type, bool trims,
                     QVariant &value)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        // The driver's null text stays null trimmed and normalises to null in every form.
        value = QVariant();
        return true;
    case SQLITE_INTEGER: {
        const qint64 number = sqlite3_column_int64(statement, column);
        if (type == TFieldType::Boolean)
            value = number != 0;
        else
            value = number;
        if (type == TFieldType::Boolean || IsIntegerType(type) || type == TFieldType::Unknown)
            return true;
        break;
    }
    case SQLITE_FLOAT:
        value = sqlite3_column_double(statement, column);
        if (type == TFieldType::Float || type == TFieldType::Unknown)
            return true;
        break;
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        value = QByteArray(data, sqlite3_column_bytes(statement, column));
        break;
    }
    default: {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        qsizetype size = sqlite3_column_bytes(statement, column);
        // A trailing blank is one byte in UTF-8 as it is one character in the text.
        if (trims) {
            while (size > 0 && data[size - 1] == ' ')
                --size;
        }
        if (type == TFieldType::DateTime || type == TFieldType::Date) {
            const QDateTime stored = StoredDateTimeFromUtf8(QByteArrayView(data, size));
            if (stored.isValid()) {
                value = type == TFieldType::Date ? LocalWallTime(stored.date(), QTime(0, 0))
                                                 : stored;
                return true;
            }
        }
        value = QString::fromUtf8(data, size);
        if (IsTextType(type) || type == TFieldType::Unknown)
            return true;
        break;
    }
    }
    try {
        NormalizeFieldValueInPlace(type, value);
    } catch (const EConvertError &) {
        return false;
    }
    return true;
}

// Whether the query's numbers may be read straight from SQLite: a floating-point policy that
// makes integers of REAL values is read through the query.
bool readsStraight(const QSqlQuery &query)
{
    const QSql::NumericalPrecisionPolicy policy = query.numericalPrecisionPolicy();
    return policy == QSql::LowPrecisionDouble || policy == QSql::HighPrecision;
}

// For a column without a declared type, the storage class of its value on the current row
// (SQLITE_NULL without one); 0 for a column with a declared type.
int typelessClass(sqlite3_stmt *statement, int column, bool onRow)
{
    if (sqlite3_column_decltype(statement, column) != nullptr)
        return 0;
    return onRow ? sqlite3_column_type(statement, column) : SQLITE_NULL;
}

bool sameText(const QByteArray &kept, const char *now)
{
    return now == nullptr ? kept.isNull() : !kept.isNull() && qstrcmp(kept.constData(), now) == 0;
}

// Whether the statement's columns are still those the kept definitions were made for: names,
// declared types, tables, and what a typeless column's first value makes of it in Qt's driver.
bool sameColumns(sqlite3_stmt *statement,
                 const std::vector<TKeptSqliteColumn> &columns, bool onRow)
{
    if (sqlite3_column_count(statement) != int(columns.size()))
        return false;
    for (int i = 0; i < int(columns.size()); ++i) {
        const auto &column = columns[size_t(i)];
        if (!sameText(column.Name, sqlite3_column_name(statement, i)) ||
            !sameText(column.DeclaredType, sqlite3_column_decltype(statement, i)) ||
            !sameText(column.Table, sqlite3_column_table_name(statement, i)) ||
            column.TypelessClass != typelessClass(statement, i, onRow))
            return false;
    }
    return true;
}

} // namespace

bool TSqlDataSet::fetchSqliteRows(QSqlQuery &query, const QList<TFieldDef> &defs,
                                  bool &normalized)
{
    // The driver steps the statement onto its first row when it runs it and keeps that row
    // back for the first next(); a statement that has no row is reset at once. Anything else
    // (another driver, a floating-point policy that makes integers of REAL values) is read
    // through the query.
    sqlite3_stmt *statement = SqliteStatement(query);
    if (statement == nullptr || !sqlite3_stmt_busy(statement) ||
        sqlite3_column_count(statement) != defs.size() || !readsStraight(query))
        return false;
    fetchStatementRows(statement, SQLITE_ROW, defs, normalized);
    return true;
}

void TSqlDataSet::fetchStatementRows(sqlite3_stmt *statement, int step,
                                     const QList<TFieldDef> &defs, bool &normalized)
{
    const bool trims = TrimsFetchedTexts();
    const int columns = int(defs.size());
    std::vector<TFieldType> types;
    types.reserve(size_t(columns));
    for (const TFieldDef &def : defs)
        types.push_back(def.DataType);
    for (; step == SQLITE_ROW; step = sqlite3_step(statement)) {
        QVariant *row = AppendFetchedRow();
        for (int i = 0; i < columns; ++i) {
            if (!readSqliteValue(statement, i, types[size_t(i)], trims, row[i]))
                normalized = false;
        }
    }
    if (step != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
        sqlite3_reset(statement);
        fail(u"Ошибка при чтении результата запроса"_s, message);
    }
}

void TSqlDataSet::rememberSqliteForm(TKeptRun &kept)
{
    kept.SqliteParams.clear();
    kept.SqliteColumns.clear();
    sqlite3_stmt *statement = SqliteStatement(kept.Query);
    if (statement == nullptr || !readsStraight(kept.Query))
        return;
    const int params = sqlite3_bind_parameter_count(statement);
    for (int i = 1; i <= params; ++i) {
        const char *name = sqlite3_bind_parameter_name(statement, i);
        // Only ":name" parameters are bound by name here; anything else stays with Qt.
        if (name == nullptr || name[0] != ':') {
            kept.SqliteParams.clear();
            return;
        }
        kept.SqliteParams.push_back(QString::fromUtf8(name + 1));
    }
    const int columns = sqlite3_column_count(statement);
    if (columns != kept.Defs.size())
        return;
    const bool onRow = sqlite3_data_count(statement) > 0;
    for (int i = 0; i < columns; ++i)
        kept.SqliteColumns.push_back(
            {sqlite3_column_name(statement, i), sqlite3_column_decltype(statement, i),
             sqlite3_column_table_name(statement, i), typelessClass(statement, i, onRow)});
}

std::optional<QList<TFieldDef>> TSqlDataSet::openKeptSqlite(const TStatement &statement)
{
    TKeptRun *kept = m_keptRun.get();
    if (!m_keepStatements || statement.Params.Items().empty() || kept == nullptr ||
        kept->SqliteColumns.empty() || kept->Connection != m_connectionName ||
        kept->Sql != statement.Sql)
        return std::nullopt;
    sqlite3_stmt *handle = SqliteStatement(kept->Query);
    if (handle == nullptr || !readsStraight(kept->Query))
        return std::nullopt;
    LogSQL();
    // Left on a row by a reader that stopped early, or holding the last run's values.
    sqlite3_reset(handle);
    sqlite3_clear_bindings(handle);
    for (size_t i = 0; i < kept->SqliteParams.size(); ++i) {
        const QVariant value = ToStoredValue(true, statement.Params.Value(kept->SqliteParams[i]));
        if (BindSqliteValue(handle, int(i) + 1, value) != SQLITE_OK) {
            sqlite3_clear_bindings(handle);
            return std::nullopt;
        }
    }
    const int step = sqlite3_step(handle);
    if ((step != SQLITE_ROW && step != SQLITE_DONE) ||
        !sameColumns(handle, kept->SqliteColumns, step == SQLITE_ROW)) {
        sqlite3_reset(handle);
        return std::nullopt;
    }
    const QList<TFieldDef> &defs = kept->Defs;
    BeginFetch(int(defs.size()), 0);
    bool normalized = true;
    fetchStatementRows(handle, step, defs, normalized);
    // Done: the statement lets go of its read lock, as finish() has it do after a run through Qt.
    sqlite3_reset(handle);
    if (normalized)
        SetFetchedValuesNormalized();
    return defs;
}

} // namespace tarn
