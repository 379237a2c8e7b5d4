/*
 * Runs the registration form of a transit document: it shows one document's delivery details,
 * number, files and format version, and saves the edits. Open reads the order type first, because
 * the kind derived from it decides whether the file list takes part, how files are accepted and
 * which versions and recipients are offered. Edits stay in the bound table row and the helper
 * objects until Save writes them; SaveCommitted must follow a successful commit to make the saved
 * state the new baseline. The version combo is shared state: opening, adding an owner list and
 * changing the recipient set it, while saving, the modified test and the syntax check read it.
 */
#include "tranzit_file_page.h"

#include "tranzit_delivery.h"
#include "tranzit_doc_number.h"
#include "tranzit_file_list.h"
#include "trzt_file_info_frame.h"
#include "ui_tranzit_file_page.h"

#include <documents/codes/doc_codes.h>
#include <documents/lookups/stored_templates.h>
#include <documents/store/doc_orders.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/order_body_table.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <xml/doc_versions.h>
#include <xml/templates/order_loader.h>
#include <xml/typed/tranzit_params_naming.h>
#include <xml/xml_file_head.h>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Load and SaveList must get the same relation, or files linked by a save would not be found under
// it when the list is loaded again.
static const QString kTrzRelation = u"TRNZT_FILE"_s;

TfrmTranzitFilePage::TfrmTranzitFilePage(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmTranzitFilePage>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"tranzit_docs"_s);
    m_files = new TTranzitFileList(ui->gbFiles);
    m_files->setObjectName(u"FileList"_s);
    ui->layFiles->addWidget(m_files);
    m_qvtInfo = new TTrzt_FileInfo_Frm(ui->pnAnswers);
    m_qvtInfo->setObjectName(u"QvtInfo"_s);
    m_recipientInfo = new TTrzt_FileInfo_Frm(ui->pnAnswers);
    m_recipientInfo->setObjectName(u"RecipientInfo"_s);
    ui->layAnswers->addWidget(m_qvtInfo);
    ui->layAnswers->addWidget(m_recipientInfo);
    SetupDepositorLookup(*ui->ed_RECIPIENT_CODE, ui->ed_RECIPIENT_NAME,
                        u"Возможные получатели (депоненты)"_s);
    SetupDepositorLookup(*ui->ed_ORIGINATOR_CODE, ui->ed_ORIGINATOR_NAME, u"Отправители"_s);
    // The sender query is the same for every order type, so it is set once here; the recipient
    // query depends on the type and is replaced on each Open.
    ui->ed_ORIGINATOR_CODE->SetSQLText(u"select * from q_persons"_s);
    ui->cbClosedEnvelope->setText(u"\"Закрытый конверт\""_s);
    ds->BindControl(ui->ed_RECIPIENT_CODE, u"recipient_code"_s);
    ds->BindControl(ui->ed_ORIGINATOR_CODE, u"originator_code"_s);
    ds->Bind(ui->cbMailType, u"mail_type"_s);
    ds->Bind(ui->edMailAddress, u"mail_address"_s);
    ds->BindControl(ui->edMaxDeliveryTime, u"max_delivery_time"_s);
    ds->Bind(ui->edSubject, u"subject"_s);
    ds->Bind(ui->edComment, u"comment"_s);
    ds->Bind(ui->edDocCode, u"doc_code"_s);
    connect(m_files, &TTranzitFileList::addRequested, this, [this] { askFiles(); });
    // An owner-list document may take a file only while its list is empty, so each change of the
    // rows has to re-evaluate whether adding is allowed.
    connect(m_files, &TTranzitFileList::changed, this, [this] {
        SetModified();
        updateAdd();
    });
    m_delivery =
        new TTranzitDelivery(*this, *tblOrder,
                             {ui->SendToEDO, ui->cbMailType, ui->edMailAddress, ui->cbStoreInQvt,
                              ui->cbClosedEnvelope, ui->edMaxDeliveryTime, ui->cbValidateOnCheck},
                             TEnvelopeRule::TypeThenRecipient);
    connect(ui->ed_RECIPIENT_CODE, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances how) {
                // Not while typing: after the lookup dialog, on leaving, after a refresh.
                if (how != TChangeCircumstances::ccDueToFastFind)
                    RecipientChanged();
            });
    m_docNumber = new TTranzitDocNumber(*this, *ui->ed_contr_d_id, *ui->ed_createdate);
    // The signal also fires when code changes the combo, which is how a version taken from a file
    // or a recipient marks the page modified. Filling the combo in Open fires it too, so Open
    // clears the flag last.
    connect(ui->cbPARTADVersion, &QComboBox::currentTextChanged, this, [this] { SetModified(); });
}

TfrmTranzitFilePage::~TfrmTranzitFilePage() = default;

bool TfrmTranzitFilePage::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

// Any type not named here, including an empty one, counts as structured and works without the file
// list. For example, 4RESTR08 gives the owner-list kind, while 4RESTR01 is structured although
// Open gives both a version combo.
TTranzitPageKind TfrmTranzitFilePage::KindOfType(const QString &orderType)
{
    if (orderType == u"QVT0STND"_s)
        return TTranzitPageKind::tpkFreeFiles;
    if (orderType == u"4RESTR08"_s)
        return TTranzitPageKind::tpkOwnerList;
    return TTranzitPageKind::tpkStructured;
}

// Recognises an owner list from the start of the file alone, without parsing the XML. On success
// version holds the trimmed text of the version element; on every refusal it is empty, because it
// is cleared before the first test and set only after the last.
bool TfrmTranzitFilePage::IsOwnerListFile(const QString &path, QString &version)
{
    version.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Everything tested below has to lie within these 1000 bytes; a version element that ends
    // later makes the file refused.
    const QByteArray head = file.read(1000);
    const qsizetype open = head.indexOf('<');
    const qsizetype close = head.indexOf('>');
    if (open < 0 || close < open)
        return false;
    QByteArray declaration = head.mid(open, close - open + 1);
    // XML allows either quote character, so both are brought to one form before comparing. Letter
    // case is ignored too, but the spacing and the set of attributes must match exactly: a
    // declaration with an added standalone attribute is refused.
    declaration.replace('\'', '"');
    if (QString::fromLatin1(declaration)
            .compare(u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"_s, Qt::CaseInsensitive) !=
        0)
        return false;
    // The character after the name is part of the search, so an element whose longer name merely
    // begins the same way does not match.
    if (!head.contains("<REGISTER_OF_SHAREHOLDERS>") &&
        !head.contains("<REGISTER_OF_SHAREHOLDERS "))
        return false;
    const qsizetype from = head.indexOf("<version>");
    const qsizetype to = head.indexOf("</version>");
    if (from < 0 || to < from)
        return false;
    // The opening tag has 9 characters. With it at 200 and the closing tag at 212, mid(209, 3)
    // yields "1.2". The length cannot be negative, since a closing tag found after the start of
    // the opening one cannot overlap it.
    const QString text = QString::fromLatin1(head.mid(from + 9, to - from - 9)).trimmed();
    if (StrToSchemaVersion(text) == TXMLSchemaVersion::xsvNone)
        return false;
    version = text;
    return true;
}

// Returns an empty string when the list can be named, otherwise the reason, worded to follow the
// file path in the warning of AddFiles. The tests run from missing elements to an empty number to
// an unreadable date, so the user sees the first obstacle only.
QString TfrmTranzitFilePage::OwnerListNamingRefusal(const QString &path)
{
    // The recipient names the document it takes in by the list's own number and date, read as
    // it reads them; a list it cannot name it refuses.
    const std::optional<QString> number = XmlFileElementText(path, {u"header"_s, u"doc_num"_s});
    const std::optional<QString> date = XmlFileElementText(path, {u"header"_s, u"doc_date"_s});
    // An absent element gives no value and stops here; one that is present but blank passes and
    // gets its own message below.
    if (!number || !date)
        return u"в списке владельцев не указаны его номер и дата (header/doc_num, "
               "header/doc_date), без которых получатель не примет документ"_s;
    if (number->trimmed().isEmpty())
        return u"в списке владельцев пуст его номер (header/doc_num), без которого получатель не "
               "примет документ"_s;
    if (!TranzitParamDate(*date).isValid()) {
        // Line breaks and runs of blanks inside the element are collapsed, so the quoted date
        // stays on one line of the message; a date of blanks only becomes empty and selects the
        // other wording.
        const QString written = date->simplified();
        return (written.isEmpty()
                    ? u"в списке владельцев пуста его дата (header/doc_date)"_s
                    : u"дата списка владельцев (header/doc_date) «%1» записана не так, как ее "
                      "читает получатель"_s.arg(written)) +
               u". Получатель примет дату в виде "_s + TranzitParamDateForms();
    }
    return {};
}

void TfrmTranzitFilePage::readType(int docId)
{
    // The page can be opened for another document, so the previous type is dropped first. If the
    // query finds no current row, the type stays empty and the kind becomes structured.
    m_orderType.clear();
    m_orderDescId = 0;
    TQuerySlot slot;
    TQVTQuery &type = slot.Open(
        u"select od.order_type_id, od.order_desc_id, oc.order_name from tranzit_docs o "
        "inner join order_descriptors od on od.order_desc_id = o.order_desc_id "
        "inner join order_codes oc on oc.order_type_id = od.order_type_id "
        "where o.doc_id = :d and o.is_current = 'Y'"_s,
        {{u"d"_s, docId}});
    if (!type.IsEmpty()) {
        m_orderType = type.GetStr(u"order_type_id"_s);
        m_orderDescId = type.GetValue(u"order_desc_id"_s).toInt();
        ui->ed_ORDER_T_ID->setText(m_orderType);
        ui->Memo1->setPlainText(type.GetStr(u"order_name"_s));
    }
    type.Close();
    m_kind = KindOfType(m_orderType);
}

// The order of steps matters: the version row id comes first, as the table key, the file list and
// both answer frames use it; the type and schema must be known before the visibility, recipient
// and version choices; the modified flag is cleared at the end because filling the controls may
// set it.
void TfrmTranzitFilePage::Open(int docId)
{
    m_delivery->SetLoading(true);
    m_tranzitDocId = GetCurrentTranzitDocId(docId);
    tblOrder->SetKeyCondition(u"tranzit_doc_id"_s, m_tranzitDocId);
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Рег.форма"_s);
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    m_docNumber->Open(docId, readOnly);
    readType(docId);
    m_schemaType = GetTranzitDocSchemaType(docId);
    m_delivery->Show(readOnly);
    const bool withFiles = m_kind != TTranzitPageKind::tpkStructured;
    ui->gbFiles->setVisible(withFiles);
    ui->lbNumber->setText(!withFiles && IsAgreementType(m_orderType) ? u"Договор №"_s
                                                                     : u"Исходящий №"_s);
    ui->cbValidateOnCheck->setVisible(withFiles);
    if (withFiles)
        m_files->Load(docId, kTrzRelation, m_tranzitDocId);
    m_files->SetReadOnly(readOnly);
    updateAdd();
    // For registrar types the recipients are the registrars marked as participants plus the person
    // with our own code. That second part of the union supplies empty version columns, so
    // RecipientVersion gives nothing for it, and neither the version switch nor the mismatch
    // warning applies.
    if (IsRegistrarDocType(m_orderType)) {
        ui->ed_RECIPIENT_CODE->SetSQLText(
            u"select person_code, short_name, version, mfun_version from q_registrators "
            "where sedparticipant = 'Y' union select person_code, short_name, '' as version, "
            "'' as mfun_version from q_persons where person_code = "
            "(select own_code from q_own_code)"_s);
        ui->ed_RECIPIENT_CODE->SetCaptionDialog(u"Возможные получатели (Регистраторы)"_s);
    } else {
        ui->ed_RECIPIENT_CODE->SetSQLText(u"select * from q_deponents"_s);
        ui->ed_RECIPIENT_CODE->SetCaptionDialog(u"Возможные получатели (депоненты)"_s);
    }
    ui->ed_RECIPIENT_CODE->RefreshDictionary();
    ui->ed_ORIGINATOR_CODE->RefreshDictionary();
    // The document code matters only for this schema type in a document without files. SyntaxCheck
    // relies on the panel visibility set here to decide whether an empty code is an error.
    const bool rciCode = m_schemaType.compare(u"PARTAD_RCI"_s, Qt::CaseInsensitive) == 0;
    ui->pnDocCode->setVisible(rciCode && !withFiles);
    SetControlLook(ui->edDocCode, rciCode ? TControlLook::Required : TControlLook::Editable);
    m_qvtInfo->Setup(m_tranzitDocId, false);
    m_recipientInfo->Setup(m_tranzitDocId, true);
    // These types carry a format version. 4RESTR08 takes it from its file, the other two are
    // structured and take it from the recipient, as RecipientChanged does.
    m_partadMode = m_orderType == u"4RESTR01"_s || m_orderType == u"4RESTR02"_s ||
                   m_orderType == u"4RESTR08"_s;
    loadVersions();
    m_delivery->SetLoading(false);
    // The envelope default is applied only after loading has ended, and still before
    // ClearModified, so that a default set on opening does not leave the page looking edited.
    m_delivery->ApplyEnvelopeDefault();
    publishParams();
    ClearModified();
}

// Offers the versions of the order type and selects the one stored with the document. Without a
// stored version the default depends on the schema type: FRCI_08_02 for PARTAD_RCI, 1.2 for the
// rest. A version that is not offered leaves the combo without a selection, and Save then does not
// touch the stored version.
void TfrmTranzitFilePage::loadVersions()
{
    ui->pnPartad->setVisible(m_partadMode);
    ui->cbPARTADVersion->clear();
    m_openedVersion.clear();
    if (!m_partadMode)
        return;
    QStringList versions;
    GetOrderTypeSchemaVersions(m_orderType, versions, m_schemaType);
    ui->cbPARTADVersion->addItems(versions);
    const QString versionId = tblOrder->GetStr(u"doc_version_id"_s);
    QString version;
    if (!versionId.isEmpty())
        version = SchemaVersionToStr(GetDocVersionSchemaVersion(versionId.toInt()));
    if (version.isEmpty())
        version = m_schemaType.compare(u"PARTAD_RCI"_s, Qt::CaseInsensitive) == 0
                      ? u"FRCI_08_02"_s
                      : u"1.2"_s;
    ui->cbPARTADVersion->setCurrentIndex(ui->cbPARTADVersion->findText(version));
    // The baseline is what the combo really shows, not the version looked for; otherwise a stored
    // version that is not offered would make an untouched page count as modified.
    m_openedVersion = ui->cbPARTADVersion->currentText();
    // The version follows the owner-list file; it is never chosen by hand here.
    ui->cbPARTADVersion->setEnabled(false);
}

// Hands the document's type, schema, date, number and version row id to the shared parameters. The
// date and number come from the editors, so the number helper must have been opened before this
// runs.
void TfrmTranzitFilePage::publishParams()
{
    TParamStore *params = Params();
    if (!params)
        return;
    params->SetStr(u"TranzitType"_s, m_orderType);
    params->SetStr(u"SchemaType"_s, m_schemaType);
    params->SetBool(u"RubleAgr"_s,
                    m_orderType == u"2SELL4RU"_s || m_orderType == u"2SELL_RU"_s);
    params->SetDate(u"DocDate"_s, ui->ed_createdate->Date());
    params->SetStr(u"DocNum"_s, ui->ed_contr_d_id->text());
    params->SetInt(u"TranzitDocId"_s, m_tranzitDocId);
}

void TfrmTranzitFilePage::Deactivate()
{
    TfrmBaseOrderView::Deactivate();
    if (TParamStore *params = Params()) {
        params->SetStr(u"Initiator"_s, tblOrder->GetStr(u"originator_code"_s));
        params->SetStr(u"Receiver"_s, tblOrder->GetStr(u"recipient_code"_s));
        // Other types leave this parameter as it is in the store, since their combo is empty.
        if (m_partadMode)
            params->SetStr(u"PARTADVersion"_s, ui->cbPARTADVersion->currentText());
    }
}

void TfrmTranzitFilePage::EnvelopeClicked()
{
    m_delivery->EnvelopeClicked();
}

void TfrmTranzitFilePage::RecipientChanged()
{
    m_delivery->ApplyEnvelopeDefault();
    // A structured document is written in the version its recipient reads; an owner list's
    // version is its file's, and the check warns when the recipient reads another.
    if (!m_partadMode || m_kind != TTranzitPageKind::tpkStructured || !IsEditable())
        return;
    const int index = ui->cbPARTADVersion->findText(RecipientVersion());
    // The combo is disabled for the user, but setting it from code still works. A recipient whose
    // version is unknown or not offered gives no index, and the current version stays.
    if (index >= 0)
        ui->cbPARTADVersion->setCurrentIndex(index);
}

// Empty means unknown: the code is not in the lookup, the lookup does not open, or its query has
// no such column. Callers must treat that as no answer, not as a version that differs.
QString TfrmTranzitFilePage::RecipientVersion()
{
    if (!ui->ed_RECIPIENT_CODE->Found() || !ui->ed_RECIPIENT_CODE->OpenLookup())
        return {};
    const TField *field = ui->ed_RECIPIENT_CODE->GetLookupDataSet().FindField(
        m_schemaType.compare(u"PARTAD_RCI"_s, Qt::CaseInsensitive) == 0 ? u"mfun_version"_s
                                                                         : u"version"_s);
    return field ? field->AsString().trimmed() : QString();
}

bool TfrmTranzitFilePage::DeliveryTimeShownExpired() const
{
    return m_delivery->DeliveryTimeShownExpired();
}

void TfrmTranzitFilePage::DeliveryTimeExit()
{
    m_delivery->DeliveryTimeExit();
}

void TfrmTranzitFilePage::updateAdd()
{
    // An owner-list document carries its one file.
    m_files->SetAddAllowed(m_kind == TTranzitPageKind::tpkFreeFiles ||
                           (m_kind == TTranzitPageKind::tpkOwnerList && m_files->Rows().empty()));
}

// Returns how many files were really added. A refused file is reported and skipped without
// stopping the rest; only a structured document, which takes no files, ends the call with an
// exception.
int TfrmTranzitFilePage::AddFiles(const QStringList &paths)
{
    if (m_kind == TTranzitPageKind::tpkStructured)
        throw Exception(u"Неподходящий тип транзитного документа \"%1\""_s.arg(m_orderType));
    int added = 0;
    for (const QString &path : paths) {
        QString listed = QFileInfo(path).fileName();
        const QString suffix = QFileInfo(listed).suffix();
        // A detached signature travels as a file of its own, under another extension.
        if (suffix.compare(u"SGN"_s, Qt::CaseInsensitive) == 0) {
            // Only the listed name changes; the content is still read from path. For "doc.pdf.sgn"
            // the suffix has 3 of 11 characters, left(8) keeps "doc.pdf." and the result is
            // "doc.pdf.~SGN". This keeps it apart from the ".SGN" that the list writes beside a
            // file stored with a signature.
            const QString renamed = listed.left(listed.size() - suffix.size()) + u"~SGN"_s;
            ShowWarning(u"В файле типа \"%1\" в \"Тивере\" принято сохранять подпись, поэтому\r"
                        "для корректной пересылки файла получателю, тип изменяется на \"%2\"."_s
                            .arg(u'.' + suffix, u".~SGN"_s),
                        m_files);
            listed = renamed;
        }
        if (m_kind == TTranzitPageKind::tpkFreeFiles) {
            if (m_files->AddFile(path, u"TRZT"_s, listed))
                ++added;
            continue;
        }
        QString version;
        // The row test is repeated for each path, because the dialog allows several files: of two
        // valid owner lists the first is added and the second gets this warning without being
        // read.
        if (!m_files->Rows().empty() || !IsOwnerListFile(path, version)) {
            ShowWarning(u"Невозможно добавить файл (%1), отличный от xml файла со списком "
                        "владельцев (%2) одной из поддерживаемых версий (%3)"_s.arg(
                            path, u"REGISTER_OF_SHAREHOLDERS"_s,
                            GetOrderTypeSchemaVersionsText(m_orderType)),
                        m_files);
            continue;
        }
        // A version can be known to the program and still not be offered for this order type; such
        // a file is refused with the same message.
        const int index = ui->cbPARTADVersion->findText(version);
        if (index < 0) {
            ShowWarning(u"Невозможно добавить файл (%1), отличный от xml файла со списком "
                        "владельцев (%2) одной из поддерживаемых версий (%3)"_s.arg(
                            path, u"REGISTER_OF_SHAREHOLDERS"_s,
                            GetOrderTypeSchemaVersionsText(m_orderType)),
                        m_files);
            continue;
        }
        if (const QString refusal = OwnerListNamingRefusal(path); !refusal.isEmpty()) {
            ShowWarning(u"Невозможно добавить файл (%1): %2"_s.arg(path, refusal), m_files);
            continue;
        }
        // The version follows the file only once the file is in the list, so a declined or
        // unreadable file leaves the document's version unchanged.
        if (m_files->AddFile(path, u"TRZT_PRM"_s, listed)) {
            ui->cbPARTADVersion->setCurrentIndex(index);
            ++added;
        }
    }
    return added;
}

// Reached through the list's add request, which updateAdd disallows for structured documents; for
// those AddFiles would throw.
void TfrmTranzitFilePage::askFiles()
{
    QFileDialog dialog(this, u"Добавить файл"_s, QString(),
                       u"Все файлы (*);;Файлы xml (*.xml)"_s);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted)
        AddFiles(dialog.selectedFiles());
}

void TfrmTranzitFilePage::Cancel()
{
    TfrmBaseOrderView::Cancel();
    // Loading again drops the pending additions and deletions, and the add permission has to be
    // worked out afterwards from the restored rows.
    if (m_kind != TTranzitPageKind::tpkStructured)
        m_files->Load(DocID(), kTrzRelation, m_tranzitDocId);
    updateAdd();
}

// Runs inside the caller's transaction, as SaveList requires. Nothing here may treat the changes
// as final: the list keeps its pending state until SaveCommitted, so a rolled back save can be
// repeated.
void TfrmTranzitFilePage::Save()
{
    m_delivery->PrepareSave();
    if (m_partadMode && IsEditable() && !ui->cbPARTADVersion->currentText().isEmpty()) {
        const int versionId = GetDocVersionIdForSchemaVersion(
            m_orderDescId, StrToSchemaVersion(ui->cbPARTADVersion->currentText()));
        // The field is set only when the id differs, so an unchanged version does not make the row
        // edited. A document without a stored version compares as an empty string and therefore
        // gets its id here.
        if (tblOrder->GetStr(u"doc_version_id"_s) != QString::number(versionId))
            tblOrder->FieldByName(u"doc_version_id"_s).SetValue(versionId);
    }
    m_docNumber->Save(DocID());
    if (m_kind != TTranzitPageKind::tpkStructured)
        m_files->SaveList(DocID(), kTrzRelation);
    TfrmBaseOrderView::Save();
}

// Must be called only after the commit. Moving the version baseline earlier would make IsModified
// miss a version change whose save was rolled back.
void TfrmTranzitFilePage::SaveCommitted()
{
    TfrmBaseOrderView::SaveCommitted();
    m_files->SaveCommitted();
    m_docNumber->SaveCommitted();
    m_openedVersion = ui->cbPARTADVersion->currentText();
}

// Documents that carry files need at least one row, whether stored or just added; reason is
// written only on refusal.
bool TfrmTranzitFilePage::CanSave(QString &reason)
{
    if (m_kind == TTranzitPageKind::tpkStructured || !m_files->Rows().empty())
        return true;
    reason = u"Документ должен содержать хотя бы один файл."_s;
    return false;
}

// The number, the files and the version are tracked outside the base class, so each is asked
// separately. The version counts only for types that have one.
bool TfrmTranzitFilePage::IsModified() const
{
    return TfrmBaseOrderView::IsModified() || m_docNumber->Changed() || m_files->IsModified() ||
           (m_partadMode && ui->cbPARTADVersion->currentText() != m_openedVersion);
}

// Adds this page's findings to the checker the base class check has used, so the returned level
// covers both.
quint8 TfrmTranzitFilePage::SyntaxCheck(int docId)
{
    TfrmBaseOrderView::SyntaxCheck(docId);
    TOrderSyntaxChecker &checker = SyntaxChecker();
    if (m_kind == TTranzitPageKind::tpkOwnerList) {
        const QString recipientVersion = RecipientVersion();
        const QString chosen = ui->cbPARTADVersion->currentText();
        // Compared only when both versions are known. The difference is a warning, not an error,
        // because the version of an owner list belongs to its file and cannot be changed to suit
        // the recipient.
        if (!recipientVersion.isEmpty() && !chosen.isEmpty() && recipientVersion != chosen)
            checker.AddError(lvWarning,
                             u"Версия ПАРТАД, указанная в справочнике \"Регистраторы\" для "
                             "получателя (%1) отличается от версии ПАРТАД указанной в документе "
                             "(%2)"_s.arg(recipientVersion, chosen),
                             m_files, PageIndex());
        if (ui->cbValidateOnCheck->isChecked() && m_files->CurrentRow() >= 0 &&
            !chosen.isEmpty()) {
            try {
                // The directory and the extracted file are removed when work goes out of scope,
                // also when an exception is thrown, so validation has to finish inside this block.
                QTemporaryDir work(ProgramTempDir() + u"/trzcheck-XXXXXX"_s);
                const QString file = m_files->ExtractCurrent(work.path());
                const QString doc = work.filePath(u"doc.xml"_s);
                // The listed name depends on the file the user picked; validation works on a fixed
                // name instead.
                QFile::rename(file, doc);
                TDocDescriptorRef ref;
                ref.IsVersion = true;
                ref.Id = GetDocVersionIdForSchemaVersion(m_orderDescId, StrToSchemaVersion(chosen));
                ValidateXMLFileBySchema(doc, ref);
            } catch (const Exception &error) {
                // A failed extraction or validation that throws this exception type becomes an
                // entry in the check results, and the remaining checks still run.
                checker.AddError(lvError, error.Message(), m_files, PageIndex());
            }
        }
    }
    // Visibility is asked relative to the page, so the required code is checked even while the
    // page itself is not on screen, for example behind another tab.
    if (ui->pnDocCode->isVisibleTo(this) && ui->edDocCode->text().trimmed().isEmpty())
        checker.AddError(lvError, RequiredFieldMessage(u"Код документа"_s), ui->edDocCode,
                         PageIndex());
    return checker.HighestLevel();
}

} // namespace tarn
