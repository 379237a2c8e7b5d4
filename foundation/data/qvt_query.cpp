/*
 * Builds the statement a query runs, logs and traces it, and presents its rows with number
 * formats, null substitutes and a record count. EffectiveStatement merges the filter conditions
 * into the SQL and its parameters; Opened records the success in the trace and sets up the label
 * and fields. A posted row goes through WriteChange, which writes it first and then reads it back
 * through resync. The log's name and switch are kept per thread, so the queries of one thread
 * share them.
 */
#include "qvt_query.h"

#include <foundation/connection/sql_trace.h>
#include <foundation/db/statement.h>
#include <foundation/log/tarn_log.h>
#include <foundation/text/number_text.h>
#include <platform/core/exceptions.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// The thread's query log

namespace {
struct TQueryLogState
{
    QString fileName;
    bool enabled = false;
};
} // namespace

static TQueryLogState &queryLogState()
{
    // One state per thread, so no lock is needed, but a name set in one thread has no effect in
    // another.
    thread_local TQueryLogState state;
    return state;
}

QString QueryLogName()
{
    return queryLogState().fileName;
}
void SetQueryLogName(const QString &fileName)
{
    queryLogState().fileName = fileName;
}
bool QueryLogEnabled()
{
    return queryLogState().enabled;
}
void SetQueryLogEnabled(bool value)
{
    queryLogState().enabled = value;
}

// The thread's default log, pointed at the query log when it has a name.
static TLogFile *namedQueryLog()
{
    const QString name = QueryLogName();
    if (name.isEmpty())
        return nullptr;
    TLogFile &log = GetThreadLog();
    // The thread's log may be pointing at another file; it is switched only when the names differ
    // and stays on the query log afterwards.
    if (log.FileName() != name)
        log.SetFileName(name);
    return &log;
}

// ---------------------------------------------------------------------------------------------
// The component

TQVTADOQuery::TQVTADOQuery(QObject *parent)
    : TSqlDataSet(parent)
{}

TQVTADOQuery::~TQVTADOQuery() = default;

void TQVTADOQuery::SetAutoGroup(bool value)
{
    if (value == m_autoGroup)
        return;
    // Switching off changes only the flag: a text already rewritten keeps its GROUP BY clauses.
    m_autoGroup = value;
    if (value && SQL().toUpper().contains(u"SELECT"_s))
        SetSQL(ApplyAutoGroup(SQL()));
}

// Through the label's "text" property: the data components link no widgets.
static void qvtSetLabelText(QObject *label, const QString &text)
{
    if (label)
        label->setProperty("text", text);
}

void TQVTADOQuery::SetRecCntLabel(QObject *label)
{
    m_recCntLabel = label;
    if (!Active())
        qvtSetLabelText(m_recCntLabel, QString());
}

TSqlDataSet::TStatement TQVTADOQuery::EffectiveStatement() const
{
    if (!SQLFiltered)
        return {SQL(), Params()};
    const TFilteredSql filtered = ApplySqlFilters(SQL(), SQLGlobalFilter, SQLFilters);
    TStatement statement{filtered.sql, Params()};
    // The key's first character is dropped to get the parameter name. Filter values are set after
    // the query's own parameters, so on a shared name the filter's value wins.
    for (auto it = filtered.binds.cbegin(); it != filtered.binds.cend(); ++it)
        statement.Params.Set(it.key().mid(1), it.value());
    return statement;
}

void TQVTADOQuery::Opened()
{
    TraceSqlDone(ConnectionName(), EffectiveSQL(), {}, this);
    qvtSetLabelText(m_recCntLabel, u"Найдено:  %1"_s.arg(RecordCount()));
    for (int i = 0; i < FieldCount(); ++i) {
        TField *field = Field(i);
        // Computed decimals (the server's exact sums) show as computed floats do.
        const bool computed = field->DataType() == TFieldType::Float
                              || (field->DataType() == TFieldType::BCD && field->Origin.isEmpty());
        // A field with its own OnGetText handler keeps its formats, so handlers must be attached
        // before opening to have that effect.
        if (computed && !field->OnGetText) {
            field->DisplayFormat = QString::fromUtf16(kFloatDisplayFormat);
            field->EditFormat = QString::fromUtf16(kFloatEditFormat);
        }
    }
}

void TQVTADOQuery::Closed()
{
    qvtSetLabelText(m_recCntLabel, QString());
}

bool TQVTADOQuery::StoresAsNull(const TField &field, const QVariant &value) const
{
    // The text is looked at where it is: every value set passes here.
    return IsTextType(field.DataType()) && value.metaType().id() == QMetaType::QString &&
           static_cast<const QString *>(value.constData())->isEmpty();
}

static bool isZeroIfNullNumeric(TFieldType type)
{
    return IsNumericType(type);
}

// Several names give a list in the order of the fields, where only nulls take the recursive call:
// for "A;B" with A a null number and B 5, the result is 0 and 5. A null that is neither text nor
// number, such as a date, stays an invalid variant even with ZeroIfNull on.
QVariant TQVTADOQuery::GetValue(const QString &name) const
{
    if (name.contains(u';')) {
        QVariantList values;
        for (const TField *field : GetFieldList(name))
            values.append(field->IsNull() && ZeroIfNull ? GetValue(field->FieldName())
                                                        : field->Value());
        return values;
    }
    const TField &field = FieldByName(name);
    const QVariant value = field.Value();
    if (value.isValid())
        return value;
    if (!ZeroIfNull)
        return {};
    if (IsTextType(field.DataType()))
        return QString();
    if (isZeroIfNullNumeric(field.DataType()))
        return 0;
    return {};
}

int TQVTADOQuery::GetInt(const QString &name) const
{
    // Null reads as 0 here whatever ZeroIfNull says; the switch governs GetValue alone.
    const TField &field = FieldByName(name);
    return field.IsNull() ? 0 : field.AsInteger();
}

double TQVTADOQuery::GetFloat(const QString &name) const
{
    const TField &field = FieldByName(name);
    return field.IsNull() ? 0 : field.AsFloat();
}

QString TQVTADOQuery::GetStr(const QString &name) const
{
    const TField &field = FieldByName(name);
    return field.IsNull() ? QString() : field.AsString();
}

QDateTime TQVTADOQuery::GetDateTime(const QString &name) const
{
    const TField &field = FieldByName(name);
    return field.IsNull() ? QDateTime() : field.AsDateTime();
}

TBcd TQVTADOQuery::GetBCD(const QString &name) const
{
    return TextToBCD(FieldByName(name).AsString());
}

void TQVTADOQuery::EditValue(const QString &name, const QVariant &value)
{
    // The row is left in edit state: posting or cancelling is up to the caller.
    Edit();
    FieldByName(name).SetValue(value);
}

void TQVTADOQuery::RequeryEx()
{
    Requery();
}

void LogQueryStart(const QString &name, const QString &sql)
{
    // The trace starts before the switch is looked at, so it works with the query log off.
    TraceSqlStart();
    if (!QueryLogEnabled())
        return;
    if (TLogFile *log = namedQueryLog())
        log->WriteLine(name + u": "_s + sql);
}

void LogQueryError(const QString &name, const QString &connectionName, const QString &sql,
                   const Exception &error)
{
    TraceSqlDone(connectionName, sql, error.Message(), nullptr);
    // Errors need only a log name; the switch is not consulted, unlike in LogQueryStart.
    if (TLogFile *log = namedQueryLog())
        log->LogException(name, error);
}

void TQVTADOQuery::LogSQL()
{
    LogQueryStart(objectName(), EffectiveSQL());
}

void TQVTADOQuery::LogError(const Exception &error)
{
    LogQueryError(objectName(), ConnectionName(), EffectiveSQL(), error);
}

void TQVTADOQuery::WriteChange(TRowChange &change)
{
    // The write must come first, since resync reads the stored row. A deleted row has nothing to
    // read back.
    TSqlDataSet::WriteChange(change);
    if (change.Kind != TUpdateStatus::Deleted)
        resync(change);
}

// Reads the written row back through the resync command. Its parameters are bound from the
// row's fields of the same name (then from the query's parameters), never written into the
// text.
void TQVTADOQuery::resync(TRowChange &change)
{
    // Lines holding only blanks count as no command.
    const QString command = ResyncCommand.join(u'\n').trimmed();
    if (command.isEmpty())
        return;
    TParams params = Params();
    // Row values go in after the query's parameters and replace those of the same name, so the
    // command looks for the row just written.
    for (int i = 0; i < FieldCount(); ++i)
        params.Set(Field(i)->FieldName(), change.Values.at(i));
    QSqlQuery query(Database());
    // Set before the run, so that decimals arrive as texts and do not lose digits in a double.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    RunStatement(query, command, StatementBinds(Database(), command, params));
    // When the command finds no row, the posted values stay as they are.
    if (!query.next())
        return;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        // Columns are matched by name, not position: one without a dataset field is skipped, and a
        // field missing from the result keeps its posted value.
        if (const TField *field = FindField(record.fieldName(i))) {
            QVariant value = query.value(i);
            TrimFetchedText(value);
            change.Values[field->Index()] = value;
        }
    }
}

int ExecQuery(TQVTADOQuery &query)
{
    const int rows = query.ExecSQL();
    // Reached only when ExecSQL returns; a throw skips this line.
    TraceSqlDone(query.ConnectionName(), query.SQL(), {}, nullptr);
    return rows;
}

} // namespace tarn
