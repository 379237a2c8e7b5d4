// The owner-list editor's tree: the folders of the register-list categories with their clients,
// built again from the model after every change, and what the focused node is.

#include "ol_owner_list.h"

#include "ui_ol_owner_list.h"

#include "ol_client_tree.h"
#include "ol_owner_list_rows.h"
#include "ol_summary.h"

#include <foundation/data/client_dataset.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>
#include <ui/forms/wait_cursor.h>

#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A changed client's image: one of the three change flags alone, or any other mix.
int changedClientImage(const TDataSet &row)
{
    // Only the exact text "Y" counts as set, so a blank, "N" or a lowercase "y" leaves a flag off.
    const bool anket = row.FieldByName(u"change_anket"_s).AsString() == u"Y"_s;
    const bool bank = row.FieldByName(u"change_bank_prop"_s).AsString() == u"Y"_s;
    const bool quantity = row.FieldByName(u"change_quantity"_s).AsString() == u"Y"_s;
    if (anket && !bank && !quantity)
        return 4;
    if (bank && !anket && !quantity)
        return 5;
    if (quantity && !anket && !bank)
        return 6;
    // Two or three flags land here, and so does a row with none. With change_anket and
    // change_bank_prop both "Y", the three tests above fail and the result is 7.
    return 7;
}

// The index is the image number stored in a tree node: 0 and 1 for folders, 2 for an added client,
// 3 for a removed or replaced one, 4 to 7 from changedClientImage. The table's order must match
// the numbers passed to AddFolder and AddPerson; a number outside it gives an empty icon.
QIcon clientStateIcon(const QStyle &style, int index)
{
    static constexpr QStyle::StandardPixmap kPixmaps[] = {
        QStyle::SP_DirOpenIcon,          QStyle::SP_DirIcon,
        QStyle::SP_DialogApplyButton,    QStyle::SP_DialogCancelButton,
        QStyle::SP_FileDialogInfoView,   QStyle::SP_DriveNetIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_BrowserReload,
    };
    return index >= 0 && index < int(std::size(kPixmaps)) ? style.standardIcon(kPixmaps[index])
                                                          : QIcon();
}

// Undoes RebuildTree's preparations however the walk ends.
class TTreeRebuildScope final
{
public:
    // No filter is set here. addRegisterList installs one for each register list, and the
    // destructor removes the last of them.
    TTreeRebuildScope(QTreeWidget &tree, TDBOrder62 &model, TCursorClone &shareholders)
        : m_tree(tree), m_model(model), m_shareholders(shareholders)
    {
        m_tree.setUpdatesEnabled(false);
        m_model.BeginBlockRead();
    }
    ~TTreeRebuildScope()
    {
        // This also runs when a malformed block throws in the middle of the walk. The filter must
        // go, because its handler would otherwise keep hiding the rows of other lists from the
        // next user of the clone. Painting is switched on last, after the model's block read has
        // ended.
        m_shareholders.SetOnFilterRecord({});
        m_shareholders.SetFiltered(false);
        m_model.EndBlockRead();
        m_tree.setUpdatesEnabled(true);
    }
    Q_DISABLE_COPY_MOVE(TTreeRebuildScope)

private:
    TWaitCursor m_cursor;
    QTreeWidget &m_tree;
    TDBOrder62 &m_model;
    TCursorClone &m_shareholders;
};

} // namespace

// The outer loop walks the register lists and the inner walk takes each list's shareholders
// through a filter on the second clone. An exception from a malformed block leaves the nodes added
// so far and skips the icons and the totals.
void TfrmO62_OwnerList::RebuildTree()
{
    TDBOrder62 &order = model();
    TCursorClone &lists = order.GetCloneDataSet(TDBOrder62::dsRegisterLists);
    TCursorClone &shareholders = order.GetCloneDataSet(TDBOrder62::dsShareholders);
    {
        // The inner braces end the scope before RefreshTotals, so the summary is refreshed with
        // the filter off and the block read closed.
        TTreeRebuildScope scope(*ui->tlClients, order, shareholders);
        addFolders(order.MessageFunction());
        for (lists.First(); !lists.Eof(); lists.Next())
            addRegisterList(lists, shareholders);
        ui->tlClients->expandAll();
        setNodeIcons();
    }
    ui->frmOlSummary->RefreshTotals();
}

void TfrmO62_OwnerList::addFolders(int messageFunction)
{
    m_treeManager->Clear();
    // The array holds bare pointers to nodes of the tree just cleared. They are nulled first
    // because, for message functions other than 2, three of the slots are not filled again.
    std::fill(std::begin(m_folders), std::end(m_folders), nullptr);
    m_folders[ftAdd] =
        m_treeManager->AddFolder(GetRegisterListCaption(messageFunction, OwnerListFolderCode(ftAdd)), 0);
    if (messageFunction != 2)
        return;
    // The folders are created in this order after the one for additions: changes, replacements,
    // deletions.
    for (int type : {int(ftChn), int(ftRep), int(ftDel)})
        m_folders[type] = m_treeManager->AddFolder(
            GetRegisterListCaption(messageFunction, OwnerListFolderCode(type)), 1);
}

// Gives clients of a missing folder a place under the additions, which addFolders creates for
// every message function. The result is therefore usable as a parent once addFolders has run.
QTreeWidgetItem *TfrmO62_OwnerList::folderOr(int folderType) const
{
    return m_folders[folderType] ? m_folders[folderType] : m_folders[ftAdd];
}

// The clients of the lists' current register list, shareholders filtered to them.
void TfrmO62_OwnerList::addRegisterList(TDataSet &lists, TDataSet &shareholders)
{
    const int listId = lists.FieldByName(u"ol_register_id"_s).AsInteger();
    // The number is captured by value because the handler outlives this call: it stays installed
    // until the next list or the end of the rebuild.
    shareholders.SetOnFilterRecord([listId](TDataSet &row) {
        return row.FieldByName(u"ol_register_id"_s).AsInteger() == listId;
    });
    shareholders.SetFiltered(true);
    // Puts the cursor on the list's first row. addChange and addClients read from the current row
    // and do not rewind themselves.
    shareholders.First();
    switch (StrToRegisterListCategory(
        lists.FieldByName(u"register_list_category"_s).AsString().trimmed())) {
    case TRegisterListCategory::Rep:
        addReplacement(shareholders, listId);
        break;
    case TRegisterListCategory::Chn:
        addChange(shareholders, listId);
        break;
    default:
        addClients(shareholders);
        break;
    }
}

// The replaced client with the clients replacing it under it.
void TfrmO62_OwnerList::addReplacement(TDataSet &shareholders, int listId)
{
    // The filter is already on, so the count is meant to cover this block alone. A replacement
    // needs the replaced client and at least one successor; a count of 1 throws.
    const int count = shareholders.RecordCount();
    if (count < 2)
        throw Exception(u"ShowReplaceRegisterList: В блоке \"Замены\" [register_id = %1] число "
                        "описанных клиентов %2, а должно быть больше одного"_s.arg(listId).arg(
                            count));
    if (!shareholders.Locate(u"shareholder_category"_s, ShareholderCategoryToStr(
                                                            TShareholderCategory::Del)))
        throw Exception(u"ShowChangeRegisterList: Не найден регистрируемый клиент "
                        "[register_id = %1]"_s.arg(listId));
    // Locate has left the cursor on the replaced client, so its node must be made before the loop
    // below moves away. The loop needs this node as the parent.
    QTreeWidgetItem *replaced =
        m_treeManager->AddPerson(folderOr(ftRep), OwnerListPersonOf(shareholders), 3);
    for (shareholders.First(); !shareholders.Eof(); shareholders.Next())
        if (OwnerListRowIs(shareholders, TShareholderCategory::Add))
            m_treeManager->AddPerson(replaced, OwnerListPersonOf(shareholders), 2);
    replaced->setExpanded(true);
}

// The changed client alone: the block's registered row stays out of the tree.
void TfrmO62_OwnerList::addChange(TDataSet &shareholders, int listId)
{
    const int count = shareholders.RecordCount();
    if (count != 2)
        throw Exception(u"ShowChangeRegisterList: В блоке \"Изменения данных\" [register_id = "
                        "%1] число описанных клиентов %2, а должно быть два"_s.arg(listId).arg(
                            count));
    // The two rows may come in either order. With Del first, one step reaches the Add row; with
    // Add first, the cursor stays. Two Del rows fail the next test and throw.
    if (OwnerListRowIs(shareholders, TShareholderCategory::Del))
        shareholders.Next();
    if (!OwnerListRowIs(shareholders, TShareholderCategory::Add))
        throw Exception(u"ShowChangeRegisterList: Не найден регистрируемый клиент "
                        "[register_id = %1]"_s.arg(listId));
    m_treeManager->AddPerson(folderOr(ftChn), OwnerListPersonOf(shareholders),
                             changedClientImage(shareholders));
}

void TfrmO62_OwnerList::addClients(TDataSet &shareholders)
{
    for (; !shareholders.Eof(); shareholders.Next()) {
        // Added clients can use the folder directly since it exists for every message function,
        // while removed ones may need the fallback. Rows of another category get no node.
        if (OwnerListRowIs(shareholders, TShareholderCategory::Add))
            m_treeManager->AddPerson(m_folders[ftAdd], OwnerListPersonOf(shareholders), 2);
        else if (OwnerListRowIs(shareholders, TShareholderCategory::Del))
            m_treeManager->AddPerson(folderOr(ftDel), OwnerListPersonOf(shareholders), 3);
    }
}

void TfrmO62_OwnerList::setNodeIcons()
{
    // Icons are set in one pass after the walk, from the image number each node carries, so the
    // code adding nodes deals in numbers alone.
    for (int i = 0; i < m_treeManager->NodeCount(); ++i) {
        QTreeWidgetItem *node = m_treeManager->GetNode(i);
        node->setIcon(0, clientStateIcon(*style(), TTreeManager::ImageOf(node)));
    }
}

// Climbs from the focused node to its root and compares that with the folders. The null test keeps
// an absent focus from matching an empty folder slot; with no focus the method throws, so callers
// need a focused node.
int TfrmO62_OwnerList::FocusedFolderType() const
{
    QTreeWidgetItem *node = m_treeManager ? m_treeManager->GetFocusedNode() : nullptr;
    while (node && node->parent())
        node = node->parent();
    for (int type = ftAdd; type <= ftDel; ++type)
        if (node && node == m_folders[type])
            return type;
    throw Exception(u"FocusedFolderType: неизвестная корневая папка"_s);
}

// Unlike FocusedFolderType, this does not throw: no focus gives nkNone and an unknown place gives
// nkOther. Both the root folder and the depth decide. A client at depth 2 under the replacement
// folder is nkReplacingClient, but at depth 2 under the additions folder it is nkOther.
int TfrmO62_OwnerList::FocusedNodeKind() const
{
    QTreeWidgetItem *node = m_treeManager ? m_treeManager->GetFocusedNode() : nullptr;
    if (!node)
        return nkNone;
    int depth = 0;
    QTreeWidgetItem *root = node;
    while (root->parent()) {
        root = root->parent();
        ++depth;
    }
    const auto is = [&](int type) { return root == m_folders[type]; };
    if (depth == 0) {
        if (is(ftAdd))
            return nkAddFolder;
        if (is(ftChn))
            return nkChnFolder;
        if (is(ftRep))
            return nkRepFolder;
        if (is(ftDel))
            return nkDelFolder;
        return nkOther;
    }
    if (is(ftAdd) && depth == 1)
        return nkAddClient;
    if (is(ftChn) && depth == 1)
        return nkChnClient;
    if (is(ftRep))
        return depth == 1 ? nkReplacedClient : nkReplacingClient;
    if (is(ftDel) && depth == 1)
        return nkDelClient;
    return nkOther;
}

void TfrmO62_OwnerList::UpdateButtons()
{
    const int kind = FocusedNodeKind();
    // The range test relies on the four folder kinds standing next to each other in the
    // enumeration, from nkAddFolder to nkDelFolder.
    const bool folder = kind >= nkAddFolder && kind <= nkDelFolder;
    const bool writable = !m_readOnly;
    // A name without a button is passed over. Of the commands set below, btEdit and tbPutOwners do
    // not depend on writable, so they can stay enabled in a read-only document.
    const auto set = [this](const QString &name, bool enabled) {
        if (QToolButton *button = Button(name))
            button->setEnabled(enabled);
    };
    set(u"btNew"_s, writable);
    set(u"tbGetOwners"_s, writable);
    set(u"tbImportDBF"_s, writable);
    set(u"btDel"_s, writable && !folder);
    set(u"tbEditMode"_s, writable && !folder && kind != nkReplacedClient && kind != nkDelClient);
    set(u"btEdit"_s, !folder && kind != nkDelClient);
    set(u"tbPutOwners"_s, true);
}

} // namespace tarn
