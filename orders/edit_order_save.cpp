#include "edit_order.h"

#include "ui_edit_order.h"

#include "base_order_view.h"
#include "order_view_list.h"

#include <documents/lookups/order_fillers.h>
#include <documents/manager/doc_lock.h>
#include <documents/manager/doc_numbers.h>
#include <documents/store/doc_rows.h>
#include <documents/store/user_permissions.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/forms/wait_cursor.h>

#include <QPointer>

#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool TfrmEditOrder::Save(bool silent)
{
    if (!leaveActiveControl())
        return false;
    if (!IsModified())
        return true;
    if (m_params->GetBool(u"ReadOnly"_s))
        throw Exception(u"Попытка сохранить документ только для чтения"_s);
    if (!silent) {
        switch (LogMsgBox(u"Данные были изменены. Сохранить?"_s, nullptr,
                          MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            break;
        case IDNO:
            if (m_views) {
                for (TfrmBaseOrderView *page : *m_views)
                    page->Cancel();
            }
            return true;
        default:
            return false;
        }
    }
    try {
        return saveChecked();
    } catch (...) {
        // The typed data stays in the editor, and saving again writes it.
        RethrowSayingLostConnection(u"Изменения не сохранены: сохраните документ еще раз."_s);
    }
}

bool TfrmEditOrder::saveChecked()
{
    bool hadErrors = false;
    bool stopToFix = false;
    CheckPages(hadErrors, stopToFix);
    if (stopToFix)
        return false;
    if (m_views) {
        for (TfrmBaseOrderView *page : *m_views) {
            QString reason;
            if (page->CanSave(reason))
                continue;
            if (!reason.isEmpty())
                ShowWarning(u"Документ невозможно сохранить.\r"_s + reason);
            return false;
        }
    }
    if (std::optional<QString> refusal = writeDocument()) {
        // Nothing was written; the window stays open with what was typed.
        ShowWarning(*refusal);
        return false;
    }
    return true;
}

// How the save's transaction ended: committed, every page's work is stored and the pages forget
// it; rolled back, the pages forget what the failed writes told them and keep the changes.
void TfrmEditOrder::saveEnded(bool committed)
{
    if (m_views) {
        for (TfrmBaseOrderView *page : *m_views) {
            if (committed)
                page->SaveCommitted();
            else
                page->SaveRolledBack();
        }
    }
    if (!committed)
        return;
    m_forceModified = false;
    m_saved = true;
}

// The rows of every page, what the pages write into documents and the change-log row are one
// transaction: a page that fails leaves the document as it was.
std::optional<QString> TfrmEditOrder::writeDocument()
{
    TTransactionScope transaction;
    // The pages learn how it ended when the server says so: at its commit or rollback, or, for
    // a commit lost on the way, when the next session asks; so a save stored once is never
    // stored again from what the pages still hold.
    AfterTransactionEnds([editor = QPointer<TfrmEditOrder>(this)](bool committed) {
        if (editor)
            editor->saveEnded(committed);
    });
    // Read as the save runs, not when the editor opened: a user the administrator deleted
    // meanwhile writes nothing more.
    if (std::optional<QString> refusal = UserActionRefusal())
        return u"Документ не сохранен. %1. Введенные данные остались в окне."_s.arg(*refusal);
    // Before any page writes: a lock an administrator removed may have let another workstation
    // change the document meanwhile, and a document deleted elsewhere would take no row.
    if (std::optional<QString> refusal = DocWriteRefusal(m_docId, m_lockId, TDocWrite::Save))
        return refusal;
    if (m_views) {
        for (TfrmBaseOrderView *page : *m_views)
            page->Save();
    }
    // The summary columns are a convenience of the document list: their failure must not
    // undo the save, nor abort the server's transaction.
    RunTolerated([&] { GetFillFieldsForOrderList().FillFields(m_docId); },
                 [&](const Exception &e) {
                     WriteLog(u"Не удалось заполнить сводные поля документа %1: %2"_s.arg(m_docId)
                                  .arg(e.Message()));
                 });
    AddChangeLog(m_docId, DocManagerUserId(), u"CHANGE"_s, {}, {}, {}, {}, {});
    transaction.Commit();
    return std::nullopt;
}

namespace {

// Puts back the active tab and the cursor however a check run ends.
class TCheckTabRestore final
{
public:
    TCheckTabRestore(std::function<void(int)> restore, int tab)
        : m_restore(std::move(restore))
        , m_tab(tab)
    {}
    ~TCheckTabRestore() { m_restore(m_tab); }
    Q_DISABLE_COPY_MOVE(TCheckTabRestore)

private:
    std::function<void(int)> m_restore;
    int m_tab;
};

} // namespace

void TfrmEditOrder::CheckPages(bool &hadErrors, bool &stopToFix)
{
    leaveActiveControl();
    hadErrors = false;
    stopToFix = false;
    TOrderSyntaxChecker &checker = SyntaxChecker();
    checker.BeginCheck(this);
    {
        const TCheckTabRestore restore([this](int tab) { setCurrentTabQuietly(tab); },
                                       ui->PageControl1->currentIndex());
        const TWaitCursor wait;
        for (int tab = 0; tab < ui->PageControl1->count(); ++tab) {
            TfrmBaseOrderView *page = pageOfTab(tab);
            if (!page || !ui->PageControl1->isTabVisible(tab))
                continue;
            setCurrentTabQuietly(tab);
            page->SyntaxCheck(m_docId);
        }
    }
    if (checker.HighestLevel() == 0)
        return;
    hadErrors = true;
    if (!isVisible())
        show();
    stopToFix = !checker.AskShowErrors();
}

} // namespace tarn
