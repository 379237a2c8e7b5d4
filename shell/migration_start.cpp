/*
 * Finds the migration wizard in the program folder and starts it detached, with that folder as
 * working directory, once the file proves to be executable.
 */
#include "migration_start.h"

#include <foundation/core/program_dir.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString MigrationWizardPath()
{
    return QDir(ProgramDir()).absoluteFilePath(u"sorvel"_s);
}

bool StartMigrationWizard()
{
    const QString program = MigrationWizardPath();
    const QFileInfo file(program);
    if (!file.isFile() || !file.isExecutable())
        return false;
    return QProcess::startDetached(program, {}, ProgramDir());
}

} // namespace tarn
