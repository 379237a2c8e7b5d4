/*
 * Creates a document of the files type from a drawn number, the current date and a type the user
 * picks. InitData draws the number and fills the list of types; SaveData writes both rows in one
 * transaction and keeps their ids in members. DeleteCreatedDocument finds the rows again by those
 * ids, and both it and a cancel hand the number back to the counter it was drawn from.
 */
#include "new_file_doc_form.h"

#include "ui_new_file_doc_form.h"

#include <documents/manager/doc_numbers.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kFilesCounter[] = u"FILES_NUM";

TfrmNewFileDoc::TfrmNewFileDoc(QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmNewFileDoc>())
{
    ui->setupUi(pnBody());
    SetOkPermission(u"CREATE"_s);
    setWindowTitle(u"Подготовка прочего документа"_s);
    SetupCodeNameLookup(*ui->ed_ORDER_T_ID, u"order_type_id"_s, u"order_name"_s, u"Файл"_s);
    ui->ed_ORDER_T_ID->SetCaptionCode(u"Тип"_s);
    ui->ed_ORDER_T_ID->SetNameMemo(ui->Memo1);
    ui->ed_ORDER_T_ID->SetNameNotFoundStr(u"Код не найден"_s);
    // The number and the date are the program's: shown, not typed.
    SetComponentState(ui->ed_contr_d_id, true, true, true);
    SetComponentState(ui->ed_createdate, true, false, true);
    SetComponentRequired(ui->ed_ORDER_T_ID, true);
    FormCreate();
}

TfrmNewFileDoc::~TfrmNewFileDoc() = default;

bool TfrmNewFileDoc::Execute()
{
    return exec() == Accepted;
}

void TfrmNewFileDoc::InitData()
{
    TfrmBaseDialog::InitData();
    // Stands for "no document" until a save has been committed.
    m_docId = -1;
    ui->ed_createdate->SetDate(QDate::currentDate());
    ui->ed_contr_d_id->setText(DocCounters().NextValue(QString::fromUtf16(kFilesCounter)));
    ui->ed_ORDER_T_ID->SetSQLText(
        u"select oc.order_type_id, oc.order_name from order_codes oc inner join "
        "order_descriptors od on oc.order_type_id = od.order_type_id where od.isactive = 'Y' "
        "and oc.doc_type = 'FILES' order by oc.order_type_id"_s);
    ui->ed_ORDER_T_ID->SelectFirstRecord();
}

void TfrmNewFileDoc::SaveData()
{
    TTransactionScope transaction;
    // The document's row comes first because its id is needed for the document_file row below.
    const int docId = InsertDocument(TDocType::dtFiles, ui->ed_contr_d_id->text(),
                                     TDocStatus::dsEdit,
                                     QDateTime(ui->ed_createdate->Date(), QTime(0, 0)));
    // Refuses a type that is unknown or was made inactive meanwhile.
    const int orderDescId = GetActiveOrderDescId(ui->ed_ORDER_T_ID->text());
    ExecSQLFmt(u"insert into document_file (doc_id, order_desc_id) values (:doc_id, :desc)"_s,
               {{u"doc_id"_s, docId}, {u"desc"_s, orderDescId}});
    transaction.Commit();
    // The ids are taken over after the commit, so a save that throws leaves NewDocId() as it was.
    m_docId = docId;
    m_orderDescId = orderDescId;
}

void TfrmNewFileDoc::ReturnNumber()
{
    DocCounters().ReturnValue(QString::fromUtf16(kFilesCounter), ui->ed_contr_d_id->text());
}

void TfrmNewFileDoc::DeleteCreatedDocument()
{
    {
        // The document_file row refers to the document by doc_id, so it is removed before the
        // document's own row.
        TTransactionScope transaction;
        ExecSQLFmt(u"delete from document_file where doc_id = :doc_id and order_desc_id = :desc"_s,
                   {{u"doc_id"_s, m_docId}, {u"desc"_s, m_orderDescId}});
        transaction.Commit();
    }
    DeleteDocumentRows(m_docId);
    // Reached only when the deletions did not throw; otherwise the number stays taken, as its
    // document may still exist.
    ReturnNumber();
}

} // namespace tarn
