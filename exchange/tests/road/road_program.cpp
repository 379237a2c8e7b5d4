/*
 * Gives a test process the set-up the running program has: registries and services filled once, a
 * folder transport kept in the shared sender collection, and the workflow calls that bring an
 * order to its signature. RegisterProgramServices has to run before FinishAndSignOrder, which
 * works through the workflow installed there. The transport outlives each test and only borrows a
 * test's crypto manager.
 */
#include "road_program.h"

#include <documents/manager/document_manager.h>
#include <documents/widgets/document_widgets.h>
#include <exchange/exchange_registration.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/widgets/exchange_widgets.h>
#include <orders/order_pages.h>
#include <ownerlists/ownerlists.h>
#include <workflow/doc_workflow.h>
#include <workflow/workstation_parts.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/typed/doc_unloader.h>

#include <QStringList>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void RegisterProgramServices()
{
    // The initializer of a local static runs on the first call alone, so later tests can call this
    // freely without registering anything twice.
    static const bool registered = [] {
        RegisterOwnerListUnloaders(DocUnloaders());
        RegisterDocUnloaders();
        RegisterDocumentManager();
        SetDocWorkflow(std::make_unique<TDocWorkflow>(
            DocumentManager(),
            MakeWorkstationWorkflowParts([](TOrderSender &sender, const QStringList &files) {
                TDocumentCollection noDocuments;
                SendDocuments(&sender, noDocuments, files, true);
            })));
        RegisterDocumentWidgets();
        RegisterExchangeServices();
        RegisterExchangeWidgets();
        RegisterOrderPages(&MainWindowEditorHost);
        return true;
    }();
    Q_UNUSED(registered);
}

// One per process: a second folder transport in the registry would never be the active one.
static TOrderSender &programFolderSender()
{
    static TOrderSender &sender = SenderCollection().Add(std::make_unique<TDirOrderSender>());
    return sender;
}

TProgramFolderSender::TProgramFolderSender(TCryptoManager &crypto)
    : m_sender(programFolderSender())
{
    m_sender.SetCryptoManager(&crypto);
    m_sender.ShowResult = false;
}

TProgramFolderSender::~TProgramFolderSender()
{
    // The sender lives on in the collection while crypto belongs to the caller, so the pointer is
    // dropped before it can dangle. Two of these objects must not overlap: the first one destroyed
    // would take the manager from both.
    m_sender.SetCryptoManager(nullptr);
}

bool FinishAndSignOrder(int docId)
{
    TDocWorkflow &workflow = DocWorkflow();
    // The chain stops at the first refusal, and the steps already done are not undone.
    return workflow.SyntaxCheck(docId, false) && workflow.DoneEdit(docId) &&
           workflow.SyntaxCheck(docId, false) && workflow.DoneChecking(docId) &&
           workflow.SignDocument(docId);
}

} // namespace tarn::test
