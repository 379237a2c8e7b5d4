/*
 * Shows one shareholder's blocked rows of category 'SPB' in a grid. The constructor sets the
 * statement once, and ShowShareholder rebinds the parameter and reopens the query for each client.
 * The grid is bound only while the query is open and its columns are set again after each opening.
 */
#include "ol_spb_view.h"

#include "ui_ol_spb_view.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <ui/grid/filtered_grid.h>

#include "ol_sec_balances.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The inner joins drop balances without a blocked row. The left join keeps a row whose spb_code
// has no registrar; its name is then null unless spb_name is filled.
QString SpbSecuritiesSql()
{
    return u"select bl.ol_blocked_id, sb.proprietary_security_code as sec_code, "
           "case when bl.spb_name is null then qr.short_name else bl.spb_name end as spb_short_name, "
           "bl.spb_code as spb_code, bl.blocked_quantity as quantity "
           "from ((ol_shareholders sh inner join ol_sec_balances sb on "
           "sb.ol_shareholder_id = sh.ol_shareholder_id) inner join ol_blocked bl on "
           "sb.ol_sec_balance_id = bl.ol_sec_balance_id) left join q_registrators qr on "
           "bl.spb_code = qr.person_code "
           "where sh.ol_shareholder_id = :shareholder_id and bl.blocked_category = 'SPB' "
           "order by bl.ol_blocked_id"_s;
}

TfrmOlSpbSecuritiesView::TfrmOlSpbSecuritiesView(QWidget *parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::TfrmOlSpbSecuritiesView>())
    , m_query(new TQVTQuery(this))
{
    m_ui->setupUi(this);
    m_query->SetSQL(SpbSecuritiesSql());
}

// The query and the grid are both children of the frame, so the grid is detached before either is
// deleted.
TfrmOlSpbSecuritiesView::~TfrmOlSpbSecuritiesView()
{
    m_ui->grid->SetDataSet(nullptr);
}

TFiltereddxDBGrid *TfrmOlSpbSecuritiesView::grid() const { return m_ui->grid; }

void TfrmOlSpbSecuritiesView::ShowShareholder(int shareholderId)
{
    // The grid lets go before the query closes, so it is not bound to a closed dataset.
    m_ui->grid->SetDataSet(nullptr);
    m_query->Close();
    // Taken again at each call, so the query uses the connection the data module has now.
    m_query->SetConnectionName(DU()->Connection());
    m_query->SetParam(u"shareholder_id"_s, shareholderId);
    m_query->Open();
    ShowQuantitiesPlain(*m_query, {u"quantity"_s});
    m_ui->grid->SetDataSet(m_query);
    ShowOwnerListColumns(*m_ui->grid, {{u"sec_code"_s, u"Код ц.б."_s},
                                       {u"spb_code"_s, u"Код места хранения"_s},
                                       {u"spb_short_name"_s, u"Наименование места хранения"_s},
                                       {u"quantity"_s, u"Количество"_s}},
                         {90, 140, 230, 100});
}

} // namespace tarn
