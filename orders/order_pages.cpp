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

#include <documents/manager/document_manager.h>
#include <foundation/services/order_services.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void RegisterOrderPages()
{
    TOrderEditorFactory &factory = OrderEditorFactory();
    factory.RegisterView<TfrmOrderRegView>(u"regform"_s);
    factory.RegisterView<TReportFrame>(u"reports"_s);
    factory.RegisterView<TOrderHistroryFrame>(u"history"_s);
    factory.RegisterView<TFileFrame>(u"files"_s);
    factory.RegisterView<TfrmOrder04View>(u"04_1"_s);
    factory.RegisterView<TfrmOrder70View>(u"70_1"_s);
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
    RegisterRegistrarReportPages(factory);
    TOrderServices &services = OrderServices();
    services.EditOrderRuler = std::make_unique<TEditOrderRuler>(factory);
    services.ShowOrderPreview = [](int docId, QWidget *box) {
        OrderEditorFactory().ShowOrderPreview(docId, box);
    };
    // The manager is installed later in the start-up; these run only once a document opens.
    TEditorDocOperations &operations = EditorDocOperations();
    operations.UpgradeDocFormat = [](int docId) {
        return DocumentManager().UpgradeDocFormat(docId, false);
    };
    operations.GetLastError = [] { return DocumentManager().GetLastError(); };
}

} // namespace tarn
