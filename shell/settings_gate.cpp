/*
 * Lets the settings dialog open only after three checks in turn: the permission, the background
 * mode, the lock. The full dialog and the crypto page alone both go through EditSettingsPages, so
 * they meet the same refusals.
 */
#include "settings_gate.h"

#include "settings/global_props_form.h"

#include <crypto/crypto_params.h>
#include <documents/store/user_permissions.h>
#include <exchange/online/online_monitor.h>
#include <foundation/dm/locks.h>
#include <foundation/services/message_service.h>

#include <memory>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool EditSettingsPages(const QList<int> &pages, int activePage)
{
    if (!UserHasPermission(u"SETSETTINGS"_s)) {
        LogMsgBox(u"Вы не имеете полномочий для редактирования настроек!"_s, nullptr,
                  MB_ICONWARNING);
        return false;
    }
    if (GetOnlineMonitor().Running()) {
        LogInfoMsg(u"Для изменения параметров необходимо сначала остановить фоновый режим "
                   u"обмена."_s);
        return false;
    }
    // Taken last, so a refusal above never holds it; it is released when the function returns,
    // after the dialog has closed.
    std::unique_ptr<TLock> lock;
    if (!AcquireLock(lock, TLockType::PARAM))
        return false;
    return ShowGlobalProps(pages, activePage);
}

bool EditGlobalProps()
{
    return EditSettingsPages({spGeneral, spFolders, spExchange, spCrypto, spView, spDocuments},
                             spGeneral);
}

void RegisterSettingsGate()
{
    CryptoParamsHooks().EditCryptoParams = [] { return EditSettingsPages({spCrypto}, spCrypto); };
}

} // namespace tarn
