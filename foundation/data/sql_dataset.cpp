#include "sql_dataset.h"

#include "column_info.h"
#include "sql_dataset_kept.h"
#include "sql_resolver.h"
#include "sql_write_scope.h"

#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <foundation/text/bcd.h>
#include <platform/core/exceptions.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Parameters

void TParams::Set(const QString &name, const QVariant &value)
{
    for (auto &item : m_items) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    }
    m_items.emplace_back(name, value);
}

QVariant TParams::Value(const QString &name) const
{
    for (const auto &item : m_items) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second;
    }
    return {};
}

bool TParams::Contains(const QString &name) const
{
    for (const auto &item : m_items) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An exact decimal goes to both databases as its text: the file database keeps decimal columns
// as text, and the server reads a text into numeric without passing through double.
static QVariant exactDecimalValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<TBcd>())
        return value.value<TBcd>().ToText();
    return value;
}

// Dates go to both databases as zone-less ISO texts: the file database keeps them so, and the
// server driver would otherwise shift a date-time to UTC on the way. The file database keeps
// booleans as 0/1.
const QVariant &StoredFormOf(bool fileDatabase, const QVariant &value, QVariant &made)
{
    static const QVariant unset;
    const int kind = value.metaType().id();
    if (kind == QMetaType::UnknownType || value.isNull())
        return unset;
    switch (kind) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::QByteArray:
        return value; // the most of a row's values, stored as they are
    case QMetaType::QDateTime:
        made = value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        break;
    case QMetaType::QDate:
        made = value.toDate().toString(u"yyyy-MM-dd 00:00:00"_s);
        break;
    case QMetaType::QTime:
        made = value.toTime().toString(u"HH:mm:ss"_s);
        break;
    case QMetaType::Bool:
        if (!fileDatabase)
            return value;
        made = QVariant(value.toBool() ? 1 : 0);
        break;
    default:
        made = exactDecimalValue(value);
        break;
    }
    return made;
}

QVariant ToStoredValue(bool fileDatabase, const QVariant &value)
{
    QVariant made;
    return StoredFormOf(fileDatabase, value, made);
}

QVariant ToDbValue(const QSqlDatabase &db, const QVariant &value)
{
    return ToStoredValue(DbKindOf(db) == TDBKind::SQLite, value);
}

QVariantMap StatementBinds(const QSqlDatabase &db, const QString &sql, const TParams &params)
{
    const bool fileDatabase = DbKindOf(db) == TDBKind::SQLite;
    QVariantMap binds;
    for (const QString &name : StatementPlaceholders(sql))
        binds.insert(name, ToStoredValue(fileDatabase, params.Value(name)));
    return binds;
}

// ---------------------------------------------------------------------------------------------
// The dataset

// While open, a dataset that keeps its statements holds the resolver and statements of its
// writes, for one connection, table and criteria (the statement it runs: sql_dataset_kept.h).
struct TSqlDataSet::TKeptWrites
{
    QString Connection;
    QString Table;
    bool WhereChanged;
    TSqlResolver Resolver;
    TPreparedStatements Statements;
};

TSqlDataSet::TSqlDataSet(QObject *parent)
    : TDataSet(parent)
{}

TSqlDataSet::~TSqlDataSet() = default;

void TSqlDataSet::SetKeepStatements(bool keep)
{
    m_keepStatements = keep;
    if (!keep) {
        m_keptRun.reset();
        m_keptWrites.reset();
    }
}

QSqlDatabase TSqlDataSet::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void TSqlDataSet::SetSQL(const QString &sql)
{
    if (sql == m_sql)
        return;
    Close();
    m_sql = sql;
}

void TSqlDataSet::fail(const QString &what, const QString &driverText, bool connectionLost)
{
    EDatabaseError error(what + u":\n"_s + driverText);
    error.SetConnectionLost(connectionLost);
    LogError(error);
    throw error;
}

void TSqlDataSet::TrimFetchedText(QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return;
    const QString text = value.toString();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    if (end != text.size())
        value = text.left(end);
}

// The server's numeric type (its catalog number): the driver reports such columns as doubles,
// yet with high precision hands over their exact texts.
static constexpr int kPostgresNumericType = 1700;

static TFieldDef fieldDefFromValueType(const QSqlField &field, bool server)
{
    TFieldDef def;
    def.Name = field.name();
    if (server && field.typeID() == kPostgresNumericType) {
        def.DataType = TFieldType::BCD;
        return def;
    }
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
        def.DataType = TFieldType::Integer;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        def.DataType = TFieldType::Largeint;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        def.DataType = TFieldType::Float;
        break;
    case QMetaType::Bool:
        def.DataType = TFieldType::Boolean;
        break;
    case QMetaType::QDateTime:
        def.DataType = TFieldType::DateTime;
        break;
    case QMetaType::QDate:
        def.DataType = TFieldType::Date;
        break;
    case QMetaType::QTime:
        def.DataType = TFieldType::Time;
        break;
    case QMetaType::QByteArray:
        def.DataType = TFieldType::Blob;
        break;
    default:
        def.DataType = TFieldType::String;
        def.Size = std::max(field.length(), 0);
        break;
    }
    return def;
}

QList<TFieldDef> TSqlDataSet::fieldDefsOf(const QSqlRecord &record, bool withCatalog) const
{
    const QSqlDatabase db = Database();
    const bool server = DbKindOf(db) == TDBKind::PostgreSQL;
    QList<TFieldDef> defs;
    defs.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        TFieldDef def = fieldDefFromValueType(field, server);
        const QString table = withCatalog ? field.tableName() : QString();
        if (!table.isEmpty()) {
            // A column read from a table takes its declared type, size and key from the catalog.
            for (const TColumnInfo &column : TableColumns(db, table)) {
                if (column.Name.compare(field.name(), Qt::CaseInsensitive) != 0)
                    continue;
                def.DataType = column.DataType;
                def.Size = column.Size;
                def.Precision = column.Precision;
                def.Scale = column.Scale;
                def.Origin = table + u'.' + column.Name;
                def.InKey = column.PrimaryKey;
                break;
            }
        }
        defs.append(def);
    }
    return defs;
}

// The object of a server connection; null for the file database, whose connections are never
// lost.
static std::shared_ptr<TDbConnection> sqlServerConnection(const QSqlDatabase &db)
{
    if (!db.driver() || db.driver()->dbmsType() != QSqlDriver::PostgreSQL)
        return {};
    return TDbConnection::ForConnection(db.connectionName());
}

static quint64 sqlSessionOf(const QSqlDatabase &db)
{
    const std::shared_ptr<TDbConnection> connection = sqlServerConnection(db);
    return connection ? connection->Session() : 0;
}

QSqlDatabase TSqlDataSet::openDatabase()
{
    const QSqlDatabase db = Database();
    // Before the statement: a server connection found dropped (or, idle, not answering) is
    // opened again here, outside a transaction; inside one its loss throws.
    if (const std::shared_ptr<TDbConnection> connection = sqlServerConnection(db))
        connection->BeforeWork();
    if (!db.isOpen())
        fail(u"Нет соединения с базой данных"_s, m_connectionName, true);
    return db;
}

QSqlQuery &TSqlDataSet::runQuery(const QSqlDatabase &db, const TStatement &statement,
                                  std::optional<QSqlQuery> &own,
                                  const std::function<void(QSqlQuery &)> &setUp)
{
    // One without parameters runs as text, as every statement does (the server cannot prepare
    // its definitions).
    if (!m_keepStatements || statement.Params.Items().empty()) {
        own.emplace(db);
        if (setUp)
            setUp(*own);
        runStatement(*own, statement);
        return *own;
    }
    if (m_keptRun && (m_keptRun->Connection != m_connectionName ||
                      m_keptRun->Sql != statement.Sql || m_keptRun->Session != sqlSessionOf(db)))
        m_keptRun.reset();
    if (!m_keptRun) {
        auto kept = std::make_unique<TKeptRun>(TKeptRun{m_connectionName, statement.Sql,
                                                        QSqlQuery(db)});
        if (setUp)
            setUp(kept->Query);
        try {
            PrepareStatement(kept->Query, statement.Sql);
        } catch (const EDatabaseError &e) {
            LogError(e);
            throw;
        }
        kept->Session = sqlSessionOf(db);
        m_keptRun = std::move(kept);
    }
    runPrepared(m_keptRun->Query, statement);
    // A run that met a lost connection ran again on the statement prepared on the new session.
    m_keptRun->Session = sqlSessionOf(db);
    return m_keptRun->Query;
}

void TSqlDataSet::runPrepared(QSqlQuery &query, const TStatement &statement)
{
    LogSQL();
    try {
        RunPrepared(query, statement.Sql,
                    StatementBinds(Database(), statement.Sql, statement.Params));
    } catch (const EDatabaseError &e) {
        LogError(e);
        throw;
    }
}

void TSqlDataSet::runStatement(QSqlQuery &query, const TStatement &statement)
{
    LogSQL();
    try {
        RunStatement(query, statement.Sql,
                     StatementBinds(Database(), statement.Sql, statement.Params));
    } catch (const EDatabaseError &e) {
        LogError(e);
        throw;
    }
}

QList<TFieldDef> TSqlDataSet::InternalOpen()
{
    const QSqlDatabase db = openDatabase();
    const TStatement statement = EffectiveStatement();
    const bool fileDatabase = DbKindOf(db) == TDBKind::SQLite;
    if (fileDatabase) {
        if (std::optional<QList<TFieldDef>> defs = openKeptSqlite(statement))
            return *std::move(defs);
    }
    const auto setUp = [fileDatabase](QSqlQuery &query) {
        // Forward-only streams the file database's rows. The server driver would stream them in
        // single-row mode, which blocks every other statement on the connection, the lookups of
        // column tables included, until the last row: there it fetches the result whole.
        query.setForwardOnly(fileDatabase);
        // The server's exact decimals arrive as texts instead of being rounded through double.
        // The file database keeps numbers as integers or doubles anyway; texts would only cost.
        if (!fileDatabase)
            query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    };
    std::optional<QSqlQuery> own;
    QSqlQuery &query = runQuery(db, statement, own, setUp);
    // The catalog is read before the rows: the file database runs its lookups beside the open
    // statement, and the server's result is already whole. Every value is stored in its field's
    // form as it arrives, so reading the list later costs no conversion. A value that does not
    // convert is kept as read and fails when it is read, as before: then reads convert again.
    const QSqlRecord record = query.record();
    TKeptRun *kept = m_keptRun && &query == &m_keptRun->Query ? m_keptRun.get() : nullptr;
    if (kept && (kept->Record != record || kept->Defs.size() != record.count())) {
        kept->Record = record;
        kept->Defs = fieldDefsOf(record, true);
    }
    const QList<TFieldDef> defs = kept ? kept->Defs : fieldDefsOf(record, true);
    if (kept && fileDatabase)
        rememberSqliteForm(*kept);
    const int columns = int(defs.size());
    BeginFetch(columns, std::max(query.size(), 0));
    const bool trims = TrimsFetchedTexts();
    bool normalized = true;
    if (!fileDatabase || !fetchSqliteRows(query, defs, normalized)) {
        while (query.next()) {
            QVariant *row = AppendFetchedRow();
            for (int i = 0; i < columns; ++i) {
                row[i] = query.value(i);
                if (trims)
                    TrimFetchedText(row[i]);
                try {
                    NormalizeFieldValueInPlace(defs.at(i).DataType, row[i]);
                } catch (const EConvertError &) {
                    normalized = false;
                }
            }
        }
        if (query.lastError().isValid()) {
            const std::shared_ptr<TDbConnection> connection = sqlServerConnection(db);
            fail(u"Ошибка при чтении результата запроса"_s, query.lastError().text(),
                 connection && connection->Failed(query.lastError()));
        }
    }
    query.finish();
    if (normalized)
        SetFetchedValuesNormalized();
    return defs;
}

std::unique_ptr<TWriteScope> TSqlDataSet::StartWriteScope()
{
    return std::make_unique<TSqlWriteScope>(openDatabase());
}

int TSqlDataSet::ExecSQL()
{
    std::optional<QSqlQuery> own;
    QSqlQuery &query = runQuery(openDatabase(), EffectiveStatement(), own, {});
    const int rows = query.numRowsAffected();
    // A kept statement left with a returned row would hold the file database's commit back.
    query.finish();
    return rows;
}

void TSqlDataSet::Requery()
{
    const TBookmark bookmark = GetBookmark();
    QVariantList key;
    QStringList keyNames;
    for (int i = 0; i < FieldCount(); ++i) {
        if (Field(i)->ProviderFlags.InKey && bookmark != 0) {
            keyNames.append(Field(i)->FieldName());
            key.append(Field(i)->Value());
        }
    }
    Close();
    Open();
    if (!keyNames.isEmpty())
        Locate(keyNames.join(u';'), key.size() == 1 ? key.front() : QVariant(key));
}

// The digits after the point of a canonical decimal text ("12.50": 2).
static qsizetype decimalsOfText(QStringView text)
{
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? 0 : text.size() - point - 1;
}

// Whether value is a decimal that a column of the field's declared scale writes to that scale.
static bool hasColumnScale(const TField &field, const QVariant &value)
{
    return field.DataType() == TFieldType::BCD && field.Precision() != 0 && value.isValid();
}

// Whether a decimal column of the field's declared scale stores value as it is: a value in its
// field's form, and for such a decimal one with every digit of the scale written.
static bool inColumnForm(const TField &field, const QVariant &value)
{
    if (!InFieldForm(field.DataType(), value))
        return false;
    if (!hasColumnScale(field, value))
        return true;
    return decimalsOfText(*static_cast<const QString *>(value.constData())) == field.Scale();
}

// A field's value made into the form its column stores: a decimal of a declared scale is
// rounded to it and written with every decimal ("12.50"), the form the file database keeps and
// compares. A value already of its field's kind (as a dataset stores it) is left as it is.
// Answers whether the rounding changed the decimal's value.
static bool toColumnValue(const TField &field, QVariant &value)
{
    NormalizeFieldValueInPlace(field.DataType(), value);
    if (!hasColumnScale(field, value))
        return false;
    const int scale = field.Scale();
    QString text = value.toString();
    // A canonical text with no more decimals than the scale keeps its value: written with
    // zeros to the scale as TBcd would write it, without parsing it (a load writes thousands).
    const qsizetype decimals = decimalsOfText(text);
    const qsizetype digits = text.size() - (text.startsWith(u'-') ? 1 : 0) - (decimals > 0);
    if (IsCanonicalDecimalText(text) && decimals <= scale &&
        digits + scale - decimals <= TBcd::MaxPrecision) {
        if (decimals == scale)
            return false;
        if (decimals == 0)
            text += u'.';
        value = QString(text + QString(scale - decimals, u'0'));
        return false;
    }
    const std::optional<TBcd> exact = TBcd::FromText(text);
    if (!exact)
        throw EConvertError(u"Значение «%1» поля «%2» не является числом"_s.arg(
            text, field.FieldName()));
    const TBcd column = exact->RoundedTo(scale);
    value = column.ToText();
    return !(column == *exact);
}

QVariant ColumnValue(const TField &field, const QVariant &value)
{
    QVariant column = value;
    toColumnValue(field, column);
    return column;
}

std::vector<int> TSqlDataSet::toColumnValues(QList<QVariant> &values) const
{
    std::vector<int> rounded;
    for (int i = 0; i < FieldCount(); ++i) {
        // Looked at before written to: a row already in its columns' form stays shared with
        // the list it came from, so the write copies nothing. An unset value (most of a new
        // row's) is in every form.
        if (!values.at(i).isValid())
            continue;
        const TField &field = *Field(i);
        if (inColumnForm(field, values.at(i)))
            continue;
        if (toColumnValue(field, values[i]))
            rounded.push_back(i);
    }
    return rounded;
}

std::vector<const TField *> TSqlDataSet::fieldList() const
{
    std::vector<const TField *> fields;
    fields.reserve(size_t(FieldCount()));
    for (int i = 0; i < FieldCount(); ++i)
        fields.push_back(Field(i));
    return fields;
}

TSqlDataSet::TKeptWrites &TSqlDataSet::keptWrites(bool whereChanged)
{
    if (!m_keptWrites || m_keptWrites->Connection != m_connectionName ||
        m_keptWrites->Table != m_updateTable || m_keptWrites->WhereChanged != whereChanged) {
        m_keptWrites.reset();
        m_keptWrites.reset(new TKeptWrites{m_connectionName, m_updateTable, whereChanged,
                                           TSqlResolver(Database(), m_updateTable, fieldList(),
                                                        whereChanged),
                                           {}});
    }
    return *m_keptWrites;
}

void TSqlDataSet::InternalClose()
{
    m_keptWrites.reset();
}

// The row is written in its columns' form; the change keeps its own values but for those the
// write changed (a decimal rounded to its column's scale, a value the database gave back), so
// a change left untouched tells the dataset that the row stands as it holds it. An insertion
// has no old row to match and a deletion no new values to store: those stay as they are.
void TSqlDataSet::WriteChange(TRowChange &change)
{
    TRowChange written = change;
    std::vector<int> rounded;
    if (change.Kind != TUpdateStatus::Deleted)
        rounded = toColumnValues(written.Values);
    if (change.Kind != TUpdateStatus::Inserted)
        toColumnValues(written.OldValues);
    const QList<QVariant> values = written.Values;
    const bool whereChanged = UpdateCriteria == TUpdateCriteria::KeyAndChanged;
    try {
        if (m_keepStatements) {
            TKeptWrites &kept = keptWrites(whereChanged);
            kept.Resolver.Write(written, &kept.Statements);
        } else {
            TSqlResolver(Database(), m_updateTable, fieldList(), whereChanged).Write(written);
        }
    } catch (const Exception &e) {
        // A reconcile handler sees the row as it was sent.
        if (change.Kind == TUpdateStatus::Deleted)
            toColumnValues(written.Values);
        if (change.Kind == TUpdateStatus::Inserted)
            toColumnValues(written.OldValues);
        change = std::move(written);
        LogError(e);
        throw;
    }
    for (const int i : rounded)
        change.Values[i] = values.at(i);
    // The list is shared with `values` until the resolver stores a value into it.
    if (written.Values.constData() == values.constData())
        return;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!SameStoredValue(written.Values.at(i), values.at(i)))
            change.Values[i] = written.Values.at(i);
    }
}

} // namespace tarn
