#pragma once

#include <platform/dbf/dbf_number.h>
#include <platform/dbf/dbf_types.h>

#include <QByteArray>
#include <QDate>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace tarn {

class TDbfMemoFile;

// The reader takes records in windows of about this many bytes, whole records, per read: a
// window stays in the cache and costs one system call, and the file is never held whole
// (fewer, larger reads gain little past it; smaller ones pay a call each).
inline constexpr int kDbfReadWindow = 256 * 1024;

// Reads a dBASE III/IV table forward, one record at a time: only a window of records is held
// in memory, memos are read from the ".dbt" when asked for. The header is checked whole at
// open: a file that is shorter than its header says, a record length that is not the sum of
// the field widths, or a record count the file cannot hold is refused, so no later read can
// pass the end of the data. Not thread-safe; one reader per thread.
//
// Errors of the file's content or of reading it throw EDbfError naming the file (and the
// record and field for a bad value); calls the contract refuses (a field index out of range,
// a value asked for with no current record) throw EArgumentError.
class TDbfReader final
{
public:
    // Opens and checks fileName. The code page comes from the language-driver byte; a byte
    // that names none gives fallback.
    explicit TDbfReader(const QString &fileName, TDbfCodePage fallback = TDbfCodePage::Windows1251);
    // Reads a table held in memory (a layout stored in the database), named name in errors.
    // Its memos cannot be read: a table in memory has no memo file beside it.
    TDbfReader(const QByteArray &image, const QString &name,
               TDbfCodePage fallback = TDbfCodePage::Windows1251);
    ~TDbfReader();
    Q_DISABLE_COPY_MOVE(TDbfReader)

    const QString &FileName() const { return m_fileName; }
    quint8 Version() const { return m_version; }
    // The date of the last update in the header; invalid when the header holds none.
    QDate LastUpdate() const { return m_lastUpdate; }
    quint8 LanguageDriver() const { return m_languageDriver; }
    TDbfCodePage CodePage() const { return m_codePage; }
    // Overrides the code page for field names and texts read from now on (a table known to be
    // Windows-1251 whatever its header says, or a DOS table without a language driver).
    void SetCodePage(TDbfCodePage codePage);

    qint64 RecordCount() const { return m_recordCount; }
    int RecordLength() const { return m_recordLength; }
    int FieldCount() const { return int(m_fields.size()); }
    const QList<TDbfFieldDef> &Fields() const { return m_fields; }
    const TDbfFieldDef &Field(int index) const;
    // The position of the field named name, compared without regard to case; -1 when none.
    int FieldIndex(const QString &name) const;

    // Moves to the next record, deleted ones included; false (and no current record) after
    // the last. The first call reads the first record. Inside the window of records read,
    // whose deleted flags were checked when it was read, it only steps.
    bool Next()
    {
        if (m_next < m_checkedEnd) [[likely]] {
            // Inside a window; so that Number need not check for a current record.
            Q_ASSUME(m_next != nullptr);
            m_record = m_next;
            m_next += m_recordLength;
            return true;
        }
        if (nextRecordHeld())
            return true;
        if (m_failure) [[unlikely]]
            rethrowFailure();
        return false;
    }
    // Back before the first record.
    void Rewind();
    // The number of the current record from 0; -1 before the first and after the last.
    qint64 RecNo() const;
    bool IsDeleted() const;

    // The value of a field of the current record; null (an invalid QVariant) for blanks.
    // - C: QString without trailing blanks and NULs (empty, not null, for a blank field);
    // - N, F: qint64 when the field has no decimals and the text is an integer, double
    //   otherwise (NumberText keeps exact decimals);
    // - L: bool, null for '?' or blank; D: QDate, null for blanks or zeros;
    // - M: QString of the memo, read from the memo file now;
    // - other type letters: their text, as for C.
    // Throws EDbfError for a value that does not read as its type.
    QVariant Value(int field) const;
    // As Value(FieldIndex(name)); throws EDbfError naming the table when there is no such field.
    QVariant Value(const QString &name) const;
    // The field's bytes as stored (a signature kept in a character field).
    QByteArray RawBytes(int field) const;
    // The field's text in the table's code page without trailing blanks and NULs.
    QString Text(int field) const;
    // N or F parsed in place without building texts; empty for blanks. Throws EDbfError for a
    // text that is not a number.
    Q_ALWAYS_INLINE std::optional<double> Number(int field) const
    {
        if (!m_record || size_t(field) >= size_t(m_fields.size()))
            throwNoValue(field);
        double value;
        if (DbfCommonNumber(m_record, m_spans[size_t(field)], value)) [[likely]]
            return value;
        const double other = numberOtherForm(field);
        if (other == other)
            return other;
        if (m_failure) [[unlikely]]
            rethrowFailure();
        // Empty, but holding the NaN rather than nothing: with no value on this path GCC
        // carries the value of the caller's previous record around its loop, in memory.
        std::optional<double> blank(other);
        blank.reset();
        return blank;
    }
    // N or F as stored, for callers that keep exact decimals: trimmed, "," made ".", no "+"
    // ("-12.50"); empty for blanks. Throws EDbfError for a text that is not a number.
    QString NumberText(int field) const;
    // The memo of an M field; empty for a record without one.
    QByteArray MemoBytes(int field) const;
    QString MemoText(int field) const;

private:
    void readHeader();
    void readFieldDefs(const QByteArray &header);
    void checkSize(qint64 fileSize) const;
    void decodeFieldNames();
    void readWindow(qint64 first);
    const char *checkedFrom(const char *record) const;
    const char *fieldData(int field) const;
    [[noreturn]] void throwNoValue(int field) const;
    [[noreturn]] void throwBadValue(int field, const QByteArray &bytes) const;
    // The slow paths of Next and Number do not throw: a failure is held and rethrown by the
    // inline caller through rethrowFailure, which does not return. A call that may throw keeps
    // the values of a caller's loop over records in memory (the compiler saves no SIMD
    // register around it); one that cannot lets them stay in registers.
    Q_DECL_COLD_FUNCTION double numberOtherForm(int field) const noexcept;
    Q_DECL_COLD_FUNCTION bool nextRecordHeld() noexcept;
    [[noreturn]] Q_DECL_COLD_FUNCTION void rethrowFailure() const;
    bool nextRecord();
    QVariant numberValue(int field) const;
    QVariant logicalValue(int field) const;
    QVariant dateValue(int field) const;
    std::optional<quint32> memoBlock(int field) const;

    void open(TDbfCodePage fallback);

    QString m_fileName;
    std::unique_ptr<QIODevice> m_file;
    quint8 m_version = 0;
    quint8 m_languageDriver = 0;
    TDbfCodePage m_codePage = TDbfCodePage::Windows1251;
    QDate m_lastUpdate;
    qint64 m_recordCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    QList<TDbfFieldDef> m_fields;
    std::vector<QByteArray> m_rawNames;
    // Where each of m_fields lies in a record, kept flat for the per-value paths.
    std::vector<TDbfFieldSpan> m_spans;

    // The window of records read: m_windowCount records from record m_windowFirst, stored
    // from m_windowStart in m_buffer after at least kDbfNumberMargin bytes, which the number
    // parser may read before a field.
    std::vector<char> m_buffer;
    const char *m_windowStart = nullptr;
    qint64 m_windowFirst = 0;
    qint64 m_windowCount = 0;
    // Inside the window, or all null before the first read: the record Next moves to, the end
    // of the records from there on whose deleted flag is right, and the end of the window.
    const char *m_next = nullptr;
    const char *m_checkedEnd = nullptr;
    const char *m_windowEnd = nullptr;
    const char *m_record = nullptr; // inside the window; null without a current record

    // Opened at the first memo read; mutable as reading a value does not change the record.
    mutable std::unique_ptr<TDbfMemoFile> m_memo;
    // The failure of a slow path that rethrowFailure throws; null otherwise.
    mutable std::exception_ptr m_failure;
};

} // namespace tarn
