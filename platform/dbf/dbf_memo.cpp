#include "dbf_memo.h"

#include "dbf_types.h"

#include <QDir>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The header of a dBASE IV memo block: a marker, then the length of the block's data counted
// with these eight bytes.
static constexpr char kDbfMemo4Marker[] = {'\xFF', '\xFF', '\x08', '\x00'};
static constexpr int kDbfMemo4HeaderSize = 8;

TDbfMemoFile::TDbfMemoFile(QString fileName, bool dBase3)
    : m_fileName(std::move(fileName))
    , m_dBase3(dBase3)
{}

void TDbfMemoFile::open()
{
    if (m_file.isOpen())
        return;
    if (!QFileInfo::exists(m_fileName))
        throw EDbfError(u"Не найден файл примечаний (memo) «%1»"_s.arg(m_fileName));
    m_file.setFileName(m_fileName);
    if (!m_file.open(QIODevice::ReadOnly))
        throw EDbfError(
            u"Не удалось открыть файл примечаний «%1»: %2"_s.arg(m_fileName, m_file.errorString()));
    // dBASE IV keeps its block size in the header; dBASE III always uses 512.
    const QByteArray header = m_file.read(22);
    if (!m_dBase3 && header.size() == 22) {
        const int size = uchar(header[20]) | (uchar(header[21]) << 8);
        if (size >= 64 && size % 64 == 0)
            m_blockSize = size;
    }
}

QByteArray TDbfMemoFile::Read(quint32 block)
{
    open();
    const qint64 size = m_file.size();
    const qint64 start = qint64(block) * m_blockSize;
    // Block 0 is the file's own header, never a memo.
    if (block == 0 || start >= size)
        throw EDbfError(u"Файл примечаний «%1» повреждён: блок %2 за концом файла"_s.arg(m_fileName)
                            .arg(block));
    if (!m_file.seek(start))
        throw EDbfError(u"Ошибка чтения файла «%1»: %2"_s.arg(m_fileName, m_file.errorString()));
    if (!m_dBase3) {
        const QByteArray head = m_file.peek(kDbfMemo4HeaderSize);
        if (head.startsWith(QByteArray::fromRawData(kDbfMemo4Marker, 4)))
            return readDBase4(start, size);
    }
    return readUntilEnd(start, size);
}

QByteArray TDbfMemoFile::readDBase4(qint64 start, qint64 size)
{
    const QByteArray head = m_file.read(kDbfMemo4HeaderSize);
    // The marker was seen, but a file cut inside the header has no length to read.
    if (head.size() != kDbfMemo4HeaderSize)
        throw EDbfError(u"Файл примечаний «%1» повреждён: заголовок примечания за концом файла"_s
                            .arg(m_fileName));
    const quint32 length = quint32(uchar(head[4])) | (quint32(uchar(head[5])) << 8) |
                           (quint32(uchar(head[6])) << 16) | (quint32(uchar(head[7])) << 24);
    if (length < quint32(kDbfMemo4HeaderSize) || start + qint64(length) > size)
        throw EDbfError(
            u"Файл примечаний «%1» повреждён: длина примечания %2 за концом файла"_s.arg(m_fileName)
                .arg(length));
    const qint64 dataSize = qint64(length) - kDbfMemo4HeaderSize;
    QByteArray data = m_file.read(dataSize);
    if (data.size() != dataSize)
        throw EDbfError(u"Ошибка чтения файла «%1»: %2"_s.arg(m_fileName, m_file.errorString()));
    return data;
}

// dBASE III ends a memo with 0x1A 0x1A; some writers leave one, and the last memo of a file may
// end at the end of the file. The first 0x1A ends it either way.
QByteArray TDbfMemoFile::readUntilEnd(qint64 start, qint64 size)
{
    QByteArray data;
    qint64 position = start;
    while (position < size) {
        const QByteArray chunk = m_file.read(qMin<qint64>(m_blockSize, size - position));
        if (chunk.isEmpty())
            throw EDbfError(
                u"Ошибка чтения файла «%1»: %2"_s.arg(m_fileName, m_file.errorString()));
        const qsizetype end = chunk.indexOf('\x1A');
        if (end >= 0) {
            data.append(chunk.constData(), end);
            return data;
        }
        data.append(chunk);
        position += chunk.size();
    }
    return data;
}

QString DbfMemoFileName(const QString &tableFileName)
{
    const QFileInfo table(tableFileName);
    const QString suffix = table.suffix();
    const QString base = suffix.isEmpty()
                             ? tableFileName
                             : tableFileName.left(tableFileName.size() - suffix.size() - 1);
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper();
    const QString preferred = base + (upper ? u".DBT"_s : u".dbt"_s);
    if (QFileInfo::exists(preferred))
        return preferred;
    const QString wanted = QFileInfo(base).fileName() + u".dbt"_s;
    const QStringList names = table.dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return table.dir().filePath(name);
    }
    return preferred;
}

} // namespace tarn
