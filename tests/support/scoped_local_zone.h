#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace tarn::test {

// The process's local time zone (TZ) for the life of the scope; the previous one comes back
// after, so no other test sees it.
class TScopedLocalZone final
{
public:
    explicit TScopedLocalZone(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TScopedLocalZone()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    Q_DISABLE_COPY_MOVE(TScopedLocalZone)

private:
    bool m_had;
    QByteArray m_previous;
};

} // namespace tarn::test
