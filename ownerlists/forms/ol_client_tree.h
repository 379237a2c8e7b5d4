#pragma once

#include <QList>
#include <QString>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace tarn {

// A client of an owner list as its tree node shows it.
struct TPersonInfo
{
    int ID = -1;         // ol_shareholder_id
    int RegisterID = -1; // ol_register_id
    QString ShortName;   // short_name, else name
    QString Code;        // sh_dtl_code
    QString AccountType;
    QString AccountCode;

    // "name\r\ncode счет account (тип type)".
    QString DisplayText() const;
};

// The owner-list editor's tree of folders (register-list categories) and clients over a tree
// widget it does not own: it keeps every node it made in the order made, and each client node's
// TPersonInfo (owned by the manager, freed by Clear and on destruction). Image index 8 is "no
// image". GUI thread.
class TTreeManager final
{
public:
    static constexpr int kNoImage = 8;

    explicit TTreeManager(QTreeWidget &tree);
    ~TTreeManager();
    TTreeManager(const TTreeManager &) = delete;
    TTreeManager &operator=(const TTreeManager &) = delete;

    // Forgets every node and info and empties the tree.
    void Clear();
    QTreeWidgetItem *AddFolder(const QString &caption, int imageIndex);
    // A child of parent showing the info's text; the manager owns info from now on.
    QTreeWidgetItem *AddPerson(QTreeWidgetItem *parent, std::unique_ptr<TPersonInfo> info,
                               int imageIndex);
    // The index in the node list of the client node with that ID; -1 when none.
    int IndexOfPerson(int id) const;
    // Null out of range.
    QTreeWidgetItem *GetNode(int index) const;
    int NodeCount() const { return int(m_nodes.size()); }
    QTreeWidgetItem *LastNode() const { return m_last; }
    // The node's info; null for a folder or a node the manager did not make.
    TPersonInfo *GetPersonInfo(const QTreeWidgetItem *node) const;
    // Copies everything but RegisterID of info into the node of info's ID and refreshes its
    // text; the caller keeps info. False when no node has that ID.
    bool UpdatePerson(const TPersonInfo &info);
    bool FocusPerson(int id);
    bool FocusNode(QTreeWidgetItem *node);
    QTreeWidgetItem *GetFocusedNode() const;
    // The last node on the focused node's level.
    QTreeWidgetItem *GetLastSiblingOfFocused() const;
    // The image a node shows: -1 for none.
    static int ImageOf(const QTreeWidgetItem *node);

private:
    struct TNode
    {
        QTreeWidgetItem *Item;
        std::unique_ptr<TPersonInfo> Info;
    };
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &caption,
                             std::unique_ptr<TPersonInfo> info, int imageIndex);
    int indexOfNode(const QTreeWidgetItem *node) const;

    QTreeWidget &m_tree; // not owned
    std::vector<TNode> m_nodes;
    QTreeWidgetItem *m_last = nullptr;
};

} // namespace tarn
