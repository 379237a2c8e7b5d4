#include "file_utils.h"

#include <foundation/core/program_temp_dir.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <sys/stat.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

EGetFileListInDirError::EGetFileListInDirError(QString message, int errorCode,
                                               std::source_location where)
    : Exception(std::move(message), where)
    , m_errorCode(errorCode)
{}

QString EGetFileListInDirError::ClassName() const
{
    return u"EGetFileListInDirError"_s;
}

// A dangling link counts as taken: creating a file under its name would write to its target.
static bool UniqueNameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// folder ends with "/".
static QString UniqueFolderName(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (!UniqueNameTaken(folder))
        return folder + u'/';
    for (int n = 1;; ++n) {
        const QString candidate = folder + u'-' + QString::number(n);
        if (!UniqueNameTaken(candidate))
            return candidate + u'/';
    }
}

static QString UniqueFileNameOf(const QString &path)
{
    if (!UniqueNameTaken(path))
        return path;
    // A leading "." marks a hidden name here, not an extension: ".profile" becomes
    // ".profile-1", not "-1.profile".
    const qsizetype filePart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    const bool hasExt = dot > filePart;
    const QString base = hasExt ? path.left(dot) : path;
    const QString ext = hasExt ? path.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = base + u'-' + QString::number(n) + ext;
        if (!UniqueNameTaken(candidate))
            return candidate;
    }
}

QString GetUniqueFileName(const QString &name)
{
    if (name.isEmpty())
        throw EArgumentError(u"GetUniqueFileName: пустое имя файла"_s);
    if (name.endsWith(u'/') || QFileInfo(name).isDir())
        return UniqueFolderName(name.endsWith(u'/') ? name : name + u'/');
    return UniqueFileNameOf(name);
}

bool MoveFileUnique(const QString &source, const QString &target)
{
    // QFile::rename already falls back to copy-and-remove across file systems and removes
    // its copy when that fails. A read-only source needs no special care here: removing a file
    // depends on its folder's permissions, not its own.
    return QFile::rename(source, GetUniqueFileName(target));
}

// 0 when the folder can be read, else the errno of the failure.
static int FileListFolderError(const QString &folder)
{
    DIR *handle = ::opendir(QFile::encodeName(folder).constData());
    if (handle == nullptr)
        return errno;
    ::closedir(handle);
    return 0;
}

static QDir::Filters FileListFilters(FileListAttrs attrs)
{
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (attrs.testFlag(FileListAttr::Hidden))
        filters |= QDir::Hidden;
    if (attrs.testFlag(FileListAttr::System))
        filters |= QDir::System;
    if (attrs.testFlag(FileListAttr::Directory))
        filters |= QDir::Dirs;
    return filters;
}

QStringList GetFileList(const QString &mask, FileListAttrs attrs, bool raiseOnError)
{
    const QString prefix = mask.left(mask.lastIndexOf(u'/') + 1);
    QString pattern = mask.mid(prefix.size());
    // Windows masks: "*.*" means every name, with or without a point.
    if (pattern == u"*.*")
        pattern = u"*"_s;

    const QString folder = prefix.isEmpty() ? u"."_s : prefix;
    int error = FileListFolderError(folder);
    QStringList result;
    if (error == 0) {
        QDir dir(folder);
        dir.setNameFilters({pattern});
        const QStringList names =
            dir.entryList(FileListFilters(attrs), QDir::Name | QDir::IgnoreCase);
        for (const QString &name : names)
            result.append(prefix + name);
        if (result.isEmpty())
            error = ENOENT;
    }
    if (error != 0 && raiseOnError) {
        throw EGetFileListInDirError(
            u"FindFile error: ErrorCode = %1, ErrorText = %2"_s.arg(error).arg(
                qt_error_string(error)),
            error);
    }
    return result;
}

// Names from outside may be either kind of path; only their last part is kept, and nothing
// that would name a folder or a drive. Trimmed before the check, so " .. " is refused too.
QString PlainFileName(const QString &name)
{
    QString plain = name.section(u'/', -1).section(u'\\', -1);
    plain.remove(QChar(u'\0'));
    plain = plain.trimmed();
    if (plain == u"."_s || plain == u".."_s || plain.contains(u':'))
        return {};
    return plain;
}

QString FileNameOfTitle(const QString &title)
{
    QString name = title.simplified();
    for (QChar &c : name) {
        if (QStringView(u"/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return PlainFileName(name);
}

bool RenameFileReplacing(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool OpenOwnerOnly(QFile &file, QIODevice::OpenMode mode)
{
    static constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A file made before the rule (or by another program) is narrowed before anything more is
    // written to it; one that is not ours stays as it is and is written all the same.
    const QFileDevice::Permissions others =
        file.exists()
            ? file.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)
            : QFileDevice::Permissions();
    if (others.toInt() != 0)
        file.setPermissions(ownerOnly);
    return file.open(mode, ownerOnly);
}

TReplacingFile::TReplacingFile(const QString &target)
    : m_target(target)
{
    // Created exclusively under a random name: another writer of the same target gets its
    // own file, and the last rename wins whole.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            u"%1.~%2"_s.arg(target, QString::number(QRandomGenerator::global()->generate(), 36));
        m_file = std::make_unique<QFile>(name);
        if (m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (m_file->error() != QFileDevice::OpenError || !QFileInfo::exists(name))
            fail(u"Не удалось создать файл «%1»: %2"_s);
    }
    if (!m_file->isOpen())
        fail(u"Не удалось создать файл «%1»: %2"_s);
    KeepFileOwnerOnly(*m_file);
}

TReplacingFile::~TReplacingFile()
{
    if (!m_committed) {
        m_file->close();
        m_file->remove();
    }
}

void TReplacingFile::Write(const char *data, qint64 size)
{
    if (m_file->write(data, size) != size)
        fail(u"Не удалось записать файл «%1»: %2"_s);
}

void TReplacingFile::Commit()
{
    if (!m_file->flush())
        fail(u"Не удалось записать файл «%1»: %2"_s);
    m_file->close();
    if (!RenameFileReplacing(m_file->fileName(), m_target))
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(m_target, qt_error_string()));
    m_committed = true;
}

void TReplacingFile::fail(const QString &what) const
{
    throw EFileError(what.arg(m_target, m_file ? m_file->errorString() : QString()));
}

void KeepTempFilePrivate(QFileDevice &file, const QString &target)
{
    if (file.handle() >= 0 && IsInProgramTemp(target))
        ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
}

void KeepFileOwnerOnly(QFileDevice &file)
{
    if (file.handle() >= 0)
        ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
}

bool NarrowToOwnerOnly(const QString &fileName)
{
    // A link is never followed: its target is not the program's to narrow.
    if (QFileInfo(fileName).isSymLink())
        return false;
    return ::chmod(QFile::encodeName(fileName).constData(), S_IRUSR | S_IWUSR) == 0;
}

bool DeleteFileIfExists(const QString &name)
{
    const QFileInfo info(name);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(name);
    return true;
}

qint64 GetFolderSize(const QString &folder)
{
    qint64 total = 0;
    if (QFileInfo(folder).isDir())
        AddFolderSize(folder, total);
    return total;
}

void AddFolderSize(const QString &folder, qint64 &total)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink() && info.isFile())
            total += info.size();
    }
}

} // namespace tarn
