#include "server_liveness.h"

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString ServerConnectOptions(const TServerLiveness &liveness)
{
    // The session's settings travel in libpq's "options", one value in quotes: the driver
    // turns every ';' of its option text into a blank, so the settings are joined by blanks.
    const QString session =
        u"-c tcp_keepalives_idle=%1 -c tcp_keepalives_interval=%2 -c tcp_keepalives_count=%3 "
        u"-c client_connection_check_interval=%4s"_s.arg(liveness.KeepAlivesIdle)
            .arg(liveness.KeepAlivesInterval)
            .arg(liveness.KeepAlivesCount)
            .arg(liveness.KeepAlivesIdle);
    return QStringList{
        u"connect_timeout=%1"_s.arg(liveness.ConnectTimeout),
        u"keepalives=1"_s,
        u"keepalives_idle=%1"_s.arg(liveness.KeepAlivesIdle),
        u"keepalives_interval=%1"_s.arg(liveness.KeepAlivesInterval),
        u"keepalives_count=%1"_s.arg(liveness.KeepAlivesCount),
        // libpq takes milliseconds here.
        u"tcp_user_timeout=%1"_s.arg(qint64(liveness.TcpUserTimeout) * 1000),
        u"options='%1'"_s.arg(session),
    }
        .join(u';');
}

} // namespace tarn
