/*
 * Edits both sides of a subscription list through controls and child frames that work on columns
 * of one body row. The constructor builds and connects them, OpenFrames sets the frames up for a
 * document, and Activate supplies the participants and fills in empty sides. A changed person or
 * INN reaches SideChange, which updates the address and location in the row and then hands the
 * person to that side's bank frame. The row is the shared state: code and INN are read from it,
 * not from the person frame.
 */
#include "trzt_subscr_list_page.h"

#include "ui_trzt_subscr_list_page.h"

#include "trzt_bank_props_frame.h"
#include "trzt_licence_frames.h"
#include "trzt_strange_person_frame.h"

#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>

#include <documents/lookups/reference_lookups.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <ui/code_edit/code_edit.h>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Side 1 with the suffix inn gives side1_inn, so one piece of code serves both sides.
QString sideField(int side, const QString &suffix)
{
    return u"side%1_%2"_s.arg(side).arg(suffix);
}

} // namespace

TTrzt_SubscrListF::TTrzt_SubscrListF(QWidget *parent)
    : TfrmBaseTranzitView(parent)
    , ui(std::make_unique<Ui::TTrzt_SubscrListF>())
{
    // The host widgets used below exist only after this call.
    ui->setupUi(RzPanel1());
    // The frames go into their places on the page, each named as the page names it.
    const auto place = [](QWidget *host, auto *frame, const QString &name) {
        frame->setObjectName(name);
        // The form must give each host a layout, because layout() is null for a widget without
        // one.
        host->layout()->addWidget(frame);
        return frame;
    };
    Side1TrztStrangePersonF =
        place(ui->hostSide1Person, new TfrmTrztStrangePerson(ui->hostSide1Person),
              u"Side1TrztStrangePersonF"_s);
    Side2TrztStrangePersonF =
        place(ui->hostSide2Person, new TfrmTrztStrangePerson(ui->hostSide2Person),
              u"Side2TrztStrangePersonF"_s);
    Side1LicencePropsF =
        place(ui->hostSide1Licences, new TTrzt_LicencePropsF(ui->hostSide1Licences),
              u"Side1LicencePropsF"_s);
    Side2LicencePropsF =
        place(ui->hostSide2Licences, new TTrzt_LicencePropsF(ui->hostSide2Licences),
              u"Side2LicencePropsF"_s);
    Side1BankPropsF = place(ui->hostSide1BankProps, new TTrzt_BankPropsF(ui->hostSide1BankProps),
                            u"Side1BankPropsF"_s);
    Side2BankPropsF = place(ui->hostSide2BankProps, new TTrzt_BankPropsF(ui->hostSide2BankProps),
                            u"Side2BankPropsF"_s);
    AddFrameRows(*Side1BankPropsF);
    AddFrameRows(*Side2BankPropsF);
    AddFrameRows(*Side1LicencePropsF);
    AddFrameRows(*Side2LicencePropsF);
    // A side's person or INN changed: its address and its requisites follow, never the other
    // side's.
    for (const int side : {1, 2}) {
        // The side is captured by value, so each connection keeps its own number after the loop
        // has ended.
        connect(&personFrame(side), &TfrmTrztStrangePerson::personCodeChanged, this,
                [this, side] { SideChange(side); });
        connect(&personFrame(side), &TfrmTrztStrangePerson::innChanged, this,
                [this, side] { SideChange(side); });
    }
    const struct
    {
        int Side;
        TDBCodeEdit *ReprCode;
        QLineEdit *ReprName, *BaseOn, *Address, *Location;
    } sides[] = {
        {1, ui->edSide1ReprCode, ui->edSide1ReprName, ui->edSide1BaseOn, ui->edSide1Address,
         ui->edSide1Location},
        {2, ui->edSide2ReprCode, ui->edSide2ReprName, ui->edSide2BaseOn, ui->edSide2Address,
         ui->edSide2Location},
    };
    for (const auto &side : sides) {
        // This lookup reads the whole persons table; Activate later narrows it to the document's
        // two participants.
        SetupCodeLookup(*side.ReprCode, u"select person_code, short_name from persons"_s,
                        u"person_code"_s, u"short_name"_s, u"В лице"_s);
        ds->BindControl(side.ReprCode, sideField(side.Side, u"represent_code"_s));
        ds->Bind(side.ReprName, sideField(side.Side, u"represent_name"_s));
        ds->Bind(side.BaseOn, sideField(side.Side, u"base_on"_s));
        ds->Bind(side.Address, sideField(side.Side, u"address"_s));
        ds->Bind(side.Location, sideField(side.Side, u"location"_s));
        // The lambda gets a plain copy of the number, because the array is gone once the
        // constructor returns.
        const int number = side.Side;
        connect(side.ReprCode, &TCustomCodeEdit::codeChanged, this,
                [this, number] { representativeChanged(number); });
    }
}

TTrzt_SubscrListF::~TTrzt_SubscrListF() = default;

QString TTrzt_SubscrListF::PageCaption() const
{
    return u"Подписной лист"_s;
}

std::unique_ptr<TfrmBaseTranzitView> TTrzt_SubscrListF::NewOfSameClass() const
{
    return std::make_unique<TTrzt_SubscrListF>();
}

// The closing SideChange calls bring each side's address and requisites in line with the person
// stored in the row, since a code shown while the row loads does not count as a change and may
// raise no signal.
void TTrzt_SubscrListF::OpenFrames(int tranzitDocId, bool readOnly)
{
    TfrmBaseTranzitView::OpenFrames(tranzitDocId, readOnly);
    // The addresses come from the participants' directory only.
    SetControlsReadOnly(
        {ui->edSide1Address, ui->edSide1Location, ui->edSide2Address, ui->edSide2Location}, true);
    // The bank frames first: binding a person frame shows its code, and a shown code hands the
    // person on to the side's bank frame at once.
    for (const int side : {1, 2})
        bankFrame(side).Setup(tranzitDocId, TBankPropType::Rouble,
                              u" участников сделок с ценными бумагами. Участник "_s +
                                  FieldText(sideField(side, u"deponent_code"_s)),
                              readOnly, side == 1 ? u"2.5"_s : u"3.5"_s,
                              side == 1 ? TAgrSide::asSide1 : TAgrSide::asSide2);
    for (const int side : {1, 2}) {
        personFrame(side).Setup(tranzitDocId, side == 1 ? TAgrSide::asSide1 : TAgrSide::asSide2,
                                tblOrder, u"Наименование"_s, side == 1 ? u"2.1.1"_s : u"3.1.1"_s,
                                sideField(side, u"deponent_code"_s));
        (side == 1 ? Side1LicencePropsF : Side2LicencePropsF)
            ->Setup(tranzitDocId, QString::number(side), readOnly);
    }
    SideChange(1);
    SideChange(2);
}

// Looks the participant up by the code and INN in the row. If none is found, address and location
// become empty, so those of an earlier person do not linger. On a read-only page, or when edit
// mode is refused, the row stays untouched but the bank frame still gets the person.
void TTrzt_SubscrListF::SideChange(int side)
{
    if (!RowIsOpen())
        return;
    // The read-only test comes first, so a read-only page never asks for edit mode.
    if (!FramesReadOnly() && EnsureEditMode()) {
        const std::optional<TTrztContragent> found = FindTrztContragent(
            FieldText(sideField(side, u"deponent_code"_s)), FieldText(sideField(side, u"inn"_s)));
        const QString address = found ? found->Address : QString();
        const QString location = found ? found->Location : QString();
        if (FieldText(sideField(side, u"address"_s)) != address)
            tblOrder->FieldByName(sideField(side, u"address"_s)).SetValue(address);
        if (FieldText(sideField(side, u"location"_s)) != location)
            tblOrder->FieldByName(sideField(side, u"location"_s)).SetValue(location);
    }
    SidePersonChanged(side);
}

// Any number other than 1 yields side 2, so callers must pass 1 or 2.
TfrmTrztStrangePerson &TTrzt_SubscrListF::personFrame(int side) const
{
    return side == 1 ? *Side1TrztStrangePersonF : *Side2TrztStrangePersonF;
}

TTrzt_BankPropsF &TTrzt_SubscrListF::bankFrame(int side) const
{
    return side == 1 ? *Side1BankPropsF : *Side2BankPropsF;
}

// The row must already hold the new code and INN when this is called, as in Activate, which sets
// the code before it calls SideChange.
void TTrzt_SubscrListF::SidePersonChanged(int side)
{
    if (RowIsOpen())
        bankFrame(side).SetPerson(FieldText(sideField(side, u"deponent_code"_s)),
                                  FieldText(sideField(side, u"inn"_s)));
}

// Copies the name found for the code into the row. In browse state nothing is written, so merely
// displaying a code leaves the stored name alone. A code that is not found clears the name, which
// would otherwise still belong to the previous code.
void TTrzt_SubscrListF::representativeChanged(int side)
{
    if (State() != 1 || !RowIsOpen() || tblOrder->State() == TDataSetState::Browse)
        return;
    TDBCodeEdit *code = side == 1 ? ui->edSide1ReprCode : ui->edSide2ReprCode;
    TField &name = tblOrder->FieldByName(sideField(side, u"represent_name"_s));
    if (code->Found())
        name.SetValue(code->NameText());
    else
        name.Clear();
}

void TTrzt_SubscrListF::Activate()
{
    TfrmBaseTranzitView::Activate();
    const QString initiator = RegisteredOriginator();
    const QString receiver = RegisteredRecipient();
    // This precedes the defaults below, because a person frame acts on a changed code only once it
    // has its lookups.
    for (const int side : {1, 2})
        personFrame(side).SetParticipants(initiator, receiver, false, FramesReadOnly());
    if (RowIsOpen() && tblOrder->State() != TDataSetState::Browse && !FramesReadOnly()) {
        const std::pair<int, QString> defaults[] = {{1, initiator}, {2, receiver}};
        // A side counts as empty only when both code and INN are empty: a client entered by INN
        // alone has no code and must not be replaced by the initiator or receiver.
        for (const auto &[side, code] : defaults)
            if (FieldText(sideField(side, u"deponent_code"_s)).isEmpty() &&
                FieldText(sideField(side, u"inn"_s)).isEmpty() && !code.isEmpty()) {
                tblOrder->FieldByName(sideField(side, u"deponent_code"_s)).SetValue(code);
                SideChange(side);
            }
    }
    // The pair is bound, never spliced into the lookup.
    for (TDBCodeEdit *code : {ui->edSide1ReprCode, ui->edSide2ReprCode})
        code->SetSQLText(u"select * from persons where person_code in (:a, :b)"_s,
                         {{u"a"_s, initiator}, {u"b"_s, receiver}});
}

} // namespace tarn
