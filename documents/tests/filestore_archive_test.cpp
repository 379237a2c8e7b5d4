/*
 * Exercises the move of stored file bodies from the database tables to a disk archive and back,
 * and the compaction of the database file. Tests fill the tables through AddMixedFiles or
 * AddToFiles, move the bodies, and then read them again through the ordinary extraction calls,
 * which must give the same bytes wherever a body lives. The row's move_hdd flag and the mode
 * setting are checked along the way, since both have to agree with where the bodies really are.
 */
#include "filestore_test_support.h"

#include <documents/filestore/archive_move.h>
#include <documents/filestore/database_compress.h>
#include <documents/filestore/file_archive_paths.h>
#include <documents/filestore/file_store.h>
#include <documents/filestore/unload_files_database.h>

#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Adds to the file store fixture a mixed set of stored files, a byte comparison of them and a look
// at the raw mode setting. The map from AddMixedFiles goes straight into ExpectBodies, and tests
// alter a copy of it when they change a file.
class FileArchive : public test::FileStoreTest
{
protected:
    // Live files (zipped and plain, signed) and one archived body of an older installation
    // still in files_arh; their ids and extracted bodies.
    QMap<qint64, QByteArray> AddMixedFiles()
    {
        QMap<qint64, QByteArray> bodies;
        // The signature shares the base name of the source, which is how a signed add finds it; it
        // must be written before the loop.
        WriteFile(u"Файл.sgn"_s, "подпись");
        for (int i = 0; i < 3; ++i) {
            const QByteArray body = Body(40000 + i, 10 + i);
            const QString source = WriteFile(u"Файл.xml"_s, body);
            // The third argument asks for a signature, the fourth for zipping: files 0 and 2 are
            // zipped, file 1 is stored plain, and all three are signed.
            bodies.insert(AddToFiles(source, u"XML"_s, true, i % 2 == 0), body);
        }
        const QByteArray old = Body(777, 20);
        const qint64 oldId = Value(u"insert into files (file_type, file_name, compressed, archived) "
                                   "values ('OLD', 'старый.txt', 'N', 'Y') returning file_id"_s)
                                 .toLongLong();
        // Written with SQL because the row must look archived while its body is still in the
        // table: archived is 'Y' but move_hdd is 'N'.
        Exec(u"insert into files_arh (file_id, file_body, file_sign, move_hdd) "
             "values (:id, :body, null, 'N')"_s,
             {{u"id"_s, oldId}, {u"body"_s, old}});
        // The map is sorted by id. As ids grow with each insert, firstKey is a zipped and signed
        // file and lastKey is this old body; the tests rely on that.
        bodies.insert(oldId, old);
        return bodies;
    }

    void ExpectBodies(const QMap<qint64, QByteArray> &bodies)
    {
        for (auto it = bodies.cbegin(); it != bodies.cend(); ++it) {
            SCOPED_TRACE(it.key());
            // The same output path serves every file, so each extraction also has to replace what
            // the one before it left there.
            ExtractStoredFile(it.key(), Folder() + u"/вывод.bin"_s, true, false);
            EXPECT_EQ(ReadFile(Folder() + u"/вывод.bin"_s), it.value());
        }
    }

    QString Mode() { return GetControlVar(u"SYS"_s, ArhiveHDDVarName(), {}); }
};

TEST_P(FileArchive, BodiesMoveToDiskAndBackByteExact)
{
    const QMap<qint64, QByteArray> bodies = AddMixedFiles();
    QList<int> seen;
    MoveArchivedFilesToDisk([&](int done, int total, bool &, const QString &) {
        seen << done << total;
    });
    // Two calls with two numbers each: 3 of 4 after the live files, 4 of 4 after the old body.
    EXPECT_EQ(seen, (QList<int>{3, 4, 4, 4})) << "live files first, then archived bodies";
    EXPECT_EQ(Mode(), u"YES"_s);
    EXPECT_EQ(GetArhiveHDDMode(), 2);
    // Counts the rows that break the rule, so zero means that each row lost its body and is marked
    // archived.
    EXPECT_EQ(Value(u"select count(*) from files where file_body is not null "
                    "or archived <> 'Y'"_s).toInt(), 0);
    EXPECT_EQ(Value(u"select count(*) from files_arh where move_hdd = 'Y' "
                    "and file_body is null"_s).toInt(), 4);
    for (const qint64 id : bodies.keys()) {
        EXPECT_TRUE(IsStoredFileOnDisk(id));
        EXPECT_TRUE(QFile::exists(GetArchiveFilePath(ArchiveRoot(), id))) << id;
    }
    ExpectBodies(bodies);
    ExtractStoredFile(bodies.firstKey(), Folder() + u"/с подписью.xml"_s, true, true);
    EXPECT_EQ(ReadFile(Folder() + u"/с подписью.SGN"_s), QByteArray("подпись"))
        << "the signature stays in the table";

    // A copy of a file on disk starts its life in the tables, not in the archive.
    const qint64 copy = CopyStoredFile(bodies.firstKey(), true);
    EXPECT_FALSE(IsStoredFileOnDisk(copy));
    const QByteArray replaced = Body(5000, 30);
    // The update hits a file whose body is already on disk; extraction must then give the new
    // bytes and not the archived ones.
    UpdateStoredFile(bodies.lastKey(), WriteFile(u"новый.txt"_s, replaced), false, false);
    QMap<qint64, QByteArray> expected = bodies;
    expected.insert(copy, bodies.first());
    expected.insert(bodies.lastKey(), replaced);
    ExpectBodies(expected);

    TUnloadFilesDataBase unload(m_db->connectionName(), ArchiveRoot());
    EXPECT_GT(unload.GetArchiveSizeMB(), -1);
    EXPECT_TRUE(unload.LoadFilesIntoDatabase());
    EXPECT_EQ(Value(u"select count(*) from files_arh where move_hdd = 'Y'"_s).toInt(), 0);
    EXPECT_EQ(Mode(), u"NO"_s) << "every body is back";
    // With the folder gone, the comparison below can succeed only from the bodies in the database.
    QDir(ArchiveRoot()).removeRecursively();
    ExpectBodies(expected);
    EXPECT_TRUE(unload.LoadFilesIntoDatabase()) << "a second run finds nothing to do";
}

// What a body takes where it lives is told without reading it: a live body (the zip's bytes
// when it is stored zipped), a body of an older installation in files_arh, and the same bodies
// moved into the disk archive; an unknown id and a row without body are -1.
TEST_P(FileArchive, StoredBodySizeIsToldWhereverTheBodyLives)
{
    const QMap<qint64, QByteArray> bodies = AddMixedFiles();
    // Extracts without unpacking, so a zipped file is measured by its zip and not by its content.
    const auto stored = [this](qint64 id) {
        const QString out = Folder() + u"/как хранится.bin"_s;
        ExtractStoredFile(id, out, false, false);
        return QFileInfo(out).size();
    };
    // Measured once, before the move, and used in both passes: the move must not change the stored
    // form.
    QMap<qint64, qint64> sizes;
    for (const qint64 id : bodies.keys())
        sizes.insert(id, stored(id));
    const qint64 empty = Value(u"insert into files (file_type, file_name, compressed) "
                               "values ('DOC', 'пустой.htm', 'N') returning file_id"_s)
                             .toLongLong();
    // Far past the newest row, so no file can have this id.
    const qint64 unknown = empty + 1000;
    EXPECT_EQ(StoredFileBodyBytes(empty), -1);
    // The order matters: the first pass needs the bodies still in the tables, and the move before
    // the second takes them out.
    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "on disk" : "in the tables");
        if (onDisk)
            MoveArchivedFilesToDisk([](int, int, bool &, const QString &) {});
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
            SCOPED_TRACE(it.key());
            EXPECT_GT(it.value(), 0);
            EXPECT_EQ(StoredFileBodyBytes(it.key()), it.value());
        }
        EXPECT_EQ(StoredFileBodyBytes(unknown), -1);
    }
}

TEST_P(FileArchive, MissingDiskFileIsReportedAndKeepsItsDiskMode)
{
    const QMap<qint64, QByteArray> bodies = AddMixedFiles();
    MoveArchivedFilesToDisk();
    const qint64 lost = bodies.firstKey();
    // Only the file on disk goes; the row still says that the body is there.
    QFile::remove(GetArchiveFilePath(ArchiveRoot(), lost));

    // Must be in place before the extraction, which shows its message and then aborts with EAbort.
    test::ScopedScriptedMessages messages;
    EXPECT_THROW(ExtractStoredFile(lost, Folder() + u"/x.xml"_s, true, false), EAbort);
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_TRUE(messages->Shown().first().endsWith(QString::number(lost) + u".ufd не найден"_s))
        << messages->Shown().first().toStdString();

    QList<qint64> notFound;
    TUnloadFilesDataBase unload(m_db->connectionName(), ArchiveRoot());
    // The handler leaves its flag alone, and the run goes on to the remaining files and still
    // returns true.
    unload.OnFileNotFound = [&](qint64 id, bool &) { notFound << id; };
    EXPECT_TRUE(unload.LoadFilesIntoDatabase());
    EXPECT_EQ(notFound, QList<qint64>{lost});
    // The lost file keeps 'Y' while the other three of the four turn to 'N', so the row still
    // tells where the body was last put.
    EXPECT_EQ(Value(u"select move_hdd from files_arh where file_id = :id"_s, {{u"id"_s, lost}}),
              QVariant(u"Y"_s));
    EXPECT_EQ(Value(u"select count(*) from files_arh where move_hdd = 'N'"_s).toInt(), 3);
    EXPECT_EQ(Mode(), u"YES"_s) << "one body is still on disk";
    QMap<qint64, QByteArray> others = bodies;
    others.remove(lost);
    ExpectBodies(others);
}

TEST_P(FileArchive, CancelAfterTheFirstBatchStillSwitchesTheMode)
{
    const QString source = WriteFile(u"мелкий.txt"_s, "x");
    // 130 files are more than one batch of 100, so a cancel after the first batch leaves 30 rows
    // untouched.
    for (int i = 0; i < 130; ++i)
        AddToFiles(source, u"TXT"_s, false, false);
    int calls = 0;
    MoveArchivedFilesToDisk([&](int done, int, bool &cancel, const QString &caption) {
        ++calls;
        EXPECT_EQ(done, 100);
        EXPECT_EQ(caption, u"Перенос файлов в файловый архив"_s);
        cancel = true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Value(u"select count(*) from files where archived is null"_s).toInt(), 30);
    EXPECT_EQ(Mode(), u"YES"_s);
    // A folder takes the ids that share id / 100: with ids from 1, files 1 to 99 go to 0000000 and
    // file 100 opens 0000001.
    EXPECT_EQ(QDir(ArchiveRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{u"0000000"_s, u"0000001"_s}));
}

TEST_P(FileArchive, CompactionNeverLosesTheDatabase)
{
    const QByteArray body = Body(200000, 40);
    const qint64 kept = AddToFiles(WriteFile(u"остается.bin"_s, body), u"BIN"_s, false, false);
    for (int i = 0; i < 5; ++i)
        AddToFiles(WriteFile(u"удалить.bin"_s, Body(200000, i)), u"BIN"_s, false, false);
    // Deleting frees pages inside an SQLite file but does not normally shrink it; that room is
    // what compaction gives back.
    Exec(u"delete from files where file_type = 'BIN' and file_id <> :id"_s, {{u"id"_s, kept}});
    if (m_db->isPostgres()) {
        EXPECT_NO_THROW(CompactSqliteDatabase(m_db->connectionName())) << "nothing on the server";
        ExpectBodies({{kept, body}});
        return;
    }
    const QString file = m_db->db().databaseName();
    const qint64 before = QFileInfo(file).size();
    // Taken before the failed attempt, to show afterwards that it left neither an extra file nor a
    // missing one.
    const QStringList siblings = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files);

    // The callback answers false, which makes compaction fail at the step handed to it.
    EXPECT_THROW(CompactSqliteDatabase(m_db->connectionName(),
                                       [](const QString &, const QString &) { return false; }),
                 EFileError);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), siblings)
        << "the copy is gone, the database is where it was";
    ExpectBodies({{kept, body}});
    // Writing, not just reading, has to work again after the failure. This row is the second of
    // the two counted at the end.
    AddToFiles(WriteFile(u"после.bin"_s, "после сбоя"), u"BIN"_s, false, false);

    CompactSqliteDatabase(m_db->connectionName());
    EXPECT_LT(QFileInfo(file).size(), before);
    ExpectBodies({{kept, body}});
    EXPECT_EQ(Value(u"select count(*) from files"_s).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Databases, FileArchive,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
