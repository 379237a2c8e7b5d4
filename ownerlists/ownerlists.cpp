#include "ownerlists.h"

#include "lookups/corp_action_lookups.h"

namespace tarn {

void RegisterOwnerLists()
{
    RegisterCorpActionLookups();
}

} // namespace tarn
