#pragma once

#include <foundation/services/hook_table.h>

#include <QString>

#include <functional>

namespace tarn {

// Hooks: the document store's transit rows (documents, below the exchange) name files by the
// exchange's templates, which the exchange installs at start-up. Unset, the caller refuses.
struct TExchangeServices
{
    // A file name from the template of a file type (counters, day, code, order type, ext).
    std::function<QString(const QString &fileType, const QString &code, const QString &ext,
                          const QString &orderType)>
        GetTypedFileName;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"GetTypedFileName", &TExchangeServices::GetTypedFileName}};
    }
};
static_assert(ListsEveryHook<TExchangeServices>());

// The process's exchange hooks; written on the GUI thread at start-up, read afterwards.
TExchangeServices &ExchangeServices();

} // namespace tarn
