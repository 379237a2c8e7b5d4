#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace tarn {

// What the automatic export and import share: the semaphore file that keeps the back-office
// (and other workstations) out of the folders while a run works in them, and the folders of
// sent and of rejected documents.
//
// The semaphore is the file held open under an exclusive flock(2): the back-office must take
// the same lock on the same file before it touches the folders, and let go of it when done. A
// lock the process already holds through another open of the file also refuses, so two
// exchangers of one program never work in the folders at once.
//
// Set on the GUI thread before the mode starts, used by the background thread while it runs.
class TAutoIEEngine final
{
public:
    // Waits before the second and third try of the semaphore, given the longest wait (5 s);
    // the default sleeps a random time below it.
    using TRetryWait = std::function<void(std::chrono::milliseconds)>;

    TAutoIEEngine();
    // Lets go of a held semaphore.
    ~TAutoIEEngine();
    TAutoIEEngine(const TAutoIEEngine &) = delete;
    TAutoIEEngine &operator=(const TAutoIEEngine &) = delete;

    // Empty: no semaphore is used.
    const QString &SemaphoreFileName() const { return m_semaphoreFileName; }
    void SetSemaphoreFileName(const QString &fileName) { m_semaphoreFileName = fileName; }
    // Both kept with a trailing "/".
    const QString &SentFolder() const { return m_sentFolder; }
    void SetSentFolder(const QString &folder);
    const QString &ErrorsFolder() const { return m_errorsFolder; }
    void SetErrorsFolder(const QString &folder);
    void SetRetryWait(TRetryWait wait) { m_retryWait = std::move(wait); }

    // Lets go of a held semaphore first. Without a file name: true. Otherwise up to three tries
    // to open the file (made when missing) and lock it exclusively, waiting before the second
    // and the third; true when one succeeded, the file then held until UnlockSemaphore.
    bool LockSemaphore();
    void UnlockSemaphore();
    bool SemaphoreHeld() const { return m_semaphore >= 0; }

    // Makes the sent and the errors folder with their parents; throws AutoIEException
    // "Не удалось создать папку для обработанных документов\r«<folder>»" or
    // "Не удалось создать папку для ошибочных входящих документов\r«<folder>»".
    void CheckFolders() const;

private:
    bool tryLock();

    QString m_semaphoreFileName;
    QString m_sentFolder;
    QString m_errorsFolder;
    TRetryWait m_retryWait;
    int m_semaphore = -1; // the open file, -1 when not held
};

// The program's engine.
TAutoIEEngine &GetAutoIEEngine();

// The semaphore for one run: taken when made, let go of when left.
class TSemaphoreHold final
{
public:
    explicit TSemaphoreHold(TAutoIEEngine &engine)
        : m_engine(engine)
        , m_held(engine.LockSemaphore())
    {}
    ~TSemaphoreHold() { m_engine.UnlockSemaphore(); }
    TSemaphoreHold(const TSemaphoreHold &) = delete;
    TSemaphoreHold &operator=(const TSemaphoreHold &) = delete;

    bool Held() const { return m_held; }

private:
    TAutoIEEngine &m_engine;
    bool m_held;
};

// A folder name with exactly one trailing "/" (an empty one stays empty).
QString WithTrailingSlash(const QString &folder);
// A new folder below parent (with its trailing "/") named name, else name-1, name-2 ...; its
// path with a trailing "/", or empty when none could be made. Made at once, so another process
// cannot take the name in between.
QString MakeUniqueFolder(const QString &parent, const QString &name);

} // namespace tarn
