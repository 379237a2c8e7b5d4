#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn {

// A data-link (".udl") connection file: an INI file in UTF-16LE whose section "oledb" holds
// one OLE DB initialisation string as the value of the key "Provider". The items are the
// string's ";"-separated parts in file order, each "name=value", the first "Provider=...".
// Names are matched without regard to case. A value may be enclosed in double or single
// quotes (a doubled quote stands for one) so that it can hold ";"; the items keep the text as
// written, GetValueOf answers the value without its quotes.
//
// A value type without shared state. The file may hold a password: nothing here writes an
// item's value into an exception or the log.
class TUDLFile
{
public:
    TUDLFile() = default;
    // Reads fileName: UTF-16LE with or without a byte-order mark; a file without a mark and
    // without any zero byte is read as Windows-1251, as Windows reads an ANSI INI file.
    // A missing file gives no items. Throws EFileError when the file exists but cannot be read.
    explicit TUDLFile(const QString &fileName);

    // Items as written, the first "Provider=..." (see the class comment).
    static TUDLFile FromItems(QStringList items);

    const QStringList &Items() const { return m_items; }

    // The value of the first item of that name, unquoted. Throws Exception
    // "Для переменной - <name> не найдено значение (TUDLFile)" when there is no such item.
    QString GetValueOf(const QString &name) const;
    // As GetValueOf, but no such item is an empty answer.
    std::optional<QString> FindValue(const QString &name) const;
    // GetValueOf("Integrated Security")
    QString GetIntegratedSecurity() const;

    // Writes the file as the Windows data-link tool does: UTF-16LE with a byte-order mark,
    // CR LF line ends, "[oledb]", the tool's comment line and the items joined by ";".
    // Replaces an existing file atomically; the file is readable and writable by its owner
    // only, since it may hold a password. Throws EArgumentError when the first item is not
    // "Provider=..." or an item would not read back as written (a line break, an unquoted
    // ";"), naming the item but not its value; EFileError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;

private:
    QStringList m_items;
};

// False only when the file has an item "Integrated Security" whose value is exactly "SSPI"
// (the operating-system user logs in); true means a user name and a password are needed.
// A missing file answers true. Throws EFileError when the file exists but cannot be read.
bool IsUDLSQLAuthentication(const QString &fileName);

// Appends every ";"-separated part of text to list, skipping empty parts. A ";" inside a
// quoted value does not separate.
void SplitConnectionString(QStringList &list, const QString &text);
// Every item followed by ";", concatenated.
QString JoinConnectionString(const QStringList &list);

// The value as a connection string must hold it: enclosed in double quotes (inner ones
// doubled) when it holds ";", begins with a quote or has blanks at either end.
QString QuoteConnectionValue(const QString &value);

} // namespace tarn
