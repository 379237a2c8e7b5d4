#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarn {

class TCounterList;
class TCounterThread;
class TQVTADOClientDataSet;

// An id counter that hands out ids from a block reserved in the table, so that most ids cost
// no database round trip.
struct TCachedCounterInfo
{
    QString Name;        // upper case
    qint32 LastId = 0;   // the last id handed out
    qint32 BlockEnd = 0; // the last id of the reserved block
    qint32 BlockSize = 0;
};

// While alive, TCounterList::NextId on the scope's thread hands out ids from blocks drawn
// in one step per counter (16 ids first, doubling up to 1024, or see ExpectIds), instead of
// crossing to the list's thread for every id: a bulk fill or copy draws thousands. Ids left
// in a block when the scope ends are a gap, as a cached counter's block is at program end.
//
// Inside a caller's file-database transaction a scope of kind Committed draws one id there as
// without a scope (a block drawn in a transaction would be given back by its rollback while the
// scope still handed it out). A scope of kind InCallerTransaction draws its blocks there too,
// with the same statements as a single id: for work whose rows go with the transaction (a
// reading that inserts thousands of rows). A rollback of that transaction gives back the blocks
// drawn in it along with the rows, and the scope forgets them. Such a scope must end before a
// savepoint it was opened under is rolled back (the transaction object reports only the
// outermost end). On the server every block is committed at once, whatever the kind.
//
// Scopes nest; the outermost holds the blocks, and blocks are drawn in the caller's
// transaction while any open scope of the thread is of kind InCallerTransaction.
class TIdBlockScope final
{
public:
    enum class TKind { Committed, InCallerTransaction };

    explicit TIdBlockScope(TKind kind = TKind::Committed);
    ~TIdBlockScope();
    Q_DISABLE_COPY_MOVE(TIdBlockScope)

    // The outermost scope of the calling thread, or null.
    static TIdBlockScope *Current();

    // Work that knows how many rows it makes (an import of a file's records) says so: a
    // counter that needs a second block then draws the rest of that many ids at once rather
    // than doubling its block, a trip to the counters each. A counter drawn only once still
    // takes the small first block, unless it is one of perRow, the counters the work draws
    // about one id of per row: those take the whole count at their first draw (each draw is
    // a committed transaction). Held by the outermost scope; the largest count holds.
    void ExpectIds(qsizetype count, const QStringList &perRow = {});

private:
    friend class TCounterList;
    struct TBlock
    {
        qint32 Next = 0; // the next id to hand out
        qint32 End = 0;  // past the block's last id
        int Size = 0;    // of the last block drawn
        qint64 Drawn = 0; // ids drawn in all of the counter's blocks
        bool InTransaction = false; // drawn in the caller's open transaction
    };
    struct TBlocks
    {
        // Counter names compare without case, as the table's do.
        struct TKeyLess
        {
            bool operator()(const std::pair<const TCounterList *, QString> &a,
                            const std::pair<const TCounterList *, QString> &b) const;
        };
        std::map<std::pair<const TCounterList *, QString>, TBlock, TKeyLess> ByCounter;
        bool Watching = false; // waits for the caller's transaction to end
        qint64 Expected = 0;   // ids the work expects to draw per counter (ExpectIds)
        QStringList PerRow;    // counters that draw about Expected ids (any case)
    };
    // Whether an open scope of the thread draws in the caller's transaction.
    static bool DrawsInCallerTransaction();
    // Forgets the blocks drawn in the caller's transaction when it rolls back.
    void watchCallerTransaction();

    bool m_outermost;
    TKind m_kind;
    std::shared_ptr<TBlocks> m_blocks; // shared with the transaction's end action
};

// The named counters of table s_counters, shared by every workstation of one database:
// document numbers (prefix + number + suffix, restarting every period) and table keys.
//
// Threads: any thread may call any operation. The list works on a thread of its own, which
// owns the list's connection (a clone of the connection it was made on, opened at creation)
// and runs the operations one at a time in order of arrival; a caller waits for its own. So a
// draw is atomic inside the program and a number drawn is committed at once. On the server the
// GUI thread waits no longer than its bound on server waits (TServerWaitBound): the list's
// thread is bound as the GUI thread is, and a job not ended in time is given up with the same
// words; a counter row another workstation's session holds is waited for within the bound on
// row waits, then refused: "Номер документа сейчас выдает другое рабочее место ...".
//
// Between workstations: on the server a draw is one update of the counter's row that returns
// the new value; the update locks the row, so a draw waits for another workstation's and then
// counts on from it, never refused and never retried. On the file database, which has no row
// locks, the row is updated optimistically (the update requires the values it read) and
// retried after a reload and a pause, six attempts in all.
//
// One exception: on the file database a caller inside an open transaction of its own
// connection (GetTarnTransaction) draws there (NextValue, NextId), since the list's connection
// would wait for that transaction's write lock. Such a number belongs to the caller's
// transaction: a rollback gives it back. On the server the list's connection never waits for
// the caller's, and every draw is committed at once.
//
// Owner: whoever makes it; the program's one list is GetCounterList's. Destroying the list
// closes its connection; no call may be running then. The connection is recorded in the
// connection registry, which closes it before the file database is used exclusively; the
// next operation opens it again.
class TCounterList final
{
public:
    // Clones connectionName (which must exist; it is not used otherwise), opens the clone,
    // raises the key counters that lag behind their tables and reads the counters. Throws
    // EDatabaseError when the connection does not open or the table cannot be read.
    explicit TCounterList(const QString &connectionName);
    ~TCounterList();
    Q_DISABLE_COPY_MOVE(TCounterList)

    // The next number of the counter as text: prefix + number + suffix; the number starts
    // again at 1 when today lies in a later period (day, month, quarter, year) than the
    // counter's last draw. An unknown name creates the counter (period of a day). Throws
    // EConvertError for a period that is no number, and database errors; on the file database
    // Exception "Заблокирована база данных. Попробуйте еще раз." when the row stays contended
    // after six attempts, on the server EDatabaseError "Счетчик <name> не изменен" when a
    // trigger refuses the update.
    QString NextValue(const QString &name);
    // Gives value (as NextValue handed it out) back when it is still the counter's last value;
    // otherwise nothing changes (on the server one guarded update). Throws as NextValue.
    void ReturnValue(const QString &name, const QString &value);
    // The next id: cached counters from their reserved block, others straight from the table;
    // never restarted by a period. Inside a caller's file-database transaction one id is drawn
    // there, cached counter or not, unless a TIdBlockScope of kind InCallerTransaction is open
    // (then its block is drawn there); else, while a TIdBlockScope is open on the calling
    // thread, from its block. A counter with a prefix or suffix throws EConvertError.
    qint32 NextId(const QString &name);
    // Forgets the reserved blocks: each cached counter reserves a new one on its next id.
    void ResetCache();
    // Reads the counter rows again. A draw notices a row changed since it was read only by its
    // value: after a prefix, suffix or period was written outside the list (the settings
    // dialog), the next draw must not build its number from the old ones.
    void Reload();

    // Today's date for the draws (the system date by default); called on the list's thread.
    void SetClock(std::function<QDate()> today);
    // The longest pause before a contended draw of the file database tries again (random from
    // 0; default 999 ms).
    // A caller on the GUI thread never pauses: its draw tries again at once.
    void SetMaxRetryPause(std::chrono::milliseconds pause);

private:
    // Everything below runs on the list's thread only.
    void open();
    void close() noexcept;
    // Opens the connection again after it was handed back (see TConnectionRegistry).
    void ensureOpen();
    void RepairCounter(const QString &column, const QString &table);
    // mayPause: the caller may wait between contended attempts (not the GUI thread).
    QString Draw(const QString &name, int step, const QString &returned, bool take,
                 const QDate &date, bool mayPause);
    std::optional<QString> TryDraw(const QString &name, int step, const QString &returned,
                                   bool take, const QDate &date);
    void locateOrAppend(const QString &name);
    QString takeValue(int step, const QDate &date);
    void giveBack(int step, const QString &returned);
    qint32 nextCachedId(TCachedCounterInfo &counter, const QString &name, bool mayPause);
    qint32 nextIdOfBlock(TIdBlockScope &scope, const QString &name);
    // How long the calling thread waits for a job of the list's thread: unset but for the GUI
    // thread on a server's counters, which waits no longer than its bound on server waits.
    std::optional<std::chrono::milliseconds> patience() const;

    std::unique_ptr<TCounterThread> m_thread;
    QString m_source;     // the connection the list's own is cloned from
    bool m_server = false; // the list's connection is a server's
    QString m_connection; // empty while handed back
    std::unique_ptr<TQVTADOClientDataSet> m_counters;
    std::vector<TCachedCounterInfo> m_cached;
    std::function<QDate()> m_today;
    std::chrono::milliseconds m_maxRetryPause{999};
    QString m_lastApplyError;
};

// The program's counter list, made on the first call from connectionName (a clone of it, see
// TCounterList); later calls ignore the argument. Any thread.
TCounterList &GetCounterList(const QString &connectionName);
// Frees the program's list (program end, tests); no other thread may be using it then.
void FreeCounterList();

} // namespace tarn
