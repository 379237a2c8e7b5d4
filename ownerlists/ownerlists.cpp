#include "ownerlists.h"

#include "copy/amended_list.h"
#include "lookups/corp_action_lookups.h"

#include <foundation/services/ownerlist_services.h>

namespace tarn {

void RegisterOwnerLists()
{
    RegisterCorpActionLookups();
    OwnerListServices().CopyShareholdersToAmendedList = &CopyShareholdersToAmendedList;
}

} // namespace tarn
