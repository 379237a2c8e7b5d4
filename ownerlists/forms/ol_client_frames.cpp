/*
 * Shows and checks one shareholder of an owner list in a tabbed dialog: bank requisites and depo
 * account have their own frames here, beside the questionnaire and additional-information frames.
 * The dialog's Bind hands the model's datasets to the frames and then applies the format rules,
 * which depend on the current holder and on the bank frame's chosen requisites. The frames
 * remember their datasets, so data can be detached and attached again without a new Bind. Checking
 * goes through CheckFrame, which ties the errors a frame raises to the tab that holds it.
 */
#include "ol_client_frames.h"

#include "ui_ol_account.h"
#include "ui_ol_bank.h"
#include "ui_ol_client_dialog.h"

#include "ol_anketa.h"
#include "ol_tax_exempt.h"

#include <directories/bank/bank_requisites_frames.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/widgets/checks/order62_format_check.h>
#include <ownerlists/widgets/frames/frame_tolmir_add_info.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/forms/label_column.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabWidget>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing, closed or empty dataset and an absent column all read as '', so the frames can ask
// for a value before anything is bound.
QString rowText(const TDataSet *set, const QString &name)
{
    const TField *field =
        set && set->Active() && !set->IsEmpty() ? set->FindField(name) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

const QString kPaymentField = u"payment_from_nominee"_s;

} // namespace

// ---------------------------------------------------------------------------------------------
// Bank requisites

TfrmOlBank::TfrmOlBank(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , m_ui(std::make_unique<Ui::TfrmOlBank>())
{
    m_ui->setupUi(this);
    ds().Bind(m_ui->edAuthorizationInfo, u"authorization_info"_s);
    // The shareholder's row keeps its payer's rouble requisites under its own names, and no KPP.
    m_ui->frmRuble->SetFields(TRubleRequisiteFields::OwnerListShareholder());
    m_ui->frmRuble->HideKpp();
    // Until Bind names the kind of requisites, the rouble frame is the one on view.
    m_ui->frmCurrency->hide();
    // The authorization row stands above the requisites as one of their rows.
    AlignWithLabelColumn(m_ui->frmRuble->layout(), m_ui->layAuthorization);
}

TfrmOlBank::~TfrmOlBank() = default;

QLineEdit *TfrmOlBank::edAuthorizationInfo() const { return m_ui->edAuthorizationInfo; }
TfrmRubleRequisitions2 *TfrmOlBank::frmRuble() const { return m_ui->frmRuble; }
TfrmCurrencyReq2 *TfrmOlBank::frmCurrency() const { return m_ui->frmCurrency; }

// The one place that picks the active requisites: anything other than Currency means roubles.
// Binding, checking and the dialog's format rules go through it, so they agree on the frame in
// use.
TframeCustomBankRequisition *TfrmOlBank::Requisites() const
{
    if (m_kind == TBankPropType::Currency)
        return m_ui->frmCurrency;
    return m_ui->frmRuble;
}

// Stores the datasets and the kind first, because Requisites() and EnableData() below work from
// them. Visibility is set for both frames on each call, so the same frame can be bound again with
// the other kind.
void TfrmOlBank::Bind(TDataSet *shareholders, TDataSet *requisites, TBankPropType kind)
{
    m_shareholders = shareholders;
    m_requisites = requisites;
    m_kind = kind;
    const bool currency = kind == TBankPropType::Currency;
    m_ui->frmRuble->setVisible(!currency);
    m_ui->frmCurrency->setVisible(currency);
    // The hidden frame keeps no row and no checks.
    TframeCustomBankRequisition *hidden =
        currency ? static_cast<TframeCustomBankRequisition *>(m_ui->frmRuble) : m_ui->frmCurrency;
    hidden->SetDataSet(nullptr);
    hidden->ClearChecks(true);
    Requisites()->ClearChecks(false);
    EnableData();
}

void TfrmOlBank::EnableData()
{
    SetDataSet(m_shareholders);
    // The column is wider than the basis the format admits.
    m_ui->edAuthorizationInfo->setMaxLength(70);
    // Currency requisites live in a dataset of their own, while the rouble ones are columns of the
    // shareholder's row.
    Requisites()->SetDataSet(m_kind == TBankPropType::Currency ? m_requisites : m_shareholders);
}

// Only the controls are detached. The stored pointers and the kind stay, so EnableData() can put
// the same data back; both requisites frames are cleared, whichever is in use.
void TfrmOlBank::DisableData()
{
    SetDataSet(nullptr);
    m_ui->frmRuble->SetDataSet(nullptr);
    m_ui->frmCurrency->SetDataSet(nullptr);
}

bool TfrmOlBank::CheckData()
{
    bool ok = TFrameBaseTypeF::CheckData();
    // The call stands before "ok" on purpose: the other way round, a failed authorization check
    // would short-circuit it and the errors in the requisites would not be listed in the same
    // pass.
    return Requisites()->CheckData() && ok;
}

// ---------------------------------------------------------------------------------------------
// Depo account

TfrmOlAccount::TfrmOlAccount(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , m_ui(std::make_unique<Ui::TfrmOlAccount>())
{
    m_ui->setupUi(this);
    ds().BindControl(m_ui->edAccountType, u"account_type"_s);
    ds().Bind(m_ui->edAccountCode, u"account_code"_s);
    ds().Bind(m_ui->edObjectName, u"object_name"_s);
    ds().Bind(m_ui->edTaxNarrative, u"tax_narrative"_s);
    // The account comes from the owner directory: shown, not edited here.
    m_ui->edAccountType->setReadOnly(true);
    m_ui->edAccountType->SetTableReadOnly(true);
    m_ui->edAccountCode->setReadOnly(true);
    m_ui->edObjectName->setReadOnly(true);
    // QComboBox::activated comes from the user's choice, not from setCurrentIndex, so refreshing
    // the box from the data does not write back to the row.
    connect(m_ui->cbPaymentFromNominee, &QComboBox::activated, this,
            &TfrmOlAccount::paymentChosen);
    SetViewMode(true);
}

TfrmOlAccount::~TfrmOlAccount() = default;

TDBCodeEdit *TfrmOlAccount::edAccountType() const { return m_ui->edAccountType; }
QComboBox *TfrmOlAccount::cbPaymentFromNominee() const { return m_ui->cbPaymentFromNominee; }
QLineEdit *TfrmOlAccount::edPaymentFromNominee() const { return m_ui->edPaymentFromNominee; }
TfrmOlTaxExempt *TfrmOlAccount::frmTaxExempt() const { return m_ui->frmTaxExempt; }

// May be called again with other datasets. The old connections are dropped first, otherwise the
// previous dataset would go on triggering refreshes and a repeated Bind to the same one would
// refresh several times per change.
void TfrmOlAccount::Bind(TDataSet *shareholders, TDataSet *taxExempts)
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_shareholders = shareholders;
    m_taxExempts = taxExempts;
    m_ui->frmTaxExempt->SetViewOnly(true);
    if (shareholders) {
        // The payment field is not bound through the data binder, so the frame itself follows
        // moves to another row, resets and edits of the dataset.
        const auto changed = [this] { ShowPaymentFromNominee(); };
        m_connections.push_back(connect(shareholders, &TDataSet::currentRowChanged, this, changed));
        m_connections.push_back(connect(shareholders, &TDataSet::layoutReset, this, changed));
        m_connections.push_back(connect(shareholders, &TDataSet::fieldChanged, this, changed));
    }
    EnableData();
}

// The payment answer has two controls in one place: a line edit for viewing and a combo box for
// editing. Exactly one of them is left unhidden.
void TfrmOlAccount::SetViewMode(bool viewOnly)
{
    m_ui->edPaymentFromNominee->setVisible(viewOnly);
    m_ui->cbPaymentFromNominee->setVisible(!viewOnly);
    m_ui->cbPaymentFromNominee->setEnabled(!viewOnly);
}

void TfrmOlAccount::SetIndexList(TIndexList *indexList)
{
    m_indexList = indexList;
    m_ui->frmTaxExempt->SetIndexList(indexList);
}

void TfrmOlAccount::ShowPaymentFromNominee()
{
    // The stored "Y" or "N", in either case, becomes "Да" or "Нет"; any other value shows as
    // blank. When the box has no such item findText gives -1, which clears the selection.
    const QString value = rowText(m_shareholders, kPaymentField).toUpper();
    const QString text = value == u"Y"_s ? u"Да"_s : value == u"N"_s ? u"Нет"_s : QString();
    m_ui->edPaymentFromNominee->setText(text);
    const QSignalBlocker quiet(m_ui->cbPaymentFromNominee);
    m_ui->cbPaymentFromNominee->setCurrentIndex(m_ui->cbPaymentFromNominee->findText(text));
}

// The reverse of ShowPaymentFromNominee: "Да" is stored as "Y" and "Нет" as "N". Any other item is
// ignored, so a blank choice does not erase a stored answer, and nothing is written without a row
// or to a read-only dataset.
void TfrmOlAccount::paymentChosen(int index)
{
    TDataSet *set = m_shareholders;
    const QString text = m_ui->cbPaymentFromNominee->itemText(index);
    const QString value = text == u"Да"_s ? u"Y"_s : text == u"Нет"_s ? u"N"_s : QString();
    if (!set || !set->Active() || set->IsEmpty() || value.isEmpty() || IsDataSetReadOnly(set))
        return;
    // A row already being edited or inserted keeps its state; only a browsed one has to be put
    // into editing. Post then ends that state in either case, so it also completes an edit begun
    // elsewhere.
    if (set->State() == TDataSetState::Browse)
        set->Edit();
    set->FieldByName(kPaymentField).SetValue(value);
    set->Post();
}

void TfrmOlAccount::EnableData()
{
    SetDataSet(m_shareholders);
    m_ui->edTaxNarrative->setMaxLength(254);
    m_ui->frmTaxExempt->SetDataSet(m_taxExempts);
    ShowPaymentFromNominee();
}

void TfrmOlAccount::DisableData()
{
    SetDataSet(nullptr);
    m_ui->frmTaxExempt->SetDataSet(nullptr);
}

void TfrmOlAccount::SetupChecks(TDataSet *dataSet)
{
    TFrameBaseTypeF::SetupChecks(dataSet);
    CodeEditUtil().SetupPartadCodeEdit(GetChecks(), *m_ui->edAccountType, u"Тип счета депо"_s,
                                       u"ACCT"_s, u"Типы счетов депо"_s,
                                       m_ui->edAccountTypeName, nullptr);
}

// Takes up only the payment field, whose two controls have no data binding to find them by; items
// for other fields are passed over.
void TfrmOlAccount::AddUnboundCheck(const TCustomCheckItem &item)
{
    if (item.FieldName.compare(kPaymentField, Qt::CaseInsensitive) != 0)
        return;
    // isVisibleTo asks whether the box would show if this frame did, so the answer is right even
    // while the frame sits on a tab that is not open. The check stays with the control picked now,
    // so SetViewMode has to come before the rules are applied.
    QWidget *shown = m_ui->cbPaymentFromNominee->isVisibleTo(this)
                         ? static_cast<QWidget *>(m_ui->cbPaymentFromNominee)
                         : m_ui->edPaymentFromNominee;
    GetChecks().AddControlCheck(shown, kPaymentField, item.Caption, item.Kind, item.Message);
}

bool TfrmOlAccount::CheckData()
{
    // Both results are collected before returning, so the tax exemptions and the account's own
    // fields report their errors in one pass.
    bool ok = m_ui->frmTaxExempt->CheckData();
    ok = TFrameBaseTypeF::CheckData() && ok;
    // Applies only while an order model is open. For an "INDV" holder "01" passes, while "02" and
    // a blank account type are both errors.
    if (OpenOrder62Model() && rowText(m_shareholders, u"account_type"_s) != u"01"_s &&
        rowText(m_shareholders, u"individual_or_entity"_s) == u"INDV"_s) {
        SyntaxChecker().AddError(lvError,
                                 u"У физ.лица тип счета может быть равен только 01 (счет "
                                 "владельца)"_s,
                                 m_ui->edAccountType, -1);
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The client dialog

TfrmO62BaseClientDialog::TfrmO62BaseClientDialog(QWidget *parent)
    : TfrmBaseDialog(parent)
    , m_ui(std::make_unique<Ui::TfrmO62BaseClientDialog>())
    , m_formatCheck(std::make_unique<TXMLOrder62FormatCheck>())
{
    m_ui->setupUi(pnBody());
    setWindowTitle(u"Включение клинета в список"_s);
}

TfrmO62BaseClientDialog::~TfrmO62BaseClientDialog() = default;

QTabWidget *TfrmO62BaseClientDialog::pcMain() const { return m_ui->pcMain; }
TfrmOLAnketa *TfrmO62BaseClientDialog::frmAnketa() const { return m_ui->frmAnketa; }
TFrameTolMirAddInfoF *TfrmO62BaseClientDialog::frmAddInfo() const { return m_ui->frmAddInfo; }
TfrmOlAccount *TfrmO62BaseClientDialog::frmAccount() const { return m_ui->frmAccount; }
TfrmOlBank *TfrmO62BaseClientDialog::frmBank() const { return m_ui->frmBank; }

// With skipFrames the frames keep the data they have, and only the order is replaced and the rules
// applied. A null order binds nothing either.
void TfrmO62BaseClientDialog::Bind(TDBOrder62 *order, bool skipFrames)
{
    m_order = order;
    if (!skipFrames && order) {
        TDataSet *shareholders = &order->GetDataSet(TDBOrder62::dsShareholders);
        m_ui->frmAnketa->Bind(shareholders, &order->GetDataSet(TDBOrder62::dsRegDocs),
                              &order->GetDataSet(TDBOrder62::dsCodes),
                              &order->GetDataSet(TDBOrder62::dsPhones), &order->IndexList());
        m_ui->frmBank->Bind(shareholders, &order->GetDataSet(TDBOrder62::dsBankProps),
                            order->GetBankPropType());
        // The index list reaches the account frame, and through it the tax exemptions, before
        // their datasets are attached.
        m_ui->frmAccount->SetIndexList(&order->IndexList());
        m_ui->frmAccount->Bind(shareholders, &order->GetDataSet(TDBOrder62::dsTaxExempts));
        m_ui->frmAddInfo->SetDataSet(shareholders);
    }
    // Has to follow the binding: the rules take the bank frame's active requisites, which are
    // settled only once its Bind has set the kind.
    ApplyFormatRules();
}

void TfrmO62BaseClientDialog::ApplyFormatRules()
{
    if (m_order) {
        // The notice is the one the model reads its rules from; its checks are kept until the
        // notice changes.
        m_formatCheck->LoadRules(m_order->GetFormatRules().NoticeDocID());
        // The rules are chosen by the holder's kind and tax status in the current row, so moving
        // to a holder of another kind calls for applying them again.
        const TDataSet &holder = m_order->GetDataSet(TDBOrder62::dsShareholders);
        TOrder62CheckFrames frames = m_ui->frmAnketa->CheckFrames();
        frames.ExtraData = m_ui->frmAddInfo;
        frames.Account = m_ui->frmAccount;
        frames.Bank = m_ui->frmBank;
        frames.BankRequisites = m_ui->frmBank->Requisites();
        m_formatCheck->ApplyToFrames(holder.FieldByName(u"individual_or_entity"_s).AsString(),
                                     holder.FieldByName(u"tax_status_code"_s).AsString(), true,
                                     frames);
    }
    // Page 0 is left as it is and the pages after it become read-only: with four tabs that is 1, 2
    // and 3. This is done without an order too.
    QList<QWidget *> later;
    for (int i = 1; i < m_ui->pcMain->count(); ++i)
        later << m_ui->pcMain->widget(i);
    TReadOnlyOptions options;
    options.Recurse = true;
    SetControlsReadOnly(later, true, options);
}

bool TfrmO62BaseClientDialog::CheckFrame(TFrameBaseTypeF *frame)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    // The mark is set before the frame's check so that the errors added after it can be given
    // their page. The scope guard drops it on every way out, after the page has been set.
    checker.RememberErrorIndex();
    const auto forget = qScopeGuard([&checker] { checker.ForgetErrorIndex(); });
    const bool ok = frame->CheckData();
    for (int i = 0; i < m_ui->pcMain->count(); ++i)
        if (m_ui->pcMain->widget(i)->isAncestorOf(frame)) {
            checker.SetRememberedErrorsPage(i);
            break;
        }
    return ok;
}

void TfrmO62BaseClientDialog::ShowPage(int pageIndex)
{
    // A finding's page of -1 means no page, so an index out of range leaves the current tab open.
    if (pageIndex >= 0 && pageIndex < m_ui->pcMain->count())
        m_ui->pcMain->setCurrentIndex(pageIndex);
}

} // namespace tarn
