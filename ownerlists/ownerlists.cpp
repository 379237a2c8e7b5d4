#include "ownerlists.h"

#include "copy/amended_list.h"
#include "lookups/corp_action_lookups.h"
#include "model/order62_copy.h"

#include <foundation/services/ownerlist_services.h>

namespace tarn {

void RegisterOwnerLists()
{
    RegisterCorpActionLookups();
    OwnerListServices().CopyOwnerList = CopyOwnerList;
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
