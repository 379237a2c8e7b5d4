#pragma once

#include "pdf_process.h"

#include <QDeadlineTimer>
#include <QString>

#include <sys/types.h>

namespace tarn {

// How waiting for the helper's bytes ended.
enum class TPdfHelperWait : int { Read, Ended, Cancelled, TimedOut, Refused };

// One run of the PDF helper program on one file: its process (bubblewrap's, in a sandbox) and
// the socket its standard input and output are. Started from a thread of its own that lives
// as long as the program (a sandbox ends with the thread that started it, and a helper opened
// by a worker outlives the worker); ended without waiting: a helper killed is reaped there too.
// Nothing here reads what the helper says as anything but bytes: TPdfProcess checks them.
// Used by one thread at a time.
class TPdfHelperProcess final
{
public:
    using TWait = TPdfHelperWait;

    // Throws Exception when the helper cannot be started.
    TPdfHelperProcess(const QString &program, const QString &pdfFile, const TPdfLimits &limits);
    ~TPdfHelperProcess();
    Q_DISABLE_COPY_MOVE(TPdfHelperProcess)

    qint64 Pid() const { return m_pid > 0 ? m_pid : 0; }
    // Whether it still runs: a helper may end while nobody asks it (killed, say).
    bool Alive();

    // The wall-clock deadline of the next answer (the limits' wall time).
    void StartQuestion();
    bool Send(const QByteArray &bytes);
    // Reads size bytes. The cancel and the deadline are looked at on every pass, however the
    // helper trickles its bytes, and at least every tenth of a second while it says nothing.
    TWait Read(void *data, size_t size, const TPdfProcess::TCancelled &cancelled);

    // Ends the helper and tells why it ended: the limit it met (TimedOut: NoAnswer), or
    // CannotDraw when it met none (Refused: it said what it was not asked). how == Ended: it closed
    // its output, so it is given a moment to end by itself and tell how (cancelled cuts that
    // short); otherwise it is killed at once. Never waits for a killed process: what is not gone
    // yet is reaped later.
    TPdfPageFailure End(TWait how, const TPdfProcess::TCancelled &cancelled = {});

private:
    TPdfLimits m_limits;
    pid_t m_pid = 0;
    int m_socket = -1;
    QDeadlineTimer m_deadline;
};

} // namespace tarn
