/*
 * Extends the SQL dataset with automatic grouping, timing of each opening, float formats and
 * logging. Both log methods write to the calling thread's log, obtained from AleQueryLog, and
 * write nothing when that returns null. LogSQL also depends on the log switch, whereas LogError
 * does not.
 */
#include "ale_query.h"

#include <foundation/data/sql_text.h>
#include <foundation/log/log_file.h>
#include <platform/core/exceptions.h>

#include <QElapsedTimer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TAleQuery::TAleQuery(QObject *parent)
    : TSqlDataSet(parent)
{}

TAleQuery::~TAleQuery() = default;

// The flag starts as true, so passing true to a new query returns early and rewrites nothing;
// ApplyAutoGroup must then be called directly. Switching the flag off does not bring back the text
// from before the grouping.
void TAleQuery::SetAutoGroup(bool value)
{
    if (value == m_autoGroup)
        return;
    m_autoGroup = value;
    ApplyAutoGroup();
}

void TAleQuery::ApplyAutoGroup()
{
    // The qualified name is needed: unqualified, it would find this member function instead of the
    // free one.
    if (m_autoGroup)
        SetSQL(tarn::ApplyAutoGroup(SQL()));
}

QList<TFieldDef> TAleQuery::InternalOpen()
{
    QElapsedTimer timer;
    timer.start();
    QList<TFieldDef> defs = TSqlDataSet::InternalOpen();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Stored before the switch is tested, so the figure is available without logging. If the
    // opening throws, the previous figure remains.
    SetAleQueryLastOpenSeconds(seconds);
    if (AleQueryLogOn()) {
        if (TLogFile *log = AleQueryLog(false))
            log->WriteLine(u"Execution time: %1 sec"_s.arg(seconds, 0, 'f', 2));
    }
    return defs;
}

// Fields with their own OnGetText handler keep their formats.
static void setAleQueryFloatFormats(TDataSet &set)
{
    for (int i = 0; i < set.FieldCount(); ++i) {
        TField *field = set.Field(i);
        if (field->DataType() == TFieldType::Float && !field->OnGetText) {
            field->DisplayFormat = QString::fromUtf16(kAleQueryFloatDisplayFormat);
            field->EditFormat = QString::fromUtf16(kAleQueryFloatEditFormat);
        }
    }
}

void TAleQuery::Opened()
{
    setAleQueryFloatFormats(*this);
}

void TAleQuery::Closed()
{
    setAleQueryFloatFormats(*this);
}

// Goes by the type stored in the QVariant: a null made with a type keeps that type's name, while
// an invalid QVariant gives ftUnknown.
static QString aleParamTypeName(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return u"ftString"_s;
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UInt:
        return u"ftInteger"_s;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return u"ftLargeint"_s;
    case QMetaType::Float:
    case QMetaType::Double:
        return u"ftFloat"_s;
    case QMetaType::Bool:
        return u"ftBoolean"_s;
    case QMetaType::QDate:
        return u"ftDate"_s;
    case QMetaType::QTime:
        return u"ftTime"_s;
    case QMetaType::QDateTime:
        return u"ftDateTime"_s;
    case QMetaType::QByteArray:
        return u"ftBlob"_s;
    default:
        return u"ftUnknown"_s;
    }
}

// A parameter as the query log shows it. A password bound as a parameter is a secret: its
// value never reaches the log.
static QString aleParamLine(int number, const QString &name, const QVariant &value)
{
    QString text;
    if (name.contains(u"password"_s, Qt::CaseInsensitive))
        text = u"***"_s;
    else if (value.metaType().id() == QMetaType::QByteArray)
        text = u"(BLOB)"_s;
    else
        text = value.toString();
    // An empty string is therefore logged the same way as a null.
    if (text.isEmpty())
        text = u"null"_s;
    // The arg call with several strings replaces all places in one pass, so a %1 inside a value is
    // not expanded.
    return u"^-^%1. Name: %2, ParamType: ptInput, DataType: %3, Value: %4"_s.arg(
        QString::number(number), name, aleParamTypeName(value), text);
}

void TAleQuery::LogSQL()
{
    if (!AleQueryLogOn())
        return;
    TLogFile *log = AleQueryLog(false);
    if (!log)
        return;
    log->WriteLine(objectName().isEmpty() ? u"Query Name = (no Name)"_s
                                          : u"Query Name = "_s + objectName());
    log->WriteLine(ConnectionName().isEmpty()
                       ? u"Query DatabaseName = (no Name)"_s
                       : u"Query DatabaseName = \""_s + ConnectionName() + u'"');
    const TStatement statement = EffectiveStatement();
    if (!statement.Params.Items().empty()) {
        log->WriteLine(u"Params:"_s);
        int number = 1;
        for (const auto &[name, value] : statement.Params.Items())
            log->WriteLine(aleParamLine(number++, name, value));
    }
    // Text with CRLF line ends would otherwise leave a carriage return on each logged line.
    QString sql = statement.Sql;
    sql.remove(u'\r');
    LogStrings(*log, sql.split(u'\n'), true);
}

void TAleQuery::LogError(const Exception &error)
{
    // True moves the log to the query-log file even if it already had another name.
    if (TLogFile *log = AleQueryLog(true))
        log->LogException(objectName(), error);
}

} // namespace tarn
