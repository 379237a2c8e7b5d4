#include "system_settings.h"

#include "data_module.h"
#include "record_snapshot.h"

#include <platform/core/exceptions.h>
#include <foundation/data/column_info.h>

#include <QMutex>
#include <QSaveFile>
#include <QSqlDatabase>

#include <optional>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static TDU &ssRequireDU()
{
    TDU *du = DU();
    if (!du)
        throw Exception(u"Модуль данных потока не создан"_s);
    return *du;
}

// ---- names cut to their columns ----------------------------------------------------------------

namespace {
struct TControlNameWidths
{
    int SystemId = 0; // 0: not known, the name is used whole
    int VarName = 0;
};
} // namespace

// The widths are read once per run, from the first connection that has the table; both
// database kinds declare the same ones. Until then names are used whole and the database
// itself refuses what does not fit.
static TControlNameWidths ssControlNameWidths(const TDU &du)
{
    static QMutex mutex;
    static std::optional<TControlNameWidths> widths;
    const QMutexLocker lock(&mutex);
    if (widths)
        return *widths;
    TControlNameWidths found;
    const QSqlDatabase db = QSqlDatabase::database(du.Connection(), false);
    for (const TColumnInfo &column : TableColumns(db, u"control"_s)) {
        if (column.Name.compare(u"systemid"_s, Qt::CaseInsensitive) == 0)
            found.SystemId = column.Size;
        else if (column.Name.compare(u"varname"_s, Qt::CaseInsensitive) == 0)
            found.VarName = column.Size;
    }
    if (found.SystemId > 0 && found.VarName > 0)
        widths = found;
    return found;
}

static QString ssCut(const QString &name, int width)
{
    return width > 0 ? name.left(width) : name;
}

static std::pair<QString, QString> ssControlKey(const TDU &du, const QString &systemId,
                                                const QString &varName)
{
    const TControlNameWidths widths = ssControlNameWidths(du);
    return {ssCut(systemId, widths.SystemId), ssCut(varName, widths.VarName)};
}

// ---- the control table -------------------------------------------------------------------------

// Opened afresh for every lookup: another workstation may have added the row since the table
// was last read, and an insert from stale rows would then fail on the key.
static bool ssLocateControlRow(TQVTTable &table, const QString &systemId, const QString &varName)
{
    table.Close();
    table.Open();
    return table.Locate(u"systemid;varname"_s, QVariantList{systemId, varName});
}

// Posts the pending row; a failed post leaves the table browsing again, not in a half edit
// that the next settings call would trip over.
static void ssPostControlRow(TQVTTable &table)
{
    try {
        table.Post();
    } catch (const Exception &) {
        table.Cancel();
        throw;
    }
}

// Creates the row unless it stands; another workstation may make the same row at the same
// moment, and its row then stands in place of ours. True when this call made it.
static bool ssInsertControlRowIfMissing(const QString &systemId, const QString &varName,
                                        const QString &value, const QString &description)
{
    return ExecSQLFmt(u"insert into control (systemid, varname, varvalue, description) "
                      "values (:systemid, :varname, :value, :description) on conflict do nothing"_s,
                      {{u"systemid"_s, systemId},
                       {u"varname"_s, varName},
                       {u"value"_s, value},
                       {u"description"_s,
                        description.isEmpty() ? QVariant() : QVariant(description)}}) > 0;
}

static void ssSetControlVar(TDU &du, const QString &systemId, const QString &varName,
                            const QString &value, const QString &description)
{
    TQVTTable &table = du.ControlTable();
    if (!ssLocateControlRow(table, systemId, varName)) {
        if (ssInsertControlRowIfMissing(systemId, varName, value, description))
            return;
        // Made by another workstation just now: written over as a found row.
        if (!ssLocateControlRow(table, systemId, varName))
            throw Exception(u"Параметр %1/%2 не найден"_s.arg(systemId, varName));
    }
    TField &storedValue = table.FieldByName(u"varvalue"_s);
    TField &storedDescription = table.FieldByName(u"description"_s);
    if (storedValue.AsString() == value &&
        (description.isEmpty() || storedDescription.AsString() == description))
        return;
    table.Edit();
    storedValue.SetValue(value);
    // An empty description clears the stored one to null, as a row inserted without one.
    storedDescription.SetValue(description.isEmpty() ? QVariant() : QVariant(description));
    ssPostControlRow(table);
}

void SetControlVar(const QString &systemId, const QString &varName, const QString &value,
                   const QString &description)
{
    TDU &du = ssRequireDU();
    const auto [id, name] = ssControlKey(du, systemId, varName);
    ssSetControlVar(du, id, name, value, description);
}

QString GetControlVar(const QString &systemId, const QString &varName, const QString &description,
                      const QString &defaultValue, bool useDefault)
{
    static constexpr auto sql =
        u"select varvalue from control where systemid = :systemid and varname = :varname";
    TDU &du = ssRequireDU();
    const auto [id, name] = ssControlKey(du, systemId, varName);
    QString value;
    TRecordSnapshot record;
    const QVariantMap key{{u"systemid"_s, id}, {u"varname"_s, name}};
    // A row made by another workstation between the read and the insert is read back: its
    // value is the one every workstation then sees.
    if (GetSQLRecordFmt(QString::fromUtf16(sql), key, record) ||
        (!ssInsertControlRowIfMissing(id, name, defaultValue, description) &&
         GetSQLRecordFmt(QString::fromUtf16(sql), key, record)))
        value = GetVarFieldText(record, u"varvalue"_s);
    if (useDefault && value.isEmpty())
        value = defaultValue;
    return value;
}

// ---- file bodies -------------------------------------------------------------------------------

// The file is written beside itself and renamed into place, so a failure never leaves a
// half-written file under the caller's name.
static void ssWriteWholeFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(fileName, file.errorString()));
    }
}

void SaveControlBlobToFile(const QString &systemId, const QString &varName,
                           const QString &description, const QString &fileName, bool mustExist)
{
    try {
        TDU &du = ssRequireDU();
        const auto [id, name] = ssControlKey(du, systemId, varName);
        TQVTTable &table = du.ControlTable();
        // Reading a body must not rewrite the parameter's stored value: only a missing row is
        // made, with the placeholder value.
        if (!ssLocateControlRow(table, id, name)) {
            ssInsertControlRowIfMissing(id, name, u"BLANK"_s, description);
            if (!ssLocateControlRow(table, id, name))
                throw Exception(u"Параметр не найден"_s);
        }
        const TField &body = table.FieldByName(u"vardata"_s);
        if (mustExist && body.IsNull())
            throw Exception(u"Не указан параметр "_s + varName + u" отсутствует тело файла"_s);
        ssWriteWholeFile(fileName, body.AsBytes());
    } catch (const Exception &e) {
        throw Exception(u"Не удалось извлечь blob из БД [SysId = %1, VarName = %2]: %3"_s.arg(
            systemId, varName, e.Message()));
    }
}

} // namespace tarn
