#include "dbf_reader.h"

#include "dbf_memo.h"
#include "dbf_number.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr int kDbfHeaderSize = 32;
static constexpr int kDbfFieldDefSize = 32;
static constexpr char kDbfFieldDefsEnd = '\x0D';
static constexpr int kDbfCopyAlignment = 64;

static quint32 dbfReadU32(const char *p)
{
    return quint32(uchar(p[0])) | (quint32(uchar(p[1])) << 8) | (quint32(uchar(p[2])) << 16) |
           (quint32(uchar(p[3])) << 24);
}

static int dbfReadU16(const char *p)
{
    return uchar(p[0]) | (uchar(p[1]) << 8);
}

static EDbfError dbfCorrupt(const QString &fileName, const QString &detail)
{
    return EDbfError(u"Файл DBF «%1» повреждён: %2"_s.arg(fileName, detail));
}

TDbfReader::TDbfReader(const QString &fileName, TDbfCodePage fallback)
    : m_fileName(fileName)
    , m_file(std::make_unique<QFile>(fileName))
{
    open(fallback);
    for (const TDbfFieldDef &def : std::as_const(m_fields)) {
        if (def.Type == 'M') {
            // dBASE IV tables (version bit 3) keep lengths in their memo blocks; dBASE III
            // memos end with 0x1A.
            m_memo = std::make_unique<TDbfMemoFile>(DbfMemoFileName(m_fileName),
                                                    (m_version & 0x08) == 0);
            break;
        }
    }
}

TDbfReader::TDbfReader(const QByteArray &image, const QString &name, TDbfCodePage fallback)
    : m_fileName(name)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(image);
    m_file = std::move(buffer);
    open(fallback);
}

void TDbfReader::open(TDbfCodePage fallback)
{
    // Unbuffered: records are read in whole windows into our own buffer, once.
    if (!m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EDbfError(
            u"Не удалось открыть файл DBF «%1»: %2"_s.arg(m_fileName, m_file->errorString()));
    readHeader();
    m_codePage = DbfCodePageFromLanguageDriver(m_languageDriver, fallback);
    decodeFieldNames();
}

TDbfReader::~TDbfReader() = default;

void TDbfReader::readHeader()
{
    const qint64 fileSize = m_file->size();
    QByteArray header = m_file->read(kDbfHeaderSize);
    if (header.size() < kDbfHeaderSize)
        throw dbfCorrupt(m_fileName, u"файл короче заголовка (%1 байт)"_s.arg(fileSize));
    const char *h = header.constData();
    m_version = quint8(h[0]);
    m_lastUpdate = QDate(1900 + uchar(h[1]), uchar(h[2]), uchar(h[3]));
    m_recordCount = dbfReadU32(h + 4);
    m_headerLength = dbfReadU16(h + 8);
    m_recordLength = dbfReadU16(h + 10);
    m_languageDriver = quint8(h[29]);
    if (m_headerLength < kDbfHeaderSize + kDbfFieldDefSize + 1)
        throw dbfCorrupt(m_fileName, u"длина заголовка %1 слишком мала"_s.arg(m_headerLength));
    if (m_headerLength > fileSize)
        throw dbfCorrupt(m_fileName,
                         u"файл (%1 байт) короче своего заголовка (%2 байт)"_s.arg(fileSize).arg(
                             m_headerLength));
    header += m_file->read(m_headerLength - kDbfHeaderSize);
    if (header.size() != m_headerLength)
        throw EDbfError(u"Ошибка чтения файла «%1»: %2"_s.arg(m_fileName, m_file->errorString()));
    readFieldDefs(header);
    checkSize(fileSize);
}

void TDbfReader::readFieldDefs(const QByteArray &header)
{
    int position = kDbfHeaderSize;
    int offset = 1; // after the deleted flag
    bool terminated = false;
    while (position < m_headerLength) {
        const char *d = header.constData() + position;
        if (*d == kDbfFieldDefsEnd) {
            terminated = true;
            break;
        }
        if (position + kDbfFieldDefSize > m_headerLength)
            break;
        const QByteArray name(d, qstrnlen(d, 11));
        TDbfFieldDef def;
        def.Type = d[11];
        def.Width = uchar(d[16]);
        def.Decimals = uchar(d[17]);
        if (def.Width == 0)
            throw dbfCorrupt(m_fileName,
                             u"поле %1 нулевой ширины"_s.arg(QString::fromLatin1(name)));
        m_rawNames.push_back(name);
        m_fields.append(def);
        m_spans.push_back(DbfFieldSpan(offset, def.Width, def.Decimals));
        offset += def.Width;
        position += kDbfFieldDefSize;
    }
    if (!terminated)
        throw dbfCorrupt(m_fileName, u"нет признака конца описаний полей (0x0D)"_s);
    if (m_fields.isEmpty())
        throw dbfCorrupt(m_fileName, u"в таблице нет полей"_s);
    if (offset != m_recordLength)
        throw dbfCorrupt(
            m_fileName,
            u"длина записи в заголовке (%1) не равна сумме ширин полей (%2)"_s.arg(m_recordLength)
                .arg(offset));
}

// A header that counts more records than the file holds is refused rather than read in part:
// a partial table read as whole would lose records without a word.
void TDbfReader::checkSize(qint64 fileSize) const
{
    const qint64 fits = (fileSize - m_headerLength) / m_recordLength;
    if (m_recordCount > fits)
        throw dbfCorrupt(m_fileName, u"в заголовке %1 записей, а в файле помещается только %2"_s
                                         .arg(m_recordCount)
                                         .arg(fits));
}

void TDbfReader::decodeFieldNames()
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const QByteArray &raw = m_rawNames[size_t(i)];
        m_fields[i].Name = DbfDecodeText(raw.constData(), raw.size(), m_codePage).trimmed();
    }
}

void TDbfReader::SetCodePage(TDbfCodePage codePage)
{
    m_codePage = codePage;
    decodeFieldNames();
}

const TDbfFieldDef &TDbfReader::Field(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw EArgumentError(u"Нет поля с номером %1 в таблице «%2»"_s.arg(index).arg(m_fileName));
    return m_fields.at(index);
}

int TDbfReader::FieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Next at the end of the checked records: past the window (which reads the next one), at the
// end of the table, or on a record whose deleted flag is wrong (which throws).
bool TDbfReader::nextRecord()
{
    m_record = nullptr;
    if (m_next == m_windowEnd) {
        const qint64 following = m_windowFirst + m_windowCount;
        if (following >= m_recordCount)
            return false;
        readWindow(following);
    }
    if (m_next == m_checkedEnd) {
        const qint64 recNo = m_windowFirst + (m_next - m_windowStart) / m_recordLength;
        const char flag = *m_next;
        m_next += m_recordLength;
        m_checkedEnd = checkedFrom(m_next);
        throw dbfCorrupt(m_fileName, u"запись %1 начинается с байта 0x%2 вместо признака удаления"_s
                                         .arg(recNo + 1)
                                         .arg(uchar(flag), 2, 16, QChar(u'0')));
    }
    m_record = m_next;
    m_next += m_recordLength;
    return true;
}

static bool dbfRightFlag(char flag)
{
    return flag == ' ' || flag == '*';
}

// The end of the run of records from record on whose deleted flag is a blank or '*'. Four
// records a step while four are left: a wrong flag is rare.
const char *TDbfReader::checkedFrom(const char *record) const
{
    const qint64 length = m_recordLength;
    while (m_windowEnd - record >= 4 * length && dbfRightFlag(record[0]) &&
           dbfRightFlag(record[length]) && dbfRightFlag(record[2 * length]) &&
           dbfRightFlag(record[3 * length]))
        record += 4 * length;
    while (record < m_windowEnd && dbfRightFlag(*record))
        record += length;
    return record;
}

void TDbfReader::readWindow(qint64 first)
{
    const qint64 perWindow = qMax<qint64>(1, kDbfReadWindow / m_recordLength);
    if (m_buffer.empty()) {
        m_buffer.resize(size_t(kDbfNumberMargin + kDbfCopyAlignment - 1 +
                               qMin(perWindow, m_recordCount) * m_recordLength));
    }
    const qint64 count = qMin(perWindow, m_recordCount - first);
    const qint64 bytes = count * m_recordLength;
    // A window that cannot be read is passed over by its first record, as a bad one would be.
    m_windowFirst = first;
    m_windowCount = 1;
    m_next = m_checkedEnd = m_windowEnd = nullptr;
    const qint64 position = m_headerLength + first * qint64(m_recordLength);
    if (m_file->pos() != position && !m_file->seek(position))
        throw EDbfError(u"Ошибка чтения файла «%1»: %2"_s.arg(m_fileName, m_file->errorString()));
    // The window starts where its bytes lie in a cache line of the file: the kernel then
    // copies whole aligned words, not every word split across two.
    char *const earliest = m_buffer.data() + kDbfNumberMargin;
    char *const start =
        earliest + ((quintptr(position) - quintptr(earliest)) & (kDbfCopyAlignment - 1));
    m_windowStart = start;
    qint64 done = 0;
    while (done < bytes) {
        const qint64 got = m_file->read(start + done, bytes - done);
        if (got <= 0)
            throw dbfCorrupt(m_fileName, u"файл обрывается на записи %1"_s.arg(first + 1));
        done += got;
    }
    m_windowCount = count;
    m_next = start;
    m_windowEnd = start + bytes;
    m_checkedEnd = checkedFrom(start);
}

void TDbfReader::Rewind()
{
    m_record = nullptr;
    m_next = m_checkedEnd = m_windowEnd = nullptr;
    m_windowFirst = 0;
    m_windowCount = 0;
}

qint64 TDbfReader::RecNo() const
{
    return m_record ? m_windowFirst + (m_record - m_windowStart) / m_recordLength : -1;
}

bool TDbfReader::IsDeleted() const
{
    if (!m_record)
        throw EArgumentError(u"Нет текущей записи в таблице «%1»"_s.arg(m_fileName));
    return *m_record == '*';
}

void TDbfReader::throwNoValue(int field) const
{
    if (!m_record)
        throw EArgumentError(u"Нет текущей записи в таблице «%1»"_s.arg(m_fileName));
    throw EArgumentError(u"Нет поля с номером %1 в таблице «%2»"_s.arg(field).arg(m_fileName));
}

const char *TDbfReader::fieldData(int field) const
{
    if (!m_record || size_t(field) >= m_spans.size())
        throwNoValue(field);
    return m_record + m_spans[size_t(field)].Offset;
}

// Numbers of forms other than the common one, out of line so that the inline path of column
// sums stays small: NaN for a blank (no text parses as NaN), and for a bad text, whose failure
// is held for Number to rethrow.
double TDbfReader::numberOtherForm(int field) const noexcept
{
    try {
        const TDbfFieldSpan &span = m_spans[size_t(field)];
        double value = 0;
        switch (DbfParseNumber(m_record + span.Offset, span.Width, value)) {
        case TDbfNumberParse::Ok:
            return value;
        case TDbfNumberParse::Blank:
            return std::numeric_limits<double>::quiet_NaN();
        case TDbfNumberParse::Bad:
            break;
        }
        throwBadValue(field, QByteArray(m_record + span.Offset, span.Width));
    } catch (...) {
        m_failure = std::current_exception();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool TDbfReader::nextRecordHeld() noexcept
{
    try {
        return nextRecord();
    } catch (...) {
        m_failure = std::current_exception();
    }
    return false;
}

void TDbfReader::rethrowFailure() const
{
    std::rethrow_exception(std::exchange(m_failure, nullptr));
}

QByteArray TDbfReader::RawBytes(int field) const
{
    return QByteArray(fieldData(field), m_fields.at(field).Width);
}

} // namespace tarn
