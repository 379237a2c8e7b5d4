/*
 * Edits one security in a card whose controls are bound to the fields of a dataset row. A new
 * security starts on a short first page for issuer, registrar and registration number;
 * btnNextClick checks it, fills in the defaults and opens the full page, where an existing
 * security starts at once. The embedded RZQ frame binds to the same row and reports changes of the
 * distribution centre, which set the length limit of the registration number. An issuer typed on
 * the first page is inserted into the database immediately, so its code is remembered in
 * m_addedIssuers and deleted again by CancelUpdates.
 */
#include "security_item.h"

#include "ui_rzq_security_frame.h"
#include "ui_security_item.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/numeric_limit.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The column aliases field_value and display_value are the names that the lookups using this query
// are set up with, so the two must change together. The dictionary id is pasted into the SQL text,
// so pass only constants such as "SCLS".
QString securityDictionarySQL(const QString &dictionary)
{
    return u"select qvt_code as field_value, display_value from v_partad_dicts "
           "where partad_dict_id = '"_s +
           dictionary + u"' order by display_order"_s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The RZQ frame

TRZQSecurityFrame::TRZQSecurityFrame(QWidget *parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::TRZQSecurityFrame>())
{
    ui->setupUi(this);
    MarkAsFrame(this);
    SetupCodeNameLookup(*ui->edDc, u"distribution_center"_s, u"name"_s,
                        u"Центры распространения данных"_s, ui->edDcName);
    ui->edDc->SetSQLText(u"select * from distribution_centers order by distribution_center"_s);
    SetupCodeNameLookup(*ui->edFinancialInstrumentType, u"field_value"_s, u"display_value"_s,
                        u"Типы финансовых инструментов"_s, ui->edFinancialInstrumentTypeName);
    ui->edFinancialInstrumentType->SetSQLText(securityDictionarySQL(u"INST"_s));
    // Sends the frame along with the change, so that the card's UpdateStateRegLength can read the
    // centre's code from it.
    connect(ui->edDc, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) { Q_EMIT OnDcChange(this, circumstances); });
}

TRZQSecurityFrame::~TRZQSecurityFrame() = default;

TDBCodeEdit *TRZQSecurityFrame::edDc() const
{
    return ui->edDc;
}

void TRZQSecurityFrame::Bind(TFieldBinder &source)
{
    source.BindControl(ui->edDc, u"dc"_s);
    source.Bind(ui->edSecurityType, u"security_type"_s);
    source.Bind(ui->edSerialNumber, u"serial_number"_s);
    source.Bind(ui->edProprietarySecurityCode, u"proprietary_security_code"_s);
    source.Bind(ui->edSecurityClassificationCFI, u"security_classification_cfi"_s);
    source.BindControl(ui->edFinancialInstrumentType, u"financial_instrument_type"_s);
    // Three characters hold the centre codes this card itself works with, "SLF" and "QVT".
    ui->edDc->setMaxLength(3);
    ui->edFinancialInstrumentType->setMaxLength(12);
}

// Called by the card after it may have entered a centre itself, so that the lookup list holds it
// before the code is put into the row.
void TRZQSecurityFrame::RefreshDc()
{
    ui->edDc->RefreshDictionary();
}

// ---------------------------------------------------------------------------------------------
// The security card

TfrmDirectoryItemSecurity::TfrmDirectoryItemSecurity(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemSecurity>())
    , m_frame(nullptr)
    , btnNext(new QPushButton(u"Далее >>"_s))
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Ценная бумага"_s);
    btnNext->setObjectName(u"btnNext"_s);
    AddBottomWidget(btnNext, TBottomSide::Right);
    // Created only after setupUi, which makes its parent pnlHide; the frame therefore shows and
    // hides with that panel.
    m_frame = new TRZQSecurityFrame(ui->pnlHide);
    m_frame->setObjectName(u"frmRZQSecurity"_s);
    ui->pnlHide->layout()->addWidget(m_frame);

    TFieldBinder &source = DataSource();
    // The registrar, the issuer and the registration number are each bound twice, to a first-page
    // control and to one on the full page. Both controls work on the same field, so what is
    // entered on the first page needs no copying when the full page opens.
    source.BindControl(ui->edBgnRegCode, u"registrator_code"_s);
    source.Bind(ui->edBgnStateRegNum, u"state_regi"_s);
    source.BindControl(ui->edBgnIssuerCode, u"issuer_code"_s);
    source.Bind(ui->edSecurityC, u"security_c"_s);
    source.Bind(ui->edShortName, u"short_name"_s);
    source.Bind(ui->edStateRegi, u"state_regi"_s);
    source.BindControl(ui->edStateRegDate, u"state_reg_date"_s);
    source.BindControl(ui->edIssueTypeCode, u"issue_type"_s);
    source.BindControl(ui->edIssueCategory, u"issue_category"_s);
    source.Bind(ui->edRegulationNum, u"regulation_num"_s);
    source.BindControl(ui->edIssuerCode, u"issuer_code"_s);
    source.BindControl(ui->edRegCode, u"registrator_code"_s);
    source.BindControl(ui->edSecType07, u"sec_type_07"_s);
    source.Bind(ui->edPifName, u"pif_name"_s);
    source.Bind(ui->edIsinCode, u"isin_code"_s);
    source.Bind(ui->edDccCode, u"dcc_code"_s);
    source.Bind(ui->edRtsCode, u"rts_code"_s);
    source.Bind(ui->edExchangeCode, u"exchange_code"_s);
    source.Bind(ui->edNomValue, u"face_value"_s);
    source.BindControl(ui->edFaceCurrency, u"face_currency"_s);
    m_frame->Bind(source);

    // The first-page and full-page lookups are set up alike; the comparison only picks which name
    // control shows the text found for the code.
    for (TDBCodeEdit *registrar : {ui->edBgnRegCode, ui->edRegCode}) {
        SetupCodeNameLookup(*registrar, u"person_code"_s, u"short_name"_s, u"Регистраторы"_s,
                            registrar == ui->edRegCode ? ui->edRegName : ui->edBgnRegName);
        registrar->SetSQLText(u"select person_code, short_name from q_registrators "
                              "order by person_code"_s);
    }
    for (TDBCodeEdit *issuer : {ui->edBgnIssuerCode, ui->edIssuerCode}) {
        SetupCodeNameLookup(*issuer, u"person_code"_s, u"short_name"_s, u"Эмитенты"_s,
                            issuer == ui->edIssuerCode ? ui->edIssuerName : ui->edBgnIssuerName);
        issuer->SetSQLText(u"select person_code, short_name from q_issuers order by person_code"_s);
    }
    SetupCodeNameLookup(*ui->edSecType07, u"issue_type"_s, u"issue_name"_s,
                        u"Группы ценных бумаг для выплаты доходов"_s, ui->edSecType07Name);
    ui->edSecType07->SetSQLText(u"select issue_type, issue_name from security_type_07 "
                                "where in_use = 'Y' order by issue_type"_s);
    SetupCodeNameLookup(*ui->edIssueTypeCode, u"field_value"_s, u"display_value"_s,
                        u"Виды ценных бумаг"_s, ui->edIssueTypeName);
    ui->edIssueTypeCode->SetSQLText(securityDictionarySQL(u"SCLS"_s));
    SetupCodeNameLookup(*ui->edIssueCategory, u"field_value"_s, u"display_value"_s,
                        u"Категории акций"_s, ui->edIssueCategoryName);
    ui->edIssueCategory->SetSQLText(securityDictionarySQL(u"SCAT"_s));
    SetupCodeNameLookup(*ui->edFaceCurrency, u"currency_code"_s, u"name"_s, u"Валюты"_s,
                        ui->edFaceCurrencyName);
    ui->edFaceCurrency->SetSQLText(u"select currency_code, name from currencies "
                                   "order by currency_code"_s);

    connect(btnNext, &QPushButton::clicked, this, &TfrmDirectoryItemSecurity::btnNextClick);
    connect(ui->btnMore, &QPushButton::clicked, this, &TfrmDirectoryItemSecurity::btnMoreClick);
    // The issuer code and the new issuer's name exclude each other, so a change in either runs the
    // same slot, which looks at both.
    connect(ui->edBgnIssuerCode, &QLineEdit::textChanged, this,
            &TfrmDirectoryItemSecurity::edBgnIssuerChange);
    connect(ui->edNewIssuerName, &QLineEdit::textChanged, this,
            &TfrmDirectoryItemSecurity::edBgnIssuerChange);
    connect(ui->edIssueTypeCode, &TCustomCodeEdit::codeChanged, this,
            &TfrmDirectoryItemSecurity::edIssueTypeCodeChange);
    // textEdited is emitted for the user's typing but not for setText, so a value loaded from the
    // row does not start the digit limiter.
    connect(ui->edNomValue, &QLineEdit::textEdited, this,
            &TfrmDirectoryItemSecurity::edNomValueKeyUp);
    connect(m_frame, &TRZQSecurityFrame::OnDcChange, this,
            &TfrmDirectoryItemSecurity::UpdateStateRegLength);
    // The flags are stored as "Y"/"N"; "Снята с обслуживания" checked is isactive "N".
    connect(ui->cbIsActive, &QCheckBox::clicked, this,
            [this](bool checked) { setValue(u"isactive"_s, checked ? u"N"_s : u"Y"_s); });
    connect(ui->cbQvtDccBridge, &QCheckBox::clicked, this,
            [this](bool checked) { setValue(u"qvt_dcc_bridge"_s, checked ? u"Y"_s : u"N"_s); });

    KeyFields = u"SECURITY_C;DC;STATE_REGI"_s;
    ui->edPifName->setEnabled(false);
    SetControlLook(ui->edPifName, TControlLook::ReadOnly);
    // The button has no Tag yet, which reads as 0, so the card starts with the extra panel hidden.
    ShowMore();
    FormCreate();
}

TfrmDirectoryItemSecurity::~TfrmDirectoryItemSecurity() = default;

// Puts the row into edit state first when needed. Without a dataset, or with one that is closed,
// read-only or refuses editing, the value is dropped silently, so callers need no check of their
// own.
void TfrmDirectoryItemSecurity::setValue(const QString &field, const QVariant &value)
{
    TDataSet *dataSet = DataSource().DataSet();
    // The card changes the row itself only where its dataset takes changes.
    if (!dataSet || !dataSet->Active() || dataSet->ReadOnly() || !EnsureEditState(*dataSet))
        return;
    dataSet->FieldByName(field).SetValue(value);
}

void TfrmDirectoryItemSecurity::showFlags()
{
    const TDataSet *dataSet = DataSource().DataSet();
    const auto flag = [dataSet](const QString &field) {
        const TField *found = dataSet && dataSet->Active() ? dataSet->FindField(field) : nullptr;
        return found ? found->AsString() : QString();
    };
    // setChecked does not emit clicked, so showing the flags does not write them back. A closed
    // dataset or an absent field reads as empty text and leaves both boxes unchecked.
    ui->cbIsActive->setChecked(flag(u"isactive"_s) == u"N"_s);
    ui->cbQvtDccBridge->setChecked(flag(u"qvt_dcc_bridge"_s) == u"Y"_s);
}

void TfrmDirectoryItemSecurity::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    showFlags();
    UpdateStateRegLength(m_frame);
}

// A "QVT" centre limits the registration number to 20 characters; any other centre, an empty one
// or a null frame gives 32.
void TfrmDirectoryItemSecurity::UpdateStateRegLength(TRZQSecurityFrame *frame)
{
    const QString dc = frame ? frame->edDc()->text().trimmed() : QString();
    const int length = dc == u"QVT"_s ? 20 : 32;
    ui->edStateRegi->setMaxLength(length);
}

void TfrmDirectoryItemSecurity::ShowMore()
{
    // The button's Tag holds the state: 1 is expanded, anything else collapsed. This method only
    // applies it, so callers set Tag first, as btnMoreClick and Execute do.
    const bool more = ui->btnMore->property("Tag").toInt() == 1;
    ui->pnlHide->setVisible(more);
    ui->btnMore->setText(more ? u"Меньше <<"_s : u"Больше >>"_s);
    if (!isVisible())
        return;
    adjustSize();
    // A form whose bottom comes near the screen's bottom is centred vertically.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With an available area from 0 to 1039, a frame whose bottom is at 1009 or lower down is
    // moved; at a height of 900 its top goes to (1040 - 900) / 2 = 70. The horizontal position is
    // kept.
    if (screen && frameGeometry().bottom() >= screen->availableGeometry().bottom() - 30)
        move(x(), screen->availableGeometry().top() +
                      (screen->availableGeometry().height() - frameGeometry().height()) / 2);
}

void TfrmDirectoryItemSecurity::btnMoreClick()
{
    ui->btnMore->setProperty("Tag", ui->btnMore->property("Tag").toInt() == 1 ? 0 : 1);
    ShowMore();
}

void TfrmDirectoryItemSecurity::FormShow()
{
    TfrmDirectoryItemBase::FormShow();
    const TDataSet *dataSet = DataSource().DataSet();
    // Sets the locks on category and registration number for the row being opened, without waiting
    // for the user to change the type.
    if (dataSet && dataSet->Active())
        edIssueTypeCodeChange();
    UpdateStateRegLength(m_frame);
}

void TfrmDirectoryItemSecurity::edIssueTypeCodeChange()
{
    const QString type = ui->edIssueTypeCode->text().trimmed();
    const bool shares = type == u"SHAR"_s;
    // The category belongs to shares alone: with any type but "SHAR" it is locked, and a value
    // left from an earlier type is cleared below.
    ui->edIssueCategory->setReadOnly(!shares);
    SetControlLook(ui->edIssueCategory, shares ? TControlLook::Editable : TControlLook::ReadOnly);
    if (!shares) {
        const TDataSet *dataSet = DataSource().DataSet();
        const TField *category =
            dataSet && dataSet->Active() ? dataSet->FindField(u"issue_category"_s) : nullptr;
        // setValue puts the row into edit state, so it is called only when there is a category to
        // clear; otherwise merely opening a bond's card would start an edit.
        if (category && !category->IsNull())
            setValue(u"issue_category"_s, QVariant());
        ui->edIssueCategoryName->clear();
    }
    // A unit trust's number comes with the trust, not from the user.
    const bool unitTrust = type == u"MFUN"_s;
    // CheckData tests this read-only state, so the lock also lifts the demand that the number be
    // filled.
    ui->edStateRegi->setReadOnly(unitTrust);
    SetControlLook(ui->edStateRegi, unitTrust ? TControlLook::ReadOnly : TControlLook::Required);
}

void TfrmDirectoryItemSecurity::edNomValueKeyUp()
{
    // numeric(18, 4): fourteen digits before the point, four after.
    LimitNumericEditDigits(ui->edNomValue, 14, 4);
}

bool TfrmDirectoryItemSecurity::Execute()
{
    const TDataSet *dataSet = DataSource().DataSet();
    // The row's state selects the page, so a new row must already be in insert state when Execute
    // is called. OK stays disabled on the first page, and btnNextClick enables it.
    const bool inserting = dataSet && dataSet->State() == TDataSetState::Insert;
    ui->pnlBegin->setVisible(inserting);
    ui->pnlSecurity->setVisible(!inserting);
    btnNext->setVisible(inserting);
    SetOkEnabled(!inserting);
    if (inserting) {
        ui->edNewIssuerName->clear();
        ui->btnMore->setProperty("Tag", 0);
        ShowMore();
        // Clearing an edit that is already empty emits no textChanged, so the looks of the two
        // issuer controls are set directly.
        edBgnIssuerChange();
    }
    return TfrmDirectoryItemBase::Execute();
}

void TfrmDirectoryItemSecurity::edBgnIssuerChange()
{
    const bool code = !ui->edBgnIssuerCode->text().trimmed().isEmpty();
    const bool name = !ui->edNewIssuerName->text().trimmed().isEmpty();
    ui->edNewIssuerName->setEnabled(!code);
    ui->edBgnIssuerCode->setEnabled(!name);
    // While both are empty, both are marked as required. Once a code is entered, the code becomes
    // plainly editable and the name read-only; entering a name does the reverse.
    const TControlLook look = !code && !name ? TControlLook::Required : TControlLook::Editable;
    SetControlLook(ui->edNewIssuerName, code ? TControlLook::ReadOnly : look);
    SetControlLook(ui->edBgnIssuerCode, name ? TControlLook::ReadOnly : look);
}

QString TfrmDirectoryItemSecurity::newSecurityCode() const
{
    // The codes of the whole directory, also those the dataset's filter hides and those of
    // rows not written yet.
    QSet<QString> taken;
    TQuerySlot slot;
    TQVTQuery &codes = slot.Open(u"select security_c from securities"_s);
    for (codes.First(); !codes.Eof(); codes.Next())
        taken.insert(codes.FieldByName(u"security_c"_s).AsString().trimmed().toUpper());
    codes.Close();
    if (const TDataSet *dataSet = DataSource().DataSet(); dataSet && dataSet->Active()) {
        const int index = dataSet->FieldByName(u"security_c"_s).Index();
        // Rows are read by number and not with First and Next, so the row being entered stays the
        // current one.
        for (int row = 0; row < dataSet->RecordCount(); ++row)
            taken.insert(dataSet->RowValue(row, index).toString().trimmed().toUpper());
    }
    return DrawFreeCode(u"SECR"_s, taken, m_draw);
}

void TfrmDirectoryItemSecurity::btnNextClick()
{
    DataSource().UpdateRecord();
    const QString newIssuer = ui->edNewIssuerName->text().trimmed();
    // The three checks stop at the first empty field and come before any write, so a refused page
    // leaves neither an issuer nor a distribution centre behind.
    if (ui->edBgnIssuerCode->text().trimmed().isEmpty() && newIssuer.isEmpty()) {
        LogWarningMsg(u"Поле \"Эмитент\" должно быть заполнено!"_s, ui->edBgnIssuerCode);
        return;
    }
    if (ui->edBgnRegCode->text().trimmed().isEmpty()) {
        LogWarningMsg(u"Поле \"Регистратор\" должно быть заполнено!"_s, ui->edBgnRegCode);
        return;
    }
    if (ui->edBgnStateRegNum->text().trimmed().isEmpty()) {
        LogWarningMsg(u"Поле \"№ гос.регистрации\" должно быть заполнено!"_s, ui->edBgnStateRegNum);
        return;
    }
    if (!newIssuer.isEmpty()) {
        // This writes to the database at once, not with the card. The code must go into
        // m_addedIssuers, or cancelling the card would leave the issuer behind. An empty code only
        // brings a message, and the card goes on with issuer_code unchanged.
        const QString code = InsertIssuer(newIssuer, m_draw);
        if (code.isEmpty()) {
            LogInfoMsg(u"При добавление нового Эмитента произошла ошибка. Добавьте его в "
                       "справочник вручную."_s);
        } else {
            m_addedIssuers.append(code);
            // Both lookups are reloaded before the code goes into the row, so that their lists
            // already hold the new issuer.
            ui->edBgnIssuerCode->RefreshDictionary();
            ui->edIssuerCode->RefreshDictionary();
            setValue(u"issuer_code"_s, code);
        }
    }
    // The order matters: the centre is made to exist, the lookup list is reloaded, and only then
    // does the row refer to "SLF".
    EnsureOwnDistributionCentre();
    m_frame->RefreshDc();
    setValue(u"dc"_s, u"SLF"_s);
    setValue(u"security_c"_s, newSecurityCode());
    setValue(u"qvt_dcc_bridge"_s, u"N"_s);
    setValue(u"isactive"_s, u"Y"_s);
    // The check boxes are not bound to the row, so the flags just set have to be shown by hand.
    showFlags();
    ui->pnlBegin->hide();
    ui->pnlSecurity->show();
    btnNext->hide();
    SetOkEnabled(true);
    // The fields were set from code, so the length limit and the locks are worked out once more
    // for the page now visible.
    UpdateStateRegLength(m_frame);
    edIssueTypeCodeChange();
}

bool TfrmDirectoryItemSecurity::CheckData()
{
    if (!ui->edStateRegi->isReadOnly())
        CheckRequiredControl(ui->edStateRegi, u"№ гос.регистрации"_s);
    CheckRequiredControl(ui->edIssueTypeCode, u"Вид ценной бумаги"_s);
    // Face value and currency go together: both filled or both empty passes, and one alone is an
    // error placed on the empty control.
    const bool value = !ui->edNomValue->text().trimmed().isEmpty();
    const bool currency = !ui->edFaceCurrency->text().trimmed().isEmpty();
    if (value && !currency)
        SyntaxChecker().AddError(
            lvError, u"Поле «Валюта» должно быть заполнено при заполнении поля «Номинал»"_s,
            ui->edFaceCurrency, -1);
    if (currency && !value)
        SyntaxChecker().AddError(
            lvError, u"Поле «Номинал» должно быть заполнено при заполнении поля «Валюта»"_s,
            ui->edNomValue, -1);
    CheckRequiredControl(m_frame->edDc(), u"Центр распространения данных"_s);
    // Any entry among the checker's results, whatever its level, keeps the data from passing.
    return SyntaxChecker().Results().Count() == 0;
}

bool TfrmDirectoryItemSecurity::IsDataModified() const
{
    // An issuer already inserted counts as a change even when the row itself reports none, because
    // it still has to be kept or removed.
    return TfrmDirectoryItemBase::IsDataModified() || !m_addedIssuers.isEmpty();
}

void TfrmDirectoryItemSecurity::CancelUpdates(TDataSet &dataSet)
{
    // The row's changes are dropped before the issuers it may refer to are deleted. Clearing the
    // list keeps a second cancel from deleting the same codes again.
    TfrmDirectoryItemBase::CancelUpdates(dataSet);
    DeleteIssuers(m_addedIssuers);
    m_addedIssuers.clear();
}

std::unique_ptr<TfrmDirectoryItemBase> MakeSecurityEditor(QWidget *parent)
{
    return std::make_unique<TfrmDirectoryItemSecurity>(parent);
}

} // namespace tarn
