#include "ownerlists.h"

#include "copy/amended_list.h"
#include "lookups/corp_action_lookups.h"
#include "model/order62_copy.h"

#include <foundation/services/ownerlist_services.h>

namespace tarn {

void RegisterOwnerLists()
{
    RegisterCorpActionLookups();
    OwnerListServices().CopyShareholdersToAmendedList = &CopyShareholdersToAmendedList;
    OwnerListServices().CopyOwnerList = CopyOwnerList;
}

} // namespace tarn
