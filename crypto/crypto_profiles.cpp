/*
 * Reads profiles and object identifiers from an INI file into lists once, in the constructors; the
 * lookups then search those lists in file order and return the first exact match. A later change
 * of the file is noticed by comparing its stamp, not by these classes.
 */
#include "crypto_profiles.h"

#include "vcert_errors.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The generic configuration folder does not depend on the application's name, so another program
// arrives at the same path.
QString ValidataProfileFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/tarn/mpki.ini"_s;
}

TCryptoProfiles::TCryptoProfiles(const QString &fileName)
{
    const QSettings ini(fileName, QSettings::IniFormat);
    const int count = ini.value(u"Profiles/count"_s, 0).toInt();
    m_curSel = ini.value(u"Profiles/CurSel"_s, -1).toInt();
    // Sections are numbered from 0: a count of 2 reads Profile0 and Profile1.
    for (int n = 0; n < count; ++n) {
        TCryptoProfile profile;
        profile.ProfileName = ini.value(u"Profile%1/ProfileName"_s.arg(n)).toString();
        profile.BasePath = ini.value(u"Profile%1/BasePath"_s.arg(n)).toString();
        if (!profile.BasePath.endsWith(u'/'))
            profile.BasePath += u'/';
        profile.Number = n;
        m_items << profile;
    }
}

std::optional<TCryptoProfile> TCryptoProfiles::Find(const QString &name) const
{
    for (const TCryptoProfile &profile : m_items) {
        if (profile.ProfileName == name)
            return profile;
    }
    return std::nullopt;
}

// The reference points into m_items, so it must not outlive this object.
const TCryptoProfile &TCryptoProfiles::ByName(const QString &name) const
{
    for (const TCryptoProfile &profile : m_items) {
        if (profile.ProfileName == name)
            return profile;
    }
    throw EVCertError(u"Профиль «%1» не найден"_s.arg(name), 0);
}

TValidataEKUs::TValidataEKUs(const QString &fileName)
{
    const QSettings ini(fileName, QSettings::IniFormat);
    const int count = ini.value(u"OIDs/count"_s, 0).toInt();
    for (int n = 0; n < count; ++n) {
        TValidataEKU eku;
        eku.OID = ini.value(u"OID%1/OID"_s.arg(n)).toString();
        eku.SN = ini.value(u"OID%1/SN"_s.arg(n)).toString();
        eku.LN = ini.value(u"OID%1/LN"_s.arg(n)).toString();
        m_items << eku;
    }
}

TProfileFileStamp TProfileFileStamp::Of(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Missing files share the default stamp, so they compare equal until the file appears.
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified(), info.metadataChangeTime()};
}

std::optional<QString> TValidataEKUs::LongName(const QString &oid) const
{
    for (const TValidataEKU &eku : m_items) {
        if (eku.OID == oid)
            return eku.LN;
    }
    return std::nullopt;
}

} // namespace tarn
