#include "zip_archive.h"

#include "zip_internal.h"

#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <platform/codec/text_codec.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <zip.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// An entry that passed the name checks, with the path it gets below the target folder.
struct ZipPlannedEntry
{
    zip_uint64_t index = 0;
    QString relativePath;
    bool isFolder = false;
};

// A file to pack and the Windows-1251 name it gets inside the archive.
struct ZipInputFile
{
    QString path;
    QByteArray entryName;
    bool isFolder = false;
};

} // namespace

// ---- reading ------------------------------------------------------------------------------

static QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// libzip says only "not a zip" or "inconsistent". The end record tells a cut archive (or the
// first part of a split one) from a damaged one: a cut file has lost its end record, or the
// record places the central directory beyond the data that is left.
static int zipClassifyUnreadable(const QString &zipName, int zipError)
{
    if (zipError == ZIP_ER_MULTIDISK)
        return kZipIncomplete;
    QFile file(zipName);
    if (!file.open(QIODevice::ReadOnly))
        return kZipDamaged;
    const qint64 size = file.size();
    const QByteArray head = file.read(4);
    const qint64 tailSize = std::min<qint64>(size, 22 + 0xFFFF);
    file.seek(size - tailSize);
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.lastIndexOf(QByteArrayView("PK\x05\x06"));
    if (end < 0 || end + 22 > tail.size()) {
        const bool startsLikeZip
            = head == QByteArrayView("PK\x03\x04") || head == QByteArrayView("PK\x07\x08");
        return startsLikeZip ? kZipIncomplete : kZipDamaged;
    }
    const quint32 dirSize = qFromLittleEndian<quint32>(tail.constData() + end + 12);
    const quint32 dirOffset = qFromLittleEndian<quint32>(tail.constData() + end + 16);
    const quint64 endPos = quint64(size - tailSize + end);
    if (dirOffset != 0xFFFFFFFFu && quint64(dirOffset) + dirSize > endPos)
        return kZipIncomplete;
    return kZipDamaged;
}

// Opens zipName read-only. A file libzip does not take as an archive gives no handle and
// kZipDamaged or kZipIncomplete in status; a missing or unreadable file throws EFileError.
static TZipArchivePtr zipOpenForReading(const QString &zipName, int &status)
{
    status = 0;
    int error = ZIP_ER_OK;
    TZipArchivePtr archive(zip_open(QFile::encodeName(zipName).constData(), ZIP_RDONLY, &error));
    if (archive)
        return archive;
    switch (error) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
        status = zipClassifyUnreadable(zipName, error);
        return {};
    case ZIP_ER_NOENT:
        throw EFileError(u"Архив «%1» не найден"_s.arg(zipName));
    default:
        throw EFileError(u"Не удалось открыть архив «%1»: %2"_s.arg(zipName, zipErrorText(error)));
    }
}

static TZipArchivePtr zipOpenOrThrow(const QString &zipName)
{
    int status = 0;
    TZipArchivePtr archive = zipOpenForReading(zipName, status);
    if (!archive) {
        throw EZipError(status == kZipIncomplete
                            ? u"Архив «%1» неполон (обрезан или многотомный)"_s.arg(zipName)
                            : u"Архив «%1» повреждён"_s.arg(zipName));
    }
    return archive;
}

// libzip gives no access to the UTF-8 flag (bit 11), but in strict mode it returns the stored
// bytes unchanged only when the flag (or a Unicode path field) marks them UTF-8; any other name
// is converted from CP437, which changes every byte above 0x7F. Equal answers therefore mean
// UTF-8 or plain ASCII, where both readings agree; everything else is the peers' Windows-1251.
QString ZipEntryName(zip_t *archive, std::uint64_t index)
{
    const char *raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!raw)
        return {};
    const QByteArray rawName(raw);
    const char *strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if (strict && rawName == strict)
        return QString::fromUtf8(rawName);
    return FromWin1251(rawName);
}

static QString zipFileNamePart(const QString &entryName)
{
    return entryName.mid(entryName.lastIndexOf(u'/') + 1);
}

// ---- entry name safety --------------------------------------------------------------------

static EZipError zipUnsafeEntryError(const QString &zipName, const QString &entryName)
{
    return EZipError(u"Архив «%1» не распакован: имя «%2» ведёт за пределы папки распаковки"_s.arg(
        zipName, entryName));
}

static bool zipIsInside(const QString &canonicalPath, const QString &root)
{
    if (canonicalPath.isEmpty())
        return false;
    return canonicalPath == root
        || canonicalPath.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

// Entry names come from outside. A name that is absolute, climbs with "..", hides a separator
// in a backslash (Windows peers split there), names a drive or carries control characters could
// put a file outside the target folder, so such an archive is refused as a whole.
static QString zipSafeRelativePath(const QString &zipName, const QString &entryName)
{
    bool unsafe = entryName.isEmpty() || entryName.startsWith(u'/') || entryName.contains(u'\\');
    if (entryName.size() >= 2 && entryName.at(1) == u':' && entryName.at(0).unicode() < 0x80
        && entryName.at(0).isLetter())
        unsafe = true;
    for (const QChar c : entryName) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            unsafe = true;
    }
    QStringList parts;
    for (const QString &part : entryName.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".."_s)
            unsafe = true;
        else if (part != u"."_s)
            parts << part;
    }
    if (unsafe || parts.isEmpty())
        throw zipUnsafeEntryError(zipName, entryName);
    return parts.join(u'/');
}

// Folders already in the target may be symbolic links, and a link that leads out of it would
// carry the entry along. Every existing folder on the way must resolve inside the target. The
// entry's own place may be a link: a file replaces it and is never written through it.
static void zipCheckLinksOnTheWay(const QString &zipName, const QString &entryName,
                                  const QString &root, const ZipPlannedEntry &entry)
{
    const QStringList parts = entry.relativePath.split(u'/');
    const qsizetype folders = entry.isFolder ? parts.size() : parts.size() - 1;
    QString path = root;
    for (qsizetype i = 0; i < folders; ++i) {
        path += u'/' + parts.at(i);
        const QFileInfo info(path);
        if (!info.isSymLink() && !info.exists())
            return;
        if (info.isSymLink() && !zipIsInside(info.canonicalFilePath(), root))
            throw zipUnsafeEntryError(zipName, entryName);
    }
}

// Every name is checked before anything is written, so a refused archive leaves the target
// folder as it was.
static std::vector<ZipPlannedEntry> zipPlanExtraction(zip_t *archive, const QString &zipName,
                                                      const QString &root)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<ZipPlannedEntry> plan;
    plan.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = ZipEntryName(archive, zip_uint64_t(i));
        ZipPlannedEntry entry{zip_uint64_t(i), zipSafeRelativePath(zipName, name),
                              name.endsWith(u'/')};
        zipCheckLinksOnTheWay(zipName, name, root, entry);
        plan.push_back(std::move(entry));
    }
    return plan;
}

// ---- writing extracted files --------------------------------------------------------------

static QString zipPrepareTargetFolder(const QString &destDir)
{
    if (destDir.isEmpty())
        throw EArgumentError(u"Не задана папка для распаковки архива"_s);
    if (!QDir().mkpath(destDir))
        throw EFileError(u"Не удалось создать папку «%1»"_s.arg(destDir));
    return QFileInfo(destDir).canonicalFilePath();
}

static void zipMakeFolderInside(const QString &path, const QString &root)
{
    if (!QDir().mkpath(path))
        throw EFileError(u"Не удалось создать папку «%1»"_s.arg(path));
    // Checked again after creation: the plan saw the folders as they were then.
    if (!zipIsInside(QFileInfo(path).canonicalFilePath(), root))
        throw EZipError(u"Папка «%1» ведёт за пределы папки распаковки «%2»"_s.arg(path, root));
}

static void zipApplyPassword(zip_t *archive, const QString &password)
{
    const QByteArray bytes = ToWin1251(password);
    zip_set_default_password(archive, password.isEmpty() ? nullptr : bytes.constData());
}

// Streams the entry into target through a temporary file beside it, so a failed read never
// leaves a partial file under the real name. Not synced: the archive keeps the data, and a
// sync per entry would wait on every other writer of the disk. Returns false with readError
// set when the entry's data cannot be read (wrong password, damaged data); throws EFileError
// when the target cannot be written. cancelled, when set, is asked between chunks: true ends
// with EAbort, nothing left under the entry's name.
static bool zipExtractEntry(zip_t *archive, zip_uint64_t index, const QString &target,
                            QString &readError, qint64 *budget = nullptr,
                            const std::function<bool()> &cancelled = {})
{
    TZipEntryPtr entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        readError = QString::fromUtf8(zip_strerror(archive));
        return false;
    }
    TReplacingFile out(target); // replaces a link at target rather than following it
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0) {
            readError = QString::fromUtf8(zip_file_strerror(entry.get()));
            return false;
        }
        if (got == 0)
            break;
        if (cancelled && cancelled())
            throw EAbort();
        // The declared sizes were checked before; this catches an archive that lies in them.
        if (budget) {
            *budget -= got;
            if (*budget < 0)
                throw EZipError(u"Распакованные файлы превышают допустимый объем (%1)"_s.arg(
                    target));
        }
        out.Write(buffer.constData(), got);
    }
    if (const int error = zip_fclose(entry.release()); error != ZIP_ER_OK) {
        readError = zipErrorText(error);
        return false;
    }
    out.Commit();
    return true;
}

static bool zipExtractPlanned(zip_t *archive, const ZipPlannedEntry &entry, const QString &root,
                              qint64 *budget, const std::function<bool()> &cancelled)
{
    const QString target = root + u'/' + entry.relativePath;
    if (entry.isFolder) {
        zipMakeFolderInside(target, root);
        return true;
    }
    zipMakeFolderInside(QFileInfo(target).path(), root);
    QString readError;
    return zipExtractEntry(archive, entry.index, target, readError, budget, cancelled);
}

// A bomb is refused before anything is written when its entries say so.
static void zipCheckDeclaredLimits(zip_t *archive, const std::vector<ZipPlannedEntry> &plan,
                                   const QString &zipName, const TUnzipLimits &limits)
{
    if (qint64(plan.size()) > limits.MaxEntries)
        throw EZipError(u"Архив «%1» содержит больше %2 файлов"_s.arg(zipName).arg(
            limits.MaxEntries));
    qint64 declared = 0;
    for (const ZipPlannedEntry &entry : plan) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, entry.index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            declared += qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(limits.MaxBytes) + 1));
        if (declared > limits.MaxBytes)
            throw EZipError(u"Распакованные файлы архива «%1» превышают допустимый объем"_s.arg(
                zipName));
    }
}

// An exact stored name wins (given with "/" or with the peers' "\\"), then a single entry with
// that file name. Names are compared ignoring case, as the peers' Windows file system does.
static std::optional<zip_uint64_t> zipFindEntry(zip_t *archive, const QString &entryName)
{
    QString withSlashes = entryName;
    withSlashes.replace(u'\\', u'/');
    std::optional<zip_uint64_t> byFileName;
    int fileNameMatches = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = ZipEntryName(archive, zip_uint64_t(i));
        if (name.compare(entryName, Qt::CaseInsensitive) == 0
            || name.compare(withSlashes, Qt::CaseInsensitive) == 0)
            return zip_uint64_t(i);
        if (zipFileNamePart(name).compare(entryName, Qt::CaseInsensitive) == 0) {
            byFileName = zip_uint64_t(i);
            ++fileNameMatches;
        }
    }
    return fileNameMatches == 1 ? byFileName : std::nullopt;
}

// ---- packing ------------------------------------------------------------------------------

// Stored paths keep the whole path without root or drive, so that no entry is absolute; a
// cleaned absolute path has no ".." left.
static QString zipStoredPath(const QFileInfo &info)
{
    QString path = QDir::cleanPath(info.absoluteFilePath());
    if (path.size() >= 2 && path.at(1) == u':')
        path.remove(0, 2);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

static std::vector<ZipInputFile> zipCollectInputs(const QStringList &files, bool storePaths)
{
    std::vector<ZipInputFile> inputs;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.isDir()) {
            if (storePaths)
                inputs.push_back({file, ToWin1251(zipStoredPath(info)), true});
            continue;
        }
        if (!info.isFile() || !info.isReadable())
            throw EFileError(u"Файл «%1» не найден или недоступен для чтения"_s.arg(file));
        const QString name = storePaths ? zipStoredPath(info) : info.fileName();
        inputs.push_back({info.absoluteFilePath(), ToWin1251(name), false});
    }
    return inputs;
}

namespace {

// The archive is built under a unique name beside zipName and renamed into place, so a
// failure never leaves a half-written archive under the real name. The name is created here
// (libzip then keeps its permissions) and removed again unless the archive was moved.
class ZipPendingArchive
{
public:
    explicit ZipPendingArchive(const QString &zipName)
    {
        for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
            const QString candidate = zipName
                + u".%1.part"_s.arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
            QFile file(candidate);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                m_path = candidate;
            else if (!file.exists())
                break;
        }
        if (m_path.isEmpty())
            throw EFileError(u"Не удалось создать архив «%1»"_s.arg(zipName));
    }
    ~ZipPendingArchive()
    {
        if (!m_moved)
            QFile::remove(m_path);
    }
    Q_DISABLE_COPY_MOVE(ZipPendingArchive)

    const QString &path() const { return m_path; }
    void moveTo(const QString &zipName)
    {
        if (!RenameFileReplacing(m_path, zipName))
            throw EFileError(u"Не удалось записать архив «%1»"_s.arg(zipName));
        m_moved = true;
    }

private:
    QString m_path;
    bool m_moved = false;
};

} // namespace

static void zipAddInput(zip_t *archive, const ZipInputFile &input, const QByteArray &password,
                        const QString &zipName)
{
    zip_int64_t index = -1;
    if (input.isFolder) {
        index = zip_dir_add(archive, input.entryName.constData(), ZIP_FL_ENC_GUESS);
    } else if (zip_source_t *source
               = zip_source_file(archive, QFile::encodeName(input.path).constData(), 0, 0)) {
        index = zip_file_add(archive, input.entryName.constData(), source, ZIP_FL_ENC_GUESS);
        if (index < 0)
            zip_source_free(source);
    }
    // Traditional PKWARE encryption: the one the peers' archivers and Info-ZIP read.
    if (index >= 0 && !input.isFolder && !password.isEmpty()
        && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                   password.constData())
            < 0)
        index = -1;
    if (index < 0) {
        throw EZipError(u"Не удалось добавить «%1» в архив «%2»: %3"_s.arg(
            input.path, zipName, QString::fromUtf8(zip_strerror(archive))));
    }
}

// libzip 1.7 marks every name that happens to be valid UTF-8 with the UTF-8 flag (bit 11) and
// has no way to store raw bytes unmarked. A few Windows-1251 names such as "Д№5" (C4 B9 35) are
// valid UTF-8 by accident, and readers that honour the flag would show other letters. The flag
// sits at a fixed place in each central and local header and no checksum or encryption covers
// it, so it is cleared there once libzip has written the file. libzip writes no archive
// comment, so the end record is the last 22 bytes; ZIP64 archives are left as they are.
static void zipClearUtf8Flags(const QString &path, const QString &zipName)
{
    QFile file(path);
    const auto fail
        = [&zipName] { return EFileError(u"Не удалось записать архив «%1»"_s.arg(zipName)); };
    if (!file.open(QIODevice::ReadWrite) || file.size() < 22 || !file.seek(file.size() - 22))
        throw fail();
    const QByteArray end = file.read(22);
    if (end.size() != 22)
        throw fail();
    const quint16 entries = qFromLittleEndian<quint16>(end.constData() + 10);
    const quint32 dirSize = qFromLittleEndian<quint32>(end.constData() + 12);
    const quint32 dirOffset = qFromLittleEndian<quint32>(end.constData() + 16);
    if (!end.startsWith(QByteArrayView("PK\x05\x06")) || entries == 0xFFFF
        || dirOffset == 0xFFFFFFFFu)
        return;
    QByteArray dir = file.seek(dirOffset) ? file.read(dirSize) : QByteArray();
    if (dir.size() != qsizetype(dirSize))
        throw fail();
    qsizetype pos = 0;
    for (quint16 i = 0; i < entries && pos + 46 <= dir.size(); ++i) {
        char *header = dir.data() + pos;
        const quint16 flags = qFromLittleEndian<quint16>(header + 8);
        if (flags & 0x0800) {
            qToLittleEndian<quint16>(flags & ~0x0800, header + 8);
            const qint64 local = qFromLittleEndian<quint32>(header + 42);
            QByteArray localFlags = file.seek(local + 6) ? file.read(2) : QByteArray();
            if (localFlags.size() != 2)
                throw fail();
            qToLittleEndian<quint16>(qFromLittleEndian<quint16>(localFlags.constData()) & ~0x0800,
                                     localFlags.data());
            if (!file.seek(local + 6) || file.write(localFlags) != 2)
                throw fail();
        }
        pos += 46 + qFromLittleEndian<quint16>(header + 28)
            + qFromLittleEndian<quint16>(header + 30) + qFromLittleEndian<quint16>(header + 32);
    }
    if (!file.seek(dirOffset) || file.write(dir) != dir.size() || !file.flush())
        throw fail();
}

static void zipWriteArchive(const std::vector<ZipInputFile> &inputs, const QString &zipName,
                            const QString &password)
{
    ZipPendingArchive pending(zipName);
    int error = ZIP_ER_OK;
    TZipArchivePtr archive(
        zip_open(QFile::encodeName(pending.path()).constData(), ZIP_TRUNCATE, &error));
    if (!archive)
        throw EZipError(u"Не удалось создать архив «%1»: %2"_s.arg(zipName, zipErrorText(error)));
    const QByteArray passwordBytes = ToWin1251(password);
    bool anyHighByte = false;
    for (const ZipInputFile &input : inputs) {
        zipAddInput(archive.get(), input, passwordBytes, zipName);
        anyHighByte = anyHighByte
            || std::any_of(input.entryName.begin(), input.entryName.end(),
                           [](char c) { return uchar(c) >= 0x80; });
    }
    if (zip_close(archive.get()) != 0) {
        throw EZipError(u"Не удалось создать архив «%1»: %2"_s.arg(
            zipName, QString::fromUtf8(zip_strerror(archive.get()))));
    }
    archive.release(); // zip_close freed it
    if (anyHighByte)
        zipClearUtf8Flags(pending.path(), zipName);
    pending.moveTo(zipName);
}

// ---- public functions ---------------------------------------------------------------------

int ZipFile(const QString &fileName, const QString &zipName, bool storePaths,
            const QString &password)
{
    return ZipFiles(QStringList{fileName}, zipName, storePaths, password);
}

int ZipFiles(const QStringList &files, const QString &zipName, bool storePaths,
             const QString &password)
{
    // The old archive goes first, so that after a failure no stale archive passes for the new one.
    const QFileInfo old(zipName);
    if ((old.exists() || old.isSymLink()) && !QFile::remove(zipName))
        throw EFileError(u"Не удалось удалить архив «%1»"_s.arg(zipName));
    const std::vector<ZipInputFile> inputs = zipCollectInputs(files, storePaths);
    if (!inputs.empty())
        zipWriteArchive(inputs, zipName, password);
    return 0;
}

int GetZipFullNames(const QString &zipName, QStringList &list)
{
    list.clear();
    int status = 0;
    const TZipArchivePtr archive = zipOpenForReading(zipName, status);
    if (!archive)
        return status;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        list << ZipEntryName(archive.get(), zip_uint64_t(i));
    return 0;
}

int GetZipFileNames(const QString &zipName, QStringList &list)
{
    QStringList fullNames;
    const int status = GetZipFullNames(zipName, fullNames);
    list.clear();
    if (status != 0)
        return status;
    for (const QString &name : std::as_const(fullNames)) {
        if (!name.endsWith(u'/'))
            list << zipFileNamePart(name);
    }
    return int(list.size());
}

int ListZipFileNames(const QString &zipName, QStringList &list)
{
    return GetZipFileNames(zipName, list);
}

int UnzipAll(const QString &zipName, const QString &destDir, const QString &password)
{
    return UnzipAllLimited(zipName, destDir, password, std::nullopt);
}

int UnzipAllLimited(const QString &zipName, const QString &destDir, const QString &password,
                    const std::optional<TUnzipLimits> &limits,
                    const std::function<bool()> &cancelled)
{
    int status = 0;
    const TZipArchivePtr archive = zipOpenForReading(zipName, status);
    if (!archive)
        return status;
    const QString root = zipPrepareTargetFolder(destDir);
    const std::vector<ZipPlannedEntry> plan = zipPlanExtraction(archive.get(), zipName, root);
    qint64 budget = 0;
    if (limits) {
        zipCheckDeclaredLimits(archive.get(), plan, zipName, *limits);
        budget = limits->MaxBytes;
    }
    zipApplyPassword(archive.get(), password);
    size_t extracted = 0;
    for (const ZipPlannedEntry &entry : plan) {
        if (zipExtractPlanned(archive.get(), entry, root, limits ? &budget : nullptr, cancelled))
            ++extracted;
    }
    return extracted == plan.size() ? 0 : kZipDamaged;
}

bool UnzipFile(const QString &zipName, const QString &entryName, const QString &destDir,
               const QString &password)
{
    const TZipArchivePtr archive = zipOpenOrThrow(zipName);
    const std::optional<zip_uint64_t> index = zipFindEntry(archive.get(), entryName);
    if (!index)
        return false;
    const QString name = ZipEntryName(archive.get(), *index);
    const QString relative = zipSafeRelativePath(zipName, name);
    if (name.endsWith(u'/'))
        return false;
    const QString root = zipPrepareTargetFolder(destDir);
    zipApplyPassword(archive.get(), password);
    QString readError;
    if (!zipExtractEntry(archive.get(), *index, root + u'/' + zipFileNamePart(relative),
                         readError)) {
        throw EZipError(
            u"Не удалось распаковать «%1» из архива «%2»: %3"_s.arg(name, zipName, readError));
    }
    return true;
}

} // namespace tarn
