#include "script_file.h"

#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TScriptFile::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать файл <%1>: %2"_s.arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Scripts are written in Windows-1251 as the program's other files are, or in UTF-8 by
    // today's editors; a byte neither reads is not guessed at, or the statements would change.
    const TDecodedText decoded = DecodeUtf8OrWin1251(bytes);
    if (decoded.UnreadableAt >= 0)
        throw EFileError(u"Файл скрипта <%1> не прочитан: строка %2 не в кодировке "
                         u"Windows-1251 и не в UTF-8."_s.arg(fileName)
                             .arg(bytes.first(decoded.UnreadableAt).count('\n') + 1));
    LoadFromText(decoded.Text);
}

void TScriptFile::LoadFromText(const QString &text)
{
    m_statements.clear();
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString buffer;
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line == u"-"_s && !buffer.isEmpty()) {
            m_statements.append(buffer);
            buffer.clear();
            continue;
        }
        buffer += line + u'\r';
    }
    if (!buffer.isEmpty())
        m_statements.append(buffer);
}

void TScriptFile::Execute()
{
    // Both databases answer a select without a table, so the markers need no auxiliary one.
    ExecSQL(u"select 'Начало исполнения файла sql-скрипта'"_s);
    for (const QString &statement : std::as_const(m_statements))
        ExecuteStatement(statement);
    ExecSQL(u"select 'Конец исполнения файла sql-скрипта'"_s);
}

void TScriptFile::ExecuteStatement(const QString &statement)
{
    try {
        if (statement.left(6).compare(u"select"_s, Qt::CaseInsensitive) == 0)
            OpenSQL(statement, u"Prior"_s, 0);
        else
            ExecSQL(statement);
    } catch (const Exception &error) {
        // A script is a list of independent repairs: one that fails must not stop the others.
        WriteLogFmt(u"Ошибка в операторе скрипта: %1"_s, error.Message());
    }
}

} // namespace tarn
