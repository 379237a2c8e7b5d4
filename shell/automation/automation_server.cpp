#include "automation_server.h"

#include "tarn_tiver.h"
#include "tarn_tiver_adaptor.h"

#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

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
    new TTARNTiverAdaptor(this);
    m_callers.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_callers, &QDBusServiceWatcher::serviceUnregistered, this,
            &TAutomationServer::callerLeft);
}

TAutomationServer::~TAutomationServer()
{
    if (!m_connection.isConnected())
        return;
    m_connection.unregisterService(ServiceName());
    m_connection.unregisterObject(ObjectPath());
}

bool TAutomationServer::Register(const QDBusConnection &connection)
{
    m_connection = connection;
    m_callers.setConnection(connection);
    if (!m_connection.registerObject(ObjectPath(), this, QDBusConnection::ExportAdaptors) ||
        !m_connection.registerService(ServiceName())) {
        WriteLog(LogFormat(u"Служба автоматизации \"%1\" не зарегистрирована на шине: %2"_s,
                           ServiceName(), m_connection.lastError().message()));
        return false;
    }
    return true;
}

void TAutomationServer::Serve(const QDBusMessage &message, TCallWork work)
{
    message.setDelayedReply(true);
    const QString caller = message.service();
    if (!callerIsOwnUser(caller)) {
        WriteLog(u"Вызов службы автоматизации от другого пользователя отклонён: "_s + caller);
        m_connection.send(message.createErrorReply(
            QDBusError::AccessDenied, u"Вызов от другого пользователя системы отклонён"_s));
        return;
    }
    if (!m_callers.watchedServices().contains(caller))
        m_callers.addWatchedService(caller);
    m_pending.push_back({message, std::move(work)});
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
    if (m_busy || m_pending.empty())
        return;
    const TPendingCall call = std::move(m_pending.front());
    m_pending.pop_front();
    m_busy = true;
    const QDBusMessage reply = answer(call);
    m_busy = false;
    m_connection.send(reply);
    if (m_pending.empty())
        endWhenNobodyIsLeft();
    else
        QMetaObject::invokeMethod(this, &TAutomationServer::serveNext, Qt::QueuedConnection);
}

QDBusMessage TAutomationServer::answer(const TPendingCall &call) const
{
    QString failure;
    try {
        TTARNTiver tiver;
        return call.message.createReply(call.work(tiver));
    } catch (const Exception &e) {
        failure = e.Message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = u"Неизвестная ошибка"_s;
    }
    WriteLog(LogFormat(u"Вызов %1 службы автоматизации не выполнен: %2"_s, call.message.member(),
                       failure));
    return call.message.createErrorReply(QDBusError::Failed, failure);
}

void TAutomationServer::callerLeft(const QString &caller)
{
    m_callers.removeWatchedService(caller);
    endWhenNobodyIsLeft();
}

void TAutomationServer::endWhenNobodyIsLeft()
{
    if (!m_busy && m_pending.empty() && m_callers.watchedServices().isEmpty())
        Q_EMIT LastCallerLeft();
}

} // namespace tarn
