/*
 * Edits a deal whose values lie in two datasets: the frame's own trade row, bound through ds(),
 * and the settlement columns of the page's header row, bound through m_owner. Setup attaches both
 * and fills the two check boxes, which have no binder and are carried to the header row by
 * mirrorSwitch. Text changes repaint each amount together with its currency. SaveTrade collects
 * pending input for both datasets but posts only the trade row, leaving the header row to the
 * page.
 */
#include "rzq_trade_frame.h"

#include "rzq_db.h"
#include "rzq_identifier_row.h"
#include "ui_rzq_trade_frame.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/pages/order_page_lookups.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/collapsible_header.h>
#include <ui/edits/numeric_limit.h>

#include <QSignalBlocker>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kTradeTable = u"depo_trade_info"_s;

// Both boxes of an amount and its currency are required once either holds something.
static void paintPair(QLineEdit *amount, QLineEdit *currency)
{
    // Spaces alone count as empty. An amount of 100 without a currency marks both boxes, and
    // clearing it turns both back to editable.
    const bool required = !amount->text().trimmed().isEmpty() ||
                          !currency->text().trimmed().isEmpty();
    for (QLineEdit *edit : {amount, currency})
        SetControlLook(edit, required ? TControlLook::Required : TControlLook::Editable);
}

static void setupCurrencyLookup(TCustomCodeEdit &edit)
{
    SetupCodeLookup(edit, u"select * from currencies"_s, u"currency_code"_s, u"name"_s,
                    u"Код валюты"_s);
    edit.setMaxLength(3);
}

TTradeInfoFrame::TTradeInfoFrame(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TTradeInfoFrame>())
    , tbl(std::make_unique<TQVTQuery>())
    , m_owner(new TFieldBinder(nullptr, this))
{
    ui->setupUi(this);
    setObjectName(u"trade_info"_s);
    // Edits are held in the dataset until SaveTrade posts them.
    tbl->SetCachedUpdates(true);
    ui->pnlHideShow->SetCaption(u" Детали сделки "_s);
    ui->pnlHideShow->SetContent(ui->_hide_panel);
    connect(ui->pnlHideShow, &TCollapsibleHeader::Toggled, this, [this] { pnlHideShowClick(); });
    setupCurrencyLookup(*ui->_settlement_amount_ccy_code);
    setupCurrencyLookup(*ui->_deal_price_ccy_code);
    SetupCodeLookup(*ui->_reregistration_dtls, u"select * from depo_reregistration_dtls_code"_s,
                    u"code"_s, u"description"_s, u"Справочник сторон для перерегистрации"_s,
                    ui->_reregistration_name);
    ui->_reregistration_dtls->setMaxLength(4);
    ds().BindControl(ui->settlement_date, u"settlement_date"_s);
    ds().BindControl(ui->trade_date, u"trade_date"_s);
    ds().BindControl(ui->_deal_price_amount, u"deal_price_amount"_s);
    ds().BindControl(ui->_deal_price_ccy_code, u"deal_price_ccy_code"_s);
    ds().Bind(ui->common_reference, u"common_reference"_s);
    // These columns belong to the header row, hence the second binder: ds() is attached to the
    // trade row.
    m_owner->BindControl(ui->_settlement_amount, u"settlement_amount"_s);
    m_owner->BindControl(ui->_settlement_amount_ccy_code, u"settlement_amount_ccy_code"_s);
    m_owner->BindControl(ui->_reregistration_dtls, u"reregistration_dtls"_s);
    // QCheckBox emits clicked for a user's click but not for setChecked, so filling the boxes in
    // Setup writes nothing to the header row.
    connect(ui->_special_delivery, &QCheckBox::clicked, this,
            &TTradeInfoFrame::_special_deliveryClick);
    connect(ui->_settlement_system_method, &QCheckBox::clicked, this,
            &TTradeInfoFrame::_settlement_system_methodClick);
    // Both boxes of a pair share one handler, because a change in either decides how both look.
    // textChanged also covers values loaded from the dataset.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(ui->_deal_price_amount),
                            static_cast<QLineEdit *>(ui->_deal_price_ccy_code)})
        connect(edit, &QLineEdit::textChanged, this, &TTradeInfoFrame::_deal_price_ccy_codeChange);
    for (QLineEdit *edit : {static_cast<QLineEdit *>(ui->_settlement_amount),
                            static_cast<QLineEdit *>(ui->_settlement_amount_ccy_code)})
        connect(edit, &QLineEdit::textChanged, this, &TTradeInfoFrame::_settlement_amountChange);
    // textEdited comes from the user's input and not from setText, so the digit limits are not
    // applied to values being loaded.
    connect(ui->_deal_price_amount, &QLineEdit::textEdited, this,
            &TTradeInfoFrame::_deal_price_amountKeyUp);
    connect(ui->_settlement_amount, &QLineEdit::textEdited, this,
            &TTradeInfoFrame::_settlement_amountKeyUp);
}

TTradeInfoFrame::~TTradeInfoFrame() = default;

void TTradeInfoFrame::SetUpOnPage(const TRZQFramePlace &place, const QVariant &key)
{
    Setup(place.TranzitDocId, key, place.HeightChanged, place.Header, place.ReadOnly);
}

void TTradeInfoFrame::Setup(int tranzitDocId, const QVariant &tradeKey,
                            TRZQHeightChanged heightChanged, TDataSet *headerTable, bool readOnly)
{
    Q_UNUSED(tranzitDocId);
    m_readOnly = readOnly;
    m_heightChanged = std::move(heightChanged);
    m_header = headerTable;
    ui->pnlHideShow->SetOpen(false);
    m_owner->SetDataSet(headerTable);
    OpenRZQTable(*tbl, kTradeTable, tradeKey, readOnly, true);
    // Compared in upper case, so the "Yes" written by mirrorSwitch and a stored "YES" both check
    // the box. Any other text, or no header row, leaves it unchecked.
    const auto isYes = [this](const QString &field) {
        return m_header && m_header->FieldByName(field).AsString().toUpper() == u"YES"_s;
    };
    ui->_settlement_system_method->setChecked(isYes(u"settlement_system_method"_s));
    ui->_special_delivery->setChecked(isYes(u"special_delivery"_s));
    if (!readOnly && tbl->State() == TDataSetState::Browse)
        tbl->Edit();
    SetDataSet(tbl.get());
    // Painted explicitly, because QLineEdit emits no textChanged when the loaded text equals the
    // text already shown, as with a box that stays empty.
    _deal_price_ccy_codeChange();
    _settlement_amountChange();
    // Measured with the block closed and its data loaded, as the height the first toggle is
    // compared with.
    m_heightBefore = sizeHint().height();
}

QVariant TTradeInfoFrame::SaveTrade()
{
    ds().UpdateRecord();
    // Brings the settlement boxes' pending text into the header row; posting that row is left to
    // the page.
    m_owner->UpdateRecord();
    const QVariant key = PostRZQRecord(*tbl, kTradeTable, TRZQKey::Detail);
    FollowStoredRow(*tbl, key);
    return key;
}

// Answers for the trade row alone. Changes to the settlement columns and the two switches sit in
// the header row, which is the page's dataset.
bool TTradeInfoFrame::IsModified() const
{
    ds().UpdateRecord();
    return tbl->Modified();
}

bool TTradeInfoFrame::IsOpen() const
{
    return ui->pnlHideShow->IsOpen();
}

void TTradeInfoFrame::pnlHideShowClick()
{
    ReportHeightChange(this, m_heightBefore, m_heightChanged);
    m_heightBefore = sizeHint().height();
}

void TTradeInfoFrame::ExpandBlock()
{
    TFrameBaseTypeF::ExpandBlock();
    // Clicking toggles, so only a closed block is clicked.
    if (!ui->pnlHideShow->IsOpen())
        ui->pnlHideShow->Click();
}

void TTradeInfoFrame::SetBlockState(quint8 state)
{
    TFrameBaseTypeF::SetBlockState(state);
    // State 2 locks the collapsible header; any other state unlocks it again.
    ui->pnlHideShow->SetBlocked(state == 2);
}

// Carries a check box to its header column as Yes or No, or on a read-only page puts the box back
// to what the column says.
void TTradeInfoFrame::mirrorSwitch(const QString &field, bool checked)
{
    if (!m_header)
        return;
    // Any field other than special_delivery selects the settlement system box, so a third switch
    // would need a case of its own here.
    QCheckBox *box = field == u"special_delivery"_s ? ui->_special_delivery
                                                     : ui->_settlement_system_method;
    // The box has already flipped when clicked arrives, so a read-only page has to restore it from
    // the stored value. The blocker keeps that correction from sending signals.
    if (m_readOnly) {
        const QSignalBlocker blocker(box);
        box->setChecked(m_header->FieldByName(field).AsString().toUpper() == u"YES"_s);
        return;
    }
    // The header row may still be browsing, as the page owns it and Setup does not switch it to
    // editing.
    if (m_header->State() == TDataSetState::Browse)
        m_header->Edit();
    m_header->FieldByName(field).SetValue(checked ? u"Yes"_s : u"No"_s);
}

void TTradeInfoFrame::_special_deliveryClick()
{
    mirrorSwitch(u"special_delivery"_s, ui->_special_delivery->isChecked());
}

void TTradeInfoFrame::_settlement_system_methodClick()
{
    mirrorSwitch(u"settlement_system_method"_s, ui->_settlement_system_method->isChecked());
}

// Serves the deal price amount as well as its currency, in spite of the name.
void TTradeInfoFrame::_deal_price_ccy_codeChange()
{
    paintPair(ui->_deal_price_amount, ui->_deal_price_ccy_code);
}

void TTradeInfoFrame::_settlement_amountChange()
{
    paintPair(ui->_settlement_amount, ui->_settlement_amount_ccy_code);
}

// Runs on every edit by the user, pasting included, not only on keys.
void TTradeInfoFrame::_deal_price_amountKeyUp()
{
    LimitNumericEditDigits(ui->_deal_price_amount, 11, 4);
}

void TTradeInfoFrame::_settlement_amountKeyUp()
{
    LimitNumericEditDigits(ui->_settlement_amount, 13, 2);
}

bool TTradeInfoFrame::IsPaintedRequired(const QLineEdit *edit)
{
    // Reads the colour the box has now, so it reflects the last paintPair and needs no flag of its
    // own.
    return ControlColor(edit) == RequiredColor();
}

} // namespace tarn
