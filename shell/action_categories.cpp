/*
 * Gives the main window's actions their category and tag by object name. The constant table is
 * turned into a hash on first use; ActionPlace looks a name up in it, and SetActionPlaces writes
 * the result to the actions as dynamic properties. An action that already has a category, or whose
 * name is not listed, is left untouched, so repeated calls are harmless.
 */
#include "action_categories.h"

#include <documents/actions/availability_actions_manager.h>

#include <QAction>
#include <QHash>
#include <QVariant>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds plain literal pointers so that the table can be constexpr; the QStrings are made when the
// hash is built.
struct TPlaceRow
{
    // Must equal the action's objectName exactly, case included. A renamed action silently loses
    // its place, because an unknown name is simply skipped.
    const char16_t *name;
    const char16_t *category;
    // Not 0 only for rows of catDirectory, though acUpdateDictionaries is in that category with 0.
    // The number is a fixed identifier and not a position: 6, 7, 11, 13 and 18 do not occur, and
    // moving a row changes nothing.
    int tag;
};

// The 31 document actions of the rules are tagged by SetDocActionTag and are not repeated here.
constexpr TPlaceRow kPlaces[] = {
    {u"acConfirmDelivery", kCatDocRelated, 0},
    {u"acConfirmAccept", kCatDocRelated, 0},
    {u"acConfirmNotAccept", kCatDocRelated, 0},
    {u"acArchiveAllProccessedDocs", kCatDocRelated, 0},
    {u"acLoadFromFile", kCatDocRelated, 0},
    {u"acLoadFromRTS", kCatDocRelated, 0},
    {u"acDownloadOrderSign", kCatDocRelated, 0},
    {u"acCheckInnerSign", kCatDocRelated, 0},
    {u"acSignAllReadyOrders", kCatDocRelated, 0},
    {u"acSecurityRemains", kCatDocRelated, 0},
    {u"acAllowSend", kCatDocRelated, 0},
    {u"acResendDoc", kCatDocRelated, 0},
    {u"acProperties", kCatDocRelated, 0},
    {u"acConfirmSyntaxCheck", kCatDocRelated, 0},

    {u"acCreateDoc", u"catSystem", 0},
    {u"acCreateNewOrder", u"catSystem", 0},
    {u"acCreateNewDirection", u"catSystem", 0},
    {u"acCreateNewAsAdvice", u"catSystem", 0},
    {u"acCreateNewFile", u"catSystem", 0},
    {u"acCreateNewPattern", u"catSystem", 0},
    {u"acCreateNewAgreement", u"catSystem", 0},
    {u"acCreateRepoDeal", u"catSystem", 0},
    {u"acCreateNewReestrOrder", u"catSystem", 0},
    {u"acCreateNewReestrOrderRCI", u"catSystem", 0},
    {u"acCreateNewTranzitFile", u"catSystem", 0},
    {u"acCreateNewRZQDoc", u"catSystem", 0},
    {u"acSendDoc", u"catSystem", 0},
    {u"acReceiveDocs", u"catSystem", 0},
    {u"acRepeatedSending", u"catSystem", 0},
    {u"acSendRequest", u"catSystem", 0},
    {u"acAutoExportImport", u"catSystem", 0},
    {u"acStartStopOnlineMode", u"catSystem", 0},
    {u"acSystemMessages", u"catSystem", 0},
    {u"acMigrateToSQL", u"catSystem", 0},

    {u"acDirSecurity", u"catDirectory", 1},
    {u"acDirCountries", u"catDirectory", 2},
    {u"acDirCurrencies", u"catDirectory", 3},
    {u"acDirRegions", u"catDirectory", 4},
    {u"acDirDeponents", u"catDirectory", 5},
    {u"acDirBases", u"catDirectory", 8},
    {u"acDirClients", u"catDirectory", 9},
    {u"acDirEntrustors", u"catDirectory", 10},
    {u"acDirPeriods", u"catDirectory", 12},
    {u"acDirContragents", u"catDirectory", 14},
    {u"acTrztAgreement", u"catDirectory", 15},
    {u"acBankProps", u"catDirectory", 16},
    {u"acQVT_BankProp", u"catDirectory", 17},
    {u"acDirTransform", u"catDirectory", 19},
    {u"acDirRegistrators", u"catDirectory", 20},
    {u"acDirIssuers", u"catDirectory", 21},
    {u"acContragentAccounts", u"catDirectory", 22},
    {u"acSecurityRegistrator", u"catDirectory", 23},
    {u"acDirTrztContragents", u"catDirectory", 24},
    {u"acDirOwnerList", u"catDirectory", 25},
    {u"acDirDistributionCenters", u"catDirectory", 26},
    {u"acDirXSDTemplates", u"catDirectory", 27},
    {u"acUpdateDictionaries", u"catDirectory", 0},

    {u"acCryptoInit", u"catCrypto", 0},
    {u"acShowCryptoSessions", u"catCrypto", 0},
    {u"acSignFile", u"catCrypto", 0},
    {u"acCheckFileSign", u"catCrypto", 0},
    {u"acAttachSign", u"catCrypto", 0},
    {u"acDetachSign", u"catCrypto", 0},
    {u"acEncryptFile", u"catCrypto", 0},
    {u"acDecryptFile", u"catCrypto", 0},
    {u"acCryptoKeyDict", u"catCrypto", 0},
    {u"acCryptoParams", u"catCrypto", 0},

    {u"acGroupList", u"catAdministration", 0},
    {u"acUserList", u"catAdministration", 0},
    {u"acPermissions", u"catAdministration", 0},
    {u"acShowActiveUserList", u"catAdministration", 0},
    {u"acShowLockList", u"catAdministration", 0},
    {u"acCompactDatabase", u"catAdministration", 0},
    {u"acQVTDelivery", u"catAdministration", 0},

    {u"acProgramProps", u"catFileRelated", 0},
    {u"acExit", u"catFileRelated", 0},
    {u"acViewFilters", u"catView", 0},
    {u"acViewPreview", u"catView", 0},
    {u"acCustomizeGrid", u"catView", 0},
    {u"acOnlineModeRun", u"catSystem", 0},
    {u"acNewMainView", u"catWindowRelated", 0},
    {u"acWindowTileHorizontal", u"catWindowRelated", 0},
    {u"acWindowTileVertical", u"catWindowRelated", 0},
    {u"acWindowMinimizeAll", u"catWindowRelated", 0},
    {u"acHelpContent", u"catHelpRelated", 0},
    {u"acHelpAbout", u"catHelpRelated", 0},
};

const QHash<QString, TActionPlace> &placesByName()
{
    // Built once, at the first call, which C++ guarantees even when threads race for it. The
    // reference returned stays valid until the program's static objects are destroyed.
    static const QHash<QString, TActionPlace> places = [] {
        QHash<QString, TActionPlace> byName;
        // A name listed twice would keep its later row, since insert replaces the value of an
        // existing key.
        for (const TPlaceRow &row : kPlaces)
            byName.insert(QString::fromUtf16(row.name),
                          {QString::fromUtf16(row.category), row.tag});
        return byName;
    }();
    return places;
}

} // namespace

TActionPlace ActionPlace(const QString &actionName)
{
    // A missing name yields a default TActionPlace: empty category and tag 0. Callers tell it from
    // a listed action by the category, as 0 is also an ordinary tag.
    return placesByName().value(actionName);
}

void SetActionPlaces(const QList<QAction *> &actions)
{
    // The pointers are used unchecked, so the list must not hold a null.
    for (QAction *action : actions) {
        // Any category set earlier wins, even an empty string, since the test is only whether the
        // property exists. The tag is then left alone too.
        if (action->property(kActionCategoryProperty).isValid())
            continue;
        const TActionPlace place = ActionPlace(action->objectName());
        if (place.Category.isEmpty())
            continue;
        // For acDirBases this stores "catDirectory" and then 8; a second call stops at the check
        // above. The tag is written even when it is 0, so it replaces one set before on an action
        // that had no category yet.
        action->setProperty(kActionCategoryProperty, place.Category);
        action->setProperty(kActionTagProperty, place.Tag);
    }
}

} // namespace tarn
