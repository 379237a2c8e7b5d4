/*
 * Keeps a tree node's text and font in step with its unread count, and turns collapsed node ids
 * into a setting string that can be searched for one id.
 */
#include "doc_category_item.h"

#include <QTreeWidgetItem>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDocCategoryItem::TDocCategoryItem(QTreeWidgetItem *node, int categoryId, int parentCategoryId,
                                   int imageIndex, QString caption, QString docType, QString sql)
    : Node(node)
    , doc_category_id(categoryId)
    , ParentCategoryId(parentCategoryId)
    , ImageIndex(imageIndex)
    , Caption(std::move(caption))
    , doc_type(std::move(docType))
    , SQL_str(std::move(sql))
{}

void TDocCategoryItem::UpdateCaption(int unreadCount)
{
    // Caption itself stays bare, so a later call replaces the shown count instead of appending
    // another.
    UnreadCount = unreadCount;
    Node->setText(0, unreadCount == 0 ? Caption : u"%1 (%2)"_s.arg(Caption).arg(unreadCount));
    QFont font = Node->font(0);
    font.setBold(unreadCount != 0);
    Node->setFont(0, font);
}

QString FormatColapsedNodes(const QList<int> &categoryIds)
{
    if (categoryIds.isEmpty())
        return {};
    QString text = u";"_s;
    for (const int id : categoryIds)
        text += QString::number(id) + u';';
    return text;
}

bool IsColapsedNode(const QString &colapsedNodes, int categoryId)
{
    // The separators on both sides keep id 3 from matching inside ";13;7;".
    return colapsedNodes.contains(u';' + QString::number(categoryId) + u';');
}

} // namespace tarn
