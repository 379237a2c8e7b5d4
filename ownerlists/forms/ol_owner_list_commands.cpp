// The owner-list editor's commands on the list: a client added to the focused folder, edited
// in its dialog or deleted, the check of the list, and the depository's errors of a client.

#include "ol_owner_list.h"

#include "ui_ol_owner_list.h"

#include "ol_client_tree.h"
#include "ol_errors.h"
#include "ol_owner_list_rows.h"

#include <foundation/data/client_dataset.h>
#include <foundation/services/message_service.h>
#include <ownerlists/model/order62_model.h>

#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Only message function 2 has several folders to tell apart, so only there is the focused folder's
// caption appended.
QString TfrmO62_OwnerList::addCaption() const
{
    const QString caption = u"Включение клиента в список"_s;
    if (model().MessageFunction() != 2)
        return caption;
    return caption + u". "_s + GetRegisterListCaption(2, OwnerListFolderCode(FocusedFolderType()));
}

// The row is added before the dialog opens, because the dialog is handed the order and not a row.
// Cancelling deletes that row again, so a false result leaves the register list as it was before
// the call.
bool TfrmO62_OwnerList::addClient(TSelectClientMode mode)
{
    TDBOrder62 &order = model();
    order.AddShareholder(TShareholderCategory::Add, true);
    if (SelectClientFromDirectory(this, order, mode, m_readOnly, addCaption()))
        return true;
    order.DeleteCurrentShareholder();
    return false;
}

// The counterpart of addClient for a client taken from the registered list: the same add, ask and
// delete on cancel, but with a row of category Del.
bool TfrmO62_OwnerList::pickRegisteredClient()
{
    TDBOrder62 &order = model();
    order.AddShareholder(TShareholderCategory::Del, true);
    if (SelectClientFromRegisteredList(this, order, m_readOnly))
        return true;
    order.DeleteCurrentShareholder();
    return false;
}

// Chooses or creates the register list first and only then adds clients, since AddShareholder
// takes no list and works on the current one. Returns true only when the user has confirmed every
// dialog of the operation.
bool TfrmO62_OwnerList::addToFocusedFolder()
{
    TDBOrder62 &order = model();
    const int kind = FocusedNodeKind();
    switch (FocusedFolderType()) {
    case ftAdd:
        order.FindRegisterList(TRegisterListCategory::Add);
        return addClient(TSelectClientMode::Add);
    case ftRep:
        // On the folder itself a new replacement block is started: first the registered client
        // being replaced, then the first client replacing it. On a client inside the folder, the
        // code below adds one more replacing client to that client's block.
        if (kind == nkRepFolder) {
            order.AddRegisterList(TRegisterListCategory::Rep);
            bool done = false;
            try {
                // The second dialog opens only if the first was confirmed. If the second is
                // cancelled, the Del row is already in place, so the whole register list is
                // dropped instead of leaving half a replacement.
                done = pickRegisteredClient() && addClient(TSelectClientMode::Add);
            } catch (...) {
                order.DeleteCurrentRegisterList();
                throw;
            }
            if (!done)
                order.DeleteCurrentRegisterList();
            return done;
        }
        // Makes the focused client's block current, so that the new client joins it and not
        // another replacement.
        if (const TPersonInfo *info = m_treeManager->GetPersonInfo(m_treeManager->GetFocusedNode()))
            order.GetDataSet(TDBOrder62::dsRegisterLists).Locate(u"ol_register_id"_s, info->RegisterID);
        return addClient(TSelectClientMode::Add);
    // A change block holds two rows: the registered client as Del and an Add copy that the user
    // edits. Cancelling either dialog, or an exception, removes the whole block, so no Del row
    // stays without its Add row.
    case ftChn: {
        order.AddRegisterList(TRegisterListCategory::Chn);
        bool done = false;
        try {
            if (pickRegisteredClient()) {
                ClearNotUsedShareholderFields(order);
                // The data are taken from the registered client's row after its unused fields are
                // cleared, and are then written into the Add copy. The copy is posted before the
                // dialog opens, so editing starts from the registered values.
                const TShareholderPack pack = order.GetShareholderData();
                order.CopyShareholder(TShareholderCategory::Add);
                order.SetShareholderData(pack);
                ClearNotUsedShareholderFields(order);
                order.GetDataSet(TDBOrder62::dsShareholders).Post();
                done = SelectClientFromDirectory(this, order, TSelectClientMode::Change, m_readOnly,
                                                 addCaption());
            }
        } catch (...) {
            order.DeleteCurrentRegisterList();
            throw;
        }
        if (!done)
            order.DeleteCurrentRegisterList();
        return done;
    }
    case ftDel:
        order.FindRegisterList(TRegisterListCategory::Del);
        return pickRegisteredClient();
    }
    // Reached when the focused node belongs to no known folder; btNewClick then merely restores
    // the focus.
    return false;
}

void TfrmO62_OwnerList::btNewClick()
{
    if (m_readOnly)
        return;
    CommitCurrent();
    // Used only if nothing was added: the tree is not rebuilt in that case, so the node is still
    // there to take the focus back.
    QTreeWidgetItem *previous = m_treeManager->GetFocusedNode();
    if (addToFocusedFolder()) {
        focusAfterChange(OwnerListCurrentShareholder(model()));
    } else {
        m_treeManager->FocusNode(previous);
    }
    UpdateButtons();
}

void TfrmO62_OwnerList::btEditClick()
{
    const TPersonInfo *info = m_treeManager->GetPersonInfo(m_treeManager->GetFocusedNode());
    // The button's state acts as the permission, so a call that does not come from the button
    // obeys it too.
    if (!ui->btEdit->isEnabled() || !info)
        return;
    CommitCurrent();
    const int id = info->ID;
    TDBOrder62 &order = model();
    // Taken after the commit, so it holds the client's latest data; it is the undo copy for a
    // cancelled dialog.
    const TShareholderPack pack = order.GetShareholderData();
    bool confirmed = false;
    switch (FocusedFolderType()) {
    case ftAdd:
        confirmed = SelectClientFromDirectory(this, order, TSelectClientMode::Add, m_readOnly,
                                              addCaption());
        break;
    case ftRep:
        // Clients of the registered list are picked rather than edited, so in read-only mode this
        // dialog is not opened, whereas the directory dialog is.
        if (FocusedNodeKind() == nkReplacedClient)
            confirmed = !m_readOnly && SelectClientFromRegisteredList(this, order, false);
        else
            confirmed = SelectClientFromDirectory(this, order, TSelectClientMode::Add, m_readOnly,
                                                  addCaption());
        break;
    case ftChn:
        confirmed = SelectClientFromDirectory(this, order, TSelectClientMode::Change, m_readOnly,
                                              addCaption());
        break;
    case ftDel:
        confirmed = !m_readOnly && SelectClientFromRegisteredList(this, order, false);
        break;
    }
    // In read-only mode the data are put back even after a confirmed dialog, so viewing a client
    // cannot alter the list.
    if (!confirmed || m_readOnly) {
        order.SetShareholderData(pack);
        order.GetDataSet(TDBOrder62::dsShareholders).Post();
        return;
    }
    focusAfterChange(id);
}

void TfrmO62_OwnerList::btDelClick()
{
    const TPersonInfo *info = m_treeManager->GetPersonInfo(m_treeManager->GetFocusedNode());
    if (m_readOnly || !info)
        return;
    CommitCurrent();
    if (!AskYes(u"Вы уверены, что хотите удалить запись?"_s, ui->tlClients))
        return;
    TDBOrder62 &order = model();
    TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    switch (FocusedFolderType()) {
    // A change is a pair of rows, so deleting its client removes the register list with both.
    case ftChn:
        order.DeleteCurrentRegisterList();
        break;
    case ftRep:
        // A replacement needs its Del row and at least one Add row. With 2 rows, deleting either
        // removes the block; with 3, deleting an Add row leaves a valid pair, while deleting the
        // Del row still removes everything.
        if (shareholders.RecordCount() < 3 || OwnerListRowIs(shareholders, TShareholderCategory::Del))
            order.DeleteCurrentRegisterList();
        else
            order.DeleteCurrentShareholder();
        break;
    default:
        order.DeleteCurrentShareholder();
        break;
    }
    // Has to precede RebuildTree, because info belongs to the tree that is about to be rebuilt.
    order.ManualEdit().Unmark(QString::number(info->ID));
    m_listModified = true;
    RebuildTree();
    ShowCurrent();
}

// Edits are posted first so that the check sees what the user has just typed.
void TfrmO62_OwnerList::btSpellCheckClick()
{
    CommitCurrent();
    VerifyData();
}

void TfrmO62_OwnerList::btShowErrorsClick()
{
    const TPersonInfo *info = m_treeManager->GetPersonInfo(m_treeManager->GetFocusedNode());
    if (!info)
        return;
    TDBOrder62 &order = model();
    // The previous order's errors are looked up by the client's old code within the same corporate
    // action, not by the row's ID in this list.
    const QString code = order.GetDataSet(TDBOrder62::dsShareholders)
                             .FieldByName(u"old_shareholder_code"_s)
                             .AsString();
    const QString errors = TfrmOlErrors::GetErrorsText(order.CorpActionID(), code);
    if (errors.isEmpty())
        MsgBox(u"Текущий клиент не был включен в предыдущее распоряжение или у него не было "
               "обнаружено ошибок."_s,
               nullptr, MB_OK | MB_ICONWARNING);
    else
        MsgBox(u"В предыдущем распоряжении у текущего клиента были обнаружены ошибки:\r"_s + errors,
               nullptr, MB_OK | MB_ICONWARNING);
}

} // namespace tarn
