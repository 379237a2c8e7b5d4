// The main window's actions that create documents and exchange them with the depository.

#include "main_window.h"

#include "exception_handler.h"
#include "ui_main_window.h"

#include <documents/manager/document_manager.h>
#include <documents/manager/new_doc_dialogs.h>
#include <documents/store/tranzit_doc_rows.h>
#include <documents/store/user_permissions.h>
#include <exchange/outgoing/order_sender.h>
#include <foundation/services/message_service.h>
#include <foundation/services/oper_mode.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <workflow/doc_workflow.h>

#include <QPointer>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The user's right as it stands now; refused with the warning saying why.
bool userMayOrSay(const QString &permissionId)
{
    const std::optional<QString> refusal = UserPermissionRefusal(permissionId);
    if (refusal)
        LogWarningMsg(*refusal);
    return !refusal;
}

// The exchange's own right.
bool maySendAndReceive()
{
    return userMayOrSay(u"SENDRECIEVEDOCS"_s);
}

// The right first, then the exchange mode the command needs.
bool mayExchange(TOperMode mode)
{
    return maySendAndReceive() && CheckOperMode(mode);
}

struct TCreateRow
{
    QAction *action;
    TDocType type;
    int tranzitKind;
    TDocTypeExt kind;
};

TNewDocDialogKind dialogKindOf(const TCreateRow &row)
{
    switch (row.type) {
    case TDocType::dtFiles:
        return TNewDocDialogKind::FilesDoc;
    case TDocType::dtTranzit:
        return row.tranzitKind == 4 ? TNewDocDialogKind::RZQDoc : TNewDocDialogKind::Tranzit;
    default:
        return TNewDocDialogKind::Order;
    }
}

// A transit kind is offered once its group has an active type (the registry orders by RCI: one
// in the RCI format); the kinds of the other documents always have one.
bool createRowHasType(const TCreateRow &row)
{
    if (row.type != TDocType::dtTranzit)
        return true;
    try {
        return HasActiveTranzitType(static_cast<TTranzitGroup>(row.tranzitKind),
                                    row.kind == TDocTypeExt::dteRCI ? u"PARTAD_RCI"_s : QString());
    } catch (const Exception &) {
        // No database yet (the window is being made): nothing to create from.
        return false;
    }
}

} // namespace

// A kind of new document is offered once its dialog is registered and, for a transit kind,
// its group has an active type.
void TfrmMain::connectCreateActions()
{
    using enum TDocTypeExt;
    // Only drops the pop-up of the kinds down.
    connectAction(ui->acCreateDoc, [] {});
    const TCreateRow rows[] = {
        {ui->acCreateNewOrder, TDocType::dtOrder, 0, dteOrder},
        {ui->acCreateNewDirection, TDocType::dtOrder, 0, dteDirection},
        {ui->acCreateNewAsAdvice, TDocType::dtOrder, 0, dteAsAdvice},
        {ui->acCreateNewFile, TDocType::dtFiles, 0, dteFiles},
        {ui->acCreateNewPattern, TDocType::dtPattern, 0, dtePattern},
        {ui->acCreateNewAgreement, TDocType::dtTranzit, 0, dteUnknown},
        {ui->acCreateRepoDeal, TDocType::dtTranzit, 5, dteUnknown},
        {ui->acCreateNewReestrOrder, TDocType::dtTranzit, 1, dteUnknown},
        {ui->acCreateNewReestrOrderRCI, TDocType::dtTranzit, 1, dteRCI},
        {ui->acCreateNewTranzitFile, TDocType::dtTranzit, 2, dteUnknown},
        {ui->acCreateNewRZQDoc, TDocType::dtTranzit, 4, dteUnknown},
    };
    for (const TCreateRow &row : rows) {
        const TNewDocDialogKind dialog = dialogKindOf(row);
        connectAction(
            row.action,
            [this, row] {
                Refresh(DocumentManager().CreateDocument(row.type, row.tranzitKind, row.kind));
            },
            TActionCursor::Arrow, [dialog, row] {
                return NewDocDialogs().Find(dialog) != nullptr && createRowHasType(row);
            });
    }
}

// What a send or a receive that a lost connection ended leaves undone, however far it got: the
// runs say the same when the loss meets them.
static constexpr char16_t kNotSent[] = u"Документы не отправлены и ожидают отправки.";
static constexpr char16_t kNotReceived[] =
    u"Документы не получены: сообщения остались на месте и будут получены при следующем приеме.";

void TfrmMain::connectExchangeActions()
{
    connectAction(
        ui->acSendDoc,
        [this] {
            RunSayingLoss(QString::fromUtf16(kNotSent), [this] {
                if (!mayExchange(TOperMode::USER))
                    return;
                if (DocWorkflow().SendingMayStart())
                    m_exchange->ShowSendForm(this);
                Refresh();
            });
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acReceiveDocs,
        [this] {
            RunSayingLoss(QString::fromUtf16(kNotReceived), [this] { acReceiveDocsExecute(); });
        },
        TActionCursor::Arrow);
    connectAction(ui->acRepeatedSending, [this] {
        RunSayingLoss(QString::fromUtf16(kNotSent), [this] {
            if (!mayExchange(TOperMode::USER))
                return;
            Refresh(DocWorkflow().RepeatSending());
        });
    });
    // Every transport asks the depository on the user's behalf, so the right is checked
    // whatever the transport is.
    connectAction(
        ui->acSendRequest,
        [this] {
            if (!mayExchange(TOperMode::USER))
                return;
            m_exchange->SendOrderStateRequest();
            Refresh();
        });
    connectAction(
        ui->acAutoExportImport,
        [this] {
            if (!CheckOperMode(TOperMode::AUTOIE) || !maySendAndReceive())
                return;
            m_backgroundModes->ShowAutoExportImport();
            // What the mode loaded and received shows in the list at once.
            Refresh();
        },
        TActionCursor::Arrow, [this] { return m_backgroundModes != nullptr; });
    connectAction(
        ui->acStartStopOnlineMode,
        [this] {
            // A running mode is stopped whatever became of the right or the exchange mode.
            if (!m_exchange->OnlineModeRunning() && !mayExchange(TOperMode::ONLINE))
                return;
            m_exchange->ToggleOnlineMode();
        },
        TActionCursor::Arrow);
    connectAction(
        ui->acSecurityRemains,
        [this] {
            if (!userMayOrSay(u"SHOWREST"_s))
                return;
            if (SettingsStore()->GetStr(u"ExchangeMethod"_s) != u"web"_s) {
                LogWarningMsg(u"Параметр Web-канал должен быть установлен."_s);
                return;
            }
            m_exchange->ShowSecurityRemains();
        },
        TActionCursor::Arrow);
}

// The window stays open when this returns: the list is read again each time it applies and
// once it has closed.
void TfrmMain::showApplyUpdateForm()
{
    m_exchange->ShowApplyUpdateForm([window = QPointer<TfrmMain>(this)] {
        if (window && window->HasActiveMdiChild())
            window->GetMainView()->RefreshDocList();
    });
}

void TfrmMain::acReceiveDocsExecute()
{
    if (!mayExchange(TOperMode::USER))
        return;
    {
        // The list shows what a run took in before the run's closing box speaks of it; after a
        // failed run, once it is over.
        bool listed = false;
        const auto refresh = qScopeGuard([this, &listed] {
            if (!listed)
                Refresh();
        });
        m_exchange->ReceiveDocuments([this, &listed] {
            Refresh();
            listed = true;
        });
    }
    TTARNParamStore &settings = *SettingsStore();
    if (!settings.GetBool(u"RECEIVE_DICT_UPDATER"_s))
        return;
    // The flag is cleared whatever the answer, also when the update window fails.
    const auto clearFlag =
        qScopeGuard([&settings] { settings.SetBool(u"RECEIVE_DICT_UPDATER"_s, false); });
    if (LogYesNoMsg(u"Получено обновление справочников. Выполнить его сейчас ?"_s)) {
        showApplyUpdateForm();
    } else {
        LogInfoMsg(u"Вы можете применить данное обновление справочников позднее через пункт "
                   u"меню \"Справочники\" -> \"Обновление справочников\". В форме \"Обновление "
                   u"справочников\" нужно нажать кнопку \"Применить обновление справочников\""_s);
    }
}

} // namespace tarn
