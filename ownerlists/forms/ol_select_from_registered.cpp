/*
 * Lets the user pick one client from the registered list of the order's corporate action and
 * copies it into the order's current shareholder. The constructor loads the list into a second
 * model, m_registered, and shows its rows; the other pages are bound to that model, not to the
 * order. Moving to another page or saving first repositions m_registered on the picked row, since
 * the grid has a dataset of its own. Built as check-only, the dialog loads no list and copies
 * nothing, but CheckData still works on the order's model.
 */
#include "ol_select_from_registered.h"

#include "ui_ol_select_from_registered.h"

#include "ol_all_sec_balances.h"
#include "ol_blocked_lists.h"
#include "ol_client_checks.h"
#include "ol_errors.h"
#include "ol_selection_entry.h"
#include "ol_shareholder_table.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/services/message_service.h>
#include <ownerlists/model/order62_model.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/grid/filtered_grid.h>

#include <QTabWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmO62SelectFromRegisteredList::TfrmO62SelectFromRegisteredList(QWidget *parent,
                                                                 TDBOrder62 &model, bool checkOnly)
    : TfrmO62BaseClientDialog(parent)
    , m_ui(std::make_unique<Ui::TfrmO62SelectFromRegisteredList>())
    , m_model(model)
    , m_checkOnly(checkOnly)
{
    // The two pages are made on a tab widget of their own and move in front of the inherited
    // ones.
    QTabWidget pages;
    // Both pages go in at index 0, so the second is put in first and the order ends as tsFirst,
    // TabSheet1. Taking TabSheet1 out first also keeps tsFirst at index 0 of the temporary widget,
    // where its title is then read.
    m_ui->setupUi(&pages);
    pcMain()->insertTab(0, m_ui->TabSheet1, pages.tabText(1));
    pcMain()->insertTab(0, m_ui->tsFirst, pages.tabText(0));
    setWindowTitle(u"Зарегистрированный в ЖВТ список"_s);
    resize(960, 640);
    m_ui->frameOlAllSecBalancesF1->frmOlFrozen()->SetCaption(
        u"Из них ценные бумаги в поставке по поручениям на списание со счета депо"_s);
    m_ui->frmOlErrors->CorpActionID = model.CorpActionID();
    if (!checkOnly) {
        m_registered = model.GetCorpActionList();
        TfrmOlShareholderTable &table = *m_ui->frmOlShareholderTable;
        table.Setup(
            &model, true, false, [this] { done(QDialog::Accepted); },
            [this] { showErrorsOfPicked(); });
        table.ShowRegisteredList();
        hideOperationColumn();
        if (TDataSet *shown = table.GetDataSet(); shown && !shown->IsEmpty())
            shown->First();
        // Fills the error panel for the first row at once, without waiting for the table's
        // callback.
        showErrorsOfPicked();
        connect(pcMain(), &QTabWidget::currentChanged, this,
                [this](int index) { pageChanged(index); });
    }
    ShowPage(0);
    FormCreate();
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
TfrmO62SelectFromRegisteredList::~TfrmO62SelectFromRegisteredList() = default;

TfrmOlShareholderTable *TfrmO62SelectFromRegisteredList::frmOlShareholderTable() const
{
    return m_ui->frmOlShareholderTable;
}
TfrmOlErrors *TfrmO62SelectFromRegisteredList::frmOlErrors() const { return m_ui->frmOlErrors; }
TframeOlAllSecBalancesF *TfrmO62SelectFromRegisteredList::frameOlAllSecBalancesF1() const
{
    return m_ui->frameOlAllSecBalancesF1;
}

bool TfrmO62SelectFromRegisteredList::IsListEmpty() const
{
    return m_ui->frmOlShareholderTable->IsListEmpty();
}

// Every client of the registered list is a registration: the operation says nothing here.
void TfrmO62SelectFromRegisteredList::hideOperationColumn()
{
    TFiltereddxDBGrid &grid = *m_ui->frmOlShareholderTable->SHTable();
    if (!grid.model())
        return;
    // The column is found by its header text, so a changed title would leave it visible.
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        if (grid.model()->headerData(column, Qt::Horizontal).toString() == u"Операция"_s)
            grid.setColumnHidden(column, true);
}

void TfrmO62SelectFromRegisteredList::showErrorsOfPicked()
{
    const TDataSet *shown = m_ui->frmOlShareholderTable->GetDataSet();
    // With no row to read, an empty code is passed on.
    const QString code = shown && !shown->IsEmpty()
                             ? shown->FieldByName(u"shareholder_code"_s).AsString()
                             : QString();
    m_ui->frmOlErrors->ShowErrors(code);
}

bool TfrmO62SelectFromRegisteredList::locatePicked()
{
    const TDataSet *shown = m_ui->frmOlShareholderTable->GetDataSet();
    if (!m_registered || !shown || shown->IsEmpty())
        return false;
    TDataSet &lists = m_registered->GetDataSet(TDBOrder62::dsRegisterLists);
    TDataSet &holders = m_registered->GetDataSet(TDBOrder62::dsShareholders);
    // The list is located before the shareholder; if the first search fails, the second is not
    // run.
    return lists.Locate(u"ol_register_id"_s, shown->FieldByName(u"ol_register_id"_s).Value()) &&
           holders.Locate(u"ol_shareholder_id"_s,
                          shown->FieldByName(u"ol_shareholder_id"_s).Value());
}

void TfrmO62SelectFromRegisteredList::pageChanged(int index)
{
    if (index <= 0 || !m_registered)
        return;
    // Binding waits until a page after the first is opened, and is done once; later page changes
    // only move the position.
    if (!m_pagesBound) {
        Bind(m_registered, false);
        m_ui->frameOlAllSecBalancesF1->Bind(m_registered);
        m_ui->frameOlAllSecBalancesF1->SetViewOnly(true);
        m_pagesBound = true;
    }
    locatePicked();
    ApplyFormatRules();
}

void TfrmO62SelectFromRegisteredList::FormShow()
{
    TfrmO62BaseClientDialog::FormShow();
    ShowPage(0);
}

void TfrmO62SelectFromRegisteredList::UpdateData()
{
    TfrmO62BaseClientDialog::UpdateData();
    // The row is located again because the dialog can be accepted straight from the first page,
    // where pageChanged has not positioned m_registered.
    if (m_checkOnly || !locatePicked())
        return;
    const TShareholderPack pack = m_registered->GetShareholderData();
    m_model.SetShareholderData(pack);
}

bool TfrmO62SelectFromRegisteredList::CheckData()
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    // Only results added below decide the outcome: with 2 already present and one error added the
    // count is 3, so the check fails; if it stays 2, it passes.
    const int before = checker.Results().Count();
    if (!InRegisteredList(m_model))
        checker.AddError(lvError, u"Владелец отсутствует в зарегистрированном списке. "_s, nullptr,
                         -1);
    const QString repeated = FindRepeatedEntry(m_model, u"DEL"_s, m_checkOnly);
    if (!repeated.isEmpty())
        checker.AddError(lvError, repeated, nullptr, -1);
    return checker.Results().Count() == before;
}

bool SelectClientFromRegisteredList(QWidget *parent, TDBOrder62 &model, bool readOnly)
{
    Q_UNUSED(readOnly);
    if (!model.HasCorpAction()) {
        ShowWarning(u"Нет информации о корпоративном действии с референсом, указанным в "
                    "распоряжении."_s);
        return false;
    }
    TfrmO62SelectFromRegisteredList dialog(parent, model, false);
    // Whether the list is empty is known only once the dialog has filled its table, so it is built
    // first and dropped unshown if there is nothing to pick.
    if (dialog.IsListEmpty()) {
        ShowWarning(u"Cписок зарегистрированных клиентов пуст в корпоративном действии с "
                    "референсом, указанным в распоряжении."_s);
        return false;
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tarn
