#include "file_database_share.h"

#include <foundation/log/tarn_log.h>

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TFileDatabaseShare::SideFileOf(const QString &databaseFile)
{
    return databaseFile + u".ldb"_s;
}

// The side file, opened for writing where that is allowed (a network file system grants an
// exclusive lock only on a descriptor open for writing), else for reading; -1 with errno set.
// A side file that is a link, a pipe or anything but a plain file is not used: the folder is
// shared, and what another user left there must not decide what this program opens.
static int fdsOpenSideFile(const QByteArray &path)
{
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | flags);
    if (fd < 0)
        return -1;
    struct stat facts
    {
    };
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

static void fdsLogUnchecked(const QString &sideFile, int error)
{
    WriteLog(u"Занятость файла базы данных другими программами не проверяется (%1): %2"_s.arg(
        sideFile, QString::fromLocal8Bit(std::strerror(error))));
}

std::unique_ptr<TFileDatabaseShare> TFileDatabaseShare::Take(const QString &databaseFile,
                                                             TMode mode)
{
    const QString sideFile = SideFileOf(databaseFile);
    const int fd = fdsOpenSideFile(QFile::encodeName(sideFile));
    if (fd < 0) {
        fdsLogUnchecked(sideFile, errno);
        return std::unique_ptr<TFileDatabaseShare>(new TFileDatabaseShare(-1));
    }
    const int operation = (mode == TMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int result = 0;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return std::unique_ptr<TFileDatabaseShare>(new TFileDatabaseShare(fd));
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return nullptr;
    fdsLogUnchecked(sideFile, error);
    return std::unique_ptr<TFileDatabaseShare>(new TFileDatabaseShare(-1));
}

TFileDatabaseShare::~TFileDatabaseShare()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace tarn
