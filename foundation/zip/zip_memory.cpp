#include "zip_memory.h"

#include "zip_internal.h"

#include <platform/core/exceptions.h>
#include <foundation/zip/zip_archive.h>
#include <platform/codec/text_codec.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <zip.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString zipMemErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// The buffer source does not copy the bytes: the archive reads the caller's QByteArray, which
// outlives it (every archive handle here lives inside one call).
static TZipArchivePtr zipMemOpen(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const QString text = zipMemErrorText(&error);
        zip_error_fini(&error);
        throw EZipError(u"Не удалось прочитать zip-архив: %1"_s.arg(text));
    }
    TZipArchivePtr archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // On failure the source still belongs to us.
        zip_source_free(source);
        zip_error_fini(&error);
        throw EZipError(u"Данные не являются zip-архивом или архив повреждён"_s);
    }
    zip_error_fini(&error);
    return archive;
}

static zip_uint64_t zipMemCheckIndex(zip_t *archive, int index)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (index < 0 || index >= count)
        throw EZipError(u"В zip-архиве нет файла с номером %1"_s.arg(index));
    return zip_uint64_t(index);
}

int GetZipEntryCount(const QByteArray &archive)
{
    const TZipArchivePtr zip = zipMemOpen(archive);
    return int(zip_get_num_entries(zip.get(), 0));
}

QString GetZipEntryName(const QByteArray &archive, int index)
{
    const TZipArchivePtr zip = zipMemOpen(archive);
    return ZipEntryName(zip.get(), zipMemCheckIndex(zip.get(), index));
}

QByteArray UnzipEntryToBytes(const QByteArray &archive, int index, qint64 maxBytes)
{
    const TZipArchivePtr zip = zipMemOpen(archive);
    const zip_uint64_t at = zipMemCheckIndex(zip.get(), index);
    const QString name = ZipEntryName(zip.get(), at);
    if (name.endsWith(u'/'))
        throw EZipError(u"Элемент «%1» zip-архива — папка, а не файл"_s.arg(name));
    const auto fail = [&name](const QString &why) {
        return EZipError(u"Не удалось распаковать «%1» из zip-архива: %2"_s.arg(name, why));
    };
    TZipEntryPtr entry(zip_fopen_index(zip.get(), at, 0));
    if (!entry)
        throw fail(QString::fromUtf8(zip_strerror(zip.get())));
    QByteArray bytes;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        // A wrong checksum shows as a failed read at the end of the data.
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            throw fail(QString::fromUtf8(zip_file_strerror(entry.get())));
        if (got == 0)
            break;
        if (bytes.size() + got > maxBytes)
            throw fail(u"распакованный размер больше %1 байт"_s.arg(maxBytes));
        bytes.append(buffer.constData(), qsizetype(got));
    }
    if (const int error = zip_fclose(entry.release()); error != ZIP_ER_OK) {
        zip_error_t status;
        zip_error_init_with_code(&status, error);
        const QString text = zipMemErrorText(&status);
        zip_error_fini(&status);
        throw fail(text);
    }
    return bytes;
}

QByteArray ZipFileToBytes(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable())
        throw EFileError(u"Файл «%1» не найден или недоступен для чтения"_s.arg(fileName));
    // The file writer owns the Windows-1251 entry names and the UTF-8 flag fix-up; it writes
    // only to disk, so the archive is made in a private temporary folder (unique, readable by
    // us alone, removed on every path out) and read back.
    const QTemporaryDir dir;
    if (!dir.isValid())
        throw EFileError(u"Не удалось создать временную папку: %1"_s.arg(dir.errorString()));
    const QString zipName = dir.filePath(u"single.zip"_s);
    ZipFile(fileName, zipName);
    QFile file(zipName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать архив файла «%1»"_s.arg(fileName));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(u"Не удалось прочитать архив файла «%1»"_s.arg(fileName));
    return bytes;
}

} // namespace tarn
