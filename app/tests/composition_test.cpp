// The program's composition built in-process: every hook and registry entry the workstation's
// actions, windows and runs call is installed by InstallWorkstationServices, not by a test. The
// hooks whose implementation a later issue brings are listed by name with that issue; the list
// only shrinks: a listed hook that becomes installed fails the test until its entry is removed.

#include <app/composition.h>

#include <crypto/crypto_dialogs.h>
#include <crypto/crypto_params.h>
#include <crypto/crypto_services.h>
#include <crypto/pse_password_prompt.h>
#include <directories/bank/bank_requisites_frames.h>
#include <directories/lists/custom_list.h>
#include <directories/lists/person_reg_docs.h>
#include <directories/window/directory_registry.h>
#include <documents/manager/doc_manager.h>
#include <documents/manager/doc_widgets.h>
#include <documents/manager/document_manager.h>
#include <documents/manager/new_doc_dialogs.h>
#include <documents/services/exchange_services.h>
#include <documents/services/flasher_services.h>
#include <documents/services/order_services.h>
#include <documents/services/preview_services.h>
#include <documents/services/progress_services.h>
#include <documents/services/xml_services.h>
#include <exchange/importers/doc_importers.h>
#include <exchange/importers/report_importers.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/mail/mapi_session.h>
#include <exchange/outgoing/order_sender.h>
#include <foundation/connection/login.h>
#include <foundation/connection/schema_version_check.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/hook_table.h>
#include <foundation/services/message_service.h>
#include <foundation/services/shell_services.h>
#include <orders/editor_doc_operations.h>
#include <orders/order_editor_factory.h>
#include <orders/pages/list_frame_host.h>
#include <orders/pages/order07_payment_req2.h>
#include <orders/transit_services.h>
#include <shell/settings/settings_hooks.h>
#include <tests/support/temp_program_dir.h>
#include <ui/code_edit/select_code_form.h>
#include <ui/forms/directory_services.h>
#include <workflow/doc_workflow.h>
#include <workflow/tranzit_operations.h>
#include <xml/document_loader.h>
#include <xml/print/html_preview_services.h>
#include <xml/typed/doc_unloader.h>


#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

// One hook or registry entry and whether it is installed now.
struct THook
{
    std::string Name;
    std::function<bool()> Installed;
};

// Whether an installer-style setter (one that hands back what it replaces) holds something; what
// it held is put back.
template <typename Value, typename Setter> bool holds(Setter set)
{
    Value previous = set(Value{});
    const bool installed = static_cast<bool>(previous);
    set(std::move(previous));
    return installed;
}

// Every member of a hook struct, named "<structName>.<member>", as the struct's own Hooks()
// table lists them (a member missing from it fails the struct's static_assert).
template <class Access>
void addHookStruct(std::vector<THook> &hooks, const std::string &structName, Access access)
{
    using S = std::remove_cvref_t<decltype(access())>;
    std::apply(
        [&](auto... member) {
            (hooks.push_back({structName + '.' + member.Name,
                              [access, member] { return bool(access().*(member.Member)); }}),
             ...);
        },
        S::Hooks());
}

// Every hook the program's actions, windows and runs call, by registry. A hook struct joins
// here with one line; a new member of it joins through the struct's table.
std::vector<THook> workstationHooks()
{
    std::vector<THook> hooks;
    const auto add = [&hooks](std::string name, std::function<bool()> installed) {
        hooks.push_back({std::move(name), std::move(installed)});
    };
    const auto addStruct = [&hooks](const std::string &name, auto access) {
        addHookStruct(hooks, name, access);
    };
    // The foundation's windows and prompts.
    add("DefaultMessageService",
        [] { return holds<std::unique_ptr<TMessageService>>(&SetDefaultMessageService); });
    addStruct("MessageWidgetHooks", &MessageWidgetHooks);
    add("LogViewerWindow",
        [] { return holds<std::unique_ptr<TLogViewerWindow>>(&SetLogViewerWindow); });
    add("LoginPrompt", [] { return holds<TLoginPrompt>(&SetLoginPrompt); });
    addStruct("SchemaCheckHooks", &SchemaCheckHooks);
    addStruct("ShellServices", &ShellServices);
    add("LookupDirectoryInfo", [] { return holds<TLookupDirectoryInfo>(&SetLookupDirectoryInfo); });

    // The document manager and its windows.
    add("DocManager", [] { return DocManager() != nullptr; });
    // The parts the document manager was made with, read from the installed manager.
    using TPartSet = bool (*)(const TDocManagerParts &);
    const std::pair<const char *, TPartSet> managerParts[] = {
        {"DocManager.Presenter.ShowDocumentInMainView",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowDocumentInMainView); }},
        {"DocManager.Presenter.CloseDealerReportView",
         [](const TDocManagerParts &p) { return bool(p.Presenter.CloseDealerReportView); }},
        {"DocManager.Presenter.ShowHTMLPreview",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowHTMLPreview); }},
        {"DocManager.Presenter.PreviewReport",
         [](const TDocManagerParts &p) { return bool(p.Presenter.PreviewReport); }},
        {"DocManager.Presenter.PrintReport",
         [](const TDocManagerParts &p) { return bool(p.Presenter.PrintReport); }},
        {"DocManager.Presenter.ShowGraphicDocument",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowGraphicDocument); }},
        {"DocManager.Presenter.ShowReestrReport",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowReestrReport); }},
        {"DocManager.Presenter.ShowReportView",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowReportView); }},
        {"DocManager.Presenter.ShowReportViewIS4A1",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowReportViewIS4A1); }},
        {"DocManager.Presenter.ShowFile",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowFile); }},
        {"DocManager.Presenter.OpenFetched",
         [](const TDocManagerParts &p) { return bool(p.Presenter.OpenFetched); }},
        {"DocManager.Presenter.ShowXMLDocument",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowXMLDocument); }},
        {"DocManager.Presenter.ShowOrderPreview",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowOrderPreview); }},
        {"DocManager.Presenter.ShowImportFromRTSDialog",
         [](const TDocManagerParts &p) { return bool(p.Presenter.ShowImportFromRTSDialog); }},
        {"DocManager.Formats.DocToXMLFile",
         [](const TDocManagerParts &p) { return bool(p.Formats.DocToXMLFile); }},
        {"DocManager.Formats.TransformXMLFile",
         [](const TDocManagerParts &p) { return bool(p.Formats.TransformXMLFile); }},
        {"DocManager.Formats.LoadDocumentFromXML",
         [](const TDocManagerParts &p) { return bool(p.Formats.LoadDocumentFromXML); }},
        {"DocManager.Formats.ExportToDBF",
         [](const TDocManagerParts &p) { return bool(p.Formats.ExportToDBF); }},
        {"DocManager.OwnerLists.CopyOwnerList",
         [](const TDocManagerParts &p) { return bool(p.OwnerLists.CopyOwnerList); }},
        {"DocManager.OwnerLists.ClearOwnerList",
         [](const TDocManagerParts &p) { return bool(p.OwnerLists.ClearOwnerList); }},
        {"DocManager.OwnerLists.CopyShareholdersToAmendedList",
         [](const TDocManagerParts &p) {
             return bool(p.OwnerLists.CopyShareholdersToAmendedList);
         }},
        {"DocManager.OwnerLists.CorpActionAccountCode",
         [](const TDocManagerParts &p) { return bool(p.OwnerLists.CorpActionAccountCode); }},
        {"DocManager.OwnerLists.CorpActionSecurityCode",
         [](const TDocManagerParts &p) { return bool(p.OwnerLists.CorpActionSecurityCode); }},
    };
    for (const auto &part : managerParts) {
        const TPartSet isSet = part.second;
        add(part.first, [isSet] { return isSet(DocumentManager().Parts()); });
    }
    add("DocWidgets", [] { return holds<std::unique_ptr<IDocWidgets>>(&SetDocWidgets); });
    // The hooks the document store and the libraries above it call.
    addStruct("ProgressServices", &ProgressServices);
    addStruct("PreviewPaneServices", &PreviewPaneServices);
    addStruct("FlasherServices", &FlasherServices);
    addStruct("ExchangeServices", &ExchangeServices);
    addStruct("XmlServices", &XmlServices);
    addStruct("OrderServices", &OrderServices);
    add("TranzitOperations", [] { return HasTranzitOperations(); });
    const std::pair<const char *, TNewDocDialogKind> newDocKinds[] = {
        {"NewDocDialogs.Order", TNewDocDialogKind::Order},
        {"NewDocDialogs.Tranzit", TNewDocDialogKind::Tranzit},
        {"NewDocDialogs.RZQDoc", TNewDocDialogKind::RZQDoc},
        {"NewDocDialogs.FilesDoc", TNewDocDialogKind::FilesDoc},
    };
    for (const auto &newDocKind : newDocKinds) {
        // A copy: clang 14 captures no structured binding.
        const TNewDocDialogKind kind = newDocKind.second;
        add(newDocKind.first, [kind] { return NewDocDialogs().Find(kind) != nullptr; });
    }

    // The XML formats and the print view's preview window.
    addStruct("HTMLPreviewServices", &HTMLPreviewServices);
    add("DocumentLoader", [] { return holds<TDocumentLoader>(&SetDocumentLoader); });

    // The document workflow above crypto, XML and the exchange.
    add("DocWorkflow", [] { return holds<std::unique_ptr<TDocWorkflow>>(&SetDocWorkflow); });

    // The crypto subsystem and its windows.
    addStruct("CryptoServices", &CryptoServices);
    addStruct("CryptoParamsHooks", &CryptoParamsHooks);
    add("CryptoDialogs", [] { return holds<std::unique_ptr<ICryptoDialogs>>(&SetCryptoDialogs); });
    add("PsePasswordPrompt", [] { return holds<TPsePasswordPrompt>(&SetPsePasswordPrompt); });

    // The exchange: its services, transports, importers and windows.
    add("SenderCollection", [] { return SenderCollection().Count() > 0; });
    add("ReceiverCollection", [] { return ReceiverCollection().Count() > 0; });
    add("DocImporters", [] { return DocImporters().Count() > 0; });
    add("TReportImporter.FormStep", [] {
        return bool(TReportImporter::FormStep(u"GS062"_s)) &&
               bool(TReportImporter::FormStep(u"GS610"_s));
    });
    add("MailProfilePrompt", [] { return holds<TMailProfilePrompt>(&SetMailProfilePrompt); });

    // The shell's windows and commands.
    addStruct("SettingsHooks", &SettingsHooks);

    // Order editing and what its buttons ask of the document manager.
    add("OrderEditorFactory.Pages",
        [] { return OrderEditorFactory().Find(u"regform"_s) != nullptr; });
    add("OrderEditorFactory.OwnerListPages",
        [] {
            return OrderEditorFactory().Find(u"62_01"_s) && OrderEditorFactory().Find(u"63_01"_s);
        });
    add("OrderEditorFactory.OwnerListNoticePages",
        [] { return OrderEditorFactory().Find(u"ol_advice_title"_s) != nullptr; });
    add("OrderEditorFactory.CorpActionPages",
        [] { return OrderEditorFactory().Find(u"ol_corpact_unreg"_s) != nullptr; });
    addStruct("EditorDocOperations", &EditorDocOperations);

    // The reference directories and the transit agreements.
    addStruct("DirectoryServices", &DirectoryServices);
    addStruct("TransitServices", &TransitServices);
    add("DirectoryRegistry.ImportOwnerRequisitions",
        [] { return bool(DirectoryRegistry().ImportOwnerRequisitions); });
    return hooks;
}

// The hooks not installed yet, each with the issue that installs it. Entries only leave this
// list: the issue that writes a hook's implementation installs it in the composition root and
// removes its line here.
// What a test main or an earlier test installed is taken away, so that what is installed below
// was installed by the composition.
void clearInstalledServices()
{
    SetDefaultMessageService(nullptr);
    MessageWidgetHooks() = {};
    SetLogViewerWindow(nullptr);
    SetLoginPrompt({});
    SetSchemaCheckHooks({});
    ProgressServices() = {};
    PreviewPaneServices() = {};
    FlasherServices() = {};
    HTMLPreviewServices() = {};
    SettingsHooks() = {};
    CryptoParamsHooks() = {};
    SetLookupDirectoryInfo({});
    SetTranzitOperations(nullptr);
    SetDocWorkflow(nullptr);
    SetDocManager(nullptr);
    SetDocWidgets(nullptr);
    NewDocDialogs().Clear();
    XmlServices() = {};
    SetDocUnloaders(nullptr);
    SetDocumentLoader({});
    CryptoServices() = {};
    SetCryptoDialogs(nullptr);
    SetPsePasswordPrompt({});
    ExchangeServices() = {};
    SetMailProfilePrompt({});
    ShellServices() = {};
    OrderServices() = {};
    EditorDocOperations() = {};
    DirectoryServices() = {};
    DirectoryRegistry().ImportOwnerRequisitions = {};
    TransitServices() = {};
}

class Composition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearInstalledServices();
        InstallWorkstationServices();
    }
    void TearDown() override
    {
        // The crypto manager made by the composition is freed as the run's end frees it.
        CryptoServices() = {};
        SetTranzitOperations(nullptr);
        SetDocWorkflow(nullptr);
        SetDocManager(nullptr);
    }

    test::TempProgramDir m_home;
};

TEST_F(Composition, InstallsEveryHookTheProgramCalls)
{
    std::map<std::string, bool> known;
    for (const THook &hook : workstationHooks()) {
        ASSERT_TRUE(known.emplace(hook.Name, true).second) << "named twice: " << hook.Name;
        EXPECT_TRUE(hook.Installed()) << hook.Name << " is called by the program but not "
                                      << "installed by InstallWorkstationServices";
    }
}

// What the main window opens from the libraries above the shell, and the background modes over
// the workflow, come back to the program entry, which hands them to the window.
TEST_F(Composition, HandsBackTheMainWindowsParts)
{
    const TWorkstationParts parts = InstallWorkstationServices();
    EXPECT_NE(parts.DirectoryWindows, nullptr);
    EXPECT_NE(parts.BackgroundModes, nullptr);
}

// The program entry may run more than once in one process (the start tests): a second
// composition sets the hooks again and leaves one entry per transport, importer, typed kind
// and page.
TEST_F(Composition, RunningItTwiceKeepsOneEntryPerRegistryKey)
{
    const int senders = SenderCollection().Count();
    const int receivers = ReceiverCollection().Count();
    const int importers = DocImporters().Count();
    const int unloaders = DocUnloaders().Count();
    InstallWorkstationServices();
    EXPECT_EQ(SenderCollection().Count(), senders);
    EXPECT_EQ(ReceiverCollection().Count(), receivers);
    EXPECT_EQ(DocImporters().Count(), importers);
    EXPECT_EQ(DocUnloaders().Count(), unloaders);
    EXPECT_NE(NewDocDialogs().Find(TNewDocDialogKind::Order), nullptr);
    EXPECT_NE(OrderEditorFactory().Find(u"regform"_s), nullptr);
}

// The typed kinds come from the XML library and, for the owner register, from the owner lists:
// the program's registry holds the owner register once, and the RZQ bank's four kinds after it.
TEST_F(Composition, RegistersTheOwnerRegisterKindBeforeTheRZQKinds)
{
    const TUnloaderCollection &registry = DocUnloaders();
    std::vector<int> ownerRegister;
    std::vector<int> rzq;
    for (int i = 0; i < registry.Count(); ++i) {
        const int orderDescId = registry.Items(i).OrderDescId();
        if (orderDescId == 146)
            ownerRegister.push_back(i);
        else if (orderDescId >= 301 && orderDescId <= 304)
            rzq.push_back(i);
    }
    ASSERT_EQ(ownerRegister.size(), 1u);
    EXPECT_EQ(registry.Items(ownerRegister.front()).Root(), u"REGISTER_OF_SHAREHOLDERS"_s);
    EXPECT_EQ(registry.FindByRootVersion(u"REGISTER_OF_SHAREHOLDERS"_s, u"1.0"_s),
              &registry.Items(ownerRegister.front()));
    ASSERT_EQ(rzq.size(), 4u);
    for (const int index : rzq)
        EXPECT_GT(index, ownerRegister.front());
}

// The order pages embed the directories' own frames in the program, not the tests' stand-ins:
// the requisite dialog of order 07 (version 2) its rouble and currency frames, the order
// frames their lists.
TEST_F(Composition, OrderPagesGetTheDirectoriesFrames)
{
    TMemoryDataSet requisites;
    TMemoryDataSet lines;
    TPaymentReqForm2 dialog(requisites, lines);
    dialog.SetMode(0);
    EXPECT_NE(dynamic_cast<TfrmRubleRequisitions2 *>(dialog.RequisitesFrame()), nullptr);
    dialog.SetMode(1);
    EXPECT_NE(dynamic_cast<TfrmCurrencyReq2 *>(dialog.RequisitesFrame()), nullptr);

    QWidget host;
    const std::unique_ptr<IListFrame> list = CreateListFrameIn(host);
    EXPECT_NE(dynamic_cast<TfrmCustomList *>(list.get()), nullptr);
    QWidget documentsHost;
    const std::unique_ptr<IPersonRegDocsFrame> documents =
        CreatePersonRegDocsFrameIn(documentsHost);
    EXPECT_NE(dynamic_cast<TfrmPersonRegDocs *>(documents.get()), nullptr);
    EXPECT_EQ(host.findChild<QWidget *>(u"lbListMissing"_s), nullptr);
    EXPECT_EQ(documentsHost.findChild<QWidget *>(u"lbListMissing"_s), nullptr);
}

} // namespace
} // namespace tarn
