/*
 * Binds the edits of the parties and the deal to columns of the body row, and brings that row into
 * line with the order type and the transit registration whenever the page is activated. Activation
 * runs in a fixed order: defaults first, then the registered parties, then the comparison with the
 * previous version, which so sees the values just written. The second class reuses this sequence
 * but swaps the two party groups for frames, each set up on the same body row. Its constructor
 * hides the groups' panel, and the base reads that hidden state to decide whether its own party
 * lookups need narrowing.
 */
#include "trzt_agreement_sell_page.h"

#include "ui_trzt_agreement_sell_page.h"

#include "trzt_code_lookup_frames.h"
#include "trzt_seller_buyer_frame.h"

#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>

#include <foundation/data/field.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/date_edit.h>

#include <QDate>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kDateInTime = Qt::cyan;
const QColor kDateOverdue = Qt::red;

// The lookup of the two parties: every depositor until the page knows the transit's pair.
const QString kDepositors = u"select person_code, short_name from q_deponents"_s;

} // namespace

TTrzt_Agreement_SellF::TTrzt_Agreement_SellF(QWidget *parent)
    : TfrmBaseTranzitView(parent)
    , ui(std::make_unique<Ui::TTrzt_Agreement_SellF>())
{
    ui->setupUi(RzPanel1());
    SetupCodeLookup(*ui->edSellerCode, kDepositors, u"person_code"_s, u"short_name"_s,
                    u"Депозитарный код Продавца ценных бумаг"_s, ui->edSellerName);
    SetupCodeLookup(*ui->edBuyerCode, kDepositors, u"person_code"_s, u"short_name"_s,
                    u"Депозитарный код Покупателя ценных бумаг"_s, ui->edBuyerName);
    SetupCodeLookup(*ui->edQuantityType,
                    u"select field_value as qty_type, display_value as qty_type_name from "
                    "display_values where group_id = 'qty_type' and field_name = 'qty_type' "
                    "order by field_value desc"_s,
                    u"qty_type"_s, u"qty_type_name"_s, u"Количество"_s);
    SetupCodeLookup(*ui->PriceType, u"select price_type, name from o_price_type"_s, u"price_type"_s,
                    u"name"_s, u"Цена"_s);
    // The lookup frames go into their rows, relabelled; their code edits keep the page's names.
    const int labelWidth = ui->lbDealPrice->sizeHint().width();
    // Puts a lookup frame into the empty host the form keeps for it and hands it back as the base
    // frame type, so that one member type serves both the securities and the currency frames. The
    // frame is a child of its host and is deleted with it.
    const auto place = [labelWidth](QWidget *host, TTrztDBCodeEditFrame *frame,
                                    const QString &caption, const QString &editName) {
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        frame->SetCaption(caption);
        // Its label as wide as the group's widest, so the codes line up with the rows below.
        frame->Label()->setMinimumWidth(labelWidth);
        frame->CodeEdit()->setObjectName(editName);
        return frame;
    };
    m_security = place(ui->hostSecurity, new TFrame_SecurDBCodeEditF(ui->hostSecurity),
                       u"4.1 Депозитарный код ценных бумаг"_s, u"edSecurityCode"_s);
    m_currencyDeal =
        place(ui->hostCurrencyDeal, new TFrame_CurrencyDBCodeEditF(ui->hostCurrencyDeal),
              u"4.6 Вал. сделки"_s, u"edCurrencyDeal"_s);
    m_currencySettle =
        place(ui->hostCurrencySettle, new TFrame_CurrencyDBCodeEditF(ui->hostCurrencySettle),
              u"4.7 Вал. платежа"_s, u"edCurrencySettle"_s);
    ui->ValueDate->SetReqColor(kDateInTime);

    // Columns starting with with_ belong to the seller and those starting with dep_ to the buyer.
    // takeRegisteredParties fills the same two code columns, so a name changed here has to change
    // there as well.
    ds->BindControl(ui->edSellerCode, u"with_deponent_code"_s);
    ds->Bind(ui->edSellerRepresent, u"with_represent"_s);
    ds->Bind(ui->edSellerBaseOn, u"with_base_on"_s);
    ds->BindControl(ui->edBuyerCode, u"dep_deponent_code"_s);
    ds->Bind(ui->edBuyerRepresent, u"dep_represent"_s);
    ds->Bind(ui->edBuyerBaseOn, u"dep_base_on"_s);
    m_security->Bind(*ds, u"security_code"_s);
    ds->BindControl(ui->edQuantityType, u"qty_type"_s);
    ds->Bind(ui->edQuantity, u"quantity"_s);
    ds->BindControl(ui->PriceType, u"price_type"_s);
    ds->Bind(ui->edSecPrice, u"price"_s);
    ds->Bind(ui->edAmmount, u"ammount"_s);
    ds->Bind(ui->edDealPrice, u"deal_price"_s);
    m_currencyDeal->Bind(*ds, u"currency_deal"_s);
    m_currencySettle->Bind(*ds, u"currency_settle"_s);
    ds->BindControl(ui->ValueDate, u"value_date"_s);
    ds->Bind(ui->mmAddInfo, u"add_info"_s);

    // Amounts are never negative: their edits swallow the minus.
    for (QWidget *amount : {ui->edQuantity, ui->edSecPrice, ui->edAmmount, ui->edDealPrice})
        amount->installEventFilter(this);
    ui->ValueDate->installEventFilter(this);
}

TTrzt_Agreement_SellF::~TTrzt_Agreement_SellF() = default;

QString TTrzt_Agreement_SellF::PageCaption() const
{
    return u"Предмет договора"_s;
}

std::unique_ptr<TfrmBaseTranzitView> TTrzt_Agreement_SellF::NewOfSameClass() const
{
    return std::make_unique<TTrzt_Agreement_SellF>();
}

bool TTrzt_Agreement_SellF::IsRoubleAgreement() const
{
    // Without a parameter store the type is empty, and the agreement then counts as a currency
    // one.
    const QString type = Params() ? Params()->GetStr(u"OrderTypeID"_s) : QString();
    return type == u"2SELL4RU"_s || type == u"2SELL_RU"_s;
}

void TTrzt_Agreement_SellF::ShowPartyFrames()
{
    // The hidden panel also acts as a flag: takeRegisteredParties leaves the party lookups alone
    // while pnSeller is hidden.
    ui->pnSeller->hide();
    ui->pnPartyFrames->show();
}

QWidget *TTrzt_Agreement_SellF::SellerPropsHost() const
{
    return ui->hostSellerProps;
}

QWidget *TTrzt_Agreement_SellF::BuyerPropsHost() const
{
    return ui->hostBuyerProps;
}

void TTrzt_Agreement_SellF::writeDefaults(bool rouble)
{
    // If the row cannot be put into edit mode, no default is written at all.
    if (!EnsureEditMode())
        return;
    // A stored kind is kept even if it disagrees with the order type: a null becomes "C" on a
    // currency agreement, while an "R" already there stays.
    if (tblOrder->FieldByName(u"prop_curr"_s).IsNull())
        tblOrder->FieldByName(u"prop_curr"_s).SetValue(rouble ? u"R"_s : u"C"_s);
    // Every activation: a currency entered by hand never survives.
    const QString currency = rouble ? u"RUB"_s : u"USD"_s;
    // The values are compared before writing, so activating a rouble agreement that already holds
    // "RUB" in both columns leaves them untouched, while "USD" in either is replaced.
    for (const QString &field : {u"currency_settle"_s, u"currency_deal"_s})
        if (tblOrder->FieldByName(field).Text() != currency)
            tblOrder->FieldByName(field).SetValue(currency);
    if (tblOrder->FieldByName(u"qty_type"_s).Text().isEmpty())
        tblOrder->FieldByName(u"qty_type"_s).SetValue(u"UNIT"_s);
    if (tblOrder->FieldByName(u"price_type"_s).Text().isEmpty())
        tblOrder->FieldByName(u"price_type"_s).SetValue(u"ACTU"_s);
}

void TTrzt_Agreement_SellF::takeRegisteredParties()
{
    const QString originator = RegisteredOriginator();
    const QString recipient = RegisteredRecipient();
    // isHidden reports an explicit hide. isVisible would also be false while a parent is not on
    // screen yet, and the lookups would then miss their narrowing.
    if (!ui->pnSeller->isHidden()) {
        // The pair is bound, never spliced into the lookup.
        const QVariantMap pair{{u"a"_s, originator}, {u"b"_s, recipient}};
        for (TDBCodeEdit *party : {ui->edSellerCode, ui->edBuyerCode})
            party->SetSQLText(u"select person_code, short_name, fax, post_addr, telephone, name "
                              "from q_deponents where person_code in (:a, :b)"_s,
                              pair);
    }
    // A read-only page stops here, after its lookups were narrowed but before anything is written
    // to the row.
    if (ParamIsYes(u"ReadOnly"_s) || !EnsureEditMode())
        return;
    // The full name decides, not the code: a row that has a seller's code but no full name still
    // takes the registered originator. An empty originator never clears the row. The buyer below
    // follows the same rule with the recipient.
    if (!originator.isEmpty() && FieldText(u"with_deponent_fullname"_s).isEmpty())
        tblOrder->FieldByName(u"with_deponent_code"_s).SetValue(originator);
    if (!recipient.isEmpty() && FieldText(u"dep_deponent_fullname"_s).isEmpty())
        tblOrder->FieldByName(u"dep_deponent_code"_s).SetValue(recipient);
}

void TTrzt_Agreement_SellF::Activate()
{
    TfrmBaseTranzitView::Activate();
    // Only the group's title is bold: its controls keep a normal weight, set explicitly so
    // that they do not inherit the group's.
    QFont bold = font();
    bold.setBold(true);
    ui->gbSecurities->setFont(bold);
    QFont normal = font();
    normal.setBold(false);
    // Direct children are enough, because Qt passes a widget's font on to its descendants that set
    // none of their own.
    for (QWidget *child : ui->gbSecurities->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setFont(normal);
    const bool rouble = IsRoubleAgreement();
    if (!ParamIsYes(u"ReadOnly"_s) && RowIsOpen())
        writeDefaults(rouble);
    // A rouble agreement locks the settlement currency even on an editable page, since
    // writeDefaults has fixed it as "RUB".
    m_currencySettle->SetReadOnly(rouble || FramesReadOnly());
    takeRegisteredParties();
    // An agreement already agreed is not compared, and without an open row there is no version id
    // to compare by.
    if (RowIsOpen() && !IsAgreed())
        MarkPreviousVersionDifferences(
            *this, tblOrder->FieldByName(u"tranzit_doc_id"_s).AsInteger(), DocID());
}

void TTrzt_Agreement_SellF::ValueDateExit()
{
    // The test is strict, so today still counts as in time: on 10 May, 9 May turns red and 10 May
    // stays cyan. An empty date is invalid and gets the usual colour too.
    const QDate date = ui->ValueDate->Date();
    ui->ValueDate->SetReqColor(date.isValid() && date < QDate::currentDate() ? kDateOverdue
                                                                             : kDateInTime);
}

bool TTrzt_Agreement_SellF::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the key press here, so the amount edit never receives the minus. The
    // date edit shares this filter and is exempted.
    if (event->type() == QEvent::KeyPress && watched != ui->ValueDate &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Minus)
        return true;
    // The event goes on to the base afterwards, so the date edit still does its own work on losing
    // focus.
    if (event->type() == QEvent::FocusOut && watched == ui->ValueDate)
        ValueDateExit();
    return TfrmBaseTranzitView::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TTrzt_Agreement_Sell_2F::TTrzt_Agreement_Sell_2F(QWidget *parent)
    : TTrzt_Agreement_SellF(parent)
{
    // Must happen before the first activation, which looks at the hidden panel. The hosts below
    // need a layout from the form already, since the frames are added to it without a check.
    ShowPartyFrames();
    frmSellerProps = new TfrmTrzt_SellerORBuyerProps(SellerPropsHost());
    frmSellerProps->setObjectName(u"frmSellerProps"_s);
    SellerPropsHost()->layout()->addWidget(frmSellerProps);
    frmBuyerProps = new TfrmTrzt_SellerORBuyerProps(BuyerPropsHost());
    frmBuyerProps->setObjectName(u"frmBuyerProps"_s);
    BuyerPropsHost()->layout()->addWidget(frmBuyerProps);
}

TTrzt_Agreement_Sell_2F::~TTrzt_Agreement_Sell_2F() = default;

std::unique_ptr<TfrmBaseTranzitView> TTrzt_Agreement_Sell_2F::NewOfSameClass() const
{
    return std::make_unique<TTrzt_Agreement_Sell_2F>();
}

void TTrzt_Agreement_Sell_2F::OpenFrames(int tranzitDocId, bool readOnly)
{
    // The base opens first, then both frames are set up on its tblOrder and share one body row
    // with the page. "2" and "3" number the party sections, ahead of the deal's own 4.1, 4.6 and
    // 4.7.
    TTrzt_Agreement_SellF::OpenFrames(tranzitDocId, readOnly);
    frmSellerProps->Setup(tranzitDocId, TAgrSide::asSeller, readOnly, tblOrder, u"Продавец"_s,
                          u"2"_s);
    frmBuyerProps->Setup(tranzitDocId, TAgrSide::asBuyer, readOnly, tblOrder, u"Покупатель"_s,
                         u"3"_s);
}

void TTrzt_Agreement_Sell_2F::Activate()
{
    // The base has written the registered codes by now but skipped its own lookups, so the pair is
    // handed to the frames here instead.
    TTrzt_Agreement_SellF::Activate();
    for (TfrmTrzt_SellerORBuyerProps *party : {frmSellerProps, frmBuyerProps})
        party->SetParticipants(RegisteredOriginator(), RegisteredRecipient());
}

} // namespace tarn
