#include "program_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The executable as the kernel names it: unlike QCoreApplication's answer it needs no
// application object, so the program folder may be asked before one exists (Qt warns then).
// Read once: the link cannot be read any more once the process changed its effective user.
// Never destroyed: the log singleton names the program when it closes at exit, which may come
// after the destruction of this function's statics.
static QString programExecutable()
{
    static const QString *const path = new QString([] {
        const QString linked = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
        return linked.isEmpty() && QCoreApplication::instance()
                   ? QCoreApplication::applicationFilePath()
                   : linked;
    }());
    return *path;
}

QString ProgramDir()
{
    const QString home = qEnvironmentVariable("TARN_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QDir::cleanPath(QFileInfo(programExecutable()).path());
}

QString ProgramFilePath()
{
    QString name = QFileInfo(programExecutable()).fileName();
    if (name.isEmpty())
        name = u"tarn"_s;
    return ProgramDir() + u'/' + name;
}

QString ProgramFileWithExt(const QString &ext)
{
    return ChangeFileExt(ProgramFilePath(), ext);
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString base = dot > slash ? path.left(dot) : path;
    return base + ext;
}

} // namespace tarn
