/*
 * Edits one transit participant along with its registration documents, personal accounts and
 * certificates, and holds the small dialogs that serve this editor. InitData connects the document
 * and account lists to the opened directory data and takes a snapshot; SetDataSet binds the
 * participant row and shows its codes and certificates. Choices in the combo boxes and the check
 * box go into the row at once through writeField, while the certificate tree is a working copy
 * that returns to the row as XML in SaveData. SaveData posts the row, and CancelData goes back to
 * the snapshot if something changed. Both use m_data without a null check, so InitData must have
 * succeeded first.
 */
#include "tranzit_contragent_items.h"

#include "ui_edit_dover_param.h"
#include "ui_facial_account_item.h"
#include "ui_tranzit_contragent_item.h"

#include <directories/lists/custom_list.h>
#include <directories/lists/person_reg_docs.h>

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <crypto/certlist/cert_filters.h>
#include <exchange/participants/tranzit_contragent_lookups.h>
#include <exchange/participants/tranzit_contragents_data.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/text/text_utils.h>
#include <foundation/widgets/data/field_binder.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/edits/date_edit.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QTreeWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// SaveCertificates cuts the declaration off before storing, so ShowCertificates puts this one back
// in front of the text it parses.
const QString kCertsDeclaration = u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>"_s;

// Value is the code stored in the row and kept as the combo item's data; Caption is the text the
// user sees for it.
struct TCodeItem
{
    const char16_t *Value;
    const char16_t *Caption;
};
// The order here is the order in the list, not the order of the codes: "0" comes last, at index 3.
// Code and index must therefore be converted through the item data, as showCodes and the activated
// handlers do.
constexpr TCodeItem kNameChecks[] = {
    {u"1", u"Проверять побуквенное совпадение"},
    {u"2", u"Проверять побуквенное совпадение без учета регистра"},
    {u"3", u"Проверять на присутствие текста из справочника как части наименования из "
           u"сообщения без учета регистра"},
    {u"0", u"Не проверять"}};
constexpr TCodeItem kDocChecks[] = {
    {u"1", u"В сообщении должны быть все указанные в справочнике документы и ничего более"},
    {u"2", u"В сообщении как минимум должны быть все указанные в справочнике документы"},
    {u"3", u"В сообщении должен быть хотя бы один документ из указанных в справочнике"},
    {u"0", u"Не проверять"}};
constexpr TCodeItem kSendings[] = {{u"OPN", u"Открытый конверт"},
                                   {u"CLS", u"Закрытый конверт"},
                                   {u"SET", u"Указывается в документе"}};

// Fills a combo from one of the code tables; the array size is deduced, so adding an entry to a
// table needs no change here.
template <size_t N> void fillCodes(QComboBox &combo, const TCodeItem (&items)[N])
{
    for (const TCodeItem &item : items)
        combo.addItem(QString::fromUtf16(item.Caption), QString::fromUtf16(item.Value));
    // Adding items to an empty combo box selects the first of them. Clearing the selection keeps a
    // row without a code from looking as if it had the first one.
    combo.setCurrentIndex(-1);
}

// An open edit counts as an unsaved change in SaveData and CancelData, even when the other change
// flags are clear.
bool isEditing(const TDataSet &row)
{
    return row.State() == TDataSetState::Edit || row.State() == TDataSetState::Insert;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Powers of attorney

TfrmEditDoverParam::TfrmEditDoverParam(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmEditDoverParam>())
{
    ui->setupUi(this);
    // accept and reject both end in done, which is where the fields are checked; connecting the
    // buttons elsewhere would bypass FormCloseQuery.
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the generated Ui class is complete: the header has just its forward
// declaration, and unique_ptr cannot delete an incomplete type.
TfrmEditDoverParam::~TfrmEditDoverParam() = default;

QLineEdit *TfrmEditDoverParam::edNumber() const { return ui->edNumber; }
TqvtDateEdit *TfrmEditDoverParam::edIssueDate() const { return ui->edIssueDate; }
TqvtDateEdit *TfrmEditDoverParam::edEndDate() const { return ui->edEndDate; }

void TfrmEditDoverParam::SetParams(const TDoverParams &params)
{
    ui->edNumber->setText(params.Number);
    ui->edIssueDate->SetDate(params.IssueDate);
    ui->edEndDate->SetDate(params.EndDate);
}

TDoverParams TfrmEditDoverParam::Params() const
{
    // The number is trimmed, so one made of blanks counts as not given in FormCloseQuery.
    return {ui->edNumber->text().trimmed(), ui->edIssueDate->Date(), ui->edEndDate->Date()};
}

// Works on the same values Params hands to the caller. With number "15" and no dates the first
// check passes and the second asks about the missing end date; with an end date alone both pass
// without a question; with nothing filled in the warning appears and the focus goes to the number.
bool TfrmEditDoverParam::FormCloseQuery()
{
    const TDoverParams params = Params();
    if (params.Number.isEmpty() && !params.IssueDate.isValid() && !params.EndDate.isValid()) {
        ShowWarning(u"Хотя бы одно из полей «Номер доверенности», «Дата выдачи доверенности», "
                    "\r«Дата окончания срока действия доверенности» должно быть заполнено!"_s,
                    this);
        ui->edNumber->setFocus();
        return false;
    }
    // The question is whether to correct the input, so "yes" returns false and keeps the dialog
    // open, while "no" accepts the missing date.
    if (!params.EndDate.isValid() &&
        AskYes(u"Не введена «Дата окончания срока действия доверенности». \rКонтроль на "
               "окончание действия доверенности будет невозможен! Исправить?"_s,
               this))
        return false;
    return true;
}

// Checks the fields when the dialog is being accepted; a rejected dialog closes whatever the
// fields hold. Returning without calling QDialog::done leaves it open with the input intact.
void TfrmEditDoverParam::done(int result)
{
    if (result == QDialog::Accepted && !FormCloseQuery())
        return;
    QDialog::done(result);
}

bool EditDoverParams(TDoverParams &params, QWidget *parent)
{
    TfrmEditDoverParam dialog(parent);
    dialog.SetParams(params);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Assigned after OK alone, so a cancelled dialog leaves the caller's params as they were.
    params = dialog.Params();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Personal accounts

TfrmFacialAccounts::TfrmFacialAccounts(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmFacialAccounts>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Лицевой счет"_s);
    DataSource().Bind(ui->edAccountCode, u"account_code"_s);
    DataSource().Bind(ui->edReestrCode, u"reestr_code"_s);
    FormCreate();
}

TfrmFacialAccounts::~TfrmFacialAccounts() = default;

bool TfrmFacialAccounts::CheckData()
{
    // The account number is the one required field; the register code may stay empty.
    return CheckRequiredControl(ui->edAccountCode, u"Лицевой счет"_s);
}

// ---------------------------------------------------------------------------------------------
// A transit participant

QString SelectCertificateWithCryptoManager(QWidget *parent)
{
    Q_UNUSED(parent);
    TCryptoManager *crypto = CryptoManager();
    if (!crypto)
        return {};
    // An EAbort during initialisation is treated as no choice and gives an empty string. Other
    // exceptions go on to the caller.
    try {
        crypto->Initialize(true, false);
    } catch (const EAbort &) {
        return {};
    }
    if (!crypto->IsInitialized())
        return {};
    QString keys;
    if (!crypto->SelectOwnKeys(u"Выберите сертификат участника транзита"_s, keys, false, false))
        return {};
    // An answer of nothing but blanks becomes empty, which btnAddCertClick and btnEditClick take
    // as a cancelled selection.
    return keys.trimmed();
}

TfrmDirectoryItemTrztContragents::TfrmDirectoryItemTrztContragents(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemTrztContragents>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Параметры участника транзита"_s);
    // The buttons call these two function objects rather than the dialogs directly, so a
    // replacement assigned after construction takes effect. Both lambdas hold this and must not be
    // called once the form is gone.
    SelectParticipantCertificate = [this] { return SelectCertificateWithCryptoManager(this); };
    EditDover = [this](TDoverParams &params) { return EditDoverParams(params, this); };
    TFieldBinder &source = DataSource();
    source.BindControl(ui->edPersonCode, u"person_code"_s);
    source.Bind(ui->edName, u"name"_s);
    source.Bind(ui->edOGRN, u"ogrn"_s);
    SetupCodeNameLookup(*ui->edPersonCode, u"person_code"_s, u"short_name"_s, u"Депоненты"_s,
                        ui->edPersonShortName);
    // The lookup itself works with person_code and short_name; the third column, name, is there
    // for the codeChanged handler below, which copies it into an unnamed participant.
    ui->edPersonCode->SetSQLText(u"select person_code, short_name, name from persons"_s);
    ui->edPersonCode->SetNameNotFoundStr(u"Код Участника не найден"_s);
    connect(ui->edPersonCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                // A code the user typed or chose names an unnamed participant. The code shown
                // with the row is no change of the user's: the name stored with it stays (the
                // name edit may not show it yet while the row is being shown).
                if (circumstances != TChangeCircumstances::ccDueToFastFind ||
                    !ui->edPersonCode->ChangedByUser() || !ui->edPersonCode->Found())
                    return;
                const TDataSet *row = DataSource().DataSet();
                if (!row || !row->FieldByName(u"name"_s).AsString().trimmed().isEmpty())
                    return;
                const TField *name =
                    ui->edPersonCode->GetLookupDataSet().FindField(u"name"_s);
                if (name)
                    writeField(u"name"_s, name->Value());
            });

    fillCodes(*ui->cbCheckTypeName, kNameChecks);
    fillCodes(*ui->cbCheckTypeDoc, kDocChecks);
    fillCodes(*ui->cbEncryptedType, kSendings);
    // activated reports the user's choices but not setCurrentIndex, so showCodes can set the
    // combos without writing to the row. With currentIndexChanged, merely showing a row would
    // start an edit.
    for (const auto &[combo, field] :
         {std::pair{ui->cbCheckTypeName, u"check_type_name"_s},
          std::pair{ui->cbCheckTypeDoc, u"check_type_doc"_s},
          std::pair{ui->cbEncryptedType, u"encrypted_type"_s}})
        connect(combo, &QComboBox::activated, this,
                [this, box = combo, name = field](int index) {
                    writeField(name, box->itemData(index));
                });
    // clicked is used for the same reason: setChecked in showCodes does not emit it.
    connect(ui->cbExcludeGroupSend, &QCheckBox::clicked, this, [this](bool checked) {
        writeField(u"exclude_group_send"_s, checked ? u"Y"_s : u"N"_s);
    });

    ui->tvCerts->header()->setStretchLastSection(true);
    ui->tvCerts->setColumnWidth(0, 260);
    ui->tvCerts->setColumnWidth(1, 180);
    connect(ui->btnAddCert, &QPushButton::clicked, this,
            &TfrmDirectoryItemTrztContragents::btnAddCertClick);
    connect(ui->btnAddDover, &QPushButton::clicked, this,
            &TfrmDirectoryItemTrztContragents::btnAddDoverClick);
    connect(ui->btnEdit, &QPushButton::clicked, this,
            &TfrmDirectoryItemTrztContragents::btnEditClick);
    connect(ui->btnDelete, &QPushButton::clicked, this,
            &TfrmDirectoryItemTrztContragents::btnDeleteClick);
    // Double-clicking runs the same handler as the button. The signal's item and column are
    // dropped, and the handler works on the tree's current item.
    connect(ui->tvCerts, &QTreeWidget::itemDoubleClicked, this,
            &TfrmDirectoryItemTrztContragents::btnEditClick);
    FormCreate();
}

// SaveData and CancelData also remove the hook; this covers a form that is destroyed without going
// through either. The row belongs to the directory data and may be posted later without this
// editor.
TfrmDirectoryItemTrztContragents::~TfrmDirectoryItemTrztContragents()
{
    if (TDataSet *row = DataSource().DataSet())
        row->BeforePost = nullptr;
}

QTreeWidget *TfrmDirectoryItemTrztContragents::tvCerts() const { return ui->tvCerts; }
TDBCodeEdit *TfrmDirectoryItemTrztContragents::edPersonCode() const { return ui->edPersonCode; }
QLineEdit *TfrmDirectoryItemTrztContragents::edName() const { return ui->edName; }
QComboBox *TfrmDirectoryItemTrztContragents::cbEncryptedType() const
{
    return ui->cbEncryptedType;
}
QCheckBox *TfrmDirectoryItemTrztContragents::cbExcludeGroupSend() const
{
    return ui->cbExcludeGroupSend;
}
TfrmPersonRegDocs *TfrmDirectoryItemTrztContragents::frmPersonRegDocs() const
{
    return ui->frmPersonRegDocs;
}
TfrmCustomList *TfrmDirectoryItemTrztContragents::frmAccounts() const
{
    return ui->frmAccounts;
}

void TfrmDirectoryItemTrztContragents::InitData()
{
    TfrmDirectoryItemBase::InitData();
    m_data = OpenTranzitContragents();
    // Stops here with a clear error because the lines below, SaveData and CancelData all
    // dereference m_data.
    if (!m_data)
        throw Exception(u"TfrmDirectoryItemTrztContragents.InitData: справочник участников "
                        "транзита не открыт"_s);
    KeyFields.clear(); // the code is checked by CheckBeforeSave alone
    TfrmPersonRegDocs &docs = *ui->frmPersonRegDocs;
    // The document and account lists take their index list and rows from the same m_data, so the
    // snapshot taken at the end covers what both of them edit.
    docs.SetIndexList(&m_data->IndexList());
    docs.SetPersonType(u"DC"_s);
    docs.SetMode(0);
    docs.SetDataSet(&m_data->RegDocs());
    docs.SetPersonKind(u"LEGL"_s);

    TfrmCustomList &accounts = *ui->frmAccounts;
    accounts.SetCaption(u"Лицевые счета контрагента"_s);
    accounts.SetHeaderRowCount(1);
    accounts.AddColumn(u"account_code"_s, u"Номер лицевого счета"_s, 50);
    accounts.AddColumn(u"reestr_code"_s, u"Код реестра"_s, 50);
    accounts.SetMinCount(0);
    accounts.SetIndexList(&m_data->IndexList());
    accounts.SetItemClass(TItemClass::Of<TfrmFacialAccounts>());
    accounts.SetDataSet(&m_data->Accounts());
    accounts.SetKeyFieldName(u"account_id"_s);
    // CancelData returns to this state, so it has to be taken before the user can change
    // something.
    m_data->TakeSnapshot();
}

// The single way this form's own code writes to the participant row. It opens the row for editing
// if needed and then refreshes the bound controls. The row stays in the editing state until
// SaveData posts it or CancelData cancels it.
void TfrmDirectoryItemTrztContragents::writeField(const QString &fieldName, const QVariant &value)
{
    TDataSet *row = DataSource().DataSet();
    // In check mode, in a read-only form, without a row, or when the row cannot be put into the
    // editing state, the value is dropped without a message. Callers need no checks of their own.
    if (CheckMode() || IsReadOnly() || !row || row->IsEmpty() || !EnsureEditState(*row))
        return;
    row->FieldByName(fieldName).SetValue(value);
    DataSource().Refresh();
}

// Copies the row's codes to the controls that are not bound to fields. Code "2" in check_type_name
// is found at index 1; an empty or unknown code gives -1 from findData and leaves the combo
// without a selection.
void TfrmDirectoryItemTrztContragents::showCodes()
{
    const TDataSet *row = DataSource().DataSet();
    const auto text = [row](const QString &field) {
        const TField *found = row ? row->FindField(field) : nullptr;
        return found ? found->AsString().trimmed() : QString();
    };
    for (const auto &[combo, field] :
         {std::pair{ui->cbCheckTypeName, u"check_type_name"_s},
          std::pair{ui->cbCheckTypeDoc, u"check_type_doc"_s},
          std::pair{ui->cbEncryptedType, u"encrypted_type"_s}})
        combo->setCurrentIndex(combo->findData(text(field)));
    // Anything but "Y", including a missing field, shows as unchecked.
    ui->cbExcludeGroupSend->setChecked(text(u"exclude_group_send"_s) == u"Y"_s);
}

// The base class goes first because writeField, showCodes and ShowCertificates take the row from
// DataSource. In check mode, or without an open, non-empty data set, the defaults, the hook and
// the certificates are skipped.
void TfrmDirectoryItemTrztContragents::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    if (CheckMode() || !dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return;
    // Runs on each post of the row while the editor is attached, so quotes in the name are
    // normalised however the name was entered. The name is written back just when normalising
    // changed it. The lambda captures nothing and does not depend on the form's lifetime.
    dataSet->BeforePost = [](TDataSet &row) {
        TField &name = row.FieldByName(u"name"_s);
        const QString normalized = NormalizeQuotes(name.AsString());
        if (normalized != name.AsString())
            name.SetValue(normalized);
    };
    // A person type other than "LEGL" is replaced, not just an empty one. Such a write opens the
    // row for editing, which SaveData and CancelData then count as a change.
    if (dataSet->FieldByName(u"person_type"_s).AsString() != u"LEGL"_s)
        writeField(u"person_type"_s, u"LEGL"_s);
    if (dataSet->FieldByName(u"exclude_group_send"_s).AsString().isEmpty())
        writeField(u"exclude_group_send"_s, u"N"_s);
    showCodes();
    ShowCertificates();
}

// Columns 0, 1 and 2 hold number, issue date and end date as text. btnEditClick and
// SaveCertificates read them back by these positions, so the order must stay the same in all
// three.
QTreeWidgetItem *TfrmDirectoryItemTrztContragents::addDover(QTreeWidgetItem *cert,
                                                            const TDoverParams &params)
{
    auto *item = new QTreeWidgetItem(
        cert, {params.Number, DoverDateToText(params.IssueDate), DoverDateToText(params.EndDate)});
    cert->setExpanded(true);
    return item;
}

// Rebuilds the tree from the row: a top-level item for a certificate and child items for its
// powers of attorney. Edits in the tree that SaveCertificates has not yet written are lost by
// calling this.
void TfrmDirectoryItemTrztContragents::ShowCertificates()
{
    ui->tvCerts->clear();
    const TDataSet *row = DataSource().DataSet();
    QString text = row ? row->FieldByName(u"certificates"_s).AsString() : QString();
    // Blank text means no certificates; returning here also keeps the parser from getting an empty
    // document.
    if (text.trimmed().isEmpty())
        return;
    // Text that already carries the declaration is left alone, since a second one would make the
    // XML malformed.
    if (!text.contains(kCertsDeclaration))
        text.prepend(kCertsDeclaration);
    TXMLDocHelper doc;
    doc.LoadFromString(text);
    const QBrush certBrush = palette().brush(QPalette::Button);
    for (TXMLNode cert = doc.GetDocumentElement().FirstChildElement(); cert;
         cert = cert.NextSiblingElement()) {
        if (cert.NodeName() != u"cert"_s)
            continue;
        auto *top =
            new QTreeWidgetItem(ui->tvCerts, {doc.GetNodeValue(cert, u"name"_s, false)});
        for (int column = 0; column < 3; ++column)
            top->setBackground(column, certBrush);
        // The dates are shown as the text stored in the XML; they are parsed later, when
        // btnEditClick opens the dialog.
        for (TXMLNode dover = cert.FirstChildElement(); dover;
             dover = dover.NextSiblingElement())
            if (dover.NodeName() == u"dover"_s)
                new QTreeWidgetItem(top, {doc.GetNodeValue(dover, u"dover_num"_s, false),
                                          doc.GetNodeValue(dover, u"dover_date"_s, false),
                                          doc.GetNodeValue(dover, u"dover_end_date"_s, false)});
    }
    ui->tvCerts->expandAll();
}

// The certs element as text, without the declaration the document is written with.
void TfrmDirectoryItemTrztContragents::SaveCertificates()
{
    QTreeWidget &tree = *ui->tvCerts;
    // An empty tree is stored as null rather than as an empty element. ShowCertificates reads that
    // back as blank text and an empty tree.
    if (tree.topLevelItemCount() == 0) {
        writeField(u"certificates"_s, QVariant());
        return;
    }
    TXMLDocHelper doc;
    doc.NewDocument(u"certs"_s, false, false);
    const TXMLNode root = doc.GetDocumentElement();
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem &item = *tree.topLevelItem(i);
        const TXMLNode cert = doc.AppendElement(root, u"cert"_s);
        // The element names here and below must match those ShowCertificates looks for: name in
        // cert, and dover_num, dover_date and dover_end_date in dover. A renamed element would be
        // written but not shown again.
        doc.AppendElement(cert, u"name"_s).SetText(item.text(0));
        for (int d = 0; d < item.childCount(); ++d) {
            const QTreeWidgetItem &child = *item.child(d);
            const TXMLNode dover = doc.AppendElement(cert, u"dover"_s);
            doc.AppendElement(dover, u"dover_num"_s).SetText(child.text(0));
            doc.AppendElement(dover, u"dover_date"_s).SetText(child.text(1));
            doc.AppendElement(dover, u"dover_end_date"_s).SetText(child.text(2));
        }
    }
    const QString text = FromWin1251(doc.SaveToString());
    // Keeps the text from the opening of the certs element on, which drops the declaration in
    // front of it. writeField does nothing in a read-only form, so the row's certificates stay as
    // they are there.
    writeField(u"certificates"_s, text.mid(text.indexOf(u"<certs"_s)).trimmed());
}

// The certificate tree is not bound to the row, so the data set knows nothing of edits made in it.
// m_modified makes SaveData write the tree back, and the base class's Modified is set along with
// it.
void TfrmDirectoryItemTrztContragents::changed()
{
    m_modified = true;
    Modified = true;
}

void TfrmDirectoryItemTrztContragents::btnAddCertClick()
{
    // The certificate list offers the participant's own certificates while it is open.
    TTARNParamStore *settings = SettingsStore();
    // Empties the setting on each way out, including a cancelled selection and an exception, so
    // the list of this participant does not linger for the next certificate choice. It is set up
    // before the value is written, so no path in between can skip it.
    const auto forget = qScopeGuard([settings] {
        if (settings)
            settings->SetStr(QString::fromUtf16(kCertificatesForShow), QString());
    });
    if (settings) {
        const TDataSet *row = DataSource().DataSet();
        const QString code = row ? row->FieldByName(u"person_code"_s).AsString().trimmed() : QString();
        settings->SetStr(QString::fromUtf16(kCertificatesForShow),
                         GetParticipantValidCertSubjects(code));
    }
    const QString name = SelectParticipantCertificate();
    if (name.isEmpty())
        return;
    auto *top = new QTreeWidgetItem(ui->tvCerts, {name});
    for (int column = 0; column < 3; ++column)
        top->setBackground(column, palette().brush(QPalette::Button));
    // The new certificate becomes the current item, so a power of attorney added next goes under
    // it without further clicks.
    ui->tvCerts->setCurrentItem(top);
    changed();
}

void TfrmDirectoryItemTrztContragents::btnAddDoverClick()
{
    QTreeWidgetItem *focused = ui->tvCerts->currentItem();
    if (!focused)
        return;
    // The tree has two levels. With a power of attorney selected, the new one is added beside it
    // under the same certificate, not below it.
    QTreeWidgetItem *cert = focused->parent() ? focused->parent() : focused;
    TDoverParams params;
    if (!EditDover(params))
        return;
    ui->tvCerts->setCurrentItem(addDover(cert, params));
    ui->tvCerts->expandAll();
    changed();
}

void TfrmDirectoryItemTrztContragents::btnEditClick()
{
    QTreeWidgetItem *focused = ui->tvCerts->currentItem();
    if (!focused)
        return;
    // An item without a parent is a certificate. Choosing again replaces its name and keeps the
    // powers of attorney under it.
    if (!focused->parent()) {
        const QString name = SelectParticipantCertificate();
        if (name.isEmpty())
            return;
        focused->setText(0, name);
        changed();
        return;
    }
    // The dates pass through text on the way in and out, so DoverTextToDate must read what
    // DoverDateToText writes.
    TDoverParams params{focused->text(0), DoverTextToDate(focused->text(1)),
                        DoverTextToDate(focused->text(2))};
    if (!EditDover(params))
        return;
    focused->setText(0, params.Number);
    focused->setText(1, DoverDateToText(params.IssueDate));
    focused->setText(2, DoverDateToText(params.EndDate));
    changed();
}

void TfrmDirectoryItemTrztContragents::btnDeleteClick()
{
    QTreeWidgetItem *focused = ui->tvCerts->currentItem();
    if (!focused || !LogYesNoMsg(u"Вы уверены, что хотите удалить строку?"_s, this))
        return;
    // Deleting a tree item takes it out of the tree and deletes its children too, so removing a
    // certificate also removes its powers of attorney.
    delete focused;
    changed();
}

// The calls stand before "&& result", so the later checks run even after an earlier one has
// failed. With the operands swapped, checking would stop at the first failure.
bool TfrmDirectoryItemTrztContragents::CheckData()
{
    bool result = CheckRequiredControl(ui->cbCheckTypeName, u"Способ сопоставления наименования"_s);
    result = CheckRequiredControl(ui->cbCheckTypeDoc,
                                  u"Варианты проверки информации о документах"_s) &&
             result;
    result = CheckRequiredControl(ui->cbEncryptedType, u"Способ отправки"_s) && result;
    result = ui->frmPersonRegDocs->CheckData() && result;
    return result;
}

void TfrmDirectoryItemTrztContragents::CheckBeforeSave(QString &errorText)
{
    // errorText is left untouched when the code is filled in; text made of blanks counts as empty.
    if (ui->edPersonCode->text().trimmed().isEmpty())
        errorText = u"Поле «Код Участника, присвоенный ЖВТ» должно быть заполнено"_s;
}

void TfrmDirectoryItemTrztContragents::SaveData()
{
    TDataSet *row = DataSource().DataSet();
    // Gathers the sources of change before anything is written: the form, the shared data, both
    // lists and an open edit of the row.
    m_modified = m_modified || TfrmBaseDialog::IsModified() || m_data->IsModified() ||
                 ui->frmPersonRegDocs->Modified() || ui->frmAccounts->Modified() ||
                 (row && isEditing(*row));
    // Must come before Post: the XML goes into the row through writeField, which may itself open
    // the edit that Post then closes.
    if (m_modified)
        SaveCertificates();
    if (row && isEditing(*row))
        row->Post();
    // Removed after Post, because the hook has to run during it to normalise the quotes in the
    // name.
    if (row)
        row->BeforePost = nullptr;
}

void TfrmDirectoryItemTrztContragents::CancelData()
{
    TDataSet *row = DataSource().DataSet();
    // Worked out before Cancel, which ends the editing state that the last condition looks at.
    const bool wasChanged = m_modified || m_data->IsModified() ||
                            ui->frmPersonRegDocs->Modified() || ui->frmAccounts->Modified() ||
                            (row && isEditing(*row));
    if (row && isEditing(*row))
        row->Cancel();
    // Cancel undoes just the open edit of the participant row. The snapshot also brings back
    // documents, accounts and values that were already posted.
    if (wasChanged)
        m_data->RestoreSnapshot();
    if (row)
        row->BeforePost = nullptr;
    m_modified = false;
}

} // namespace tarn
