#include "moscow_time.h"

namespace tarn {

QTimeZone MoscowTimeZone()
{
    static const QTimeZone zone("Europe/Moscow");
    return zone;
}

int GetMoscowOffset(const QDateTime &at, const QTimeZone &local)
{
    // Both offsets at the same instant: a summer shift of the local zone counts only when it is
    // in force.
    return (MoscowTimeZone().offsetFromUtc(at) - local.offsetFromUtc(at)) / 60;
}

QDateTime LocalToMoscow(const QDateTime &value)
{
    return value.toTimeZone(MoscowTimeZone());
}

QDateTime MoscowToLocal(const QDateTime &value)
{
    return QDateTime(value.date(), value.time(), MoscowTimeZone()).toLocalTime();
}

} // namespace tarn
