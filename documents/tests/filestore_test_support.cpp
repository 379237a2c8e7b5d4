/*
 * Gives file store tests their folders, settings and file helpers. SetUp runs first and points the
 * DatabaseFile, DBFileFolder and TempDir settings into the test's own folder; WriteFile, ReadFile
 * and Body then make and read the content a test compares.
 */
#include "filestore_test_support.h"

#include <foundation/settings/param_store.h>

#include <QDir>
#include <QFile>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void FileStoreTest::SetUp()
{
    DocStoreTest::SetUp();
    // Without a ready database the settings are left untouched.
    if (!m_ready)
        return;
    QDir().mkpath(Folder() + u"/Базы"_s);
    SettingsStore()->SetStr(u"DatabaseFile"_s, Folder() + u"/Базы/DataQvt.db"_s);
    SettingsStore()->SetStr(u"DBFileFolder"_s, Folder() + u"/Базы/Files"_s);
    SettingsStore()->SetStr(u"TempDir"_s, Folder() + u"/Tmp"_s);
}

QString FileStoreTest::ArchiveRoot() const
{
    return Folder() + u"/Базы/Files"_s;
}

QString FileStoreTest::WriteFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = Folder() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

QByteArray FileStoreTest::ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

QByteArray FileStoreTest::Body(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The same seed gives the same bytes. The shifts would turn a zero state into zeros for good,
    // so the start is a large constant with the small seed added.
    quint32 state = 2463534242u + static_cast<quint32>(seed);
    for (qsizetype i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Bytes 0, 7, 14 and so on are zero, so a body cut at its first zero shows at once.
        bytes[i] = static_cast<char>(i % 7 == 0 ? 0 : state & 0xff);
    }
    return bytes;
}

} // namespace tarn::test
