#include "ol_pages.h"

#include "ol_order62_view.h"
#include "ol_order63_view.h"

#include <orders/order_editor_factory.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

void RegisterOwnerListPages()
{
    TOrderEditorFactory &factory = OrderEditorFactory();
    if (factory.Find(u"62_01"_s))
        return; // once per process
    factory.RegisterView<TfrmOrder62View>(u"62_01"_s);
    factory.RegisterView<TfrmOrder63View>(u"63_01"_s);
}

} // namespace tarn
