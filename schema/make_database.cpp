// Build tool: makes the empty file database of the program folder from the schema.
// Usage: tarn_mkdb <database file>; an existing file is replaced (it is a build output). The
// file is made readable and writable by its owner alone (0600).

#include <schema/schema.h>

#include <platform/core/exceptions.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tarn_mkdb <database file>\n");
        return 2;
    }
    const QString target = args.at(1);
    const QString temporary = target + QStringLiteral(".new");
    QFile::remove(temporary);
    try {
        tarn::CreateSqliteDatabaseFile(temporary);
    } catch (const tarn::Exception &e) {
        std::fprintf(stderr, "tarn_mkdb: %s\n", e.what());
        return 1;
    }
    // The database will hold every stored file: its owner's alone from the start.
    if (!QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner)) {
        std::fprintf(stderr, "tarn_mkdb: cannot make the database its owner's alone\n");
        return 1;
    }
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        std::fprintf(stderr, "tarn_mkdb: cannot move the database into place\n");
        return 1;
    }
    return 0;
}
