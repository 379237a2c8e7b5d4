/*
 * Lists the versions of an agreement and the orders made from it, each in a grid with its own
 * query bound to the document. Open settles the order type first, because it names the table that
 * the version SQL reads, then gives the queries a connection and runs them. The buttons act on the
 * current row of the version query, the double click on that of the order query. Closing the page
 * closes both queries, and destroying it also frees the history window.
 */
#include "trzt_agr_history_page.h"

#include "ui_trzt_agr_history_page.h"

#include "trzt_agr_history_form.h"

#include <orders/grid_columns.h>

#include <documents/codes/doc_codes.h>
#include <documents/services/order_services.h>
#include <documents/store/doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <shell/viewers/word_documents.h>
#include <ui/grid/filtered_grid.h>

#include <QApplication>
#include <QPalette>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds pointers only, so the texts must outlive it; the callers pass literals.
struct TColumn
{
    const char16_t *Field;
    const char16_t *Caption;
    int Width;
};

// Only the columns given show, with their captions; what the grid is to place once it has made
// its columns.
QList<TPageGridColumn> showColumns(TQVTQuery &query, std::initializer_list<TColumn> columns)
{
    // The version query selects every column of the agreement table, so all fields are hidden
    // first and just the listed ones are shown again.
    for (int i = 0; i < query.FieldCount(); ++i)
        query.Field(i)->Visible = false;
    QList<TPageGridColumn> placed;
    for (const TColumn &column : columns) {
        TField &field = query.FieldByName(QString::fromUtf16(column.Field));
        field.Visible = true;
        field.DisplayLabel = QString::fromUtf16(column.Caption);
        placed.append({field.FieldName(), column.Width});
    }
    return placed;
}

// An empty list cannot be used: its grid is disabled and greyed.
void greyWhenEmpty(TQVTQuery &query, TFiltereddxDBGrid &grid)
{
    const bool empty = query.IsEmpty();
    grid.setEnabled(!empty);
    // The normal colours come from the application and not from the grid, so an earlier greying is
    // undone when the list is filled again.
    const QPalette normal = QApplication::palette(&grid);
    QPalette palette = normal;
    if (empty) {
        palette.setColor(QPalette::Base, normal.color(QPalette::Button));
        palette.setColor(QPalette::Text, normal.color(QPalette::Disabled, QPalette::WindowText));
    }
    grid.setPalette(palette);
}

} // namespace

TTrzt_Agr_HistoryViewF::TTrzt_Agr_HistoryViewF(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TTrzt_Agr_HistoryViewF>())
{
    ui->setupUi(RzPanel1());
    m_history = new TQVTQuery(this);
    m_history->setObjectName(u"qHistory"_s);
    m_orders = new TQVTQuery(this);
    m_orders->setObjectName(u"qOrders"_s);
    ui->grdHistory->SetDataSet(m_history);
    ui->grdOrders->SetDataSet(m_orders);
    connect(ui->btnParams, &QPushButton::clicked, this, &TTrzt_Agr_HistoryViewF::btnParamsClick);
    connect(ui->btnText, &QPushButton::clicked, this, &TTrzt_Agr_HistoryViewF::btnTextClick);
    connect(ui->grdOrders, &QAbstractItemView::doubleClicked, this,
            &TTrzt_Agr_HistoryViewF::grdOrdersDblClick);
}

TTrzt_Agr_HistoryViewF::~TTrzt_Agr_HistoryViewF()
{
    // Runs while the queries still exist: they are children of the page, and the QObject base
    // deletes them only after this body. The qualified name states that this class's Close is
    // meant, which is what a destructor would call anyway.
    TTrzt_Agr_HistoryViewF::Close();
    FreeTranzitAgreementHistory();
}

bool TTrzt_Agr_HistoryViewF::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

// A version without a stored file of the wanted type gets a null from max, and coalesce puts the
// document's id in its place: document 57 without a TRZT_PRM file shows 57 as str_prm_id. With
// several such files the largest id is taken.
QString TTrzt_Agr_HistoryViewF::VersionsSql(const QString &table)
{
    // The depository's storage id of a version's file of the kind, else the document's id.
    const QString storageId =
        u"coalesce((select max(tf.qvt_storage_doc_id) from tranzit_files_dtl tf inner join "
        "files sf on sf.file_id = tf.file_id where tf.tranzit_doc_id = t.tranzit_doc_id and "
        "sf.file_type = '%1'), cast(t.doc_id as varchar(50)))"_s;
    // The inner join leaves out versions that have no row in the agreement table, while the left
    // join keeps a version without a file and gives it a null file_body. The rows carry
    // tranzit_doc_id and doc_id for the history window and file_id for openVersions.
    return u"select f.file_body, t.doc_id, t.send_time, t.recipient_deliv_time, tdas.*, "_s +
           storageId.arg(u"TRZT_PRM"_s) + u" as str_prm_id, "_s + storageId.arg(u"TRZT_WRD"_s) +
           u" as str_wrd_id from tranzit_docs t inner join "_s + table +
           u" tdas on t.tranzit_doc_id = tdas.tranzit_doc_id left join files f on "
           "tdas.file_id = f.file_id where t.doc_id = :doc_id order by t.tranzit_doc_id"_s;
}

void TTrzt_Agr_HistoryViewF::Open(int docId)
{
    SetDocID(docId);
    SetCaption(u"История договора"_s);
    // The type published in the page parameters comes first; the lookup by document id serves when
    // the parameters are absent or lack it. It must be known before openVersions, which derives
    // the table from it.
    m_orderType = Params() ? Params()->GetStr(u"TranzitType"_s) : QString();
    if (m_orderType.isEmpty())
        m_orderType = GetOrderTypeId(docId);
    // A query that already has a connection keeps it when the page is opened again.
    for (TQVTQuery *query : {m_history, m_orders})
        if (query->ConnectionName().isEmpty() && DU())
            query->SetConnectionName(DU()->Connection());
    openVersions(docId);
    openOrders(docId);
    PrepareChecks();
    ClearModified();
}

void TTrzt_Agr_HistoryViewF::openVersions(int docId)
{
    m_history->Close();
    // The table is a code constant of the kind, the document bound.
    m_history->SetSQL(VersionsSql(GetAgreementTableName(m_orderType)));
    m_history->SetParam(u"doc_id"_s, docId);
    bool withText = false;
    QList<TPageGridColumn> columns;
    {
        // The grid makes its columns once the captions are set.
        m_history->DisableControls();
        // The guard enables the controls again when the block ends, also when Open throws;
        // otherwise the grid would stay detached from its query.
        const auto enable = qScopeGuard([this] { m_history->EnableControls(); });
        m_history->Open();
        // The row the query stands on after opening, the one with the lowest tranzit_doc_id,
        // decides for the whole list whether the agreement text's column and button are shown.
        withText = !m_history->IsEmpty() && !m_history->FieldByName(u"file_id"_s).IsNull();
        if (withText)
            columns = showColumns(*m_history, {{u"send_time", u"Отправлен", 140},
                                               {u"recipient_deliv_time", u"Принят", 140},
                                               {u"str_wrd_id", u"ID файла соглашения", 160},
                                               {u"str_prm_id", u"ID файла договора", 160}});
        else
            columns = showColumns(*m_history, {{u"send_time", u"Отправлен", 140},
                                               {u"recipient_deliv_time", u"Принят", 140},
                                               {u"str_prm_id", u"ID файла договора", 160}});
    }
    // Placed after the block, because the grid has its columns only once the controls are enabled.
    PlaceGridColumns(*ui->grdHistory, columns);
    ui->btnText->setVisible(withText);
    ui->btnParams->setEnabled(!m_history->IsEmpty());
    ui->btnText->setEnabled(!m_history->IsEmpty());
    greyWhenEmpty(*m_history, *ui->grdHistory);
}

void TTrzt_Agr_HistoryViewF::openOrders(int docId)
{
    m_orders->Close();
    // In doc_doc the agreement is doc1_id and the order doc2_id, tied by the relation AGR_ORD. The
    // inner join on doc_status supplies the readable state, so an order whose status has no row
    // there is not listed.
    m_orders->SetSQL(
        u"select d.doc_id, d.doc_num, d.doc_date, d.doc_status, ds.description from doc_doc dd "
        "inner join documents d on dd.doc2_id = d.doc_id inner join doc_status ds on "
        "ds.doc_status = d.doc_status where dd.doc1_id = :doc_id and dd.relation_type = "
        "'AGR_ORD' order by d.doc_id"_s);
    m_orders->SetParam(u"doc_id"_s, docId);
    QList<TPageGridColumn> columns;
    {
        m_orders->DisableControls();
        const auto enable = qScopeGuard([this] { m_orders->EnableControls(); });
        m_orders->Open();
        // doc_id stays hidden but remains in the rows, where the double click reads it.
        columns = showColumns(*m_orders, {{u"doc_num", u"Номер документа", 160},
                                          {u"doc_date", u"Дата регистрации", 140},
                                          {u"description", u"Состояние", 200}});
    }
    PlaceGridColumns(*ui->grdOrders, columns);
    greyWhenEmpty(*m_orders, *ui->grdOrders);
}

void TTrzt_Agr_HistoryViewF::Save() {}

void TTrzt_Agr_HistoryViewF::Close()
{
    TfrmBaseOrderView::Close();
    // Only open queries are closed, so the second call from the destructor finds none left to
    // close.
    for (TQVTQuery *query : {m_history, m_orders})
        if (query && query->Active())
            query->Close();
}

void TTrzt_Agr_HistoryViewF::btnParamsClick()
{
    // The button is disabled for an empty list, but the method is public and can be called before
    // Open, when the query is not active.
    if (!m_history->Active() || m_history->IsEmpty())
        return;
    // The empty title makes the window compose one from send_time and recipient_deliv_time, which
    // the version SQL selects.
    ShowTranzitAgreementHistory(*m_history, m_orderType, QString());
}

void TTrzt_Agr_HistoryViewF::btnTextClick()
{
    if (!m_history->Active() || m_history->IsEmpty())
        return;
    // file_body is the current version's file, joined in by the version SQL through file_id.
    EditWordDocumentField(*m_history, u"file_body"_s, u"AgrText.doc"_s, true, false, false, true);
}

void TTrzt_Agr_HistoryViewF::grdOrdersDblClick()
{
    if (!m_orders->Active() || m_orders->IsEmpty())
        return;
    // The order is noted before EditDone, while its id can still be read: closing this page closes
    // the query that holds it.
    AfterItOpenDoc().SetDocument(m_orders->GetInt(u"doc_id"_s), false);
    // The agreement is saved and its editor closed; the editor then opens the order.
    if (IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get())
        ruler->EditDone(true);
}

} // namespace tarn
