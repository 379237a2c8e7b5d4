#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QVariantList>

#include <deque>
#include <functional>

namespace tarn {

class TTARNTiver;

// The automation service on the session bus: the object "/TARNTiver" under the name
// "tarn.TARNTiver" with the interface "tarn.ITARNTiver" (its adaptor). Calls are answered
// later (delayed replies) and run one at a time on the GUI thread: a call arriving while
// another one's window is open waits for it. Callers of another operating-system user are
// refused. Once the last caller has left the bus, LastCallerLeft is emitted; the program entry
// ends the program then. One instance serves all callers of the session.
class TAutomationServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAutomationServer)

public:
    static QString ServiceName();
    static QString ObjectPath();

    // The work of one call on the automation object: its output arguments (none, or the new
    // document's id). Throws what becomes the error reply.
    using TCallWork = std::function<QVariantList(TTARNTiver &)>;

    explicit TAutomationServer(QObject *parent = nullptr);
    ~TAutomationServer() override;

    // Puts the object and then the name on connection. False when either is taken (another
    // instance serves this session); written to the program log.
    bool Register(const QDBusConnection &connection);

    // Takes the incoming call message: answered after its turn has come and work has run.
    void Serve(const QDBusMessage &message, TCallWork work);

Q_SIGNALS:
    void LastCallerLeft();

private:
    struct TPendingCall
    {
        QDBusMessage message;
        TCallWork work;
    };

    bool callerIsOwnUser(const QString &caller) const;
    void serveNext();
    QDBusMessage answer(const TPendingCall &call) const;
    void callerLeft(const QString &caller);
    void endWhenNobodyIsLeft();

    QDBusConnection m_connection{QString()};
    QDBusServiceWatcher m_callers;
    std::deque<TPendingCall> m_pending;
    bool m_busy = false;
};

} // namespace tarn
