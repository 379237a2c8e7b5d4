#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QVariantList>

#include <deque>
#include <functional>
#include <optional>

namespace tarn {

class TTARNTiver;
class TWorkerRun;

// The automation service on the session bus: the object "/TARNTiver" under the name
// "tarn.TARNTiver" with the interface "tarn.ITARNTiver" (its adaptor). Calls are answered
// later (delayed replies) and run one at a time: a call arriving while another one's window is
// open, or its file is loading, waits for it. The file of an importing call is loaded on a
// worker, so the windows keep painting meanwhile; the rest of a call runs on the GUI thread.
// Callers of another operating-system user are refused. Once the last caller has left the bus,
// LastCallerLeft is emitted; the program entry ends the program then. One instance serves all
// callers of the session.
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
    // The same after the call's file has been imported as the document docId.
    using TAfterImport = std::function<QVariantList(TTARNTiver &, int docId)>;

    explicit TAutomationServer(QObject *parent = nullptr);
    ~TAutomationServer() override;

    // Puts the object and then the name on connection. False when either is taken (another
    // instance serves this session); written to the program log.
    bool Register(const QDBusConnection &connection);

    // Takes the incoming call message: answered after its turn has come and work has run.
    void Serve(const QDBusMessage &message, TCallWork work);
    // The same for a call that imports fileName first, on a worker; then work runs.
    void ServeImport(const QDBusMessage &message, const QString &fileName, TAfterImport work);

Q_SIGNALS:
    void LastCallerLeft();

private:
    struct TPendingCall
    {
        QDBusMessage message;
        QString fileToImport; // empty for a call that imports nothing
        TAfterImport work;    // docId 0 when nothing was imported
    };

    void enqueue(TPendingCall call);
    bool callerIsOwnUser(const QString &caller) const;
    void serveNext();
    void startImport();
    void importFinished();
    void finish(const QDBusMessage &reply);
    QDBusMessage failureReply(const QString &failure) const;

    void callerLeft(const QString &caller);
    void endWhenNobodyIsLeft();

    QDBusConnection m_connection{QString()};
    QDBusServiceWatcher m_callers;
    std::deque<TPendingCall> m_pending;
    // The call being served; its import's run while the file loads.
    std::optional<TPendingCall> m_current;
    TWorkerRun *m_import = nullptr; // child while a file loads
    int m_importedDocId = 0;        // written by the import's worker
};

} // namespace tarn
