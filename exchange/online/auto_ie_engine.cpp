/*
 * Keeps the lock and the folder names that the automatic export and import runs share. A run takes
 * an exclusive flock through LockSemaphore and returns it through UnlockSemaphore; the descriptor
 * in m_semaphore is the whole lock state. The folder setters normalise names with
 * WithTrailingSlash, so callers can append a name directly.
 */
#include "auto_ie_engine.h"

#include <exchange/dictionary/auto_ie_exception.h>
#include <foundation/system/file_utils.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// "out//" is cut to "out" and becomes "out/". The size check keeps the last character, so "/"
// survives the loop and is returned without a second slash.
QString WithTrailingSlash(const QString &folder)
{
    QString result = QDir::fromNativeSeparators(folder);
    while (result.endsWith(u'/') && result.size() > 1)
        result.chop(1);
    return result.isEmpty() || result == u"/"_s ? result : result + u'/';
}

QString MakeUniqueFolder(const QString &parent, const QString &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = GetUniqueFileName(parent + name + u'/');
        // mkdir fails on an existing folder, so a name taken since the lookup leads to another
        // attempt. It makes one level, hence the parent must exist.
        if (QDir().mkdir(path))
            return WithTrailingSlash(path);
    }
    return {};
}

TAutoIEEngine::TAutoIEEngine()
    : m_retryWait([](std::chrono::milliseconds longest) {
        // bounded excludes its limit: 5000 gives 0 to 4999 ms.
        QThread::msleep(QRandomGenerator::global()->bounded(int(longest.count())));
    })
{}

TAutoIEEngine::~TAutoIEEngine()
{
    UnlockSemaphore();
}

void TAutoIEEngine::SetSentFolder(const QString &folder)
{
    m_sentFolder = WithTrailingSlash(folder);
}

void TAutoIEEngine::SetErrorsFolder(const QString &folder)
{
    m_errorsFolder = WithTrailingSlash(folder);
}

bool TAutoIEEngine::tryLock()
{
    const QByteArray path = QFile::encodeName(m_semaphoreFileName);
    // Without O_CLOEXEC a started child program would inherit the descriptor and keep the lock
    // after it is closed here.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_semaphore = fd;
    return true;
}

bool TAutoIEEngine::LockSemaphore()
{
    // A lock still held through the old descriptor would refuse the new one, even within this
    // process.
    UnlockSemaphore();
    if (m_semaphoreFileName.isEmpty())
        return true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0 && m_retryWait)
            m_retryWait(std::chrono::milliseconds(5000));
        if (tryLock())
            return true;
    }
    return false;
}

void TAutoIEEngine::UnlockSemaphore()
{
    if (m_semaphore < 0)
        return;
    // Closing the file lets go of its lock.
    ::close(m_semaphore);
    m_semaphore = -1;
}

void TAutoIEEngine::CheckFolders() const
{
    if (!QDir().mkpath(m_sentFolder))
        throw AutoIEException(
            u"Не удалось создать папку для обработанных документов\r«%1»"_s.arg(m_sentFolder));
    if (!QDir().mkpath(m_errorsFolder))
        throw AutoIEException(
            u"Не удалось создать папку для ошибочных входящих документов\r«%1»"_s.arg(
                m_errorsFolder));
}

TAutoIEEngine &GetAutoIEEngine()
{
    static TAutoIEEngine engine;
    return engine;
}

} // namespace tarn
