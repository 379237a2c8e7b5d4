/*
 * Spreads each order type record over the four registries it may fill. ProgramOrderTypeRegistries
 * bundles references to the program's own registries, and RegisterOrderTypes accepts any such
 * bundle, so the same records can also fill separate ones.
 */
#include "order_type_record.h"

#include <xml/typed/doc_unloader.h>

namespace tarn {

static void registerOrderType(const TOrderTypeRecord &record,
                              const TOrderTypeRegistries &registries)
{
    for (const TOrderPage &page : record.Pages)
        registries.Pages.RegisterView(page.Uid, page.Class);
    // The filler is stored under the type code, so a record without a code should name no filler,
    // or it would be stored under the empty code. An unset optional or null Unloader skips its
    // step.
    if (record.Filler)
        registries.Fillers.Register(record.TypeCode, OrderFieldFiller(*record.Filler));
    if (record.DbfRule)
        registries.DbfRules.Register(DbfBodyRuleOf(*record.DbfRule));
    if (record.Unloader)
        registries.Unloaders.Register(record.Unloader());
}

TOrderTypeRegistries ProgramOrderTypeRegistries()
{
    return {OrderEditorFactory(), GetFillFieldsForOrderList(), DbfBodyRules(), DocUnloaders()};
}

void RegisterOrderTypes(const std::vector<TOrderTypeRecord> &records,
                        const TOrderTypeRegistries &registries)
{
    for (const TOrderTypeRecord &record : records)
        registerOrderType(record, registries);
}

} // namespace tarn
