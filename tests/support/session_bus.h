#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tarn::test {

// A private session bus: dbus-daemon with a session configuration and its socket in a
// temporary folder, started when made and ended when destroyed. While it lives
// DBUS_SESSION_BUS_ADDRESS names it, so the tools and programs a test starts (gdbus, the
// program itself, the daemon's activated services) use it; the previous value comes back at
// the end. serviceDir, when given, is where the bus looks for activation files. Fails the
// current test when the daemon does not start. One per test.
class TestSessionBus
{
public:
    explicit TestSessionBus(const QString &serviceDir = {});
    ~TestSessionBus();
    Q_DISABLE_COPY_MOVE(TestSessionBus)

    // Empty when the daemon did not start.
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QByteArray m_oldAddress;
    bool m_hadAddress = false;
};

// Calls method (interface.member) of object path on destination with gdbus, each argument in
// GVariant text ("'text'", "5", "true"), in a separate process; the test's event loop runs
// until it ends, so a service of this very process answers meanwhile.
struct TGdbusResult
{
    int exitCode = -1;
    QString output; // the reply as gdbus prints it: "(42,)"
    QString error;  // gdbus's error output
};
TGdbusResult GdbusCall(const QString &destination, const QString &path, const QString &method,
                       const QStringList &args);

} // namespace tarn::test
