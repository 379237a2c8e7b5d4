// The main window's actions on documents: each calls the document manager for the current
// document (the open editor's own while one is open: ActionDocID) or the selection and
// refreshes the list with the manager's answer. The manager checks rights and states itself;
// refusals come back through RefreshAfterAction.

#include "main_window.h"

#include "import_with_progress.h"
#include "ui_main_window.h"

#include <documents/manager/doc_transition_run.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <documents/store/user_permissions.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/last_user_folder.h>
#include <foundation/settings/param_store.h>
#include <workflow/doc_workflow.h>
#include <workflow/tranzit_operations.h>

#include <QFileDialog>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Read as it is stored: a missing parameter is not created here.
// The parts of the installed document manager; null without one.
static const TDocManagerParts *installedDocManagerParts()
{
    auto *manager = dynamic_cast<TDocManager *>(DocManager());
    return manager ? &manager->Parts() : nullptr;
}

static QString useExportParameter()
{
    TQuerySlot parameter;
    parameter.Open(u"select varvalue from control where systemid = :system and varname = :name"_s,
                   {{u"system"_s, u"SYS"_s}, {u"name"_s, u"USEEXPORT"_s}});
    return IsEmptyDS(parameter.Query()) ? QString() : parameter->GetValue(u"varvalue"_s).toString();
}

void TfrmMain::connectDocumentActions()
{
    // Opening and previewing act on the list's current row; without a list there is none.
    connectAction(
        ui->acOpenDoc,
        [this] {
            if (!HasActiveMdiChild())
                return;
            DocumentManager().OpenDocument(ActionDocID());
            Refresh();
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acPreviewDoc,
        [this] {
            if (!HasActiveMdiChild())
                return;
            DocumentManager().PrintDocument(ActionDocID(), true, true);
            Refresh();
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acReportToOrder, [this] { acReportToOrderExecute(); }, TActionCursor::Arrow);
    connectAction(ui->acPrintDoc, [this] { acPrintDocExecute(); }, TActionCursor::Arrow);
    connectAction(ui->acSaveToFile, [this] { acSaveToFileExecute(); }, TActionCursor::Arrow);
    connectAction(
        ui->acCopyToNewDoc,
        [this] {
            // F5 reaches the action on an empty list too: without a document there is no
            // pattern to copy.
            if (ActionDocID() <= 0)
                return;
            Refresh(DocumentManager().CopyToNewDoc(ActionDocID()));
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acCancelOrder, [this] { Refresh(DocumentManager().CancelOrder(ActionDocID())); },
        TActionCursor::Arrow);
    connectAction(
        ui->acLoadFromFile, [this] { acLoadFromFileExecute(); }, TActionCursor::Arrow);
    connectAction(
        ui->acLoadFromRTS,
        [this] {
            const auto refresh = qScopeGuard([this] { Refresh(); });
            DocumentManager().LoadFromRTS();
        },
        TActionCursor::Arrow,
        [] {
            const TDocManagerParts *parts = installedDocManagerParts();
            return parts && bool(parts->Presenter.ShowImportFromRTSDialog);
        });
    // The redemption document's view lends the dealer tool bar: its document is the current one.
    connectAction(
        ui->ToolbarButton972,
        [this] {
            const auto refresh = qScopeGuard([this] { Refresh(); });
            DocumentManager().CreateDealerReport(ActionDocID());
        },
        TActionCursor::Hourglass,
        [] {
            const TDocManagerParts *parts = installedDocManagerParts();
            return parts && bool(parts->Formats.LoadDocumentFromXML);
        });
    // Has no work of its own: the agreement pages create their orders.
    connectAction(ui->acCreateAgrOrder, [] {});

    // The answers to received transit documents; the last four may ask the user first.
    const std::pair<QAction *, bool (TTranzitOperations::*)(int)> tranzitActions[] = {
        {ui->acAgreeAgrement, &TTranzitOperations::AgreeAgreement},
        {ui->acEditAgrement, &TTranzitOperations::EditAgreement},
        {ui->acAgreementSettletd, &TTranzitOperations::AgreementSettled},
        {ui->acAcceptDepo, &TTranzitOperations::AcceptDepo},
        {ui->acCancelDepo, &TTranzitOperations::CancelDepo},
        {ui->acAgreeTrzt, &TTranzitOperations::AgreeTrzt},
        {ui->acSendAdviceRegister, &TTranzitOperations::SendAdviceRegister},
    };
    for (const auto &entry : tranzitActions) {
        // A copy: clang 14 cannot capture a structured binding.
        const auto operation = entry.second;
        connectAction(
            entry.first,
            [this, operation] {
                // The list shows a copy made also when a later step failed.
                bool done = false;
                const auto refresh = qScopeGuard([this, &done] { Refresh(done); });
                done = (TranzitOperations().*operation)(ActionDocID());
            },
            TActionCursor::Arrow, &HasTranzitOperations);
    }

    const std::pair<QAction *, bool (TDocManager::*)(const TDocIdList &)> selectionActions[] = {
        {ui->acDeleteDoc, &TDocManager::DeleteDocs},
        {ui->acUndoDeletetion, &TDocManager::UndoDeletion},
        {ui->acMoveToArchive, &TDocManager::MoveToArchive},
        {ui->acUndoArchive, &TDocManager::UndoArchive},
        {ui->acMarkAsPrinted, &TDocManager::MarkAsProcessed},
        {ui->acMarkAsnotPrinted, &TDocManager::MarkAsNotProcessed},
        {ui->acMarkDocumentRead, &TDocManager::MarkDocsRead},
        {ui->acMarkDocumentUnRead, &TDocManager::MarkDocsUnread},
    };
    for (const auto &entry : selectionActions) {
        // A copy: clang 14 cannot capture a structured binding.
        const auto operation = entry.second;
        QAction *action = entry.first;
        connectAction(action, [this, operation] {
            Refresh((DocumentManager().*operation)(GetSelectedDocIDs()));
        });
    }
    connectAction(ui->acArchiveAllProccessedDocs,
                  [this] { Refresh(DocumentManager().ArchiveAllProcessedDocs()); });
}

void TfrmMain::connectWorkflowActions()
{
    connectAction(ui->acEditDone, [this] {
        acEditOrCheckDone([](int docId) { return DocWorkflow().DoneEdit(docId); });
    });
    connectAction(ui->acCheckDone, [this] {
        acEditOrCheckDone([](int docId) { return DocWorkflow().DoneChecking(docId); });
    });
    connectAction(ui->acSyntaxCheck, [this] {
        DocWorkflow().SyntaxCheck(ActionDocID(), true);
        Refresh();
    });
    // Signing may ask for the key store's password.
    connectAction(
        ui->acSignDoc, [this] { Refresh(DocWorkflow().SignDocs(GetSelectedDocIDs())); },
        TActionCursor::Arrow);
    connectAction(
        ui->acProcessingDone,
        [this] { Refresh(DocWorkflow().PrepareDocsToSend(GetSelectedDocIDs())); },
        TActionCursor::Arrow);
    connectAction(
        ui->acSignAllReadyOrders, [this] { Refresh(DocWorkflow().SignAllReadyOrders()); },
        TActionCursor::Arrow);

    const std::pair<QAction *, bool (TDocWorkflow::*)(int)> documentActions[] = {
        {ui->acRollback, &TDocWorkflow::Rollback},
        {ui->acConfirmExec, &TDocWorkflow::ConfirmExec},
        {ui->acConfirmNotExec, &TDocWorkflow::ConfirmNotExec},
        {ui->acConfirmDelivery, &TDocWorkflow::ConfirmDelivery},
        {ui->acConfirmAccept, &TDocWorkflow::ConfirmAccept},
        {ui->acConfirmNotAccept, &TDocWorkflow::ConfirmNotAccept},
    };
    for (const auto &entry : documentActions) {
        // A copy: clang 14 cannot capture a structured binding.
        const auto operation = entry.second;
        QAction *action = entry.first;
        connectAction(action,
                      [this, operation] { Refresh((DocWorkflow().*operation)(ActionDocID())); });
    }
    connectAction(ui->acDownloadOrderSign, [] { DocWorkflow().DownloadOrderSign(ActionDocID()); });
    connectAction(ui->acCheckInnerSign, [this] {
        DocWorkflow().CheckInnerSign(ActionDocID());
        Refresh();
    });
}

// The check runs first when no editor is open (the open editor checks while it saves); a
// failed step ends the action with no refresh.
void TfrmMain::acEditOrCheckDone(const std::function<bool(int docId)> &transition)
{
    TDocManager &manager = DocumentManager();
    const int docId = ActionDocID();
    if (!manager.IsEditorOpen() && !DocWorkflow().SyntaxCheck(docId, false))
        return;
    if (!manager.SaveOpenEditor(true))
        return;
    Refresh(transition(docId));
}

// Not started twice while the printer dialogs are open; enabled again whatever happens.
void TfrmMain::acPrintDocExecute()
{
    ui->acPrintDoc->setEnabled(false);
    const auto again = qScopeGuard([this] {
        ui->acPrintDoc->setEnabled(true);
        Refresh();
    });
    DocumentManager().PrintDocs(GetSelectedDocIDs());
}

// With the system parameter USEEXPORT "YES", an order written to a file while in input counts
// as handed over that way.
void TfrmMain::acSaveToFileExecute()
{
    const int docId = ActionDocID();
    // Only an order in input moves: any other was written as a copy and keeps its status.
    if (DocumentManager().SaveToFile(docId) && useExportParameter() == u"YES"_s)
        (void)RunDocTransition(docId, TDocTransition::SavedToFile);
    Refresh();
}

// The kind of file "Загрузить" was last given (its filter's text), kept in the INI file.
static QString loadKindSetting()
{
    return u"LASTFILTER_LOAD"_s;
}

// The documents are imported on a worker (ImportDocumentFiles); the list shows what was made
// also when a later file failed.
void TfrmMain::acLoadFromFileExecute()
{
    if (const std::optional<QString> refusal = UserPermissionRefusal(u"IMPORT"_s)) {
        LogWarningMsg(*refusal);
        return;
    }
    QFileDialog dialog(this, QString(), LastUserFolder(TUserFolder::Packages));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList kinds = {u"Документы (Поручения) (*.xml *.dbf)"_s,
                               u"Уведомления/Отчеты (*.zip *.cry)"_s, u"Все файлы (*)"_s};
    dialog.setNameFilters(kinds);
    // The kind of file he last loaded comes first again: a clerk who loads refused packages
    // does not choose their kind anew each time.
    TTARNParamStore *settings = SettingsStore();
    const QString lastKind = settings ? settings->GetStr(loadKindSetting()) : QString();
    if (kinds.contains(lastKind))
        dialog.selectNameFilter(lastKind);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    RememberLastUserFolder(dialog.selectedFiles().constFirst(), TUserFolder::Packages);
    if (settings) {
        settings->SetStr(loadKindSetting(), dialog.selectedNameFilter());
        settings->SetSaveToIni(loadKindSetting(), true);
    }
    const auto refresh = qScopeGuard([this] { Refresh(); });
    ImportDocumentFiles(dialog.selectedFiles());
}

void TfrmMain::acReportToOrderExecute()
{
    const auto refresh = qScopeGuard([this] { Refresh(); });
    int orderDocId = 0;
    {
        TQuerySlot report;
        report.Open(u"select order_doc_id from reports where doc_id = :doc_id"_s,
                    {{u"doc_id"_s, ActionDocID()}});
        if (!IsEmptyDS(report.Query()))
            orderDocId = report->GetValue(u"order_doc_id"_s).toInt();
    }
    if (orderDocId != 0)
        DocumentManager().OpenDocument(orderDocId);
    else
        LogInfoMsg(u"Отчет не связан ни с одним поручением."_s);
}

} // namespace tarn
