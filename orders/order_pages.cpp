/*
 * Connects order editing to the rest of the program at start-up. It fills the page factory and the
 * other order type registries, then puts an editor ruler into OrderServices() and callbacks into
 * EditorDocOperations(). The callbacks only forward to the document manager, so editor code can
 * start these operations through the table of functions.
 */
#include "order_pages.h"

#include "edit_order_ruler.h"
#include "editor_doc_operations.h"
#include "order_editor_factory.h"
#include "order_types/order_type_table.h"

#include <documents/manager/document_manager.h>
#include <documents/services/order_services.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void RegisterOrderPages(std::function<TOrderEditorHost()> editorHost)
{
    // The page "regform" belongs to the first record of the type table, so finding it shows that
    // the types were registered before. The services below are assigned again on each call.
    TOrderEditorFactory &factory = OrderEditorFactory();
    // The composition may run more than once in one process (its tests): the types once.
    if (!factory.Find(u"regform"_s))
        RegisterOrderTypes(OrderTypeRecords(), ProgramOrderTypeRegistries());
    TOrderServices &services = OrderServices();
    // A repeated call destroys the earlier ruler and installs one with the new host. The factory
    // is passed on as the shared instance, and editorHost is moved from, so it must not be used
    // after this line.
    services.EditOrderRuler = std::make_unique<TEditOrderRuler>(factory, std::move(editorHost));
    // The manager is installed later in the start-up; these run only once a document opens.
    TEditorDocOperations &operations = EditorDocOperations();
    // Each lambda captures nothing and asks for DocumentManager() when it is called. Fetching the
    // manager here and capturing it would need it to be installed already.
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
