/*
 * Reads an INI file into a list of lines, edits that list and writes it back. No parsed model is
 * kept: each lookup scans the lines again through the two line parsers, which keeps untouched
 * lines as they were. Sections are index ranges into the list, valid only until lines are inserted
 * or removed. Edits set a modified flag, and UpdateFile() touches the disk only when it is set.
 */
#include "ini_file.h"

#include <platform/core/exceptions.h>
#include <platform/codec/text_codec.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The profile API of Windows trims only blanks and tabs around names and values.
static bool iniIsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

static QString iniTrimmed(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && iniIsBlank(text[from]))
        ++from;
    while (to > from && iniIsBlank(text[to - 1]))
        --to;
    return text.sliced(from, to - from).toString();
}

static bool iniSameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True for a "[Name]" line; a header without its closing bracket still opens a section, as
// Windows reads it.
static bool iniSectionOfLine(const QString &line, QString *name)
{
    const QString text = iniTrimmed(line);
    if (!text.startsWith(u'['))
        return false;
    // Text after the bracket is ignored: "[ Params ] x" gives "Params", and so does "[Params",
    // where the name runs to the end of the line.
    const qsizetype close = text.indexOf(u']');
    *name = iniTrimmed(QStringView(text).sliced(1, (close < 0 ? text.size() : close) - 1));
    return true;
}

// True for a "key=value" line; comments, headers and lines without "=" are not entries.
static bool iniEntryOfLine(const QString &line, QString *key, QString *value)
{
    const QString text = iniTrimmed(line);
    if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'['))
        return false;
    const qsizetype eq = text.indexOf(u'=');
    // A line starting with "=" has no key and is skipped. Only the first "=" splits, so "a=b=c" is
    // key "a" with value "b=c".
    if (eq <= 0)
        return false;
    *key = iniTrimmed(QStringView(text).first(eq));
    if (key->isEmpty())
        return false;
    // FindKey() needs the key alone and passes null here.
    if (value)
        *value = iniTrimmed(QStringView(text).sliced(eq + 1));
    return true;
}

static QString iniOneLine(QString text)
{
    // Each character is replaced by itself, so a CR LF pair becomes two blanks.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The old program wrote Windows-1251 only; a file that needs another character is written as
// UTF-8 and says so with its byte-order mark.
static constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

QString DecodeIniText(const QByteArray &bytes)
{
    if (bytes.startsWith(kUtf8Mark))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    return FromWin1251(bytes);
}

static QByteArray iniEncoded(const QStringList &lines)
{
    // One encoding serves the whole file, since the mark at its start speaks for all of it: a
    // single character outside Windows-1251 turns every line to UTF-8.
    const bool fitsCodePage = std::all_of(lines.cbegin(), lines.cend(), FitsWin1251);
    QByteArray bytes;
    if (!fitsCodePage)
        bytes += kUtf8Mark;
    for (const QString &line : lines) {
        bytes += fitsCodePage ? ToWin1251(line) : line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

TIniFile::TIniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
    QFile file(m_fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        return;
    }
    const QString text = DecodeIniText(file.readAll());
    // A read that breaks off half-way leaves m_lines empty and sets the flag, so that a partial
    // content is never taken for the file and written over it.
    if (file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return;
    }
    // Splitting gives at least one element even for an empty text, so last() below has something
    // to look at. "a=1", CR LF gives "a=1" with its CR and an empty string, which is dropped.
    m_lines = text.split(u'\n');
    if (m_lines.last().isEmpty())
        m_lines.removeLast(); // the line end of the last line opens no further line
    // Lines are held without their ends; a CR left here would be doubled when iniEncoded() adds CR
    // LF.
    for (QString &line : m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
}

QList<TIniFile::TRange> TIniFile::FindSections(const QString &section) const
{
    QList<TRange> ranges;
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (!iniSectionOfLine(m_lines[i], &name))
            continue;
        // An end of -1 marks a section still open. The next header closes it, whatever its name:
        // for the lines [A], x=1, [B], [A] a search for A gives the ranges 0 to 2 and 3 to 4, the
        // end not included.
        if (!ranges.isEmpty() && ranges.last().end < 0)
            ranges.last().end = i;
        if (iniSameName(name, section))
            ranges.append(TRange{i, -1});
    }
    if (!ranges.isEmpty() && ranges.last().end < 0)
        ranges.last().end = m_lines.size();
    return ranges;
}

qsizetype TIniFile::FindKey(const TRange &range, const QString &key) const
{
    QString lineKey;
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        if (iniEntryOfLine(m_lines[i], &lineKey, nullptr) && iniSameName(lineKey, key))
            return i;
    }
    return -1;
}

QList<TIniFile::TKeyValue> TIniFile::ReadSection(const QString &section) const
{
    QList<TKeyValue> pairs;
    const QList<TRange> ranges = FindSections(section);
    if (ranges.isEmpty())
        return pairs;
    // Windows reads the first copy of a repeated section and the first of repeated keys.
    const TRange &range = ranges.first();
    QString key;
    QString value;
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        if (!iniEntryOfLine(m_lines[i], &key, &value))
            continue;
        const bool seen = std::any_of(pairs.cbegin(), pairs.cend(), [&key](const TKeyValue &p) {
            return iniSameName(p.key, key);
        });
        if (!seen)
            pairs.append(TKeyValue{key, value});
    }
    return pairs;
}

QStringList TIniFile::SectionNames() const
{
    QStringList names;
    QString name;
    for (const QString &line : m_lines) {
        if (!iniSectionOfLine(line, &name))
            continue;
        const bool seen = std::any_of(names.cbegin(), names.cend(),
                                      [&name](const QString &n) { return iniSameName(n, name); });
        if (!seen)
            names.append(name);
    }
    return names;
}

// A WriteString() after this finds no section and creates it anew, so a section erased and
// rewritten moves to the end of the file.
void TIniFile::EraseSection(const QString &section)
{
    const QList<TRange> ranges = FindSections(section);
    // From the last copy backwards, so that the earlier indexes stay valid.
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        m_lines.remove(it->header, it->end - it->header);
        m_modified = true;
    }
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + u'=' + iniOneLine(value);
    const QList<TRange> ranges = FindSections(section);
    if (ranges.isEmpty()) {
        // A blank line between sections, as Windows separates a section it appends.
        if (!m_lines.isEmpty() && !iniTrimmed(m_lines.last()).isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + section + u']');
        m_lines.append(line);
        m_modified = true;
        return;
    }
    const TRange &range = ranges.first();
    const qsizetype at = FindKey(range, key);
    if (at >= 0) {
        // The whole line is compared, not just the value: "Key = 1" is rewritten as "Key=1" and
        // counts as a change, while an identical line leaves the file unmodified.
        if (m_lines[at] != line) {
            m_lines[at] = line;
            m_modified = true;
        }
        return;
    }
    // After the section's last non-blank line, so the blank line before the next section stays.
    qsizetype insertAt = range.end;
    // With the header at 0, an entry at 1, a blank at 2 and the next header at 3, insertAt goes
    // from 3 to 2. The bound keeps the new line below the header when the section has no entries.
    while (insertAt > range.header + 1 && iniTrimmed(m_lines[insertAt - 1]).isEmpty())
        --insertAt;
    m_lines.insert(insertAt, line);
    m_modified = true;
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    QList<TRange> ranges = FindSections(section);
    // Going from the last copy to the first keeps the indexes of the ranges still to come valid.
    for (qsizetype r = ranges.size() - 1; r >= 0; --r) {
        TRange &range = ranges[r];
        for (qsizetype at = FindKey(range, key); at >= 0; at = FindKey(range, key)) {
            m_lines.removeAt(at);
            // The section has become one line shorter; with the old end the next search would run
            // into the following section or past the list.
            --range.end;
            m_modified = true;
        }
    }
}

void TIniFile::UpdateFile()
{
    // Comes before the unreadable check, so an unreadable file is an error only when there is
    // something to write.
    if (!m_modified)
        return;
    if (m_unreadable)
        throw EIniFileException(
            u"Не удалось прочитать файл настроек %1: файл не перезаписан"_s.arg(m_fileName));

    const QByteArray bytes = iniEncoded(m_lines);

    // Asked before the save, since afterwards the file exists either way.
    const bool isNew = !QFileInfo::exists(m_fileName);
    QSaveFile file(m_fileName);
    // The steps stop at the first failure. Without a successful commit() the QSaveFile discards
    // its temporary file and the original stays as it was.
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        (!isNew || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) &&
        file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        throw EIniFileException(u"Не удалось записать файл настроек %1"_s.arg(m_fileName));
    // Reached only after a successful write; after an exception the flag stays set and a later
    // call tries again.
    m_modified = false;
}

} // namespace tarn
