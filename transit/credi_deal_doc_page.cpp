/*
 * Lists the documents linked to a deal in a grid and opens, previews or prints the selected one.
 * One query, m_docs, feeds the grid: Open loads it for a deal, Close ends it, and the button
 * handlers take the document from its current row, doing nothing when it is closed or empty.
 * Previewing and printing leave the page open and reload the list, while opening another document
 * hands its id over and closes the whole window.
 */
#include "credi_deal_doc_page.h"

#include "ui_credi_deal_doc_page.h"

#include <orders/grid_columns.h>
#include <orders/order_body_table.h>

#include <documents/codes/doc_codes.h>
#include <documents/manager/doc_manager.h>
#include <documents/services/order_services.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/services/message_service.h>
#include <ui/grid/filtered_grid.h>

#include <QScopeGuard>
#include <QStyle>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TFrameCrediDealDoc::TFrameCrediDealDoc(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TFrameCrediDealDoc>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"rc_credi_deal"_s);
    m_docs = new TQVTQuery(this);
    m_docs->setObjectName(u"qCrediDealDocs"_s);
    ui->grdCrediDealDocs->SetDataSet(m_docs);
    // Glyphs only, as on the program's other toolbars.
    ui->btnOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    ui->btnPrintDoc->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->btnPreview->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(ui->btnOpen, &QToolButton::clicked, this, &TFrameCrediDealDoc::btnOpenClick);
    connect(ui->btnPrintDoc, &QToolButton::clicked, this, &TFrameCrediDealDoc::btnPrintDocClick);
    connect(ui->btnPreview, &QToolButton::clicked, this, &TFrameCrediDealDoc::btnPreviewClick);
    // A double click takes the same way as the open button, so on a report it gives the preview.
    connect(ui->grdCrediDealDocs, &QAbstractItemView::doubleClicked, this,
            &TFrameCrediDealDoc::btnOpenClick);
}

TFrameCrediDealDoc::~TFrameCrediDealDoc()
{
    // The name is qualified because virtual dispatch in a destructor stops at this class anyway.
    // The widgets and the child query still exist while this body runs.
    TFrameCrediDealDoc::Close();
}

bool TFrameCrediDealDoc::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtCrdDeal;
}

// Fills one select template three times and joins the results. Since the branches share the
// template, they agree in the number and order of columns, which the union requires; a new column
// belongs in the template, not in one branch.
QString TFrameCrediDealDoc::DealDocumentsSql()
{
    // The report types are compared byte by byte, as the file database does: the server's
    // collation would put letters among the digits and change the list.
    const QString binary = CurrentDBKind() == TDBKind::PostgreSQL ? u" collate \"C\""_s : QString();
    // %1 to %3 are the order code, order name and form, %4 is the source that must define the
    // alias d, and %5 takes further joins. The five values are put in by a single arg call, so a
    // percent sign within a value is not taken for a place.
    const QString common =
        u"select d.doc_id, d.doc_num, d.doc_date, d.doc_type, dt.description as doc_type_name, "
        "ds.description as doc_status, %1 as order_code, %2 as order_name, "
        "ks.description as keep_status_desc, %3 as code_form "
        "from doc_doc dd inner join %4 "
        "inner join doc_status ds on ds.doc_status = d.doc_status "
        "inner join doc_types dt on dt.doc_type = d.doc_type "
        "inner join doc_keep_status ks on ks.keep_status = d.keep_status "
        "%5 where dd.relation_type = 'CRDL_DOC' and dd.doc1_id = :deal"_s;
    // Of the transit rows of a document, just the current one joins; without is_current a document
    // would be listed once for each of its rows.
    const QString transit = common.arg(
        u"oc.order_type_id"_s, u"oc.order_name"_s, u"''"_s,
        u"documents d on d.doc_id = dd.doc2_id"_s,
        u"inner join tranzit_docs td on td.doc_id = d.doc_id and td.is_current = 'Y' "
        "inner join order_descriptors od on od.order_desc_id = td.order_desc_id "
        "inner join order_codes oc on oc.order_type_id = od.order_type_id"_s);
    const QString orders = common.arg(
        u"oc.order_type_id"_s, u"oc.order_name"_s, u"''"_s,
        u"documents d on d.doc_id = dd.doc2_id"_s,
        u"inner join orders o on o.doc_id = d.doc_id "
        "inner join order_descriptors od on od.order_desc_id = o.order_desc_id "
        "inner join order_codes oc on oc.order_type_id = od.order_type_id"_s);
    // Reports hang on the linked order, not on the deal: dd.doc2_id is matched with order_doc_id,
    // and d is the report's own document, so doc_id is the report's. Compared byte by byte, '31'
    // and '4' fall in the first range and '5A' in the second, while '41' sorts after '4' and
    // before '5' and is left out. The last arg call applies to the condition alone and fills both
    // of its %1 places.
    const QString reports =
        common.arg(u"r.order_t_id"_s, u"r.order_t_n"_s, u"r.out_form"_s,
                   u"reports r on r.order_doc_id = dd.doc2_id "
                   "inner join documents d on d.doc_id = r.doc_id"_s,
                   QString()) +
        u" and d.doc_type = 'REPORT' and d.keep_status = 'WORK' and (r.order_t_id%1 between "
        "'0' and '4' or r.order_t_id%1 between '5' and '9Z')"_s.arg(binary);
    // No duplicates are removed and no order is set: the sequence of rows is up to the database.
    return transit + u" union all "_s + orders + u" union all "_s + reports;
}

void TFrameCrediDealDoc::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Документы по сделке"_s);
    // The connection is taken when the query has none yet; later calls of Open keep it.
    if (m_docs->ConnectionName().isEmpty() && DU())
        m_docs->SetConnectionName(DU()->Connection());
    m_docs->Close();
    m_docs->SetSQL(DealDocumentsSql());
    m_docs->SetParam(u"deal"_s, docId);
    {
        // The grid makes its columns once the captions are set.
        m_docs->DisableControls();
        // A guard, so that the controls are enabled again even if Open throws. It fires at the end
        // of this block, before PlaceGridColumns needs the columns.
        const auto enable = qScopeGuard([this] { m_docs->EnableControls(); });
        m_docs->Open();
        // Everything is hidden first and three fields are shown again, so a column added to the
        // select stays out of the grid until it is listed below. Hidden doc_id and doc_type still
        // serve the button handlers.
        for (int i = 0; i < m_docs->FieldCount(); ++i)
            m_docs->Field(i)->Visible = false;
        const struct
        {
            const char16_t *Field;
            const char16_t *Caption;
        } columns[] = {{u"order_name", u"Тип документа "},
                       {u"doc_date", u"Дата документа"},
                       {u"doc_num", u"№ документа"}};
        for (const auto &column : columns) {
            TField &field = m_docs->FieldByName(QString::fromUtf16(column.Field));
            field.Visible = true;
            field.DisplayLabel = QString::fromUtf16(column.Caption);
        }
    }
    PlaceGridColumns(*ui->grdCrediDealDocs,
                     {{u"order_name"_s, 360}, {u"doc_date"_s, 160}, {u"doc_num"_s, 140}});
}

void TFrameCrediDealDoc::Close()
{
    TfrmBaseOrderView::Close();
    // The destructor calls Close again after an ordinary one, hence the test.
    if (m_docs->Active())
        m_docs->Close();
}

void TFrameCrediDealDoc::btnOpenClick()
{
    if (!m_docs->Active() || m_docs->IsEmpty())
        return;
    // A report leaves the editor open, so it is previewed before the question about closing is
    // reached.
    if (StrToDocType(m_docs->GetStr(u"doc_type"_s)) == TDocType::dtReport) {
        btnPreviewClick();
        return;
    }
    if (!AskYes(u"Текущий документ будет закрыт. Продолжить?"_s, this))
        return;
    // The id is read while the query is still open; closing the window comes last.
    AfterItOpenDoc().SetDocument(m_docs->GetInt(u"doc_id"_s), false);
    window()->close();
}

void TFrameCrediDealDoc::btnPrintDocClick()
{
    print(false);
}

void TFrameCrediDealDoc::btnPreviewClick()
{
    print(true);
}

void TFrameCrediDealDoc::print(bool preview)
{
    if (!m_docs->Active() || m_docs->IsEmpty())
        return;
    // Remembered before the list is reloaded, so that Locate can return to the same document
    // afterwards.
    const int docId = m_docs->GetInt(u"doc_id"_s);
    RequireDocManager().PrintDocument(docId, preview, true);
    m_docs->RequeryEx();
    m_docs->Locate(u"doc_id"_s, docId, {});
}

} // namespace tarn
