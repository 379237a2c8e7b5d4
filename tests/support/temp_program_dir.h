#pragma once

#include <tests/support/qt_printers.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarn::test {

// A temporary program folder: while it lives, ProgramDir() answers it (through TARN_HOME),
// so settings, layout file and logs of the code under test land there. Restores the previous
// TARN_HOME when destroyed. One per test; not for use from two threads.
class TempProgramDir
{
public:
    TempProgramDir();
    // A folder whose name begins with namePrefix, e.g. one with characters of no code page.
    explicit TempProgramDir(const QString &namePrefix);
    ~TempProgramDir();
    Q_DISABLE_COPY_MOVE(TempProgramDir)

    QString path() const { return m_dir.path(); }
    // path() + "/" + name
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Writes bytes to a file below the folder (parents created) and returns its full path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    // The whole content of a file below the folder; empty when it does not exist.
    QByteArray readFile(const QString &name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

// The bytes a Windows tool writes for these lines: Windows-1251, CR LF after every line.
QByteArray Win1251Lines(const QStringList &lines);

} // namespace tarn::test
