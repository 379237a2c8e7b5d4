/*
 * Shows the reports that belong to one order in a grid and opens or prints the one double-clicked.
 * Open binds the order's id to a query joining reports with documents, runs it, then labels and
 * lays out the columns. The base page's interface is met with empty answers for saving, checking
 * and modification, as nothing here can be edited. Close may be called repeatedly, and the
 * destructor relies on that.
 */
#include "report_frame.h"

#include "ui_report_frame.h"

#include <orders/grid_columns.h>

#include <documents/manager/doc_manager.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <ui/grid/filtered_grid.h>

#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TReportFrame::TReportFrame(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TReportFrame>())
{
    ui->setupUi(RzPanel1());
    qrGetReportList = new TQVTQuery(this);
    qrGetReportList->setObjectName(u"qrGetReportList"_s);
    // doc_id in the result is the report's own document; the order is matched through
    // order_doc_id.
    qrGetReportList->SetSQL(u"select r.out_form, r.doc_id, \n"
                            "d.doc_date, d.doc_num\n"
                            "from documents d, reports r\n"
                            "where d.doc_id = r.doc_id\n"
                            "and r.order_doc_id = :OrderDocID"_s);
    ui->grdReportList->AllowFilter = false;
    ui->grdReportList->ShowFilterMenu = false;
    ui->grdReportList->SetDataSet(qrGetReportList);
    connect(ui->grdReportList, &QAbstractItemView::doubleClicked, this,
            &TReportFrame::grdReportListDblClick);
}

TReportFrame::~TReportFrame()
{
    // Runs while ui and the child query still exist. The qualified name fixes the call to this
    // class's version.
    TReportFrame::Close();
}

bool TReportFrame::AppliesToDocType(TDocType docKind)
{
    return docKind != TDocType::dtPattern;
}

void TReportFrame::Open(int docId)
{
    SetDocID(docId);
    SetCaption(u"Отчеты"_s);
    // The connection is taken once; later opens keep the name already set.
    if (qrGetReportList->ConnectionName().isEmpty() && DU())
        qrGetReportList->SetConnectionName(DU()->Connection());
    // Closed before the parameter changes, so that a second Open runs the query for the new
    // document.
    qrGetReportList->Close();
    qrGetReportList->SetParam(u"OrderDocID"_s, docId);
    {
        // The grid makes its columns once the captions are set.
        qrGetReportList->DisableControls();
        // The guard enables the controls again even if Open or a field access throws.
        const auto enable = qScopeGuard([this] { qrGetReportList->EnableControls(); });
        qrGetReportList->Open();
        struct TColumn
        {
            const char16_t *Field;
            const char16_t *Caption;
        };
        static constexpr TColumn columns[] = {{u"doc_num", u"Рег. номер"},
                                              {u"doc_date", u"Дата регистрации"},
                                              {u"out_form", u"Форма"}};
        // Fields are set up only after Open, and before the guard lets the grid build its columns.
        // doc_id stays in the data for the double click but gets no column.
        qrGetReportList->FieldByName(u"doc_id"_s).Visible = false;
        for (const TColumn &column : columns)
            qrGetReportList->FieldByName(QString::fromUtf16(column.Field)).DisplayLabel =
                QString::fromUtf16(column.Caption);
    }
    TFiltereddxDBGrid &grid = *ui->grdReportList;
    PlaceGridColumns(grid, {{u"doc_num"_s, 120}, {u"doc_date"_s, 120}, {u"out_form"_s, 100}});

    // An empty list is shown greyed, as a disabled control.
    const bool any = !qrGetReportList->IsEmpty();
    grid.setEnabled(any);
    QPalette palette = grid.palette();
    // Colours come from a fresh default palette, not the grid's current one, so a filled list
    // regains normal colours after an empty one was shown.
    palette.setColor(QPalette::Base,
                     any ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
    palette.setColor(QPalette::Text, any ? QPalette().color(QPalette::Text) : QColor(Qt::gray));
    grid.setPalette(palette);
}

void TReportFrame::Close()
{
    TfrmBaseOrderView::Close();
    if (qrGetReportList->Active())
        qrGetReportList->Close();
}

void TReportFrame::Save() {}

quint8 TReportFrame::SyntaxCheck(int)
{
    return 0;
}

bool TReportFrame::IsModified() const
{
    return false;
}

void TReportFrame::grdReportListDblClick()
{
    // Without rows there is no current report to read an id from.
    if (qrGetReportList->IsEmpty())
        return;
    const int reportId = qrGetReportList->GetInt(u"doc_id"_s);
    IDocManager &manager = RequireDocManager();
    // With no settings store, or with the setting off, the report goes to PrintDocument.
    if (SettingsStore() && SettingsStore()->GetBool(u"OpenReportOnGrid"_s))
        manager.OpenDocument(reportId);
    else
        manager.PrintDocument(reportId, true, false);
}

} // namespace tarn
