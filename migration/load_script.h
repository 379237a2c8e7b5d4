#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QSqlDatabase;

namespace tarn {

// A script of the wizard compiled into the program as a resource (":/sorvel/<name>"), in
// Windows-1251, cut into named blocks and run one block at a time.
//
// Block format: a line that contains the marker "--###/***" anywhere starts a block; the text
// after the marker on that line, untrimmed, is the block's name. A block runs from its marker
// line to the line before the next marker line, or to the last line. Lines before the first
// marker belong to no block. Inside a block, marker lines and lines that read "GO" after
// trimming (any case) are dropped; every other line, blank ones included, is kept. A block is
// one batch. Lists of names (SC_COPYTABLE) are scripts of empty blocks.
class TLoadScript
{
public:
    static constexpr QStringView kMarker = u"--###/***";

    // Loads the resource of that name; a missing one throws EFileError.
    explicit TLoadScript(const QString &resourceName);
    // A script given as text (tests, scripts made at run time).
    static TLoadScript FromText(const QString &text);
    virtual ~TLoadScript() = default;

    // Before the first block again: a script can be walked twice.
    void Reset();
    // Moves to the next block and fills BlockName and Block; false when there is none.
    bool Next();
    // The first line at or after index that holds the marker; -1 when none or index is past
    // the last line.
    qsizetype FindMarker(qsizetype index) const;

    const QString &BlockName() const { return m_blockName; }
    const QStringList &Block() const { return m_block; }
    // The block's lines joined by CR LF, as it runs.
    QString BlockText() const;

    // Runs the block on db (unprepared: a batch may hold DDL). Errors pass to the caller as
    // EDatabaseError with the server's SQLSTATE.
    virtual void Execute(QSqlDatabase &db);
    // As Execute, but a block that fails because its object does not exist (SQLSTATE 42P01
    // undefined table, 42704 undefined object, 42883 undefined function) passes silently. Inside
    // a transaction the block runs under a savepoint, so the transaction stays usable.
    void ExecuteTolerant(QSqlDatabase &db);

    // Called with the block's text before it runs.
    std::function<void(const QString &)> OnBeforeExecute;

private:
    TLoadScript() = default;
    void setText(const QString &text);

    QStringList m_lines;
    qsizetype m_currentStart = -1;
    qsizetype m_nextStart = -1;
    QString m_blockName;
    QStringList m_block;
};

// True for the SQLSTATEs ExecuteTolerant lets pass.
bool IsMissingObjectState(const QString &sqlState);

} // namespace tarn
