/*
 * Checks storing files in the database and getting them back: plain or zipped, signed or not,
 * replaced, copied, or looked up through a document. Most tests write a source into the fixture's
 * folder, store it, extract it under another name and compare the bytes. Failures are checked from
 * both sides, by the error raised and by what must stay unchanged. The last test needs no
 * database, as it only computes archive paths.
 */
#include "filestore_test_support.h"

#include <documents/filestore/file_archive_paths.h>
#include <documents/filestore/file_store.h>

#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>

#include <QDir>
#include <QFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class FileStore : public test::FileStoreTest
{
};

// The entry names and the content of the one entry, as Info-ZIP's unzip reads the archive.
static QByteArray fsTestUnzipPipe(const QString &zipName)
{
    // With -p unzip writes just the content to standard output, so the result can be compared with
    // the body directly.
    return test::RunPeer(u"unzip"_s, {u"-p"_s, zipName});
}

TEST_P(FileStore, RoundTripsBodiesByteExactWithCyrillicNames)
{
    struct Case { bool zip; bool sign; };
    // All four combinations. The unsigned and zipped one comes last, which the folder listing
    // after the loop depends on.
    const Case cases[] = {{false, false}, {true, true}, {false, true}, {true, false}};
    const QByteArray body = Body(300 * 1024 + 7, 1);
    const QByteArray sign = Body(900, 2);
    const QString source = WriteFile(u"Поручение №1.xml"_s, body);
    // A signed add takes the .sgn file that has the source's base name.
    WriteFile(u"Поручение №1.sgn"_s, sign);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "zip " << c.zip << " sign " << c.sign);
        const qint64 id = AddToFiles(source, u"XML"_s, c.sign, c.zip);
        EXPECT_EQ(Value(u"select compressed from files where file_id = :id"_s, {{u"id"_s, id}}),
                  QVariant(c.zip ? u"Y"_s : u"N"_s));
        EXPECT_EQ(GetStoredFileName(id), u"Поручение №1.xml"_s);
        EXPECT_FALSE(QFile::exists(Folder() + u"/Поручение №1.zip"_s));

        const QString target = Folder() + u"/out/Выписка.xml"_s;
        QDir().mkpath(Folder() + u"/out"_s);
        // A signature left by an earlier signed case would otherwise be read in the unsigned one,
        // which expects none.
        QFile::remove(Folder() + u"/out/Выписка.SGN"_s);
        ExtractStoredFile(id, target, true, true);
        EXPECT_EQ(ReadFile(target), body);
        EXPECT_EQ(ReadFile(Folder() + u"/out/Выписка.SGN"_s),
                  c.sign ? sign : QByteArray("<missing>"));

        // Without unpacking the target receives the stored form: a zip archive for zipped files,
        // the body itself for the others.
        ExtractStoredFile(id, target, false, false);
        if (c.zip)
            EXPECT_EQ(fsTestUnzipPipe(target), body) << "the stored zip itself";
        else
            EXPECT_EQ(ReadFile(target), body);
    }
    // The final case is unsigned and the old signature was removed before it, so the target is the
    // only file expected, hidden ones included.
    EXPECT_EQ(QDir(Folder() + u"/out"_s).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"Выписка.xml"_s})
        << "no temporary file left beside the target";
}

TEST_P(FileStore, ZippingASourceNamedZipKeepsTheSource)
{
    const QByteArray body = Body(5000, 3);
    // The source already has the extension of an archive, so a zip made beside it under the same
    // base name would overwrite it.
    const QString source = WriteFile(u"пакет.zip"_s, body);
    const qint64 id = AddToFiles(source, u"ZIP"_s, false, true);
    EXPECT_EQ(ReadFile(source), body);
    ExtractStoredFile(id, Folder() + u"/копия.zip"_s, true, false);
    EXPECT_EQ(ReadFile(Folder() + u"/копия.zip"_s), body);
}

TEST_P(FileStore, MissingRowsRaiseAndWriteNothing)
{
    // The target exists beforehand, to show that a failed extraction neither empties nor replaces
    // it.
    const QString target = WriteFile(u"прежний.xml"_s, "keep me");
    try {
        ExtractStoredFile(4242, target, true, true);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Нет записи о сохраненном файле (file_id = 4242)"_s);
    }
    EXPECT_EQ(ReadFile(target), QByteArray("keep me"));
    EXPECT_THROW(UpdateStoredFile(4242, target, false, false), Exception);
    EXPECT_THROW(CopyStoredFile(4242, true), Exception);
    // Asking for a name does not raise on a missing row, unlike the calls above; the answer is the
    // text -1.
    EXPECT_EQ(GetStoredFileName(4242), u"-1"_s);

    // Both failing adds below, one without a source and one without a signature, must leave this
    // count as it is.
    const qint64 count = Value(u"select count(*) from files"_s).toLongLong();
    try {
        AddToFiles(Folder() + u"/нет такого.xml"_s, u"XML"_s, false, true);
        ADD_FAILURE() << "no error";
    } catch (const EFileError &e) {
        // Only the end of the message is compared. The flags appear as numbers: false and true
        // passed to the call become 0 and 1.
        EXPECT_TRUE(e.Message().endsWith(u"\r\rФункция AddToFiles(FileName = «"_s + Folder() +
                                         u"/нет такого.xml», File_Type = «XML», \rIsSigned = 0, "
                                         "MustZIP = 1)"_s))
            << e.Message().toStdString();
    }
    const QString source = WriteFile(u"без подписи.xml"_s, "x");
    EXPECT_THROW(AddToFiles(source, u"XML"_s, true, false), EFileError) << "no .sgn beside it";
    EXPECT_EQ(Value(u"select count(*) from files"_s).toLongLong(), count) << "nothing stored";
}

TEST_P(FileStore, UpdateAndCopyKeepTheFormAndTheNewBody)
{
    const QString first = WriteFile(u"а.xml"_s, Body(2000, 4));
    const QByteArray second = Body(3000, 5);
    const QString replacement = WriteFile(u"б.xml"_s, second);
    WriteFile(u"б.sgn"_s, "подпись");
    const qint64 id = AddToFiles(first, u"XML"_s, false, true);
    // The file was stored unsigned; the update brings both a new body and the signature lying
    // beside the replacement.
    UpdateStoredFile(id, replacement, true, true);
    const qint64 copy = CopyStoredFile(id, true);
    const qint64 unsignedCopy = CopyStoredFile(id, false);
    // The copies are made after the update, so all three ids must give the second body and none
    // the first.
    for (const qint64 fileId : {id, copy, unsignedCopy}) {
        SCOPED_TRACE(fileId);
        ExtractStoredFile(fileId, Folder() + u"/в.xml"_s, true, false);
        EXPECT_EQ(ReadFile(Folder() + u"/в.xml"_s), second);
    }
    EXPECT_EQ(Value(u"select file_sign from files where file_id = :id"_s, {{u"id"_s, copy}}),
              QVariant(QByteArray("подпись")));
    // Copying without the signature leaves a null in the column.
    EXPECT_TRUE(Value(u"select file_sign from files where file_id = :id"_s,
                      {{u"id"_s, unsignedCopy}}).isNull());
}

TEST_P(FileStore, DocumentFileNeedsExactlyOneRow)
{
    const QString source = WriteFile(u"отчет.xml"_s, "<r/>");
    const qint64 a = AddToFiles(source, u"XML"_s, false, false);
    const qint64 b = AddToFiles(source, u"XML"_s, false, false);
    // Document 1 gets one report and document 2 gets two; neither has an order XML. That covers
    // one match, none and too many.
    Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (1, :a, 'REPORT'), "
         "(2, :a, 'REPORT'), (2, :b, 'REPORT')"_s,
         {{u"a"_s, a}, {u"b"_s, b}});
    EXPECT_EQ(GetDocFileId(1, TDocFileRelation::dfrReport), a);
    struct Case { qint64 doc; TDocFileRelation relation; const char *text; };
    const Case cases[] = {
        {1, TDocFileRelation::dfrOrderXml, "Не найдено файлов, соответствующих документу"},
        {2, TDocFileRelation::dfrReport, "Слишком много файлов"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            GetDocFileId(c.doc, c.relation);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            // The text tells the two failures apart, as both arrive as the same exception type.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.text));
        }
    }
    ExtractDocFile(1, TDocFileRelation::dfrReport, Folder() + u"/r.xml"_s, true, false);
    EXPECT_EQ(ReadFile(Folder() + u"/r.xml"_s), QByteArray("<r/>"));
}

TEST_P(FileStore, TempNameIsAPlainFileInTheTempFolder)
{
    const qint64 named = AddToFiles(WriteFile(u"письмо.txt"_s, "x"), u"TXT"_s, false, false);
    // Inserted with SQL, because a name taken from a real source file could not contain folders.
    Exec(u"insert into files (file_type, file_name) values ('X', '../../etc/passwd'), ('X', '')"_s);
    const qint64 unsafe = Value(u"select file_id from files where file_name like '%passwd'"_s)
                              .toLongLong();
    const qint64 empty = Value(u"select file_id from files where file_name = ''"_s).toLongLong();
    const QString temp = Folder() + u"/Tmp/"_s;
    EXPECT_EQ(GetStoredFileTempName(named), temp + u"письмо.txt"_s);
    // Only the last part of the stored name is kept, so the result stays inside the temp folder.
    EXPECT_EQ(GetStoredFileTempName(unsafe), temp + u"passwd"_s);
    EXPECT_EQ(GetStoredFileTempName(empty), temp + u"~file.tmp"_s);
}

INSTANTIATE_TEST_SUITE_P(Databases, FileStore,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// The folder is id / 100, padded with zeros to seven digits: 1234 gives 12 and so 0000012. The
// width is a minimum: 1234567890 gives the eight digits 12345678, and nothing is cut off.
TEST(FileArchivePaths, SpreadsFilesOverFoldersOfAHundred)
{
    struct Case { qint64 id; const char *path; };
    const Case cases[] = {
        {7, "/r/0000000/7.ufd"},
        {1234, "/r/0000012/1234.ufd"},
        {123456789, "/r/1234567/123456789.ufd"},
        {1234567890, "/r/12345678/1234567890.ufd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetArchiveFilePath(u"/r"_s, c.id), QString::fromUtf8(c.path));
    }
    // The files folder lies beside the database file, and the database's own name plays no part in
    // it.
    EXPECT_EQ(GetFilesFolder(u"/данные/DataQvt.db"_s), u"/данные/Files"_s);
}

} // namespace tarn
