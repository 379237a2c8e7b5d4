#include "order12_view.h"

#include <documents/lookups/system_params.h>
#include <foundation/data/field.h>
#include <orders/order_body_table.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>

#include <QScopedValueRollback>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using enum TTransferPanel;

// The receiving account's lookup while no sub-depository narrows it.
static constexpr char16_t kEveryLAccount[] = u"select * from accounts where account_type = 'L' ";

static TTransferBindings order12Bindings()
{
    TTransferBindings b;
    b.Deponent1Code = u"DEPONENT_C"_s;
    b.Deponent1 = u"DEP_ACC_C"_s;
    b.Account1Part2 = u"SEC_C"_s;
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

TfrmOrder12View::TfrmOrder12View(QWidget *parent)
    : TfrmOrder10BaseView(parent,
                          {Deponent1, TargetGroup, Target1, Deponent2, Garb, Base, Section2},
                          order12Bindings())
{
    using V = TfrmOrder12View;
    using enum TTransferColumns;
    SetLookups({
        {&V::edDeponent1, AccountWithType, u"select * from q_self_account_s"},
        {&V::edDeponent1_code, Person, u"select * from q_contrag"},
        {&V::edTarget1_code, Person, u"select * from q_deponents",
         u"Код субдепозитария - получателя"},
        {&V::edTarget1, AccountWithOwner, kEveryLAccount, u"Счет субдепозитария - получателя"},
        // The beneficiary is typed: it need not be known to the directory.
        {&V::edDeponent2_code, Person, u""},
    });
    SetComponentsRequired({edDeponent1(), edTarget1(), edDeponent2()}, true);

    // Entering the receiving account: the accounts of the sub-depository.
    AddChain({edTarget1_code(), edTarget1(), nullptr});
    connect(edTarget1_code(), &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances) { edTarget1_codeChange(); });
    connect(edTarget1(), &TCustomCodeEdit::buttonClicked, this,
            &TfrmOrder12View::edTarget1ButtonClick);
}

TfrmOrder12View::~TfrmOrder12View() = default;

void TfrmOrder12View::Activate()
{
    TfrmOrder10BaseView::Activate();
    // Like every default, only into an empty field of an order opened for editing: a check
    // in a hidden editor must not change the order.
    if (NeedsDefaultValue(u"DEP_ACC_C"_s))
        edDeponent1()->SelectFirstRecord();
    SetDefaultIfKnown(u"DEPONENT_C"_s, GetOwnCode());
}

void TfrmOrder12View::AccountEntered(const TTransferChain &chain)
{
    // Without a sub-depository the receiving account keeps offering every "L" account: the
    // account picked names its sub-depository (edTarget1ButtonClick). Narrowed to the accounts
    // of no one it would offer nothing.
    if (chain.Account == edTarget1() && chain.Owner->text().isEmpty())
        return;
    TfrmOrder10BaseView::AccountEntered(chain);
}

void TfrmOrder12View::SectionEntered(const TTransferChain &chain)
{
    const QString person = chain.Owner->text();
    const QString account = chain.Account->text();
    if (person.isEmpty() || account.isEmpty())
        return;
    SetSectionsOf(*chain.Section, person, account, u"Разделы счета "_s + account);
}

void TfrmOrder12View::edTarget1_codeChange()
{
    if (State() != 1 || m_targetBusy)
        return;
    const QScopedValueRollback busy(m_targetBusy, true);
    TDBCodeEdit &account = *edTarget1();
    const QString code = edTarget1_code()->text();
    if (code.isEmpty()) {
        // Without a sub-depository the name column names each account's owner.
        SetTransferColumns(account, TTransferColumns::AccountWithOwner);
        account.SetSQLText(QString::fromUtf16(kEveryLAccount));
        return;
    }
    SetTransferColumns(account, TTransferColumns::AccountWithCode);
    account.SetSQLText(
        u"select * from accounts where account_type = 'L' and person_code = :person_code"_s,
        {{u"person_code"_s, code}});
    account.SelectFirstRecord();
    edAccount2_part1()->SetCaptionDialog(u"Разделы счета "_s + code);
}

void TfrmOrder12View::edTarget1ButtonClick()
{
    if (m_targetBusy || !IsEditable() || !FieldText(u"CORR_CODE"_s).isEmpty())
        return;
    const QScopedValueRollback busy(m_targetBusy, true);
    // Without a sub-depository the lookup's name column is the owner of the account picked.
    const QString owner = edTarget1()->NameText();
    if (!owner.isEmpty())
        tblOrder->FieldByName(u"CORR_CODE"_s).SetText(owner);
}

} // namespace tarn
