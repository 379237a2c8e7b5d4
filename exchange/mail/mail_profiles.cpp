/*
 * Reads the mail profiles out of the settings store and finds one of them by name. The default
 * flag is settled while reading, so looking up "@" needs no settings.
 */
#include "mail_profiles.h"

#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QList<TMailProfile> ReadMailProfiles(const TParamStore &settings)
{
    QList<TMailProfile> profiles;
    const QString defaultName = settings.GetStr(u"MAILPROFILEDEFAULT"_s).trimmed();
    for (const QString &part : settings.GetStr(u"MAILPROFILES"_s).split(u';', Qt::SkipEmptyParts)) {
        TMailProfile profile;
        profile.Name = part.trimmed();
        // The key takes the trimmed name: " Work " in the list leads to "MAILPROFILE.Work.ROOT".
        const QString key = u"MAILPROFILE."_s + profile.Name + u'.';
        profile.Root = settings.GetStr(key + u"ROOT"_s);
        if (profile.Name.isEmpty() || profile.Root.isEmpty())
            continue;
        profile.Address = settings.GetStr(key + u"ADDRESS"_s);
        profile.SmtpHost = settings.GetStr(key + u"SMTPHOST"_s);
        if (profile.SmtpHost.isEmpty())
            profile.SmtpHost = u"127.0.0.1:25"_s;
        // An unset default name marks no profile, since empty names were skipped above.
        profile.Default = profile.Name.compare(defaultName, Qt::CaseInsensitive) == 0;
        profiles << profile;
    }
    return profiles;
}

std::optional<TMailProfile> FindMailProfile(const QList<TMailProfile> &profiles,
                                            const QString &name)
{
    for (const TMailProfile &profile : profiles) {
        // The first match in list order wins; "@" finds nothing when no profile is marked as the
        // default.
        if (name == u"@"_s ? profile.Default : profile.Name.compare(name, Qt::CaseInsensitive) == 0)
            return profile;
    }
    return std::nullopt;
}

} // namespace tarn
