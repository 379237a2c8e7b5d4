#include "order_pages.h"

#include "edit_order_ruler.h"
#include "editor_doc_operations.h"
#include "order_editor_factory.h"
#include "pages/file_frame.h"
#include "pages/order04_view.h"
#include "pages/order70_view.h"
#include "pages/order91_view.h"
#include "pages/order10_views.h"
#include "pages/order12_view.h"
#include "pages/order13_view.h"
#include "pages/registrar_report_pages.h"
#include "pages/order_history_frame.h"
#include "pages/order_reg_view.h"
#include "pages/report_frame.h"
#include "pages/transfer_family_views.h"
#include "pages/order01_03_views.h"
#include "pages/order02_view.h"
#include "pages/order05_06_views.h"
#include "pages/order07_views.h"
#include "pages/order07_views2.h"
#include "pages/order170_views.h"
#include "pages/order164_174_views.h"
#include "pages/order164_view2.h"
#include "pages/order90_views.h"
#include "pages/order_tabs_views.h"
#include "pages/redempt_report_view.h"
#include "pages/transfer_variant_views.h"

#include <documents/manager/document_manager.h>
#include <documents/services/order_services.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The pages by their UIDs.
static void registerOrderViews(TOrderEditorFactory &factory)
{
    factory.RegisterView<TfrmOrderRegView>(u"regform"_s);
    factory.RegisterView<TReportFrame>(u"reports"_s);
    factory.RegisterView<TOrderHistroryFrame>(u"history"_s);
    factory.RegisterView<TFileFrame>(u"files"_s);
    factory.RegisterView<TfrmOrder04View>(u"04_1"_s);
    factory.RegisterView<TfrmOrder70View>(u"70_1"_s);
    factory.RegisterView<TfrmOrder164View>(u"164_1"_s);
    factory.RegisterView<TfrmOrder164View2>(u"164_2"_s);
    factory.RegisterView<TfrmOrder174View>(u"174_1"_s);
    factory.RegisterView<TfrmOrder175View>(u"175_1"_s);
    factory.RegisterView<TfrmOrder91View>(u"91_1"_s);
    factory.RegisterView<TfrmOrder10View>(u"10_1"_s);
    factory.RegisterView<TfrmOrder102View>(u"102_1"_s);
    factory.RegisterView<TfrmOrder11View>(u"11_1"_s);
    factory.RegisterView<TfrmOrder16View>(u"16_1"_s);
    factory.RegisterView<TfrmOrder161View>(u"161_1"_s);
    factory.RegisterView<TfrmOrder20View>(u"20_1"_s);
    factory.RegisterView<TfrmOrder201View>(u"201_1"_s);
    factory.RegisterView<TfrmOrder202View>(u"202_1"_s);
    factory.RegisterView<TfrmOrder85View>(u"85_1"_s);
    factory.RegisterView<TfrmOrder12View>(u"12_1"_s);
    factory.RegisterView<TfrmOrder13View>(u"13_1"_s);
    // The account, questionnaire and section orders with their later versions, and the
    // transfer variants.
    factory.RegisterView<TfrmOrder01View>(u"01_1"_s);
    factory.RegisterView<TfrmOrder01View2>(u"01_2"_s);
    factory.RegisterView<TfrmOrder01View3>(u"01_3"_s);
    factory.RegisterView<TfrmOrder02View>(u"02_1"_s);
    factory.RegisterView<TfrmOrder03View>(u"03_1"_s);
    factory.RegisterView<TfrmOrder03View2>(u"03_2"_s);
    factory.RegisterView<TfrmOrder03View3>(u"03_3"_s);
    factory.RegisterView<TfrmOrder05View>(u"05_1"_s);
    factory.RegisterView<TfrmOrder05View2>(u"05_2"_s);
    factory.RegisterView<TfrmOrder05View3>(u"05_3"_s);
    factory.RegisterView<TfrmOrder05View4>(u"05_4"_s);
    factory.RegisterView<TfrmOrder06View>(u"06_1"_s);
    factory.RegisterView<TfrmOrder06View2>(u"06_2"_s);
    factory.RegisterView<TfrmOrder07View>(u"07_1"_s);
    factory.RegisterView<TfrmOrder07View2>(u"07_2"_s);
    factory.RegisterView<TfrmOrder90View>(u"90_1"_s);
    factory.RegisterView<TfrmOrder90View2>(u"90_2"_s);
    factory.RegisterView<TfrmOrder90View3>(u"90_3"_s);
    // The tabbed pages: order 84 and where sections are opened.
    factory.RegisterView<TfrmOrder84View>(u"84_1"_s);
    factory.RegisterView<TfrmOrder84View2>(u"84_2"_s);
    factory.RegisterView<TfrmOrder901View>(u"90_1_1"_s);
    factory.RegisterView<TfrmOrder30View>(u"30_1"_s);
    factory.RegisterView<TfrmOrder31View>(u"31_1"_s);
    factory.RegisterView<TfrmOrder130View>(u"130_1"_s);
    factory.RegisterView<TfrmOrder131View>(u"131_1"_s);
    RegisterRegistrarReportPages(factory);
    RegisterDealOrderPages(factory);
    RegisterDealerReportPages(factory);
}

void RegisterOrderPages()
{
    TOrderEditorFactory &factory = OrderEditorFactory();
    // The composition may run more than once in one process (its tests): the pages once.
    if (!factory.Find(u"regform"_s))
        registerOrderViews(factory);
    TOrderServices &services = OrderServices();
    services.EditOrderRuler = std::make_unique<TEditOrderRuler>(factory);
    // The manager is installed later in the start-up; these run only once a document opens.
    TEditorDocOperations &operations = EditorDocOperations();
    operations.UpgradeDocFormat = [](int docId) {
        return DocumentManager().UpgradeDocFormat(docId, false);
    };
    operations.GetLastError = [] { return DocumentManager().GetLastError(); };
    operations.CreateAgrRelatedOrder = [](int agreementDocId) {
        return DocumentManager().CreateAgrRelatedOrder(agreementDocId);
    };
    operations.CreateOrder62FromCorpAction = [](int corpActionId) {
        return DocumentManager().CreateOrder62FromCorpAction(corpActionId);
    };
    operations.CreateOrder63FromCorpAction = [](int corpActionId) {
        return DocumentManager().CreateOrder63FromCorpAction(corpActionId);
    };
    operations.CreateAsAdvice = [](int corpActionId) {
        return DocumentManager().CreateAsAdvice(corpActionId);
    };
    operations.CreateAmendedOrder62 = [](int corpActionId, int sourceDocId,
                                         const QString &shareholderCodes) {
        return DocumentManager().CreateAmendedOrder62(corpActionId, sourceDocId, shareholderCodes);
    };
}

} // namespace tarn
