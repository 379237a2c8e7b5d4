// The owner-list editor's window: its form, the frames bound to the open list, the commands'
// connections and the window's own state. The tree, the focused client, the commands and the
// checks are in the ol_owner_list_*.cpp files beside it.

#include "ol_owner_list.h"

#include "ui_ol_owner_list.h"

#include "ol_anketa.h"
#include "ol_client_frames.h"
#include "ol_client_tree.h"
#include "ol_sec_balances.h"
#include "ol_shareholder_table.h"
#include "ol_summary.h"

#include <directories/bank/bank_requisites_frames.h>
#include <foundation/data/client_dataset.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/widgets/frames/frame_tolmir_add_info.h>
#include <platform/core/exceptions.h>
#include <ui/dialogs/reminder.h>
#include <ui/forms/window_geometry.h>

#include <QFileDialog>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// One key for both restoring and saving the geometry; if the two differed, a saved size would not
// be found again.
static const QString &ownerListGeometrySection()
{
    static const QString section = u"frmO62_OwnerList"_s;
    return section;
}

// The commands are connected after setupUi, which creates their buttons, and FormCreate runs last,
// when the reminder and AskDbfFile are set. The model is not touched here; binding to it waits for
// InitData.
TfrmO62_OwnerList::TfrmO62_OwnerList(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmO62_OwnerList>())
{
    setObjectName(u"frmO62_OwnerList"_s);
    m_caption = u"Список / изменения к списку владельцев ценных бумаг"_s;
    setWindowTitle(m_caption);
    setSizeGripEnabled(true);
    // The starting size; RestoreWindowGeometry below comes later so that a saved geometry can
    // replace it.
    resize(942, 675);
    // The base dialog's bottom row is not used: the toolbar holds OK and Cancel.
    for (const char *name : {"btOk", "btCancel", "btHelp", "pnBottom"})
        if (auto *w = findChild<QWidget *>(QLatin1StringView(name)))
            w->hide();
    ui->setupUi(pnBody());
    connectCommands();
    ui->frmOlSummary->SetViewOnly(true);
    m_reminder = std::make_unique<TReminder>(
        this, u"IntervalAutoMessageShareholders"_s,
        u"Во избежание возможной потери введенных данных\r\nрекомендуется сохранить распоряжение."_s);
    RestoreWindowGeometry(*this, ownerListGeometrySection());
    // Returns an empty string when the user cancels the dialog, so callers have to treat an empty
    // path as no choice.
    AskDbfFile = [this](const QString &startDir) {
        return QFileDialog::getOpenFileName(this, u"Импортировать с"_s, startDir,
                                            u"Файлы dBase (*.dbf);;Все файлы (*.*)"_s);
    };
    FormCreate();
}

TfrmO62_OwnerList::~TfrmO62_OwnerList()
{
    // Has to run in the destructor's body, while the form and the other members still exist.
    offerManualEdits();
    if (isVisible())
        SaveWindowGeometry(*this, ownerListGeometrySection());
}

void TfrmO62_OwnerList::connectCommands()
{
    const auto onClick = [this](QToolButton *button, void (TfrmO62_OwnerList::*handler)()) {
        connect(button, &QToolButton::clicked, this, handler);
    };
    // OK and Cancel both go through done(), so the current client is committed whichever button
    // closes the window.
    connect(ui->ToolbarButton976, &QToolButton::clicked, this,
            [this] { done(QDialog::Accepted); });
    connect(ui->ToolbarButton977, &QToolButton::clicked, this,
            [this] { done(QDialog::Rejected); });
    onClick(ui->btNew, &TfrmO62_OwnerList::btNewClick);
    onClick(ui->btEdit, &TfrmO62_OwnerList::btEditClick);
    onClick(ui->btDel, &TfrmO62_OwnerList::btDelClick);
    onClick(ui->btSpellCheck, &TfrmO62_OwnerList::btSpellCheckClick);
    onClick(ui->btnPrev, &TfrmO62_OwnerList::btnPrevClick);
    onClick(ui->btShowErrors, &TfrmO62_OwnerList::btShowErrorsClick);
    onClick(ui->tbEditMode, &TfrmO62_OwnerList::tbEditModeClick);
    onClick(ui->tbImportDBF, &TfrmO62_OwnerList::tbImportDBFClick);
    onClick(ui->tbGetOwners, &TfrmO62_OwnerList::tbGetOwnersClick);
    onClick(ui->tbPutOwners, &TfrmO62_OwnerList::tbPutOwnersClick);

    QTreeWidget *tree = ui->tlClients;
    // The tree can report a current item before InitData has made the tree manager; the test keeps
    // ShowCurrent from running that early.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_treeManager)
            ShowCurrent();
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { btEditClick(); });
    connect(tree, &QTreeWidget::itemActivated, this, [this] { btEditClick(); });
    // Folders never collapse.
    connect(tree, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem *item) { item->setExpanded(true); });
}

// Asks for the open model at each call instead of keeping a pointer, and throws when there is
// none, so callers can use the reference without a test of their own.
TDBOrder62 &TfrmO62_OwnerList::model() const
{
    TDBOrder62 *open = OpenOrder62Model();
    if (!open)
        throw Exception(u"Список владельцев ценных бумаг не открыт"_s);
    return *open;
}

QTreeWidget *TfrmO62_OwnerList::tlClients() const
{
    return ui->tlClients;
}

TfrmOlSummary *TfrmO62_OwnerList::frmOlSummary() const
{
    return ui->frmOlSummary;
}

TfrmOlShareholderTable *TfrmO62_OwnerList::frmOlShareholderTable() const
{
    return ui->frmOlShareholderTable;
}

QScrollArea *TfrmO62_OwnerList::sbPersonInfo() const
{
    return ui->sbPersonInfo;
}

QGroupBox *TfrmO62_OwnerList::GB_Bank() const
{
    return ui->GB_Bank;
}

// Finds the button by its object name in the form; an unknown name gives null.
QToolButton *TfrmO62_OwnerList::Button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

void TfrmO62_OwnerList::SetReadOnly(bool value)
{
    // IsDataModified reads this flag too, so a read-only window reports no changes.
    m_readOnly = value;
    if (value)
        setWindowTitle(m_caption + u" [Только просмотр]"_s);
    UpdateButtons();
}

void TfrmO62_OwnerList::InitData()
{
    TfrmDirectoryItemBase::InitData();
    // Throws when no list is open, before a frame has been bound to anything.
    TDBOrder62 &order = model();
    ui->GB_Bank->setTitle(u" Банковские реквизиты в "_s +
                            (order.GetBankPropType() == TBankPropType::Currency ? u"валюте "_s
                                                                                : u"рублях "_s));
    // From here on selection changes in the tree reach ShowCurrent, and ShowPage can find a
    // person.
    m_treeManager = std::make_unique<TTreeManager>(*ui->tlClients);
    ui->frmOlSummary->Bind(&order);
    ui->frmOlSecBalances->Bind(&order);
    ui->frmOLAnketa->Bind(&order);
    // The bank, account and additional-data frames share this one dataset. The frames receive
    // pointers into the open model, not copies, so the model must outlive their use of it.
    TDataSet *shareholders = &order.GetDataSet(TDBOrder62::dsShareholders);
    ui->frmOlBank->Bind(shareholders, &order.GetDataSet(TDBOrder62::dsBankProps),
                          order.GetBankPropType());
    ui->frmOlAccount->Bind(shareholders, &order.GetDataSet(TDBOrder62::dsTaxExempts));
    ui->frmOlAccount->SetIndexList(&order.IndexList());
    ui->FrameTolMirAddInfoF1->SetDataSet(shareholders);
    ui->frmOlShareholderTable->Setup(&order, true, order.MessageFunction() == 2,
                                       [this] { frmShareholderTableSHTableDblClick(); },
                                       [this] { frmShareholderTableSHTableAfterScroll(); });
    // The client's frames start locked, once they are bound.
    setRightPanelReadOnly(true);
    ui->sbPersonInfo->verticalScrollBar()->setValue(0);
}

// Needs InitData to have run, since the tree manager is used without a test. Focus moves to the
// first node only when rebuilding the tree left none focused. ShowCurrent is called directly, as a
// focus that did not change raises no signal from the tree.
void TfrmO62_OwnerList::FormShow()
{
    TfrmDirectoryItemBase::FormShow();
    RebuildTree();
    if (!m_treeManager->GetFocusedNode())
        m_treeManager->FocusNode(m_treeManager->GetNode(0));
    ShowCurrent();
    UpdateButtons();
    m_reminder->Execute();
}

// Changes to the list itself are tracked by m_listModified; the base answers for the rest.
bool TfrmO62_OwnerList::IsDataModified() const
{
    if (m_readOnly)
        return false;
    return m_listModified || TfrmDirectoryItemBase::IsDataModified();
}

// Does nothing before InitData. When FocusPerson fails, the client shown before stays on view.
void TfrmO62_OwnerList::ShowPage(int pageIndex)
{
    if (m_treeManager && m_treeManager->FocusPerson(pageIndex))
        ShowCurrent();
}

void TfrmO62_OwnerList::done(int result)
{
    // Comes before the base's done(), so the current client's entries are committed while the
    // window is still open. QDialog routes accept and reject through done(), so this happens on
    // Cancel too. An exception from the commit leaves the window open, because the base call is
    // not reached.
    CommitCurrent();
    TfrmDirectoryItemBase::done(result);
}

// The client's frames

TOrder62CheckFrames TfrmO62_OwnerList::frames() const
{
    // The questionnaire supplies its own frames first, then the window adds the four it holds
    // itself. The result carries pointers to the form's frames and does not own them.
    TOrder62CheckFrames result = ui->frmOLAnketa->CheckFrames();
    result.ExtraData = ui->FrameTolMirAddInfoF1;
    result.Account = ui->frmOlAccount;
    result.Bank = ui->frmOlBank;
    result.BankRequisites = ui->frmOlBank->Requisites();
    return result;
}

// The account frame needs a second call, as its view mode is set apart from the read-only flag;
// both must get the same value. The summary and the balances are not switched here.
void TfrmO62_OwnerList::setRightPanelReadOnly(bool value)
{
    for (TFrameBaseTypeF *frame : std::initializer_list<TFrameBaseTypeF *>{
             ui->frmOLAnketa, ui->frmOlAccount, ui->frmOlBank, ui->FrameTolMirAddInfoF1})
        frame->SetReadOnly(value);
    ui->frmOlAccount->SetViewMode(value);
}

// Counterpart of attachFrames: what is disabled here must be enabled there, or a frame would stay
// without data. The reminder is stopped first, so it does not run while the frames are detached.
void TfrmO62_OwnerList::detachFrames()
{
    m_reminder->Stop();
    ui->frmOLAnketa->DisableData();
    ui->frmOlAccount->DisableData();
    ui->frmOlBank->DisableData();
    ui->FrameTolMirAddInfoF1->DisableData();
    ui->frmOlSecBalances->DisableData();
    ui->frmOLAnketa->hide();
}

void TfrmO62_OwnerList::attachFrames()
{
    ui->frmOLAnketa->show();
    ui->frmOLAnketa->EnableData();
    ui->frmOlAccount->EnableData();
    ui->frmOlBank->EnableData();
    ui->FrameTolMirAddInfoF1->EnableData();
    ui->frmOlSecBalances->EnableData();
    // The shareholder table is not disabled in detachFrames, so it is refreshed to show what
    // changed meanwhile.
    ui->frmOlShareholderTable->Refresh();
    m_reminder->Execute();
}

} // namespace tarn
