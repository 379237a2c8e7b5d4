/*
 * Keeps a list of bases in a cached dataset, shows it in a grid and edits it one row at a time
 * through a modal dialog. The grid is only a copy: changes go to tbl, and RefreshList then redraws
 * it, grid row n standing for record n + 1. SaveBases writes the whole list with its own SQL and
 * needs the key of an order that is already stored. Checking walks the same list through a dialog
 * that is never shown. The forbidden state locks the buttons and empties the list on saving.
 */
#include "rzq_base_frame.h"

#include "rzq_document_edit.h"
#include "ui_rzq_base_edit.h"
#include "ui_rzq_base_frame.h"

#include <documents/manager/stored_statement.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/pages/order_page_lookups.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <QHeaderView>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Serves both the names in the grid and the code lookup of the dialog, so the two show the same
// kinds.
static const QString kBasisKinds =
    u"select partad_code, display_value from v_partad_dicts where partad_dict_id = 'BASE' and "
    "base_qvt_code = 'N' order by display_order"_s;

TBaseInfoFrame::TBaseInfoFrame(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TBaseInfoFrame>())
    , tbl(std::make_unique<TQVTQuery>())
{
    ui->setupUi(this);
    setObjectName(u"based_info"_s);
    // The kind's name takes what the code, number and date leave.
    QHeaderView &columns = *ui->_legl_grid->horizontalHeader();
    // Otherwise the last column would stretch as well and share the spare width with column 1.
    columns.setStretchLastSection(false);
    // The code's long caption goes on two lines rather than being cut.
    columns.setDefaultAlignment(
        Qt::Alignment::fromInt(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap));
    // Leaves room for two lines of text: a font height of 16 gives 2 * 16 + 8 = 40 pixels.
    columns.setMinimumHeight(2 * columns.fontMetrics().height() + 8);
    columns.setSectionResizeMode(1, QHeaderView::Stretch);
    for (const auto &[column, width] : {std::pair{0, 150}, std::pair{2, 100}, std::pair{3, 90}})
        columns.resizeSection(column, width);
    // Posting or deleting in tbl changes only the list in memory; the tables are written in
    // SaveBases.
    tbl->SetCachedUpdates(true);
    connect(ui->_add, &QPushButton::clicked, this, &TBaseInfoFrame::_addClick);
    connect(ui->_upd, &QPushButton::clicked, this, &TBaseInfoFrame::_updClick);
    connect(ui->_del, &QPushButton::clicked, this, &TBaseInfoFrame::_delClick);
    // A double click obeys the state of the edit button, so it does nothing in a read-only or
    // forbidden list.
    connect(ui->_legl_grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (ui->_upd->isEnabled())
            _updClick();
    });
    // Grid rows count from 0 and records from 1, so row 2 selects record 3. The range check drops
    // the -1 that Qt sends when no cell is current.
    connect(ui->_legl_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && row < tbl->RecordCount())
            tbl->SetRecNo(row + 1);
    });
}

TBaseInfoFrame::~TBaseInfoFrame() = default;

void TBaseInfoFrame::loadKinds()
{
    m_kinds.clear();
    TQuerySlot slot;
    TQVTQuery &kinds = slot.Open(kBasisKinds, {});
    for (kinds.First(); !kinds.Eof(); kinds.Next())
        m_kinds.insert(kinds.GetStr(u"partad_code"_s), kinds.GetStr(u"display_value"_s));
}

void TBaseInfoFrame::SetUpOnPage(const TRZQFramePlace &place, const QVariant &key)
{
    Q_UNUSED(key);
    Setup(place.DC, place.TranzitDocId, place.ReadOnly);
}

void TBaseInfoFrame::Setup(const QString &dc, int tranzitDocId, bool readOnly)
{
    Q_UNUSED(dc);
    m_readOnly = readOnly;
    m_tranzitDocId = tranzitDocId;
    // The names have to be loaded before RefreshList, which looks each code up in m_kinds.
    loadKinds();
    tbl->Close();
    tbl->SetConnectionName(DU()->Connection());
    tbl->SetSQL(u"select * from depo_based_info where pk in (select based_info from "
                "depo_order_inv_based_info where order_inv = :tranzit_doc_id) order by doc_date"_s);
    tbl->SetParam(u"tranzit_doc_id"_s, tranzitDocId);
    tbl->Open();
    // A freshly loaded list counts as unchanged, whatever was edited before.
    m_listChanged = false;
    RefreshList();
}

void TBaseInfoFrame::RefreshList()
{
    QTableWidget &grid = *ui->_legl_grid;
    // Read before the row count changes, because shrinking the grid can fire currentCellChanged,
    // whose handler moves tbl.
    const int current = tbl->RecNo() - 1;
    grid.setRowCount(tbl->RecordCount());
    const auto cell = [this](int row, const QString &name) {
        return tbl->RowValue(row, tbl->FieldByName(name).Index());
    };
    for (int row = 0; row < tbl->RecordCount(); ++row) {
        const QString code = cell(row, u"contract_code"_s).toString();
        // Joins the kind's name and the typed narrative; trimming removes the joining space when
        // either is empty. A code missing from m_kinds leaves just the narrative.
        const QString name =
            QString(m_kinds.value(code) + u' ' + cell(row, u"narrative"_s).toString()).trimmed();
        const QStringList texts = {code, name, cell(row, u"doc_num"_s).toString(),
                                   cell(row, u"doc_date"_s).toDate().toString(u"dd.MM.yyyy"_s)};
        // The grid owns its items and deletes the one that setItem replaces, so repeated refreshes
        // do not pile up.
        for (int column = 0; column < texts.size(); ++column)
            grid.setItem(row, column, new QTableWidgetItem(texts.at(column)));
    }
    if (m_forbidden)
        grid.clearSelection();
    else if (current >= 0 && current < grid.rowCount())
        grid.selectRow(current);
    updateButtons();
}

void TBaseInfoFrame::updateButtons()
{
    // On an empty editable list only adding stays enabled, as there is no row to change or delete.
    const bool editable = !m_readOnly && !m_forbidden;
    ui->_add->setEnabled(editable);
    ui->_upd->setEnabled(editable && !tbl->IsEmpty());
    ui->_del->setEnabled(editable && !tbl->IsEmpty());
}

void TBaseInfoFrame::edit(int mode)
{
    // EditBasis has to stand left of the ||. With the operands swapped, once m_listChanged is true
    // the call would be skipped and the buttons would stop working.
    m_listChanged = EditBasis(*tbl, mode, this) || m_listChanged;
    // Redraws after a cancel too, since starting a new row can move the current record.
    RefreshList();
}

void TBaseInfoFrame::_addClick()
{
    edit(0);
}

void TBaseInfoFrame::_updClick()
{
    edit(1);
}

void TBaseInfoFrame::_delClick()
{
    edit(2);
}

bool TBaseInfoFrame::IsModified() const
{
    // A forbidden block that still has rows counts as modified, because saving will remove them.
    return m_listChanged || tbl->Modified() || (m_forbidden && !tbl->IsEmpty());
}

bool TBaseInfoFrame::IsBlockEmpty() const
{
    return tbl->IsEmpty();
}

void TBaseInfoFrame::SetBlockState(quint8 state)
{
    TFrameBaseTypeF::SetBlockState(state);
    // State 2 is the forbidden one. The full refresh is needed rather than just the buttons, as
    // the selection is dropped too.
    m_forbidden = state == 2;
    RefreshList();
}

bool TBaseInfoFrame::CheckData()
{
    // The errors name controls of a dialog that is gone once CheckBases returns. Those added from
    // this index on are moved to the grid: with 3 results before the check, rebinding starts at
    // index 3.
    const int from = SyntaxChecker().Results().Count();
    const bool passed = CheckBases(*tbl);
    SyntaxChecker().RebindErrors(from, ui->_legl_grid, 1);
    return passed;
}

void TBaseInfoFrame::SaveBases(int orderKey)
{
    // The bases go first, because the subquery finds them through the links that the next
    // statement deletes.
    ExecSQLFmt(u"delete from depo_based_info where pk in (select based_info from "
               "depo_order_inv_based_info where order_inv = :order)"_s,
               {{u"order"_s, orderKey}});
    ExecSQLFmt(u"delete from depo_order_inv_based_info where order_inv = :order"_s,
               {{u"order"_s, orderKey}});
    if (m_forbidden) {
        // The list in memory is emptied as well, so the loop below has nothing to store.
        while (!tbl->IsEmpty())
            tbl->Delete();
        RefreshList();
    }
    // The loop runs tbl to its end; the remembered record is made current again afterwards.
    const int current = tbl->RecNo();
    for (tbl->First(); !tbl->Eof(); tbl->Next()) {
        QVariantMap values;
        for (const QString &name : {u"contract_code"_s, u"narrative"_s, u"doc_num"_s, u"doc_date"_s})
            values.insert(name, tbl->FieldByName(name).Value());
        QVariant key;
        {
            // The database assigns the key, and "returning pk" hands it back for the link row. The
            // inner block ends the slot's life before the next statement is run.
            TQuerySlot slot;
            key = slot.Open(u"insert into depo_based_info (contract_code, narrative, doc_num, "
                            "doc_date) values (:contract_code, :narrative, :doc_num, :doc_date) "
                            "returning pk"_s,
                            values)
                      .FieldByName(u"pk"_s)
                      .Value();
        }
        ExecSQLFmt(u"insert into depo_order_inv_based_info (order_inv, based_info) values "
                   "(:order, :basis)"_s,
                   {{u"order"_s, orderKey}, {u"basis"_s, key}});
    }
    // Record numbers start at 1, so an empty list has no position to restore.
    if (current > 0)
        tbl->SetRecNo(current);
}

// The dialog holds a reference to the caller's dataset, which must outlive it, and edits the
// current row in place. Posting or cancelling that row is left to the caller.
TBaseInfoEditFrm::TBaseInfoEditFrm(TDataSet &bases, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TBaseInfoEditFrm>())
    , m_bases(bases)
    , m_binder(new TFieldBinder(&bases, this))
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Основание"_s);
    SetupCodeLookup(*ui->_contract_code, kBasisKinds, u"partad_code"_s, u"display_value"_s,
                    u"Вид договора/ иного основания"_s, ui->_contract_name);
    ui->_contract_code->setMaxLength(12);
    ui->_contract_code->SetRequired(true);
    ui->edDocDateIndv->SetRequired(true);
    SetControlLook(ui->edDocNumberIndv, TControlLook::Required);
    m_binder->BindControl(ui->_contract_code, u"contract_code"_s);
    m_binder->Bind(ui->_narrative, u"narrative"_s);
    m_binder->Bind(ui->edDocNumberIndv, u"doc_num"_s);
    m_binder->BindControl(ui->edDocDateIndv, u"doc_date"_s);
    connect(ui->_contract_code, &QLineEdit::textChanged, this,
            &TBaseInfoEditFrm::_contract_codeChange);
    // Called once by hand, because the signal was connected after the binding and a code already
    // shown would not have set the narrative's state.
    _contract_codeChange();
    adjustSize();
    FormCreate();
}

TBaseInfoEditFrm::~TBaseInfoEditFrm() = default;

void TBaseInfoEditFrm::_contract_codeChange()
{
    // The flag is true for "OTHR" in any letter case and with outer spaces, so " othr " counts
    // too.
    EnableTypedNarrative(ui->_narrative, m_bases,
                         ui->_contract_code->text().trimmed().compare(u"OTHR"_s,
                                                                      Qt::CaseInsensitive) == 0);
}

bool TBaseInfoEditFrm::CheckData()
{
    // Passes what is still only in the boxes to the record before the fields are checked.
    m_binder->UpdateRecord();
    bool filled = CheckRequiredControl(ui->_contract_code, ui->lbContractCode->text());
    // The check stands before "&& filled" so that it runs even after a failure. With code and date
    // both missing, both are reported.
    filled = CheckRequiredControl(ui->edDocDateIndv, ui->lbDocDate->text()) && filled;
    filled = CheckRequiredControl(ui->edDocNumberIndv, ui->lbDocNumber->text()) && filled;
    return filled;
}

bool EditBasis(TDataSet &bases, int mode, QWidget *parent)
{
    // Deleting needs no dialog and returns early; an empty list gives false without asking.
    if (mode == 2) {
        if (bases.IsEmpty() || !LogYesNoMsg(u"Вы уверены, что хотите удалить строку?"_s, parent))
            return false;
        bases.Delete();
        return true;
    }
    // From here the dataset is in insert or edit state, and both ways out end it with Post or
    // Cancel.
    if (mode == 0)
        bases.Append();
    else if (bases.IsEmpty())
        return false;
    else
        bases.Edit();
    bool accepted = false;
    // An exception from the dialog is treated as a cancel, so the row is still rolled back. The
    // dialog and its binder are destroyed at the end of this block, before the row is posted or
    // cancelled.
    try {
        TBaseInfoEditFrm dialog(bases, parent);
        accepted = dialog.exec() == QDialog::Accepted;
    } catch (const std::exception &) {
        accepted = false;
    }
    if (accepted) {
        bases.Post();
        return true;
    }
    bases.Cancel();
    return false;
}

bool CheckBases(TDataSet &bases)
{
    if (bases.IsEmpty())
        return true;
    const int current = bases.RecNo();
    // One dialog serves all rows: its binder is attached to this dataset, and CheckData is called
    // after each move to the next record.
    TBaseInfoEditFrm dialog(bases);
    bool passed = true;
    // CheckData comes first in the condition, so the rows after a failing one are checked too.
    for (bases.First(); !bases.Eof(); bases.Next())
        passed = dialog.CheckData() && passed;
    bases.SetRecNo(current);
    return passed;
}

} // namespace tarn
