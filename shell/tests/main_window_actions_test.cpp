// The main window's actions: which are enabled for a document in each status, the checks the
// shell makes before it calls anything, the one gate into the settings dialog, the migration
// wizard's start, and the menus.

#include "journal_fixture.h"

#include <shell/doc_list/main_view.h>
#include <shell/exchange_commands.h>
#include <shell/main_window.h>
#include <shell/migration_start.h>
#include <shell/new_doc/new_tranzit_forms.h>
#include <shell/settings/global_props_form.h>
#include <shell/settings_gate.h>
#include <workflow/doc_workflow.h>
#include <workflow/tranzit_operations.h>
#include <workflow/workstation_parts.h>

#include <crypto/crypto_params.h>
#include <documents/actions/availability_actions_manager.h>
#include <documents/manager/doc_widgets.h>
#include <documents/manager/document_manager.h>
#include <documents/manager/new_doc_dialogs.h>
#include <documents/services/order_services.h>
#include <documents/widgets/document_widgets.h>
#include <exchange/online/online_monitor.h>
#include <exchange/widgets/dictionary/apply_update_form.h>
#include <foundation/core/program_dir.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_settings.h>
#include <foundation/services/oper_mode.h>
#include <platform/core/exceptions.h>

#include <tests/support/menu_items.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

constexpr char16_t kNoRights[] = u"У Вас нет прав для совершения этой операции";

// The order editor's ruler with no editor open and a check that answers as told.
class TFakeRuler final : public IEditOrderRuler
{
public:
    bool CheckDocument(int, bool) override
    {
        ++Checks;
        return CheckPasses;
    }
    bool EditDocument(int, bool) override { return true; }
    bool EditDone(bool) override { return true; }
    bool HasEditor() const override { return false; }
    int EditedDocID() const override { return 0; }
    QWidget *GetEditor() const override { return nullptr; }
    void CloseEditor() override {}

    bool CheckPasses = true;
    int Checks = 0;
};

// The exchange commands of a test: counts each start under its name in calls; the receive
// runs OnReceive, the update window keeps what the window is to run once it has applied.
class TCountingExchange final : public IExchangeCommands
{
public:
    explicit TCountingExchange(std::map<QString, int> &calls)
        : m_calls(calls)
    {}
    void ReceiveDocuments(const std::function<void()> &received) override
    {
        ++m_calls[QStringLiteral("receive")];
        if (OnReceive)
            OnReceive();
        if (received)
            received();
        if (OnResults)
            OnResults();
    }
    void ShowSendForm(QWidget *) override { ++m_calls[QStringLiteral("send")]; }
    void ShowApplyUpdateForm(std::function<void()> onApplied) override
    {
        ++m_calls[QStringLiteral("update")];
        Applied = std::move(onApplied);
    }
    void SendOrderStateRequest() override { ++m_calls[QStringLiteral("request")]; }
    void ToggleOnlineMode() override
    {
        ++m_calls[QStringLiteral("online")];
        OnlineRunning = !OnlineRunning;
    }
    bool OnlineModeRunning() const override { return OnlineRunning; }
    void ShowSecurityRemains() override { ++m_calls[QStringLiteral("remains")]; }

    bool OnlineRunning = false;
    std::function<void()> OnReceive;
    // What the run's results (its closing box) see.
    std::function<void()> OnResults;
    std::function<void()> Applied;

private:
    std::map<QString, int> &m_calls;
};

// The background modes of a test: counts each call under its name in calls.
class TCountingBackgroundModes final : public IBackgroundModes
{
public:
    explicit TCountingBackgroundModes(std::map<QString, int> &calls)
        : m_calls(calls)
    {}
    bool StartOnline() override
    {
        ++m_calls[QStringLiteral("online start")];
        return true;
    }
    void StopOnline() override { ++m_calls[QStringLiteral("online stop")]; }
    void AutoStartOnline() override { ++m_calls[QStringLiteral("online autostart")]; }
    void ShowAutoExportImport() override { ++m_calls[QStringLiteral("autoie")]; }

private:
    std::map<QString, int> &m_calls;
};

// The program's online monitor running while this lives, its thread idle (neither exchanger
// active, a turn every five minutes): the settings gate asks the monitor itself.
class TRunningOnlineMonitor
{
public:
    TRunningOnlineMonitor()
    {
        TOnlineMonitor &monitor = GetOnlineMonitor();
        monitor.ReceiverEnabled = false;
        monitor.SenderEnabled = false;
        monitor.Start();
    }
    ~TRunningOnlineMonitor()
    {
        TOnlineMonitor &monitor = GetOnlineMonitor();
        if (monitor.Running())
            monitor.Stop();
        monitor.ReceiverEnabled = true;
        monitor.SenderEnabled = true;
    }
    Q_DISABLE_COPY_MOVE(TRunningOnlineMonitor)
};

// The directory windows of a test: counts each opened type under "dir<type>" in calls; a type
// is available when available says so (every type without it).
class TCountingDirectories final : public IDirectoryWindows
{
public:
    explicit TCountingDirectories(std::map<QString, int> &calls,
                                  std::function<bool(int)> available = {})
        : m_calls(calls)
        , m_available(std::move(available))
    {}
    void Show(int directoryType) override
    {
        ++m_calls[QStringLiteral("dir") + QString::number(directoryType)];
    }
    bool Available(int directoryType) const override
    {
        return !m_available || m_available(directoryType);
    }

private:
    std::map<QString, int> &m_calls;
    std::function<bool(int)> m_available;
};

// The document widgets' save dialog answers Answer (none: cancelled); nothing else is asked.
class TSaveDialogWidgets final : public IDocWidgets
{
public:
    std::optional<QString> Answer;

    void ClearPreview(QWidget &) override {}
    void EmbedHtmlPreview(QWidget &, const QString &, const QString &) override {}
    void EmbedReportPreview(QWidget &, const QString &, const QString &, const QString &) override
    {}
    std::optional<QString> AskSaveFile(const QString &, const QString &, const QStringList &,
                                       const QString &, int *filterIndex) override
    {
        if (filterIndex)
            *filterIndex = 0;
        return Answer;
    }
    std::optional<QString> AskFolder(const QString &, const QString &) override { return {}; }
    void EmbedBodyOffer(QWidget &, const QString &, std::function<void()>) override {}
    std::optional<QString> AskSignTextFile(const QString &, const QString &) override
    {
        return {};
    }
    std::optional<std::pair<QString, int>> AskTransformation(const QString &) override
    {
        return {};
    }
};

class MainWindowActions : public test::JournalOnBothDatabases
{
protected:
    void SetUp() override
    {
        JournalOnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        SettingsStore()->SetStr(u"UserName"_s, u"petrov"_s);
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"MC0001900000"_s);
        m_previousManager = SetDocManager(std::make_unique<TDocManager>());
        SetDocWorkflow(std::make_unique<TDocWorkflow>(DocumentManager(),
                                                      MakeWorkstationWorkflowParts({})));
        RegisterDocumentWidgets();
        RegisterSettingsGate();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            SetDocWorkflow(nullptr);
            SetDocManager(std::move(m_previousManager));
        }
        CryptoParamsHooks().EditCryptoParams = nullptr;
        OrderServices().EditOrderRuler.reset();
        NewDocDialogs().Clear();
        JournalOnBothDatabases::TearDown();
    }

    int addDocument(const QString &type, const QString &status, const QString &keep = u"WORK"_s)
    {
        const int docId = ++m_lastDocId;
        exec(u"insert into documents (doc_id, doc_num, doc_type, doc_status, keep_status) "
             "values (%1, 'Д-%1', '%2', '%3', '%4')"_s.arg(docId)
                 .arg(type, status, keep));
        return docId;
    }
    // A shown main window whose exchange commands are a test's, counting in calls; the user may
    // receive. commands: the window's, to script.
    std::unique_ptr<TfrmMain> receivingWindow(std::map<QString, int> &calls,
                                              TCountingExchange *&commands)
    {
        grant(u"SENDRECIEVEDOCS"_s);
        SetOperMode(TOperMode::USER);
        auto exchange = std::make_unique<TCountingExchange>(calls);
        commands = exchange.get();
        auto window = std::make_unique<TfrmMain>(nullptr, std::move(exchange));
        window->show();
        return window;
    }
    void grant(const QString &permission)
    {
        exec(u"insert into s_perm_items (object_id, permission_id) values (2, '%1')"_s.arg(
            permission));
    }
    static QAction *action(const TfrmMain &window, const QString &name)
    {
        auto *found = window.findChild<QAction *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The names of the 31 rule-governed actions that are enabled.
    static QStringList enabledDocumentActions(const TfrmMain &window)
    {
        QStringList names;
        for (QAction *each : window.ActionList()) {
            if (each->property(kActionTagProperty).toInt() != 0 &&
                each->property(kActionCategoryProperty).toString() ==
                    QString::fromUtf16(kCatDocRelated) &&
                each->isEnabled())
                names.append(each->objectName());
        }
        names.sort();
        return names;
    }
    QStringList shownSince(qsizetype count) const { return m_messages->Shown().mid(count); }

    test::ScopedScriptedMessages m_messages;
    std::unique_ptr<IDocManager> m_previousManager;
    int m_lastDocId = 100;
};

// An order in each status, and a report: enabled exactly what the rules allow of what has an
// operation to call. The transit answers are not installed here and stay disabled whatever the
// rules say.
TEST_P(MainWindowActions, DocumentActionsFollowTheRulesForEveryStatus)
{
    const QStringList always{u"acCopyToNewDoc"_s,       u"acDeleteDoc"_s,  u"acMarkDocumentRead"_s,
                             u"acMarkDocumentUnRead"_s, u"acMoveToArchive"_s, u"acOpenDoc"_s,
                             u"acPreviewDoc"_s,         u"acPrintDoc"_s,   u"acSaveToFile"_s,
                             u"acSyntaxCheck"_s};
    const std::map<QString, QStringList> extra{
        {u"EDIT"_s, {u"acEditDone"_s, u"acProcessingDone"_s}},
        {u"CHECK"_s, {u"acCheckDone"_s, u"acProcessingDone"_s, u"acRollback"_s}},
        {u"SIGN"_s, {u"acProcessingDone"_s, u"acRollback"_s, u"acSignDoc"_s}},
        {u"SEND"_s, {u"acRollback"_s}},
        {u"WCONF"_s, {u"acConfirmExec"_s, u"acConfirmNotExec"_s}},
        {u"DELIVER"_s, {u"acCancelOrder"_s, u"acConfirmExec"_s, u"acConfirmNotExec"_s}},
        {u"ACCEPT"_s, {u"acCancelOrder"_s}},
        {u"NACCEPT"_s, {}},
        {u"EXECUTE"_s, {}},
        {u"NEXECUTE"_s, {}},
        {u"EXPORT"_s, {}},
    };
    TfrmMain window;
    for (const auto &[status, more] : extra) {
        const int docId = addDocument(u"ORDER"_s, status);
        window.UpdateActionAvailability(docId, false);
        QStringList expected = always + more;
        expected.sort();
        EXPECT_EQ(enabledDocumentActions(window), expected) << status.toStdString();
    }

    // Kept elsewhere: deleted orders come back, archived ones leave the archive.
    window.UpdateActionAvailability(addDocument(u"ORDER"_s, u"EDIT"_s, u"DEL"_s), false);
    EXPECT_TRUE(action(window, u"acUndoDeletetion"_s)->isEnabled());
    EXPECT_FALSE(action(window, u"acEditDone"_s)->isEnabled());
    window.UpdateActionAvailability(addDocument(u"ORDER"_s, u"ACCEPT"_s, u"ARCHIVE"_s), false);
    EXPECT_TRUE(action(window, u"acUndoArchive"_s)->isEnabled());
    EXPECT_FALSE(action(window, u"acMoveToArchive"_s)->isEnabled());

    // A received report: marked processed, led back to its order; never opened generically.
    window.UpdateActionAvailability(addDocument(u"REPORT"_s, u"RCVD"_s), false);
    EXPECT_EQ(enabledDocumentActions(window),
              (QStringList{u"acMarkAsPrinted"_s, u"acMarkDocumentRead"_s, u"acMarkDocumentUnRead"_s,
                           u"acMoveToArchive"_s, u"acPreviewDoc"_s, u"acPrintDoc"_s,
                           u"acReportToOrder"_s, u"acSaveToFile"_s}));

    // The start-up enables actions with shortcuts; those without an operation (no new-order
    // dialog is registered here) stay off.
    window.EnableShortcutActions(true);
    EXPECT_FALSE(action(window, u"acCreateNewOrder"_s)->isEnabled());
    for (const QString &name :
         {u"acCopyToNewDoc"_s, u"acDeleteDoc"_s, u"acSignAllReadyOrders"_s, u"acCreateDoc"_s,
          u"acExit"_s, u"acReceiveDocs"_s, u"acSendDoc"_s, u"acLoadFromFile"_s, u"acPrintDoc"_s,
          u"acSaveToFile"_s})
        EXPECT_TRUE(action(window, name)->isEnabled()) << name.toStdString();
}

// Windows that are not installed leave their actions disabled; installed, they are enabled.
TEST_P(MainWindowActions, ActionsOfMissingWindowsStandDisabled)
{
    const QStringList hooked{u"acDirClients"_s, u"acTrztAgreement"_s, u"acCreateNewOrder"_s,
                             u"acCreateNewPattern"_s, u"acLoadFromRTS"_s};
    const QStringList neverYet{u"acAllowSend"_s,          u"acShowActiveUserList"_s,
                               u"acCreateNewAgreement"_s, u"acCreateNewRZQDoc"_s,
                               u"acCreateNewFile"_s,      u"acCryptoParams"_s};
    {
        TfrmMain window;
        for (const QString &name : hooked + neverYet)
            EXPECT_FALSE(action(window, name)->isEnabled()) << name.toStdString();
        // The exchange's own commands, the shell's settings and database dialogs and the about
        // box are there whenever the shell is.
        for (const QString &name :
             {u"acRepeatedSending"_s, u"acReceiveDocs"_s, u"acSendDoc"_s, u"acUpdateDictionaries"_s,
              u"acSendRequest"_s, u"acStartStopOnlineMode"_s, u"acSecurityRemains"_s,
              u"acProgramProps"_s, u"acQVTDelivery"_s, u"acCompactDatabase"_s, u"acHelpAbout"_s})
            EXPECT_TRUE(action(window, name)->isEnabled()) << name.toStdString();
        EXPECT_TRUE(action(window, u"acSystemMessages"_s)->isEnabled());
    }
    DocumentManager().Parts().Presenter.ShowImportFromRTSDialog = [] {};
    NewDocDialogs().Register(TNewDocDialogKind::Order, [](const TNewDocRequest &) {
        return std::unique_ptr<INewDocDialog>();
    });
    std::map<QString, int> calls;
    TfrmMain window(nullptr, nullptr, std::make_unique<TCountingDirectories>(calls),
                    std::make_unique<TCountingBackgroundModes>(calls));
    for (const QString &name : hooked)
        EXPECT_TRUE(action(window, name)->isEnabled()) << name.toStdString();
    QAction *autoExchange = action(window, u"acAutoExportImport"_s);
    autoExchange->setVisible(true); // hidden until the menu opens, which reads as disabled
    EXPECT_TRUE(autoExchange->isEnabled());
    for (const QString &name : neverYet)
        EXPECT_FALSE(action(window, name)->isEnabled()) << name.toStdString();
}

// The dealer report button stands enabled exactly when the XML loader that brings the report
// in is installed; the rules for the current document leave it alone.
TEST_P(MainWindowActions, DealerReportButtonNeedsTheXmlLoader)
{
    {
        TfrmMain window;
        EXPECT_FALSE(action(window, u"ToolbarButton972"_s)->isEnabled());
    }
    DocumentManager().Parts().Formats.LoadDocumentFromXML = [](const QString &, bool) { return 0; };
    TfrmMain window;
    QAction *button = action(window, u"ToolbarButton972"_s);
    EXPECT_TRUE(button->isEnabled());
    window.UpdateActionAvailability(addDocument(u"REPORT"_s, u"RCVD"_s), false);
    EXPECT_TRUE(button->isEnabled());
    window.UpdateActionAvailability(addDocument(u"ORDER"_s, u"EXECUTE"_s), false);
    EXPECT_TRUE(button->isEnabled());
}

// A directory's action is enabled exactly when the directories say its kind has an editor or
// plug-in, and opens the kind of its tag.
TEST_P(MainWindowActions, DirectoryActionsFollowTheKindsThatHaveAnEditor)
{
    std::map<QString, int> opened;
    TfrmMain window(nullptr, nullptr, std::make_unique<TCountingDirectories>(opened, [](int type) {
                        return type == 5 || type == 24;
                    }));
    for (const auto &[name, enabled] :
         std::initializer_list<std::pair<QString, bool>>{{u"acDirDeponents"_s, true},
                                                         {u"acDirTrztContragents"_s, true},
                                                         {u"acDirCountries"_s, false},
                                                         {u"acDirOwnerList"_s, false},
                                                         {u"acDirSecurity"_s, false}})
        EXPECT_EQ(action(window, name)->isEnabled(), enabled) << name.toStdString();
    action(window, u"acDirTrztContragents"_s)->trigger();
    EXPECT_EQ(opened, (std::map<QString, int>{{u"dir24"_s, 1}}));
}

// A transit kind is offered once its dialog is registered and its group has an active type:
// the seeded untyped document, registry orders (plain and by RCI), agreements and REPO
// requests are, and a type switched off (or the unit-fund versions taken away) takes its kind
// away.
// The catalog as shipped: the seeded transit types.
class MainWindowTransitActions : public MainWindowActions
{
protected:
    MainWindowTransitActions() { m_catalog = test::TestCatalog::AsShipped; }

    // A hidden kind's own state (the REPO request and the order by RCI stay out of sight as
    // the window is made, and a hidden action always reads disabled), so it is shown to ask.
    static bool HiddenKindOffered(TfrmMain &window, const QString &name)
    {
        QAction *hidden = action(window, name);
        EXPECT_FALSE(hidden->isVisible());
        hidden->setVisible(true);
        const bool offered = hidden->isEnabled();
        hidden->setVisible(false);
        return offered;
    }
    static bool RepoRequestOffered(TfrmMain &window)
    {
        return HiddenKindOffered(window, u"acCreateRepoDeal"_s);
    }
};

TEST_P(MainWindowTransitActions, TransitKindsNeedTheirDialogAndAnActiveType)
{
    RegisterNewTranzitDialogs();
    const QStringList offered{u"acCreateNewTranzitFile"_s, u"acCreateNewReestrOrder"_s,
                              u"acCreateNewFile"_s, u"acCreateNewAgreement"_s,
                              u"acCreateNewRZQDoc"_s};
    const QString rci = u"acCreateNewReestrOrderRCI"_s;
    {
        TfrmMain window;
        for (const QString &name : offered)
            EXPECT_TRUE(action(window, name)->isEnabled()) << name.toStdString();
        EXPECT_TRUE(HiddenKindOffered(window, rci));
        EXPECT_TRUE(RepoRequestOffered(window));
    }
    exec(u"update order_descriptors set isactive = 'N' where order_type_id in "
         "('QVT0STND', '2200')"_s);
    {
        TfrmMain window;
        EXPECT_FALSE(action(window, u"acCreateNewTranzitFile"_s)->isEnabled());
        EXPECT_TRUE(action(window, u"acCreateNewReestrOrder"_s)->isEnabled());
        EXPECT_FALSE(RepoRequestOffered(window));
    }
    // The order by RCI needs a type with a version of the unit-fund family; the plain
    // registry order does not.
    exec(u"update xml_schemas set schema_type = 'PARTAD' where schema_type = 'PARTAD_RCI'"_s);
    TfrmMain window;
    EXPECT_FALSE(HiddenKindOffered(window, rci));
    EXPECT_TRUE(action(window, u"acCreateNewReestrOrder"_s)->isEnabled());
}

// The hidden REPO request is reached all the same (its action triggered): it opens the new
// transit document's dialog for a REPO request, which goes from us to the trade organiser.
TEST_P(MainWindowTransitActions, TheHiddenRepoRequestOpensItsDialog)
{
    RegisterNewTranzitDialogs();
    // The dialog draws the document's number from the counters of this test's database.
    const auto freeCounters = qScopeGuard([] { FreeCounterList(); });
    grant(u"CREATE"_s);
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
    TfrmMain window;
    QString title;
    QString recipient;
    test::WhenModalShown([&](QDialog *dialog) {
        title = dialog->windowTitle();
        recipient = dialog->findChild<QLineEdit *>(u"ceRecipientCode"_s)->text();
        dialog->reject();
    });
    action(window, u"acCreateRepoDeal"_s)->trigger();
    EXPECT_EQ(title, u"Подготовка заявки на сделку расчетного РЕПО"_s);
    EXPECT_EQ(recipient, u"QVT000MOS000"_s);
}

// The answers to received transit documents are enabled exactly where their rules allow once
// the program has installed them, and stand disabled without them.
TEST_P(MainWindowActions, TransitAnswersFollowTheirRulesOnceInstalled)
{
    const QStringList answers{u"acAgreeAgrement"_s,  u"acEditAgrement"_s, u"acAgreementSettletd"_s,
                              u"acAcceptDepo"_s,     u"acCancelDepo"_s,   u"acAgreeTrzt"_s,
                              u"acSendAdviceRegister"_s};
    int descId = 9000;
    const auto addTranzit = [&](const QString &orderType, const QString &status) {
        const int docId = addDocument(u"TRANZIT"_s, status);
        ++descId;
        exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
             "values (%1, '%2', 'Y')"_s.arg(descId)
                 .arg(orderType));
        exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current) "
             "values (%1, %2, 'Y')"_s.arg(docId)
                 .arg(descId));
        return docId;
    };
    const std::pair<int, QStringList> cases[] = {
        {addTranzit(u"2SELL4RU"_s, u"RECEIVED"_s), {u"acAgreeAgrement"_s, u"acEditAgrement"_s}},
        {addTranzit(u"2LISTRU"_s, u"AGREED"_s), {u"acAgreementSettletd"_s}},
        {addTranzit(u"2SELL4CU"_s, u"TINPROGRESS"_s), {u"acAgreementSettletd"_s}},
        {addTranzit(u"3RZQ01"_s, u"RECEIVED"_s), {u"acAcceptDepo"_s, u"acCancelDepo"_s}},
        {addTranzit(u"QVT0STND"_s, u"RECEIVED"_s), {u"acAgreeTrzt"_s}},
        {addTranzit(u"QVT0STND"_s, u"RECEIVEDERR"_s), {u"acAgreeTrzt"_s}},
        {addTranzit(u"5RESTR04"_s, u"RECEIVED"_s), {u"acSendAdviceRegister"_s}},
        {addTranzit(u"2SELL4RU"_s, u"EDIT"_s), {}},
        {addTranzit(u"3RZQ01"_s, u"SIGN"_s), {}},
        {addTranzit(u"QVT0STND"_s, u"EDIT"_s), {}},
    };
    const auto enabledAnswers = [&answers](const TfrmMain &window) {
        QStringList names;
        for (const QString &name : answers) {
            if (action(window, name)->isEnabled())
                names << name;
        }
        return names;
    };
    {
        TfrmMain window;
        for (const auto &[docId, expected] : cases) {
            window.UpdateActionAvailability(docId, false);
            EXPECT_EQ(enabledAnswers(window), QStringList()) << docId;
        }
    }
    SetTranzitOperations(std::make_unique<TTranzitOperations>(
        DocumentManager(), DocWorkflow(),
        [](const QStringList &, const QString &, const QString &, int, const QStringList &) {
            return -1;
        }));
    const auto uninstall = qScopeGuard([] { SetTranzitOperations(nullptr); });
    TfrmMain window;
    for (const auto &[docId, expected] : cases) {
        window.UpdateActionAvailability(docId, false);
        EXPECT_EQ(enabledAnswers(window), expected) << docId;
    }

    // Triggered, an action answers through the manager: a refusal is shown.
    window.UpdateActionAvailability(cases[0].first, false);
    SetCurrentDocID(cases[0].first);
    const qsizetype shown = m_messages->Shown().size();
    action(window, u"acAgreeAgrement"_s)->trigger();
    EXPECT_EQ(shownSince(shown), QStringList{QString::fromUtf16(kNoRights)});
}

// What the shell checks itself before it calls the exchange or a window: the right first or the
// exchange mode first, as each action has it, and the right for state requests whatever the
// transport is.
TEST_P(MainWindowActions, RightsAndExchangeModeAreCheckedBeforeAnythingRuns)
{
    std::map<QString, int> calls;
    TfrmMain window(nullptr, std::make_unique<TCountingExchange>(calls),
                    std::make_unique<TCountingDirectories>(calls),
                    std::make_unique<TCountingBackgroundModes>(calls));

    const QString userMode = u"Команда доступна только для режима обмена 'Пользовательский'."_s;
    struct TCase
    {
        const char16_t *action;
        const char16_t *permission; // granted before the case, when set
        TOperMode mode;
        const char16_t *exchangeMethod;
        QStringList shown;
        const char16_t *call; // the command that must have run, when set
    };
    const TCase cases[] = {
        {u"acSendRequest", nullptr, TOperMode::USER, u"MAPI", {QString::fromUtf16(kNoRights)}},
        {u"acSendRequest", nullptr, TOperMode::USER, u"web", {QString::fromUtf16(kNoRights)}},
        {u"acReceiveDocs", nullptr, TOperMode::USER, u"MAPI", {QString::fromUtf16(kNoRights)}},
        {u"acSendDoc", nullptr, TOperMode::USER, u"MAPI", {QString::fromUtf16(kNoRights)}},
        {u"acRepeatedSending", nullptr, TOperMode::USER, u"MAPI", {QString::fromUtf16(kNoRights)}},
        {u"acStartStopOnlineMode",
         nullptr,
         TOperMode::ONLINE,
         u"MAPI",
         {QString::fromUtf16(kNoRights)}},
        // The automatic exchange asks for its mode before the right.
        {u"acAutoExportImport",
         nullptr,
         TOperMode::USER,
         u"MAPI",
         {u"Команда доступна только для режима обмена 'Авто экспорт-импорт'."_s}},
        {u"acSecurityRemains", nullptr, TOperMode::USER, u"web", {QString::fromUtf16(kNoRights)}},
        {u"acTrztAgreement",
         nullptr,
         TOperMode::USER,
         u"MAPI",
         {u"У вас нет полномочий по редактированию текстов генеральных соглашений."_s}},
        {u"acDirClients", nullptr, TOperMode::USER, u"MAPI", {}, u"dir9"},
        // No file dialog without the right to import.
        {u"acLoadFromFile", nullptr, TOperMode::USER, u"MAPI", {QString::fromUtf16(kNoRights)}},
        {u"acSendRequest", u"SENDRECIEVEDOCS", TOperMode::AUTOIE, u"MAPI", {userMode}},
        {u"acSendRequest", u"SENDRECIEVEDOCS", TOperMode::USER, u"MAPI", {}, u"request"},
        {u"acReceiveDocs", u"SENDRECIEVEDOCS", TOperMode::ONLINE, u"MAPI", {userMode}},
        {u"acReceiveDocs", u"SENDRECIEVEDOCS", TOperMode::USER, u"MAPI", {}, u"receive"},
        {u"acSendDoc", u"SENDRECIEVEDOCS", TOperMode::USER, u"MAPI", {}, u"send"},
        {u"acStartStopOnlineMode",
         u"SENDRECIEVEDOCS",
         TOperMode::USER,
         u"MAPI",
         {u"Команда доступна только для режима обмена 'Фоновый'."_s}},
        {u"acStartStopOnlineMode", u"SENDRECIEVEDOCS", TOperMode::ONLINE, u"MAPI", {}, u"online"},
        {u"acAutoExportImport", u"SENDRECIEVEDOCS", TOperMode::AUTOIE, u"MAPI", {}, u"autoie"},
        {u"acSecurityRemains",
         u"SHOWREST",
         TOperMode::USER,
         u"Web",
         {u"Параметр Web-канал должен быть установлен."_s}},
        {u"acSecurityRemains", u"SHOWREST", TOperMode::USER, u"web", {}, u"remains"},
        {u"acTrztAgreement", u"AGREMTEXT", TOperMode::USER, u"MAPI", {}, u"dir15"},
    };
    for (const TCase &c : cases) {
        const QString name = QString::fromUtf16(c.action);
        if (c.permission)
            grant(QString::fromUtf16(c.permission));
        SetOperMode(c.mode);
        SettingsStore()->SetStr(u"ExchangeMethod"_s, QString::fromUtf16(c.exchangeMethod));
        const std::map<QString, int> before = calls;
        const qsizetype shown = m_messages->Shown().size();
        action(window, name)->trigger();
        EXPECT_EQ(shownSince(shown), c.shown) << name.toStdString();
        std::map<QString, int> expected = before;
        if (c.call)
            ++expected[QString::fromUtf16(c.call)];
        EXPECT_EQ(calls, expected) << name.toStdString();
        if (c.permission)
            exec(u"delete from s_perm_items where object_id = 2"_s);
    }
}

// "Загрузить" opens its file dialog where the user last chose a file, not in the folder the
// program was started in; the folder he chooses from is the next start.
TEST_P(MainWindowActions, LoadFromFileStartsInTheUsersLastFolder)
{
    std::map<QString, int> calls;
    TfrmMain window(nullptr, std::make_unique<TCountingExchange>(calls),
                    std::make_unique<TCountingDirectories>(calls),
                    std::make_unique<TCountingBackgroundModes>(calls));
    grant(u"IMPORT"_s);
    // The folder he last loaded from, not the one of his other files.
    const QTemporaryDir mine;
    const QTemporaryDir other;
    SettingsStore()->SetStr(u"LASTDIR_LOAD"_s, mine.path());
    SettingsStore()->SetStr(u"LASTDIR"_s, other.path());
    QString started;
    test::WhenModalShown([&started](QDialog *dialog) {
        started = qobject_cast<QFileDialog *>(dialog)->directory().absolutePath();
        dialog->reject();
    });
    action(window, u"acLoadFromFile"_s)->trigger();
    EXPECT_EQ(QDir(started), QDir(mine.path()));
    EXPECT_NE(QDir(started), QDir::current());

    // The kind he last loaded is offered the next time.
    const QString packages = u"Уведомления/Отчеты (*.zip *.cry)"_s;
    QString offered;
    test::WhenModalShown([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        offered = files->selectedNameFilter();
        files->selectNameFilter(packages);
        files->selectFile(QDir(mine.path()).filePath(u"note.txt"_s));
        dialog->accept();
    });
    QFile note(QDir(mine.path()).filePath(u"note.txt"_s));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    // A file of no kind it loads is refused in words (the application's handler shows them).
    EXPECT_THROW(action(window, u"acLoadFromFile"_s)->trigger(), EInfoException);
    EXPECT_EQ(offered, u"Документы (Поручения) (*.xml *.dbf)"_s) << "the first kind at first";
    test::WhenModalShown([&](QDialog *dialog) {
        offered = qobject_cast<QFileDialog *>(dialog)->selectedNameFilter();
        dialog->reject();
    });
    action(window, u"acLoadFromFile"_s)->trigger();
    EXPECT_EQ(offered, packages);
    EXPECT_EQ(SettingsStore()->GetStr(u"LASTFILTER_LOAD"_s), packages);
}

// A running background mode is its user's to stop, also once the right was taken away or the
// exchange mode switched to another: only the start asks for them.
TEST_P(MainWindowActions, ARunningBackgroundModeStopsWithoutTheRightOrItsExchangeMode)
{
    std::map<QString, int> calls;
    auto exchange = std::make_unique<TCountingExchange>(calls);
    TCountingExchange &commands = *exchange;
    TfrmMain window(nullptr, std::move(exchange));
    commands.OnlineRunning = true;
    SetOperMode(TOperMode::USER);
    const qsizetype shown = m_messages->Shown().size();
    action(window, u"acStartStopOnlineMode"_s)->trigger();
    EXPECT_EQ(shownSince(shown), QStringList());
    EXPECT_EQ(calls[u"online"_s], 1);
    EXPECT_FALSE(commands.OnlineRunning);

    // Stopped, the start is refused as before.
    action(window, u"acStartStopOnlineMode"_s)->trigger();
    EXPECT_EQ(shownSince(shown), QStringList{QString::fromUtf16(kNoRights)});
    EXPECT_EQ(calls[u"online"_s], 1);
}

// What a receive run took in is listed before the run's closing box shows.
TEST_P(MainWindowActions, ReceivedDocumentsAreListedBeforeTheClosingBox)
{
    std::map<QString, int> calls;
    TCountingExchange *commands = nullptr;
    const std::unique_ptr<TfrmMain> window = receivingWindow(calls, commands);
    int received = 0;
    bool listedAtTheBox = false;
    commands->OnReceive = [&] { received = addDocument(u"ORDER"_s, u"EDIT"_s); };
    commands->OnResults = [&] {
        listedAtTheBox = window->GetMainView()->Orders().Locate(u"doc_id"_s, received);
    };
    action(*window, u"acReceiveDocs"_s)->trigger();
    EXPECT_EQ(calls[u"receive"_s], 1);
    EXPECT_TRUE(listedAtTheBox);
}

// The directory-update window stays open when "Получить документы" returns: the list is read
// again when the window has applied the update, not when the command returns.
TEST_P(MainWindowActions, ReceivedUpdateRefreshesTheListWhenTheWindowApplies)
{
    grant(u"SENDRECIEVEDOCS"_s);
    SetOperMode(TOperMode::USER);
    std::map<QString, int> calls;
    auto exchange = std::make_unique<TCountingExchange>(calls);
    TCountingExchange &commands = *exchange;
    commands.OnReceive = [] { SettingsStore()->SetBool(u"RECEIVE_DICT_UPDATER"_s, true); };
    TfrmMain window(nullptr, std::move(exchange));
    window.show();
    const auto listed = [&window](int docId) {
        return window.GetMainView()->Orders().Locate(u"doc_id"_s, docId);
    };
    const int before = addDocument(u"ORDER"_s, u"EDIT"_s);

    m_messages->QueueAnswer(IDYES);
    action(window, u"acReceiveDocs"_s)->trigger();
    EXPECT_EQ(calls[u"update"_s], 1);
    ASSERT_TRUE(commands.Applied);
    EXPECT_TRUE(listed(before)) << "the receive's own refresh";
    EXPECT_FALSE(SettingsStore()->GetBool(u"RECEIVE_DICT_UPDATER"_s));
    // What the application writes is listed once the window has applied it, not before.
    const int applied = addDocument(u"ORDER"_s, u"EDIT"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(listed(applied));
    commands.Applied();
    EXPECT_TRUE(listed(applied));

    // The directory menu's command opens the same window and refreshes the same way.
    action(window, u"acUpdateDictionaries"_s)->trigger();
    EXPECT_EQ(calls[u"update"_s], 2);
    const int appliedAgain = addDocument(u"ORDER"_s, u"EDIT"_s);
    EXPECT_FALSE(listed(appliedAgain));
    commands.Applied();
    EXPECT_TRUE(listed(appliedAgain));
}

// "Обновление справочников" closed without applying anything still ends as every command of the
// window does: the list is read again, once the window is gone.
TEST_P(MainWindowActions, TheUpdateWindowClosedRefreshesTheList)
{
    TfrmMain window(nullptr, MakeWorkstationExchangeCommands());
    window.show();
    const auto listed = [&window](int docId) {
        return window.GetMainView()->Orders().Locate(u"doc_id"_s, docId);
    };
    action(window, u"acUpdateDictionaries"_s)->trigger();
    QPointer<TApplyUpdateForm> shown;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TApplyUpdateForm *>(widget); form && form->isVisible())
            shown = form;
    ASSERT_FALSE(shown.isNull());
    const int added = addDocument(u"ORDER"_s, u"EDIT"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(listed(added));
    shown->findChild<QPushButton *>(u"btnClose"_s)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(listed(added));
}

// Every way into the settings dialog asks for SETSETTINGS, refuses while the background mode
// runs and holds the PARAM lock while the dialog is open.
TEST_P(MainWindowActions, NoSettingsPageWithoutTheSettingsRight)
{
    struct TOpened
    {
        QList<int> pages;
        int active = -1;
        int paramLocks = 0;
    };
    QList<TOpened> opened;
    // The dialog as the clerk finds it (its usable pages, its current page, the PARAM locks
    // held meanwhile), then cancelled.
    const auto record = [&](QDialog *dialog) {
        auto *form = qobject_cast<TGlobalPropsForm *>(dialog);
        ASSERT_NE(form, nullptr) << dialog->objectName().toStdString();
        opened.append({form->UsablePages(), form->ActivePage(),
                       value(u"select count(*) from locks where lock_type = 'PARAM' "
                             "and user_id = 2"_s)
                           .toInt()});
        form->reject();
    };
    TfrmMain window;
    // Each way, with whatever dialog it shows recorded and closed: a dialog where the gate must
    // refuse fails the checks below instead of leaving the test waiting on it.
    const auto openAll = [&] {
        const std::function<void()> ways[] = {
            [&] { action(window, u"acProgramProps"_s)->trigger(); },
            [&] { action(window, u"acQVTDelivery"_s)->trigger(); },
            [] { CryptoParamsHooks().EditCryptoParams(); }, // the crypto manager's parameters
        };
        for (const auto &way : ways) {
            const QObject armed; // a refused way shows nothing: the check dies with this scope
            QTimer::singleShot(0, &armed, [&] {
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    record(dialog);
            });
            way();
        }
    };

    openAll();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(m_messages->Shown(),
              QStringList(3, u"Вы не имеете полномочий для редактирования настроек!"_s));

    grant(u"SETSETTINGS"_s);
    auto online = std::make_optional<TRunningOnlineMonitor>();
    ASSERT_TRUE(GetOnlineMonitor().Running());
    openAll();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(shownSince(3), QStringList(3, u"Для изменения параметров необходимо сначала "
                                            u"остановить фоновый режим обмена."_s));

    online.reset();
    openAll();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].pages, (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(opened[0].active, 0);
    EXPECT_EQ(opened[1].pages, QList<int>{2});
    EXPECT_EQ(opened[1].active, 2);
    EXPECT_EQ(opened[2].pages, QList<int>{3});
    EXPECT_EQ(opened[2].active, 3);
    for (const TOpened &each : opened)
        EXPECT_EQ(each.paramLocks, 1);
    EXPECT_EQ(value(u"select count(*) from locks where lock_type = 'PARAM'"_s).toInt(), 0);

    // Another workstation in the settings keeps this one out.
    exec(u"insert into s_users (user_id, user_code, user_name) values (3, 'ivanov', 'Иванов')"_s);
    const TLock other(TLockType::PARAM, {}, TLockIdentity{3, u"PC-9"_s});
    const qsizetype shown = m_messages->Shown().size();
    action(window, u"acQVTDelivery"_s)->trigger();
    EXPECT_EQ(opened.size(), 3);
    ASSERT_EQ(shownSince(shown).size(), 1);
    EXPECT_TRUE(shownSince(shown).first().contains(u"PC-9"_s))
        << shownSince(shown).first().toStdString();
}

// "Закончить ввод" with the editor closed: a failed check ends it with no change; a passed
// one reaches the manager, whose refusal the refresh shows.
TEST_P(MainWindowActions, EditDoneChecksFirstAndShowsTheManagersRefusal)
{
    auto ruler = std::make_unique<TFakeRuler>();
    TFakeRuler &fake = *ruler;
    OrderServices().EditOrderRuler = std::move(ruler);
    TfrmMain window;
    const int docId = addDocument(u"ORDER"_s, u"EDIT"_s);
    SetCurrentDocID(docId);
    window.UpdateActionAvailability(docId, false);

    fake.CheckPasses = false;
    action(window, u"acEditDone"_s)->trigger();
    EXPECT_EQ(fake.Checks, 1);
    EXPECT_TRUE(m_messages->Shown().isEmpty());

    fake.CheckPasses = true;
    action(window, u"acEditDone"_s)->trigger();
    EXPECT_EQ(fake.Checks, 2);
    EXPECT_EQ(m_messages->Shown(), QStringList{QString::fromUtf16(kNoRights)});
    EXPECT_EQ(value(u"select count(*) from documents where doc_status = 'EDIT'"_s).toInt(), 1);
}

// F5 ("Создать по образцу") on an empty list: no document is chosen, nothing happens and
// nothing is said.
TEST_P(MainWindowActions, CopyToNewDocWithoutADocumentDoesNothing)
{
    TfrmMain window;
    window.EnableShortcutActions(true);
    SetCurrentDocID(0);
    QAction *copy = action(window, u"acCopyToNewDoc"_s);
    ASSERT_TRUE(copy->isEnabled());
    EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::Key_F5));

    copy->trigger();

    EXPECT_EQ(m_messages->Shown(), QStringList());
    EXPECT_EQ(value(u"select count(*) from documents"_s).toInt(), 0);
}

// A document written to a file in input becomes EXPORT only with USEEXPORT exactly "YES".
TEST_P(MainWindowActions, SavedToFileInInputIsExportedOnlyWithTheParameterExactlyYes)
{
    auto widgets = std::make_unique<TSaveDialogWidgets>();
    TSaveDialogWidgets &saveDialog = *widgets;
    std::unique_ptr<IDocWidgets> previousWidgets = SetDocWidgets(std::move(widgets));
    const auto widgetsBack = qScopeGuard([&previousWidgets] {
        SetDocWidgets(std::move(previousWidgets));
    });
    QStringList xmlWritten;
    DocumentManager().Parts().Formats.DocToXMLFile = [&xmlWritten](int, const QString &file,
                                                                   bool) {
        xmlWritten.append(file);
    };
    const QString chosen = QDir::temp().filePath(u"order.xml"_s);
    TfrmMain window;
    struct TCase
    {
        const char16_t *status;
        const char16_t *useExport;
        bool written;
        const char16_t *after;
    };
    const TCase cases[] = {
        {u"EDIT", u"YES", true, u"EXPORT"}, {u"EDIT", u"yes", true, u"EDIT"},
        {u"CHECK", u"YES", true, u"CHECK"}, {u"EDIT", u"YES", false, u"EDIT"},
        {u"EDIT", u"", true, u"EDIT"},
    };
    for (const TCase &c : cases) {
        SetControlVar(u"SYS"_s, u"USEEXPORT"_s, QString::fromUtf16(c.useExport));
        saveDialog.Answer = c.written ? std::optional(chosen) : std::nullopt;
        xmlWritten.clear();
        const int docId = addDocument(u"ORDER"_s, QString::fromUtf16(c.status));
        SetCurrentDocID(docId);
        window.UpdateActionAvailability(docId, false);
        action(window, u"acSaveToFile"_s)->trigger();
        EXPECT_EQ(xmlWritten, c.written ? QStringList{chosen} : QStringList{});
        EXPECT_EQ(
            value(u"select doc_status from documents where doc_id = %1"_s.arg(docId)).toString(),
            QString::fromUtf16(c.after))
            << QString::fromUtf16(c.status).toStdString() << " "
            << QString::fromUtf16(c.useExport).toStdString();
    }
}

TEST_P(MainWindowActions, ReportWithoutOrderSaysSo)
{
    TfrmMain window;
    const int docId = addDocument(u"REPORT"_s, u"RCVD"_s);
    exec(u"insert into reports (doc_id, order_doc_id) values (%1, 0)"_s.arg(docId));
    SetCurrentDocID(docId);
    window.UpdateActionAvailability(docId, false);
    action(window, u"acReportToOrder"_s)->trigger();
    EXPECT_EQ(m_messages->Shown(), QStringList{u"Отчет не связан ни с одним поручением."_s});
}

// A new document cancelled in its editor is gone, yet it was the current one: the list's
// refresh and the next command take the selected row's document instead.
TEST_P(MainWindowActions, CommandsActOnTheSelectedRowAfterADiscardedNewDocument)
{
    TfrmMain window;
    window.show();
    const int docId = addDocument(u"REPORT"_s, u"RCVD"_s);
    exec(u"insert into reports (doc_id, order_doc_id) values (%1, 0)"_s.arg(docId));
    TfrmMainView &view = *window.GetMainView();
    view.LocateDocument(docId, 4);
    view.RefreshDocSt();
    ASSERT_EQ(CurrentDocID(), docId);

    const int discarded = docId + 1;
    SetCurrentDocID(discarded);
    view.RefreshDocList();
    view.SelectDocument(discarded);
    EXPECT_EQ(CurrentDocID(), docId) << "the refresh after the editor";

    SetCurrentDocID(discarded);
    action(window, u"acReportToOrder"_s)->trigger();
    EXPECT_EQ(m_messages->Shown(), QStringList{u"Отчет не связан ни с одним поручением."_s});
}

// The wizard needs the settings right, the user's yes and its file in the program folder; it
// is started there without a shell, and the workstation ends.
TEST_P(MainWindowActions, MigrationWizardStartsFromTheProgramFolder)
{
    const QString question =
        u"Вы выбрали режим переноса данных из файловой базы данных в базу данных PostgreSQL. "
        "\rПО \"Тивер\" будет закрыта, после чего будет запущен Мастер миграции.\rПродолжить ?"_s;
    TfrmMain window;
    QAction *migrate = action(window, u"acMigrateToSQL"_s);
    migrate->trigger();
    EXPECT_EQ(m_messages->Shown(), QStringList{QString::fromUtf16(kNoRights)});

    grant(u"SETSETTINGS"_s);
    m_messages->QueueAnswer(IDNO);
    migrate->trigger();
    m_messages->QueueAnswer(IDYES);
    migrate->trigger();
    EXPECT_EQ(shownSince(1),
              (QStringList{question, question,
                           u"\"Мастер миграции данных ПО \"Тивер\"\" не найден. Скачайте с сайта "
                           u"ЖВТ и установите обновление ПО \"Тивер\"."_s}));
    EXPECT_FALSE(window.EndRequested());

    // The wizard leaves a mark of its start in the folder it was started in.
    const QString wizard = MigrationWizardPath();
    QFile script(wizard);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\npwd > started\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_messages->QueueAnswer(IDYES);
    migrate->trigger();
    EXPECT_TRUE(window.EndRequested());
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(m_home.filePath(u"started"_s)) && waited.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_EQ(QFile::decodeName(m_home.readFile(u"started"_s).trimmed()), ProgramDir());
}

// The menus as the user sees them, and a picture of the window with each menu.
TEST_P(MainWindowActions, MenusShowTheirItemsInOrder)
{
    std::map<QString, int> opened;
    TfrmMain window(nullptr, nullptr, std::make_unique<TCountingDirectories>(opened));
    window.show();
    const auto items = [&window](const QString &menuName) {
        return test::VisibleMenuItems(*window.findChild<QMenu *>(menuName));
    };
    EXPECT_EQ(items(u"itmFile"_s),
              (QStringList{u"Получить документы"_s, u"Отправить"_s, u"-"_s, u"Повторная отправка"_s,
                           u"Отправить запрос о состоянии поручений"_s, u"-"_s,
                           u"Запустить/остановить фоновый режим обмена"_s, u"-"_s, u"Печать"_s,
                           u"Предварительный просмотр"_s, u"-"_s, u"Просмотр остатков"_s, u"-"_s,
                           u"Выход"_s}));
    EXPECT_EQ(items(u"itmAdministration"_s),
              (QStringList{u"Группы"_s, u"Пользователи"_s, u"Разрешения"_s, u"-"_s,
                           u"Снятие блокировок"_s, u"Системные сообщения"_s, u"-"_s,
                           u"Оптимизация базы данных"_s} +
               (m_db->isPostgres() ? QStringList{} : QStringList{u"Миграция на PostgreSQL"_s}) +
               QStringList{u"-"_s, u"Параметры"_s}));
    EXPECT_EQ(items(u"itmHelp"_s), (QStringList{u"Сайт ЖВТ"_s, u"О программе..."_s}));
    const QStringList documents = items(u"itmDocuments"_s);
    EXPECT_EQ(documents.mid(0, 4),
              (QStringList{u"Создать"_s, u"Открыть"_s, u"-"_s, u"Создать по образцу"_s}));
    EXPECT_TRUE(documents.contains(u"Пометить как исполненный"_s));
    EXPECT_EQ(documents.last(), u"Аннулировать поручение"_s);
    // The batch signing is offered in either mode, beside the signing it repeats for every
    // ready order where that is shown.
    EXPECT_TRUE(documents.contains(u"Подписать все готовые"_s));
    const bool simple = action(window, u"acProcessingDone"_s)->isVisible();
    window.ApplySimpleProcess(false);
    const QStringList stepByStep = items(u"itmDocuments"_s);
    ASSERT_TRUE(stepByStep.contains(u"Подписать"_s));
    EXPECT_EQ(stepByStep.value(stepByStep.indexOf(u"Подписать"_s) + 1),
              u"Подписать все готовые"_s);
    window.ApplySimpleProcess(simple);
    // Every action reads in words wherever it shows (a menu, a tool tip, a shortcut list),
    // never as its object name.
    for (const QAction *each : window.findChildren<QAction *>()) {
        if (each->objectName().isEmpty() || each->isSeparator() || each->menu())
            continue;
        EXPECT_FALSE(each->text().isEmpty()) << each->objectName().toStdString();
        EXPECT_NE(each->text(), each->objectName());
    }
    const QStringList directories = items(u"itmDirectories"_s);
    EXPECT_EQ(directories.size(), 24);
    EXPECT_EQ(directories.first(), u"Клиенты и инвесторы"_s);
    EXPECT_EQ(directories.last(), u"Обновление справочников"_s);

    // Opening "Файл" shows the automatic exchange item.
    auto *file = window.findChild<QMenu *>(u"itmFile"_s);
    EXPECT_FALSE(action(window, u"acAutoExportImport"_s)->isVisible());
    file->popup(window.mapToGlobal(QPoint(0, 20)));
    EXPECT_TRUE(action(window, u"acAutoExportImport"_s)->isVisible());
    file->hide();

    QCoreApplication::processEvents();
    test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(window, u"main_window_actions"_s)));
    for (const QString &name : {u"itmFile"_s, u"itmDocuments"_s, u"itmDirectories"_s,
                                u"itmCrypto"_s, u"itmAdministration"_s, u"itmHelp"_s}) {
        auto *menu = window.findChild<QMenu *>(name);
        menu->popup(window.mapToGlobal(QPoint(0, 20)));
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*menu, u"menu_"_s + name)));
        menu->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(Shell, MainWindowActions,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);
INSTANTIATE_TEST_SUITE_P(Shell, MainWindowTransitActions,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
