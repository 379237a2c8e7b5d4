/*
 * Builds a transfer page with a from-account, a client's account and a to-account, and proposes an
 * account once its owner is known. The bindings tie the base page's edits to the order's columns;
 * the constructor adds lookups and chains and connects three owner edits to their exit handlers.
 * Activate proposes the from-side, the handlers act when an owner code is left.
 */
#include "order13_view.h"

#include <documents/lookups/reference_lookups.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using enum TTransferPanel;

// The client sits in the Deponent1 slots (LORO_ columns), the from-side in the Source1 slots. The
// account columns named here are repeated in Activate and the exit handlers, so a change has to
// reach both.
static TTransferBindings order13Bindings()
{
    TTransferBindings b;
    b.Source1 = u"DEP_ACC_C"_s;
    b.Source1Code = u"DEPONENT_C"_s;
    b.Account1Part1 = u"SEC_C"_s;
    b.Deponent1Code = u"LORO_DEPON"_s;
    b.Deponent1 = u"LORO_ACC_C"_s;
    b.Account1Part2 = u"LORO_SEC_C"_s;
    b.Deponent2Code = u"CORR_CODE"_s;
    b.Deponent2 = u"COR_ACC_C"_s;
    b.Base = u"BASE_ON"_s;
    b.Account2Part2 = u"COR_SEC_C"_s;
    return b;
}

TfrmOrder13View::TfrmOrder13View(QWidget *parent)
    : TfrmOrder10BaseView(parent, {Source1, Deponent1, TargetGroup, Deponent2, Base, Section2},
                          order13Bindings())
{
    SetLookups({
        {&TfrmOrder13View::edSource1_code, TTransferColumns::Person, u"select * from q_contrag"},
        {&TfrmOrder13View::edDeponent1_code, TTransferColumns::Person,
         u"select person_code, short_name from q_clients where person_code is not null"},
    });
    AddChain({edSource1_code(), edSource1(), edAccount1_part1()});
    AddChain({edDeponent2_code(), edDeponent2(), edAccount2_part2()});
    const std::pair<TDBCodeEdit *, void (TfrmOrder13View::*)()> exits[] = {
        {edSource1_code(), &TfrmOrder13View::edSource1_codeExit},
        {edDeponent1_code(), &TfrmOrder13View::edDeponent1_codeExit},
        {edDeponent2_code(), &TfrmOrder13View::edDeponent2_codeExit},
    };
    for (const auto &exit : exits) {
        // A copy: clang 14 cannot capture a structured binding.
        const auto handler = exit.second;
        connect(exit.first, &TCustomCodeEdit::codeChanged, this,
                [this, handler](TChangeCircumstances circumstances) {
                    // codeChanged also comes for other circumstances; waiting for the exit keeps a
                    // half-typed code from being looked up.
                    if (State() == 1 && circumstances == TChangeCircumstances::ccOnExit)
                        (this->*handler)();
                });
    }
}

TfrmOrder13View::~TfrmOrder13View() = default;

void TfrmOrder13View::Activate()
{
    TfrmOrder10BaseView::Activate();
    SetDefaultIfKnown(u"DEPONENT_C"_s, Initiator());
    // Has to follow the depositor default: the account is looked up by DEPONENT_C, which the line
    // before may just have filled. The outer test spares the lookup when the account needs no
    // default.
    if (NeedsDefaultValue(u"DEP_ACC_C"_s))
        SetDefaultIfKnown(u"DEP_ACC_C"_s, GetPersonAccountCode(FieldText(u"DEPONENT_C"_s), u"L"_s));
}

void TfrmOrder13View::edSource1_codeExit()
{
    // Reads the edit, not the field: during this signal the field may still hold the previous
    // code.
    if (NeedsDefaultValue(u"DEP_ACC_C"_s))
        SetDefaultIfKnown(u"DEP_ACC_C"_s, GetPersonAccountCode(edSource1_code()->text(), u"L"_s));
}

void TfrmOrder13View::edDeponent1_codeExit()
{
    if (EditingStoredRow() && NeedsDefaultValue(u"LORO_ACC_C"_s))
        SetDefaultIfKnown(u"LORO_ACC_C"_s,
                          GetPersonAccountCode(edDeponent1_code()->text(), u"S"_s));
}

void TfrmOrder13View::edDeponent2_codeExit()
{
    if (NeedsDefaultValue(u"COR_ACC_C"_s))
        SetDefaultIfKnown(u"COR_ACC_C"_s, GetPersonAccountCode(edDeponent2_code()->text(), u"S"_s));
}

} // namespace tarn
