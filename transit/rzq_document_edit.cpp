/*
 * Edits, deletes and checks the identity document of a party, which is kept in one of two
 * datasets: one for legal entities, one for individuals. The dialog binds both sets of controls
 * and shows the one that isLegal selects. EditPartyDocument prepares the row, runs the dialog and
 * undoes the edit if it is not accepted. CheckPartyDocument builds the same dialog without showing
 * it, just to run CheckData. The datasets belong to the caller and must outlive the dialog.
 */
#include "rzq_document_edit.h"

#include "rzq_db.h"
#include "ui_rzq_document_edit.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/pages/order_page_lookups.h>
#include <ui/checks/check_messages.h>
#include <ui/code_edit/code_edit.h>

#include <QLabel>

#include <array>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Free text is allowed only for certain document types. For the others the field is disabled and,
// if the row is being edited, set to null, so text typed under an earlier type is not kept. A row
// that is merely browsed keeps its value.
void EnableTypedNarrative(QWidget *narrative, TDataSet &dataSet, bool typed)
{
    narrative->setEnabled(typed);
    if (!typed && IsEditingRow(dataSet))
        dataSet.FieldByName(u"narrative"_s).SetValue(QVariant());
}

static void setupDocTypeLookup(TCustomCodeEdit &edit, const QString &dictionary,
                               const QString &caption)
{
    // dictionary is a constant of this file.
    SetupCodeLookup(edit,
                    u"select partad_code, display_value, fixed_name from v_partad_dicts where "
                    "partad_dict_id = '%1' order by display_order"_s.arg(dictionary),
                    u"partad_code"_s, u"display_value"_s, caption);
    edit.setMaxLength(12);
    edit.SetRequired(true);
}

// Both binders are created whatever isLegal is, so both datasets must be valid even though one
// group of controls stays hidden.
TDocumentEditfrm::TDocumentEditfrm(TDataSet &legl, TDataSet &indv, bool isLegal, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TDocumentEditfrm>())
    , m_legl(legl)
    , m_indv(indv)
    , m_isLegal(isLegal)
    , m_leglBinder(new TFieldBinder(&legl, this))
    , m_indvBinder(new TFieldBinder(&indv, this))
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Документ о регистрации / Удостоверяющий документ"_s);
    setupDocTypeLookup(*ui->_legl_doc_type, u"LEGL"_s,
                       u"Типы документов о регистрации юридического лица"_s);
    setupDocTypeLookup(*ui->_indv_doc_type, u"INDV"_s,
                       u"Типы документов, удостоверяющих личность физического лица"_s);
    for (QLineEdit *edit : {ui->edDocNumberLegl, ui->edOrgLegl, ui->edDocNumberIndv,
                            ui->edOrgIndv})
        SetControlLook(edit, TControlLook::Required);
    ui->edDocDateLegl->SetRequired(true);
    ui->edDocDateIndv->SetRequired(true);
    m_leglBinder->BindControl(ui->_legl_doc_type, u"doc_type_code"_s);
    m_leglBinder->Bind(ui->edDocNumberLegl, u"reg_num"_s);
    m_leglBinder->Bind(ui->edDocSerLegl, u"reg_doc_part"_s);
    m_leglBinder->BindControl(ui->edDocDateLegl, u"date_of_incorporation"_s);
    m_leglBinder->Bind(ui->_legl_narrative, u"narrative"_s);
    m_leglBinder->Bind(ui->edOrgLegl, u"reg_org"_s);
    m_indvBinder->BindControl(ui->_indv_doc_type, u"doc_type_code"_s);
    m_indvBinder->Bind(ui->edDocNumberIndv, u"doc_num"_s);
    m_indvBinder->Bind(ui->edDocSerIndv, u"doc_ser"_s);
    m_indvBinder->BindControl(ui->edDocDateIndv, u"doc_date"_s);
    m_indvBinder->Bind(ui->_indv_narrative, u"narrative"_s);
    m_indvBinder->Bind(ui->edOrgIndv, u"org"_s);
    m_indvBinder->Bind(ui->edPlaceIndv, u"place"_s);
    ui->_Legl->setVisible(isLegal);
    ui->_Indv->setVisible(!isLegal);
    connect(ui->_legl_doc_type, &TCustomCodeEdit::codeChanged, this,
            &TDocumentEditfrm::_legl_doc_typeCodeChange);
    connect(ui->_indv_doc_type, &TCustomCodeEdit::codeChanged, this,
            &TDocumentEditfrm::_indv_doc_typeCodeChange);
    // Called once by hand to bring each narrative box into line with the code its row already has.
    _legl_doc_typeCodeChange();
    _indv_doc_typeCodeChange();
    adjustSize();
    FormCreate();
}

TDocumentEditfrm::~TDocumentEditfrm() = default;

// Case and outer blanks are ignored: " othr " enables the narrative just as OTHR does.
void TDocumentEditfrm::_legl_doc_typeCodeChange()
{
    EnableTypedNarrative(ui->_legl_narrative, m_legl,
                    ui->_legl_doc_type->text().trimmed().compare(u"OTHR"_s, Qt::CaseInsensitive) == 0);
}

// Here two codes, 00 and 91, enable the narrative; they are compared as text, so a plain 0 does
// not match.
void TDocumentEditfrm::_indv_doc_typeCodeChange()
{
    const QString code = ui->_indv_doc_type->text().trimmed();
    EnableTypedNarrative(ui->_indv_narrative, m_indv, code == u"00"_s || code == u"91"_s);
}

bool TDocumentEditfrm::CheckData()
{
    (m_isLegal ? m_leglBinder : m_indvBinder)->UpdateRecord();
    // Both lists are named: an initializer list chosen by ?: would outlive the array behind it.
    using TRequired = std::array<std::pair<QWidget *, QLabel *>, 4>;
    // Four fields are required for either kind. Series and narrative are not among them, nor is
    // the place of an individual's document.
    const TRequired legal{{{ui->_legl_doc_type, ui->lbLeglDocType},
                           {ui->edDocNumberLegl, ui->lbDocNumberLegl},
                           {ui->edDocDateLegl, ui->lbDocDateLegl},
                           {ui->edOrgLegl, ui->lbOrgLegl}}};
    const TRequired individual{{{ui->_indv_doc_type, ui->lbIndvDocType},
                                {ui->edDocNumberIndv, ui->lbDocNumberIndv},
                                {ui->edDocDateIndv, ui->lbDocDateIndv},
                                {ui->edOrgIndv, ui->lbOrgIndv}}};
    bool filled = true;
    for (const auto &[control, label] : m_isLegal ? legal : individual)
        filled = CheckRequiredControl(control, label->text()) && filled;
    return filled;
}

// Mode 2 deletes after a confirmation, mode 0 adds a row, and other values edit the current one.
// True means the dataset was changed or the dialog accepted; nothing is posted here after an
// accepted edit, so that is left to the caller.
bool EditPartyDocument(TDataSet &legl, TDataSet &indv, bool isLegal, int mode, QWidget *parent)
{
    TDataSet &documents = isLegal ? legl : indv;
    if (mode == 2) {
        if (!LogYesNoMsg(u"Вы уверены, что хотите удалить строку?"_s, parent))
            return false;
        // A row still being inserted was never posted, so cancelling the insert is enough to
        // remove it.
        if (documents.State() == TDataSetState::Insert)
            documents.Cancel();
        else
            documents.Delete();
        return true;
    }
    // A dataset already in Insert keeps its new row in mode 0, so no second one is appended.
    // Otherwise a row in Browse is switched to editing, and one already being edited goes on as it
    // is.
    if (mode == 0 && documents.State() != TDataSetState::Insert) {
        documents.Append();
    } else if (documents.State() == TDataSetState::Browse) {
        documents.Edit();
    }
    // Taken before the dialog exists, since its constructor may already clear a narrative. Values
    // are kept by field index and restored the same way below.
    QVariantList saved;
    for (int i = 0; i < documents.FieldCount(); ++i)
        saved << documents.Field(i)->Value();
    bool accepted = false;
    try {
        TDocumentEditfrm dialog(legl, indv, isLegal, parent);
        accepted = dialog.exec() == QDialog::Accepted;
    } catch (const std::exception &) {
        // An exception from building or running the dialog is treated like a refusal, so the undo
        // below still takes place.
        accepted = false;
    }
    if (accepted)
        return true;
    // In mode 0 the new row is dropped whole, so there are no old values to put back.
    if (mode == 0) {
        documents.Cancel();
        return false;
    }
    // Restores the values without cancelling, so changes made before this call survive and the row
    // stays in editing.
    for (int i = 0; i < documents.FieldCount(); ++i)
        documents.Field(i)->SetValue(saved.at(i));
    return false;
}

bool CheckPartyDocument(TDataSet &legl, TDataSet &indv, bool isLegal)
{
    // A row being inserted counts as present, even if the dataset reports itself empty.
    const auto empty = [](const TDataSet &d) {
        return d.IsEmpty() && d.State() != TDataSetState::Insert;
    };
    // With no document in either dataset there is nothing to check and the result is true. If just
    // one has a row, the check still looks at the side isLegal selects.
    if (empty(legl) && empty(indv))
        return true;
    TDocumentEditfrm dialog(legl, indv, isLegal);
    return dialog.CheckData();
}

} // namespace tarn
