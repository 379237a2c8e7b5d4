#pragma once

#include "doc_test_database.h"

#include <QByteArray>
#include <QString>

namespace tarn::test {

// The document-store fixture with the disk archive root in a folder with a Cyrillic name
// (setting DatabaseFile for the file database, DBFileFolder for the server) and a private
// TempDir.
class FileStoreTest : public DocStoreTest
{
protected:
    void SetUp() override;

    // A file of the test's folder with the bytes; its path.
    QString WriteFile(const QString &name, const QByteArray &bytes) const;
    static QByteArray ReadFile(const QString &path);
    // Bytes every value of a byte, zeros included, repeated to size, with a seed.
    static QByteArray Body(qsizetype size, int seed);
    QString Folder() const { return m_dir.path(); }
    QString ArchiveRoot() const;
};

} // namespace tarn::test
