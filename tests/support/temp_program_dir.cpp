/*
 * Redirects TARN_HOME to a fresh temporary folder for an object's lifetime and then puts the
 * earlier state back, with helpers to write and read files there. The old value is taken in the
 * initialiser list, because the constructor's body overwrites it.
 */
#include "temp_program_dir.h"

#include <platform/codec/text_codec.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tarn::test {

TempProgramDir::TempProgramDir()
    : TempProgramDir(QString())
{
}

TempProgramDir::TempProgramDir(const QString &namePrefix)
    : m_dir(namePrefix.isEmpty() ? QTemporaryDir()
                                 : QTemporaryDir(QDir::tempPath() + u'/' + namePrefix +
                                                 QStringLiteral("-XXXXXX")))
    , m_oldHome(qgetenv("TARN_HOME"))
    , m_hadHome(qEnvironmentVariableIsSet("TARN_HOME"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    qputenv("TARN_HOME", QFile::encodeName(m_dir.path()));
}

TempProgramDir::~TempProgramDir()
{
    // An unset variable and an empty one both read as an empty array, so the flag tells which of
    // the two to bring back.
    if (m_hadHome)
        qputenv("TARN_HOME", m_oldHome);
    else
        qunsetenv("TARN_HOME");
}

QString TempProgramDir::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString full = filePath(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    // A short write counts as a failure too, so no test goes on with a truncated file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file " + full.toStdString());
    return full;
}

QByteArray TempProgramDir::readFile(const QString &name) const
{
    QFile f(filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Win1251Lines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ToWin1251(line) + "\r\n";
    return bytes;
}

} // namespace tarn::test
