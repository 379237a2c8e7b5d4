#include "composition.h"

#include <crypto/crypto_registration.h>
#include <documents/manager/document_manager.h>
#include <exchange/dictionary/apply_update_form.h>
#include <exchange/exchange_registration.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/outgoing/order_sender.h>
#include <foundation/dialogs/db_login_form.h>
#include <orders/order_pages.h>
#include <shell/doc_list/unread/update_doc_read.h>
#include <shell/main_window.h>
#include <shell/new_doc/new_order_form.h>
#include <shell/settings/database_dialog.h>
#include <shell/settings/global_props_form.h>
#include <shell/settings_gate.h>
#include <ui/progress/progress.h>
#include <xml/dictionary/dictionary_apply.h>
#include <xml/garbage_file_list.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/order_loader.h>
#include <xml/typed/doc_unloader.h>

namespace tarn {

// The login dialog for the connection's start-up.
static void installFoundationServices()
{
    RegisterLoginDialog();
}

// The document manager behind IDocManager.
static void installDocumentServices()
{
    RegisterDocumentManager();
}

// The progress window of long work.
static void installUiServices()
{
    RegisterProgressServices();
}

// The schema check's dictionary update, the temporary file registry, the typed document kinds,
// the template writer and the loader.
static void installXmlServices()
{
    RegisterSchemaCheckHooks();
    RegisterGarbageFileServices();
    RegisterDocUnloaders();
    RegisterXmlTemplateWriter();
    RegisterXmlLoader();
}

// The crypto manager and the order signer.
static void installCryptoServices()
{
    RegisterCryptoServices();
}

// File names, the send run's services, the transports and the importers.
static void installExchangeServices()
{
    RegisterExchangeServices();
    RegisterOrderSenders(SenderCollection());
    RegisterReceivers();
}

// The shell's windows and commands, and the exchange's work its commands start.
static void installShellServices()
{
    RegisterUpdateDocReadThread();
    MainWindowHooks().ReceiveDocuments = [] { ReceiveFromConfiguredTransports(); };
    MainWindowHooks().ShowApplyUpdateForm = [] { ShowApplyUpdateForm(); };
    RegisterNewOrderDialog();
    RegisterSettingsGate();
    RegisterGlobalPropsDialog();
    RegisterDatabasePropertiesDialog();
}

// The order editor's pages and ruler.
static void installOrderServices()
{
    RegisterOrderPages();
}

void InstallWorkstationServices()
{
    installFoundationServices();
    installDocumentServices();
    installUiServices();
    installXmlServices();
    installCryptoServices();
    installExchangeServices();
    installShellServices();
    installOrderServices();
}

} // namespace tarn
