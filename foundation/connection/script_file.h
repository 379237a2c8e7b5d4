#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

// An SQL script named on the command line: statements separated by lines holding only "-".
// Each statement runs on its own on the calling thread's data module; a failing one is logged
// and the next runs.
class TScriptFile final
{
public:
    // Reads the file, in Windows-1251 or in UTF-8 with or without a byte-order mark; throws
    // EFileError when it cannot be read or a line of it is in neither, naming that line.
    void LoadFromFile(const QString &fileName);
    // Splits script text as LoadFromFile does; the lines of a statement are joined with CR.
    void LoadFromText(const QString &text);
    const QStringList &Statements() const { return m_statements; }
    // Marker statements before and after leave the run's bounds in the query log.
    void Execute();
    // A statement beginning with "select" (any case) is opened in query slot 0, any other is
    // executed; a failure is written to the program log and not passed on.
    void ExecuteStatement(const QString &statement);

private:
    QStringList m_statements;
};

} // namespace tarn
