/*
 * Writes a table, and a memo file when it has an M field, through temporary files that replace the
 * targets only when Close commits them. The constructor checks the fields, works out the record
 * layout and writes a header with no records. Append then starts a blank record in memory, Post
 * moves it to an output buffer, and full buffers go to the file. Close posts what is pending, ends
 * the data and writes the header again with the final count. A writer destroyed before Close
 * leaves existing files untouched.
 */
#include "dbf_writer.h"

#include "dbf_memo.h"

#include <QDate>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr int kDbfWriteHeaderSize = 32;
static constexpr int kDbfWriteFieldDefSize = 32;
// The limit also keeps the 16-bit header fields in range: the header is at most 32 + 32 * 255 + 1
// = 8193 bytes, and 255 fields of 254 bytes take 64770.
static constexpr int kDbfMaxFields = 255;
// Records gather up to about this many bytes before a write, so small records do not cost a call
// each.
static constexpr int kDbfWriteChunk = 64 * 1024;

// Stores the low 16 bits, lowest byte first, whatever the machine's byte order: 300 becomes 2C 01.
// Higher bits are dropped, so the caller keeps the value in range.
static void dbfPutU16(char *p, quint32 value)
{
    p[0] = char(value & 0xFF);
    p[1] = char((value >> 8) & 0xFF);
}

static void dbfPutU32(char *p, quint32 value)
{
    dbfPutU16(p, value & 0xFFFF);
    dbfPutU16(p + 2, value >> 16);
}

static bool dbfValidFieldName(const QString &name)
{
    // Ten characters at most, as the name has 11 bytes in the definition and needs a NUL after it.
    if (name.isEmpty() || name.size() > 10)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                        (u >= u'0' && u <= u'9') || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

TDbfWriter::TDbfWriter(const QString &fileName, QList<TDbfFieldDef> fields, TDbfCodePage codePage)
    : m_fileName(fileName)
    , m_fields(std::move(fields))
    , m_codePage(codePage)
{
    // Must come before openFiles: the header needs the widths, offsets and memo flag set here, and
    // a refused definition then creates no file.
    checkFields();
    openFiles();
}

// Destroying a QSaveFile that was not committed discards its temporary file, so giving up a table
// needs no extra step.
TDbfWriter::~TDbfWriter() = default;

// The reason a field cannot be written, empty when it can; fixed widths are set on the way.
static QString dbfFieldDefProblem(TDbfFieldDef &def)
{
    if (!dbfValidFieldName(def.Name))
        return u"имя должно состоять из 1-10 латинских букв, цифр или «_»"_s;
    switch (def.Type) {
    case 'C':
        // Decimals given for a text field are dropped without an error, as for L, D and M below.
        def.Decimals = 0;
        if (def.Width < 1 || def.Width > 254)
            return u"ширина символьного поля должна быть от 1 до 254"_s;
        return {};
    case 'N':
    case 'F':
        if (def.Width < 1 || def.Width > 20)
            return u"ширина числового поля должна быть от 1 до 20"_s;
        // Room for the point and a digit before it.
        if (def.Decimals < 0 || def.Decimals > 15 ||
            (def.Decimals > 0 && def.Decimals > def.Width - 2))
            return u"неверное число знаков после запятой"_s;
        return {};
    case 'L':
        def.Width = 1;
        break;
    case 'D':
        def.Width = 8;
        break;
    case 'M':
        def.Width = 10;
        break;
    default:
        return u"неподдерживаемый тип поля"_s;
    }
    def.Decimals = 0;
    return {};
}

void TDbfWriter::checkFields()
{
    if (m_fields.isEmpty() || m_fields.size() > kDbfMaxFields)
        throw EArgumentError(
            u"Таблица DBF «%1»: число полей %2 вне пределов 1-255"_s.arg(m_fileName)
                .arg(m_fields.size()));
    QSet<QString> names;
    for (TDbfFieldDef &def : m_fields) {
        QString problem = dbfFieldDefProblem(def);
        // Compared in upper case, since FieldIndex ignores case and "Name" beside "NAME" could not
        // be told apart.
        if (problem.isEmpty() && names.contains(def.Name.toUpper()))
            problem = u"имя повторяется"_s;
        if (!problem.isEmpty())
            throw EArgumentError(
                u"Таблица DBF «%1», поле «%2»: %3"_s.arg(m_fileName, def.ToColumnLine(), problem));
        names.insert(def.Name.toUpper());
        m_hasMemo = m_hasMemo || def.Type == 'M';
        // The offset is taken before the width is added: fields of widths 35 and 8 start 35 bytes
        // apart. header() writes these offsets out.
        m_offsets.push_back(m_recordLength);
        m_recordLength += def.Width;
    }
}

void TDbfWriter::openFiles()
{
    m_file = std::make_unique<QSaveFile>(m_fileName);
    if (!m_file->open(QIODevice::WriteOnly))
        throw EDbfError(
            u"Не удалось создать файл DBF «%1»: %2"_s.arg(m_fileName, m_file->errorString()));
    // Holds the place of the header with a count of 0; Close writes one of the same length over
    // it.
    write(*m_file, header());
    if (!m_hasMemo)
        return;
    // The memo file takes the case of the table's extension: "ORDERS.DBF" and "ORDERS.DBT".
    const QString suffix = QFileInfo(m_fileName).suffix();
    // Removes the suffix and its dot: "orders.dbf" gives "orders". A mixed-case suffix such as
    // "Dbf" gets the lower-case ".dbt".
    const QString base =
        suffix.isEmpty() ? m_fileName : m_fileName.left(m_fileName.size() - suffix.size() - 1);
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper();
    m_memoFileName = base + (upper ? u".DBT"_s : u".dbt"_s);
    m_memoFile = std::make_unique<QSaveFile>(m_memoFileName);
    if (!m_memoFile->open(QIODevice::WriteOnly))
        throw EDbfError(u"Не удалось создать файл примечаний «%1»: %2"_s.arg(
            m_memoFileName, m_memoFile->errorString()));
    // Block 0 holds no memo: Close puts the next free block number in its first bytes, and the
    // reader takes a pointer of 0 as no memo.
    write(*m_memoFile, QByteArray(kMemoBlockSize, '\0'));
}

QByteArray TDbfWriter::header() const
{
    const int headerLength = kDbfWriteHeaderSize + kDbfWriteFieldDefSize * int(m_fields.size()) + 1;
    // Zero filling matters: bytes not set below stay 0, and so does the NUL that ends each field
    // name.
    QByteArray bytes(headerLength, '\0');
    char *h = bytes.data();
    const QDate today = QDate::currentDate();
    h[0] = char(m_hasMemo ? 0x83 : 0x03);
    // The year is stored as a count from 1900 in one byte: 2024 becomes 124.
    h[1] = char(today.year() - 1900);
    h[2] = char(today.month());
    h[3] = char(today.day());
    dbfPutU32(h + 4, quint32(m_recordCount));
    dbfPutU16(h + 8, quint32(headerLength));
    dbfPutU16(h + 10, quint32(m_recordLength));
    h[29] = char(DbfLanguageDriver(m_codePage));
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const TDbfFieldDef &def = m_fields.at(i);
        char *d = h + kDbfWriteHeaderSize + kDbfWriteFieldDefSize * i;
        const QByteArray name = def.Name.toLatin1();
        memcpy(d, name.constData(), size_t(name.size()));
        d[11] = def.Type;
        dbfPutU32(d + 12, quint32(m_offsets[size_t(i)]));
        // One byte is enough, as checkFields allows no width above 254.
        d[16] = char(def.Width);
        d[17] = char(def.Decimals);
    }
    h[headerLength - 1] = '\x0D';
    return bytes;
}

int TDbfWriter::FieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void TDbfWriter::requirePending() const
{
    if (m_closed)
        throw EArgumentError(u"Таблица DBF «%1» уже закрыта"_s.arg(m_fileName));
    // An empty m_record means that no record is pending. This works because a checked table has at
    // least one field of one byte or more, so a started record is never empty.
    if (m_record.isEmpty())
        throw EArgumentError(u"Таблица DBF «%1»: нет добавляемой записи"_s.arg(m_fileName));
}

void TDbfWriter::Append()
{
    if (m_closed)
        throw EArgumentError(u"Таблица DBF «%1» уже закрыта"_s.arg(m_fileName));
    // A record still pending is posted, not lost, so a loop may call Append alone and leave the
    // last record to Close.
    if (!m_record.isEmpty())
        Post();
    // Blanks make each field empty until it is set, and the first byte marks the record as not
    // deleted.
    m_record = QByteArray(m_recordLength, ' ');
}

void TDbfWriter::SetDeleted(bool deleted)
{
    requirePending();
    m_record[0] = deleted ? '*' : ' ';
}

void TDbfWriter::Post()
{
    requirePending();
    // The header keeps the count in 32 bits, so one more record would wrap it to 0.
    if (m_recordCount >= 0xFFFFFFFFLL)
        throw EDbfError(u"Таблица DBF «%1»: слишком много записей"_s.arg(m_fileName));
    m_pendingOutput += m_record;
    // Clearing ends the pending state, so a second Post without an Append is refused.
    m_record.clear();
    ++m_recordCount;
    if (m_pendingOutput.size() >= kDbfWriteChunk)
        flushRecords();
}

void TDbfWriter::flushRecords()
{
    write(*m_file, m_pendingOutput);
    m_pendingOutput.clear();
}

void TDbfWriter::write(QSaveFile &file, const QByteArray &bytes)
{
    // A short write counts as a failure too, so no record is left cut without an error.
    if (file.write(bytes) != bytes.size())
        throw EDbfError(
            u"Не удалось записать файл «%1»: %2"_s.arg(file.fileName(), file.errorString()));
}

void TDbfWriter::Close()
{
    // A repeated call does nothing, even after a Close that failed once the flag was set.
    if (m_closed)
        return;
    // Must run before m_closed is set, because Post refuses a closed table.
    if (!m_record.isEmpty())
        Post();
    // Closed from here on: a failure below leaves both temporary files to the destructor,
    // which removes them, and the target as it was.
    m_closed = true;
    flushRecords();
    // The end-of-file mark follows the last record, so the buffer has to be flushed first.
    write(*m_file, QByteArray(1, '\x1A'));
    if (!m_file->seek(0))
        throw EDbfError(
            u"Не удалось записать файл «%1»: %2"_s.arg(m_fileName, m_file->errorString()));
    // Fits exactly over the first header, because the fields do not change after the constructor;
    // the count is now final.
    write(*m_file, header());
    if (m_memoFile) {
        QByteArray next(4, '\0');
        dbfPutU32(next.data(), m_nextMemoBlock);
        if (!m_memoFile->seek(0))
            throw EDbfError(u"Не удалось записать файл «%1»: %2"_s.arg(m_memoFileName,
                                                                       m_memoFile->errorString()));
        write(*m_memoFile, next);
        // The memo file first: a table is never in place before the memos it points to.
        if (!m_memoFile->commit())
            throw EDbfError(u"Не удалось записать файл «%1»: %2"_s.arg(m_memoFileName,
                                                                       m_memoFile->errorString()));
    }
    if (!m_file->commit())
        throw EDbfError(
            u"Не удалось записать файл «%1»: %2"_s.arg(m_fileName, m_file->errorString()));
}

} // namespace tarn
