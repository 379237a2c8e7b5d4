#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace tarn::test {

// The back-office's side of the automatic export/import, as Debian's python3 does it: flock(2)
// on the semaphore file before it touches the folders.
class TBackOfficeLock
{
public:
    // Takes the lock and holds it until Release.
    explicit TBackOfficeLock(const QString &semaphore)
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import fcntl, sys\n"
                                        "f = open(sys.argv[1], 'a+')\n"
                                        "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                        "print('locked', flush=True)\n"
                                        "sys.stdin.readline()\n"),
                         semaphore});
        EXPECT_TRUE(m_process.waitForReadyRead(10000));
        EXPECT_EQ(m_process.readLine().trimmed(), "locked");
    }
    ~TBackOfficeLock() { Release(); }
    TBackOfficeLock(const TBackOfficeLock &) = delete;
    TBackOfficeLock &operator=(const TBackOfficeLock &) = delete;

    void Release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }

    // Whether the file's lock is held by anyone: the back-office's non-blocking try.
    static bool Held(const QString &semaphore)
    {
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import fcntl, sys\nf = open(sys.argv[1], 'a+')\n"
                                    "try:\n    fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                                    "    print('free')\nexcept OSError:\n    print('held')\n"),
                     semaphore});
        EXPECT_TRUE(probe.waitForFinished(10000));
        return probe.readAll().trimmed() == "held";
    }

    // Writes a document folder into the outbox under the lock, as the back-office does: the
    // folder, then its files (name to body), then lets go.
    static void PutFolder(const QString &semaphore, const QString &folder,
                          const QMap<QString, QByteArray> &files)
    {
        QStringList args{QStringLiteral("-c"),
                         QStringLiteral("import fcntl, os, sys\n"
                                        "f = open(sys.argv[1], 'a+')\n"
                                        "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                        "os.makedirs(sys.argv[2], exist_ok=True)\n"
                                        "for i in range(3, len(sys.argv), 2):\n"
                                        "    with open(os.path.join(sys.argv[2], sys.argv[i]), "
                                        "'wb') as out:\n"
                                        "        out.write(bytes.fromhex(sys.argv[i + 1]))\n"
                                        "fcntl.flock(f, fcntl.LOCK_UN)\n"),
                         semaphore, folder};
        for (auto it = files.begin(); it != files.end(); ++it)
            args << it.key() << QString::fromLatin1(it.value().toHex());
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("/usr/bin/python3"), args);
        ASSERT_TRUE(script.waitForFinished(20000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
    }

private:
    QProcess m_process;
};

} // namespace tarn::test
