#include "filestore_test_support.h"

#include <foundation/settings/param_store.h>

#include <QDir>
#include <QFile>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

QStringList FileStorePgDdl()
{
    return {
        u"create table files (file_id serial primary key, file_type varchar(8) not null, "
        "file_body bytea, file_name varchar(255), file_sign bytea, "
        "compressed varchar(1) default 'N', archived varchar(1), hash varchar(64))"_s,
        u"create table files_arh (file_id integer primary key, file_body bytea, "
        "file_sign bytea, move_hdd varchar(1))"_s,
        u"create table doc_file (doc_id integer not null, file_id integer not null, "
        "relation_type varchar(12) not null, "
        "constraint doc_file_key primary key (doc_id, file_id, relation_type))"_s,
        u"create index doc_file_file on doc_file (file_id)"_s,
    };
}

void FileStoreTest::SetUp()
{
    DocStoreTest::SetUp();
    if (!m_ready)
        return;
    if (m_db->isPostgres()) {
        for (const QString &ddl : FileStorePgDdl())
            ASSERT_EQ(ExecSql(m_db->db(), ddl), QString()) << ddl.toStdString();
    }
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
    quint32 state = 2463534242u + static_cast<quint32>(seed);
    for (qsizetype i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(i % 7 == 0 ? 0 : state & 0xff);
    }
    return bytes;
}

} // namespace tarn::test
