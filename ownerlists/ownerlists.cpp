/*
 * Connects the owner lists to the rest of the program by putting the order 62 unloader into a
 * registry and handing out the list operations as function pointers.
 */
#include "ownerlists.h"

#include "copy/amended_list.h"
#include "lookups/corp_action_lookups.h"
#include "model/order62_copy.h"
#include "register/order62_unloader.h"

#include <xml/typed/doc_unloader.h>

namespace tarn {

void RegisterOwnerLists()
{
    RegisterOwnerListUnloaders(DocUnloaders());
}

void RegisterOwnerListUnloaders(TUnloaderCollection &registry)
{
    // A second call on the same registry leaves the first unloader in place.
    if (!registry.Holds<TORDER62v1Unloader>())
        registry.Register(std::make_unique<TORDER62v1Unloader>());
}

TOwnerListOperations OwnerListOperations()
{
    return {
        .CopyOwnerList = &CopyOwnerList,
        .ClearOwnerList = &ClearOwnerListRows,
        .CopyShareholdersToAmendedList = &CopyShareholdersToAmendedList,
        .CorpActionAccountCode = &GetCorpActionAccountCode,
        .CorpActionSecurityCode = &GetCorpActionSecurityCode,
    };
}

} // namespace tarn
