/*
 * Cuts a script into named blocks and runs them on a database session. The text, from a resource
 * or a string, is split into lines once; Next then moves a window of two line indexes from marker
 * to marker and refills the block's name and lines. Execute and ExecuteTolerant act on the block
 * Next filled last, so Next has to succeed first.
 */
#include "load_script.h"

#include "pg_session.h"

#include <foundation/db/statement.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

// Stands outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initSorvelScripts()
{
    Q_INIT_RESOURCE(sorvel_scripts);
}

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TLoadScript::TLoadScript(const QString &resourceName)
{
    initSorvelScripts();
    QFile file(u":/sorvel/"_s + resourceName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не найден ресурс %1"_s.arg(resourceName));
    setText(FromWin1251(file.readAll()));
}

TLoadScript TLoadScript::FromText(const QString &text)
{
    TLoadScript script;
    script.setText(text);
    return script;
}

void TLoadScript::setText(const QString &text)
{
    // CR LF is tried first; otherwise one such line end would split twice and add a blank line.
    static const QRegularExpression lineEnd(u"\r\n|\r|\n"_s);
    m_lines = text.split(lineEnd);
    // A final line end closes the last line; it starts no further one.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    Reset();
}

void TLoadScript::Reset()
{
    m_currentStart = -1;
    m_nextStart = -1;
    m_blockName.clear();
    m_block.clear();
}

qsizetype TLoadScript::FindMarker(qsizetype index) const
{
    if (index < 0)
        index = 0;
    for (qsizetype i = index; i < m_lines.size(); ++i) {
        if (m_lines.at(i).contains(kMarker))
            return i;
    }
    return -1;
}

static bool isGoLine(const QString &line)
{
    // "GO" separates batches for client tools and is not SQL the server could parse. " go "
    // matches, "GO 5" does not.
    return line.trimmed().toUpper() == u"GO";
}

bool TLoadScript::Next()
{
    if (m_lines.isEmpty())
        return false;
    const qsizetype last = m_lines.size() - 1;
    if (m_currentStart >= 0 && m_nextStart == last && FindMarker(m_currentStart + 1) == -1)
        return false;
    if (m_currentStart == last && m_nextStart == last)
        return false;
    if (m_currentStart < 0) {
        m_currentStart = FindMarker(0);
        if (m_currentStart < 0)
            return false;
    } else {
        m_currentStart = m_nextStart;
    }
    const qsizetype following = FindMarker(m_currentStart + 1);
    m_nextStart = following < 0 ? last : following;

    const QString &markerLine = m_lines.at(m_currentStart);
    m_blockName = markerLine.mid(markerLine.indexOf(kMarker) + kMarker.size());
    m_block.clear();
    // The end is included because it may be the script's last text line; when it is the next
    // marker instead, the check below drops it.
    for (qsizetype i = m_currentStart; i <= m_nextStart; ++i) {
        const QString &line = m_lines.at(i);
        if (line.contains(kMarker) || isGoLine(line))
            continue;
        m_block.append(line);
    }
    return true;
}

QString TLoadScript::BlockText() const
{
    return m_block.join(u"\r\n"_s);
}

void TLoadScript::Execute(QSqlDatabase &db)
{
    const QString text = BlockText();
    // The hook is called for blank blocks too, though nothing is sent for them.
    if (OnBeforeExecute)
        OnBeforeExecute(text);
    if (text.trimmed().isEmpty())
        return;
    QSqlQuery query(db);
    RunStatement(query, text);
}

bool IsMissingObjectState(const QString &sqlState)
{
    return sqlState == u"42P01" || sqlState == u"42704" || sqlState == u"42883";
}

void TLoadScript::ExecuteTolerant(QSqlDatabase &db)
{
    TPgSavepoint savepoint(db);
    try {
        Execute(db);
    } catch (const EDatabaseError &e) {
        if (!IsMissingObjectState(e.NativeCode()))
            throw;
        // Undoes the whole block, including statements that ran before the one that failed.
        savepoint.Rollback();
        return;
    }
    savepoint.Release();
}

} // namespace tarn
