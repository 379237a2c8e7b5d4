#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <utility>

namespace tarn {

class TDataSet;
class TField;

// Remembers, while it lives, which field of a dataset a column name gives: a register writes
// some eighty columns of each of thousands of rows, and a dataset finds a field by comparing
// names. The datasets looked up must stay open while it lives, or be forgotten when they close.
// One at a time on a thread (the innermost is used).
class TFieldLookup final
{
public:
    TFieldLookup();
    ~TFieldLookup();
    Q_DISABLE_COPY_MOVE(TFieldLookup)

    // The field of the dataset (null for a column it does not have): from the thread's lookup
    // when one lives, else asked of the dataset.
    static const TField *Find(const TDataSet &row, const QString &fieldName);
    // Drops what the thread's lookup knows of a dataset about to close.
    static void Forget(const TDataSet &row);

private:
    QHash<const TDataSet *, QHash<QString, const TField *>> m_fields;
    TFieldLookup *m_outer;
};

// Pieces of the owner register's text. Every value is written escaped and without characters
// below code 32, whatever column it comes from: a stored code holding "&" or "<" must not make
// a file that no one can read after it was signed and sent.

// "<name>value</name>"; value is already XML text. Empty for an empty value: an element
// without data is never written.
QString XMLTag(const QString &name, const QString &value);
// name/date or name holding "yyyy-mm-dd"; empty for a null date.
QString XMLDateTag(const QString &name, bool withDateChild, const QDateTime &value);
// The column's text (null and a missing column: empty), cleaned and escaped.
QString FieldXMLText(const TDataSet &row, const QString &fieldName);
// The column's text as stored, for values handed on unchanged (no cleaning beyond escaping).
QString FieldText(const TDataSet &row, const QString &fieldName);
// The column's exact number with "." as its decimal mark and no trailing zeros; empty for null,
// a missing column or a text that is no number.
QString FieldNumberText(const TDataSet &row, const QString &fieldName);
QDateTime FieldDate(const TDataSet &row, const QString &fieldName);
// Any text cleaned and escaped as FieldXMLText does.
QString CleanValue(const QString &text);

// The register's text: appended as Windows-1251 bytes, nothing added; a character the code
// page lacks is written as a character reference, so that it reads back as it was. Kept in
// memory: the elements without data are removed from the whole text, which is then written
// once (a file written, read back and written again costs two files' worth of disk work).
class TReestrOfShareholderWriter final
{
public:
    void Write(const QString &text);
    // The text written so far; the writer starts empty again.
    QByteArray TakeText() { return std::exchange(m_text, {}); }

private:
    QByteArray m_text;
};

} // namespace tarn
