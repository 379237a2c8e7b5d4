#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarn {

// The text of an INI file's bytes as TIniFile reads and writes them: UTF-8 after a byte-order
// mark (dropped), which the program writes when a value does not fit Windows-1251 (a folder
// named "café"), and Windows-1251 otherwise, as the old program wrote every file.
QString DecodeIniText(const QByteArray &bytes);

// One INI file in the form Windows' profile functions read and write it, which is the form of
// the program's settings and layout files: Windows-1251 text, CR LF line ends, "[Section]"
// headers, "key=value" lines, ";" comments. Sections and keys are matched without regard to
// case; a value is everything after the first "=", without the blanks around it. Lines this
// class does not change (other sections, comments, unknown lines, their order) are written
// back as they were read.
//
// The file is read once by the constructor and held in memory; the editing calls change only
// that copy, and UpdateFile() writes it back. Not thread-safe: one owner at a time.
class TIniFile
{
public:
    struct TKeyValue
    {
        QString key;
        QString value;
    };

    // Reads fileName. A missing file gives an empty content and is no error. An existing file
    // that cannot be read also gives an empty content, but UpdateFile() then refuses to write
    // over it (see there).
    explicit TIniFile(QString fileName);

    const QString &FileName() const { return m_fileName; }

    // Every key=value pair of the section in file order; the first of repeated keys wins.
    // Empty when the section is missing.
    QList<TKeyValue> ReadSection(const QString &section) const;

    // The names of the file's sections in file order, a repeated section once (as first
    // written).
    QStringList SectionNames() const;

    // Removes the section's header and every line up to the next section (every copy of the
    // section when the file holds it more than once).
    void EraseSection(const QString &section);

    // Replaces the key's line in place, or appends it to the section, creating the section at
    // the end of the file when missing. Line breaks inside value become blanks, so that one
    // value can never turn into further lines of the file.
    void WriteString(const QString &section, const QString &key, const QString &value);

    // Removes the key's lines from the section; nothing when either is missing.
    void DeleteKey(const QString &section, const QString &key);

    // Writes the content back when it changed since it was read: into a unique temporary file
    // in the same folder, renamed over the original. A file created here is readable by its
    // owner only (settings hold scrambled passwords); an existing file keeps its permissions.
    // Throws EIniFileException naming the file when writing fails, and when the file existed
    // but could not be read (writing would lose its content).
    void UpdateFile();

private:
    struct TRange
    {
        qsizetype header; // index of the "[Section]" line
        qsizetype end;    // index after the section's last line
    };

    QList<TRange> FindSections(const QString &section) const;
    qsizetype FindKey(const TRange &range, const QString &key) const;

    QString m_fileName;
    QStringList m_lines;
    bool m_unreadable = false;
    bool m_modified = false;
};

} // namespace tarn
