#pragma once

#include <platform/dbf/dbf_types.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QSaveFile;

namespace tarn {

// Writes a new dBASE III table (version 0x03, or 0x83 with a ".dbt" memo file of 512-byte
// blocks) record by record. Both files are written under temporary names beside the target
// and renamed into place by Close(), so a reader never sees half a table and a failed export
// leaves the previous file as it was. Not thread-safe; one writer per thread.
//
// Records: Append() starts a blank record, SetValue() fills it, Post() writes it; Append() and
// Close() post a record still pending.
class TDbfWriter final
{
public:
    // Checks the fields (EArgumentError: names of 1 to 10 ASCII letters, digits or "_",
    // unique; types C, N, F, L, D, M; C 1-254 wide, N and F 1-20 with decimals below the
    // width) and opens the temporary files (EDbfError). L, D and M get their fixed widths.
    TDbfWriter(const QString &fileName, QList<TDbfFieldDef> fields,
               TDbfCodePage codePage = TDbfCodePage::Windows1251);
    // Without Close() the temporary files are removed and the target is untouched.
    ~TDbfWriter();
    Q_DISABLE_COPY_MOVE(TDbfWriter)

    const QString &FileName() const { return m_fileName; }
    const QList<TDbfFieldDef> &Fields() const { return m_fields; }
    // The position of the field named name, compared without regard to case; -1 when none.
    int FieldIndex(const QString &name) const;
    qint64 RecordCount() const { return m_recordCount; }

    void Append();
    // Sets a field of the pending record; null or invalid values leave it blank.
    // C: text in the table's code page, cut to the width; a QByteArray is written as it is
    // (raw bytes). N, F: integers, doubles or decimal texts ("12.5", "1,5"), rounded half away
    // from zero to the decimals; EDbfError when the result is wider than the field.
    // L: bool, or a text starting with T/Y or F/N. D: QDate, QDateTime, or a text
    // "yyyyMMdd", "yyyy-MM-dd" or "dd.MM.yyyy". M: text or bytes into the memo file;
    // EDbfError for bytes holding 0x1A, which ends a dBASE III memo.
    // Other values throw EDbfError naming the field.
    void SetValue(int field, const QVariant &value);
    // As SetValue(FieldIndex(name)); EDbfError when there is no such field.
    void SetValue(const QString &name, const QVariant &value);
    void SetDeleted(bool deleted);
    void Post();
    // Posts a pending record, writes the record count, today's date and the end marker, and
    // renames both files into place. Throws EDbfError when a file cannot be written.
    void Close();

private:
    // dBASE III memo files are written in blocks of this size.
    static constexpr int kMemoBlockSize = 512;

    void checkFields();
    void openFiles();
    QByteArray header() const;
    void requirePending() const;
    [[noreturn]] void throwBadValue(int field, const QVariant &value) const;
    QByteArray characterBytes(int field, const QVariant &value) const;
    QByteArray numberBytes(int field, const QVariant &value) const;
    QByteArray logicalBytes(int field, const QVariant &value) const;
    QByteArray dateBytes(int field, const QVariant &value) const;
    QByteArray memoBytes(int field, const QVariant &value);
    void write(QSaveFile &file, const QByteArray &bytes);
    void flushRecords();

    QString m_fileName;
    QString m_memoFileName;
    QList<TDbfFieldDef> m_fields;
    TDbfCodePage m_codePage = TDbfCodePage::Windows1251;
    std::vector<int> m_offsets;
    int m_recordLength = 1;
    bool m_hasMemo = false;

    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QSaveFile> m_memoFile;
    quint32 m_nextMemoBlock = 1;
    qint64 m_recordCount = 0;
    QByteArray m_record; // the pending record; empty when none
    QByteArray m_pendingOutput;
    bool m_closed = false;
};

} // namespace tarn
