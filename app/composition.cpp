#include "composition.h"
#include "doc_manager_program_parts.h"

#include <crypto/crypto_registration.h>
#include <crypto/widgets/crypto_widgets.h>
#include <directories/directories.h>
#include <directories/window/directory_setup.h>
#include <documents/manager/document_manager.h>
#include <documents/store/document_collection.h>
#include <documents/widgets/document_widgets.h>
#include <exchange/exchange_registration.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/online/auto_import.h>
#include <exchange/online/requests.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/widgets/exchange_widgets.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/dialogs/db_login_form.h>
#include <foundation/widgets/foundation_widgets.h>
#include <orders/order_pages.h>
#include <orders/transit_services.h>
#include <ownerlists/forms/ol_advice_pages.h>
#include <ownerlists/forms/ol_corpact_pages.h>
#include <ownerlists/forms/ol_pages.h>
#include <ownerlists/ownerlists.h>
#include <shell/app_flasher.h>
#include <shell/background_modes.h>
#include <shell/doc_list/unread/update_doc_read.h>
#include <shell/doc_printing_hooks.h>
#include <shell/new_doc/new_order_form.h>
#include <shell/new_doc/new_tranzit_forms.h>
#include <shell/settings_gate.h>
#include <shell/shell_viewers.h>
#include <transit/tranzit_pages.h>
#include <transit/trzt_agr_history_form.h>
#include <ui/code_edit/select_code_form.h>
#include <ui/dialogs/choice_form.h>
#include <ui/progress/progress.h>
#include <workflow/doc_workflow.h>
#include <workflow/tranzit_operations.h>
#include <workflow/workstation_parts.h>
#include <xml/dictionary/dictionary_apply.h>
#include <xml/dictionary/dictionary_tables.h>
#include <xml/garbage_file_list.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/order_loader.h>
#include <xml/typed/doc_unloader.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The message boxes, the action log window and the login dialog for the connection's start-up.
static void installFoundationServices()
{
    RegisterFoundationWidgets();
    RegisterLoginDialog();
}

// The document manager behind IDocManager over the program's parts, and its widgets.
static void installDocumentServices()
{
    RegisterDocumentManager(MakeProgramDocManagerParts());
    RegisterDocumentWidgets();
}

// What an empty lookup says of the directory table it reads: the directory window's name for
// it, whether the table itself is empty (asked only of the tables named here: the
// directories' and the updates'), and where its rows come from (the depository's directories
// arrive with its updates).
static TLookupDirectory lookupDirectoryOf(const QString &table)
{
    TLookupDirectory directory;
    directory.Name = DirectoryCaptionOfTable(table);
    const bool updated = DictionaryTableNames().contains(table);
    if (updated)
        directory.Source = u"Его строки приходят с обновлением справочников депозитария (меню "
                           "«Справочники», «Обновление справочников»)."_s;
    if (updated || !directory.Name.isEmpty())
        directory.Empty =
            GetSQLValue(u"select count(*) from (select 1 from "_s + table + u" limit 1) t"_s)
                .toInt() == 0;
    return directory;
}

// The progress window of long work; what an empty lookup says.
static void installUiServices()
{
    RegisterProgressServices();
    SetLookupDirectoryInfo(&lookupDirectoryOf);
}

// The owner lists' typed kind, the owner register, which the XML library's kinds follow in the
// registry.
static void installOwnerListServices()
{
    RegisterOwnerLists();
}

// The schema check's dictionary update, the typed document kinds and the loader.
static void installXmlServices()
{
    RegisterSchemaCheckHooks();
    RegisterDocUnloaders();
    RegisterXmlLoader();
}

// The crypto manager, the order signer and the windows they ask through.
static void installCryptoServices()
{
    RegisterCryptoServices();
    RegisterCryptoWidgets();
}

// File names, the transports, the importers and the exchange's windows.
static void installExchangeServices()
{
    RegisterExchangeServices();
    RegisterOrderSenders(SenderCollection());
    RegisterReceivers();
    RegisterExchangeWidgets();
}

// The document workflow over the program's crypto, XML and exchange; the user's resending runs
// behind the progress window, one off the GUI thread (the automation's) on its thread.
static void installWorkflow()
{
    auto sendFiles = [](TOrderSender &sender, const QStringList &files) {
        TDocumentCollection noDocuments;
        if (IsGuiThread())
            SendDocumentsWithProgress(&sender, noDocuments, files, true);
        else
            SendDocuments(&sender, noDocuments, files, true);
    };
    SetDocWorkflow(std::make_unique<TDocWorkflow>(DocumentManager(),
                                                  MakeWorkstationWorkflowParts(sendFiles)));
    // The answers to received transit documents ask with the program's choice dialog.
    SetTranzitOperations(
        std::make_unique<TTranzitOperations>(DocumentManager(), DocWorkflow(), &ChooseOneOfCombo));
    // The requests file their documents and prepare them for sending through the workflow.
    RegisterRequests({.PrepareToSend = [](int docId) { return DocWorkflow().PrepareToSend(docId); }});
}

// The background modes the main window starts: the automatic import moves the documents it
// loads through the workflow.
static std::unique_ptr<IBackgroundModes> makeBackgroundModes()
{
    return MakeWorkstationBackgroundModes({
        .DoneEdit = [](int docId) { return DocWorkflow().DoneEdit(docId); },
        .DoneChecking = [](int docId) { return DocWorkflow().DoneChecking(docId); },
        .SignDocument = [](int docId) { return DocWorkflow().SignDocument(docId); },
    });
}

// The shell's windows and commands.
static void installShellServices()
{
    RegisterUpdateDocReadThread();
    RegisterNewOrderDialog();
    RegisterNewTranzitDialogs();
    RegisterSettingsGate();
    RegisterAppFlasher();
    RegisterDealerReportToolbar();
    RegisterDocPrintingHooks();
}

// The reference directories' frames that order pages embed.
static void installDirectoryServices()
{
    RegisterDirectories();
}

// The order editor's pages and ruler; each editor shows the main window's actions.
static void installOrderServices()
{
    RegisterOrderPages(&MainWindowEditorHost);
    RegisterTranzitPages();
    // The deal orders' "Договор" shows the agreement in the transit history window.
    TransitServices().ShowTranzitAgreementHistory = [](TDataSet &agreement,
                                                       const QString &orderTypeId,
                                                       const QString &title) {
        ShowTranzitAgreementHistory(agreement, orderTypeId, title);
    };
    RegisterOwnerListPages();
    RegisterOwnerListAdvicePages();
    RegisterCorpActionPages();
}

TWorkstationParts InstallWorkstationServices()
{
    installFoundationServices();
    installDocumentServices();
    installUiServices();
    installOwnerListServices();
    installXmlServices();
    installCryptoServices();
    installExchangeServices();
    installWorkflow();
    installShellServices();
    installDirectoryServices();
    installOrderServices();
    return {.DirectoryWindows = MakeDirectoryWindows(), .BackgroundModes = makeBackgroundModes()};
}

} // namespace tarn
