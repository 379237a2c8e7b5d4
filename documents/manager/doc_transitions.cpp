#include "doc_transitions.h"

#include <array>

namespace tarn {

using enum TDocStatus;

// clang-format off
static constexpr std::array<TDocTransitionRule, 9> kDocTransitionRules{{
    {TDocTransition::DoneEdit, u"DoneEdit",
     {dsEdit}, u"DONEEDIT", dsCheck},
    {TDocTransition::DoneChecking, u"DoneChecking",
     {dsCheck}, u"DONECHECKING", dsSign},
    {TDocTransition::SignDocument, u"SignDocument",
     {dsSign}, u"SIGNING", dsSend},
    {TDocTransition::ConfirmDelivery, u"ConfirmDelivery",
     {dsWConf, dsWebDeliveredQVT}, u"POSTSEND", dsDeliver},
    {TDocTransition::ConfirmAccept, u"ConfirmAccept",
     {dsWConf, dsDeliver, dsWebDeliveredQVT}, u"POSTSEND", dsAccept},
    {TDocTransition::ConfirmNotAccept, u"ConfirmNotAccept",
     {dsWConf, dsDeliver, dsWebDeliveredQVT}, u"POSTSEND", dsNAccept},
    {TDocTransition::ConfirmExec, u"ConfirmExec",
     {dsWConf, dsDeliver, dsAccept, dsWebDeliveredQVT}, u"POSTSEND", dsExecute},
    {TDocTransition::ConfirmNotExec, u"ConfirmNotExec",
     {dsWConf, dsDeliver, dsAccept, dsWebDeliveredQVT}, u"POSTSEND", dsNExecute},
    {TDocTransition::Rollback, u"Rollback",
     {dsCheck, dsSign, dsLSend, dsSend}, u"RETRIEVE", dsEdit},
}};
// clang-format on

static constexpr bool docTransitionRulesInOrder()
{
    for (std::size_t i = 0; i < kDocTransitionRules.size(); ++i) {
        if (static_cast<std::size_t>(kDocTransitionRules[i].Operation) != i)
            return false;
    }
    return true;
}
static_assert(docTransitionRulesInOrder(), "the rules are indexed by TDocTransition");

std::span<const TDocTransitionRule> DocTransitionRules()
{
    return kDocTransitionRules;
}

const TDocTransitionRule &DocTransitionRule(TDocTransition operation)
{
    return kDocTransitionRules[static_cast<std::size_t>(operation)];
}

} // namespace tarn
