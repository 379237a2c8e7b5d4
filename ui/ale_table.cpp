/*
 * Adds float formats and logging of posted rows to the base table. WriteChange wraps the base's
 * write and uses LogFieldValues to record the row, either before the write or after it has failed.
 * The field values depend on the log switch, but the exception line of a failed post does not.
 */
#include "ale_table.h"

#include "ale_query_log.h"

#include <foundation/log/log_file.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TAleTable::TAleTable(QObject *parent)
    : TQVTADOTable(parent)
{}

TAleTable::TAleTable(QObject *parent, const QString &connectionName, const QString &tableName)
    : TQVTADOTable(parent)
{
    SetConnectionName(connectionName);
    SetTableName(tableName);
}

TAleTable::~TAleTable() = default;

static void setAleTableFloatFormats(TDataSet &set)
{
    for (int i = 0; i < set.FieldCount(); ++i) {
        TField *field = set.Field(i);
        if (field->DataType() == TFieldType::Float && !field->OnGetText) {
            field->DisplayFormat = QString::fromUtf16(kAleTableFloatDisplayFormat);
            field->EditFormat = QString::fromUtf16(kAleTableFloatEditFormat);
        }
    }
}

void TAleTable::Opened()
{
    // The base goes first, so the formats set here are the ones that remain.
    TQVTADOTable::Opened();
    setAleTableFloatFormats(*this);
}

void TAleTable::Closed()
{
    TQVTADOTable::Closed();
    setAleTableFloatFormats(*this);
}

// Only a post writes the row being edited; writes of cached changes and deletions are the
// base's alone.
void TAleTable::WriteChange(TRowChange &change)
{
    // LogFieldValues reads the current row, which is the row being written only during a post.
    const bool posting = State() == TDataSetState::Edit || State() == TDataSetState::Insert;
    if (!posting || change.Kind == TUpdateStatus::Deleted) {
        TQVTADOTable::WriteChange(change);
        return;
    }
    if (LogEnabled)
        LogFieldValues();
    try {
        TQVTADOTable::WriteChange(change);
    } catch (const std::exception &e) {
        // With LogEnabled the values were already written before the attempt, so they are added
        // here only when it is off.
        if (!LogEnabled)
            LogFieldValues();
        if (TLogFile *log = AleQueryLog(true))
            log->LogException(objectName(), e);
        // Rethrows the original exception with its type intact, so the caller still sees the post
        // fail.
        throw;
    }
}

void TAleTable::LogFieldValues()
{
    if (!AleQueryLogOn())
        return;
    TLogFile *log = AleQueryLog(false);
    if (!log)
        return;
    log->WriteLine(TableName().isEmpty() ? u"Table Name = (no Name)"_s
                                         : u"Table Name = "_s + TableName());
    log->WriteLine(ConnectionName().isEmpty() ? u"DatabaseName = (no Name)"_s
                                              : u"DatabaseName = \""_s + ConnectionName() + u'"');
    for (int i = 0; i < FieldCount(); ++i) {
        const TField &field = *Field(i);
        // Passwords are secrets, scrambled or not: their columns never reach a log.
        if (field.FieldName().contains(u"password"_s, Qt::CaseInsensitive))
            continue;
        QString value;
        // Only whether a blob or memo is null gets logged, not its content.
        if (field.DataType() == TFieldType::Blob || field.DataType() == TFieldType::Memo)
            value = field.IsNull() ? u"(NULL BLOB)"_s : u"(NOT NULL BLOB)"_s;
        else
            value = field.IsNull() ? u"NULL"_s : field.AsString();
        log->WriteLine(field.FieldName() + u" = "_s + value);
    }
}

} // namespace tarn
