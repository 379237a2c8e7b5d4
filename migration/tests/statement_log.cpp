/*
 * Turns on statement logging in a PostgreSQL test server and reads the log back to find relations
 * that a transaction used without having made them. TurnOn sets a line prefix, which the
 * constructor later splits into session, transaction, database and application; the messages it
 * keeps become entries in log order. ForeignReads replays these entries, cuts them into statements
 * and tokens, and follows search paths, prepared texts, savepoints and created objects session by
 * session. TurnOn has to come before the work to be examined, because the constructor recognises a
 * record by that prefix alone.
 */
#include "statement_log.h"

#include "migration_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace tarn::test {

namespace {

// Must stay the beginning of the log_line_prefix that TurnOn sets and turnOnError waits for. The
// constructor reads the fields after it by position, so a change of their order has to be made in
// all these places.
const QString kPrefix = u"@@tarn|"_s;

// Runs the statements in order and returns the first error, or an empty string once the new prefix
// is in force. The polling gives up after ten seconds with an error text.
QString turnOnError(const QStringList &statements)
{
    for (const QString &statement : statements) {
        if (const QString error = ExecOnPgServer(statement); !error.isEmpty())
            return error;
    }
    // The server reads its settings again at the signal: new sessions get them once it did.
    QElapsedTimer waited;
    waited.start();
    while (PsqlValue(u"postgres"_s, u"show log_line_prefix"_s) != u"@@tarn|%c|%v|%d|%a|%u|"_s) {
        if (waited.elapsed() > 10000)
            return u"the server did not take the log settings"_s;
        QThread::msleep(50);
    }
    return {};
}

// A token of a statement: a name (unquoted in lower case, quoted as written), a punctuation
// character, or a literal (a text, a dollar-quoted body, a number), whose text is not kept.
struct Token
{
    enum Kind { Name, Punct, Literal } kind = Punct;
    QString text;
};

// The statement's tokens; comments dropped.
QList<Token> tokens(const QString &sql)
{
    // The order of the branches matters: comments, texts and quoted names are taken whole before
    // the name and punctuation branches can see their characters. An E before a quote has to be
    // tested ahead of plain names, or it would become a name itself. On cut-off input i may step
    // past n, which the i < n tests allow for.
    QList<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    const auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(u"*/"_s, i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' ||
                   ((c == u'E' || c == u'e') && i + 1 < n && sql.at(i + 1) == u'\'')) {
            // Only the E form lets a backslash escape the next character. In 'it''s' the doubled
            // quote is stepped over as part of the text, and the next single one ends it.
            const bool escapes = c != u'\'';
            i += escapes ? 2 : 1;
            while (i < n) {
                if (escapes && sql.at(i) == u'\\') {
                    i += 2;
                } else if (sql.at(i) == u'\'') {
                    if (i + 1 < n && sql.at(i + 1) == u'\'') {
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    ++i;
                }
            }
            // The token stays without its text, so words inside a text are not taken for names
            // while the neighbouring tokens keep their order.
            out.append(Token{Token::Literal, QString()});
        } else if (c == u'"') {
            QString name;
            ++i;
            while (i < n) {
                if (sql.at(i) == u'"') {
                    if (i + 1 < n && sql.at(i + 1) == u'"') {
                        name += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql.at(i++);
            }
            out.append(Token{Token::Name, name});
        } else if (c == u'$' && (i + 1 < n) &&
                   (sql.at(i + 1) == u'$' || sql.at(i + 1).isLetter())) {
            // For "$body$ x $body$" close is 5, the tag is "$body$", and the search for its second
            // occurrence starts at 6, which leaves " x " as the body. An unclosed body swallows
            // the rest. A parameter such as $1 does not come here, since a digit follows the
            // dollar; it becomes a punctuation mark and a number.
            const qsizetype close = sql.indexOf(u'$', i + 1);
            const QString tag = close < 0 ? QString() : sql.mid(i, close - i + 1);
            const qsizetype end = tag.isEmpty() ? -1 : sql.indexOf(tag, close + 1);
            // The body, for a DO block's sake: its text is the statement's third token.
            out.append(
                Token{Token::Literal, end < 0 ? QString() : sql.mid(close + 1, end - close - 1)});
            i = end < 0 ? n : end + tag.size();
        } else if (c.isDigit()) {
            while (i < n && (sql.at(i).isDigit() || sql.at(i) == u'.'))
                ++i;
            out.append(Token{Token::Literal, QString()});
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && nameChar(sql.at(i)))
                ++i;
            // Lower case matches the way PostgreSQL folds unquoted names, so the keyword and
            // relation comparisons in ForeignReads can be exact.
            out.append(Token{Token::Name, sql.mid(start, i - start).toLower()});
        } else {
            out.append(Token{Token::Punct, QString(c)});
            ++i;
        }
    }
    return out;
}

// The statements of a logged text, split at the semicolons outside texts, names and bodies.
QStringList statements(const QString &text)
{
    // The pieces keep their original text, which the prepared statements and the report need.
    // "select ';'; select 2;" gives "select ';'" and "select 2": the quoted semicolon is skipped,
    // and the empty tail after the last one is removed.
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipQuoted = [&](QChar quote) {
        ++i;
        while (i < n) {
            if (text.at(i) == quote) {
                if (i + 1 < n && text.at(i + 1) == quote) {
                    i += 2;
                    continue;
                }
                ++i;
                return;
            }
            ++i;
        }
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\'' || c == u'"') {
            skipQuoted(c);
        } else if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            while (i < n && text.at(i) != u'\n')
                ++i;
        } else if (c == u'$' && i + 1 < n &&
                   (text.at(i + 1) == u'$' || text.at(i + 1).isLetter())) {
            const qsizetype close = text.indexOf(u'$', i + 1);
            const QString tag = close < 0 ? QString() : text.mid(i, close - i + 1);
            const qsizetype end = tag.isEmpty() ? -1 : text.indexOf(tag, close + 1);
            // Without a closing tag only the dollar is stepped over, so later semicolons still
            // split the text.
            i = end < 0 ? i + 1 : end + tag.size();
        } else if (c == u';') {
            out.append(text.mid(start, i - start).trimmed());
            start = ++i;
        } else {
            ++i;
        }
    }
    out.append(text.mid(start).trimmed());
    out.removeAll(QString());
    return out;
}

// An index out of range gives false here and in isPunct, so callers may look one token back or two
// ahead without checking bounds.
bool isName(const QList<Token> &t, qsizetype i)
{
    return i >= 0 && i < t.size() && t.at(i).kind == Token::Name;
}

bool isPunct(const QList<Token> &t, qsizetype i, QChar c)
{
    return i >= 0 && i < t.size() && t.at(i).kind == Token::Punct && t.at(i).text == c;
}

// What one transaction of a session knows: the path it searches, what it made, its savepoints.
struct Transaction
{
    QStringList path; // empty: the session's
    // Entries have the form "schema.name", as resolve builds them; a bare name would not be found.
    QSet<QString> made;
    // Each savepoint's name with a copy of made at that moment, oldest first.
    QList<QPair<QString, QSet<QString>>> savepoints;
};

struct Session
{
    // With this starting path an unqualified creation lands in pg_temp, and unqualified names are
    // not looked up in public until a SET names it.
    QStringList path{u"pg_catalog"_s, u"pg_temp"_s};
    // Kept with the session because a prepared statement outlives the transaction that prepared
    // it.
    QHash<QString, QString> prepared;
    QString transaction;
    Transaction state;
};

// The schemas a search path names, after "=" or "to".
QStringList pathOf(const QList<Token> &t)
{
    // "set local search_path = public, pg_temp" gives public and pg_temp: everything up to the
    // sign is skipped, and commas are not names. With neither "=" nor "to" the list stays empty.
    QStringList path;
    qsizetype i = 0;
    while (i < t.size() && !isPunct(t, i, u'=') && !(isName(t, i) && t.at(i).text == u"to"))
        ++i;
    for (++i; i < t.size(); ++i) {
        if (isName(t, i))
            path << t.at(i).text;
    }
    return path;
}

// The name a statement makes or moves, from the tokens at i on: (schema or empty, name).
QPair<QString, QString> objectName(const QList<Token> &t, qsizetype i)
{
    // "if not exists public.orders" gives (public, orders). A bare name comes back with an empty
    // schema, which resolve fills in from the search path.
    while (isName(t, i) &&
           (t.at(i).text == u"if" || t.at(i).text == u"not" || t.at(i).text == u"exists" ||
            t.at(i).text == u"concurrently" || t.at(i).text == u"only"))
        ++i;
    if (isName(t, i) && isPunct(t, i + 1, u'.') && isName(t, i + 2))
        return {t.at(i).text, t.at(i + 2).text};
    return {QString(), isName(t, i) ? t.at(i).text : QString()};
}

} // namespace

QString StatementLog::TurnOn()
{
    // ALTER SYSTEM only stores a setting, so the reload has to come last to bring both into force.
    return turnOnError({u"alter system set log_statement = 'all'"_s,
                        u"alter system set log_line_prefix = '@@tarn|%c|%v|%d|%a|%u|'"_s,
                        u"select pg_reload_conf()"_s});
}

StatementLog::StatementLog(const PrivatePgServer &server, const QString &database,
                           const QString &applicationPrefix)
{
    QFile file(server.LogFile());
    // An unreadable log leaves no entries and raises no error, so an empty ForeignReads result
    // does not by itself prove that statements were examined.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A message's further lines follow its first one, each after a tab.
    QStringList records;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(kPrefix))
            records.append(line);
        else if (!records.isEmpty())
            records.last() += u'\n' + (line.startsWith(u'\t') ? line.mid(1) : line);
    }
    for (const QString &record : std::as_const(records)) {
        // Fields 0 to 4 are session, virtual transaction, database, application and user; the
        // message starts at 5.
        const QStringList fields = record.mid(kPrefix.size()).split(u'|');
        if (fields.size() < 6 || fields.at(2) != database ||
            !fields.at(3).startsWith(applicationPrefix))
            continue;
        // The message may contain the separator itself, as in "a || b", so its pieces are joined
        // again.
        const QString message = fields.mid(5).join(u'|');
        QString text;
        if (message.startsWith(u"LOG:  statement: "_s))
            text = message.mid(17);
        else if (message.startsWith(u"LOG:  execute "_s))
            text = message.section(u": "_s, 1);
        else
            continue;
        ++m_statements;
        m_entries.append({fields.at(0), fields.at(1), fields.at(3), text});
    }
}

QSet<QString> StatementLog::Applications() const
{
    QSet<QString> applications;
    for (const Entry &entry : m_entries)
        applications.insert(entry.application);
    return applications;
}

QList<StatementLog::ForeignRead>
StatementLog::ForeignReads(const QSet<QString> &namesInPublic) const
{
    QList<ForeignRead> found;
    QHash<QString, Session> sessions;
    // Shared by all sessions and extended in log order, so a schema counts from its CREATE SCHEMA
    // on.
    QSet<QString> userSchemas{u"public"_s};
    for (const Entry &entry : m_entries) {
        Session &session = sessions[entry.session];
        // A new virtual transaction id starts with nothing made, no savepoints and no SET LOCAL
        // path, while the session's own path and prepared texts remain.
        if (session.transaction != entry.transaction) {
            session.transaction = entry.transaction;
            session.state = Transaction{};
        }
        Transaction &tx = session.state;
        for (const QString &statement : statements(entry.text)) {
            QList<Token> t = tokens(statement);
            if (t.isEmpty())
                continue;
            // Copies, not references: t is replaced below for EXECUTE and DO, and these still have
            // to describe the statement as it was logged.
            const QString first = t.first().text;
            const QString second = t.size() > 1 ? t.at(1).text : QString();
            const QStringList &path = tx.path.isEmpty() ? session.path : tx.path;
            // An unqualified object is created in the first schema of the path; pg_catalog is
            // passed over because it is searched but not created in.
            const QString creationSchema = [&] {
                for (const QString &schema : path) {
                    if (schema != u"pg_catalog")
                        return schema;
                }
                return QString();
            }();
            const auto resolve = [&](const QPair<QString, QString> &name) -> QString {
                return (name.first.isEmpty() ? creationSchema : name.first) + u'.' + name.second;
            };
            // Savepoints and the path.
            if (first == u"savepoint") {
                tx.savepoints.append({second, tx.made});
                continue;
            }
            if (first == u"release" || (first == u"rollback" && second == u"to")) {
                const QString name = t.last().text;
                // Searched from the newest, since a repeated savepoint name hides the older one.
                for (qsizetype s = tx.savepoints.size() - 1; s >= 0; --s) {
                    if (tx.savepoints.at(s).first != name)
                        continue;
                    // Rolling back restores what was made when the savepoint was set and keeps the
                    // savepoint for another rollback. If public.b was created after it, a later
                    // use of public.b is reported again. A release keeps made and drops this
                    // savepoint with those after it.
                    if (first == u"rollback")
                        tx.made = tx.savepoints.at(s).second;
                    else
                        tx.savepoints.resize(s);
                    break;
                }
                continue;
            }
            // SET LOCAL changes the path for this transaction only, a plain SET for the session.
            // Both take effect from the next statement, as path was chosen above.
            if (first == u"set" &&
                (second == u"search_path" ||
                 (second == u"local" && t.size() > 2 && t.at(2).text == u"search_path"))) {
                (second == u"local" ? tx.path : session.path) = pathOf(t);
                continue;
            }
            // A plain commit or rollback needs no cleanup here, because the next transaction id
            // resets the state. This test must follow the savepoint and search_path branches,
            // whose first words are also in the set.
            static const QSet<QString> readNothing{
                u"begin"_s,   u"start"_s, u"commit"_s, u"end"_s,     u"rollback"_s,
                u"abort"_s,   u"set"_s,   u"reset"_s,  u"show"_s,    u"deallocate"_s,
                u"fetch"_s,   u"move"_s,  u"close"_s,  u"discard"_s, u"drop"_s,
                u"comment"_s, u"grant"_s, u"revoke"_s, u"listen"_s,  u"unlisten"_s};
            if (readNothing.contains(first))
                continue;
            if (first == u"prepare") {
                // "PREPARE name AS text": the text is read when it is executed.
                const qsizetype at = statement.indexOf(u" as "_s, 0, Qt::CaseInsensitive);
                // In "PREPARE p AS select 1" at is 9, and the text from 13 on, "select 1", is
                // stored under p.
                if (at > 0)
                    session.prepared.insert(second, statement.mid(at + 4));
                continue;
            }
            QString checked = statement;
            if (first == u"execute") {
                // Both the prepared text and the arguments of EXECUTE are checked; an unknown name
                // adds an empty text.
                checked = session.prepared.value(second) + u' ' + statement;
                t = tokens(checked);
            }
            if (first == u"do" && t.size() > 1 && t.at(1).kind == Token::Literal) {
                // The body takes the statement's place for the name check, but first is still
                // "do", so the create and alter branches below do not run for it.
                checked = t.at(1).text;
                t = tokens(checked);
            }
            // Made here: the schema, the relation, the function; a relation moved in.
            if (first == u"create") {
                // In "create or replace view public.v" the loop steps over "or" and "replace", so
                // kind is "view" and the object name starts one token later.
                qsizetype i = 1;
                while (isName(t, i) &&
                       QSet<QString>{u"or"_s, u"replace"_s, u"temp"_s, u"temporary"_s,
                                     u"unlogged"_s, u"global"_s, u"local"_s, u"unique"_s,
                                     u"materialized"_s, u"recursive"_s}
                           .contains(t.at(i).text))
                    ++i;
                const QString kind = isName(t, i) ? t.at(i).text : QString();
                if (kind == u"schema") {
                    const QString schema = objectName(t, i + 1).second;
                    userSchemas.insert(schema);
                    continue;
                }
                // A function's name is recorded, but the statement's other names are not checked
                // as reads.
                if (kind == u"role" || kind == u"function" || kind == u"procedure") {
                    if (kind != u"role")
                        tx.made.insert(resolve(objectName(t, i + 1)));
                    continue;
                }
                // No continue here: the query of a view or the table of an index still has to be
                // checked. The new name is recorded first, so it does not count as foreign to its
                // own statement.
                if (kind == u"table" || kind == u"view" || kind == u"sequence" || kind == u"index")
                    tx.made.insert(resolve(objectName(t, i + 1)));
            }
            if (first == u"alter") {
                if (second == u"role" || second == u"database")
                    continue;
                qsizetype i = 1;
                while (isName(t, i) &&
                       (t.at(i).text == u"materialized" || t.at(i).text == u"foreign"))
                    ++i;
                const QString object = resolve(objectName(t, i + 1));
                bool handed = false;
                for (qsizetype k = 0; k + 1 < t.size(); ++k)
                    handed = handed || (isName(t, k) && t.at(k).text == u"owner" &&
                                        isName(t, k + 1) && t.at(k + 1).text == u"to");
                // "alter table public.a set schema archive" adds archive.a if public.a was made
                // here; the old name stays recorded too. A relation not made in this transaction
                // remains foreign under its new name.
                if (t.size() >= 3 && t.at(t.size() - 3).text == u"set" &&
                    t.at(t.size() - 2).text == u"schema") {
                    if (tx.made.contains(object))
                        tx.made.insert(t.last().text + u'.' + object.section(u'.', 1));
                    continue;
                }
                // A change of owner is not counted as a use; other ALTER forms go on to the name
                // check.
                if (handed)
                    continue;
            }
            // Every name of a user schema the statement uses.
            QStringList used;
            for (qsizetype i = 0; i < t.size(); ++i) {
                // A constraint's name is made by the statement (a key's index takes it).
                if (!isName(t, i) || isPunct(t, i - 1, u'.') ||
                    (isName(t, i - 1) && t.at(i - 1).text == u"constraint"))
                    continue;
                // For "public.orders" the pair is recorded at its first part. For "o.id" the alias
                // is no user schema, so nothing is recorded, and "id" is skipped because a dot
                // precedes it.
                if (isPunct(t, i + 1, u'.') && isName(t, i + 2)) {
                    if (userSchemas.contains(t.at(i).text))
                        used << t.at(i).text + u'.' + t.at(i + 2).text;
                    continue;
                }
                // Unqualified, it is found in public only while the path names public.
                if (path.contains(u"public"_s) && namesInPublic.contains(t.at(i).text))
                    used << u"public."_s + t.at(i).text;
            }
            for (const QString &relation : std::as_const(used)) {
                // A relation named twice in a statement is reported twice. The report carries at
                // most 300 characters of the text that was checked, which for EXECUTE begins with
                // the prepared text.
                if (!tx.made.contains(relation))
                    found.append({entry.session, entry.application, relation, checked.left(300)});
            }
        }
    }
    return found;
}

} // namespace tarn::test
