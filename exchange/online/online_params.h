#pragma once

#include <QString>

namespace tarn {

// The background mode's system parameters of group "SYS": whether it starts with the
// workstation (ONLINE_AUTOSTART), on which computer (ONLINE_ACTIVE_COMP) and as which user
// (ONLINE_USER_ID, kept as the user's id and shown as the user's code). Missing rows are made
// empty when read. Calling thread's data module; database failures pass to the caller.
class TOnlineParams
{
public:
    // "YES" in any case.
    bool GetAutoStart() const;
    void SetAutoStart(bool autoStart) const;
    QString GetActiveComp() const;
    void SetActiveComp(const QString &computerName) const;
    // The code of the user whose id is stored; empty when none is stored or no user has it.
    QString GetUserCode() const;
    // Stores the id of the user of that code; a code no user has clears the parameter.
    void SetUserCode(const QString &userCode) const;
    // ONLINE_INTERVAL, seconds between two turns (made "300" with its description when missing;
    // an empty value or one that is no positive number counts as 300, more than a day as a
    // day), in milliseconds.
    int GetIntervalMs() const;
};

// The program's one reader and writer of these parameters.
const TOnlineParams &GetOnlineParams();

} // namespace tarn
