/*
 * Keeps tree widget items and the person records behind them together. Nodes are made through one
 * private routine, which appends the item and its record to a list; lookups by ID, index or item
 * go to that list, and updating or focusing a person builds on them. The widget owns the items and
 * the list holds plain pointers to them, so nodes must be removed through Clear, and the widget
 * must outlive the manager.
 */
#include "ol_client_tree.h"

#include <QScopeGuard>
#include <QTreeWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {
// The item data role that keeps a node's image index (the window's image list draws it).
constexpr int kImageRole = Qt::UserRole + 1;
} // namespace

QString TPersonInfo::DisplayText() const
{
    // The four-argument arg substitutes in one pass, so a name that itself contains %2 is shown as
    // it is.
    return u"%1\r\n%2 счет %3 (тип %4)"_s.arg(ShortName, Code, AccountCode, AccountType);
}

TTreeManager::TTreeManager(QTreeWidget &tree)
    : m_tree(tree)
{
}

TTreeManager::~TTreeManager()
{
    Clear();
}

void TTreeManager::Clear()
{
    // The list is emptied before the widget deletes its items, so a handler that runs during the
    // deletion finds no entry here whose item is already gone.
    m_nodes.clear();
    m_last = nullptr;
    m_tree.clear();
}

QTreeWidgetItem *TTreeManager::addNode(QTreeWidgetItem *parent, const QString &caption,
                                       std::unique_ptr<TPersonInfo> info, int imageIndex)
{
    m_tree.setUpdatesEnabled(false);
    const auto done = qScopeGuard([this] { m_tree.setUpdatesEnabled(true); });
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&m_tree);
    item->setText(0, info ? info->DisplayText() : caption);
    // Image 8 is stored as -1, so ImageOf answers -1 for it as it does for a null node; 3 stays 3.
    item->setData(0, kImageRole, imageIndex == kNoImage ? -1 : imageIndex);
    m_nodes.push_back({item, std::move(info)});
    if (parent && !parent->isExpanded())
        parent->setExpanded(true);
    m_last = item;
    return item;
}

QTreeWidgetItem *TTreeManager::AddFolder(const QString &caption, int imageIndex)
{
    return addNode(nullptr, caption, nullptr, imageIndex);
}

QTreeWidgetItem *TTreeManager::AddPerson(QTreeWidgetItem *parent, std::unique_ptr<TPersonInfo> info,
                                         int imageIndex)
{
    return addNode(parent, QString(), std::move(info), imageIndex);
}

int TTreeManager::IndexOfPerson(int id) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].Info && m_nodes[i].Info->ID == id)
            return int(i);
    return -1;
}

QTreeWidgetItem *TTreeManager::GetNode(int index) const
{
    return index >= 0 && index < int(m_nodes.size()) ? m_nodes[size_t(index)].Item : nullptr;
}

int TTreeManager::indexOfNode(const QTreeWidgetItem *node) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].Item == node)
            return int(i);
    return -1;
}

TPersonInfo *TTreeManager::GetPersonInfo(const QTreeWidgetItem *node) const
{
    const int index = indexOfNode(node);
    return index < 0 ? nullptr : m_nodes[size_t(index)].Info.get();
}

bool TTreeManager::UpdatePerson(const TPersonInfo &info)
{
    const int index = IndexOfPerson(info.ID);
    if (index < 0)
        return false;
    TNode &node = m_nodes[size_t(index)];
    node.Info->ID = info.ID;
    node.Info->ShortName = info.ShortName;
    node.Info->Code = info.Code;
    node.Info->AccountType = info.AccountType;
    node.Info->AccountCode = info.AccountCode;
    node.Item->setText(0, node.Info->DisplayText());
    return true;
}

bool TTreeManager::FocusPerson(int id)
{
    return FocusNode(GetNode(IndexOfPerson(id)));
}

bool TTreeManager::FocusNode(QTreeWidgetItem *node)
{
    // FocusPerson relies on this null check: an unknown ID becomes index -1, and GetNode turns
    // that into null.
    if (!node || indexOfNode(node) < 0)
        return false;
    m_tree.setCurrentItem(node);
    return true;
}

QTreeWidgetItem *TTreeManager::GetFocusedNode() const
{
    return m_tree.currentItem();
}

QTreeWidgetItem *TTreeManager::GetLastSiblingOfFocused() const
{
    QTreeWidgetItem *node = m_tree.currentItem();
    if (!node)
        return nullptr;
    QTreeWidgetItem *parent = node->parent();
    const int count = parent ? parent->childCount() : m_tree.topLevelItemCount();
    // count is at least 1 here, because the current node is itself on this level.
    return parent ? parent->child(count - 1) : m_tree.topLevelItem(count - 1);
}

int TTreeManager::ImageOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kImageRole).toInt() : -1;
}

} // namespace tarn
