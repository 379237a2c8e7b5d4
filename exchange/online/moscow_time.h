#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace tarn {

// The depository keeps Moscow time: its working day bounds when the background mode asks for
// the state of orders. The offsets come from the time-zone database (QTimeZone), so a local zone
// that shifts for summer and Moscow, which does not, are both right all year.

// The depository's zone, "Europe/Moscow".
QTimeZone MoscowTimeZone();
// Minutes to add to local wall time at the instant at to get Moscow wall time (the zone local
// at that instant): 0 for Moscow itself, 60 for a zone two hours east of UTC.
int GetMoscowOffset(const QDateTime &at = QDateTime::currentDateTime(),
                    const QTimeZone &local = QTimeZone::systemTimeZone());
// The same instant in Moscow's zone (its date and time are Moscow wall time).
QDateTime LocalToMoscow(const QDateTime &value);
// Moscow wall time (value's date and time, whatever its zone says) as the same instant in the
// local zone.
QDateTime MoscowToLocal(const QDateTime &value);

} // namespace tarn
