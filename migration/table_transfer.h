#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarn {

// How a column's values are carried and compared.
enum class TValueKind { Integer, Decimal, Double, Timestamp, Date, Bytes, Text, FixedText, Boolean };

struct TTargetColumn
{
    QString name;         // as the server names it (lower case)
    QString sourceName;   // as the file database names it; empty: the source lacks it
    TValueKind kind = TValueKind::Text;
    int maxLength = 0;    // characters of varchar(n)/char(n); 0 unlimited
    int scale = 0;        // of numeric(p, s)
};

struct TTargetTable
{
    QString name;
    QString sourceName;          // the file database's table of the same name (any case)
    QList<TTargetColumn> columns;
    QList<int> keyColumns;       // indexes into columns; empty: no primary key
};

// The base tables of the target's workstation schema (WorkstationSchema) in name order with their
// columns and primary keys, as the server's catalog gives them.
QList<TTargetTable> ReadTargetTables(const QSqlDatabase &target);

// The columns of a file database's table as it names them.
QStringList SourceColumns(const QSqlDatabase &source, const QString &table);

// A value in the one form both sides are compared in: exact decimal text without insignificant
// zeros, "yyyy-MM-dd HH:mm:ss", blob bytes as hex, text exactly (char(n) without its padding);
// nullopt for null, so null and '' differ.
using TCanonical = std::optional<QString>;
TCanonical CanonicalSourceValue(const QVariant &value, const TTargetColumn &column);
TCanonical CanonicalTargetValue(const QVariant &text, const TTargetColumn &column);
// Normalised decimal text ("0012.500" -> "12.5", "-0.00" -> "0"); empty when text is no number.
QString CanonicalDecimal(const QString &text);

// How a text of the file database is read. The workstation writes UTF-8; bytes that are not
// UTF-8 come from outside tools and old files in its old code page, Windows-1251. A text is
// unreadable when it holds a zero byte (no text on the server can) or, not being UTF-8, a byte
// that code page has no character for (0x98); badByte is then that byte's position.
enum class TSourceTextReading { Utf8, Win1251, Unreadable };
struct TSourceText
{
    TSourceTextReading reading = TSourceTextReading::Utf8;
    qsizetype badByte = -1;
};
TSourceText ReadSourceText(QByteArrayView bytes, QString &text);
// An unreadable text as messages show it, so that a person finds its row: its bytes as the
// literal both databases take (x'C1E098E0') and, in «», the letters around the unreadable bytes,
// each of those written \xNN («Ба\x98а»).
QString UnreadableTextCaption(QByteArrayView bytes);
// A text of the file as the copy reads it, from what the driver gives for "cast(<column> as
// blob)" (the driver's own reading of a text replaces bytes that are not UTF-8); empty for null.
QString SourceTextOf(const QVariant &bytes);
// Whether bytes go to the server as they are: UTF-8 without a zero byte.
bool IsServerUtf8(QByteArrayView bytes);

// The text of a run stopped at the user's request.
QString MigrationCancelledText();
// Throws Exception(MigrationCancelledText()) when the thread running the move was asked to stop
// (QThread::requestInterruption): the copy and the verification ask between rows, the run
// between its steps, so the run's transaction is rolled back and the target left as it was.
void ThrowIfMigrationCancelled();

// Copies every row of table from source into target by COPY FROM STDIN, the target's columns
// that the source has. A text read as Windows-1251 is told to note (table, column and key); a
// text longer than its column or unreadable stops the copy with Exception naming table, column
// and key. Returns the rows copied.
qint64 CopyTableRows(const QSqlDatabase &source, const QSqlDatabase &target,
                     const TTargetTable &table,
                     const std::function<void(const QString &text)> &note);

// Compares table row for row in both directions: both sides read in key order (all columns
// without a key), the target through a cursor fetched in batches. Each side is ordered by the
// values as they are compared: a text of the file decoded as the copy decodes it, a date in its
// canonical form, then by their UTF-8 bytes; numbers by value. Both sorts are the databases' own,
// so memory stays bounded whatever the table's size. Throws Exception naming the
// table, the key and the column of the first difference (a row missing on either side, a value
// that differs). Returns the rows compared.
qint64 VerifyTableRows(const QSqlDatabase &source, const QSqlDatabase &target,
                       const TTargetTable &table);

} // namespace tarn
