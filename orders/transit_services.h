#pragma once

#include <foundation/services/hook_table.h>

#include <QString>

#include <functional>

namespace tarn {

class TDataSet;

// Hooks: order editing reaches the transit agreements, a library above it, which installs the
// hooks at start-up. Unset, the caller tells the user the window is not available. GUI thread.
struct TTransitServices
{
    // Shows one version of a transit agreement in its window: the dataset is open on that
    // version (tranzit_docs joined with tranzit_doc_agr_sell), with the agreement's order
    // type id and the window's title. The dataset belongs to the caller and lives only
    // during the call: a window that stays open copies what it shows.
    std::function<void(TDataSet &agreement, const QString &orderTypeId, const QString &title)>
        ShowTranzitAgreementHistory;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"ShowTranzitAgreementHistory",
                                      &TTransitServices::ShowTranzitAgreementHistory}};
    }
};
static_assert(ListsEveryHook<TTransitServices>());

// The program's services.
TTransitServices &TransitServices();

// What the agreement button says while ShowTranzitAgreementHistory is unset.
inline constexpr char16_t kTransitWindowUnavailable[] =
    u"Окно договора недоступно в этой версии программы.";

} // namespace tarn
