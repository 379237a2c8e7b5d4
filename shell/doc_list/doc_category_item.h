#pragma once

#include <QList>
#include <QString>

class QTreeWidgetItem;

namespace tarn {

// The data of one node of the document list's category tree: a row of doc_categories and the
// unread count the counter thread found for it. Owned by the list window, which frees it when
// the tree is rebuilt; GUI thread only.
class TDocCategoryItem final
{
public:
    TDocCategoryItem(QTreeWidgetItem *node, int categoryId, int parentCategoryId, int imageIndex,
                     QString caption, QString docType, QString sql);

    // The node's text := Caption, followed by " (" + count + ")" when count is not 0; the node
    // is drawn in bold while it has unread documents.
    void UpdateCaption(int unreadCount);

    QTreeWidgetItem *Node; // not owned: the tree owns its nodes
    int doc_category_id;
    int ParentCategoryId; // 0 for a root
    int ImageIndex;
    QString Caption;
    QString doc_type;
    QString SQL_str;
    int UnreadCount = 0;
};

// The setting ColapsedNodes: ";" followed by each collapsed node's id and ";" (nodes 3 and 7
// give ";3;7;"), empty when none.
QString FormatColapsedNodes(const QList<int> &categoryIds);
// Whether the id occurs between two ";" of the setting.
bool IsColapsedNode(const QString &colapsedNodes, int categoryId);

} // namespace tarn
