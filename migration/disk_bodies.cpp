/*
 * Copies file bodies from a disk archive into files_arh on a PostgreSQL session. ReturnDiskBodies
 * lists the rows marked as on disk and takes them one by one; dbLoadBody gathers each body in a
 * temporary large object and stores it in the row, under a savepoint that confines a failure to
 * that row. The archive parameter is switched off only after a fresh count finds no marked row.
 * Nothing here commits: that is left to the caller.
 */
#include "disk_bodies.h"

#include "pg_session.h"

#include <documents/filestore/file_archive_paths.h>
#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QList>
#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A large object takes the body a piece at a time, so no statement holds a whole file.
static constexpr qint64 kDiskBodyChunk = 1 << 20;

static void dbLoadBody(const QSqlDatabase &db, qint64 fileId, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл "_s + fileName + u": "_s + file.errorString());
    // Oid 0 lets the server choose a free one. An empty file skips the loop and is stored as a
    // zero-length body, not as null.
    const qint64 object = PgValue(db, u"select lo_from_bytea(0, cast('' as bytea))"_s).toLongLong();
    // A file of 2.5 MiB is written at offsets 0, 1048576 and 2097152.
    for (qint64 offset = 0; !file.atEnd(); offset += kDiskBodyChunk) {
        const QByteArray bytes = file.read(kDiskBodyChunk);
        // The file was not at its end, so no bytes means a failed read; without the throw the loop
        // could spin forever.
        if (bytes.isEmpty())
            throw EFileError(u"Не удалось прочитать файл "_s + fileName);
        PgValue(db, u"select lo_put(:o, :at, :bytes)"_s,
                {{u"o"_s, object}, {u"at"_s, offset}, {u"bytes"_s, bytes}});
    }
    QSqlQuery update(db);
    RunStatement(update,
                 u"update %1 set file_body = lo_get(:o), move_hdd = 'N' where file_id = :id"_s.arg(
                     WorkstationName(u"files_arh"_s)),
                 {{u"o"_s, object}, {u"id"_s, fileId}});
    if (update.numRowsAffected() < 1)
        throw Exception(u"Нет записи о сохраненном файле (file_id = %1)"_s.arg(fileId));
    // The row has its own copy by now; a large object left here would stay in the database after
    // the commit.
    PgValue(db, u"select lo_unlink(:o)"_s, {{u"o"_s, object}});
}

bool ReturnDiskBodies(QSqlDatabase &db, const QString &folder, const TDiskBodiesEvents &events)
{
    const QString archive = WorkstationName(u"files_arh"_s);
    // The ids are read whole first, because the loop changes the very column this list selects on.
    QList<qint64> ids;
    {
        QSqlQuery list(db);
        RunStatement(list, u"select file_id from %1 where move_hdd = 'Y' order by file_id"_s.arg(
                               archive));
        while (list.next())
            ids.append(list.value(0).toLongLong());
    }
    for (qsizetype position = 0; position < ids.size(); ++position) {
        bool stop = false;
        if (position % 10 == 0 && events.progress)
            events.progress(int(position), int(ids.size()), stop);
        const qint64 id = ids.at(position);
        const QString fileName = GetArchiveFilePath(folder, id);
        if (!stop && !QFile::exists(fileName)) {
            if (events.fileNotFound)
                events.fileNotFound(id, stop);
        } else if (!stop) {
            TPgSavepoint savepoint(db);
            try {
                dbLoadBody(db, id, fileName);
                savepoint.Release();
            } catch (const Exception &e) {
                const auto *database = dynamic_cast<const EDatabaseError *>(&e);
                if (!events.failed || (database && database->ConnectionLost()) ||
                    PgConnectionLost(db))
                    throw;
                // Rolling back comes before the handler: until then the server refuses further
                // statements in the transaction, and the handler may query this session.
                savepoint.Rollback();
                events.failed(id, e, stop);
            }
        }
        if (stop)
            return false;
    }
    // Rows whose file was missing or failed still have 'Y' and keep the parameter as it was.
    if (PgValue(db, u"select count(*) from %1 where move_hdd = 'Y'"_s.arg(archive)).toInt() == 0) {
        const QVariantMap key{{u"n"_s, ArhiveHDDVarName()}};
        const QString control = WorkstationName(u"control"_s);
        QSqlQuery update(db);
        RunStatement(update, u"update %1 set varvalue = 'NO' where systemid = 'SYS' "
                             "and varname = :n"_s.arg(control),
                     key);
        if (update.numRowsAffected() < 1)
            PgValue(db,
                    u"insert into %1 (systemid, varname, varvalue, description) "
                    "values ('SYS', :n, 'NO', :d)"_s.arg(control),
                    {{u"n"_s, ArhiveHDDVarName()}, {u"d"_s, ArhiveHDDDescription()}});
    }
    return true;
}

} // namespace tarn
