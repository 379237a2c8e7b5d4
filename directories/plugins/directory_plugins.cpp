/*
 * Binds kinds of directory to the code that edits them. Securities get a function that makes an
 * item editor; the owner list and both contragent kinds get factories for whole plug-ins.
 */
#include "directory_plugins.h"

#include "owner_list_dir.h"
#include "reestr_contragents_dir.h"
#include "tranzit_contragents_dir.h"

#include <directories/items/item_editors.h>
#include <directories/securities/security_item.h>
#include <directories/window/directory_registry.h>

namespace tarn {

void RegisterDirectoryEditors()
{
    // RegisterDirectories may run again (tests); a kind is registered once.
    TDirectoryRegistry &registry = DirectoryRegistry();
    if (!registry.HasEditor(dtSecurities))
        registry.RegisterItemForm(dtSecurities, &MakeSecurityEditor);
    // The factory captures nothing and builds a new plug-in on each call, so no state passes from
    // one to the next.
    if (!registry.HasEditor(dtOwnerList))
        registry.RegisterPlugin(dtOwnerList, [] { return std::make_unique<TOwnerListDir>(); });
    if (!registry.HasEditor(dtContragents))
        registry.RegisterPlugin(dtContragents,
                                [] { return std::make_unique<TReestrContragentsDir>(); });
    if (!registry.HasEditor(dtTranzitContragents))
        registry.RegisterPlugin(dtTranzitContragents,
                                [] { return std::make_unique<TTranzitContragentsDir>(); });
    // Called on every run, with no HasEditor check at this level.
    RegisterDirectoryItemEditors(registry);
}

} // namespace tarn
