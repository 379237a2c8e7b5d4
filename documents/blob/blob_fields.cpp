#include "blob_fields.h"

#include <documents/lookups/text_helpers.h>

#include <platform/core/exceptions.h>
#include <foundation/core/program_dir.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/log/tarn_log.h>
#include <foundation/system/file_utils.h>
#include <foundation/zip/zip_memory.h>

#include <QFile>
#include <QSaveFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// An edit a helper started on a browsing dataset. Post() ends it; leaving the scope any other
// way (a failed SetValue or Post) cancels it, so a failure never leaves the caller's dataset
// in an edit it did not start.
class BlobEditScope
{
public:
    explicit BlobEditScope(TDataSet &dataSet)
        : m_dataSet(dataSet)
    {
        if (dataSet.State() == TDataSetState::Browse) {
            dataSet.Edit();
            m_started = true;
        }
    }
    ~BlobEditScope()
    {
        if (!m_started)
            return;
        try {
            m_dataSet.Cancel();
        } catch (...) {
            WriteLog(u"Не удалось отменить правку строки после ошибки записи BLOB-поля"_s);
        }
    }
    Q_DISABLE_COPY_MOVE(BlobEditScope)

    void Post()
    {
        if (!m_started)
            return;
        m_dataSet.Post();
        m_started = false;
    }

private:
    TDataSet &m_dataSet; // not owned
    bool m_started = false;
};

} // namespace

// ---- files --------------------------------------------------------------------------------

static QByteArray blobReadFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл «%1»: %2"_s.arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(u"Не удалось прочитать файл «%1»: %2"_s.arg(fileName, file.errorString()));
    // An empty file is an empty BLOB, not a null one: QtSql binds a null QByteArray as NULL.
    if (bytes.isNull())
        bytes = QByteArray("", 0);
    return bytes;
}

static void blobCreateFile(QFile &file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw EFileError(
            u"Не удалось создать файл «%1»: %2"_s.arg(file.fileName(), file.errorString()));
    }
    KeepTempFilePrivate(file, file.fileName());
}

static void blobWriteFile(QFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        throw EFileError(
            u"Не удалось записать файл «%1»: %2"_s.arg(file.fileName(), file.errorString()));
    }
    file.close();
}

// ---- field and file -----------------------------------------------------------------------

// Puts bytes into the field (and "Y" into "compressed" when asked and present) in one row
// write.
static int blobStore(TDataSet &dataSet, const QByteArray &bytes, const QString &fieldName,
                     bool markCompressed)
{
    if (!dataSet.Active())
        return kBlobTableNotActive;
    TField *field = dataSet.FindField(fieldName);
    if (!field)
        return kBlobFieldNotFound;
    BlobEditScope edit(dataSet);
    field->SetValue(bytes);
    if (markCompressed) {
        if (TField *compressed = dataSet.FindField(u"compressed"_s))
            compressed->SetValue(u"Y"_s);
    }
    edit.Post();
    return kBlobNoErrors;
}

int LoadBlobFromFile(TDataSet &dataSet, const QString &fileName, const QString &fieldName)
{
    return blobStore(dataSet, blobReadFile(fileName), fieldName, false);
}

void LoadBlobFromFileZipped(TDataSet &dataSet, const QString &fileName, const QString &fieldName)
{
    // Zipped in memory: no temporary archive beside the caller's file.
    const int code = blobStore(dataSet, ZipFileToBytes(fileName), fieldName, true);
    if (code != kBlobNoErrors)
        throw Exception(BlobErrorCodeName(code));
}

int SaveBlobToFile(TDataSet &dataSet, const QString &fileName, const QString &fieldName)
{
    QFile file(fileName);
    blobCreateFile(file);
    if (!dataSet.Active())
        return kBlobTableNotActive;
    const TField *field = dataSet.FindField(fieldName);
    if (!field)
        return kBlobFieldNotFound;
    blobWriteFile(file, field->AsBytes());
    return kBlobNoErrors;
}

int ExportBlobToFile(TDataSet &dataSet, const QString &fileName, const QString &fieldName)
{
    // Both only read the field; there is no edit of their own to cancel or post.
    return SaveBlobToFile(dataSet, fileName, fieldName);
}

// Data that libzip does not take as an archive counts as an archive without files: for the
// user both mean the field holds no zip archive.
static int blobEntryCountOrZero(const QByteArray &archive)
{
    try {
        return GetZipEntryCount(archive);
    } catch (const EZipError &) {
        return 0;
    }
}

void SaveZippedBlobToFile(TDataSet &dataSet, const QString &fileName, const QString &fieldName)
{
    QFile file(fileName);
    blobCreateFile(file);
    if (!dataSet.Active())
        dataSet.Open();
    const TField *field = dataSet.FindField(fieldName);
    if (!field)
        throw Exception(u"Не найдено поле «"_s + fieldName + u"»"_s);
    if (field->IsNull())
        throw Exception(u"В поле «"_s + fieldName + u"» не найден файл архива"_s);
    const QByteArray archive = field->AsBytes();
    const int count = blobEntryCountOrZero(archive);
    if (count == 0)
        throw EZipError(u"Содержимое поля "_s + fieldName + u" не является zip-архивом"_s);
    if (count > 1) {
        throw EZipError(u"Поле "_s + fieldName +
                        u" содержит zip-архив, в котором более одного файла"_s);
    }
    QByteArray content;
    try {
        content = UnzipEntryToBytes(archive, 0);
    } catch (const EZipError &) {
        // The entry was counted but could not be extracted (damaged data, a folder entry).
        throw EZipError(u"Поле "_s + fieldName +
                        u" содержит zip-архив, в котором то ли более одного файла, то ли нет "
                        u"файлов вообще, но раньше мы этого не почувствовали. Странно :("_s);
    }
    blobWriteFile(file, content);
}

int CopyBlobField(TDataSet &source, const QString &sourceField, TDataSet &dest,
                  const QString &destField)
{
    if (!source.Active() || !dest.Active())
        return kBlobTableNotActive;
    TField *to = dest.FindField(destField);
    if (!to)
        return kBlobFieldNotFound;
    const TField *from = source.FindField(sourceField);
    if (!from)
        return kBlobFieldNotFound;
    // Read before the destination's edit starts: when both are one dataset the edit buffer
    // starts from the same row, so the order does not change the value.
    const QVariant value = from->IsNull() ? QVariant() : QVariant(from->AsBytes());
    BlobEditScope edit(dest);
    to->SetValue(value);
    edit.Post();
    return kBlobNoErrors;
}

// ---- zipped fields ------------------------------------------------------------------------

QByteArray UnzipBlobToStream(const TField &field)
{
    const QByteArray archive = field.AsBytes();
    if (GetZipEntryCount(archive) != 1)
        throw EZipError(u"Более одного файла в ZIP!"_s);
    return UnzipEntryToBytes(archive, 0);
}

bool SameZippedBlobs(const TField &a, const TField &b)
{
    return UnzipBlobToStream(a) == UnzipBlobToStream(b);
}

// ---- error codes --------------------------------------------------------------------------

void CheckBlobError(int code)
{
    if (code != kBlobNoErrors)
        throw Exception(u"BLOB error: "_s + BlobErrorText(code));
}

QString BlobErrorCodeName(int code)
{
    switch (code) {
    case kBlobNoErrors:
        return u"ERROR_NOERRORS"_s;
    case kBlobTableNotActive:
        return u"ERROR_TABLE_NOT_ACTIVE"_s;
    case kBlobFieldNotFound:
        return u"ERROR_FIELD_NOT_FOUND"_s;
    default:
        return {};
    }
}

QString BlobErrorText(int code)
{
    switch (code) {
    case kBlobNoErrors:
        return u"ошибок нет"_s;
    case kBlobTableNotActive:
        return u"таблица не активна"_s;
    case kBlobFieldNotFound:
        return u"поле не найдено"_s;
    case 3:
        return u"ERROR_OPEN_OPEN"_s;
    default:
        return u"неизвестный код ошибки: "_s + QString::number(code);
    }
}

// ---- files as text ------------------------------------------------------------------------

QString GetTempZipName(const QString &fileName)
{
    return GetUniqueFileName(ChangeFileExt(fileName, u".zip"_s));
}

// The text comes from outside, so the archive is read in memory and only its content is
// written, under the caller's name: the entry's name never chooses a path, and a target of the
// same name as the entry is not touched until the new content is complete.
void UnzipSingleFile(const QString &hexText, const QString &targetName, bool zipped)
{
    QByteArray content = HexToStr(hexText);
    if (zipped) {
        const int count = GetZipEntryCount(content);
        if (count != 1)
            throw EZipError(u"В архиве вместо ожидаемого одного файла оказалось %1"_s.arg(count));
        content = UnzipEntryToBytes(content, 0);
    }
    QSaveFile out(targetName);
    if (!out.open(QIODevice::WriteOnly))
        throw EFileError(u"Не удалось создать файл «%1»: %2"_s.arg(targetName, out.errorString()));
    if (out.write(content) != content.size() || !out.commit())
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(targetName, out.errorString()));
}

QString FileToZipHexStr(const QString &fileName, bool zip)
{
    const QByteArray bytes = zip ? ZipFileToBytes(fileName) : blobReadFile(fileName);
    return StrToHex(bytes);
}

} // namespace tarn
