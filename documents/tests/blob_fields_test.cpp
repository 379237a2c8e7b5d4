/*
 * Exercises the helpers that move files in and out of BLOB columns and hexadecimal text, plain or
 * as a one-entry zip archive. The first group runs on real tables of both database kinds: a helper
 * works through a dataset, and the result is read past it by a separate query, so what is checked
 * is what was stored. The second group needs no database and covers hexadecimal text, temporary
 * archive names and error codes. Test archives come from an outside archiver, and an archive the
 * helpers wrote is read by unzip, so the two sides cannot share a mistake.
 */
#include <documents/blob/blob_fields.h>

#include <foundation/data/sql_dataset.h>
#include <foundation/zip/zip_memory.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// An archive of the entries made by a real archiver, as bytes.
QByteArray blobTestZip(const test::TempProgramDir &dir, const QList<test::TestZipEntry> &entries)
{
    // The archive passes through one fixed file name that is removed again, so the calls can
    // follow each other and folder listings stay free of it.
    const QString path = dir.filePath(u"made-by-python.zip"_s);
    const QByteArray bytes = test::WriteTestZip(path, entries);
    QFile::remove(path);
    return bytes;
}

QByteArray blobTestAllBytes()
{
    QByteArray bytes;
    // Four rounds of 256 give 1024 bytes, zero bytes among them, so that text handling that stops
    // at a zero or converts line ends would show.
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    }
    return bytes;
}

// An archive whose end record says it has no entries.
QByteArray blobTestEmptyZip()
{
    // The fixed part of a zip end record is 22 bytes: the 4-byte signature and 18 bytes that are
    // zero here, the entry counts among them.
    return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
}

QByteArray blobTestReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker text, so it is not mistaken for an empty one,
    // which several tests expect.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns void because the ASSERT macros need it. A failed assertion leaves this helper, not the
// test that called it.
void blobTestWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The call must throw E (or a child) with exactly this message.
template <class E>
void blobTestExpectThrow(const std::function<void()> &call, const QString &message)
{
    try {
        call();
        ADD_FAILURE() << "nothing thrown; expected: " << message.toStdString();
    } catch (const E &e) {
        EXPECT_EQ(e.Message(), message);
    }
}

} // namespace

// The helpers on a real table of either database kind: "marked" has the marker column
// "compressed", "plain" has not.
class BlobFieldsOnBoth : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        // A skip in the base's SetUp returns from that method only, so it has to be asked for here
        // before a table is made.
        if (IsSkipped())
            return;
        createScratchTable(
            u"marked"_s, u"id integer primary key autoincrement, body blob, compressed char(1)"_s);
        createScratchTable(u"plain"_s, u"id integer primary key autoincrement, body blob"_s);
        // The rows get the ids 1 to 4 here and 1 to 2 in plain, and the tests address them by
        // these numbers. The body stays null, so a row that was not touched can be recognised.
        for (int i = 0; i < 4; ++i)
            exec(u"insert into marked (compressed) values ('N')"_s);
        for (int i = 0; i < 2; ++i)
            exec(u"insert into plain (body) values (null)"_s);
    }

    // A dataset over the table, open and on the row with this id.
    std::unique_ptr<TSqlDataSet> openAt(const QString &table, int id) const
    {
        auto set = std::make_unique<TSqlDataSet>();
        set->SetConnectionName(m_db->connectionName());
        // Ordered by id so that a freshly opened dataset stands on the row with the lowest id.
        set->SetSQL(u"select * from "_s + table + u" order by id"_s);
        set->Open();
        EXPECT_TRUE(set->Locate(u"id"_s, id));
        return set;
    }

    // One column of one row, read past the datasets; "<no row>" when there is none.
    QVariant stored(const QString &table, const QString &column, int id) const
    {
        QSqlQuery query(m_db->db());
        query.prepare(u"select "_s + column + u" from "_s + table + u" where id = :id"_s);
        query.bindValue(u":id"_s, id);
        if (!query.exec() || !query.next())
            return u"<no row>"_s;
        return query.value(0);
    }

    // Asks the database itself about null, because an empty BLOB and a null one both read as an
    // empty byte array. A missing row counts 0 and gives false.
    bool storedNull(const QString &table, int id) const
    {
        QSqlQuery query(m_db->db());
        query.prepare(u"select count(*) from "_s + table + u" where id = :id and body is null"_s);
        query.bindValue(u":id"_s, id);
        return query.exec() && query.next() && query.value(0).toInt() == 1;
    }

    void putBody(const QString &table, int id, const std::optional<QByteArray> &body) const
    {
        QSqlQuery query(m_db->db());
        query.prepare(u"update "_s + table + u" set body = :body where id = :id"_s);
        // Without a body a null of the byte array type is bound, so the driver still knows that
        // the parameter is binary.
        query.bindValue(u":body"_s,
                        body ? QVariant(*body) : QVariant(QMetaType::fromType<QByteArray>()));
        query.bindValue(u":id"_s, id);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    test::TempProgramDir m_dir;
};

TEST_P(BlobFieldsOnBoth, LoadedFileComesBackByteForByte)
{
    struct Case
    {
        const char *what;
        QByteArray content;
    };
    const Case cases[] = {
        {"every byte value", blobTestAllBytes()},
        {"empty file", QByteArray()},
        {"Windows-1251 text", QByteArray("\xC4\xEE\xE3\xEE\xE2\xEE\xF0 \xB9 7\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = m_dir.writeFile(u"in.bin"_s, c.content);
        auto set = openAt(u"marked"_s, 2);
        EXPECT_EQ(LoadBlobFromFile(*set, source, u"body"_s), kBlobNoErrors);
        EXPECT_EQ(set->State(), TDataSetState::Browse) << "the helper posts its own edit";
        EXPECT_EQ(stored(u"marked"_s, u"body"_s, 2).toByteArray(), c.content);
        EXPECT_FALSE(storedNull(u"marked"_s, 2)) << "an empty file is an empty BLOB, not null";

        // A new dataset, so that the bytes come from the table and not from the records the first
        // one holds.
        auto reread = openAt(u"marked"_s, 2);
        EXPECT_EQ(SaveBlobToFile(*reread, path(u"saved.bin"_s), u"body"_s), kBlobNoErrors);
        EXPECT_EQ(ExportBlobToFile(*reread, path(u"exported.bin"_s), u"body"_s), kBlobNoErrors);
        EXPECT_EQ(reread->State(), TDataSetState::Browse);
        EXPECT_EQ(blobTestReadFile(path(u"saved.bin"_s)), c.content);
        EXPECT_EQ(blobTestReadFile(path(u"exported.bin"_s)), c.content);
    }
    EXPECT_TRUE(storedNull(u"marked"_s, 1)) << "other rows are untouched";
}

TEST_P(BlobFieldsOnBoth, ClosedDatasetsAndMissingFieldsGiveCodesNotExceptions)
{
    const QString source = m_dir.writeFile(u"in.bin"_s, "new body");
    const QString target = path(u"out.bin"_s);
    using Helper = std::function<int(TDataSet &, const QString &field)>;
    struct Case
    {
        const char *what;
        Helper call;
        // Whether the helper creates its target before it gives up on the dataset. The two saving
        // helpers do, so the old content is gone even when a code is returned; the loading one has
        // no target and the file stays.
        bool makesTarget;
    };
    const Case cases[] = {
        {"LoadBlobFromFile",
         [&](TDataSet &s, const QString &f) { return LoadBlobFromFile(s, source, f); }, false},
        {"SaveBlobToFile",
         [&](TDataSet &s, const QString &f) { return SaveBlobToFile(s, target, f); }, true},
        {"ExportBlobToFile",
         [&](TDataSet &s, const QString &f) { return ExportBlobToFile(s, target, f); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto set = openAt(u"marked"_s, 1);
        set->Close();
        blobTestWriteFile(target, "old content");
        EXPECT_EQ(c.call(*set, u"body"_s), kBlobTableNotActive);
        EXPECT_EQ(blobTestReadFile(target), c.makesTarget ? QByteArray() : "old content");

        // Open again, so that the missing field is the one reason left for a code. Still in Browse
        // and null, the row shows that no edit was left behind.
        set->Open();
        EXPECT_EQ(c.call(*set, u"nobody"_s), kBlobFieldNotFound);
        EXPECT_EQ(set->State(), TDataSetState::Browse);
        EXPECT_TRUE(storedNull(u"marked"_s, 1));
    }

    auto closed = openAt(u"marked"_s, 1);
    closed->Close();
    EXPECT_THROW(LoadBlobFromFile(*closed, path(u"missing.bin"_s), u"body"_s), EFileError)
        << "the file is opened before anything else";

    auto files = openAt(u"marked"_s, 1);
    auto plain = openAt(u"plain"_s, 1);
    EXPECT_EQ(CopyBlobField(*closed, u"body"_s, *files, u"body"_s), kBlobTableNotActive);
    EXPECT_EQ(CopyBlobField(*plain, u"body"_s, *closed, u"body"_s), kBlobTableNotActive);
    EXPECT_EQ(CopyBlobField(*plain, u"body"_s, *files, u"nobody"_s), kBlobFieldNotFound);
    EXPECT_EQ(CopyBlobField(*plain, u"nobody"_s, *files, u"body"_s), kBlobFieldNotFound);
    EXPECT_EQ(files->State(), TDataSetState::Browse);
}

TEST_P(BlobFieldsOnBoth, ZippedLoadStoresOneEntryArchiveThatUnzipReads)
{
    const QString folder = path(u"docs"_s);
    const QString source = m_dir.writeFile(u"docs/Акт сверки.xml"_s, blobTestAllBytes());
    auto files = openAt(u"marked"_s, 3);
    LoadBlobFromFileZipped(*files, source, u"body"_s);
    EXPECT_EQ(files->State(), TDataSetState::Browse);
    EXPECT_EQ(stored(u"marked"_s, u"compressed"_s, 3).toString(), u"Y"_s);
    EXPECT_EQ(stored(u"marked"_s, u"compressed"_s, 1).toString(), u"N"_s);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{u"Акт сверки.xml"_s})
        << "no temporary archive is left beside the file";

    const QByteArray body = stored(u"marked"_s, u"body"_s, 3).toByteArray();
    ASSERT_EQ(GetZipEntryCount(body), 1);
    EXPECT_EQ(GetZipEntryName(body, 0), u"Акт сверки.xml"_s);
    const QString zipName = m_dir.writeFile(u"body.zip"_s, body);
    // With -p unzip writes the entry's bytes to its output and makes no file, so they can be
    // compared directly.
    EXPECT_EQ(test::RunPeer(u"unzip"_s, {u"-p"_s, zipName}), blobTestAllBytes());

    auto reread = openAt(u"marked"_s, 3);
    SaveZippedBlobToFile(*reread, path(u"restored.xml"_s), u"body"_s);
    EXPECT_EQ(blobTestReadFile(path(u"restored.xml"_s)), blobTestAllBytes());

    auto plain = openAt(u"plain"_s, 2);
    LoadBlobFromFileZipped(*plain, source, u"body"_s);
    EXPECT_EQ(UnzipEntryToBytes(stored(u"plain"_s, u"body"_s, 2).toByteArray(), 0),
              blobTestAllBytes())
        << "without a marker column only the body is written";

    plain->Close();
    // Unlike LoadBlobFromFile, which returns a code, the zipping helper throws, with the name of
    // the code as the message.
    blobTestExpectThrow<Exception>([&] { LoadBlobFromFileZipped(*plain, source, u"body"_s); },
                                   u"ERROR_TABLE_NOT_ACTIVE"_s);
    plain->Open();
    blobTestExpectThrow<Exception>([&] { LoadBlobFromFileZipped(*plain, source, u"nobody"_s); },
                                   u"ERROR_FIELD_NOT_FOUND"_s);
    EXPECT_THROW(LoadBlobFromFileZipped(*plain, path(u"missing.xml"_s), u"body"_s), EFileError);
}

TEST_P(BlobFieldsOnBoth, ZippedSaveRefusesWhatIsNotOneFileAndLeavesAnEmptyTarget)
{
    const QByteArray content = "stored content of the only file";
    // Stored without compression, so the content stands in the archive as it is and can be found.
    // Its third byte is changed, stored becomes stXred, and the entry no longer matches its
    // checksum while the archive's structure stays whole.
    QByteArray badCrc = blobTestZip(m_dir, {{"a.txt", content, true}});
    badCrc[badCrc.indexOf(content) + 2] = 'X';
    struct Case
    {
        const char *what;
        std::optional<QByteArray> body;
        QString field;
        QString message;
    };
    // An archive with no entries is reported like a body that is no archive at all, while two
    // entries have a text of their own. The damaged one still lists one entry, so it fails only
    // when it is unpacked and ends in the last message.
    const Case cases[] = {
        {"two entries", blobTestZip(m_dir, {{"a.txt", "A"}, {"b.txt", "B"}}), u"body"_s,
         u"Поле body содержит zip-архив, в котором более одного файла"_s},
        {"no entries", blobTestEmptyZip(), u"body"_s,
         u"Содержимое поля body не является zip-архивом"_s},
        {"no archive at all", QByteArray("plain text"), u"body"_s,
         u"Содержимое поля body не является zip-архивом"_s},
        {"null", std::nullopt, u"body"_s, u"В поле «body» не найден файл архива"_s},
        {"missing field", QByteArray("x"), u"nobody"_s, u"Не найдено поле «nobody»"_s},
        {"damaged entry", badCrc, u"body"_s,
         u"Поле body содержит zip-архив, в котором то ли более одного файла, то ли нет файлов "
         u"вообще, но раньше мы этого не почувствовали. Странно :("_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        putBody(u"marked"_s, 1, c.body);
        auto set = openAt(u"marked"_s, 1);
        // Old content is put there anew for each case, since the target is emptied even when the
        // save then fails.
        blobTestWriteFile(path(u"target.txt"_s), "old content");
        blobTestExpectThrow<Exception>(
            [&] { SaveZippedBlobToFile(*set, path(u"target.txt"_s), c.field); }, c.message);
        EXPECT_EQ(blobTestReadFile(path(u"target.txt"_s)), QByteArray());
        EXPECT_EQ(set->State(), TDataSetState::Browse);
    }

    // The archive must be in row 1: a dataset the helper opens itself stands on its first row, and
    // the query orders by id.
    putBody(u"marked"_s, 1, blobTestZip(m_dir, {{"a.txt", content}}));
    auto closed = openAt(u"marked"_s, 1);
    closed->Close();
    SaveZippedBlobToFile(*closed, path(u"target.txt"_s), u"body"_s);
    EXPECT_TRUE(closed->Active()) << "a closed dataset is opened";
    EXPECT_EQ(blobTestReadFile(path(u"target.txt"_s)), content);
}

TEST_P(BlobFieldsOnBoth, ZippedBodiesCompareByContentOnly)
{
    const QByteArray content = blobTestAllBytes();
    // Rows 1 and 2 hold the same bytes under different entry names, once stored and once not, so
    // the archives differ and the contents do not. Row 3 has one byte more.
    putBody(u"marked"_s, 1, blobTestZip(m_dir, {{"a.txt", content, true}}));
    putBody(u"marked"_s, 2, blobTestZip(m_dir, {{"other/b.dat", content, false}}));
    putBody(u"marked"_s, 3, blobTestZip(m_dir, {{"a.txt", content + '!', true}}));
    auto a = openAt(u"marked"_s, 1);
    auto b = openAt(u"marked"_s, 2);
    EXPECT_EQ(UnzipBlobToStream(a->FieldByName(u"body"_s)), content);
    EXPECT_TRUE(SameZippedBlobs(a->FieldByName(u"body"_s), b->FieldByName(u"body"_s)));
    ASSERT_TRUE(b->Locate(u"id"_s, 3));
    EXPECT_FALSE(SameZippedBlobs(a->FieldByName(u"body"_s), b->FieldByName(u"body"_s)));

    struct Case
    {
        const char *what;
        std::optional<QByteArray> body;
    };
    // Three different states, one message: a body without exactly one entry is refused with the
    // text about more than one file, also when there is none.
    const Case cases[] = {
        {"no entries", blobTestEmptyZip()},
        {"two entries", blobTestZip(m_dir, {{"a.txt", "A"}, {"b.txt", "B"}})},
        {"null", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        putBody(u"marked"_s, 4, c.body);
        auto set = openAt(u"marked"_s, 4);
        blobTestExpectThrow<EZipError>([&] { UnzipBlobToStream(set->FieldByName(u"body"_s)); },
                                       u"Более одного файла в ZIP!"_s);
    }
}

TEST_P(BlobFieldsOnBoth, CopyPostsOnlyTheEditItStartedAndCancelsItOnFailure)
{
    putBody(u"plain"_s, 1, blobTestAllBytes());
    auto plain = openAt(u"plain"_s, 1);
    auto files = openAt(u"marked"_s, 2);
    EXPECT_EQ(CopyBlobField(*plain, u"body"_s, *files, u"body"_s), kBlobNoErrors);
    EXPECT_EQ(files->State(), TDataSetState::Browse);
    EXPECT_EQ(plain->State(), TDataSetState::Browse) << "the source is only read";
    EXPECT_EQ(stored(u"marked"_s, u"body"_s, 2).toByteArray(), blobTestAllBytes());

    // Row 2 of plain was never filled, while the destination still holds the 1024 bytes from
    // above, so null must replace real content.
    ASSERT_TRUE(plain->Locate(u"id"_s, 2));
    EXPECT_EQ(CopyBlobField(*plain, u"body"_s, *files, u"body"_s), kBlobNoErrors);
    EXPECT_TRUE(storedNull(u"marked"_s, 2)) << "a null source makes a null destination";

    ASSERT_TRUE(plain->Locate(u"id"_s, 1));
    // The caller begins the edit, so the copy changes the record's buffer alone; the table still
    // has the null from the copy before, and Cancel then drops the 1024 bytes.
    files->Edit();
    EXPECT_EQ(CopyBlobField(*plain, u"body"_s, *files, u"body"_s), kBlobNoErrors);
    EXPECT_EQ(files->State(), TDataSetState::Edit) << "the caller's edit is the caller's to post";
    EXPECT_TRUE(storedNull(u"marked"_s, 2));
    files->Cancel();

    // A read-only field makes the assignment fail after the helper has begun its edit, which is
    // the moment at which it must cancel.
    files->FieldByName(u"body"_s).ReadOnly = true;
    EXPECT_THROW(CopyBlobField(*plain, u"body"_s, *files, u"body"_s), EDatabaseError);
    EXPECT_EQ(files->State(), TDataSetState::Browse) << "a failed copy cancels its own edit";
    EXPECT_THROW(LoadBlobFromFile(*files, m_dir.writeFile(u"x.bin"_s, "x"), u"body"_s),
                 EDatabaseError);
    EXPECT_EQ(files->State(), TDataSetState::Browse);
}

INSTANTIATE_TEST_SUITE_P(Databases, BlobFieldsOnBoth,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// ---- without a database -------------------------------------------------------------------

TEST(BlobFields, FileSurvivesTheTripThroughHexText)
{
    test::TempProgramDir dir;
    const QString source = dir.writeFile(u"in/Выписка.bin"_s, blobTestAllBytes());
    // With false the file is not zipped and its bytes go straight to upper-case hexadecimal, two
    // digits each, so 1024 bytes make 2048 characters.
    const QString hex = FileToZipHexStr(source, false);
    EXPECT_EQ(hex, QString::fromLatin1(blobTestAllBytes().toHex().toUpper()));
    UnzipSingleFile(hex, dir.filePath(u"copy.bin"_s), false);
    EXPECT_EQ(dir.readFile(u"copy.bin"_s), blobTestAllBytes());

    // Zipped, and unpacked over the very file the entry is named after.
    const QString zippedHex = FileToZipHexStr(source, true);
    EXPECT_EQ(zippedHex, zippedHex.toUpper());
    const QByteArray archive = QByteArray::fromHex(zippedHex.toLatin1());
    EXPECT_EQ(GetZipEntryName(archive, 0), u"Выписка.bin"_s);
    // The target has the name of the entry and already exists, so unpacking must replace it and
    // not stumble over its own file.
    dir.writeFile(u"in/Выписка.bin"_s, "older version");
    UnzipSingleFile(zippedHex, source, true);
    EXPECT_EQ(dir.readFile(u"in/Выписка.bin"_s), blobTestAllBytes());
    EXPECT_EQ(QDir(dir.filePath(u"in"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"Выписка.bin"_s})
        << "nothing else is left in the folder";

    EXPECT_THROW(FileToZipHexStr(dir.filePath(u"missing.bin"_s), false), EFileError);
    EXPECT_THROW(FileToZipHexStr(dir.filePath(u"missing.bin"_s), true), EFileError);
}

TEST(BlobFields, HexTextIsReadAsPairs)
{
    test::TempProgramDir dir;
    struct Case
    {
        QString hex;
        QByteArray bytes;
    };
    // Two digits make a byte, in either case: 41 is A, 6a is j. Of 41424 the pairs 41 and 42
    // remain, which gives AB.
    const Case cases[] = {
        {u"414243"_s, "ABC"},
        {u"6a6B"_s, "jk"},
        {u"41424"_s, "AB"},                   // an odd last digit is ignored
        {u"41zz43"_s, QByteArray("A\0C", 3)}, // a pair that is not hexadecimal gives 0
        {u"4 42"_s, QByteArray("\0B", 2)},    // so does a pair with a blank
        {QString(), QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex.toStdString());
        UnzipSingleFile(c.hex, dir.filePath(u"out.bin"_s), false);
        EXPECT_EQ(dir.readFile(u"out.bin"_s), c.bytes);
    }
}

TEST(BlobFields, UnzipSingleFileWritesOnlyTheTargetAndOnlyForOneEntry)
{
    test::TempProgramDir dir;
    // toHex gives lower-case digits, the other case from what FileToZipHexStr writes, and both
    // must be read.
    const auto hexOf = [&](const QList<test::TestZipEntry> &entries) {
        return QString::fromLatin1(blobTestZip(dir, entries).toHex());
    };
    const QString target = dir.writeFile(u"deep/target.txt"_s, "old content");

    // The entry's own name, which points one folder up, plays no part: the bytes go to the target
    // given, and nothing appears beside the folder.
    UnzipSingleFile(hexOf({{"../evil.txt", "payload"}}), target, true);
    EXPECT_EQ(dir.readFile(u"deep/target.txt"_s), "payload");
    EXPECT_FALSE(QFile::exists(dir.filePath(u"evil.txt"_s)));
    EXPECT_EQ(QDir(dir.filePath(u"deep"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"target.txt"_s});

    struct Case
    {
        const char *what;
        QString hex;
        QString message;
    };
    // A refused archive leaves the earlier payload in the target, unlike SaveZippedBlobToFile,
    // which has emptied its target by the time it throws.
    const Case cases[] = {
        {"two entries", hexOf({{"a.txt", "A"}, {"b.txt", "B"}}),
         u"В архиве вместо ожидаемого одного файла оказалось 2"_s},
        {"no entries", QString::fromLatin1(blobTestEmptyZip().toHex()),
         u"В архиве вместо ожидаемого одного файла оказалось 0"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        blobTestExpectThrow<EZipError>([&] { UnzipSingleFile(c.hex, target, true); }, c.message);
        EXPECT_EQ(dir.readFile(u"deep/target.txt"_s), "payload") << "the target is kept";
    }
    EXPECT_THROW(UnzipSingleFile(u"00112233"_s, target, true), EZipError);
    EXPECT_EQ(dir.readFile(u"deep/target.txt"_s), "payload");
}

TEST(BlobFields, TempZipNameIsBesideTheFileAndNeverAnExistingOne)
{
    test::TempProgramDir dir;
    const QString text = dir.writeFile(u"a.txt"_s, "text");
    EXPECT_EQ(GetTempZipName(text), dir.filePath(u"a.zip"_s));
    dir.writeFile(u"a.zip"_s, "someone's archive");
    EXPECT_EQ(GetTempZipName(text), dir.filePath(u"a-1.zip"_s));
    EXPECT_EQ(GetTempZipName(dir.filePath(u"a.zip"_s)), dir.filePath(u"a-1.zip"_s))
        << "never the file itself";
}

TEST(BlobFields, ErrorCodesHaveTheirNamesAndTexts)
{
    struct Case
    {
        int code;
        QString name;
        QString text;
    };
    // Codes 0 to 2 have a name and a text, 3 has a text but an empty name, and the two others, -5
    // and 42, give the text for an unknown code with the number in it.
    const Case cases[] = {
        {0, u"ERROR_NOERRORS"_s, u"ошибок нет"_s},
        {1, u"ERROR_TABLE_NOT_ACTIVE"_s, u"таблица не активна"_s},
        {2, u"ERROR_FIELD_NOT_FOUND"_s, u"поле не найдено"_s},
        {3, QString(), u"ERROR_OPEN_OPEN"_s},
        {-5, QString(), u"неизвестный код ошибки: -5"_s},
        {42, QString(), u"неизвестный код ошибки: 42"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(BlobErrorCodeName(c.code), c.name);
        EXPECT_EQ(BlobErrorText(c.code), c.text);
        // Code 0 must pass silently; the others throw with their text behind a fixed prefix, so 1
        // gives "BLOB error: таблица не активна".
        if (c.code == 0) {
            EXPECT_NO_THROW(CheckBlobError(c.code));
        } else {
            blobTestExpectThrow<Exception>([&] { CheckBlobError(c.code); },
                                           u"BLOB error: "_s + c.text);
        }
    }
}

} // namespace tarn
