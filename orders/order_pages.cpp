#include "order_pages.h"

#include "edit_order_ruler.h"
#include "editor_doc_operations.h"
#include "order_editor_factory.h"
#include "pages/file_frame.h"
#include "pages/order04_view.h"
#include "pages/order70_view.h"
#include "pages/order91_view.h"
#include "pages/order_history_frame.h"
#include "pages/order_reg_view.h"
#include "pages/report_frame.h"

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
