/*
 * Answers which statuses a document may move from, and to which, out of one table built at compile
 * time. Named status sets come first, the rows combine them by removing or listing codes, and two
 * static assertions then tie each row's position to the numeric value of its transition. That tie
 * lets DocTransitionRule fetch a row by plain indexing instead of searching, so rows and
 * enumerators must be added or moved together. Nothing here reads or writes a document:
 * TDocTransitionRun applies a row. The table is constant, so threads can read it without locking.
 */
#include "doc_transitions.h"

#include <array>

namespace tarn {

using enum TDocStatus;

// Every row that names a permission code uses this set, so a document under another keep status is
// refused before the user's right is looked at. OrderStateUnknown is the one row that uses it
// without a permission.
static constexpr TDocKeepStatusSet kWorkOnly{TDocKeepStatus::dksWork};
// All() fills the low kDocKeepStatusCount bits, so rows with this set pass the keep status check
// for each declared value, and a value added together with the count is admitted too.
static constexpr TDocKeepStatusSet kAnyKeep = TDocKeepStatusSet::All();
// The base from which rows subtract with Without, so a status added later is admitted by them
// unless it is excluded by name. It contains the target as well: MarkProcessed accepts a document
// already in dsPRCSD. Subtractions add up: the depository's receipt set lacks six codes, two from
// kTranzitMovable and four of its own, so a document in dsDeliver refuses TranzitAccepted but
// still takes TranzitDeliveryError.
static constexpr TDocStatusSet kAnyStatus = TDocStatusSet::All();
// What a corporate action's document holds.
static constexpr TDocStatusSet kCorpActionStatuses{dsOLNew,   dsOLProgress, dsOLFinish,
                                                   dsOLDelay, dsOLExpire,   dsOLNotRequired};
// What a transit document's answers may move: not one whose agreement is under way.
static constexpr TDocStatusSet kTranzitMovable = kAnyStatus.Without({dsTINPROGRESS, dsTFINISHED});
// What the depository's own receipt may move. Receipts cross on the way: the recipient's answer
// (delivered, or refused with its reason), the depository's refusal and an agreement reached
// are further along the road than the depository's acceptance, which arrives late but never
// takes them back.
static constexpr TDocStatusSet kTranzitDepositoryMovable =
    kTranzitMovable.Without({dsDeliver, dsDELIVERERR, dsTNACCEPT, dsAgreed});

// The list's marks, a viewer's mark and the consent notice's report check no state; an answer
// never lowers an agreement (statuses are declared in their order); a registration notice
// refuses only an order waiting for confirmation and accepts one that is not executed yet.
// clang-format off
static constexpr std::array<TDocTransitionRule, 45> kDocTransitionRules{{
    {TDocTransition::DoneEdit, u"DoneEdit",
     {dsEdit}, kWorkOnly, u"DONEEDIT", true, dsCheck},
    {TDocTransition::DoneChecking, u"DoneChecking",
     {dsCheck}, kWorkOnly, u"DONECHECKING", true, dsSign},
    {TDocTransition::SignDocument, u"SignDocument",
     {dsSign}, kWorkOnly, u"SIGNING", true, dsSend},
    {TDocTransition::ConfirmDelivery, u"ConfirmDelivery",
     {dsWConf, dsWebDeliveredQVT}, kWorkOnly, u"POSTSEND", true, dsDeliver},
    {TDocTransition::ConfirmAccept, u"ConfirmAccept",
     {dsWConf, dsDeliver, dsWebDeliveredQVT}, kWorkOnly, u"POSTSEND", true, dsAccept},
    {TDocTransition::ConfirmNotAccept, u"ConfirmNotAccept",
     {dsWConf, dsDeliver, dsWebDeliveredQVT}, kWorkOnly, u"POSTSEND", true, dsNAccept},
    {TDocTransition::ConfirmExec, u"ConfirmExec",
     {dsWConf, dsDeliver, dsAccept, dsWebDeliveredQVT}, kWorkOnly, u"POSTSEND", true, dsExecute},
    {TDocTransition::ConfirmNotExec, u"ConfirmNotExec",
     {dsWConf, dsDeliver, dsAccept, dsWebDeliveredQVT}, kWorkOnly, u"POSTSEND", true, dsNExecute},
    {TDocTransition::Rollback, u"Rollback",
     {dsCheck, dsSign, dsLSend, dsSend}, kWorkOnly, u"RETRIEVE", true, dsEdit},
    {TDocTransition::MarkProcessed, u"MarkProcessed",
     kAnyStatus, kAnyKeep, {}, true, dsPRCSD},
    {TDocTransition::MarkNotProcessed, u"MarkNotProcessed",
     kAnyStatus, kAnyKeep, {}, true, dsRCVD},
    {TDocTransition::ShownProcessed, u"ShownProcessed",
     kAnyStatus, kAnyKeep, {}, false, dsPRCSD},
    {TDocTransition::SavedToFile, u"SavedToFile",
     {dsEdit}, kAnyKeep, {}, false, dsExport},
    {TDocTransition::SentAwaitingConfirmation, u"SentAwaitingConfirmation",
     {dsSend}, kAnyKeep, {}, false, dsWConf},
    {TDocTransition::SentToWebService, u"SentToWebService",
     {dsSend}, kAnyKeep, {}, false, dsWebDeliveredQVT},
    {TDocTransition::SentTranzit, u"SentTranzit",
     {dsSend}, kAnyKeep, {}, false, dsTWCONF},
    {TDocTransition::SentFiles, u"SentFiles",
     {dsSend}, kAnyKeep, {}, false, dsSent},
    {TDocTransition::NoticeAccepted, u"NoticeAccepted",
     kAnyStatus.Without({dsExecute, dsNExecute}), kAnyKeep, {}, false, dsAccept},
    {TDocTransition::NoticeRefused, u"NoticeRefused",
     {dsWConf}, kAnyKeep, {}, false, dsNAccept},
    {TDocTransition::ConsentExecuted, u"ConsentExecuted",
     kAnyStatus, kAnyKeep, {}, false, dsExecute},
    {TDocTransition::ConsentNotExecuted, u"ConsentNotExecuted",
     kAnyStatus, kAnyKeep, {}, false, dsNExecute},
    {TDocTransition::AgreementInProgress, u"AgreementInProgress",
     TDocStatusSet::Before(dsTINPROGRESS), kAnyKeep, {}, false, dsTINPROGRESS},
    {TDocTransition::AgreementFinished, u"AgreementFinished",
     TDocStatusSet::Before(dsTFINISHED), kAnyKeep, {}, false, dsTFINISHED},
    {TDocTransition::AgreementRefused, u"AgreementRefused",
     TDocStatusSet::Before(dsAgreed), kAnyKeep, {}, false, dsAgreed},
    {TDocTransition::CorpActionListNew, u"CorpActionListNew",
     kCorpActionStatuses, kAnyKeep, {}, false, dsOLNew},
    {TDocTransition::CorpActionListInProgress, u"CorpActionListInProgress",
     kCorpActionStatuses, kAnyKeep, {}, false, dsOLProgress},
    // A list already disclosed cannot be declared not required.
    {TDocTransition::CorpActionListNotRequired, u"CorpActionListNotRequired",
     kCorpActionStatuses.Without({dsOLFinish}), kAnyKeep, {}, false, dsOLNotRequired},
    {TDocTransition::ReportExecuted, u"ReportExecuted",
     kAnyStatus.Without({dsExecute, dsNExecute}), kAnyKeep, {}, false, dsExecute},
    {TDocTransition::ReportNotExecuted, u"ReportNotExecuted",
     kAnyStatus.Without({dsNExecute}), kAnyKeep, {}, false, dsNExecute},
    {TDocTransition::TranzitReceived, u"TranzitReceived",
     kTranzitMovable, kAnyKeep, {}, false, dsReceived},
    {TDocTransition::TranzitReceivedError, u"TranzitReceivedError",
     kTranzitMovable, kAnyKeep, {}, false, dsRECEIVEDERR},
    {TDocTransition::TranzitAgreed, u"TranzitAgreed",
     kTranzitMovable, kAnyKeep, {}, false, dsAgreed},
    {TDocTransition::TranzitAccepted, u"TranzitAccepted",
     kTranzitDepositoryMovable, kAnyKeep, {}, false, dsTACCEPT},
    {TDocTransition::TranzitNotAccepted, u"TranzitNotAccepted",
     kTranzitDepositoryMovable, kAnyKeep, {}, false, dsTNACCEPT},
    {TDocTransition::TranzitDelivered, u"TranzitDelivered",
     kTranzitMovable, kAnyKeep, {}, false, dsDeliver},
    {TDocTransition::TranzitDeliveryError, u"TranzitDeliveryError",
     kTranzitMovable, kAnyKeep, {}, false, dsDELIVERERR},
    {TDocTransition::AgreeAgreement, u"AgreeAgreement",
     {dsReceived}, kWorkOnly, u"DOAGREE", true, dsSign},
    {TDocTransition::EditAgreement, u"EditAgreement",
     {dsReceived}, kWorkOnly, u"DOEDIT", true, dsEdit},
    {TDocTransition::AgreementSettled, u"AgreementSettled",
     {dsAgreed, dsTINPROGRESS}, kWorkOnly, u"DOAGREE", true, dsTFINISHED},
    {TDocTransition::AcceptDepo, u"AcceptDepo",
     {dsReceived}, kWorkOnly, u"DOAGREE", true, dsSign},
    {TDocTransition::CancelDepo, u"CancelDepo",
     {dsReceived}, kWorkOnly, u"DOAGREE", true, dsCanceled},
    {TDocTransition::OrderStateUnknown, u"OrderStateUnknown",
     {dsAccept}, kWorkOnly, {}, false, dsNExecute},
    {TDocTransition::CorpActionListFinished, u"CorpActionListFinished",
     kCorpActionStatuses, kAnyKeep, {}, false, dsOLFinish},
    {TDocTransition::DealerReportCreated, u"DealerReportCreated",
     kAnyStatus.Without({dsEdit}), kAnyKeep, {}, false, dsEdit},
    {TDocTransition::DealerReportMade, u"DealerReportMade",
     kAnyStatus.Without({dsPRCSD}), kAnyKeep, {}, false, dsPRCSD},
}};
// clang-format on

static constexpr bool docTransitionRulesInOrder()
{
    // Row i must carry the transition whose value is i. Rollback is the ninth enumerator, value 8,
    // so it has to stand at index 8; were it swapped with MarkProcessed, index 8 would hold value
    // 9 and the check would answer false.
    for (std::size_t i = 0; i < kDocTransitionRules.size(); ++i) {
        if (static_cast<std::size_t>(kDocTransitionRules[i].Operation) != i)
            return false;
    }
    return true;
}
// A misplaced row would otherwise compile and give a transition another one's sources, permission
// and target; here it stops the build.
static_assert(docTransitionRulesInOrder(), "the rules are indexed by TDocTransition");
// The order check looks only at rows that exist, so the end of the enumeration is pinned
// separately: DealerReportMade has value 44, the last index of 45 rows. Whoever appends a
// transition must add its row, raise the array size and name the new last transition here.
static_assert(kDocTransitionRules.back().Operation == TDocTransition::DealerReportMade,
              "a rule for every transition");

// The span views the static table without copying it, so it stays valid for the whole run of the
// program, and a position in it equals the transition's value.
std::span<const TDocTransitionRule> DocTransitionRules()
{
    return kDocTransitionRules;
}

// The index is not range-checked, so operation must be a declared transition and not a number cast
// from outside. The reference points into static storage, which is why a TDocTransitionRun can
// keep it as a member.
const TDocTransitionRule &DocTransitionRule(TDocTransition operation)
{
    return kDocTransitionRules[static_cast<std::size_t>(operation)];
}

} // namespace tarn
