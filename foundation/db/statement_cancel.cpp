#include "statement_cancel.h"

#include <foundation/log/tarn_log.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The handles are those of the C libraries Qt's drivers link: the system SQLite and libpq,
// which are the ones linked here. Qt names the server's handle after libpq's struct
// ("pg_conn*"), older versions after its typedef ("PGconn*").
struct TStatementCanceller::TTarget
{
    sqlite3 *Sqlite = nullptr; // not owned: the driver's
    PGcancel *Server = nullptr;

    ~TTarget()
    {
        if (Server)
            PQfreeCancel(Server);
    }
};

TStatementCanceller::TStatementCanceller() = default;

TStatementCanceller::~TStatementCanceller() = default;

void TStatementCanceller::Attach(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    auto target = std::make_unique<TTarget>();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        target->Sqlite = *static_cast<sqlite3 *const *>(handle.constData());
    } else if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
                                    qstrcmp(handle.typeName(), "pg_conn*") == 0)) {
        // The cancel object is made here, on the connection's thread, which alone may use the
        // connection itself; PQcancel on that object is safe from any thread.
        target->Server = PQgetCancel(*static_cast<PGconn *const *>(handle.constData()));
    }
    const QMutexLocker lock(&m_lock);
    m_target = std::move(target);
}

void TStatementCanceller::Detach()
{
    const QMutexLocker lock(&m_lock);
    m_target.reset();
}

bool TStatementCanceller::Cancel()
{
    const QMutexLocker lock(&m_lock);
    if (!m_target)
        return false;
    if (m_target->Sqlite) {
        sqlite3_interrupt(m_target->Sqlite);
        return true;
    }
    if (m_target->Server) {
        char reason[256] = {};
        if (PQcancel(m_target->Server, reason, sizeof reason))
            return true;
        WriteLog(u"Не удалось прервать запрос на сервере: "_s + QString::fromLocal8Bit(reason));
    }
    return false;
}

TStatementCancelScope::TStatementCancelScope(TStatementCanceller &canceller, const QSqlDatabase &db)
    : m_canceller(canceller)
{
    m_canceller.Attach(db);
}

TStatementCancelScope::~TStatementCancelScope()
{
    m_canceller.Detach();
}

} // namespace tarn
