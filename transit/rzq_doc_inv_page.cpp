/*
 * Builds the body page of an inventory instruction once and lets a TRZQInvKind record turn it into
 * the deliver or the receive variant, so the two final classes add nothing but their constant. The
 * constructor fills headings and creates the party and account frames. Open then moves the two
 * agent blocks into place, loads the document through the base page and forces the transaction
 * type. On saving, the old basis rows are deleted before the base page writes the frames. The page
 * keeps a reference to its kind from construction to destruction.
 */
#include "rzq_doc_inv_page.h"

#include "ui_rzq_doc_inv_page.h"

#include "rzq_account_frame.h"
#include "rzq_party_frame.h"

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>
#include <foundation/dm/data_module.h>
#include <ui/code_edit/code_edit.h>

#include <QLabel>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A null heading means the text set in the form's layout stays; here both agent headings are null.
// DeliveringAgentFirst puts the delivering agent above the receiving one. The fields are
// positional, so a new member in TRZQInvKind has to be added at the same place in both constants.
static const TRZQInvKind kDeliver{
    u"RZQ_OrderInvDeliver",
    u"INSTRUCTION_TO_DELIVER_DEPO",
    u"Поручение депо на списание/ снятие с хранения/ учета ЦБ",
    u"DELI",
    true,
    u" Владелец счета депо/ Отправитель ценных бумаг",
    nullptr,
    nullptr,
    u" Клиент получателя ценных бумаг (контрагент)",
    true,
    u"Депозитарий - посредник",
    u"Владелец счета",
    u"Клиент получателя",
};

// The mirror case: the receiving agent comes first, both agent headings are replaced and no
// pledgee takes part.
static const TRZQInvKind kReceive{
    u"RZQ_OrderInvRecv",
    u"INSTRUCTION_TO_RECEIVE_DEPO",
    u"Поручение депо на зачисление/ принятие на хранение/ учет ЦБ",
    u"RECE",
    false,
    u" Владелец счета депо/ Получатель ценных бумаг",
    u" Отправитель ценных бумаг/ Владелец счета списания Счет депо/ счет списания",
    u" Депозитарий - посредник / агент получателя ценных бумаг",
    u" Клиент отправителя ценных бумаг (контрагент)",
    false,
    u"Владелец счета",
    u"Депозитарий - посредник",
    u"Клиент отправителя",
};

// m_kind stores a reference, so kind must outlive the page; both derived classes pass constants of
// static storage.
TRZQDocInv_page::TRZQDocInv_page(const TRZQInvKind &kind, QWidget *parent)
    : TRZQDocBody_page(u"depo_order_inv"_s, parent)
    , ui(std::make_unique<Ui::TRZQDocInv_page>())
    , m_kind(kind)
{
    ui->setupUi(RzPanel1());
    setObjectName(QString::fromUtf16(kind.PageCode));
    SetCommonControls({ui->_form_code, ui->_form_code_name, ui->_settlement_tran_type,
                       ui->_settlement_tran_type_name, ui->_message_function,
                       ui->_message_function_name, ui->__initiating_party_role,
                       ui->_initiating_party_role_name, ui->_add_info});
    ds->BindControl(ui->_message_function, u"message_function"_s);

    ui->_header->setText(QString::fromUtf16(kind.Heading));
    ui->_account_holder_header->setText(QString::fromUtf16(kind.HolderHeading));
    // setText runs only for a non-null pointer, because the layout's heading would otherwise be
    // replaced by an empty one.
    if (kind.DeliveringAgentHeading)
        ui->_delivering_agent_header->setText(QString::fromUtf16(kind.DeliveringAgentHeading));
    if (kind.ReceivingAgentHeading)
        ui->_receiving_agent_header->setText(QString::fromUtf16(kind.ReceivingAgentHeading));
    ui->_contragent_header->setText(QString::fromUtf16(kind.ContragentHeading));
    ui->_pledgee_header->setVisible(kind.WithPledgee);
    ui->pnPledgee->setVisible(kind.WithPledgee);
    SetRootName(QString::fromUtf16(kind.RootName));
    // Comes last because the frames are put into panels that setupUi creates and are chosen by
    // m_kind.
    addFrames();
}

TRZQDocInv_page::~TRZQDocInv_page() = default;

// The holder's party frame is created before the account frame, since the account frame is given a
// pointer to it. The same pairing is repeated for the agents below.
void TRZQDocInv_page::addFrames()
{
    // Set up and saved in this order.
    TPartyDtlsFrame *holder = AddPartyFrame(ui->pnAccountHolder, u"account_holder"_s, {});
    AddAccountFrame(ui->pnAccountHolder, u"account_dtls"_s, holder, false);
    AddTradeFrame(ui->pnTradeInfo);
    AddSecurityFrame(ui->pnSecurityInfo);
    AddPartyFrame(ui->pnInitiatingParty, u"initiating_party"_s, u"Инициатор операции"_s);
    AddBasesFrame(ui->pnBasedInfo);
    AddPlaceFrame(ui->pnPlaceOfSettlement);
    struct Agent
    {
        QWidget *Panel;
        const char16_t *Party;
        const char16_t *Account;
        const char16_t *Caption;
    };
    // The list order is part of the set-up and save order: counterparty, delivering agent,
    // receiving agent, then the pledgee if there is one. This gives four pairs on the deliver page
    // and three on the receive page. It does not decide where the agents stand on the screen;
    // placeAgent does that.
    QList<Agent> agents{
        {ui->pnContragent, u"contragent_party", u"contragent_account", m_kind.ContragentCaption},
        {ui->pnDeliveringAgent, u"delivering_agent_party", u"delivering_agent_account",
         m_kind.DeliveringAgentCaption},
        {ui->pnReceivingAgent, u"receiving_agent_party", u"receiving_agent_account",
         m_kind.ReceivingAgentCaption}};
    if (m_kind.WithPledgee)
        agents.append({ui->pnPledgee, u"pledgee_party", u"pledgee_account", u"Владелец счета"});
    for (const Agent &agent : agents) {
        TPartyDtlsFrame *party = AddPartyFrame(agent.Panel, QString::fromUtf16(agent.Party),
                                               QString::fromUtf16(agent.Caption));
        AddAccountFrame(agent.Panel, QString::fromUtf16(agent.Account), party, true);
    }
    // On the receive page no pledgee_account frame was added, so the lookup yields null and the
    // block is skipped. On the deliver page the one-line caption gives way to the two-line one.
    if (auto *pledgeeAccount = FrameNamed<TAccountDtlsFrame>(u"pledgee_account"_s)) {
        pledgeeAccount->Caption()->clear();
        pledgeeAccount->Caption()->hide();
        pledgeeAccount->TwoLineCaption()->setText(u"Счет депо/ счет залогодержателя"_s);
    }
}

void TRZQDocInv_page::SaveFrames()
{
    // The basis frame stores the whole list anew under the header's key.
    const QVariantMap order{{u"t"_s, TranzitDocId()}};
    // The keys of the basis rows are found through the link table, so these rows must go before
    // the links. With the two deletes swapped the subquery would find nothing and the basis rows
    // would be left behind.
    ExecSQLFmt(u"delete from depo_based_info where pk in (select based_info from "
               "depo_order_inv_based_info where order_inv = :t)"_s,
               order);
    ExecSQLFmt(u"delete from depo_order_inv_based_info where order_inv = :t"_s, order);
    TRZQDocBody_page::SaveFrames();
    // Runs after the base has saved the frames. An initiator role of spaces only, such as two
    // blanks, becomes null; a role that is already null or has text is left alone.
    TField &role = tblOrder->FieldByName(u"initiating_party_role"_s);
    if (!role.IsNull() && role.AsString().trimmed().isEmpty())
        role.SetValue(QVariant());
}

// Adding a widget to a layout also moves it to the panel that owns the layout, so heading and
// frames leave their place in the form together. The heading is added first to stand above its
// frames.
void TRZQDocInv_page::placeAgent(bool delivering, QWidget *into)
{
    QWidget *heading = delivering ? static_cast<QWidget *>(ui->_delivering_agent_header)
                                  : static_cast<QWidget *>(ui->_receiving_agent_header);
    QWidget *frames = delivering ? ui->pnDeliveringAgent : ui->pnReceivingAgent;
    into->layout()->addWidget(heading);
    into->layout()->addWidget(frames);
}

void TRZQDocInv_page::AddFirstAgentBlock()
{
    // With DeliveringAgentFirst true this places the delivering agent and AddSecondAgentBlock,
    // which negates the flag, the receiving one; with false they change places. Each agent is
    // therefore placed once.
    placeAgent(m_kind.DeliveringAgentFirst, ui->pnFirstAgent);
}

void TRZQDocInv_page::AddSecondAgentBlock()
{
    placeAgent(!m_kind.DeliveringAgentFirst, ui->pnSecondAgent);
}

QStringList TRZQDocInv_page::ReferenceColumns() const
{
    // The pledgee columns are listed for both kinds, although the receive page creates no pledgee
    // frames.
    return {u"account_dtls"_s,          u"account_holder"_s,
            u"trade_info"_s,            u"initiating_party"_s,
            u"contragent_account"_s,    u"contragent_party"_s,
            u"delivering_agent_account"_s, u"delivering_agent_party"_s,
            u"receiving_agent_account"_s,  u"receiving_agent_party"_s,
            u"pledgee_account"_s,       u"pledgee_party"_s,
            u"place_of_settlement_party"_s};
}

void TRZQDocInv_page::InitNewRow()
{
    tblOrder->FieldByName(u"settlement_system_method"_s).SetValue(u"No"_s);
    tblOrder->FieldByName(u"special_delivery"_s).SetValue(u"No"_s);
}

void TRZQDocInv_page::Open(int docId)
{
    // An empty first panel marks the first opening, so opening another document does not add the
    // blocks again. Called from here and not from the constructor, the two virtual methods can
    // reach an override in a derived class.
    if (ui->pnFirstAgent->layout()->count() == 0) {
        AddFirstAgentBlock();
        AddSecondAgentBlock();
    }
    TRZQDocBody_page::Open(docId);
    // The page's kind fixes the direction of an editable instruction.
    SetHeaderValue(u"transaction_type"_s, QString::fromUtf16(m_kind.TransactionType));
    // Has to follow SetHeaderValue, so that forcing the transaction type while opening does not
    // count as a change by the user.
    ClearModified();
}

TRZQDocInvDeliver_page::TRZQDocInvDeliver_page(QWidget *parent)
    : TRZQDocInv_page(kDeliver, parent)
{
}

TRZQDocInvDeliver_page::~TRZQDocInvDeliver_page() = default;

TRZQDocInvRecv_page::TRZQDocInvRecv_page(QWidget *parent)
    : TRZQDocInv_page(kReceive, parent)
{
}

TRZQDocInvRecv_page::~TRZQDocInvRecv_page() = default;

} // namespace tarn
