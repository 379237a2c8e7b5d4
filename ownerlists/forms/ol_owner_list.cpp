#include "ol_owner_list.h"

#include "ol_anketa.h"
#include "ol_client_checks.h"
#include "ol_client_frames.h"
#include "ol_client_tree.h"
#include "ol_errors.h"
#include "ol_sec_balances.h"
#include "ol_selection_entry.h"
#include "ol_shareholder_table.h"
#include "ol_summary.h"
#include "ol_warning_edit_arm.h"

#include <directories/bank/bank_requisites_frames.h>
#include <foundation/data/client_dataset.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <ownerlists/copy/owner_copy.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/widgets/checks/order62_format_check.h>
#include <ownerlists/widgets/frames/frame_tolmir_add_info.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/dialogs/reminder.h>
#include <ui/forms/wait_cursor.h>
#include <ui/forms/window_geometry.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

const QString kAdd = u"ADD"_s;
const QString kDel = u"DEL"_s;
const QString kGeometrySection = u"frmO62_OwnerList"_s;

// The register-list code of a folder kind.
QString folderCode(int folderType)
{
    return RegisterListCategoryToStr(TRegisterListCategory(folderType));
}

// A changed client's image: one of the three change flags alone, or any other mix.
int changeImage(const TDataSet &row)
{
    const bool anket = row.FieldByName(u"change_anket"_s).AsString() == u"Y"_s;
    const bool bank = row.FieldByName(u"change_bank_prop"_s).AsString() == u"Y"_s;
    const bool quantity = row.FieldByName(u"change_quantity"_s).AsString() == u"Y"_s;
    if (anket && !bank && !quantity)
        return 4;
    if (bank && !anket && !quantity)
        return 5;
    if (quantity && !anket && !bank)
        return 6;
    return 7;
}

std::unique_ptr<TPersonInfo> personOf(const TDataSet &row)
{
    auto info = std::make_unique<TPersonInfo>();
    info->ID = row.FieldByName(u"ol_shareholder_id"_s).AsInteger();
    info->RegisterID = row.FieldByName(u"ol_register_id"_s).AsInteger();
    info->ShortName = row.FieldByName(u"short_name"_s).AsString();
    if (info->ShortName.isEmpty())
        info->ShortName = row.FieldByName(u"name"_s).AsString();
    info->Code = row.FieldByName(u"sh_dtl_code"_s).AsString();
    info->AccountType = row.FieldByName(u"account_type"_s).AsString();
    info->AccountCode = row.FieldByName(u"account_code"_s).AsString();
    return info;
}

int currentShareholderId(TDBOrder62 &order)
{
    return order.GetDataSet(TDBOrder62::dsShareholders).FieldByName(u"ol_shareholder_id"_s).AsInteger();
}

bool isCategory(const TDataSet &row, const QString &code)
{
    return row.FieldByName(u"shareholder_category"_s).AsString().trimmed().compare(
               code, Qt::CaseInsensitive) == 0;
}

// Undoes RebuildTree's preparations however the walk ends.
class TTreeRebuildScope final
{
public:
    TTreeRebuildScope(QTreeWidget &tree, TDBOrder62 &model, TCursorClone &shareholders)
        : m_tree(tree), m_model(model), m_shareholders(shareholders)
    {
        m_tree.setUpdatesEnabled(false);
        m_model.BeginBlockRead();
    }
    ~TTreeRebuildScope()
    {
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

QIcon stateIcon(const QStyle &style, int index)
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

} // namespace

TfrmO62_OwnerList::TfrmO62_OwnerList(QWidget *parent) : TfrmDirectoryItemBase(parent)
{
    setObjectName(u"frmO62_OwnerList"_s);
    m_caption = u"Список / изменения к списку владельцев ценных бумаг"_s;
    setWindowTitle(m_caption);
    setSizeGripEnabled(true);
    resize(942, 675);
    buildLayout();
    m_summary->SetViewOnly(true);
    m_reminder = std::make_unique<TReminder>(
        this, u"IntervalAutoMessageShareholders"_s,
        u"Во избежание возможной потери введенных данных\r\nрекомендуется сохранить распоряжение."_s);
    RestoreWindowGeometry(*this, kGeometrySection);
    AskDbfFile = [this](const QString &startDir) {
        return QFileDialog::getOpenFileName(this, u"Импортировать с"_s, startDir,
                                            u"Файлы dBase (*.dbf);;Все файлы (*.*)"_s);
    };
    FormCreate();
}

TfrmO62_OwnerList::~TfrmO62_OwnerList()
{
    offerManualEdits();
    if (isVisible())
        SaveWindowGeometry(*this, kGeometrySection);
}

TDBOrder62 &TfrmO62_OwnerList::model() const
{
    TDBOrder62 *open = OpenOrder62Model();
    if (!open)
        throw Exception(u"Список владельцев ценных бумаг не открыт"_s);
    return *open;
}

QToolButton *TfrmO62_OwnerList::addButton(QWidget *bar, const QString &name,
                                         const QString &text, const QString &hint)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint.isEmpty() ? text : hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    bar->layout()->addWidget(button);
    return button;
}

QToolButton *TfrmO62_OwnerList::Button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

void TfrmO62_OwnerList::buildLayout()
{
    // The base dialog's bottom row is not used: the toolbar holds OK and Cancel.
    for (const char *name : {"btOk", "btCancel", "btHelp"})
        if (auto *w = findChild<QWidget *>(QLatin1StringView(name)))
            w->hide();
    if (auto *bottom = findChild<QWidget *>(u"pnBottom"_s))
        bottom->hide();

    auto *body = new QVBoxLayout(pnBody());
    body->setContentsMargins(0, 0, 0, 0);

    auto *toolbar = new QWidget(pnBody());
    toolbar->setObjectName(u"ToolBar1"_s);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(2, 2, 2, 2);
    auto *ok = addButton(toolbar, u"ToolbarButton976"_s, u"OK"_s, u"OK"_s);
    auto *cancel = addButton(toolbar, u"ToolbarButton977"_s, u"Отмена"_s, u"Отмена"_s);
    bar->addSpacing(8);
    auto *btNew = addButton(toolbar, u"btNew"_s, u"Добавить"_s, {});
    auto *btEdit = addButton(toolbar, u"btEdit"_s, u"Редактировать"_s, {});
    auto *btDel = addButton(toolbar, u"btDel"_s, u"Удалить"_s, {});
    auto *btCheck = addButton(toolbar, u"btSpellCheck"_s, u"Проверка"_s,
                              u"Проверить правильность заполнения полей"_s);
    auto *btPrev = addButton(toolbar, u"btnPrev"_s, u"Назад"_s, u"Предыдущий"_s);
    btPrev->setEnabled(false);
    auto *btErrors = addButton(toolbar, u"btShowErrors"_s, u"Ошибки"_s,
                               u"Ошибки, обнаруженные в ЖВТ в предыдущем распоряжении"_s);
    bar->addStretch(1);

    auto *dirBar = new QGroupBox(u"Перенести данные в справочник"_s, pnBody());
    dirBar->setObjectName(u"ToolBar2"_s);
    dirBar->setFlat(true);
    auto *dirLayout = new QHBoxLayout(dirBar);
    dirLayout->setContentsMargins(2, 0, 2, 0);
    auto *tbEdit = addButton(dirBar, u"tbEditMode"_s, u"Ручное Редактирование"_s, {});
    auto *tbImport = addButton(dirBar, u"tbImportDBF"_s, u"Импорт списка"_s,
                               u"Импорт списка в dbf-формате, сформированного во внешнем ПО"_s);
    auto *tbGet = addButton(dirBar, u"tbGetOwners"_s, u"Обновить из справочника"_s, {});
    auto *tbPut = addButton(dirBar, u"tbPutOwners"_s, u"Перенести данные в справочник"_s, {});
    dirLayout->addStretch(1);
    body->addWidget(toolbar);
    body->addWidget(dirBar);

    connect(ok, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(cancel, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(btNew, &QToolButton::clicked, this, &TfrmO62_OwnerList::btNewClick);
    connect(btEdit, &QToolButton::clicked, this, &TfrmO62_OwnerList::btEditClick);
    connect(btDel, &QToolButton::clicked, this, &TfrmO62_OwnerList::btDelClick);
    connect(btCheck, &QToolButton::clicked, this, &TfrmO62_OwnerList::btSpellCheckClick);
    connect(btPrev, &QToolButton::clicked, this, &TfrmO62_OwnerList::btnPrevClick);
    connect(btErrors, &QToolButton::clicked, this, &TfrmO62_OwnerList::btShowErrorsClick);
    connect(tbEdit, &QToolButton::clicked, this, &TfrmO62_OwnerList::tbEditModeClick);
    connect(tbImport, &QToolButton::clicked, this, &TfrmO62_OwnerList::tbImportDBFClick);
    connect(tbGet, &QToolButton::clicked, this, &TfrmO62_OwnerList::tbGetOwnersClick);
    connect(tbPut, &QToolButton::clicked, this, &TfrmO62_OwnerList::tbPutOwnersClick);

    auto *split = new QSplitter(Qt::Horizontal, pnBody());
    body->addWidget(split, 1);

    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(u"tlClients"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIndentation(14);
    leftLayout->addWidget(m_tree, 1);
    auto *totals = new QLabel(u"Итоговые данные"_s, left);
    QFont bold = totals->font();
    bold.setBold(true);
    totals->setFont(bold);
    leftLayout->addWidget(totals);
    auto *summaryBox = new QGroupBox(u"По раскрытию остатка"_s, left);
    auto *summaryLayout = new QVBoxLayout(summaryBox);
    summaryLayout->setContentsMargins(2, 2, 2, 2);
    m_summary = new TfrmOlSummary(summaryBox);
    m_summary->setObjectName(u"frmOlSummary"_s);
    summaryLayout->addWidget(m_summary);
    leftLayout->addWidget(summaryBox);

    auto *right = new QWidget(split);
    right->setObjectName(u"pnlRightWithQTY"_s);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *rightSplit = new QSplitter(Qt::Vertical, right);
    m_clientPanel = rightSplit;
    rightLayout->addWidget(rightSplit, 1);
    m_scroll = new QScrollArea(rightSplit);
    m_scroll->setObjectName(u"sbPersonInfo"_s);
    m_scroll->setWidgetResizable(true);
    m_personPanel = new QWidget;
    auto *person = new QVBoxLayout(m_personPanel);
    person->setContentsMargins(2, 2, 2, 2);
    m_anketa = new TfrmOLAnketa(m_personPanel);
    m_anketa->setObjectName(u"frmOLAnketa"_s);
    m_account = new TfrmOlAccount(m_personPanel);
    m_account->setObjectName(u"frmOlAccount"_s);
    m_bankGroup = new QGroupBox(m_personPanel);
    m_bankGroup->setObjectName(u"GB_Bank"_s);
    auto *bankLayout = new QVBoxLayout(m_bankGroup);
    bankLayout->setContentsMargins(2, 2, 2, 2);
    m_bank = new TfrmOlBank(m_bankGroup);
    m_bank->setObjectName(u"frmOlBank"_s);
    bankLayout->addWidget(m_bank);
    m_addInfo = new TFrameTolMirAddInfoF(m_personPanel);
    m_addInfo->setObjectName(u"FrameTolMirAddInfoF1"_s);
    person->addWidget(m_anketa);
    person->addWidget(m_account);
    person->addWidget(m_bankGroup);
    person->addWidget(m_addInfo);
    person->addStretch(1);
    m_scroll->setWidget(m_personPanel);
    m_balances = new TfrmOlSecBalances(rightSplit);
    m_balances->setObjectName(u"frmOlSecBalances"_s);
    m_table = new TfrmOlShareholderTable(right);
    m_table->setObjectName(u"frmOlShareholderTable"_s);
    m_table->hide();
    rightLayout->addWidget(m_table, 1);
    rightSplit->setStretchFactor(0, 3);
    rightSplit->setStretchFactor(1, 1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setSizes({280, 640});

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_treeManager)
            ShowCurrent();
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { btEditClick(); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this] { btEditClick(); });
    // Folders never collapse.
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem *item) { item->setExpanded(true); });
}

void TfrmO62_OwnerList::SetReadOnly(bool value)
{
    m_readOnly = value;
    if (value)
        setWindowTitle(m_caption + u" [Только просмотр]"_s);
    UpdateButtons();
}

void TfrmO62_OwnerList::InitData()
{
    TfrmDirectoryItemBase::InitData();
    TDBOrder62 &order = model();
    m_bankGroup->setTitle(u" Банковские реквизиты в "_s +
                          (order.GetBankPropType() == TBankPropType::Currency ? u"валюте "_s
                                                                              : u"рублях "_s));
    m_treeManager = std::make_unique<TTreeManager>(*m_tree);
    m_summary->Bind(&order);
    m_balances->Bind(&order);
    m_anketa->Bind(&order);
    TDataSet *shareholders = &order.GetDataSet(TDBOrder62::dsShareholders);
    m_bank->Bind(shareholders, &order.GetDataSet(TDBOrder62::dsBankProps), order.GetBankPropType());
    m_account->Bind(shareholders, &order.GetDataSet(TDBOrder62::dsTaxExempts));
    m_account->SetIndexList(&order.IndexList());
    m_addInfo->SetDataSet(shareholders);
    m_table->Setup(&order, true, order.MessageFunction() == 2,
                   [this] { frmShareholderTableSHTableDblClick(); },
                   [this] { frmShareholderTableSHTableAfterScroll(); });
    setRightPanelReadOnly(true);
    m_scroll->verticalScrollBar()->setValue(0);
}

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

bool TfrmO62_OwnerList::IsDataModified() const
{
    if (m_readOnly)
        return false;
    return m_listModified || TfrmDirectoryItemBase::IsDataModified();
}

void TfrmO62_OwnerList::setRightPanelReadOnly(bool value)
{
    for (TFrameBaseTypeF *frame :
         std::initializer_list<TFrameBaseTypeF *>{m_anketa, m_account, m_bank, m_addInfo})
        frame->SetReadOnly(value);
    m_account->SetViewMode(value);
}

// The tree

void TfrmO62_OwnerList::RebuildTree()
{
    TDBOrder62 &order = model();
    TCursorClone &lists = order.GetCloneDataSet(TDBOrder62::dsRegisterLists);
    TCursorClone &shareholders = order.GetCloneDataSet(TDBOrder62::dsShareholders);
    {
        TTreeRebuildScope scope(*m_tree, order, shareholders);
        m_treeManager->Clear();
        std::fill(std::begin(m_folders), std::end(m_folders), nullptr);
        const int mf = order.MessageFunction();
        m_folders[ftAdd] = m_treeManager->AddFolder(GetRegisterListCaption(mf, kAdd), 0);
        if (mf == 2) {
            for (int type : {int(ftChn), int(ftRep), int(ftDel)})
                m_folders[type] = m_treeManager->AddFolder(GetRegisterListCaption(mf, folderCode(type)), 1);
        }
        for (lists.First(); !lists.Eof(); lists.Next()) {
            const int listId = lists.FieldByName(u"ol_register_id"_s).AsInteger();
            shareholders.SetOnFilterRecord([listId](TDataSet &row) {
                return row.FieldByName(u"ol_register_id"_s).AsInteger() == listId;
            });
            shareholders.SetFiltered(true);
            shareholders.First();
            switch (StrToRegisterListCategory(
                lists.FieldByName(u"register_list_category"_s).AsString().trimmed())) {
            case TRegisterListCategory::Rep: {
                const int count = shareholders.RecordCount();
                if (count < 2)
                    throw Exception(
                        u"ShowReplaceRegisterList: В блоке \"Замены\" [register_id = %1] число "
                        "описанных клиентов %2, а должно быть больше одного"_s.arg(listId).arg(count));
                if (!shareholders.Locate(u"shareholder_category"_s, kDel))
                    throw Exception(u"ShowChangeRegisterList: Не найден регистрируемый клиент "
                                    "[register_id = %1]"_s.arg(listId));
                QTreeWidgetItem *replaced = m_treeManager->AddPerson(
                    m_folders[ftRep] ? m_folders[ftRep] : m_folders[ftAdd], personOf(shareholders), 3);
                for (shareholders.First(); !shareholders.Eof(); shareholders.Next())
                    if (isCategory(shareholders, kAdd))
                        m_treeManager->AddPerson(replaced, personOf(shareholders), 2);
                replaced->setExpanded(true);
                break;
            }
            case TRegisterListCategory::Chn: {
                const int count = shareholders.RecordCount();
                if (count != 2)
                    throw Exception(
                        u"ShowChangeRegisterList: В блоке \"Изменения данных\" [register_id = %1] "
                        "число описанных клиентов %2, а должно быть два"_s.arg(listId).arg(count));
                if (isCategory(shareholders, kDel))
                    shareholders.Next();
                if (!isCategory(shareholders, kAdd))
                    throw Exception(u"ShowChangeRegisterList: Не найден регистрируемый клиент "
                                    "[register_id = %1]"_s.arg(listId));
                m_treeManager->AddPerson(m_folders[ftChn] ? m_folders[ftChn] : m_folders[ftAdd],
                                         personOf(shareholders), changeImage(shareholders));
                break;
            }
            default:
                for (; !shareholders.Eof(); shareholders.Next()) {
                    if (isCategory(shareholders, kAdd))
                        m_treeManager->AddPerson(m_folders[ftAdd], personOf(shareholders), 2);
                    else if (isCategory(shareholders, kDel))
                        m_treeManager->AddPerson(
                            m_folders[ftDel] ? m_folders[ftDel] : m_folders[ftAdd],
                            personOf(shareholders), 3);
                }
                break;
            }
        }
        m_tree->expandAll();
        for (int i = 0; i < m_treeManager->NodeCount(); ++i) {
            QTreeWidgetItem *node = m_treeManager->GetNode(i);
            node->setIcon(0, stateIcon(*style(), TTreeManager::ImageOf(node)));
        }
    }
    m_summary->RefreshTotals();
}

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
    const bool folder = kind >= nkAddFolder && kind <= nkDelFolder;
    const bool writable = !m_readOnly;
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

void TfrmO62_OwnerList::CommitCurrent()
{
    if (!m_treeManager)
        return;
    TDBOrder62 &order = model();
    TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    if (!shareholders.IsEmpty()) {
        const std::unique_ptr<TPersonInfo> info = personOf(shareholders);
        m_treeManager->UpdatePerson(*info);
    }
    bool editing = false;
    for (TDataSet *set : order.DataSets())
        editing = editing || set->State() == TDataSetState::Edit ||
                  set->State() == TDataSetState::Insert;
    if (editing)
        order.PostEdits();
    leaveManualEdit();
}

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
    CommitCurrent();
    ClearDifferenceMarks(m_personPanel);
    TDBOrder62 &order = model();
    QTreeWidgetItem *node = m_treeManager->GetFocusedNode();
    if (const TPersonInfo *info = m_treeManager->GetPersonInfo(node)) {
        m_table->hide();
        m_balances->Bind(&order);
        order.GetDataSet(TDBOrder62::dsRegisterLists).Locate(u"ol_register_id"_s, info->RegisterID);
        TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
        shareholders.Locate(u"ol_shareholder_id"_s, info->ID);
        m_clientPanel->show();
        if (FocusedFolderType() == ftChn) {
            // The registered data are the block's other row: marks show what the change alters.
            TControlTexts registered;
            if (shareholders.Locate(u"shareholder_category"_s, kDel)) {
                RememberFrameValues(m_personPanel, registered);
                shareholders.Locate(u"ol_shareholder_id"_s, info->ID);
                MarkDifferenceInFrame(m_personPanel, registered, true);
            }
        }
        TXMLOrder62FormatCheck rules;
        rules.LoadRules(order.GetFormatRules().NoticeDocID());
        rules.ApplyToFrames(shareholders.FieldByName(u"individual_or_entity"_s).AsString().trimmed(),
                            shareholders.FieldByName(u"tax_status_code"_s).AsString().trimmed(),
                            true, frames());
        setRightPanelReadOnly(true);
    } else if (node) {
        m_clientPanel->hide();
        m_table->show();
        m_table->ShowCategory(folderCode(FocusedFolderType()));
    }
    UpdateButtons();
}

TOrder62CheckFrames TfrmO62_OwnerList::frames() const
{
    TOrder62CheckFrames result = m_anketa->CheckFrames();
    result.ExtraData = m_addInfo;
    result.Account = m_account;
    result.Bank = m_bank;
    result.BankRequisites = m_bank->Requisites();
    return result;
}

void TfrmO62_OwnerList::ShowPage(int pageIndex)
{
    if (m_treeManager && m_treeManager->FocusPerson(pageIndex))
        ShowCurrent();
}

void TfrmO62_OwnerList::done(int result)
{
    CommitCurrent();
    TfrmDirectoryItemBase::done(result);
}

void TfrmO62_OwnerList::focusAfterChange(int shareholderId)
{
    RebuildTree();
    if (!m_treeManager->FocusPerson(shareholderId))
        m_treeManager->FocusNode(m_treeManager->GetNode(0));
    ShowCurrent();
    m_listModified = true;
}

// Commands

QString TfrmO62_OwnerList::addCaption() const
{
    const QString caption = u"Включение клиента в список"_s;
    if (model().MessageFunction() != 2)
        return caption;
    return caption + u". "_s + GetRegisterListCaption(2, folderCode(FocusedFolderType()));
}

bool TfrmO62_OwnerList::addClient(TSelectClientMode mode)
{
    TDBOrder62 &order = model();
    order.AddShareholder(TShareholderCategory::Add, true);
    if (SelectClientFromDirectory(this, order, mode, m_readOnly, addCaption()))
        return true;
    order.DeleteCurrentShareholder();
    return false;
}

bool TfrmO62_OwnerList::pickRegisteredClient()
{
    TDBOrder62 &order = model();
    order.AddShareholder(TShareholderCategory::Del, true);
    if (SelectClientFromRegisteredList(this, order, m_readOnly))
        return true;
    order.DeleteCurrentShareholder();
    return false;
}

bool TfrmO62_OwnerList::addToFocusedFolder()
{
    TDBOrder62 &order = model();
    const int kind = FocusedNodeKind();
    switch (FocusedFolderType()) {
    case ftAdd:
        order.FindRegisterList(TRegisterListCategory::Add);
        return addClient(TSelectClientMode::Add);
    case ftRep:
        if (kind == nkRepFolder) {
            order.AddRegisterList(TRegisterListCategory::Rep);
            bool done = false;
            try {
                done = pickRegisteredClient() && addClient(TSelectClientMode::Add);
            } catch (...) {
                order.DeleteCurrentRegisterList();
                throw;
            }
            if (!done)
                order.DeleteCurrentRegisterList();
            return done;
        }
        if (const TPersonInfo *info = m_treeManager->GetPersonInfo(m_treeManager->GetFocusedNode()))
            order.GetDataSet(TDBOrder62::dsRegisterLists).Locate(u"ol_register_id"_s, info->RegisterID);
        return addClient(TSelectClientMode::Add);
    case ftChn: {
        order.AddRegisterList(TRegisterListCategory::Chn);
        bool done = false;
        try {
            if (pickRegisteredClient()) {
                ClearNotUsedShareholderFields(order);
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
    return false;
}

void TfrmO62_OwnerList::btNewClick()
{
    if (m_readOnly)
        return;
    CommitCurrent();
    QTreeWidgetItem *previous = m_treeManager->GetFocusedNode();
    if (addToFocusedFolder()) {
        focusAfterChange(currentShareholderId(model()));
    } else {
        m_treeManager->FocusNode(previous);
    }
    UpdateButtons();
}

void TfrmO62_OwnerList::btEditClick()
{
    QToolButton *button = Button(u"btEdit"_s);
    const TPersonInfo *info = m_treeManager->GetPersonInfo(m_treeManager->GetFocusedNode());
    if (!button || !button->isEnabled() || !info)
        return;
    CommitCurrent();
    const int id = info->ID;
    TDBOrder62 &order = model();
    const TShareholderPack pack = order.GetShareholderData();
    bool confirmed = false;
    switch (FocusedFolderType()) {
    case ftAdd:
        confirmed = SelectClientFromDirectory(this, order, TSelectClientMode::Add, m_readOnly,
                                              addCaption());
        break;
    case ftRep:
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
    if (!AskYes(u"Вы уверены, что хотите удалить запись?"_s, m_tree))
        return;
    TDBOrder62 &order = model();
    TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    switch (FocusedFolderType()) {
    case ftChn:
        order.DeleteCurrentRegisterList();
        break;
    case ftRep:
        if (shareholders.RecordCount() < 3 || isCategory(shareholders, kDel))
            order.DeleteCurrentRegisterList();
        else
            order.DeleteCurrentShareholder();
        break;
    default:
        order.DeleteCurrentShareholder();
        break;
    }
    order.ManualEdit().Unmark(QString::number(info->ID));
    m_listModified = true;
    RebuildTree();
    ShowCurrent();
}

void TfrmO62_OwnerList::btSpellCheckClick()
{
    CommitCurrent();
    VerifyData();
}

void TfrmO62_OwnerList::btnPrevClick()
{
    if (m_backNode)
        m_treeManager->FocusNode(m_backNode);
    if (m_backShareholder >= 0 && m_table->GetDataSet())
        m_table->GetDataSet()->Locate(u"ol_shareholder_id"_s, m_backShareholder);
    Button(u"btnPrev"_s)->setEnabled(false);
}

void TfrmO62_OwnerList::tbEditModeClick()
{
    if (m_manualEdit || m_readOnly || !m_treeManager->GetPersonInfo(m_treeManager->GetFocusedNode()))
        return;
    if (!TdlgWarningEditArm::Confirm(this))
        return;
    setRightPanelReadOnly(false);
    m_account->SetViewMode(false);
    TDBOrder62 &order = model();
    const TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    TXMLOrder62FormatCheck rules;
    rules.LoadRules(order.GetFormatRules().NoticeDocID());
    rules.ApplyToFrames(shareholders.FieldByName(u"individual_or_entity"_s).AsString().trimmed(),
                        shareholders.FieldByName(u"tax_status_code"_s).AsString().trimmed(), true,
                        frames());
    // The client's code comes from the directory and is never typed.
    for (QWidget *edit : m_anketa->findChildren<QWidget *>(u"edClientCodeList"_s))
        edit->setEnabled(false);
    order.ManualEdit().MarkCurrent();
    m_manualEdit = true;
    m_listModified = true;
}

void TfrmO62_OwnerList::detachFrames()
{
    m_reminder->Stop();
    m_anketa->DisableData();
    m_account->DisableData();
    m_bank->DisableData();
    m_addInfo->DisableData();
    m_balances->DisableData();
    m_anketa->hide();
}

void TfrmO62_OwnerList::attachFrames()
{
    m_anketa->show();
    m_anketa->EnableData();
    m_account->EnableData();
    m_bank->EnableData();
    m_addInfo->EnableData();
    m_balances->EnableData();
    m_table->Refresh();
    m_reminder->Execute();
}

void TfrmO62_OwnerList::tbImportDBFClick()
{
    if (m_readOnly)
        return;
    CommitCurrent();
    TDBOrder62 &order = model();
    QString text = u"Для импорта выберите файл dbf-формата, содержащий список владельцев с "
                   "количеством ценных бумаг."_s;
    if (order.HasShareholders())
        text += u"\n\nСуществующий список будет заменен!"_s;
    const QString details =
        u"Файл dbf-формата формируется внешней программой составления списка владельцев. "
        "Рекомендуется использовать формат XML: в dbf-файле нельзя передать два остатка одного "
        "владельца, повторяющиеся документы и номера телефонов, вид документа налоговой льготы, "
        "два адреса в разных странах (для физического лица - страну гражданства). Список в "
        "формате XML загружается командой загрузки распоряжения из XML.\n"_s +
        (order.MessageFunction() == 2
             ? u"Владельцы, отсутствующие в зарегистрированном списке, попадут в папку \"%1\", "
               "зарегистрированные владельцы - в папку \"Изменение данных\"."_s.arg(
                   GetRegisterListCaption(2, kAdd))
             : u"Все владельцы попадут в папку \"%1\"."_s.arg(GetRegisterListCaption(1, kAdd)));
    if (ShowExtDialog(text, details, MB_OK | MB_ICONINFORMATION, true, false) == IDCANCEL)
        return;
    TDataSet *header = order.OrderDataSet();
    if (!header || header->FieldByName(u"record_date"_s).IsNull() ||
        header->FieldByName(u"record_date"_s).AsString().trimmed().isEmpty()) {
        ShowWarning(u"\"Дата фиксации\" в распоряжении не заполнена, импорт списка не возможен"_s);
        return;
    }
    TTARNParamStore &settings = *SettingsStore();
    const QString file = AskDbfFile(settings.GetStr(u"LASTDIR"_s));
    if (file.isEmpty())
        return;
    settings.SetStr(u"LASTDIR"_s, QFileInfo(file).absolutePath());
    settings.SetSaveToIni(u"LASTDIR"_s, true);
    const int current = currentShareholderId(order);
    detachFrames();
    struct TReattach
    {
        TfrmO62_OwnerList *Window;
        ~TReattach() { Window->attachFrames(); }
    } reattach{this};
    if (ImportOwnerListFromDbf(this, order, file, m_initiator, order.GetOrderCurrencyCode(),
                               order.GetBankPropType() == TBankPropType::Currency))
        focusAfterChange(current);
}

void TfrmO62_OwnerList::tbGetOwnersClick()
{
    if (m_readOnly)
        return;
    CommitCurrent();
    if (!AskYes(u"Реквизиты клиентов в списке будут обновлены на основе данных, указанных в "
                "Справочнике. Продолжить?"_s))
        return;
    TDBOrder62 &order = model();
    const int current = currentShareholderId(order);
    RefreshOwnersFromDirectory(order);
    focusAfterChange(current);
}

void TfrmO62_OwnerList::tbPutOwnersClick()
{
    CommitCurrent();
    TDBOrder62 &order = model();
    TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    const TBookmark mark = shareholders.GetBookmark();
    struct TBack
    {
        TDataSet &Set;
        TBookmark Mark;
        ~TBack()
        {
            if (Set.BookmarkValid(Mark))
                Set.GotoBookmark(Mark);
        }
    } back{shareholders, mark};
    const QString question =
        order.MessageFunction() == 2
            ? u"В справочнике \"Реквизиты клиентов/владельцев ценных бумаг\" по всем клиентам, "
              "включенным в списке в папки \"%1\" и \"%2\" будет произведено обновление на основе "
              "данных, указанных в распоряжении. Продолжить?"_s.arg(
                  GetRegisterListCaption(2, kAdd), GetRegisterListCaption(2, u"REP"_s))
            : u"В справочнике \"Реквизиты клиентов/владельцев ценных бумаг\" по всем клиентам, "
              "включенным в список, будет произведено обновление на основе данных, указанных в "
              "распоряжении. Продолжить?"_s;
    if (!AskYes(question))
        return;
    // The directory's right and its "DICT_EDIT" lock are checked by the copy; a refusal is
    // shown here, in a read-only window too.
    try {
        PutOwnersToDirectory(order);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        ShowWarning(error.Message());
    }
}

void TfrmO62_OwnerList::btShowErrorsClick()
{
    const TPersonInfo *info = m_treeManager->GetPersonInfo(m_treeManager->GetFocusedNode());
    if (!info)
        return;
    TDBOrder62 &order = model();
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

void TfrmO62_OwnerList::frmShareholderTableSHTableDblClick()
{
    TDataSet *rows = m_table->GetDataSet();
    if (!rows || rows->IsEmpty())
        return;
    if (FocusedFolderType() == ftChn && isCategory(*rows, kDel))
        rows->Next();
    m_backShareholder = rows->FieldByName(u"ol_shareholder_id"_s).AsInteger();
    m_backNode = m_treeManager->GetFocusedNode();
    if (m_treeManager->FocusPerson(m_backShareholder))
        Button(u"btnPrev"_s)->setEnabled(true);
}

void TfrmO62_OwnerList::frmShareholderTableSHTableAfterScroll()
{
    TDataSet *rows = m_table->GetDataSet();
    if (!m_table->isVisible() || !rows || rows->IsEmpty())
        return;
    TDBOrder62 &order = model();
    m_balances->SetDataSet(nullptr);
    order.GetDataSet(TDBOrder62::dsRegisterLists)
        .Locate(u"ol_register_id"_s, rows->FieldByName(u"ol_register_id"_s).Value());
    order.GetDataSet(TDBOrder62::dsShareholders)
        .Locate(u"ol_shareholder_id"_s, rows->FieldByName(u"ol_shareholder_id"_s).Value());
    m_balances->Bind(&order);
}

// The full check

bool TfrmO62_OwnerList::CheckData()
{
    TDBOrder62 &order = model();
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const bool visible = isVisible();
    bool result = true;
    if (visible)
        result = m_summary->CheckData();
    if (visible && !order.HasCorpAction()) {
        checker.AddError(lvWarning,
                         u"Указан неизвестный «Референс КД ЖВТ». Невозможно обеспечить "
                         "полноценную проверку распоряжения и формируемого списка."_s,
                         nullptr, -1);
        result = false;
    }
    if (!order.HasShareholders()) {
        checker.AddError(lvError,
                         u"К распоряжению должен быть приложен список владельцев с обязательным "
                         "указанием количества ЦБ"_s,
                         m_tree, -1);
        result = false;
    }
    result = checkDeliveryBlocks() && result;
    if (order.HasShareholders())
        result = checkClients() && result;
    if (visible)
        ShowCurrent();
    checker.SetErrorWindow(TErrorWindowKind::Grid, QString::number(order.DocID()));
    return result && TfrmDirectoryItemBase::CheckData();
}

// Securities blocked on the account for a delivery must be described in some owner's block of
// securities in delivery, in this list or in the registered one.
bool TfrmO62_OwnerList::checkDeliveryBlocks()
{
    TDBOrder62 &order = model();
    if (!order.HasCorpAction() || !order.OrderDataSet())
        return true;
    const QString account = order.OrderDataSet()->FieldByName(u"account_code"_s).AsString();
    const auto describedIn = [](TDBOrder62 *list, const QString &regNo) {
        if (!list)
            return false;
        TCursorClone &blocked = list->GetCloneDataSet(TDBOrder62::dsFrozen);
        return blocked.Lookup(u"order_reg_num"_s, regNo, u"order_reg_num"_s).isValid();
    };
    bool result = true;
    TQuerySlot slot;
    TQVTQuery &rests = slot.Open(
        u"select security_c, contr_d_id, create_dat, reg_no from ol_corp_action_rests "
        "where corp_action_id = :corp_action_id and depo_acc_c = :account and rest_type = '2' "
        "and reg_no is not null and reg_no <> ''"_s,
        {{u"corp_action_id"_s, order.CorpActionID()}, {u"account"_s, account}});
    for (rests.First(); !rests.Eof(); rests.Next()) {
        const QString regNo = rests.FieldByName(u"reg_no"_s).AsString();
        if (describedIn(&order, regNo) || describedIn(order.GetCorpActionList(), regNo))
            continue;
        SyntaxChecker().AddError(
            lvWarning,
            u"На междепозитарном счете депо есть ценные бумаги %1,  заблокированные для списания "
            "поручением %2 %3. Заполните блок \"Ценные бумаги в поставке\" у владельцев этих "
            "ценных бумаг"_s.arg(rests.FieldByName(u"security_c"_s).AsString(),
                                 rests.FieldByName(u"contr_d_id"_s).AsString(),
                                 rests.FieldByName(u"create_dat"_s).AsString()),
            m_tree, -1);
        result = false;
    }
    return result;
}

// Every client with its frames and dialogs; the results of a client point at it.
bool TfrmO62_OwnerList::checkClients()
{
    TDBOrder62 &order = model();
    TOrderSyntaxChecker &checker = SyntaxChecker();
    bool result = true;
    std::unique_ptr<TOwnerListClientChecks> dialogs = MakeOwnerListClientChecks(this, order);
    TDataSet &lists = order.GetDataSet(TDBOrder62::dsRegisterLists);
    TDataSet &shareholders = order.GetDataSet(TDBOrder62::dsShareholders);
    TXMLOrder62FormatCheck rules;
    rules.LoadRules(order.GetFormatRules().NoticeDocID());
    for (lists.First(); !lists.Eof(); lists.Next()) {
        for (shareholders.First(); !shareholders.Eof(); shareholders.Next()) {
            const int id = shareholders.FieldByName(u"ol_shareholder_id"_s).AsInteger();
            const QString prefix = u"Клиент %1 (%2). "_s.arg(
                shareholders.FieldByName(u"sh_dtl_code"_s).AsString(),
                shareholders.FieldByName(u"account_code"_s).AsString());
            const int before = checker.Results().Count();
            if (isCategory(shareholders, kDel)) {
                result = dialogs->CheckRegisteredClient() && result;
            } else {
                m_account->ShowPaymentFromNominee();
                rules.ApplyToFrames(
                    shareholders.FieldByName(u"individual_or_entity"_s).AsString().trimmed(),
                    shareholders.FieldByName(u"tax_status_code"_s).AsString().trimmed(), false,
                    frames());
                bool framesPassed = true;
                {
                    // The findings say what a missing field means for the owner.
                    const TOwnerListCheckMessages messages;
                    for (TFrameBaseTypeF *frame : std::initializer_list<TFrameBaseTypeF *>{
                             m_anketa, m_bank, m_account, m_addInfo, m_balances})
                        framesPassed = frame->CheckData() && framesPassed;
                }
                // The payer and the currency of the requisites.
                const QList<TOwnerListClientFinding> payments = CheckPaymentsOfClient(order);
                for (const TOwnerListClientFinding &finding : payments)
                    checker.AddError(lvError, finding.Text, m_tree, id);
                result = framesPassed && payments.isEmpty() && result;
                result = dialogs->CheckAddedClient() && result;
            }
            checker.RebindErrors(before, m_tree, id);
            for (int i = before; i < checker.Results().Count(); ++i) {
                TRecError &error = const_cast<TListError &>(checker.Results()).Item(i);
                error.Text = prefix + error.Text;
            }
            if (checker.Results().Count() > before)
                result = false;
        }
    }
    return result;
}

void TfrmO62_OwnerList::offerManualEdits()
{
    TDBOrder62 *order = OpenOrder62Model();
    if (m_offered || !order || !order->ManualEdit().HasEdits())
        return;
    m_offered = true;
    if (!AskYes(u"Использовался режим ручного редактирования. Внесенные Вами изменения могут быть "
                "потеряны, если в дальнейшем будет произведено обновление из Справочника!\r\n"
                "Перенести данные в Справочник перед сохранением формы? "_s,
                nullptr, MB_YESNO | MB_ICONWARNING))
        return;
    // The directory's "DICT_EDIT" lock is taken per client by the copy; a refusal was shown.
    try {
        order->ManualEdit().SaveToDirectory();
    } catch (const Exception &error) {
        ShowWarning(error.Message());
    }
}

} // namespace tarn
