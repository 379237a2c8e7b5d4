#include "ol_pages.h"

#include "ol_order62_view.h"
#include "ol_order63_view.h"

#include <orders/order_editor_factory.h>
#include <orders/order_types/order_type_record.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

void RegisterOwnerListPages()
{
    if (OrderEditorFactory().Find(u"62_01"_s))
        return; // once per process
    // The owner-list orders, one record each; the typed XML kind of 62 stays in
    // RegisterDocUnloaders, whose order settles which kind wins.
    RegisterOrderTypes(
        {
            {.TypeCode = u"62"_s, .Pages = {OrderPage<TfrmOrder62View>(u"62_01")}},
            {.TypeCode = u"63"_s, .Pages = {OrderPage<TfrmOrder63View>(u"63_01")}},
        },
        ProgramOrderTypeRegistries());
}

} // namespace tarn
