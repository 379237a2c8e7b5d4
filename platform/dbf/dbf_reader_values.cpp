// Typed values of the current record; the cursor and the header are in dbf_reader.cpp.

#include "dbf_reader.h"

#include "dbf_memo.h"
#include "dbf_number.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The record number in the message counts from 1: RecNo() gives 0 for the first record. The field
// index must already be checked by the caller, and the refused bytes are shown decoded in the
// table's code page.
void TDbfReader::throwBadValue(int field, const QByteArray &bytes) const
{
    const TDbfFieldDef &def = m_fields.at(field);
    throw EDbfError(u"Файл DBF «%1»: запись %2, поле %3 (%4): недопустимое значение \"%5\""_s.arg(
        m_fileName, QString::number(RecNo() + 1), def.Name, QString(QLatin1Char(def.Type)),
        DbfDecodeText(bytes.constData(), bytes.size(), m_codePage)));
}

QString TDbfReader::Text(int field) const
{
    const char *data = fieldData(field);
    qsizetype size = m_fields.at(field).Width;
    // Only the end is trimmed: "  AB  " gives "  AB", as leading blanks may belong to the text.
    while (size > 0 && (data[size - 1] == ' ' || data[size - 1] == '\0'))
        --size;
    return DbfDecodeText(data, size, m_codePage);
}

QString TDbfReader::NumberText(int field) const
{
    const char *data = fieldData(field);
    const int width = m_fields.at(field).Width;
    // The common form ends in a digit and has neither NULs nor a plus: only its leading blanks
    // go, straight into the one string made.
    if (double common = 0; DbfCommonNumber(m_record, m_spans[size_t(field)], common)) {
        const char *begin = data;
        // Needs no bound: the common form holds a digit, so the loop stops inside the field. "
        // 12,50" becomes "12.50".
        while (*begin == ' ')
            ++begin;
        return QString::fromLatin1(begin, data + width - begin).replace(u',', u'.');
    }
    QByteArray text;
    // Other forms, such as a plus sign or NUL padding, are rebuilt in text by the parser, and only
    // Bad is refused.
    if (DbfNumberText(data, width, text) == TDbfNumberParse::Bad)
        throwBadValue(field, QByteArray(data, width));
    return QString::fromLatin1(text);
}

// Tries qint64 before double for a field without decimals, so 9007199254740993 keeps its last
// digit, which a double would round.
QVariant TDbfReader::numberValue(int field) const
{
    const char *data = fieldData(field);
    const TDbfFieldDef &def = m_fields.at(field);
    if (def.Decimals == 0) {
        QByteArray text;
        const TDbfNumberParse parse = DbfNumberText(data, def.Width, text);
        if (parse == TDbfNumberParse::Blank)
            return {};
        bool integer = false;
        const qint64 value = text.toLongLong(&integer);
        // A failed conversion is not yet an error: "1.50" in a field defined without decimals, or
        // 20 digits past the range of qint64, goes on to Number and comes back as a double. Number
        // also throws for a text that is no number.
        if (integer)
            return value;
    }
    const std::optional<double> value = Number(field);
    return value ? QVariant(*value) : QVariant();
}

QVariant TDbfReader::logicalValue(int field) const
{
    // Only the first byte is read, whatever width the header gives the field.
    const char c = *fieldData(field);
    switch (c) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        return false;
    case '?':
    case ' ':
    case '\0':
        return {};
    default:
        throwBadValue(field, QByteArray(1, c));
    }
}

QVariant TDbfReader::dateValue(int field) const
{
    const char *data = fieldData(field);
    const int width = m_fields.at(field).Width;
    const QByteArray text(data, width);
    bool blank = true;
    // Zeros count as blank, also mixed with spaces or NULs, so "00000000" is null rather than a
    // bad date.
    for (const char c : text)
        blank = blank && (c == ' ' || c == '0' || c == '\0');
    if (blank)
        return {};
    // "yyyyMMdd" read by hand: the general parser costs more than the rest of a record.
    const auto digits = [&text](int from, int count) {
        // Gives -1 at the first character that is not a digit, which the tests for values above 0
        // then turn into an invalid date.
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            if (text.at(i) < '0' || text.at(i) > '9')
                return -1;
            value = value * 10 + (text.at(i) - '0');
        }
        return value;
    };
    // The width is tested before digits runs, so text.at stays in range; a filled field of another
    // width is a bad value. "20240230" splits into 2024, 2 and 30, which QDate finds invalid, so
    // it throws.
    const int year = width == 8 ? digits(0, 4) : -1;
    const int month = width == 8 ? digits(4, 2) : -1;
    const int day = width == 8 ? digits(6, 2) : -1;
    const QDate date = year > 0 && month > 0 && day > 0 ? QDate(year, month, day) : QDate();
    if (!date.isValid())
        throwBadValue(field, text);
    return date;
}

// Memo pointers are ten digits, blank when the record has no memo; some writers store four
// binary bytes instead.
std::optional<quint32> TDbfReader::memoBlock(int field) const
{
    const char *data = fieldData(field);
    const int width = m_fields.at(field).Width;
    if (width == 4) {
        // Lowest byte first: 2C 01 00 00 is block 300. The uchar casts keep a byte above 0x7F from
        // being sign-extended over the higher bytes.
        const quint32 block = quint32(uchar(data[0])) | (quint32(uchar(data[1])) << 8) |
                              (quint32(uchar(data[2])) << 16) | (quint32(uchar(data[3])) << 24);
        return block == 0 ? std::nullopt : std::optional<quint32>(block);
    }
    QByteArray text = QByteArray(data, width).trimmed();
    while (text.endsWith('\0'))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qulonglong block = text.toULongLong(&ok);
    // Ten digits can pass 32 bits: 9999999999 parses as a qulonglong and is refused here instead
    // of being cut to a wrong block number.
    if (!ok || block > 0xFFFFFFFFu)
        throwBadValue(field, QByteArray(data, width));
    return block == 0 ? std::nullopt : std::optional<quint32>(quint32(block));
}

QByteArray TDbfReader::MemoBytes(int field) const
{
    const std::optional<quint32> block = memoBlock(field);
    // A record without a memo returns before m_memo is looked at, so a blank pointer is no error
    // even when no memo file is open.
    if (!block)
        return {};
    if (!m_memo)
        throw EArgumentError(u"Поле %1 таблицы «%2» не является полем примечаний"_s.arg(
            m_fields.at(field).Name, m_fileName));
    try {
        return m_memo->Read(*block);
    } catch (const EDbfError &error) {
        // Thrown again as the same type with the table, record and field added, so callers catch
        // one error type for memos and plain values.
        throw EDbfError(u"%1 (таблица «%2», запись %3, поле %4)"_s.arg(
            error.Message(), m_fileName, QString::number(RecNo() + 1), m_fields.at(field).Name));
    }
}

QString TDbfReader::MemoText(int field) const
{
    const QByteArray bytes = MemoBytes(field);
    return DbfDecodeText(bytes.constData(), bytes.size(), m_codePage);
}

QVariant TDbfReader::Value(int field) const
{
    // Called for its checks alone, before the index is used on m_fields; the pointer is not needed
    // here.
    fieldData(field);
    switch (m_fields.at(field).Type) {
    case 'N':
    case 'F':
        return numberValue(field);
    case 'L':
        return logicalValue(field);
    case 'D':
        return dateValue(field);
    case 'M': {
        // Tells a record without a memo, which gives null, from a memo that is present but empty.
        // MemoText alone would return an empty text for both.
        if (!memoBlock(field))
            return {};
        return MemoText(field);
    }
    default:
        return Text(field);
    }
}

QVariant TDbfReader::Value(const QString &name) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw EDbfError(u"В таблице «%1» нет поля %2"_s.arg(m_fileName, name));
    // The name is looked up at each call; a loop over many records does better to take FieldIndex
    // once and pass the number.
    return Value(field);
}

} // namespace tarn
