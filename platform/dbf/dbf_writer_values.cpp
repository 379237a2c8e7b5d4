// Values into the pending record; files and the header are in dbf_writer.cpp.

#include "dbf_writer.h"

#include "dbf_number.h"

#include <QDateTime>
#include <QSaveFile>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Bool is left out, so logicalBytes() tests for it itself and numberBytes() refuses it.
static bool dbfIsIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

static bool dbfIsTextType(int typeId)
{
    return typeId == QMetaType::QString || typeId == QMetaType::QByteArray;
}

// The multi-argument arg() fills the placeholders in one pass, so a "%1" inside the value's own
// text is printed as it is. The index must already be in range, which SetValue() checks first.
void TDbfWriter::throwBadValue(int field, const QVariant &value) const
{
    const TDbfFieldDef &def = m_fields.at(field);
    throw EDbfError(u"Таблица DBF «%1», поле %2 (%3): значение \"%4\" (%5) нельзя записать"_s.arg(
        m_fileName, def.Name, def.ToColumnLine(), value.toString(),
        QString::fromLatin1(value.typeName())));
}

void TDbfWriter::SetValue(const QString &name, const QVariant &value)
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw EDbfError(u"В таблице «%1» нет поля %2"_s.arg(m_fileName, name));
    SetValue(field, value);
}

// The converter picked by the field type returns unpadded bytes; they are padded here and copied
// over the field's place in the record. A converter that throws does so before the copy, so the
// field keeps what it held.
void TDbfWriter::SetValue(int field, const QVariant &value)
{
    requirePending();
    if (field < 0 || field >= m_fields.size())
        throw EArgumentError(u"Нет поля с номером %1 в таблице «%2»"_s.arg(field).arg(m_fileName));
    const TDbfFieldDef &def = m_fields.at(field);
    QByteArray bytes;
    // A null value skips conversion, and the empty bytes are then padded to blanks, which also
    // wipes a value set earlier.
    if (!value.isNull()) {
        switch (def.Type) {
        case 'C':
            bytes = characterBytes(field, value);
            break;
        case 'N':
        case 'F':
            bytes = numberBytes(field, value);
            break;
        case 'L':
            bytes = logicalBytes(field, value);
            break;
        case 'D':
            bytes = dateBytes(field, value);
            break;
        case 'M':
            bytes = memoBytes(field, value);
            break;
        }
    }
    // Numbers and memo pointers stand to the right, everything else to the left.
    const bool right = def.Type == 'N' || def.Type == 'F' || def.Type == 'M';
    // Padding does not shorten, so the converters must return no more than the width. With width 8
    // and two decimals, "12.50" gets three blanks in front.
    const QByteArray padded =
        right ? bytes.rightJustified(def.Width, ' ') : bytes.leftJustified(def.Width, ' ');
    memcpy(m_record.data() + m_offsets[size_t(field)], padded.constData(), size_t(def.Width));
}

// Longer texts are cut to the width, as dBASE itself does when a value is assigned.
QByteArray TDbfWriter::characterBytes(int field, const QVariant &value) const
{
    // The cut comes after encoding, so the width counts bytes of the table's code page, not
    // characters of the string.
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray
                                 ? value.toByteArray()
                                 : DbfEncodeText(value.toString(), m_codePage);
    return bytes.left(m_fields.at(field).Width);
}

QByteArray TDbfWriter::numberBytes(int field, const QVariant &value) const
{
    const TDbfFieldDef &def = m_fields.at(field);
    const int typeId = value.typeId();
    QByteArray text;
    if (dbfIsIntegerType(typeId)) {
        // Unsigned 64-bit values take their own path because those above 9223372036854775807 do
        // not fit a signed one.
        text = typeId == QMetaType::ULongLong ? QByteArray::number(value.toULongLong())
                                              : QByteArray::number(value.toLongLong());
    } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
        const double number = value.toDouble();
        // NaN and infinity have no decimal digits to store.
        if (!std::isfinite(number))
            throwBadValue(field, value);
        // Format 'f' keeps exponents out of the text: 1e15 becomes 1000000000000000 when the field
        // has no decimals.
        text = QByteArray::number(number, 'f', def.Decimals);
    } else if (dbfIsTextType(typeId)) {
        text = value.toString().trimmed().toLatin1();
        // A blank text counts as no value and leaves the field blank, as null does.
        if (text.isEmpty())
            return {};
    } else {
        throwBadValue(field, value);
    }
    QByteArray result;
    if (!DbfRoundDecimalText(text, def.Decimals, result))
        throwBadValue(field, value);
    // Measured after rounding, which can add a digit: the text "99.96" with one decimal becomes
    // "100.0", five characters, and is refused by a field four wide.
    if (result.size() > def.Width)
        throw EDbfError(u"Таблица DBF «%1»: число %2 не помещается в поле %3 (%4)"_s.arg(
            m_fileName, QString::fromLatin1(result), def.Name, def.ToColumnLine()));
    return result;
}

QByteArray TDbfWriter::logicalBytes(int field, const QVariant &value) const
{
    const int typeId = value.typeId();
    // Integers count as true when they are not zero.
    if (typeId == QMetaType::Bool || dbfIsIntegerType(typeId))
        return value.toBool() ? "T" : "F";
    if (dbfIsTextType(typeId)) {
        const QString text = value.toString().trimmed().toUpper();
        // A blank text stores "?", the dBASE mark for an undecided value, while a null value
        // leaves a blank.
        if (text.isEmpty())
            return "?";
        if (text.startsWith(u'T') || text.startsWith(u'Y'))
            return "T";
        if (text.startsWith(u'F') || text.startsWith(u'N'))
            return "F";
    }
    throwBadValue(field, value);
}

QByteArray TDbfWriter::dateBytes(int field, const QVariant &value) const
{
    QDate date;
    const int typeId = value.typeId();
    if (typeId == QMetaType::QDate) {
        date = value.toDate();
    } else if (typeId == QMetaType::QDateTime) {
        // Takes the calendar day in the value's own time zone; the time of day is dropped.
        date = value.toDateTime().date();
    } else if (dbfIsTextType(typeId)) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        // The whole text has to match a format, so "05.03.2024" fails the first two and is read by
        // the third, giving "20240305".
        for (const QString &format : {u"yyyyMMdd"_s, u"yyyy-MM-dd"_s, u"dd.MM.yyyy"_s}) {
            date = QDate::fromString(text, format);
            if (date.isValid())
                break;
        }
        if (!date.isValid())
            throwBadValue(field, value);
    } else {
        throwBadValue(field, value);
    }
    // Reached by a QDate or QDateTime that is itself invalid: the variant holding it is not null,
    // so SetValue() lets it through.
    if (!date.isValid())
        return {};
    // The field has room for exactly four digits of the year.
    if (date.year() < 1 || date.year() > 9999)
        throwBadValue(field, value);
    return date.toString(u"yyyyMMdd"_s).toLatin1();
}

// dBASE III memos: the text, 0x1A 0x1A, and blank to the next 512-byte block. The memo ends at
// the first 0x1A, so bytes holding one cannot be stored and are refused rather than cut.
QByteArray TDbfWriter::memoBytes(int field, const QVariant &value)
{
    const QByteArray data = value.typeId() == QMetaType::QByteArray
                                ? value.toByteArray()
                                : DbfEncodeText(value.toString(), m_codePage);
    // An empty memo takes no block; its pointer in the record stays blank.
    if (data.isEmpty())
        return {};
    if (data.contains('\x1A'))
        throw EDbfError(u"Таблица DBF «%1», поле %2: примечание содержит байт 0x1A, "
                        "которым в формате dBASE III заканчивается примечание"_s.arg(
                            m_fileName, m_fields.at(field).Name));
    // Rounds up with the two end bytes counted in: 510 bytes fill one block, 511 need two.
    const qint64 blocks = (data.size() + 2 + kMemoBlockSize - 1) / kMemoBlockSize;
    // Block numbers are kept in 32 bits; going past that would wrap and point at earlier memos.
    if (m_nextMemoBlock + blocks > 0xFFFFFFFFLL)
        throw EDbfError(u"Файл примечаний «%1» переполнен"_s.arg(m_memoFileName));
    QByteArray block = data + "\x1A\x1A";
    block.append(QByteArray(blocks * kMemoBlockSize - block.size(), '\0'));
    write(*m_memoFile, block);
    // The record stores the number of the memo's first block. With 1 as the next block, 600 bytes
    // take two blocks, "1" is returned and the next memo starts at 3. Setting the field again
    // appends another memo and points the record at that one.
    const quint32 first = m_nextMemoBlock;
    m_nextMemoBlock += quint32(blocks);
    return QByteArray::number(first);
}

} // namespace tarn
