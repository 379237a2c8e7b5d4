#pragma once

#include <QString>

#include <array>

namespace tarn {

// The reference directories, in the order whose ordinals callers pass (the main window's
// directory actions carry them as tags). The enumerator names also name the layout file's
// section of each directory window.
enum TDirectoryType : int {
    dtNone,
    dtSecurities,
    dtCountries,
    dtCurrencies,
    dtRegions,
    dtDeponents,
    dtAccounts,
    dtSections,
    dtBases,
    dtClients,
    dtEntrustors,
    dtKRVHSections,
    dtPeriods,
    dtOwnSections,
    dtContragents,
    dtTrztAgreement,
    dtTrztContragents,
    dtQVT_BankProps,
    dtBankProps,
    dtTransform,
    dtRegistrators,
    dtIssuers,
    dtContragentAccounts,
    dtSecurityRegistrator,
    dtTranzitContragents,
    dtOwnerList,
    dtDistributionCenters,
    dtXSDTemplates,
};
inline constexpr int kDirectoryTypeCount = int(dtXSDTemplates) + 1;

// "dtSecurities" for dtSecurities; empty for a value outside the enumeration.
inline QString DirectoryTypeName(int kind)
{
    static constexpr std::array<const char16_t *, kDirectoryTypeCount> names = {
        u"dtNone",           u"dtSecurities",       u"dtCountries",
        u"dtCurrencies",     u"dtRegions",          u"dtDeponents",
        u"dtAccounts",       u"dtSections",         u"dtBases",
        u"dtClients",        u"dtEntrustors",       u"dtKRVHSections",
        u"dtPeriods",        u"dtOwnSections",      u"dtContragents",
        u"dtTrztAgreement",  u"dtTrztContragents",  u"dtQVT_BankProps",
        u"dtBankProps",      u"dtTransform",        u"dtRegistrators",
        u"dtIssuers",        u"dtContragentAccounts", u"dtSecurityRegistrator",
        u"dtTranzitContragents", u"dtOwnerList",    u"dtDistributionCenters",
        u"dtXSDTemplates",
    };
    if (kind < 0 || kind >= kDirectoryTypeCount)
        return {};
    return QString::fromUtf16(names[size_t(kind)]);
}

} // namespace tarn
