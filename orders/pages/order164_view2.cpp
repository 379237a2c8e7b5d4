/*
 * Implements a payment page whose currency code decides between rouble and currency requisites of
 * the receiver. Both requisite frames are created by the directory services and share the order's
 * table; changing the code makes one writable and the other read-only and records the form in
 * rep_form. Leaving the code edit clears the columns of the kind not chosen. Open loads the record
 * and then runs the change handlers by hand, so that the controls match it. SyntaxCheck adds the
 * page's own checks to the base ones and has the frame in use check its part.
 */
#include "order164_view2.h"

#include "ui_order164_view2.h"

#include "db_radio_group.h"
#include "order164_174_views.h"
#include "order_page_lookups.h"

#include <orders/order_body_table.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/edits/bcd_string_edit.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/numeric_limit.h>
#include <ui/forms/directory_services.h>
#include <ui/forms/frame_base.h>

#include <QLabel>
#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The receiver's currency requisites and its rouble requisites, each cleared when the other
// kind of payment is chosen.
static const char16_t *const kOrder164CurrencyColumns[] = {
    u"ow_acc_n1", u"ow_acc_n2",  u"ow_addr1",   u"ow_addr2",   u"owner_inn", u"owner_iin",
    u"ow_acc",    u"ow_swift",   u"ow_bn_n1",   u"ow_bn_n2",   u"ow_bn_a1",  u"ow_bn_a2",
    u"ow_b_swift", u"ow_b_bic",  u"bank_acc_c", u"md_bn_n1",   u"md_bn_n2",  u"md_bn_a1",
    u"md_bn_a2",  u"md_b_swift", u"md_b_bic"};
static const char16_t *const kOrder164RoubleColumns[] = {
    u"bank_name", u"bank_city", u"bank_bic", u"bank_corr", u"inn", u"pay_name", u"pay_accoun"};
static const char16_t kOrder164BicCaption[] = u"БИК/BIC SWIFT Банка";
// The sender's account typed into the page; its column is wider.
static constexpr int kOrder164FacialAccLength = 20;

// The array is taken by reference so that its length N is deduced: the two column lists differ in
// length and need no separate count.
template <std::size_t N> static QStringList order164Columns(const char16_t *const (&names)[N])
{
    QStringList columns;
    for (const char16_t *name : names)
        columns << QString::fromUtf16(name);
    return columns;
}

// A frame of the directories in host, or the line that stands for it in a build without them.
static TFrameBaseTypeF *order164Frame(QWidget &host,
                                      const std::function<TFrameBaseTypeF *(QWidget *)> &create,
                                      const QString &name)
{
    // Calling an empty std::function throws, hence the test before the call. A factory that
    // returns null ends in the same branch as a missing one, so callers must be ready for a null
    // frame.
    TFrameBaseTypeF *frame = create ? create(&host) : nullptr;
    if (frame) {
        frame->setObjectName(name);
        host.layout()->addWidget(frame);
        return frame;
    }
    auto *missing = new QLabel(u"Реквизиты недоступны в этой сборке программы"_s, &host);
    // The label gets a name of its own, such as frmCurrencyReqMissing, so a search for the frame's
    // name does not find it.
    missing->setObjectName(name + u"Missing"_s);
    host.layout()->addWidget(missing);
    return nullptr;
}

TfrmOrder164View2::TfrmOrder164View2(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder164View2>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order164"_s);
    m_ruble = order164Frame(*ui->gbReceiver, DirectoryServices().CreateRubleRequisitesFrame,
                            u"frmRubleRequisitions"_s);
    m_currency = order164Frame(*ui->gbReceiver,
                               DirectoryServices().CreateCurrencyRequisitesFrame,
                               u"frmCurrencyReq"_s);
    // This order keeps no KPP and no addition of the rouble requisites.
    if (m_ruble) {
        for (const QString &name : {u"edKPP"_s, u"lbKPP"_s, u"edAddition"_s, u"lbAddition"_s,
                                    u"pnAddition"_s}) {
            QWidget *widget = m_ruble->findChild<QWidget *>(name);
            if (!widget)
                continue;
            widget->hide();
            // The labels and the panel are just hidden; a line edit also has its binding replaced
            // by an empty field name, as a hidden edit would otherwise stay tied to a column.
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                m_ruble->ds().Bind(edit, QString());
        }
    }
    ui->rgPeriod->SetItems({{u"Q"_s, u"По запросу"_s}, {u"D"_s, u"Ежедневно"_s}});
    SetupCodeLookup(*ui->ceCurrencyCode,
                    u"select currency_code, name from currencies order by currency_code"_s,
                    u"currency_code"_s, u"name"_s, u"Код валюты"_s, ui->edCurrencyName);
    ui->ceCurrencyCode->SetNameNotFoundStr(u"Код валюты не найден!"_s);
    ds->Bind(ui->edBic, u"bic"_s);
    ds->Bind(ui->DBEdit2, u"facial_acc"_s);
    ds->BindControl(ui->rgPeriod, u"period"_s);
    ds->BindControl(ui->edPayment_su, u"payment_su"_s);
    ui->edPayment_su->SetBounds(kMoneyIntDigits, kMoneyDecimals);
    ds->Bind(ui->edDealNum, u"deal_num"_s);
    ds->BindControl(ui->edDealDate, u"deal_date"_s);
    ds->BindControl(ui->ceCurrencyCode, u"currency_c"_s);
    ui->edPayment_su->installEventFilter(new TNoMinusFilter(this));
    connect(ui->rgPeriod, &TDBRadioGroup::valueChanged, this,
            &TfrmOrder164View2::rgPeriodChange);
    connect(ui->edDealNum, &QLineEdit::textChanged, this, &TfrmOrder164View2::edDealNumChange);
    // The two reactions are split on purpose: form and read-only state follow each change of the
    // code, clearing waits for the exit. While RUB is being retyped the text may pass through RU,
    // which counts as a currency, and the rouble requisites must survive that.
    connect(ui->ceCurrencyCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                ceCurrencyCodeChange();
                if (circumstances == TChangeCircumstances::ccOnExit)
                    ceCurrencyCodeExit();
            });
}

TfrmOrder164View2::~TfrmOrder164View2() = default;

TDBRadioGroup *TfrmOrder164View2::rgPeriod() const { return ui->rgPeriod; }
TDBBCDStringEdit *TfrmOrder164View2::edPayment_su() const { return ui->edPayment_su; }
TDBCodeEdit *TfrmOrder164View2::ceCurrencyCode() const { return ui->ceCurrencyCode; }

// The test is exact and case-sensitive, and it reads the edit, not the field. Any other text, an
// empty one included, counts as a currency payment.
bool TfrmOrder164View2::IsRoublePayment() const
{
    return ui->ceCurrencyCode->text() == u"RUB"_s;
}

void TfrmOrder164View2::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    // After the opened table gave the edit its column's length.
    ui->DBEdit2->setMaxLength(kOrder164FacialAccLength);
    for (TFrameBaseTypeF *frame : {m_ruble, m_currency})
        if (frame)
            frame->SetDataSet(tblOrder);
    SetDefaultValue(u"period"_s, u"Q"_s);
    // The form numbers are those ceCurrencyCodeChange writes to rep_form: "2" for roubles, "1" for
    // a currency.
    MarkRequiredFields(IsRoublePayment() ? u"2"_s : u"1"_s);
    // These three calls bring the required mark, the frames and the amount in line with the loaded
    // record, as loading need not emit a signal for a value that stays the same.
    edDealNumChange();
    ceCurrencyCodeChange();
    rgPeriodChange();
}

void TfrmOrder164View2::rgPeriodChange()
{
    const bool daily = ui->rgPeriod->Value() == u"D"_s;
    ui->edPayment_su->setEnabled(!daily);
    ui->lbPayment_su->setEnabled(!daily);
    // The field is tested before EnsureEditMode, so a daily order that has no amount is not put
    // into edit mode.
    if (daily && !FieldText(u"payment_su"_s).isEmpty() && EnsureEditMode())
        tblOrder->FieldByName(u"payment_su"_s).Clear();
}

void TfrmOrder164View2::edDealNumChange()
{
    // SyntaxCheck applies the same rule to the fields: a deal number without a date is an error.
    SetComponentRequired(ui->edDealDate, !ui->edDealNum->text().isEmpty());
}

void TfrmOrder164View2::ceCurrencyCodeChange()
{
    const bool rouble = IsRoublePayment();
    if (m_ruble)
        m_ruble->SetReadOnly(!rouble);
    if (m_currency)
        m_currency->SetReadOnly(rouble);
    const QString form = rouble ? u"2"_s : u"1"_s;
    // Writes only on a difference, so opening an order whose form already fits does not change it:
    // with USD and "1" stored nothing is written. In a page that is not editable the frames still
    // switch, but the record is left alone.
    if (IsEditable() && FieldText(u"rep_form"_s).compare(form, Qt::CaseInsensitive) != 0)
        tblOrder->FieldByName(u"rep_form"_s).SetAsString(form);
}

void TfrmOrder164View2::ceCurrencyCodeExit()
{
    // Leaving the edit in a page opened for viewing must not clear stored requisites.
    if (!IsEditable())
        return;
    // The kind not chosen is cleared: after RUB the currency columns go, after USD the rouble
    // ones, so an order does not keep both.
    ClearFields(IsRoublePayment() ? order164Columns(kOrder164CurrencyColumns)
                                  : order164Columns(kOrder164RoubleColumns));
}

quint8 TfrmOrder164View2::SyntaxCheck(int docId)
{
    // The base check gives the starting level; the steps below can raise it but do not lower it.
    quint8 result = TfrmBaseOrderView::SyntaxCheck(docId);
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const int page = PageIndex();
    const QString currency = FieldText(u"currency_c"_s);
    const QString bic = FieldText(u"bic"_s);
    const QString account = FieldText(u"facial_acc"_s);
    // Reports an error and raises the result with it. Checks that must leave the result alone call
    // checker.AddError directly.
    const auto error = [&](const QString &text, QWidget *control) {
        checker.AddError(lvError, text, control, page);
        result = lvError;
    };
    if (currency.isEmpty()) {
        error(RequiredFieldMessage(u"Код валюты"_s), ui->ceCurrencyCode);
    } else if (currency.size() != 3) {
        // A code of the wrong length, such as US, is a warning; the maximum in the next statement
        // keeps an error that the base check has already found.
        checker.AddError(lvWarning, FieldLengthMessage(u"Код валюты"_s, 3), ui->ceCurrencyCode,
                         page);
        result = std::max<quint8>(result, lvWarning);
    }
    if (bic.isEmpty())
        error(RequiredFieldMessage(QString::fromUtf16(kOrder164BicCaption)), ui->edBic);
    if (account.isEmpty())
        error(RequiredFieldMessage(u"Лицевой счет"_s), ui->DBEdit2);
    if (!FieldText(u"deal_num"_s).isEmpty() && FieldText(u"deal_date"_s).isEmpty())
        error(u"Поле 'Дата заключения' должно быть обязательным после заполнения '№ сделки'"_s,
              ui->edDealDate);

    // Only the frame's own results are moved to this page: what earlier pages of the run found
    // (the registration form) keeps its page and control.
    const bool rouble = IsRoublePayment();
    // When the frame of the chosen kind could not be created its check is skipped; the page's own
    // checks still run.
    if (TFrameBaseTypeF *frame = rouble ? m_ruble : m_currency) {
        // The count taken before CheckData marks where the frame's results begin. With 3 results
        // before and 5 after, those at 3 and 4 are moved to this page and 0 to 2 stay as they
        // were.
        const int frameFrom = checker.Results().Count();
        frame->CheckData();
        if (checker.Results().Count() > frameFrom) {
            checker.RebindErrors(frameFrom, nullptr, page);
            // One new entry from the frame is enough to make the result an error, whatever the
            // level of that entry.
            result = lvError;
        }
    }

    // The code checks report without changing the result.
    QString errorText;
    // In a rouble payment the bank code is checked as a BIK and the account number together with
    // it; otherwise the same field is checked as a SWIFT code and the account gets no such check.
    if (rouble) {
        if (!CheckBIK(bic, errorText))
            checker.AddError(lvError, errorText, ui->edBic, page);
        if (!CheckAccountNumber(bic, account, int(TAccountKind::Settlement), false, errorText))
            checker.AddError(lvError, errorText, ui->DBEdit2, page);
    } else if (!CheckSWIFT(bic, errorText)) {
        // The message comes with a %s in place of the field's name. replace() changes its string
        // in place, so it works on a copy of errorText.
        checker.AddError(lvError,
                         QString(errorText).replace(u"%s"_s,
                                                    QString::fromUtf16(kOrder164BicCaption)),
                         ui->edBic, page);
    }
    return result;
}

} // namespace tarn
