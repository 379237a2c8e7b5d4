/*
 * Starts a private dbus-daemon on a socket in a temporary folder, points DBUS_SESSION_BUS_ADDRESS
 * at it, and calls methods on the session bus through the gdbus tool. A non-empty m_address tells
 * the destructor that the variable was replaced and has to be put back. GdbusCall takes no bus
 * object: its child process finds the bus through the inherited environment, so a TestSessionBus
 * must be alive for the call to reach the private one.
 */
#include "session_bus.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

static QString sessionBusConfig(const QString &socket, const QString &serviceDir)
{
    QString config =
        uR"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  %2
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)"_s;
    const QString services =
        serviceDir.isEmpty() ? QString() : u"<servicedir>"_s + serviceDir + u"</servicedir>"_s;
    // Both values go in with one arg() call, so a "%2" inside the socket path is not taken for the
    // second placeholder.
    return config.arg(socket, services);
}

TestSessionBus::TestSessionBus(const QString &serviceDir)
{
    const QString configFile = m_dir.filePath(u"session.conf"_s);
    QFile config(configFile);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(sessionBusConfig(m_dir.filePath(u"bus"_s), serviceDir).toUtf8()) < 0) {
        ADD_FAILURE() << "cannot write the bus configuration";
        return;
    }
    // Closing flushes the file, so the daemon started next reads the whole configuration.
    config.close();
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start(u"dbus-daemon"_s,
                   {u"--config-file="_s + configFile, u"--nofork"_s, u"--print-address"_s});
    // The daemon prints its address once it listens.
    while (m_daemon.waitForReadyRead(30000) && !m_daemon.canReadLine()) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        ADD_FAILURE() << "dbus-daemon did not start: "
                      << m_daemon.readAllStandardError().toStdString();
        return;
    }
    // An unset variable and an empty one both read as empty bytes, so whether it was set is kept
    // apart for the destructor.
    m_hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    m_oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

TestSessionBus::~TestSessionBus()
{
    if (!m_address.isEmpty()) {
        if (m_hadAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(30000);
    }
}

TGdbusResult GdbusCall(const QString &destination, const QString &path, const QString &method,
                       const QStringList &args)
{
    QProcess gdbus;
    QEventLoop loop;
    QObject::connect(&gdbus, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started reports only an error and never emits finished.
    QObject::connect(&gdbus, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // A call that never ends fails the test instead of hanging the suite.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    gdbus.start(u"gdbus"_s, QStringList{u"call"_s, u"--session"_s, u"--dest"_s, destination,
                                        u"--object-path"_s, path, u"--method"_s, method} +
                                args);
    // A start that failed at once has already sent its signal, before the loop ran; entering the
    // loop then would wait for the timer.
    if (gdbus.state() != QProcess::NotRunning)
        loop.exec();
    TGdbusResult result;
    if (gdbus.state() != QProcess::NotRunning) {
        gdbus.kill();
        gdbus.waitForFinished();
        ADD_FAILURE() << "gdbus call " << method.toStdString() << " did not end";
        return result;
    }
    // After a crash the exit code has no meaning, so -1 stands for it.
    result.exitCode = gdbus.exitStatus() == QProcess::NormalExit ? gdbus.exitCode() : -1;
    result.output = QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
    result.error = QString::fromUtf8(gdbus.readAllStandardError()).trimmed();
    return result;
}

} // namespace tarn::test
