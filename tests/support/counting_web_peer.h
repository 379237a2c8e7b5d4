/*
 * Runs a small Python server as a child process and learns its port from the one line it prints.
 * Connections are counted through the log file alone: the child appends to it and the object reads
 * it afresh at each question.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#include <utility>

namespace tarn::test {

// A web server on 127.0.0.1 (Python's http.server) that writes a line into log for every
// connection it gets and answers nothing found: what a document fetched while it was read.
// Stopped with the object.
class CountingWebPeer
{
public:
    explicit CountingWebPeer(QString log)
        : m_log(std::move(log))
    {
        // Port 0 lets the system pick a free one. The socket already listens when the port is
        // printed, and the flush sends that line through the pipe at once. The log line is written
        // before the request is read, so a connection without a valid request counts too.
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"),
                        QStringLiteral("import http.server, sys\n"
                                       "class H(http.server.BaseHTTPRequestHandler):\n"
                                       "    def handle(self):\n"
                                       "        open(sys.argv[1], 'a').write('connection\\n')\n"
                                       "        super().handle()\n"
                                       "    def do_GET(self):\n"
                                       "        self.send_error(404)\n"
                                       "    do_HEAD = do_OPTIONS = do_GET\n"
                                       "    def log_message(self, *args):\n"
                                       "        pass\n"
                                       "server = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                                       "print(server.server_address[1], flush=True)\n"
                                       "server.serve_forever()\n"),
                        m_log});
        // The port stays 0 when the server doesn't start or prints nothing within 30 seconds.
        if (m_server.waitForStarted() && m_server.waitForReadyRead(30000))
            m_port = m_server.readLine().trimmed().toInt();
    }
    ~CountingWebPeer()
    {
        // The server loop doesn't end by itself.
        m_server.kill();
        m_server.waitForFinished();
    }
    Q_DISABLE_COPY_MOVE(CountingWebPeer)

    int Port() const { return m_port; }
    int Connections() const
    {
        QFile log(m_log);
        // No log file yet means no connection yet.
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    }

private:
    QString m_log;
    QProcess m_server;
    int m_port = 0;
};

} // namespace tarn::test
