/*
 * Builds the order 04 page, a participant's questionnaire on the body table order04. All of its
 * work is in the constructor: it names the table, sets up the change choices and the code lookups,
 * then binds each input to its column. Opening, checking and saving are left to the base page.
 */
#include "order04_view.h"

#include "ui_order04_view.h"

#include "order_page_lookups.h"

#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmOrder04View::TfrmOrder04View(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder04View>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order04"_s);
    // The first string of each pair is the value for the change column, the second the text shown.
    ui->rgChange->SetItems(
        {{u"1"_s, u"Новая анкета участника"_s}, {u"0"_s, u"Изменение анкеты участника"_s}});
    // One query serves two lookups, the trading system code and the person code, so both offer the
    // same depositors.
    const QString deponents = u"select * from q_deponents"_s;
    SetupCodeLookup(*ui->ed_trsys_code, deponents, u"person_code"_s, u"short_name"_s,
                    u"Депоненты"_s, ui->ed_trsys_code_name);
    SetupCodeLookup(*ui->ed_person_c, deponents, u"person_code"_s, u"short_name"_s, u"Депоненты"_s,
                    ui->ed_person_c_name);
    SetupCodeLookup(*ui->ed_serv_place, u"select * from o_serv_place"_s, u"servplace"_s,
                    u"description"_s, u"Места обслуживания"_s, ui->ed_serv_place_name);
    SetupCodeLookup(*ui->ed_status, u"select * from o_status"_s, u"status"_s, u"description"_s,
                    u"Ограничения"_s, ui->ed_status_name);

    // The name controls beside the lookups are not bound: they belong to the lookups and have no
    // column of their own.
    ds->BindControl(ui->rgChange, u"change"_s);
    ds->Bind(ui->ed_partic_c, u"partic_c"_s);
    ds->BindControl(ui->ed_trsys_code, u"trsys_code"_s);
    ds->BindControl(ui->ed_person_c, u"person_c"_s);
    ds->Bind(ui->ed_npartic_c, u"npartic_c"_s);
    ds->Bind(ui->ed_name, u"name"_s);
    ds->Bind(ui->ed_inn, u"inn"_s);
    ds->Bind(ui->ed_jury_addr, u"jury_addr"_s);
    ds->Bind(ui->ed_post_addr, u"post_addr"_s);
    ds->Bind(ui->ed_telephone, u"telephone"_s);
    ds->Bind(ui->ed_fax, u"fax"_s);
    ds->Bind(ui->ed_swift, u"swift"_s);
    ds->Bind(ui->ed_e_mail, u"e_mail"_s);
    ds->BindControl(ui->ed_serv_place, u"serv_place"_s);
    ds->BindControl(ui->ed_status, u"status"_s);
}

TfrmOrder04View::~TfrmOrder04View() = default;

} // namespace tarn
