#include "field.h"

#include "dataset.h"

#include <platform/core/exceptions.h>
#include <foundation/core/program_locale.h>
#include <foundation/text/bcd.h>
#include <foundation/text/number_text.h>
#include <foundation/text/rus_dates.h>

#include <QHash>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Thousands are grouped with a no-break space, as the program's documents print them.
static constexpr char16_t kThousandSeparator = u'\u00A0';

// One section of a numeric pattern: literal text around a run of "#", "0", ",", ".".
// fixedText gives the magnitude with exactly the asked number of decimals and "." before them.
static QString formatPatternSection(const QString &section,
                                    const std::function<QString(int)> &fixedText)
{
    const qsizetype start = section.indexOf(QRegularExpression(u"[#0.,]"_s));
    if (start < 0)
        return section;
    qsizetype end = start;
    while (end < section.size() && QStringView(u"#0.,").contains(section.at(end)))
        ++end;
    const QString digits = section.mid(start, end - start);
    const qsizetype point = digits.indexOf(u'.');
    const QString integerPart = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    const int decimals = int(fraction.count(u'0') + fraction.count(u'#'));
    const int requiredDecimals = int(fraction.count(u'0'));
    const bool grouped = integerPart.contains(u',');
    const int requiredIntegers = int(integerPart.count(u'0'));

    const QString number = fixedText(decimals);
    QString whole = number.section(u'.', 0, 0);
    QString frac = number.section(u'.', 1);
    while (frac.size() > requiredDecimals && frac.endsWith(u'0'))
        frac.chop(1);
    if (whole == u"0" && requiredIntegers == 0)
        whole.clear();
    while (whole.size() < requiredIntegers)
        whole.prepend(u'0');
    if (grouped) {
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QChar(kThousandSeparator));
    }
    QString text = whole;
    if (!frac.isEmpty())
        text += ProgramFormat().DecimalSeparator + frac;
    return section.left(start) + text + section.mid(end);
}

// The pattern's sections chosen by the sign, the magnitude written by fixedText.
static QString formatNumberPattern(const QString &pattern, bool negative, bool zero,
                                   const std::function<QString(int)> &fixedText)
{
    const QStringList sections = pattern.split(u';');
    if (zero && sections.size() > 2 && !sections.at(2).isEmpty())
        return sections.at(2);
    if (negative && sections.size() > 1 && !sections.at(1).isEmpty())
        return formatPatternSection(sections.at(1), fixedText);
    const QString text = formatPatternSection(sections.at(0), fixedText);
    return negative && !text.isEmpty() ? u'-' + text : text;
}

QString FormatFloatPattern(const QString &pattern, double value)
{
    return formatNumberPattern(pattern, value < 0, value == 0, [value](int decimals) {
        return QString::number(std::fabs(value), 'f', decimals);
    });
}

QString FormatBcdPattern(const QString &pattern, const TBcd &value)
{
    const TBcd magnitude = value.IsNegative() ? -value : value;
    return formatNumberPattern(
        pattern, value.IsNegative() && !value.IsZero(), value.IsZero(),
        [&magnitude](int decimals) { return magnitude.RoundedTo(decimals).ToText(); });
}

bool IsTextType(TFieldType type)
{
    return type == TFieldType::String || type == TFieldType::FixedChar || type == TFieldType::Memo;
}

bool IsIntegerType(TFieldType type)
{
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Largeint:
    case TFieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

bool IsNumericType(TFieldType type)
{
    return IsIntegerType(type) || type == TFieldType::Float || type == TFieldType::BCD;
}

bool IsDateTimeType(TFieldType type)
{
    return type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime;
}

static EConvertError fieldConvertError(const QVariant &value, const char *what)
{
    return EConvertError(u"Значение «%1» не является %2"_s.arg(value.toString(),
                                                               QString::fromUtf8(what)));
}

// Dates reach us as QDateTime (PostgreSQL), QDate, or ISO text (SQLite keeps
// "yyyy-MM-dd HH:mm:ss"; "T" and fractions also occur).
QDateTime LocalWallTime(QDate date, QTime time)
{
    thread_local QHash<qint64, int> offsets;
    const qint64 key = date.toJulianDay() * 24 + time.hour();
    auto it = offsets.constFind(key);
    if (it == offsets.cend()) {
        if (offsets.size() > 65536)
            offsets.clear();
        it = offsets.insert(key, QDateTime(date, QTime(time.hour(), 0)).offsetFromUtc());
    }
    // The same value as QDateTime(date, time, Qt::OffsetFromUTC, offset), made from its
    // instant: the constructor's checks cost several times as much.
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    const qint64 msecs = (date.toJulianDay() - kUnixEpochJulianDay) * 86400000 +
                         time.msecsSinceStartOfDay() - qint64(*it) * 1000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, *it);
}

// The common stored forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" (or with "T") read by hand:
// thousands of rows are read per list, and the general parser is many times slower. Any
// character type: the file database's UTF-8 bytes are read without making a text first.
template <typename Char> static QDateTime parseStoredDateTime(const Char *text, qsizetype size)
{
    const auto digits = [text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const auto c = char16_t(text[i]);
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (size < 10 || text[4] != '-' || text[7] != '-')
        return {};
    const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
    if (!date.isValid())
        return {};
    if (size == 10)
        return LocalWallTime(date, QTime(0, 0));
    if (size != 19 || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':')
        return {};
    const QTime time(digits(11, 2), digits(14, 2), digits(17, 2));
    return time.isValid() ? LocalWallTime(date, time) : QDateTime();
}

static QDateTime parseStoredDateTime(QStringView text)
{
    return parseStoredDateTime(text.utf16(), text.size());
}

QDateTime StoredDateTimeFromUtf8(QByteArrayView text)
{
    return parseStoredDateTime(text.data(), text.size());
}

static QDateTime toFieldDateTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime) {
        // The server's driver reads a timestamp as a local time, which is invalid in the hour
        // the local clock skips; the stored wall-clock time is still there to be kept.
        const QDateTime read = value.toDateTime();
        return read.isValid() ? read : WallClockDateTime(read.date(), read.time());
    }
    if (value.metaType().id() == QMetaType::QDate)
        return LocalWallTime(value.toDate(), QTime(0, 0));
    const QString text = value.toString().trimmed();
    QDateTime result = parseStoredDateTime(text);
    if (!result.isValid())
        result = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!result.isValid())
        result = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!result.isValid()) {
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        if (date.isValid() && text.size() <= 10)
            result = date.startOfDay();
    }
    if (!result.isValid())
        throw fieldConvertError(value, "датой");
    return result;
}

// The exact decimal of a value set by code or read from either database: texts (with "." or
// ",") are read digit by digit, doubles (the file database's older REAL values) to the 15
// digits they hold, whole numbers as they are.
static std::optional<TBcd> fieldDecimalOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return TBcd::FromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return TBcd::FromText(value.toString());
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<TBcd>())
        return value.value<TBcd>();
    QString text = value.toString().trimmed();
    text.replace(u',', u'.');
    if (std::optional<TBcd> exact = TBcd::FromText(text))
        return exact;
    // Exponent forms ("1.5E3") are no exact texts; they come from doubles anyway.
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? TBcd::FromDouble(number) : std::nullopt;
}

// Whether text is already as TBcd writes it ("-12.50", "0.5", "7"): then it is passed on as it
// is. Values are normalised on every read, so the common case must cost no parsing.
bool IsCanonicalDecimalText(QStringView text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype start = i;
    bool nonZero = false;
    qsizetype point = -1;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.' && point < 0 && i > start) {
            point = i;
        } else if (c >= u'0' && c <= u'9') {
            nonZero = nonZero || c != u'0';
        } else {
            return false;
        }
    }
    const qsizetype integerDigits = (point < 0 ? text.size() : point) - start;
    const bool leadingZero = integerDigits > 1 && text[start] == u'0';
    return integerDigits > 0 && point != text.size() - 1 && !leadingZero
           && (nonZero || start == 0) && text.size() - start <= TBcd::MaxPrecision + 1;
}

// A double's text of 15 significant digits ("%.15g", no exponent) where it is its shortest
// text as well: a double lies within half a unit of its 53rd bit of its shortest text, well
// inside half a unit of the 15th digit, so rounding it to 15 digits gives that text. The
// shortest text costs a fraction of the rounded one; nothing when it has more than 15 digits
// or "%.15g" would write an exponent (then the rounding decides).
static std::optional<QString> shortDecimalText(double value)
{
    if (!std::isfinite(value) || value == 0)
        return value == 0 ? std::optional<QString>(u"0"_s) : std::nullopt;
    const double magnitude = std::fabs(value);
    // "%.15g" writes an exponent below 1e-4 and from 1e15 on.
    if (magnitude < 1e-4 || magnitude >= 1e15)
        return std::nullopt;
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::nullopt;
    int significant = 0;
    bool leading = true;
    for (const char *p = buffer; p < result.ptr; ++p) {
        if (*p < '0' || *p > '9')
            continue;
        leading = leading && *p == '0';
        if (!leading)
            ++significant;
    }
    if (significant > 15)
        return std::nullopt;
    return QString(QLatin1StringView(buffer, result.ptr - buffer));
}

static QString toDecimalText(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString &text = *static_cast<const QString *>(value.constData());
        if (IsCanonicalDecimalText(text))
            return text;
    }
    if (value.metaType().id() == QMetaType::Double) {
        if (std::optional<QString> text = shortDecimalText(value.toDouble()))
            return *text;
        // The 15 significant digits of a double, as TBcd::FromDouble gives them, written
        // directly when no exponent is needed (the file database's older REAL amounts).
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.toDouble(),
                                          std::chars_format::general, 15);
        const QLatin1StringView text(buffer, result.ptr - buffer);
        if (result.ec == std::errc() && !text.contains(u'e') && !text.contains(u'n')
            && !text.contains(u'i'))
            return text == QLatin1StringView("-0") ? u"0"_s : QString(text);
    }
    const std::optional<TBcd> decimal = fieldDecimalOf(value);
    if (!decimal)
        throw fieldConvertError(value, "числом");
    return decimal->ToText();
}

QVariant NormalizeFieldValue(TFieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    bool ok = true;
    switch (type) {
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::Memo:
        return value.metaType().id() == QMetaType::QString ? value : QVariant(value.toString());
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Largeint:
    case TFieldType::AutoInc: {
        switch (value.metaType().id()) {
        case QMetaType::LongLong:
            return value;
        // Their texts always read back as the same number: no text is made.
        case QMetaType::Int:
            return qint64(*static_cast<const int *>(value.constData()));
        case QMetaType::UInt:
            return qint64(*static_cast<const uint *>(value.constData()));
        default:
            break;
        }
        const qint64 number = value.metaType().id() == QMetaType::Double
                                  ? qint64(std::llround(value.toDouble()))
                                  : value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw fieldConvertError(value, "целым числом");
        return number;
    }
    case TFieldType::Float: {
        if (value.metaType().id() == QMetaType::Double)
            return value;
        QString text = value.toString().trimmed();
        text.replace(u',', u'.');
        const double number = text.toDouble(&ok);
        if (!ok)
            throw fieldConvertError(value, "числом");
        return number;
    }
    case TFieldType::BCD:
        // Kept as the canonical text, never as a double: amounts of 18 digits stay exact.
        return toDecimalText(value);
    case TFieldType::Boolean: {
        if (value.metaType().id() == QMetaType::Bool)
            return value;
        if (value.metaType().id() == QMetaType::LongLong || value.metaType().id() == QMetaType::Int)
            return value.toLongLong() != 0;
        const QString text = value.toString().trimmed().toLower();
        if (text == u"1" || text == u"true" || text == u"y" || text == u"yes")
            return true;
        if (text == u"0" || text == u"false" || text == u"n" || text == u"no")
            return false;
        throw fieldConvertError(value, "логическим значением");
    }
    case TFieldType::Date:
        return LocalWallTime(toFieldDateTime(value).date(), QTime(0, 0));
    case TFieldType::DateTime:
        return toFieldDateTime(value);
    case TFieldType::Time: {
        if (value.metaType().id() == QMetaType::QTime)
            return value;
        if (value.metaType().id() == QMetaType::QDateTime)
            return value.toDateTime().time();
        const QTime time = QTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (!time.isValid())
            return toFieldDateTime(value).time();
        return time;
    }
    case TFieldType::Blob:
        return value.metaType().id() == QMetaType::QByteArray ? value
                                                              : QVariant(value.toByteArray());
    case TFieldType::Unknown:
        return value;
    }
    return value;
}

// The kind NormalizeFieldValue passes on unchanged for a type; none for Date (a date-time may
// carry a time to drop) and BCD (a text may be no canonical decimal).
static int fieldPassingKind(TFieldType type)
{
    switch (type) {
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::Memo:
        return QMetaType::QString;
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Largeint:
    case TFieldType::AutoInc:
        return QMetaType::LongLong;
    case TFieldType::Float:
        return QMetaType::Double;
    case TFieldType::Boolean:
        return QMetaType::Bool;
    case TFieldType::DateTime:
        return QMetaType::QDateTime;
    case TFieldType::Time:
        return QMetaType::QTime;
    case TFieldType::Blob:
        return QMetaType::QByteArray;
    case TFieldType::Date:
    case TFieldType::BCD:
    case TFieldType::Unknown:
        break;
    }
    return QMetaType::UnknownType;
}

// A value's kind (UnknownType for an invalid one) and, for a valid kind that is no pointer,
// whether it is null, read from the value itself: QVariant::isValid, metaType and isNull are
// calls into Qt, and every value set or written asks them.
static int fieldHeldKind(const QVariant &value)
{
    return value.data_ptr().typeId();
}

static bool fieldHeldNull(const QVariant &value)
{
    return value.data_ptr().is_null;
}

void NormalizeFieldValueInPlace(TFieldType type, QVariant &value)
{
    const int kind = fieldHeldKind(value);
    if (kind == QMetaType::UnknownType)
        return;
    if (kind == fieldPassingKind(type)) {
        if (fieldHeldNull(value))
            value = QVariant();
        return;
    }
    if (type == TFieldType::Unknown) {
        if (value.isNull()) // any kind, pointers too
            value = QVariant();
        return;
    }
    // Amounts are mostly set as the canonical text already: kept, not copied into a new value.
    if (type == TFieldType::BCD && kind == QMetaType::QString) {
        if (fieldHeldNull(value))
            value = QVariant();
        else if (!IsCanonicalDecimalText(*static_cast<const QString *>(value.constData())))
            value = NormalizeFieldValue(type, value);
        return;
    }
    value = NormalizeFieldValue(type, value);
}

bool InFieldForm(TFieldType type, const QVariant &value)
{
    const int kind = fieldHeldKind(value);
    if (kind == QMetaType::UnknownType)
        return true;
    if (type == TFieldType::BCD)
        return kind == QMetaType::QString &&
               IsCanonicalDecimalText(*static_cast<const QString *>(value.constData()));
    if (kind == fieldPassingKind(type))
        return !fieldHeldNull(value);
    return type == TFieldType::Unknown && !value.isNull();
}

TField::TField(TDataSet &dataSet, TFieldDef def, int index)
    : DisplayLabel(def.Name)
    , Required(def.Required)
    , Origin(def.Origin)
    , m_dataSet(dataSet)
    , m_def(std::move(def))
    , m_index(index)
{
    ProviderFlags.InKey = m_def.InKey;
    ProviderFlags.InWhere = m_def.InKey;
}

QVariant TField::Value() const
{
    return m_dataSet.currentValue(m_index);
}

void TField::SetValue(const QVariant &value)
{
    m_dataSet.setCurrentValue(*this, QVariant(value));
}

void TField::SetValue(QVariant &&value)
{
    m_dataSet.setCurrentValue(*this, std::move(value));
}

QVariant TField::OldValue() const
{
    return m_dataSet.originalValue(m_index);
}

bool TField::IsNull() const
{
    QVariant spare;
    return !m_dataSet.currentValueRef(m_index, spare).isValid();
}

// The getters below read the value where the dataset holds it (see currentValueRef): scrolls
// and imports ask them for every row.
QString TField::AsString() const
{
    QVariant spare;
    const QVariant &value = m_dataSet.currentValueRef(m_index, spare);
    if (!value.isValid())
        return {};
    switch (m_def.DataType) {
    case TFieldType::Float:
        return FloatToProgramText(value.toDouble());
    case TFieldType::BCD:
        return QString(value.toString()).replace(u'.', ProgramFormat().DecimalSeparator);
    case TFieldType::Boolean:
        return value.toBool() ? u"True"_s : u"False"_s;
    case TFieldType::Date:
        return value.toDateTime().date().toString(ProgramFormat().ShortDateFormat);
    case TFieldType::DateTime:
        return DateTimeToProgramText(value.toDateTime());
    case TFieldType::Time:
        return value.toTime().toString(ProgramFormat().TimeFormat);
    case TFieldType::Blob:
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

int TField::AsInteger() const
{
    return int(AsLargeInt());
}

qint64 TField::AsLargeInt() const
{
    QVariant spare;
    const QVariant &value = m_dataSet.currentValueRef(m_index, spare);
    if (!value.isValid())
        return 0;
    if (m_def.DataType == TFieldType::Float)
        return qint64(std::llround(AsFloat()));
    if (m_def.DataType == TFieldType::BCD)
        return AsBcd().RoundedTo(0).ToText().toLongLong();
    if (value.metaType().id() == QMetaType::LongLong) // an integer field's own form
        return *static_cast<const qlonglong *>(value.constData());
    return NormalizeFieldValue(TFieldType::Largeint, value).toLongLong();
}

double TField::AsFloat() const
{
    QVariant spare;
    const QVariant &value = m_dataSet.currentValueRef(m_index, spare);
    if (!value.isValid())
        return 0;
    return NormalizeFieldValue(TFieldType::Float, value).toDouble();
}

TBcd TField::AsBcd() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return {};
    return *TBcd::FromText(NormalizeFieldValue(TFieldType::BCD, value).toString());
}

void TField::SetAsBcd(const TBcd &value)
{
    SetValue(value.IsNull() ? QVariant() : QVariant(value.ToText()));
}

bool TField::AsBoolean() const
{
    const QVariant value = Value();
    return value.isValid() && NormalizeFieldValue(TFieldType::Boolean, value).toBool();
}

QDateTime TField::AsDateTime() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return {};
    if (m_def.DataType == TFieldType::Time)
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    return NormalizeFieldValue(TFieldType::DateTime, value).toDateTime();
}

QByteArray TField::AsBytes() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return {};
    return IsTextType(m_def.DataType) ? value.toString().toUtf8() : value.toByteArray();
}

QString TField::formatted(const QString &pattern) const
{
    return m_def.DataType == TFieldType::BCD ? FormatBcdPattern(pattern, AsBcd())
                                             : FormatFloatPattern(pattern, AsFloat());
}

QString TField::DisplayText() const
{
    if (OnGetText)
        return OnGetText(*this, true);
    const QVariant value = Value();
    if (value.isValid() && !DisplayFormat.isEmpty() && IsNumericType(m_def.DataType))
        return formatted(DisplayFormat);
    return AsString();
}

QString TField::Text() const
{
    if (OnGetText)
        return OnGetText(*this, false);
    const QVariant value = Value();
    if (value.isValid() && !EditFormat.isEmpty() && IsNumericType(m_def.DataType))
        return formatted(EditFormat);
    return AsString();
}

void TField::SetText(const QString &text)
{
    if (OnSetText) {
        OnSetText(*this, text);
        return;
    }
    if (text.isEmpty() && !IsTextType(m_def.DataType)) {
        Clear();
        return;
    }
    switch (m_def.DataType) {
    case TFieldType::Date:
    case TFieldType::DateTime: {
        const QDateTime value = ProgramTextToDateTime(text);
        if (!value.isValid())
            throw EConvertError(u"«%1» не является датой"_s.arg(text));
        SetValue(value);
        return;
    }
    case TFieldType::Time: {
        const QTime value = QTime::fromString(text.trimmed(), ProgramFormat().TimeFormat);
        if (!value.isValid())
            throw EConvertError(u"«%1» не является временем"_s.arg(text));
        SetValue(value);
        return;
    }
    default:
        SetValue(text);
    }
}

} // namespace tarn
