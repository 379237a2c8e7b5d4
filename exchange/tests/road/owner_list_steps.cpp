/*
 * Drives the owner-list windows of an order as a clerk would, for tests that run the real dialogs.
 * A step that opens a window first registers a handler with WhenModalOf and then presses the
 * button, since the click is held in the window's modal loop and the handler does the work from
 * inside it. EditTheList is the outer step: its work callback registers the handler for the dialog
 * that its "add" button opens, which is where ChooseFromTheDirectory or PickFromTheRegisteredList
 * fits in. Text goes in through TypeInto, and refusals are recorded as test failures with the
 * window then rejected.
 */
#include "owner_list_steps.h"

#include "road_steps.h"

#include <foundation/data/dataset.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/edit_order.h>
#include <orders/order_view_list.h>
#include <ownerlists/forms/ol_all_sec_balances.h>
#include <ownerlists/forms/ol_blocked_lists.h>
#include <ownerlists/forms/ol_client_tree.h>
#include <ownerlists/forms/ol_order62_view.h>
#include <ownerlists/forms/ol_owner_list.h>
#include <ownerlists/forms/ol_sec_balances.h>
#include <ownerlists/forms/ol_select_from_directory.h>
#include <ownerlists/forms/ol_select_from_registered.h>
#include <ownerlists/forms/ol_shareholder_table.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

TfrmOrder62View *TOwnerListSteps::ListPage(TfrmEditOrder &editor)
{
    // The first page of the right type wins, and its index serves both to fetch the view and to
    // show it.
    for (int i = 0; i < editor.Views()->Count(); ++i) {
        if (auto *page = qobject_cast<TfrmOrder62View *>(editor.Views()->GetView(i))) {
            editor.ShowPage(i);
            return page;
        }
    }
    // ADD_FAILURE records the failure without leaving the function, so the caller still gets null
    // and must check for it.
    ADD_FAILURE() << "the order has no page of an owner list";
    return nullptr;
}

void TOwnerListSteps::EditTheList(TfrmOrder62View &page, int folderKind, const QString &shot,
                                  const std::function<void()> &work) const
{
    bool opened = false;
    // Capturing by reference works here because the click below runs the handler before this
    // method returns.
    WhenModalOf<TfrmO62_OwnerList>(&m_context, [&](TfrmO62_OwnerList &list) {
        opened = true;
        TTreeManager &tree = list.TreeManager();
        // Focus is tested before each move, so a folder already focused stays so. If the third
        // node matches, nodes 0, 1 and 2 are focused and the loop stops; with no match the last
        // node keeps the focus and the check below fails.
        for (int i = 0; i < tree.NodeCount() && list.FocusedNodeKind() != folderKind; ++i)
            tree.FocusNode(tree.GetNode(i));
        EXPECT_EQ(list.FocusedNodeKind(), folderKind);
        // Must come before the click on btNew, which would otherwise open a dialog that has no
        // handler waiting.
        work();
        list.Button(u"btNew"_s)->click();
        list.resize(1100, 720);
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.SaveWithTitleBar(list, shot)));
        list.Button(u"ToolbarButton976"_s)->click(); // "OK"
        // A window still visible after OK has refused the list; rejecting it ends the modal loop
        // so that the test can go on.
        if (list.isVisible()) {
            ADD_FAILURE() << "the list's editor refused OK: " << m_shown().toStdString();
            list.reject();
        }
    });
    ASSERT_TRUE(page.btShowRegisterList()->isEnabled());
    page.btShowRegisterList()->click();
    EXPECT_TRUE(opened) << m_shown().toStdString();
}

void TOwnerListSteps::ChooseFromTheDirectory(const TDirectoryOwner &owner) const
{
    // This method returns before the dialog opens, so owner is captured by value.
    WhenModalOf<TfrmO62SelectFromDirectory>(
        &m_context, [this, owner](TfrmO62SelectFromDirectory &dialog) {
            TypeInto(*dialog.edClientCode(), owner.Code);
            dialog.ClientCodeChosen();
            EXPECT_EQ(dialog.edAccountType()->text(), owner.AccountType);
            EXPECT_EQ(dialog.edAccountCode()->text(), owner.Account);
            TframeOlAllSecBalancesF &balances = *dialog.frmOlAllSecBalances();
            // A failed ASSERT in this helper leaves only the helper; the pledge is still typed
            // afterwards.
            typeTheBalance(*balances.frmOlSecBalances(), owner.Quantity);
            typeThePledge(*balances.frmOlBlocked(), owner.BlockType, owner.Pledged);
            dialog.resize(900, 640);
            QCoreApplication::processEvents();
            EXPECT_TRUE(TShotFolder::HasContent(
                m_shots.SaveWithTitleBar(dialog, u"ol_road_select_from_directory"_s)));
            dialog.done(QDialog::Accepted);
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the owner was refused: " << m_shown().toStdString();
                dialog.reject();
            }
        });
}

void TOwnerListSteps::typeTheBalance(TfrmOlSecBalances &balances, const QString &quantity) const
{
    ASSERT_EQ(balances.grid()->model()->rowCount(), 1) << "the list's one security";
    balances.grid()->selectRow(0);
    // Registered before bt_Edit is clicked, so this item window is worked while the owner dialog's
    // own handler is still running.
    WhenModalOf<TfrmOISecBalancesTotaltem>(&m_context, [quantity](TfrmOISecBalancesTotaltem &item) {
        TypeInto(*item.edQuantity(), quantity);
        item.accept();
    });
    balances.bt_Edit()->click();
}

void TOwnerListSteps::typeThePledge(TfrmOlBlocked &blocks, const QString &blockType,
                                    const QString &quantity) const
{
    WhenModalOf<TfrmOlBlockedItem>(&m_context, [blockType, quantity](TfrmOlBlockedItem &item) {
        TypeInto(*item.edBlockType(), blockType);
        TypeInto(*item.findChild<QLineEdit *>(u"edQuantity"_s), quantity);
        item.findChild<QPushButton *>(u"btOk"_s)->click();
        if (item.isVisible()) {
            ADD_FAILURE() << "the encumbrance was refused";
            item.reject();
        }
    });
    blocks.bt_Add()->click();
    // Counts the whole data set, so the step expects no encumbrances before this one.
    EXPECT_EQ(blocks.DataSet()->RecordCount(), 1);
}

void TOwnerListSteps::PickFromTheRegisteredList(const QString &code) const
{
    WhenModalOf<TfrmO62SelectFromRegisteredList>(
        &m_context, [this, code](TfrmO62SelectFromRegisteredList &dialog) {
            TDataSet *rows = dialog.frmOlShareholderTable()->GetDataSet();
            ASSERT_NE(rows, nullptr);
            // The owner is picked by moving the data set's current record, not by a click in the
            // table.
            EXPECT_TRUE(rows->Locate(u"sh_dtl_code"_s, code));
            dialog.resize(900, 560);
            QCoreApplication::processEvents();
            EXPECT_TRUE(TShotFolder::HasContent(
                m_shots.SaveWithTitleBar(dialog, u"ol_road_select_from_registered"_s)));
            dialog.done(QDialog::Accepted);
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the registered owner was refused: " << m_shown().toStdString();
                dialog.reject();
            }
        });
}

void TOwnerListSteps::TypeInto(QLineEdit &edit, const QString &text)
{
    edit.setFocus();
    // Typing replaces the selection: "10" typed over "5" leaves "10", not a mix of both.
    edit.selectAll();
    QTest::keyClicks(&edit, text);
    // The code check comes before the binder's update, so the field takes the text as it stands
    // after the check. Plain edits skip this.
    if (auto *code = qobject_cast<TCustomCodeEdit *>(&edit))
        code->CheckExit();
    if (TFieldBinder *binder = TFieldBinder::Of(&edit)) {
        EXPECT_TRUE(binder->UpdateRecord()) << edit.objectName().toStdString();
    }
}

} // namespace tarn::test
