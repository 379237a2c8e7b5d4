/*
 * Reserves unique file names and moves finished output into place. A caller takes a path from here
 * and has the file filled; afterwards the destructor deletes it, or Finish renames it to the
 * target and releases the name. An object whose path was released deletes nothing.
 */
#include "crypto_temp_file.h"

#include <foundation/core/program_temp_dir.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TUniqueTempFile::TUniqueTempFile(const QString &folder, const QString &pattern)
{
    QTemporaryFile file(folder + u'/' + pattern);
    // Without this the file would be deleted when the local QTemporaryFile goes, at the end of
    // this constructor, and the name would no longer be reserved.
    file.setAutoRemove(false);
    if (!file.open())
        throw EFileError(u"Не удалось создать временный файл в папке «%1»: %2"_s.arg(
            QDir::toNativeSeparators(folder), file.errorString()));
    m_path = file.fileName();
}

TUniqueTempFile::~TUniqueTempFile()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

void ReplaceFileWith(const QString &target, const QString &source)
{
    // QFile::rename does not overwrite an existing file, so target has to go first.
    if (QFile::exists(target) && !QFile::remove(target))
        throw EFileError(u"Не удалось заменить файл «%1»"_s.arg(QDir::toNativeSeparators(target)));
    if (!QFile::rename(source, target))
        throw EFileError(u"Не удалось записать файл «%1»"_s.arg(QDir::toNativeSeparators(target)));
}

TOutputOrReplace::TOutputOrReplace(const QString &target, const QString &outFile)
    : m_target(target)
{
    if (outFile.isEmpty()) {
        // Created in the target's own folder, so the rename in Finish does not have to cross file
        // systems.
        m_temp.emplace(QFileInfo(target).absolutePath(), u"sign-XXXXXX.tmp"_s);
        m_path = m_temp->Path();
    } else {
        m_path = outFile;
    }
}

void TOutputOrReplace::Finish()
{
    if (!m_temp)
        return;
    ReplaceFileWith(m_target, m_path);
    // The temporary name no longer exists after the rename; releasing it keeps the destructor from
    // deleting a file that takes that name later.
    m_temp->Release();
}

QString CryptoTempDir()
{
    const QString folder = ProgramTempDir();
    QDir().mkpath(folder);
    return folder;
}

} // namespace tarn
