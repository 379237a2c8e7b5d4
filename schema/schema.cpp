#include "schema.h"

#include "sql_script.h"

#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>
#include <foundation/dm/sql_dialect.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// The schema scripts live in a static library's resources, which must be registered by hand;
// Q_INIT_RESOURCE works only outside a namespace.
static void initSchemaResources()
{
    Q_INIT_RESOURCE(schema);
    Q_INIT_RESOURCE(postgres_schema);
}

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString readSchemaResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удается прочитать схему базы данных %1"_s.arg(path));
    return QString::fromUtf8(file.readAll());
}

static void execSchemaStatement(QSqlDatabase &db, const QString &statement, const QString &file)
{
    QSqlQuery query(db);
    try {
        RunStatement(query, statement);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(
            u"Ошибка при создании схемы базы данных (%1): %2"_s.arg(file, e.Message()), statement);
    }
}

// Runs every script of the resource folder in the order of the file names, in one transaction.
static void createSchemaFrom(QSqlDatabase &db, const QString &folder)
{
    initSchemaResources();
    const QDir dir(folder);
    if (!db.transaction())
        throw Exception(u"Ошибка при создании схемы базы данных: %1"_s.arg(db.lastError().text()));
    const QStringList scripts = dir.entryList({u"*.sql"_s}, QDir::Files, QDir::Name);
    if (scripts.isEmpty())
        throw EFileError(u"Не найдены скрипты схемы базы данных %1"_s.arg(folder));
    try {
        for (const QString &name : scripts) {
            const QString script = readSchemaResource(dir.filePath(name));
            for (const QString &statement : SplitSqlScript(script))
                execSchemaStatement(db, statement, name);
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw Exception(u"Ошибка при создании схемы базы данных: %1"_s.arg(db.lastError().text()));
}

void CreateSqliteSchema(QSqlDatabase &db)
{
    createSchemaFrom(db, u":/schema/sql"_s);
}

void CreatePostgresSchema(QSqlDatabase &db)
{
    createSchemaFrom(db, u":/postgres/sql"_s);
}

void CreateSqliteDatabaseFile(const QString &path)
{
    if (QFile::exists(path))
        throw EFileError(u"Файл базы данных %1 уже существует"_s.arg(path));
    const QString connection =
        u"tarn-schema-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(path);
        if (!db.open())
            throw EFileError(
                u"Не удается создать файл базы данных %1: %2"_s.arg(path, db.lastError().text()));
        try {
            // Columns name the connection's own collations, which must exist to be declared.
            RegisterSqliteFunctions(db);
            CreateSqliteSchema(db);
        } catch (...) {
            db.close();
            QFile::remove(path);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace tarn
