#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarn {

class TParamStore;

// A mail profile: a named Maildir whose root is the inbox, with the address it sends from and
// the local mail system that takes its submissions.
struct TMailProfile
{
    QString Name;
    QString Root;
    QString Address;  // the From addr-spec of its messages
    QString SmtpHost; // where submissions go; "127.0.0.1:25" when not set
    bool Default = false;
};

// The profiles of the settings store: MAILPROFILES lists the names separated by ";",
// MAILPROFILEDEFAULT names the default one, and each profile has MAILPROFILE.<name>.ROOT,
// .ADDRESS and .SMTPHOST. Profiles without a root are left out.
QList<TMailProfile> ReadMailProfiles(const TParamStore &settings);
// The profile of that name (case ignored), or the default one for "@".
std::optional<TMailProfile> FindMailProfile(const QList<TMailProfile> &profiles,
                                            const QString &name);

} // namespace tarn
