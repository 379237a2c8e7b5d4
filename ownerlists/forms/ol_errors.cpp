/*
 * Shows what the newest recorded check of a corporate action found for one shareholder, either in
 * a grid or as plain text. Both ways run the statement from OlErrorsSql with the arguments from
 * errorArgs, so they list the same rows in the same order. The grid keeps one query for the life
 * of the panel, while the text is read through a query slot of its own and needs no panel.
 */
#include "ol_errors.h"

#include "ui_ol_errors.h"

#include "ol_sec_balances.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <ui/grid/filtered_grid.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString OlErrorsSql()
{
    // The newest report is chosen for the whole corporate action, not per shareholder: with
    // reports 5 and 8, a shareholder found only in 5 gets no rows. A null result is left out as
    // well, since its comparison with 'R' is not true.
    return u"select * from ol_corp_action_cklst where report_id = "
           "(select max(er.report_id) from ol_corp_action_cklst er "
           "where er.corp_action_id = :corp_action_id) "
           "and shareholde = :shareholder_code and result <> 'R' order by ol_cacklst_id"_s;
}

namespace {

QVariantMap errorArgs(int corpActionId, const QString &shareholderCode)
{
    return {{u"corp_action_id"_s, corpActionId}, {u"shareholder_code"_s, shareholderCode}};
}

} // namespace

TfrmOlErrors::TfrmOlErrors(QWidget *parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::TfrmOlErrors>())
    , m_query(new TQVTQuery(this))
{
    m_ui->setupUi(this);
    m_query->SetSQL(OlErrorsSql());
}

TfrmOlErrors::~TfrmOlErrors()
{
    // The query was added as a child before the grid, so the base destructor deletes it first; the
    // grid has to let go of it here.
    m_ui->grid->SetDataSet(nullptr);
}

TFiltereddxDBGrid *TfrmOlErrors::grid() const { return m_ui->grid; }

void TfrmOlErrors::ShowErrors(const QString &shareholderCode)
{
    // The grid is detached while the query is closed and bound anew, and attached again only once
    // the new rows are open.
    m_ui->grid->SetDataSet(nullptr);
    m_query->Close();
    m_query->SetConnectionName(DU()->Connection());
    const QVariantMap args = errorArgs(CorpActionID, shareholderCode);
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        m_query->SetParam(it.key(), it.value());
    m_query->Open();
    m_ui->grid->SetDataSet(m_query);
    ShowOwnerListColumns(*m_ui->grid, {{u"error_text"_s, u"Описание"_s},
                                       {u"field_name"_s, u"Имя поля"_s},
                                       {u"field_desc"_s, u"Наименование поля"_s}},
                         {330, 130, 200});
}

QString TfrmOlErrors::GetErrorsText(int corpActionId, const QString &shareholderCode)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(OlErrorsSql(), errorArgs(corpActionId, shareholderCode));
    QStringList lines;
    for (query.First(); !query.Eof(); query.Next())
        lines << u"- %1 (%2 [%3])"_s.arg(query.FieldByName(u"error_text"_s).AsString(),
                                         query.FieldByName(u"field_desc"_s).AsString(),
                                         query.FieldByName(u"field_name"_s).AsString());
    return lines.join(u'\r');
}

} // namespace tarn
