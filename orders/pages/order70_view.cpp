/*
 * Sets up a page whose fields are all bound columns: the constructor names the body table,
 * prepares the two lookups and ties each edit to its column, and AfterOpen then narrows the
 * registration number edit once the table is open.
 */
#include "order70_view.h"

#include "ui_order70_view.h"

#include "order_page_lookups.h"

#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>
#include <ui/controls/component_state.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The registration number the depository gives has at most 16 characters; the column is wider.
static constexpr int kOrder70RegNumberLength = 16;

TfrmOrder70View::TfrmOrder70View(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder70View>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order70"_s);
    // The join with order_descriptors limits the choice to operation types that have an active
    // descriptor, listed by their id.
    SetupCodeLookup(*ui->ed_undo_type,
                    u"select od.order_type_id AS order_type_id, oc.order_name AS order_name "
                    "from order_codes oc, order_descriptors od where od.isactive = 'Y' and "
                    "oc.order_type_id = od.order_type_id order by od.order_type_id"_s,
                    u"order_type_id"_s, u"order_name"_s, u"Тип отменяемой операции"_s,
                    ui->ed_undo_type_name);
    SetupBaseLookup(*ui->ed_base_on);
    SetComponentRequired(ui->ed_undo_reg_n, true);

    ds->Bind(ui->ed_contr_d_id, u"contr_d_id"_s);
    ds->BindControl(ui->ed_createdate, u"createdate"_s);
    ds->BindControl(ui->ed_undo_type, u"undo_type"_s);
    ds->Bind(ui->ed_undo_reg_n, u"undo_reg_n"_s);
    ds->BindControl(ui->ed_undo_date, u"undo_date"_s);
    ds->BindControl(ui->ed_base_on, u"base_on"_s);
}

TfrmOrder70View::~TfrmOrder70View() = default;

// The limit has to be set here and not in the constructor, because the sizing done at opening
// would replace it. With 16 in force, a 17th typed character is not accepted.
void TfrmOrder70View::AfterOpen()
{
    // The binder sized the edit to the column when the table opened.
    ui->ed_undo_reg_n->setMaxLength(kOrder70RegNumberLength);
    TfrmBaseOrderView::AfterOpen();
}

} // namespace tarn
