/*
 * Builds the pages of several transfer orders on TfrmOrder10BaseView: the constructors hand the
 * base the panels to keep and the field bindings, then add lookups, input chains and account
 * filling where the order needs them. Orders 16 and 20 have a second, protected constructor
 * through which their variants pass what differs. Activate lets the base activate first and then
 * offers defaults, and order 20 also mirrors its sending side into the receiving fields in Save.
 */
#include "transfer_family_views.h"

#include <documents/lookups/system_params.h>
#include <foundation/data/field.h>
#include <orders/order_body_table.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using enum TTransferPanel;

// A section not yet divided: seventeen zeros.
static constexpr char16_t kWholeSection[] = u"00000000000000000";

// ---------------------------------------------------------------------------------------------
// Order 11

static TTransferBindings order11Bindings()
{
    // Starts from a plain TTransferBindings, not from Defaults() as the other pages here do, so a
    // member left out below keeps the struct's own initial value.
    TTransferBindings b;
    b.Source1 = u"DEP_ACC_C"_s;
    b.Source1Code = u"DEPONENT_C"_s;
    b.Account1Part1 = u"SEC_C"_s;
    b.Deponent1Code = u"LORO_DEPON"_s;
    b.Deponent1 = u"LORO_ACC_C"_s;
    b.Account1Part2 = u"LORO_SEC_C"_s;
    b.Target1 = u"COR_ACC_C"_s;
    b.Target1Code = u"CORR_CODE"_s;
    b.Deponent2Code = u"BEN_CODE"_s;
    b.Deponent2 = u"BEN_ACC_C"_s;
    b.Garb = u"GARB"_s;
    b.Base = u"BASE_ON"_s;
    b.Account2Part2 = u"BEN_SEC_C"_s;
    b.Account2Part1 = u"COR_SEC_C"_s;
    return b;
}

TfrmOrder11View::TfrmOrder11View(QWidget *parent)
    : TfrmOrder10BaseView(
          parent,
          {Source1, Deponent1, TargetGroup, Target1, Deponent2, Garb, Base, Section2, Section2a},
          order11Bindings())
{
    using V = TfrmOrder11View;
    using enum TTransferColumns;
    // The join with q_own_code limits the source accounts to those of the own code, so the first
    // record, which Activate selects, is an own "L" account.
    SetLookups({
        {&V::edSource1, AccountWithType,
         u"select * from accounts inner join q_own_code "
         u"on accounts.person_code = q_own_code.own_code where account_type = 'L'",
         u"Междепозитарный счет депо"},
        {&V::edDeponent1_code, Person,
         u"select person_code, short_name from q_clients where person_code is not null",
         u"Инвесторы"},
        {&V::edTarget1_code, Person, nullptr, u"Депоненты"},
        // The beneficiary is typed: it need not be known to the directory.
        {&V::edDeponent2_code, Person, u""},
    });
    FillAccountOnChange(edTarget1_code(), u"COR_ACC_C"_s, u"L"_s);
}

TfrmOrder11View::~TfrmOrder11View() = default;

void TfrmOrder11View::Activate()
{
    TfrmOrder10BaseView::Activate();
    // The need is asked before the selection, because SelectFirstRecord takes no field name or
    // condition of its own, unlike the default setters below.
    if (NeedsDefaultValue(u"DEP_ACC_C"_s))
        edSource1()->SelectFirstRecord();
    SetDefaultIfKnown(u"DEPONENT_C"_s, GetOwnCode());
    SetDefaultValue(u"SEC_C"_s, QString::fromUtf16(kWholeSection));
    SetDefaultValue(u"COR_SEC_C"_s, QString::fromUtf16(kWholeSection));
}

// ---------------------------------------------------------------------------------------------
// Orders 16 and 161

static constexpr char16_t kContrag[] = u"select person_code, short_name from q_contrag";
// Orders 16 and 161 use the same two statements with the sides exchanged: 16 sends from q_contrag
// to q_deponents, 161 the other way round.
static constexpr char16_t kDeponents[] = u"select person_code, short_name from q_deponents";

TfrmOrder16View::TfrmOrder16View(QWidget *parent)
    : TfrmOrder16View(parent, {kContrag, kDeponents, u"DEPONENT_C", false})
{}

// Does the set-up for both orders. The initiator's field name is copied into a member because
// Activate needs it after the constructor, when sides no longer exists.
TfrmOrder16View::TfrmOrder16View(QWidget *parent, const TSides &sides)
    : TfrmOrder10BaseView(
          parent, {Deponent1, TargetGroup, Deponent2, Base, BaseDoc, Section2, ClientAccount},
          TTransferBindings::Defaults())
    , m_initiatorField(QString::fromUtf16(sides.InitiatorField))
{
    SetLookups({
        {&TfrmOrder16View::edDeponent1_code, TTransferColumns::Person, sides.SendingPersons},
        {&TfrmOrder16View::edDeponent2_code, TTransferColumns::Person, sides.ReceivingPersons},
    });
    // Only order 161 asks for this; in order 16 the client input keeps the lookup it already has.
    if (sides.ClientLookup)
        SetLookups({{&TfrmOrder16View::DBCodeEdit1, TTransferColumns::Client,
                     u"select SELF_CODE, SHORT_NAME from q_clients"}});
    AddChain({edDeponent2_code(), edDeponent2(), edAccount2_part2()});
    FillAccountOnChange(edDeponent1_code(), u"DEP_ACC_C"_s, u"L"_s);
    FillAccountOnChange(edDeponent2_code(), u"COR_ACC_C"_s, u"L"_s);
}

TfrmOrder16View::~TfrmOrder16View() = default;

void TfrmOrder16View::Activate()
{
    TfrmOrder10BaseView::Activate();
    // The initiator goes to the side named by the constructor: DEPONENT_C, the sending one, for
    // order 16 and CORR_CODE, the receiving one, for order 161.
    SetDefaultIfKnown(m_initiatorField, Initiator());
}

TfrmOrder161View::TfrmOrder161View(QWidget *parent)
    : TfrmOrder16View(parent, {kDeponents, kContrag, u"CORR_CODE", true})
{}

TfrmOrder161View::~TfrmOrder161View() = default;

// ---------------------------------------------------------------------------------------------
// Orders 20, 201 and 202

TfrmOrder20View::TfrmOrder20View(QWidget *parent)
    : TfrmOrder20View(parent, true)
{
    // Activate sets the sending depositor's lookup by the receiver.
    edDeponent1_code()->SetSQLText(QString());
}

// Orders 201 and 202 come straight here with false, so they do not pass through the public
// constructor's body, which empties the statement of the sending depositor's lookup.
TfrmOrder20View::TfrmOrder20View(QWidget *parent, bool withCaptions)
    : TfrmOrder10BaseView(parent, {Deponent1, Base, Section2}, TTransferBindings::Defaults())
    , m_withCaptions(withCaptions)
{
    // The receiving section is a section of the sending account.
    AddChain({edDeponent1_code(), edDeponent1(), edAccount2_part2()});
}

TfrmOrder20View::~TfrmOrder20View() = default;

void TfrmOrder20View::Activate()
{
    TfrmOrder10BaseView::Activate();
    SetSendingDefaultsByReceiver(m_withCaptions);
}

void TfrmOrder20View::Save()
{
    // The page has no receiving inputs, so the texts of the sending ones are copied to the
    // receiving fields. This comes before the base's Save so that the record already holds them;
    // when edit mode is refused the copy is left out and the base's Save still runs.
    if (EnsureEditMode()) {
        tblOrder->FieldByName(u"COR_ACC_C"_s).SetText(edDeponent1()->text());
        tblOrder->FieldByName(u"CORR_CODE"_s).SetText(edDeponent1_code()->text());
    }
    TfrmOrder10BaseView::Save();
}

TfrmOrder201View::TfrmOrder201View(QWidget *parent)
    : TfrmOrder20View(parent, false)
{}

TfrmOrder201View::~TfrmOrder201View() = default;

TfrmOrder202View::TfrmOrder202View(QWidget *parent)
    : TfrmOrder20View(parent, false)
{}

TfrmOrder202View::~TfrmOrder202View() = default;

// ---------------------------------------------------------------------------------------------
// Order 85

TfrmOrder85View::TfrmOrder85View(QWidget *parent)
    : TfrmOrder10BaseView(parent, {Deponent1, Base}, TTransferBindings::Defaults())
{}

TfrmOrder85View::~TfrmOrder85View() = default;

} // namespace tarn
