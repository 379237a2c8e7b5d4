/*
 * Shapes the owner list's grids and lets the user view, edit and check a shareholder's security
 * balances. Bind chooses the model and hands its balances to SetDataSet, which sets the number
 * format and calls ShowData to attach the grid, add the computed columns and lay everything out.
 * Names and flags are computed from the model, so it must be set before the grid is filled.
 * Editing goes through a small dialog bound to the same dataset row, which is why a cancelled edit
 * has to be undone by hand.
 */
#include "ol_sec_balances.h"

#include "ui_ol_sec_balance_item.h"
#include "ui_ol_sec_balances.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/dataset.h>
#include <foundation/text/bcd.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/model/order62_model.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/grid/filtered_grid.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void ShowOwnerListColumns(TFiltereddxDBGrid &grid,
                          const QList<std::pair<QString, QString>> &fieldsAndCaptions)
{
    // With no widths given, each listed column keeps its own width but gets at least 110 pixels.
    ShowOwnerListColumns(grid, fieldsAndCaptions, {});
}

void ShowOwnerListColumns(TFiltereddxDBGrid &grid,
                          const QList<std::pair<QString, QString>> &fieldsAndCaptions,
                          const QList<int> &widths)
{
    // The first pass hides what is not listed and the second places what is. Field names are
    // compared with regard to case here.
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        TGridColumn column = grid.Column(i);
        if (column.Visible && !grid.DataModel()->Field(grid.ModelColumnOf(i)))
            continue; // a computed column keeps its place after the fields
        const auto found = std::find_if(fieldsAndCaptions.begin(), fieldsAndCaptions.end(),
                                        [&](const auto &f) { return f.first == column.FieldName; });
        if (found == fieldsAndCaptions.end() && column.Visible) {
            column.Visible = false;
            grid.SetColumn(column);
        }
    }
    for (int at = 0; at < fieldsAndCaptions.size(); ++at) {
        const int index = grid.ColumnOfField(fieldsAndCaptions.at(at).first);
        // A field the grid lacks is skipped, but its position stays used: if the second of three
        // is absent, the third still gets index 2.
        if (index < 0)
            continue;
        TGridColumn column = grid.Column(index);
        column.Caption = fieldsAndCaptions.at(at).second;
        column.Visible = true;
        column.Index = at;
        // A list of widths shorter than the list of fields is allowed. With widths 110 and 120, a
        // third column falls back to its own width or 110, whichever is larger.
        column.Width = at < widths.size() ? widths.at(at) : std::max(column.Width, 110);
        grid.SetColumn(column);
    }
    // Comes last because the header's height is worked out from the final captions and widths.
    LayOutOwnerListGrid(grid);
}

void ShowQuantitiesPlain(TDataSet &dataSet, const QStringList &fields)
{
    // The format keeps up to fourteen decimals, and a name the dataset does not have is passed
    // over.
    for (const QString &name : fields)
        if (TField *field = dataSet.FindField(name))
            field->DisplayFormat = u"0.##############"_s;
}

void LayOutOwnerListGrid(TFiltereddxDBGrid &grid)
{
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    if (grid.selectionMode() != QAbstractItemView::NoSelection) // kept in a view-only frame
        grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.verticalHeader()->hide();
    QHeaderView &header = *grid.horizontalHeader();
    // Word wrap is a text flag and not an alignment flag, so the combination has to be converted
    // from an integer.
    header.setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    const QFontMetrics metrics = header.fontMetrics();
    int lines = 1;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const TGridColumn column = grid.Column(i);
        // The text is given the column's width less 8 pixels, so a column of 8 or less would leave
        // no room to measure in.
        if (!column.Visible || column.Width <= 8)
            continue;
        // The rectangle is very tall so that the width alone decides where the caption breaks.
        const QRect needed = metrics.boundingRect(QRect(0, 0, column.Width - 8, 10000),
                                                  Qt::TextWordWrap, column.Caption);
        // Rounds up to whole lines. With a line height of 16 and a caption 40 high, (40 + 15) / 16
        // gives 3 lines, and the header below becomes at least 3 * 16 + 8 = 56 pixels high.
        lines = std::max(lines, (needed.height() + metrics.height() - 1) / metrics.height());
    }
    header.setMinimumHeight(lines * metrics.height() + 8);
}

// ---------------------------------------------------------------------------------------------
// The quantity dialog

TfrmOISecBalancesTotaltem::TfrmOISecBalancesTotaltem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , m_ui(std::make_unique<Ui::TfrmOISecBalancesTotaltem>())
{
    m_ui->setupUi(pnBody());
    setWindowTitle(u"Количество ценных бумаг"_s);
    // The edit is tied to the dataset's field, so typing changes the balance row itself and not a
    // copy of it.
    DataSource().Bind(m_ui->edQuantity, u"total_quantity"_s);
    FormCreate();
}

TfrmOISecBalancesTotaltem::~TfrmOISecBalancesTotaltem() = default;

QLineEdit *TfrmOISecBalancesTotaltem::edQuantity() const { return m_ui->edQuantity; }

void TfrmOISecBalancesTotaltem::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    GetChecks().AddCheck(u"total_quantity"_s, u"Количество"_s, TCheckKind::ckRequired);
}

// ---------------------------------------------------------------------------------------------
// The balances

TfrmOlSecBalances::TfrmOlSecBalances(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , m_ui(std::make_unique<Ui::TfrmOlSecBalances>())
{
    m_ui->setupUi(this);
    connect(m_ui->bt_Edit, &QPushButton::clicked, this, [this] { bt_EditClick(); });
    // The flag is read at the moment of the click, so SetViewOnly can change it without
    // reconnecting anything.
    connect(m_ui->grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_viewOnly)
            bt_EditClick();
    });
}

TfrmOlSecBalances::~TfrmOlSecBalances()
{
    // The grid is a child widget and is destroyed after this object's own members. It is detached
    // while m_dataSet and m_order, which the computed columns read, still exist.
    m_ui->grid->SetDataSet(nullptr);
}

TFiltereddxDBGrid *TfrmOlSecBalances::grid() const { return m_ui->grid; }
QPushButton *TfrmOlSecBalances::bt_Edit() const { return m_ui->bt_Edit; }

void TfrmOlSecBalances::Bind(TDBOrder62 *order)
{
    // m_order is set before SetDataSet because the columns built there use it. If no owner list is
    // open either, the frame is left without data.
    m_order = order ? order : OpenOrder62Model();
    SetDataSet(m_order ? &m_order->GetDataSet(TDBOrder62::dsSecBalances) : nullptr);
}

void TfrmOlSecBalances::SetDataSet(TDataSet *dataSet)
{
    m_dataSet = dataSet;
    if (dataSet)
        ShowQuantitiesPlain(*dataSet, {u"total_quantity"_s});
    TFrameBaseTypeF::SetDataSet(dataSet);
    ShowData(true);
}

void TfrmOlSecBalances::ShowData(bool show)
{
    TFiltereddxDBGrid &grid = *m_ui->grid;
    // m_dataSet is a guarded pointer: if the dataset has been destroyed it reads as null, and the
    // grid is simply detached.
    grid.SetDataSet(show ? m_dataSet.data() : nullptr);
    if (!show || !m_dataSet || !grid.DataModel())
        return;
    // The computed columns must exist before ShowOwnerListColumns runs, which leaves them visible
    // because they have no dataset field. Their functions are called later by row number, so they
    // test the dataset and model again.
    grid.DataModel()->SetComputedColumns(
        {{u"sec_short_name"_s, u"Краткое наименование"_s,
          [this](int row) {
              const TField *code = m_dataSet ? m_dataSet->FindField(u"proprietary_security_code"_s)
                                             : nullptr;
              return code && m_order
                         ? m_order->GetSecurityName(m_dataSet->RowValue(row, code->Index()).toString())
                         : QString();
          }},
         {u"has_blocked"_s, u"Есть обременения"_s,
          [this](int row) { return flagText(row, TDBOrder62::dsBlocked); }},
         {u"has_frozen"_s, u"Есть ЦБ в поставке"_s,
          [this](int row) { return flagText(row, TDBOrder62::dsFrozen); }}});
    ShowOwnerListColumns(grid, {{u"proprietary_security_code"_s, u"Код ценной бумаги"_s},
                                {u"total_quantity"_s, u"Количество"_s}},
                         {110, 120});
    // The short name between the code and the quantity; the captions wrap (as in the block and
    // delivery grids below), so that all five columns fit the dialog's width.
    const struct
    {
        const char16_t *Name;
        int Index;
        int Width;
    } computed[] = {{u"sec_short_name", 1, 170}, {u"has_blocked", 3, 100}, {u"has_frozen", 4, 100}};
    // The fields were placed at 0 and 1. Putting the short name at 1 leaves the quantity third,
    // followed by the flags at 3 and 4; the widths add up to 110 + 170 + 120 + 100 + 100 = 600
    // pixels.
    for (const auto &c : computed) {
        const int at = grid.ColumnOfField(QString::fromUtf16(c.Name));
        if (at < 0)
            continue;
        TGridColumn column = grid.Column(at);
        column.Index = c.Index;
        column.Width = c.Width;
        grid.SetColumn(column);
    }
    // Repeated because the computed columns' widths changed after the first layout, and with them
    // the number of caption lines.
    LayOutOwnerListGrid(grid);
}

QString TfrmOlSecBalances::flagText(int row, int detailIndex) const
{
    if (!m_order || !m_dataSet)
        return u"Нет"_s;
    const TField *id = m_dataSet->FindField(u"ol_sec_balance_id"_s);
    bool number = false;
    const QVariant value = id ? m_dataSet->RowValue(row, id->Index()) : QVariant();
    // The conversion serves only to test that the row has a numeric id; the lookup below uses the
    // original value. A row without one answers "Нет".
    value.toString().toLongLong(&number);
    if (!number)
        return u"Нет"_s;
    return m_order->GetDataSet(detailIndex).FindKeyRecords(TDBOrder62::DetailIndexName(), value).isEmpty()
               ? u"Нет"_s
               : u"Да"_s;
}

void TfrmOlSecBalances::SetViewOnly(bool viewOnly)
{
    m_viewOnly = viewOnly;
    m_ui->pnlButtons->setVisible(!viewOnly);
    // LayOutOwnerListGrid leaves NoSelection alone, so a later ShowData does not bring the
    // selection back.
    m_ui->grid->setSelectionMode(viewOnly ? QAbstractItemView::NoSelection
                                          : QAbstractItemView::SingleSelection);
    m_ui->grid->setFrameShape(viewOnly ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TfrmOlSecBalances::bt_EditClick()
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return;
    TField &quantity = m_dataSet->FieldByName(u"total_quantity"_s);
    // Remembered before the dialog opens, since the dialog writes straight into this field.
    const QVariant before = quantity.Value();
    TfrmOISecBalancesTotaltem dialog(this);
    dialog.SetDataSet(m_dataSet);
    if (dialog.Execute()) {
        m_modified = true;
    } else if (!m_dataSet->ReadOnly()) {
        // Cancel may find the row already back in Browse, and a value can be set only in an
        // editing state. If 10 was overtyped with 15 and cancelled, 10 is written again and posted
        // below.
        if (m_dataSet->State() == TDataSetState::Browse)
            m_dataSet->Edit();
        quantity.SetValue(before);
    }
    if (m_dataSet->State() != TDataSetState::Browse)
        m_dataSet->Post();
}

bool TfrmOlSecBalances::CheckData()
{
    bool ok = TFrameBaseTypeF::CheckData();
    // One non-zero quantity is enough, so the loop stops at the first. With no dataset, a closed
    // one or no rows, the flag stays false and the error is reported.
    bool held = false;
    if (m_dataSet && m_dataSet->Active()) {
        const TField *quantity = m_dataSet->FindField(u"total_quantity"_s);
        for (int row = 0; quantity && row < m_dataSet->RecordCount() && !held; ++row) {
            // Decimals are stored as exact text ("10", "0.00000000000000").
            const QString text = m_dataSet->RowValue(row, quantity->Index()).toString().trimmed();
            // A decimal comma is turned into a point before parsing: "2,5" is read as 2.5 and
            // counts as held. Text that does not parse gives no value and counts as nothing held.
            const std::optional<TBcd> value = TBcd::FromText(QString(text).replace(u',', u'.'));
            held = value && !value->IsNull() && !value->IsZero();
        }
    }
    if (!held) {
        SyntaxChecker().AddError(lvError, u"У регистрируемого владельца указан нулевой остаток ценных бумаг"_s,
                                 m_ui->grid, -1);
        ok = false;
    }
    return ok;
}

} // namespace tarn
