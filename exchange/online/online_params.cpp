/*
 * Turns the SYS control variables into typed settings and back, everything being stored as text.
 * The class keeps no values between calls, so each getter goes through GetControlVar again and
 * text that cannot be used falls back to a default.
 */
#include "online_params.h"

#include <documents/lookups/reference_lookups.h>
#include <foundation/dm/system_settings.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString onlineParam(const QString &name)
{
    return GetControlVar(u"SYS"_s, name, {});
}

static void setOnlineParam(const QString &name, const QString &value)
{
    SetControlVar(u"SYS"_s, name, value);
}

bool TOnlineParams::GetAutoStart() const
{
    return onlineParam(u"ONLINE_AUTOSTART"_s).compare(u"YES"_s, Qt::CaseInsensitive) == 0;
}

void TOnlineParams::SetAutoStart(bool autoStart) const
{
    setOnlineParam(u"ONLINE_AUTOSTART"_s, autoStart ? u"YES"_s : u"NO"_s);
}

QString TOnlineParams::GetActiveComp() const
{
    return onlineParam(u"ONLINE_ACTIVE_COMP"_s);
}

void TOnlineParams::SetActiveComp(const QString &computerName) const
{
    setOnlineParam(u"ONLINE_ACTIVE_COMP"_s, computerName);
}

QString TOnlineParams::GetUserCode() const
{
    bool isNumber = false;
    // For empty or non-numeric text toInt leaves isNumber false, so the user lookup is skipped.
    const int userId = onlineParam(u"ONLINE_USER_ID"_s).toInt(&isNumber);
    // The member hides the lookup of the same name.
    return isNumber ? tarn::GetUserCode(userId) : QString();
}

void TOnlineParams::SetUserCode(const QString &userCode) const
{
    // An unknown code gives -1, stored as empty text, which GetUserCode then reads as no user.
    const int userId = GetUserIdByCode(userCode);
    setOnlineParam(u"ONLINE_USER_ID"_s, userId == -1 ? QString() : QString::number(userId));
}

int TOnlineParams::GetIntervalMs() const
{
    static constexpr int kDefaultSeconds = 300;
    bool isNumber = false;
    // For example, "45" gives 45000, "0" or "abc" gives 300000, and "100000" is cut to 86400 and
    // gives 86400000, which still fits an int.
    const int seconds =
        GetControlVar(u"SYS"_s, u"ONLINE_INTERVAL"_s,
                      u"Период ожидания между двумя запусками приема/передачи документов в "
                      "фоновом режиме обмена (c)"_s,
                      QString::number(kDefaultSeconds), true)
            .trimmed()
            .toInt(&isNumber);
    // At most a day, so the milliseconds stay within range.
    return (isNumber && seconds > 0 ? qMin(seconds, 86400) : kDefaultSeconds) * 1000;
}

const TOnlineParams &GetOnlineParams()
{
    static const TOnlineParams params;
    return params;
}

} // namespace tarn
