#pragma once

#include "ol_selection_entry.h"

#include <ownerlists/widgets/checks/order62_format_check.h>
#include <ui/controls/difference_marks.h>
#include <ui/forms/directory_item_base.h>

#include <QString>

#include <functional>
#include <memory>

class QGroupBox;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TfrmO62_OwnerList;
}

namespace tarn {

class TDataSet;
class TDBOrder62;
class TfrmOlShareholderTable;
class TfrmOlSummary;
class TReminder;
class TTreeManager;

// "Список / изменения к списку владельцев ценных бумаг": the modal editor of the open owner
// list (OpenOrder62Model()). The clients stand in a tree of folders, one per register-list
// category ("NEWM": the list's one folder; "AMND": ADD, CHN, REP, DEL), the focused client's
// data in the frames on the right, a folder's clients in the folder table. The window keeps no
// list data: every command works on the model and rebuilds the tree from it. The order page
// also makes an invisible one to run CheckData. Owned by its caller; GUI thread.
class TfrmO62_OwnerList final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmO62_OwnerList)

public:
    // Folder kinds: the register-list category of the focused node's root.
    enum TFolderType : int { ftAdd = 1, ftRep = 2, ftChn = 3, ftDel = 4 };
    // What the focused node is, for the buttons.
    enum TNodeKind : int {
        nkNone = 0,
        nkOther = 1,
        nkAddFolder = 2,
        nkChnFolder = 3,
        nkRepFolder = 4,
        nkDelFolder = 5,
        nkAddClient = 6,
        nkChnClient = 7,
        nkReplacedClient = 8,
        nkReplacingClient = 9,
        nkDelClient = 10,
    };

    explicit TfrmO62_OwnerList(QWidget *parent = nullptr);
    ~TfrmO62_OwnerList() override;

    void SetReadOnly(bool value);
    bool ReadOnly() const { return m_readOnly; }
    void SetInitiator(const QString &code) { m_initiator = code; }
    // Asks for the DBF file to import from (start folder given); empty: cancelled. A file
    // dialog unless replaced.
    std::function<QString(const QString &startDir)> AskDbfFile;

    QTreeWidget *tlClients() const;
    TTreeManager &TreeManager() const { return *m_treeManager; }
    TfrmOlSummary *frmOlSummary() const;
    TfrmOlShareholderTable *frmOlShareholderTable() const;
    QScrollArea *sbPersonInfo() const;
    QGroupBox *GB_Bank() const;
    QToolButton *Button(const QString &objectName) const;
    bool ManualEditMode() const { return m_manualEdit; }

    void RebuildTree();
    void ShowCurrent();
    void CommitCurrent();
    void UpdateButtons();
    int FocusedFolderType() const;
    int FocusedNodeKind() const;
    // The full check of the list into the syntax checker's run (see the .cpp); runs on an
    // invisible window too.
    bool CheckData() override;
    void ShowPage(int pageIndex) override;
    void done(int result) override;

    void btNewClick();
    void btEditClick();
    void btDelClick();
    void btSpellCheckClick();
    void btnPrevClick();
    void tbEditModeClick();
    void tbImportDBFClick();
    void tbGetOwnersClick();
    void tbPutOwnersClick();
    void btShowErrorsClick();
    void frmShareholderTableSHTableDblClick();
    void frmShareholderTableSHTableAfterScroll();

protected:
    void InitData() override;
    bool IsDataModified() const override;
    void FormShow() override;

private:
    TDBOrder62 &model() const;
    void connectCommands();
    // The tree's parts (ol_owner_list_tree.cpp): the folders of the message function, the
    // clients of the current register list by its category, the nodes' images.
    void addFolders(int messageFunction);
    void addRegisterList(TDataSet &lists, TDataSet &shareholders);
    void addReplacement(TDataSet &shareholders, int listId);
    void addChange(TDataSet &shareholders, int listId);
    void addClients(TDataSet &shareholders);
    // The folder of the kind, the ADD folder where a "NEWM" list has none.
    QTreeWidgetItem *folderOr(int folderType) const;
    void setNodeIcons();
    bool addClient(TSelectClientMode mode);
    bool pickRegisteredClient();
    bool addToFocusedFolder();
    QString addCaption() const;
    TOrder62CheckFrames frames() const;
    bool checkDeliveryBlocks();
    bool checkClients();
    // One client of checkClients, its findings into the syntax checker's run.
    bool checkClient(TOwnerListClientChecks &dialogs, const TXMLOrder62FormatCheck &rules);
    void setRightPanelReadOnly(bool value);
    void focusAfterChange(int shareholderId);
    void detachFrames();
    void attachFrames();
    void leaveManualEdit();
    // FormDestroy: hand-edited clients offered to the directory once.
    void offerManualEdits();

    std::unique_ptr<Ui::TfrmO62_OwnerList> ui;
    std::unique_ptr<TTreeManager> m_treeManager;
    std::unique_ptr<TReminder> m_reminder;
    QTreeWidgetItem *m_folders[5] = {}; // by TFolderType; [0] unused
    bool m_readOnly = false;
    bool m_manualEdit = false;
    bool m_listModified = false;
    bool m_offered = false;
    int m_backShareholder = -1;
    QTreeWidgetItem *m_backNode = nullptr;
    QString m_initiator;
    QString m_caption;
};

} // namespace tarn
