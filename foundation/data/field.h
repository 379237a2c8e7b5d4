#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace tarn {

class TBcd;
class TDataSet;

// The data type of a field, as the program's forms and helpers ask for it.
enum class TFieldType {
    Unknown,
    String,     // variable-length text with a size
    FixedChar,  // blank-padded text with a size
    Memo,       // text without a size
    Smallint,
    Integer,
    Largeint,
    AutoInc,    // an integer key the database gives
    Float,
    BCD,        // exact decimal (numeric(p, s)); values are exact decimal texts with "."
    Boolean,
    Date,
    Time,
    DateTime,
    Blob,
};

bool IsTextType(TFieldType type);
bool IsIntegerType(TFieldType type);
// Integer, floating and exact numeric types.
bool IsNumericType(TFieldType type);
bool IsDateTimeType(TFieldType type);

// Which statements a field takes part in when the dataset's changes are written back.
struct TProviderFlags
{
    bool InUpdate = true; // written by INSERT and UPDATE
    bool InWhere = false; // compared in the WHERE clause of UPDATE and DELETE
    bool InKey = false;   // part of the row's key
};

// Shape of a field before it exists: what a dataset learns from its source.
struct TFieldDef
{
    QString Name;
    TFieldType DataType = TFieldType::Unknown;
    int Size = 0;      // characters of a text field; 0 when unlimited
    int Precision = 0; // digits of a BCD field
    int Scale = 0;     // decimals of a BCD field
    bool Required = false;
    // "table.column" the field was read from; empty for an expression.
    QString Origin;
    bool InKey = false;
};

// One column of a dataset. Owned by its dataset; values live in the dataset's current row, so
// a field answers for whatever row the cursor is on. GUI thread or the dataset's own thread.
class TField final
{
public:
    TField(TDataSet &dataSet, TFieldDef def, int index);
    Q_DISABLE_COPY_MOVE(TField)

    TDataSet &DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_def.Name; }
    TFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    int Precision() const { return m_def.Precision; }
    int Scale() const { return m_def.Scale; }
    int Index() const { return m_index; }
    const TFieldDef &Def() const { return m_def; }

    // The value of the current row converted to the field's type; null as an invalid QVariant.
    QVariant Value() const;
    // Writes the value into the current row; the dataset must be in edit or insert state.
    void SetValue(const QVariant &value);
    // The same, a value made for the call moved in rather than copied.
    void SetValue(QVariant &&value);
    // The value the row had when it was read (or last written back); null for a new row.
    QVariant OldValue() const;
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    // The value as an exact decimal, whatever the field's type (a Float's 15 digits); the null
    // decimal for null. Throws EConvertError for a text that is no number.
    TBcd AsBcd() const;
    // Sets the exact value (the null decimal sets null); a BCD field keeps every digit.
    void SetAsBcd(const TBcd &value);
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    void SetAsString(const QString &value) { SetValue(value); }

    // The text shown in a grid: OnGetText, else the display format, else the plain text.
    QString DisplayText() const;
    // The text offered for editing: OnGetText, else the edit format, else the plain text.
    QString Text() const;
    // Sets the value from a typed text: OnSetText when set, else a conversion to the type
    // (throws EConvertError for a text that does not convert).
    void SetText(const QString &text);

    // Presentation and behaviour, kept across closing and reopening the dataset.
    int Tag = 0;
    QString DisplayLabel;
    // ",0.00;; " style patterns: sections for positive;negative;zero, "," groups thousands,
    // "0" a required digit, "#" an optional one. Empty: the plain text.
    QString DisplayFormat;
    QString EditFormat;
    int DisplayWidth = 0;
    bool Visible = true;
    bool ReadOnly = false;
    bool Required = false;
    // Characters a data-aware control accepts; empty: any.
    QString ValidChars;
    TProviderFlags ProviderFlags;
    QString Origin;

    // Hooks, as the form sets them. Text hooks get the field and whether the text is for display.
    std::function<QString(const TField &field, bool displayText)> OnGetText;
    std::function<void(TField &field, const QString &text)> OnSetText;
    // After a value was set.
    std::function<void(TField &field)> OnChange;
    // Before a value is set; throw to refuse it.
    std::function<void(TField &field, const QVariant &value)> OnValidate;

private:
    friend class TDataSet;
    QString formatted(const QString &pattern) const;
    void setDef(const TFieldDef &def) { m_def = def; }

    TDataSet &m_dataSet;
    TFieldDef m_def;
    int m_index;
};

// Formats a number with a display pattern (see TField::DisplayFormat) in the program's format.
QString FormatFloatPattern(const QString &pattern, double value);
// The same for an exact decimal: every digit kept, halves rounded away from zero.
QString FormatBcdPattern(const QString &pattern, const TBcd &value);

// A local wall time as a date-time, the zone's offset asked once per day and hour: building one
// in the local zone asks the C library every time, which dominates a run over thousands of rows.
// The value compares, prints and binds as the local wall time it is.
QDateTime LocalWallTime(QDate date, QTime time);
// A date text as the file database stores it, "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" (or "T"
// between), in UTF-8, as the local wall time NormalizeFieldValue makes of it; an invalid
// date-time for any other text (which the general conversion then reads).
QDateTime StoredDateTimeFromUtf8(QByteArrayView text);

// Converts a value read from the database, or set by code, to the field type's canonical form:
// texts QString, integers qint64, Float double, BCD the exact decimal's text with "." (a TBcd
// in a QVariant is taken too), Boolean bool, Date
// and DateTime QDateTime (a Date at midnight), Time QTime, Blob QByteArray. Null stays an
// invalid QVariant. Throws EConvertError for a value that does not convert.
QVariant NormalizeFieldValue(TFieldType type, const QVariant &value);
// NormalizeFieldValue in place, for a dataset storing what it reads: a value already of the
// type's canonical kind (a text for a text field, an integer for an integer field...) is only
// checked for null, without a copy.
void NormalizeFieldValueInPlace(TFieldType type, QVariant &value);
// Whether NormalizeFieldValue gives value back as it is (of the same kind and equal), answered
// without converting or copying it: a writer leaves such a value, and the list holding it,
// untouched.
bool InFieldForm(TFieldType type, const QVariant &value);
// Whether text is a decimal as TBcd writes it ("-12.50", "0.5", "7"): no blanks, sign "+",
// leading zeros, "-0" or lone point.
bool IsCanonicalDecimalText(QStringView text);

} // namespace tarn
