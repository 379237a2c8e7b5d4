#include "order_pages.h"

#include "edit_order_ruler.h"
#include "editor_doc_operations.h"
#include "order_editor_factory.h"

#include <documents/manager/document_manager.h>
#include <foundation/services/order_services.h>

namespace tarn {

void RegisterOrderPages()
{
    TOrderServices &services = OrderServices();
    services.EditOrderRuler = std::make_unique<TEditOrderRuler>(OrderEditorFactory());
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
