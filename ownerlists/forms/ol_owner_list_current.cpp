// The owner-list editor's focused node: a client in the frames on the right, a folder in the
// folder table, and the jumps from the folder table to a client and back.

#include "ol_owner_list.h"

#include "ui_ol_owner_list.h"

#include "ol_client_tree.h"
#include "ol_owner_list_rows.h"
#include "ol_sec_balances.h"
#include "ol_shareholder_table.h"

#include <foundation/data/client_dataset.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/widgets/checks/order62_format_check.h>
#include <ui/forms/wait_cursor.h>

#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Ends work on the current client before anything moves the cursors or changes the list: refreshes
// the client's caption data in the tree, posts open edits and leaves the manual edit mode. Does
// nothing while there is no tree manager.
void TfrmO62_OwnerList::CommitCurrent()
{
    if (!m_treeManager)
        return;
    TDBOrder62 &order = model();
    TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    if (!shareholders.IsEmpty()) {
        const std::unique_ptr<TPersonInfo> info = OwnerListPersonOf(shareholders);
        m_treeManager->UpdatePerson(*info);
    }
    bool editing = false;
    // One data set in edit or insert state is enough to post the whole order; with none, posting
    // is skipped.
    for (TDataSet *set : order.DataSets())
        editing = editing || set->State() == TDataSetState::Edit ||
                  set->State() == TDataSetState::Insert;
    if (editing)
        order.PostEdits();
    leaveManualEdit();
}

// Does nothing outside the manual mode, so it can run on every commit.
void TfrmO62_OwnerList::leaveManualEdit()
{
    if (!m_manualEdit)
        return;
    m_manualEdit = false;
    setRightPanelReadOnly(true);
}

void TfrmO62_OwnerList::ShowCurrent()
{
    TWaitCursor cursor;
    // Must come before the Locate calls below, since the open edits belong to the row being left.
    CommitCurrent();
    QWidget *personPanel = ui->pnPersonInfo;
    ClearDifferenceMarks(personPanel);
    TDBOrder62 &order = model();
    QTreeWidgetItem *node = m_treeManager->GetFocusedNode();
    if (const TPersonInfo *info = m_treeManager->GetPersonInfo(node)) {
        ui->frmOlShareholderTable->hide();
        ui->frmOlSecBalances->Bind(&order);
        // The register list is located before the client because the shareholder rows follow the
        // current list; in the opposite order the client might not be found.
        order.GetDataSet(TDBOrder62::dsRegisterLists).Locate(u"ol_register_id"_s, info->RegisterID);
        TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
        shareholders.Locate(u"ol_shareholder_id"_s, info->ID);
        ui->splPersonInfo->show();
        if (FocusedFolderType() == ftChn) {
            // The registered data are the block's other row: marks show what the change alters.
            TControlTexts registered;
            // The frames show the current row, so the cursor goes to the Del row, its values are
            // remembered, and the cursor returns to the client for comparison. A name of "A" in
            // the Del row and "B" in the client's row gets a mark. Without a Del row nothing is
            // marked.
            if (shareholders.Locate(u"shareholder_category"_s,
                                    ShareholderCategoryToStr(TShareholderCategory::Del))) {
                RememberFrameValues(personPanel, registered);
                shareholders.Locate(u"ol_shareholder_id"_s, info->ID);
                MarkDifferenceInFrame(personPanel, registered, true);
            }
        }
        TXMLOrder62FormatCheck rules;
        rules.LoadRules(order.GetFormatRules().NoticeDocID());
        OwnerListApplyRules(rules, shareholders, true, frames());
        // Comes after the rules, so that the panel ends read-only whatever they set;
        // tbEditModeClick unlocks it before applying them.
        setRightPanelReadOnly(true);
    } else if (node) {
        ui->splPersonInfo->hide();
        ui->frmOlShareholderTable->show();
        ui->frmOlShareholderTable->ShowCategory(OwnerListFolderCode(FocusedFolderType()));
    }
    UpdateButtons();
}

// Rebuilds the tree and finds the client again by ID, since the old nodes cannot be relied on. An
// ID that is gone, for example after an import replaced the list, falls back to the first node.
void TfrmO62_OwnerList::focusAfterChange(int shareholderId)
{
    RebuildTree();
    if (!m_treeManager->FocusPerson(shareholderId))
        m_treeManager->FocusNode(m_treeManager->GetNode(0));
    ShowCurrent();
    m_listModified = true;
}

// The folder table

void TfrmO62_OwnerList::frmShareholderTableSHTableDblClick()
{
    TDataSet *rows = ui->frmOlShareholderTable->GetDataSet();
    if (!rows || rows->IsEmpty())
        return;
    // In the change folder the tree's client is the Add row, which follows its Del row, so a
    // double click on the Del row steps forward to it.
    if (FocusedFolderType() == ftChn && OwnerListRowIs(*rows, TShareholderCategory::Del))
        rows->Next();
    // The way back is stored before the focus moves, while the focused node is still the folder.
    // The return button is enabled only if the jump succeeded.
    m_backShareholder = rows->FieldByName(u"ol_shareholder_id"_s).AsInteger();
    m_backNode = m_treeManager->GetFocusedNode();
    if (m_treeManager->FocusPerson(m_backShareholder))
        ui->btnPrev->setEnabled(true);
}

void TfrmO62_OwnerList::frmShareholderTableSHTableAfterScroll()
{
    TfrmOlShareholderTable *table = ui->frmOlShareholderTable;
    TDataSet *rows = table->GetDataSet();
    // A hidden table must not move the model's cursors, because the frames are then showing a
    // client.
    if (!table->isVisible() || !rows || rows->IsEmpty())
        return;
    TDBOrder62 &order = model();
    // The balances frame is detached while the two cursors move one after the other, so it does
    // not show a list and a client that do not match.
    ui->frmOlSecBalances->SetDataSet(nullptr);
    order.GetDataSet(TDBOrder62::dsRegisterLists)
        .Locate(u"ol_register_id"_s, rows->FieldByName(u"ol_register_id"_s).Value());
    order.GetDataSet(TDBOrder62::dsShareholders)
        .Locate(u"ol_shareholder_id"_s, rows->FieldByName(u"ol_shareholder_id"_s).Value());
    ui->frmOlSecBalances->Bind(&order);
}

// Focuses the folder first and then finds the row the jump started from; a stored ID of -1 means
// there was no jump. The button is disabled afterwards, so one jump gives one return.
void TfrmO62_OwnerList::btnPrevClick()
{
    if (m_backNode)
        m_treeManager->FocusNode(m_backNode);
    TDataSet *rows = ui->frmOlShareholderTable->GetDataSet();
    if (m_backShareholder >= 0 && rows)
        rows->Locate(u"ol_shareholder_id"_s, m_backShareholder);
    ui->btnPrev->setEnabled(false);
}

} // namespace tarn
