/*
 * Fills the order editor factory with the page class for each order and version, so that a page
 * can be looked up by a text key. It is one flat list with no conditions, and it needs the
 * complete view classes, hence the includes of their headers.
 */
#include "registrar_report_pages.h"

#include "order35_views.h"
#include "order35_views4.h"
#include "order36_views.h"
#include "order36_views4.h"
#include "order40_views.h"
#include "order4c_views.h"

#include <orders/order_editor_factory.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A key is the order number, an underscore and the version: "351_4" is version 4 of order 35/1.
// Each key and each class occurs once. Versions may have gaps, as for 351, which has 1, 3, 4 and 5
// but no 2.
void RegisterRegistrarReportPages(TOrderEditorFactory &factory)
{
    factory.RegisterView<TfrmOrder35View>(u"35_1"_s);
    factory.RegisterView<TfrmOrder351View>(u"351_1"_s);
    factory.RegisterView<TfrmOrder37View>(u"37_1"_s);
    factory.RegisterView<TfrmOrder35View2>(u"35_2"_s);
    factory.RegisterView<TfrmOrder37View2>(u"37_2"_s);
    factory.RegisterView<TfrmOrder35View3>(u"35_3"_s);
    factory.RegisterView<TfrmOrder351View3>(u"351_3"_s);
    factory.RegisterView<TfrmOrder37View3>(u"37_3"_s);
    factory.RegisterView<TfrmOrder36View>(u"36_1"_s);
    factory.RegisterView<TfrmOrder38View>(u"38_1"_s);
    factory.RegisterView<TfrmOrder381View>(u"381_1"_s);
    factory.RegisterView<TfrmOrder36View2>(u"36_2"_s);
    factory.RegisterView<TfrmOrder38View2>(u"38_2"_s);
    factory.RegisterView<TfrmOrder35View4>(u"35_4"_s);
    factory.RegisterView<TfrmOrder351View4>(u"351_4"_s);
    factory.RegisterView<TfrmOrder37View4>(u"37_4"_s);
    factory.RegisterView<TfrmOrder36View4>(u"36_4"_s);
    factory.RegisterView<TfrmOrder38View4>(u"38_4"_s);
    factory.RegisterView<TfrmOrder35View5>(u"35_5"_s);
    factory.RegisterView<TfrmOrder351View5>(u"351_5"_s);
    factory.RegisterView<TfrmOrder37View5>(u"37_5"_s);
    factory.RegisterView<TfrmOrder36View5>(u"36_5"_s);
    factory.RegisterView<TfrmOrder38View5>(u"38_5"_s);
    factory.RegisterView<TfrmOrder40View>(u"40_1"_s);
    factory.RegisterView<TfrmOrder40_2View>(u"40_2"_s);
    factory.RegisterView<TfrmOrder41View>(u"41_1"_s);
    factory.RegisterView<TfrmOrder41View2>(u"41_2"_s);
    factory.RegisterView<TfrmOrder42View>(u"42_1"_s);
    // The class suffix is no guide to the version: "42_2" takes View1, while "42_1" takes the
    // class without a suffix.
    factory.RegisterView<TfrmOrder42View1>(u"42_2"_s);
    factory.RegisterView<TfrmOrder43View>(u"43_1"_s);
    factory.RegisterView<TfrmOrder44View>(u"44_1"_s);
    factory.RegisterView<TfrmOrder48View>(u"48_1"_s);
    factory.RegisterView<TfrmOrder4CView>(u"4C_1"_s);
    factory.RegisterView<TfrmOrder4CView2>(u"4C_2"_s);
}

} // namespace tarn
