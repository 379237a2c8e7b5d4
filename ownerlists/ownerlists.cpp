#include "ownerlists.h"

#include "copy/amended_list.h"
#include "lookups/corp_action_lookups.h"
#include "model/order62_copy.h"

namespace tarn {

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
