#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tarn {

// Reads memos from the ".dbt" beside a table, one block chain at a time, on demand. Both
// dBASE III memos (512-byte blocks, text up to 0x1A) and dBASE IV memos (a block header with
// the length) are understood. Owned by its TDbfReader; same thread.
class TDbfMemoFile final
{
public:
    // fileName may name a file that does not exist: the error comes at the first read, so that
    // a table whose memo file was lost still gives its other fields.
    TDbfMemoFile(QString fileName, bool dBase3);
    Q_DISABLE_COPY_MOVE(TDbfMemoFile)

    const QString &FileName() const { return m_fileName; }
    // The bytes of the memo starting at block. Throws EDbfError naming the memo file when it is
    // missing, unreadable, or block lies past its end.
    QByteArray Read(quint32 block);

private:
    void open();
    QByteArray readDBase4(qint64 start, qint64 size);
    QByteArray readUntilEnd(qint64 start, qint64 size);

    QString m_fileName;
    bool m_dBase3 = true;
    QFile m_file;
    int m_blockSize = 512;
};

// The memo file of a table: the table's name with ".dbt", found without regard to case as
// other programs write "TABLE.DBT" beside "table.dbf". When none exists, the name in the case
// of the table's extension.
QString DbfMemoFileName(const QString &tableFileName);

} // namespace tarn
