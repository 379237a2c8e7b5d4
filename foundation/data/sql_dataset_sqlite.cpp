// The file database's rows read straight from the statement Qt's driver ran. The driver reads
// each text as UTF-16 (SQLite converts it in a buffer of its own, the driver copies it into a
// QString) and hands every value over through a cached row of QVariants; a list of many
// thousand rows spent most of its opening there. Here each value goes from SQLite's own form
// into its field's form once: texts from UTF-8, dates parsed from their bytes, numbers as they
// are. Values come out as the driver's value would after TrimFetchedText and
// NormalizeFieldValueInPlace, which the rare forms still go through.

#include "sql_dataset.h"

#include <platform/core/exceptions.h>

#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The statement under a query of Qt's SQLite driver; null for any other query. The handle is
// only usable with the C library the driver uses: the system SQLite, which we link as well.
sqlite3_stmt *sqliteStatement(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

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

} // namespace

bool TSqlDataSet::fetchSqliteRows(QSqlQuery &query, const QList<TFieldDef> &defs,
                                  bool &normalized)
{
    // The driver steps the statement onto its first row when it runs it and keeps that row
    // back for the first next(); a statement that has no row is reset at once. Anything else
    // (another driver, a floating-point policy that makes integers of REAL values) is read
    // through the query.
    sqlite3_stmt *statement = sqliteStatement(query);
    const QSql::NumericalPrecisionPolicy policy = query.numericalPrecisionPolicy();
    if (statement == nullptr || !sqlite3_stmt_busy(statement) ||
        sqlite3_column_count(statement) != defs.size() ||
        (policy != QSql::LowPrecisionDouble && policy != QSql::HighPrecision))
        return false;
    const bool trims = TrimsFetchedTexts();
    const int columns = int(defs.size());
    std::vector<TFieldType> types;
    types.reserve(size_t(columns));
    for (const TFieldDef &def : defs)
        types.push_back(def.DataType);
    int step = SQLITE_ROW;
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
    return true;
}

} // namespace tarn
