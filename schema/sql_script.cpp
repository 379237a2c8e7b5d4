/*
 * Cuts a script into single statements in one pass, copying text into current and moving it to the
 * list at each semicolon.
 */
#include "sql_script.h"

namespace tarn {

QStringList SplitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    const qsizetype n = script.size();
    auto flush = [&] {
        const QString statement = current.trimmed();
        if (!statement.isEmpty())
            statements.append(statement);
        current.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        // A doubled quote needs no case of its own: 'it''s' is copied as 'it' and then 's', which
        // join up unchanged. An unclosed quote takes the rest of the script.
        if (c == u'\'' || c == u'"') {
            // A quoted text or name; a doubled quote inside stays part of it.
            const qsizetype end = script.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n - 1 : end;
            current += QStringView(script).mid(i, stop - i + 1);
            i = stop;
        } else if (c == u'-' && next == u'-') {
            const qsizetype end = script.indexOf(u'\n', i);
            // Stops just before the line break, which is then copied and keeps the words around
            // the comment apart.
            i = end < 0 ? n : end - 1;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = script.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == u';') {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return statements;
}

} // namespace tarn
