#pragma once

#include <foundation/services/hook_table.h>

#include <functional>

namespace tarn {

// Hooks: the document store's copy of a transit document (documents, below xml) reaches the
// unloaders registered by the XML formats, which install the hook at start-up. Unset, the copy
// has no body rows to carry over.
struct TXmlServices
{
    // Copies the body rows of a transit document kind from one transit version to another
    // through the unloader registered for the descriptor; false when it has none.
    std::function<bool(int orderDescId, int sourceTranzitDocId, int targetTranzitDocId)>
        CopyUnloaderData;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"CopyUnloaderData", &TXmlServices::CopyUnloaderData}};
    }
};
static_assert(ListsEveryHook<TXmlServices>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TXmlServices &XmlServices();

} // namespace tarn
