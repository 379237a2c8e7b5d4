/*
 * Copies a table's rows from the SQLite file into PostgreSQL, then proves the copy by walking both
 * sides in the same order and comparing them value by value. ReadTargetTables describes the
 * server's tables; a column takes part once its sourceName is filled, and carriedColumns fixes the
 * column order that both select lists and the copy share. CopyTableRows streams raw values where
 * it can, while VerifyTableRows turns both sides into canonical text. The comparison holds only
 * while the sort order asked of each database agrees with compareCanonical, so those three change
 * together.
 */
#include "table_transfer.h"

#include "pg_session.h"

#include <foundation/db/statement.h>
#include <foundation/dm/sqlite_handle.h>
#include <foundation/text/number_words.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QByteArray>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Takes the names format_type gives without a modifier. "character varying" is not "character" and
// falls through to Text, as does a type not listed here; only the padded char(n) becomes
// FixedText.
static TValueKind kindOfServerType(const QString &dataType)
{
    if (dataType == u"integer" || dataType == u"smallint" || dataType == u"bigint")
        return TValueKind::Integer;
    if (dataType == u"numeric")
        return TValueKind::Decimal;
    if (dataType == u"double precision" || dataType == u"real")
        return TValueKind::Double;
    if (dataType.startsWith(u"timestamp"))
        return TValueKind::Timestamp;
    if (dataType == u"date")
        return TValueKind::Date;
    if (dataType == u"bytea")
        return TValueKind::Bytes;
    if (dataType == u"character")
        return TValueKind::FixedText;
    if (dataType == u"boolean")
        return TValueKind::Boolean;
    return TValueKind::Text;
}

// Two catalog queries fill the list: the first makes the tables with their columns, the second
// adds the key columns to tables already found. sourceName is left unset here, so a table fresh
// from this function has no carried columns.
QList<TTargetTable> ReadTargetTables(const QSqlDatabase &target)
{
    QList<TTargetTable> tables;
    // Holds positions in tables, not pointers, because appending to the list may move its
    // elements.
    QHash<QString, qsizetype> byName;
    QSqlQuery query(target);
    // From the catalog itself: information_schema.columns answers the same in a tenth of a
    // second per hundred tables. The type's name as information_schema gives it ("character
    // varying", "numeric"...), varchar(n)/char(n)'s n, numeric(p, s)'s s.
    RunStatement(query,
                 u"select c.relname, a.attname, format_type(a.atttypid, null), "
                 "case when a.atttypid in ('varchar'::regtype, 'bpchar'::regtype) "
                 "and a.atttypmod > 4 then a.atttypmod - 4 else 0 end, "
                 "case when a.atttypid = 'numeric'::regtype and a.atttypmod > 4 "
                 "then (a.atttypmod - 4) & 65535 else 0 end "
                 "from pg_class c join pg_attribute a on a.attrelid = c.oid "
                 "and a.attnum > 0 and not a.attisdropped "
                 "where c.relnamespace = (select oid from pg_namespace where nspname = :s) "
                 "and c.relkind in ('r', 'p') order by c.relname, a.attnum"_s,
                 {{u"s"_s, WorkstationSchema()}});
    // The query takes the server's type modifiers apart: varchar(20) is stored as 24 and gives
    // maxLength 20; numeric(10, 2) is stored as 655366, and (655366 - 4) & 65535 gives scale 2. A
    // 0 in maxLength means no width limit.
    while (query.next()) {
        const QString tableName = query.value(0).toString();
        auto found = byName.constFind(tableName);
        if (found == byName.constEnd()) {
            found = byName.insert(tableName, tables.size());
            tables.append(TTargetTable{tableName, {}, {}, {}});
        }
        TTargetColumn column;
        column.name = query.value(1).toString();
        column.kind = kindOfServerType(query.value(2).toString());
        column.maxLength = query.value(3).toInt();
        column.scale = query.value(4).toInt();
        tables[*found].columns.append(column);
    }
    // Primary key columns in key order.
    RunStatement(query,
                 u"select t.relname, a.attname from pg_index i "
                 "join pg_class t on t.oid = i.indrelid "
                 "join lateral unnest(i.indkey::int2[]) with ordinality k(attnum, pos) on true "
                 "join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum "
                 "where i.indisprimary and t.relnamespace = "
                 "(select oid from pg_namespace where nspname = :s) "
                 "order by t.relname, k.pos"_s,
                 {{u"s"_s, WorkstationSchema()}});
    while (query.next()) {
        const auto found = byName.constFind(query.value(0).toString());
        if (found == byName.constEnd())
            continue;
        TTargetTable &table = tables[*found];
        const QString column = query.value(1).toString();
        // keyColumns holds indexes into columns, in the order of the key and not of the table: a
        // key (b, a) on columns a, b becomes 1, 0.
        for (int i = 0; i < table.columns.size(); ++i) {
            if (table.columns.at(i).name == column)
                table.keyColumns.append(i);
        }
    }
    return tables;
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
static QString sqliteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

QStringList SourceColumns(const QSqlDatabase &source, const QString &table)
{
    QStringList columns;
    const QSqlRecord record = source.record(table);
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i));
    return columns;
}

// Reduces a decimal to one spelling so that equal numbers compare equal as text: "-007,50" becomes
// "-7.5", ".5" becomes "0.5" and "-0.00" becomes "0". The result is empty when the text is no
// plain decimal (no digits, an exponent, a second point); callers then keep the original text.
QString CanonicalDecimal(const QString &text)
{
    QString s = text.trimmed();
    s.replace(u',', u'.');
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s.remove(0, 1);
    }
    const qsizetype point = s.indexOf(u'.');
    QString whole = point < 0 ? s : s.left(point);
    QString fraction = point < 0 ? QString() : s.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return {};
    const QString allDigits = whole + fraction;
    // A second point ends up in fraction and fails here. isDigit also accepts the digits of other
    // scripts, hence the upper bound at '9'.
    for (const QChar c : allDigits) {
        if (!c.isDigit() || c.unicode() > u'9')
            return {};
    }
    // compareCanonical relies on this: without leading zeros the longer whole part is the larger
    // number.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = u"0"_s;
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString result = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    // Zero loses its sign, or "-0" and "0" would be reported as different.
    if (negative && result != u"0")
        result.prepend(u'-');
    return result;
}

// Brings a timestamp to the 19 characters of "YYYY-MM-DD HH:MM:SS" that the server's to_char
// yields in VerifyTableRows. "2024-01-02T03:04:05.678" loses its fraction, "2024-01-02" gains "
// 00:00:00" and "2024-01-02 03:04" gains ":00". A text of another shape passes through, so a
// difference in it still shows.
static QString canonicalTimestamp(QString text, bool dateOnly)
{
    text = text.trimmed();
    text.replace(u'T', u' ');
    if (dateOnly)
        return text.left(10);
    const qsizetype fraction = text.indexOf(u'.', 19);
    if (fraction == 19)
        text.truncate(19);
    if (text.size() == 10)
        text += u" 00:00:00"_s;
    else if (text.size() == 16)
        text += u":00"_s;
    return text;
}

static QString canonicalDouble(double value)
{
    // Seventeen significant digits tell any two different finite doubles apart, so rounding in the
    // text cannot hide a difference: 0.1 gives "0.10000000000000001" from either side.
    return QString::number(value, 'g', 17);
}

// The server pads char(n) to its width, so trailing spaces there say nothing about the value. Only
// the plain space is cut, not tabs or line ends.
static QString rightTrimmed(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// Gives the file's value in the form CanonicalTargetValue gives the server's; a change to one kind
// here needs the matching change there and in the select list of VerifyTableRows. A text that does
// not parse as its numeric kind is returned unchanged, so that the comparison can show it.
TCanonical CanonicalSourceValue(const QVariant &value, const TTargetColumn &column)
{
    if (value.isNull())
        return std::nullopt;
    const bool isText = value.typeId() == QMetaType::QString;
    switch (column.kind) {
    case TValueKind::Integer: {
        bool ok = false;
        const qlonglong number = isText ? value.toString().trimmed().toLongLong(&ok)
                                        : value.toLongLong(&ok);
        // The text " 042 " and the stored number 42 both give "42".
        return ok ? QString::number(number) : value.toString();
    }
    case TValueKind::Decimal: {
        // A binary floating value is first rounded to the column's scale, as a numeric column
        // would hold it: 12.5 at scale 2 gives "12.50", which CanonicalDecimal then shortens to
        // "12.5".
        const QString text = isText ? value.toString()
                                    : QString::number(value.toDouble(), 'f', column.scale);
        const QString canonical = CanonicalDecimal(text);
        return canonical.isEmpty() ? text : canonical;
    }
    case TValueKind::Double:
        return canonicalDouble(value.toDouble());
    case TValueKind::Timestamp:
        return canonicalTimestamp(value.toString(), false);
    case TValueKind::Date:
        return canonicalTimestamp(value.toString(), true);
    case TValueKind::Bytes: {
        const QByteArray bytes = value.typeId() == QMetaType::QByteArray
                                     ? value.toByteArray()
                                     : value.toString().toUtf8();
        // Lower-case hex, the same text that encode(..., 'hex') gives on the server.
        return QString::fromLatin1(bytes.toHex());
    }
    case TValueKind::FixedText:
        return rightTrimmed(value.toString());
    case TValueKind::Boolean:
        return value.toBool() ? u"true"_s : u"false"_s;
    case TValueKind::Text:
        break;
    }
    return value.toString();
}

// Expects the texts that VerifyTableRows selects. Dates, blobs, booleans and integers already come
// in canonical form from to_char, encode or ::text, so they fall to the default; the kinds listed
// still have several spellings or padding.
TCanonical CanonicalTargetValue(const QVariant &text, const TTargetColumn &column)
{
    if (text.isNull())
        return std::nullopt;
    const QString value = text.toString();
    switch (column.kind) {
    case TValueKind::Decimal: {
        const QString canonical = CanonicalDecimal(value);
        return canonical.isEmpty() ? value : canonical;
    }
    case TValueKind::Double:
        return canonicalDouble(value.toDouble());
    case TValueKind::Timestamp:
        return canonicalTimestamp(value, false);
    case TValueKind::FixedText:
        return rightTrimmed(value);
    default:
        break;
    }
    return value;
}

// The columns both sides have, as indexes into table.columns.
static QList<int> carriedColumns(const TTargetTable &table)
{
    // A position n in a selected row therefore means column carried.at(n), not column n: when the
    // file lacks the second of three columns, carried is 0, 2 and row position 1 holds column 2.
    QList<int> carried;
    for (int i = 0; i < table.columns.size(); ++i) {
        if (!table.columns.at(i).sourceName.isEmpty())
            carried.append(i);
    }
    return carried;
}

// valueOf is asked by index into table.columns, not by position in a row; each caller makes that
// conversion with carried.indexOf. A two-column key reads "doc_id=7, line=3", with a null shown as
// the bare word.
static QString keyText(const TTargetTable &table, const QList<int> &keyColumns,
                       const std::function<TCanonical(int)> &valueOf)
{
    QStringList parts;
    for (const int column : keyColumns) {
        const TCanonical value = valueOf(column);
        parts.append(table.columns.at(column).name + u'=' + value.value_or(u"null"_s));
    }
    return parts.join(u", "_s);
}

// What identifies a row in messages and orders the comparison: the primary key, or every column
// the two sides share when there is none.
static QList<int> orderColumns(const TTargetTable &table)
{
    bool keyCarried = !table.keyColumns.isEmpty();
    // One key column missing from the file rules out the whole key. The result thus stays within
    // the carried columns, which callers need: carried.indexOf would give -1 for another column.
    for (const int column : table.keyColumns)
        keyCarried = keyCarried && !table.columns.at(column).sourceName.isEmpty();
    return keyCarried ? table.keyColumns : carriedColumns(table);
}

bool IsServerUtf8(QByteArrayView bytes)
{
    // A zero byte is valid UTF-8, but PostgreSQL's text types cannot hold it.
    return bytes.isValidUtf8() && !bytes.contains('\0');
}

// Tries UTF-8 first, because nearly any byte string would pass as Windows-1251. The bytes CF F0
// are not valid UTF-8 and read as "Пр". With a zero byte or, failing UTF-8, a 0x98, the result is
// Unreadable with the position of the earliest such byte, and text still gets a lossy UTF-8
// reading.
TSourceText ReadSourceText(QByteArrayView bytes, QString &text)
{
    const qsizetype zero = bytes.indexOf('\0');
    if (zero < 0 && bytes.isValidUtf8()) {
        text = QString::fromUtf8(bytes);
        return {TSourceTextReading::Utf8};
    }
    // 0x98 is the one byte of Windows-1251 without a character.
    const qsizetype unassigned = bytes.indexOf('\x98');
    if (zero >= 0 || unassigned >= 0) {
        text = QString::fromUtf8(bytes);
        return {TSourceTextReading::Unreadable,
                zero < 0 ? unassigned : (unassigned < 0 ? zero : std::min(zero, unassigned))};
    }
    text = FromWin1251(bytes.toByteArray());
    return {TSourceTextReading::Win1251};
}

QString UnreadableTextCaption(QByteArrayView bytes)
{
    // The bytes between the unreadable ones: UTF-8 when all of them are, else Windows-1251,
    // where 0x98 alone has no character.
    QByteArray withoutZeros = bytes.toByteArray();
    withoutZeros.replace('\0', QByteArray());
    const bool utf8 = withoutZeros.isValidUtf8();
    const auto unreadable = [utf8](char c) { return c == '\0' || (!utf8 && c == '\x98'); };
    QString letters;
    qsizetype start = 0;
    // Runs one step past the end so that the piece after the last unreadable byte is added too.
    // The bytes 41 00 42 become x'410042' («A\x00B»).
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && !unreadable(bytes.at(i)))
            continue;
        const QByteArray piece = bytes.sliced(start, i - start).toByteArray();
        letters += utf8 ? QString::fromUtf8(piece) : FromWin1251(piece);
        if (i < bytes.size())
            letters += u"\\x"_s +
                       QString::number(uchar(bytes.at(i)), 16).rightJustified(2, u'0').toUpper();
        start = i + 1;
    }
    // Both values go into one arg call, so a "%2" inside the text itself is not taken for a place
    // to fill.
    return u"x'%1' («%2»)"_s.arg(QString::fromLatin1(bytes.toByteArray().toHex().toUpper()),
                                 letters);
}

// Drops the verdict of ReadSourceText: an unreadable value comes back with replacement characters,
// and a caller who must tell it apart has to call ReadSourceText itself.
QString SourceTextOf(const QVariant &bytes)
{
    QString text;
    ReadSourceText(bytes.toByteArray(), text);
    return text;
}

QString MigrationCancelledText()
{
    return u"Перенос данных прерван пользователем"_s;
}

// Cancelling is cooperative: the flag is seen only where this is called, on the thread that does
// the work. The copy and the comparison call it before their first row and then once per 1024
// rows, so a cancel takes effect between rows.
void ThrowIfMigrationCancelled()
{
    if (QThread::currentThread()->isInterruptionRequested())
        throw Exception(MigrationCancelledText());
}

namespace {

// One value of the file's C library, whether a statement's column or a function's argument:
// what its storage class holds, read only as far as that class needs.
struct TSqliteCell
{
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView bytes; // TEXT in UTF-8 or BLOB; valid as long as the value it was read from
};

TSqliteCell sqliteCell(sqlite3_value *value)
{
    TSqliteCell cell;
    // The type is asked before the value, because reading a value as another type may convert it
    // in place, after which SQLite no longer vouches for its type.
    cell.type = sqlite3_value_type(value);
    switch (cell.type) {
    case SQLITE_INTEGER:
        cell.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        cell.real = sqlite3_value_double(value);
        break;
    case SQLITE_BLOB:
        cell.bytes = {static_cast<const char *>(sqlite3_value_blob(value)),
                      sqlite3_value_bytes(value)};
        break;
    case SQLITE_TEXT:
        // The order inside the braces matters and the language guarantees it, left to right: the
        // text is fetched first, which settles its encoding, and only then is its length in bytes
        // asked.
        cell.bytes = {reinterpret_cast<const char *>(sqlite3_value_text(value)),
                      sqlite3_value_bytes(value)};
        break;
    default:
        break;
    }
    return cell;
}

// The value as Qt's SQLite driver gives it.
QVariant cellValue(const TSqliteCell &cell)
{
    switch (cell.type) {
    case SQLITE_INTEGER:
        return qlonglong(cell.integer);
    case SQLITE_FLOAT:
        return cell.real;
    case SQLITE_BLOB:
        return cell.bytes.toByteArray();
    case SQLITE_NULL:
        // A null that still carries the string type; isNull() is true for it, which is how
        // CanonicalSourceValue recognises a null.
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QString::fromUtf8(cell.bytes);
    }
}

// The value for a column of kind: a text (or a blob) in a text column read as ReadSourceText
// reads it, anything else as the driver gives it.
QVariant cellValueFor(const TSqliteCell &cell, TValueKind kind)
{
    if ((kind == TValueKind::Text || kind == TValueKind::FixedText) &&
        (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB)) {
        QString text;
        // An unreadable text falls through to the plain reading below instead of throwing, since
        // this also runs inside the SQL function and while an error message is being built.
        // Stopping at such a text is the task of copyUnusualText.
        if (ReadSourceText(cell.bytes, text).reading != TSourceTextReading::Unreadable)
            return text;
    }
    return cellValue(cell);
}

// A prepared statement of the file database's C library, finalized with the object.
class TSqliteRows final
{
public:
    TSqliteRows(const QSqlDatabase &db, const QString &sql)
        : m_db(SqliteHandle(db))
    {
        const QByteArray text = sql.toUtf8();
        // On an error SQLite sets the statement to null, so nothing is left to finalize when the
        // constructor throws and the destructor does not run.
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_statement, nullptr) !=
            SQLITE_OK)
            throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)), sql);
    }
    ~TSqliteRows() { sqlite3_finalize(m_statement); }
    Q_DISABLE_COPY_MOVE(TSqliteRows)

    bool Next()
    {
        // Stepping ends the life of the views that Utf8 and Blob gave for the previous row; what
        // is needed longer must be copied first.
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)),
                                 QString::fromUtf8(sqlite3_sql(m_statement)));
        return false;
    }
    int Type(int column) const { return sqlite3_column_type(m_statement, column); }
    // The value as TEXT in UTF-8 (SQLite's own text of a number); valid until the next call.
    QByteArrayView Utf8(int column) const
    {
        // The pointer is fetched before the length: the call may convert the value to text, and
        // the byte count asked afterwards is the converted one's.
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return {data, sqlite3_column_bytes(m_statement, column)};
    }
    QByteArrayView Blob(int column) const
    {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return {data, sqlite3_column_bytes(m_statement, column)};
    }
    // The value as Qt's SQLite driver gives it.
    QVariant Value(int column) const { return cellValue(cell(column)); }
    // See cellValueFor.
    QVariant ValueFor(int column, TValueKind kind) const
    {
        return cellValueFor(cell(column), kind);
    }

private:
    TSqliteCell cell(int column) const
    {
        TSqliteCell cell;
        cell.type = Type(column);
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.integer = sqlite3_column_int64(m_statement, column);
            break;
        case SQLITE_FLOAT:
            cell.real = sqlite3_column_double(m_statement, column);
            break;
        case SQLITE_BLOB:
            cell.bytes = Blob(column);
            break;
        case SQLITE_TEXT:
            cell.bytes = Utf8(column);
            break;
        default:
            break;
        }
        return cell;
    }

    // Borrowed from the QSqlDatabase and not closed here, so that connection has to stay open as
    // long as this object lives.
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// The row's key as messages name it ("doc_id=900001"); a text no code page reads as
// UnreadableTextCaption gives it, so that its row can be found.
QString sourceKey(const TTargetTable &table, const QList<int> &keys, const QList<int> &carried,
                  const TSqliteRows &rows)
{
    return keyText(table, keys, [&](int c) -> TCanonical {
        const TTargetColumn &column = table.columns.at(c);
        // keys counts the table's columns while rows counts the selected ones; indexOf leads from
        // the first to the second.
        const int n = int(carried.indexOf(c));
        const int type = rows.Type(n);
        if ((column.kind == TValueKind::Text || column.kind == TValueKind::FixedText) &&
            (type == SQLITE_TEXT || type == SQLITE_BLOB)) {
            const QByteArrayView bytes = type == SQLITE_TEXT ? rows.Utf8(n) : rows.Blob(n);
            QString text;
            if (ReadSourceText(bytes, text).reading == TSourceTextReading::Unreadable)
                return UnreadableTextCaption(bytes);
        }
        return CanonicalSourceValue(rows.ValueFor(n, column.kind), column);
    });
}

// Stops the copy at a text longer than its column (the file database does not enforce widths,
// the server does), naming the table, the column and the row's key.
void checkTextWidth(const TTargetTable &table, const TTargetColumn &column,
                    qsizetype length, const QList<int> &keys, const QList<int> &carried,
                    const TSqliteRows &rows)
{
    // A maxLength of 0 means the column has no limit. The callers pass length in UTF-16 units, not
    // bytes.
    if (column.maxLength <= 0 || length <= column.maxLength)
        return;
    throw Exception(u"Текст длиннее поля: таблица %1, поле %2, ключ %3 (%4 символ%5 при ширине "
                    "поля %6)"_s.arg(table.name, column.name, sourceKey(table, keys, carried, rows))
                        .arg(length)
                        .arg(RusPluralSuffix(length))
                        .arg(column.maxLength));
}

// A text that is not UTF-8 as the server can hold it: read as Windows-1251 and noted, or the
// copy stops naming it.
void copyUnusualText(QByteArrayView bytes, const TTargetTable &table, const TTargetColumn &column,
                     const QList<int> &keys, const QList<int> &carried, const TSqliteRows &rows,
                     TPgCopyIn &copy, const std::function<void(const QString &)> &note)
{
    QString text;
    const TSourceText read = ReadSourceText(bytes, text);
    // Here the copy ends rather than store replacement characters. The message counts the position
    // from one: badByte 4 is shown as 5.
    if (read.reading == TSourceTextReading::Unreadable)
        throw Exception(u"Текст не читается ни в кодировке UTF-8, ни в Windows-1251: таблица %1, "
                        "поле %2, ключ %3 (байт 0x%4 в позиции %5)"_s
                            .arg(table.name, column.name, sourceKey(table, keys, carried, rows),
                                 QString::number(uchar(bytes.at(read.badByte)), 16)
                                     .rightJustified(2, u'0')
                                     .toUpper())
                            .arg(read.badByte + 1));
    // The width is checked before the note, so a text that stops the copy is not first reported as
    // converted.
    checkTextWidth(table, column, text.size(), keys, carried, rows);
    if (note && read.reading == TSourceTextReading::Win1251)
        note(u"Текст не в кодировке UTF-8 прочитан как Windows-1251: таблица %1, поле %2, ключ %3"_s
                 .arg(table.name, column.name, sourceKey(table, keys, carried, rows)));
    copy.AppendText(text);
}

// Narrows the view without copying; the result still points into SQLite's buffer and lives no
// longer than the text passed in.
QByteArrayView trimmedUtf8(QByteArrayView text)
{
    while (!text.isEmpty() && QChar::isSpace(uchar(text.front())))
        text = text.sliced(1);
    while (!text.isEmpty() && QChar::isSpace(uchar(text.back())))
        text.chop(1);
    return text;
}

} // namespace

// Streams the table through one COPY and returns the number of rows sent; with no shared column
// nothing is sent and the result is 0. An exception in the loop skips Finish. Needs sourceName set
// on the table and on the columns to carry.
qint64 CopyTableRows(const QSqlDatabase &source, const QSqlDatabase &target,
                     const TTargetTable &table, const std::function<void(const QString &)> &note)
{
    const QList<int> carried = carriedColumns(table);
    if (carried.isEmpty())
        return 0;
    QStringList sourceColumns;
    QStringList targetColumns;
    for (const int i : carried) {
        // File names are quoted here because they are pasted into the select; the server's names
        // go to TPgCopyIn as they are.
        sourceColumns.append(sqliteIdentifier(table.columns.at(i).sourceName));
        targetColumns.append(table.columns.at(i).name);
    }
    // The file's rows through its C library: each value goes from the file's UTF-8 into the
    // copy without a QVariant and two conversions of its text (the driver reads texts as UTF-16).
    TSqliteRows rows(source, u"select %1 from %2"_s.arg(sourceColumns.join(u", "_s),
                                                        sqliteIdentifier(table.sourceName)));
    // Serves only to name a row in messages; the copy itself takes the rows in whatever order the
    // file gives them.
    const QList<int> keys = orderColumns(table);
    TPgCopyIn copy(target, table.name, targetColumns);
    qint64 count = 0;
    while (rows.Next()) {
        if (count % 1024 == 0)
            ThrowIfMigrationCancelled();
        // Exactly one Append call per carried column must happen here, in the order of
        // targetColumns; a branch that added none or two would shift the later values of the row
        // into wrong columns.
        for (int n = 0; n < carried.size(); ++n) {
            const TTargetColumn &column = table.columns.at(carried.at(n));
            const int type = rows.Type(n);
            if (type == SQLITE_NULL) {
                copy.AppendNull();
                continue;
            }
            switch (column.kind) {
            // fromRawData wraps SQLite's buffer without copying it, which is enough for the length
            // of the AppendBytes call.
            case TValueKind::Bytes:
                // A text kept in a blob column goes as its UTF-8 bytes.
                copy.AppendBytes(QByteArray::fromRawData(rows.Blob(n).data(), rows.Blob(n).size()));
                break;
            case TValueKind::Integer:
                // A stored integer is sent as SQLite's own digits. Text or a floating value in an
                // integer column goes on to the canonical form below, so " 42 " is sent as "42".
                if (type == SQLITE_INTEGER) {
                    const QByteArrayView digits = rows.Utf8(n);
                    copy.AppendUtf8(digits.data(), digits.size());
                    break;
                }
                [[fallthrough]];
            case TValueKind::Decimal:
            case TValueKind::Double:
            case TValueKind::Boolean:
                // The dereference relies on the null check above: CanonicalSourceValue returns
                // nullopt for a null value and for nothing else.
                copy.AppendText(*CanonicalSourceValue(rows.Value(n), column));
                break;
            case TValueKind::Text:
            case TValueKind::FixedText: {
                if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
                    // A stored number as the driver reads it.
                    const QString text = rows.Value(n).toString();
                    checkTextWidth(table, column, text.size(), keys, carried, rows);
                    copy.AppendText(text);
                    break;
                }
                // In a column of width 10, ten Cyrillic letters take 20 bytes: more than the
                // width, so they are counted, found to be 10 units and let through. Ten Latin
                // letters skip the count.
                const QByteArrayView utf8 = type == SQLITE_TEXT ? rows.Utf8(n) : rows.Blob(n);
                if (!IsServerUtf8(utf8)) {
                    copyUnusualText(utf8, table, column, keys, carried, rows, copy, note);
                    break;
                }
                // A UTF-8 text has at least as many bytes as UTF-16 units: only a text with more
                // bytes than the column's width is counted.
                if (column.maxLength > 0 && utf8.size() > column.maxLength)
                    checkTextWidth(table, column, QString::fromUtf8(utf8).size(), keys, carried,
                                   rows);
                copy.AppendUtf8(utf8.data(), utf8.size());
                break;
            }
            case TValueKind::Timestamp:
            case TValueKind::Date:
                // The file's own spelling is sent with outer spaces removed, and the server parses
                // it; canonicalTimestamp plays its part only later, in the comparison. Numbers and
                // texts that are not UTF-8 take the driver's reading below.
                if (type == SQLITE_TEXT) {
                    const QByteArrayView text = trimmedUtf8(rows.Utf8(n));
                    if (text.isValidUtf8()) {
                        copy.AppendUtf8(text.data(), text.size());
                        break;
                    }
                }
                copy.AppendText(rows.Value(n).toString().trimmed());
                break;
            }
        }
        copy.EndRow();
        ++count;
    }
    // Reached only after SQLite has reported the end of the rows; a read error throws out of Next
    // before it.
    copy.Finish();
    return count;
}

// Kinds ordered by their canonical text's UTF-8 bytes (a blob's by its bytes); the others, numbers,
// by value. Both sides order a column of such a kind by that canonical form: the file's stored
// bytes (a text in Windows-1251, a date written another way) would order otherwise.
static bool isTextOrdered(TValueKind kind)
{
    // Must split the kinds as compareCanonical does. If a kind were ordered as text on one side
    // and by value on the other, 10 would come before 9 there and the comparison would report
    // missing rows.
    switch (kind) {
    case TValueKind::Integer:
    case TValueKind::Decimal:
    case TValueKind::Double:
        return false;
    default:
        return true;
    }
}

namespace {

constexpr const char *kCanonicalFunction = "sorvel_canonical";

// sorvel_canonical(value, kind): the value's canonical form as the comparison reads it
// (CanonicalSourceValue), a blob's as its bytes; null for null.
void canonicalFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // An exception must not pass through SQLite's C frames. It is caught and turned into an error
    // of the statement, which Next then throws as EDatabaseError.
    try {
        TTargetColumn column;
        // The number is the int(column.kind) that VerifyTableRows writes into its ORDER BY. The
        // column's scale is not passed, which suffices because only kinds that isTextOrdered
        // accepts are sent here, and Decimal is not one.
        column.kind = TValueKind(sqlite3_value_int(argv[1]));
        const TCanonical canonical =
            CanonicalSourceValue(cellValueFor(sqliteCell(argv[0]), column.kind), column);
        if (!canonical) {
            sqlite3_result_null(context);
        } else if (column.kind == TValueKind::Bytes) {
            // The canonical form is hex, so it is decoded back to the bytes. SQLITE_TRANSIENT
            // makes SQLite take its own copy, since the local array is gone when the function
            // returns.
            const QByteArray bytes = QByteArray::fromHex(canonical->toLatin1());
            sqlite3_result_blob64(context, bytes.constData(), sqlite3_uint64(bytes.size()),
                                  SQLITE_TRANSIENT);
        } else {
            const QByteArray utf8 = canonical->toUtf8();
            sqlite3_result_text64(context, utf8.constData(), sqlite3_uint64(utf8.size()),
                                  SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

// Registers sorvel_canonical on the file's connection. Direct only: the file's own views and
// triggers (the file comes from outside) cannot call it.
void registerCanonicalFunction(const QSqlDatabase &source)
{
    sqlite3 *db = SqliteHandle(source);
    // A registration belongs to the connection. VerifyTableRows repeats it for each table, which
    // replaces the same function with itself.
    if (sqlite3_create_function_v2(db, kCanonicalFunction, 2,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                   &canonicalFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

// Orders two canonical values as both sides order the key: nulls first, numbers by value, the
// other kinds by their canonical text's UTF-8 bytes (sorvel_canonical's on the file, the "C"
// collation on the server).
static int compareCanonical(const TCanonical &a, const TCanonical &b, TValueKind kind)
{
    // Two nulls are equal; this matches SQLite's default order and the "nulls first" asked of the
    // server.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    switch (kind) {
    case TValueKind::Integer:
    case TValueKind::Double: {
        const double x = a->toDouble();
        const double y = b->toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TValueKind::Decimal: {
        // Canonical decimals: compare sign, then whole digits by length, then text.
        const bool na = a->startsWith(u'-');
        const bool nb = b->startsWith(u'-');
        // With the signs alike, the longer whole part is the larger number: 9.5 comes before 10.2,
        // although plain text would say otherwise. Equal lengths compare as text. For negatives
        // the outcome is turned round: "-12" is longer than "-3", so it counts as smaller.
        if (na != nb)
            return na ? -1 : 1;
        const QString wa = a->section(u'.', 0, 0);
        const QString wb = b->section(u'.', 0, 0);
        int order = wa.size() != wb.size() ? (wa.size() < wb.size() ? -1 : 1)
                                           : QString::compare(*a, *b);
        order = order < 0 ? -1 : (order > 0 ? 1 : 0);
        return na ? -order : order;
    }
    default:
        break;
    }
    // Compared as UTF-8 and not as QString, whose UTF-16 order differs for characters beyond
    // U+FFFF.
    const QByteArray x = a->toUtf8();
    const QByteArray y = b->toUtf8();
    const int order = x.compare(y);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

static QString shown(const TCanonical &value)
{
    // A null is shown without quotes, which tells it from a text that reads "null". Long values
    // are cut to 60 characters to keep the message readable.
    if (!value)
        return u"null"_s;
    return u'"' + (value->size() > 60 ? value->left(60) + u"..."_s : *value) + u'"';
}

// Merges two equally ordered streams and throws at the first row that is missing, extra or
// different; otherwise returns the number of rows compared. The target needs an open transaction,
// since PostgreSQL keeps a plain cursor only inside one.
qint64 VerifyTableRows(const QSqlDatabase &source, const QSqlDatabase &targetDb,
                       const TTargetTable &table)
{
    // Another handle to the same connection, not a new connection, so the cursor below is opened
    // and read in one session.
    QSqlDatabase target = targetDb;
    const QList<int> carried = carriedColumns(table);
    if (carried.isEmpty())
        return 0;
    // Without a usable key the order covers the carried columns in full. Rows that tie are then
    // alike in what is compared, and it does not matter which of them meet.
    const QList<int> keys = orderColumns(table);

    QStringList sourceColumns, targetColumns, sourceOrder, targetOrder;
    for (const int i : carried) {
        const TTargetColumn &column = table.columns.at(i);
        sourceColumns.append(sqliteIdentifier(column.sourceName));
        const QString name = PgIdentifier(column.name);
        // Each expression must yield what CanonicalTargetValue expects. The to_char patterns leave
        // out fractions of a second, as canonicalTimestamp does for the file.
        switch (column.kind) {
        case TValueKind::Timestamp:
            targetColumns.append(u"to_char(%1, 'YYYY-MM-DD HH24:MI:SS')"_s.arg(name));
            break;
        case TValueKind::Date:
            targetColumns.append(u"to_char(%1, 'YYYY-MM-DD')"_s.arg(name));
            break;
        case TValueKind::Bytes:
            targetColumns.append(u"encode(%1, 'hex')"_s.arg(name));
            break;
        default:
            targetColumns.append(name + u"::text"_s);
        }
    }
    for (const int i : keys) {
        const TTargetColumn &column = table.columns.at(i);
        // Qualified: a bare name would order by the output column of that name, its text.
        const QString name = u"t."_s + PgIdentifier(column.name);
        // Numbers are ordered by the stored value on both sides. SQLite puts nulls first by
        // itself; PostgreSQL puts them last unless told otherwise.
        if (!isTextOrdered(column.kind)) {
            sourceOrder.append(sqliteIdentifier(column.sourceName));
            targetOrder.append(name + u" nulls first"_s);
            continue;
        }
        // The file's value decoded and made canonical first, then ordered by its bytes; the
        // server's by the same text, byte by byte.
        sourceOrder.append(
            u"%1(%2, %3) collate binary"_s
                .arg(QLatin1StringView(kCanonicalFunction), sqliteIdentifier(column.sourceName))
                .arg(int(column.kind)));
        switch (column.kind) {
        case TValueKind::Timestamp:
            targetOrder.append(
                u"to_char(%1, 'YYYY-MM-DD HH24:MI:SS') collate \"C\" nulls first"_s.arg(name));
            break;
        case TValueKind::Date:
            targetOrder.append(u"to_char(%1, 'YYYY-MM-DD') collate \"C\" nulls first"_s.arg(name));
            break;
        // The "C" collation orders by bytes, as SQLite's binary one does; the database's own
        // collation could sort letters by language rules and put the two streams out of step.
        case TValueKind::Text:
        case TValueKind::FixedText:
            targetOrder.append(name + u" collate \"C\" nulls first"_s);
            break;
        default:
            // bytea by its bytes, boolean false first: as their canonical texts order.
            targetOrder.append(name + u" nulls first"_s);
        }
    }
    // Has to come before the select is prepared, because SQLite looks up function names while
    // compiling a statement.
    registerCanonicalFunction(source);

    // The file's values as the copy read them.
    TSqliteRows sourceRows(source, u"select %1 from %2 order by %3"_s.arg(
                                       sourceColumns.join(u", "_s),
                                       sqliteIdentifier(table.sourceName), sourceOrder.join(u", "_s)));
    // The driver reads a forward-only result row by row and holds the connection until its
    // end: the target is read through a cursor, one batch at a time.
    QSqlQuery cursor(target);
    RunStatement(
        cursor,
        u"declare sorvel_verify no scroll cursor for select %1 from %2 t order by %3"_s.arg(
            targetColumns.join(u", "_s), WorkstationName(table.name), targetOrder.join(u", "_s)));
    QList<QList<TCanonical>> batch;
    qsizetype batchPos = 0;
    bool targetDone = false;
    // Gives the next server row, or null at the end. The pointer leads into batch, which the next
    // refill clears, so a row is good only until the following call.
    const auto nextTarget = [&]() -> const QList<TCanonical> * {
        if (batchPos < batch.size())
            return &batch.at(batchPos++);
        if (targetDone)
            return nullptr;
        batch.clear();
        batchPos = 0;
        for (const QList<QVariant> &values : PgRows(target, u"fetch forward 2000 from sorvel_verify"_s)) {
            QList<TCanonical> row;
            row.reserve(carried.size());
            for (int n = 0; n < carried.size(); ++n)
                row.append(CanonicalTargetValue(values.at(n), table.columns.at(carried.at(n))));
            batch.append(std::move(row));
        }
        // A short batch is the last one, which saves a fetch: 4500 rows come as 2000, 2000 and
        // 500. With exactly 4000 rows a third fetch comes back empty and ends the stream.
        if (batch.size() < 2000)
            targetDone = true;
        if (batch.isEmpty())
            return nullptr;
        return &batch.at(batchPos++);
    };
    const auto nextSource = [&](QList<TCanonical> &row) {
        if (!sourceRows.Next())
            return false;
        row.clear();
        for (int n = 0; n < carried.size(); ++n) {
            const TTargetColumn &column = table.columns.at(carried.at(n));
            // Read through the same two functions as in sorvel_canonical, so the value compared
            // here is the one the file's rows were ordered by.
            row.append(CanonicalSourceValue(sourceRows.ValueFor(n, column.kind), column));
        }
        return true;
    };
    const auto rowKey = [&](const QList<TCanonical> &row) {
        // Converts the key's column index to a position in row, which holds the carried columns
        // only.
        return keyText(table, keys, [&](int c) { return row.at(carried.indexOf(c)); });
    };
    const auto compareKeys = [&](const QList<TCanonical> &a, const QList<TCanonical> &b) {
        for (const int c : keys) {
            const qsizetype n = carried.indexOf(c);
            // The key columns are taken in the order used in both ORDER BY lists; the first
            // difference decides.
            const int order = compareCanonical(a.at(n), b.at(n), table.columns.at(c).kind);
            if (order != 0)
                return order;
        }
        return 0;
    };

    QList<TCanonical> sourceRow;
    bool haveSource = nextSource(sourceRow);
    const QList<TCanonical> *targetRow = nextTarget();
    qint64 rows = 0;
    while (haveSource || targetRow) {
        if (rows % 1024 == 0)
            ThrowIfMigrationCancelled();
        // A side that has ended counts as greater than any row. With 1, 2, 4 in the file and 1, 3,
        // 4 on the server, the second step compares 2 with 3, gets -1 and reports row 2 as
        // missing, naming 3 as the server's next.
        const int order = !haveSource ? 1 : (!targetRow ? -1 : compareKeys(sourceRow, *targetRow));
        if (order < 0)
            throw Exception(u"Проверка: в таблице %1 на сервере нет строки %2%3"_s.arg(
                table.name, rowKey(sourceRow),
                targetRow ? u" (следующая на сервере: "_s + rowKey(*targetRow) + u')' : QString()));
        if (order > 0)
            throw Exception(u"Проверка: в таблице %1 на сервере лишняя строка %2"_s.arg(
                table.name, rowKey(*targetRow)));
        // Order 0 comes only from compareKeys, so both rows exist here. The key columns are
        // compared again as text, which is stricter than their order: compareCanonical looks at
        // integers as doubles.
        for (int n = 0; n < carried.size(); ++n) {
            if (sourceRow.at(n) != targetRow->at(n))
                throw Exception(
                    u"Проверка: в таблице %1, строка %2, поле %3 различается: %4 в файле, %5 на "
                    "сервере"_s.arg(table.name, rowKey(sourceRow),
                                    table.columns.at(carried.at(n)).name, shown(sourceRow.at(n)),
                                    shown(targetRow->at(n))));
        }
        ++rows;
        haveSource = nextSource(sourceRow);
        // Replaces the pointer after the old row has been fully used; a refill would have left it
        // dangling.
        targetRow = nextTarget();
    }
    // Frees the cursor's name, without which the declare for another table in the same transaction
    // would fail. After an exception the cursor stays open until that transaction ends.
    RunStatement(cursor, u"close sorvel_verify"_s);
    return rows;
}

} // namespace tarn
