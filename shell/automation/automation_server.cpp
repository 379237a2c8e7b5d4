/*
 * Turns incoming bus calls into a queue served one at a time. Serve and ServeImport wrap a call as
 * a pending entry, enqueue admits it and posts serveNext, and serveNext moves the front entry into
 * m_current. A plain call runs its work there; an importing one goes through startImport and ends
 * in importFinished. Each served call must end in finish, which clears m_current, sends the reply
 * and posts the next turn: while m_current is set, nothing else is served.
 */
#include "automation_server.h"

#include "tarn_tiver.h"
#include "tarn_tiver_adaptor.h"

#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>
#include <ui/progress/worker_run.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <exception>

#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TAutomationServer::ServiceName()
{
    return u"tarn.TARNTiver"_s;
}
QString TAutomationServer::ObjectPath()
{
    return u"/TARNTiver"_s;
}

TAutomationServer::TAutomationServer(QObject *parent)
    : QObject(parent)
{
    // ExportAdaptors publishes the adaptors found among this object's children, so it must exist
    // before Register; the parent frees it.
    new TTARNTiverAdaptor(this);
    m_callers.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_callers, &QDBusServiceWatcher::serviceUnregistered, this,
            &TAutomationServer::callerLeft);
}

TAutomationServer::~TAutomationServer()
{
    // Without Register the connection is still the unconnected one from the member's initializer,
    // and there is nothing to withdraw.
    if (!m_connection.isConnected())
        return;
    m_connection.unregisterService(ServiceName());
    m_connection.unregisterObject(ObjectPath());
}

bool TAutomationServer::Register(const QDBusConnection &connection)
{
    m_connection = connection;
    m_callers.setConnection(connection);
    // The object goes first, so a caller that finds the name finds the object behind it too.
    if (!m_connection.registerObject(ObjectPath(), this, QDBusConnection::ExportAdaptors) ||
        !m_connection.registerService(ServiceName())) {
        WriteLog(LogFormat(u"Служба автоматизации \"%1\" не зарегистрирована на шине: %2"_s,
                           ServiceName(), m_connection.lastError().message()));
        return false;
    }
    return true;
}

// The text a caller gets for what its call threw.
static QString failureText(const std::exception_ptr &failure)
{
    // An exception_ptr shows its type only when rethrown.
    try {
        std::rethrow_exception(failure);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"Неизвестная ошибка"_s;
    }
}

void TAutomationServer::Serve(const QDBusMessage &message, TCallWork work)
{
    // The wrapper drops the document id, and the empty file name makes serveNext skip the import.
    enqueue({message, QString(), [work = std::move(work)](TTARNTiver &tiver, int) {
                 return work(tiver);
             }});
}

void TAutomationServer::ServeImport(const QDBusMessage &message, const QString &fileName,
                                    TAfterImport work)
{
    enqueue({message, fileName, std::move(work)});
}

void TAutomationServer::enqueue(TPendingCall call)
{
    // Keeps QtDBus from answering by itself when the adaptor's slot returns, so each path from
    // here on has to send a reply.
    call.message.setDelayedReply(true);
    const QString caller = call.message.service();
    if (!callerIsOwnUser(caller)) {
        WriteLog(u"Вызов службы автоматизации от другого пользователя отклонён: "_s + caller);
        m_connection.send(call.message.createErrorReply(
            QDBusError::AccessDenied, u"Вызов от другого пользователя системы отклонён"_s));
        return;
    }
    // Only admitted callers are watched, once each however many calls they make; a refused one
    // does not keep the program running.
    if (!m_callers.watchedServices().contains(caller))
        m_callers.addWatchedService(caller);
    m_pending.push_back(std::move(call));
    // Queued: the call that is running may be inside a window's modal loop right now.
    QMetaObject::invokeMethod(this, &TAutomationServer::serveNext, Qt::QueuedConnection);
}

bool TAutomationServer::callerIsOwnUser(const QString &caller) const
{
    // The bus vouches for the caller's user; a name it cannot place is refused.
    const QDBusReply<uint> uid = m_connection.interface()->serviceUid(caller);
    return uid.isValid() && uid.value() == ::getuid();
}

void TAutomationServer::serveNext()
{
    // If call B arrives while A's work is in a modal loop, B's posted turn returns here; finish
    // for A then sees B waiting and posts another.
    if (m_current || m_pending.empty())
        return;
    m_current = std::move(m_pending.front());
    m_pending.pop_front();
    try {
        TTARNTiver tiver;
        tiver.EnsureLogin();
        if (!m_current->fileToImport.isEmpty()) {
            TTARNTiver::CheckFileName(m_current->fileToImport);
            startImport();
            // m_current stays set while the worker loads the file; importFinished completes the
            // call.
            return;
        }
        finish(m_current->message.createReply(m_current->work(tiver, 0)));
    } catch (...) {
        // The reply is built from m_current, so it must be ready before finish clears it.
        finish(failureReply(failureText(std::current_exception())));
    }
}

void TAutomationServer::startImport()
{
    const QString fileName = m_current->fileToImport;
    m_importedDocId = 0;
    // The worker gets its own copy of the name and does not touch m_current.
    m_import = new TWorkerRun(
        [this, fileName](TWorkControl &) { m_importedDocId = TTARNTiver::LoadFile(fileName); },
        this);
    connect(m_import, &TWorkerRun::Finished, this, &TAutomationServer::importFinished);
    m_import->Start();
}

void TAutomationServer::importFinished()
{
    // The run is inside its own signal still: freed once it has left it.
    const std::exception_ptr failure = m_import->Failure();
    m_import->deleteLater();
    m_import = nullptr;
    if (failure) {
        finish(failureReply(failureText(failure)));
        return;
    }
    try {
        TTARNTiver tiver;
        finish(m_current->message.createReply(m_current->work(tiver, m_importedDocId)));
    } catch (...) {
        finish(failureReply(failureText(std::current_exception())));
    }
}

QDBusMessage TAutomationServer::failureReply(const QString &failure) const
{
    WriteLog(LogFormat(u"Вызов %1 службы автоматизации не выполнен: %2"_s,
                       m_current->message.member(), failure));
    return m_current->message.createErrorReply(QDBusError::Failed, failure);
}

void TAutomationServer::finish(const QDBusMessage &reply)
{
    // Cleared first, because endWhenNobodyIsLeft counts a set m_current as work still under way.
    m_current.reset();
    m_connection.send(reply);
    if (m_pending.empty())
        endWhenNobodyIsLeft();
    else
        QMetaObject::invokeMethod(this, &TAutomationServer::serveNext, Qt::QueuedConnection);
}

void TAutomationServer::callerLeft(const QString &caller)
{
    m_callers.removeWatchedService(caller);
    endWhenNobodyIsLeft();
}

void TAutomationServer::endWhenNobodyIsLeft()
{
    // A caller may leave during its own call: callerLeft then finds m_current set and stays
    // silent, and the signal comes from finish once the queue is empty.
    if (!m_current && m_pending.empty() && m_callers.watchedServices().isEmpty())
        Q_EMIT LastCallerLeft();
}

} // namespace tarn
