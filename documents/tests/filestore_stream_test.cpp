#include "filestore_test_support.h"

#include <documents/filestore/file_store.h>
#include <foundation/dm/data_module.h>
#include <tests/support/sanitizers.h>

#include <QDir>
#include <QFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

class FileStoreStream : public test::FileStoreTest
{
protected:
    static constexpr qint64 kChunk = 1 << 20;

    // A file of size bytes written a chunk at a time, each chunk with its own seed, so that the
    // test never holds the body and a chunk put at the wrong offset shows.
    QString WriteLargeFile(const QString &name, qint64 size) const
    {
        const QString path = Folder() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        for (qint64 offset = 0; offset < size; offset += kChunk)
            file.write(Body(qMin(kChunk, size - offset), static_cast<int>(offset / kChunk)));
        return path;
    }

    // Whether the two files hold the same bytes, compared a chunk at a time.
    static bool SameFiles(const QString &a, const QString &b)
    {
        QFile left(a);
        QFile right(b);
        if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly) ||
            left.size() != right.size())
            return false;
        while (!left.atEnd()) {
            if (left.read(kChunk) != right.read(kChunk))
                return false;
        }
        return true;
    }
};

// VmHWM of /proc/self/status in kB; -1 when unreadable.
static qint64 fsStreamTestPeakKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Brings VmHWM down to the present resident size, so that a peak of earlier tests does not hide
// this one's; false where the kernel does not allow it.
static bool fsStreamTestResetPeak()
{
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Extraction holds a chunk on both kinds, and so does storing on the server. Storing on the
// file database cannot go below what SQLite itself needs: a row is one record, and writing a
// value followed by other non-empty columns (files.file_body is) assembles the whole record in
// memory, about twice the value; the bound catches any copy of ours on top of that. The
// program's connections keep a transaction's changed pages in memory up to a size far above
// this body (so that readers are not shut out); the test's connection spills them as SQLite
// does by default, so what is measured is our code.
TEST_P(FileStoreStream, LargeBodyRoundTripsWithoutHoldingIt)
{
    const qint64 size = 32 * kChunk + 12345;
    const QString source = WriteLargeFile(u"выписка большая.bin"_s, size);
    const QString target = Folder() + u"/копия.bin"_s;
    if (test::kUnderAddressSanitizer)
        GTEST_SKIP() << "the peak resident size means nothing under AddressSanitizer";
    if (!fsStreamTestResetPeak())
        GTEST_SKIP() << "/proc/self/clear_refs cannot reset the peak resident size";

    if (GetParam() == test::TestDbKind::SQLite)
        ExecSQL(u"pragma cache_spill = 1"_s);
    qint64 before = fsStreamTestPeakKb();
    ASSERT_GT(before, 0);
    const qint64 id = AddToFiles(source, u"BIN"_s, false, false);
    const qint64 storeGrowth = (fsStreamTestPeakKb() - before) * 1024;

    fsStreamTestResetPeak();
    before = fsStreamTestPeakKb();
    ExtractStoredFile(id, target, false, false);
    const qint64 extractGrowth = (fsStreamTestPeakKb() - before) * 1024;

    EXPECT_LT(storeGrowth, size / 2) << "storing grew the peak resident size by " << storeGrowth;
    EXPECT_LT(extractGrowth, size / 2)
        << "extracting grew the peak resident size by " << extractGrowth;
    EXPECT_EQ(Value(u"select length(file_body) from files where file_id = :id"_s, {{u"id"_s, id}})
                  .toLongLong(),
              size);
    EXPECT_TRUE(SameFiles(target, source));
}

// The user's copy of a large zipped file ("Сохранить файл на диске", "Открыть файл"): its
// body's form read by a select of its own, the body and its one entry streamed, so the peak
// grows by far less than the file whatever its size; the copy, written over a file that anyone
// could read, and its signature are their owner's alone.
TEST_P(FileStoreStream, ALargeZippedFileIsSavedInPiecesAsItsOwnersAlone)
{
    const qint64 size = 32 * kChunk + 777;
    const QString source = WriteLargeFile(u"письмо.rtf"_s, size);
    WriteFile(u"письмо.SGN"_s, Body(500, 3));
    const qint64 id = AddToFiles(source, u"IMP_DOC"_s, true, true);
    const QString target = Folder() + u"/saved/копия письма.rtf"_s;
    ASSERT_TRUE(QDir().mkpath(Folder() + u"/saved"_s));
    WriteFile(u"saved/копия письма.rtf"_s, "the user's older copy");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther));
    if (test::kUnderAddressSanitizer)
        GTEST_SKIP() << "the peak resident size means nothing under AddressSanitizer";
    if (!fsStreamTestResetPeak())
        GTEST_SKIP() << "/proc/self/clear_refs cannot reset the peak resident size";

    const qint64 before = fsStreamTestPeakKb();
    SaveStoredFileAs(id, target, true);
    const qint64 growth = (fsStreamTestPeakKb() - before) * 1024;

    EXPECT_LT(growth, size / 2) << "saving grew the peak resident size by " << growth;
    EXPECT_TRUE(SameFiles(target, source));
    const QString sign = Folder() + u"/saved/копия письма.SGN"_s;
    EXPECT_EQ(ReadFile(sign), Body(500, 3));
    for (const QString &written : {target, sign}) {
        SCOPED_TRACE(written.toStdString());
        EXPECT_EQ(QFile::permissions(written) & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
    QStringList left = QDir(Folder() + u"/saved"_s)
                           .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{u"копия письма.SGN"_s, u"копия письма.rtf"_s}))
        << "nothing of the work is left beside the copy";
}

// Sizes around the chunk size, and an empty file, which must stay an empty body, not none.
TEST_P(FileStoreStream, BodiesAtChunkBoundariesRoundTripByteExact)
{
    const qint64 sizes[] = {0, 1, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk};
    const qint64 id = AddToFiles(WriteFile(u"первый.xml"_s, "x"), u"XML"_s, false, false);
    for (const qint64 size : sizes) {
        SCOPED_TRACE(size);
        const QString source = WriteLargeFile(u"тело.xml"_s, size);
        WriteFile(u"тело.sgn"_s, Body(size / 2, 9));
        UpdateStoredFile(id, source, true, false);
        EXPECT_EQ(Value(u"select length(file_body) from files where file_id = :id"_s,
                        {{u"id"_s, id}}),
                  QVariant(size));
        EXPECT_EQ(Value(u"select length(file_sign) from files where file_id = :id"_s,
                        {{u"id"_s, id}}),
                  QVariant(size / 2));
        const QString target = Folder() + u"/выход.xml"_s;
        ExtractStoredFile(id, target, false, true);
        EXPECT_TRUE(SameFiles(target, source));
        EXPECT_EQ(ReadFile(Folder() + u"/выход.SGN"_s), Body(size / 2, 9));
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, FileStoreStream,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
