/*
 * Turns a notice's format rules into one check collection per kind of person and hands the fitting
 * collection to the dialog's frames. LoadRules has to come before ApplyToFrames, which only picks
 * from the collections already filled; until then they exist but are empty.
 */
#include "order62_format_check.h"

#include <ui/forms/frame_base.h>

namespace tarn {

static TCheckKind formatRuleKind(TFormatRuleCode code)
{
    switch (code) {
    case TFormatRuleCode::Required:
        return TCheckKind::ckRequired;
    case TFormatRuleCode::RequiredInBlock:
        return TCheckKind::ckRequiredInBlock;
    case TFormatRuleCode::Recommended:
        return TCheckKind::ckRecommended;
    case TFormatRuleCode::NotUsed:
        return TCheckKind::ckMustBeEmpty;
    case TFormatRuleCode::Optional:
        // Leaves the switch to share the final return, so a value outside the enumerators also
        // counts as optional.
        break;
    }
    return TCheckKind::ckOptional;
}

TXMLOrder62FormatCheck::TXMLOrder62FormatCheck()
{
    // Created once and afterwards only cleared and refilled, so a reference from GetRules still
    // points to a live collection after another load, though with new contents.
    for (auto &checks : m_checks)
        checks = std::make_unique<TCheckCollection>();
}

TXMLOrder62FormatCheck::~TXMLOrder62FormatCheck() = default;

void TXMLOrder62FormatCheck::LoadRules(int noticeDocId)
{
    if (noticeDocId == m_rules.NoticeDocID())
        return;
    for (auto &checks : m_checks)
        checks->Clear();
    m_rules.LoadRules(noticeDocId);
    for (int kind = 0; kind < TOrder62FormatRules::kKinds; ++kind)
        for (const TFormatRule &rule : m_rules.GetRules(kind))
            m_checks[size_t(kind)]->AddCheck(rule.FieldName, rule.Caption,
                                             formatRuleKind(rule.Code));
}

TCheckCollection &TXMLOrder62FormatCheck::GetRules(int kind) const
{
    // Called only for its exception: kind 4 would index past the end of m_checks.
    m_rules.GetRules(kind); // throws for the undefined kind
    return *m_checks[size_t(kind)];
}

void TXMLOrder62FormatCheck::ApplyToFrames(const QString &personType, const QString &taxStatus,
                                           bool apply, const TOrder62CheckFrames &frames) const
{
    const auto each = [&](const auto &action) {
        for (TFrameBaseTypeF *frame : {frames.ExtraData, frames.Account, frames.Bank,
                                       frames.BankRequisites, frames.Questionnaire, frames.Legal,
                                       frames.Individual})
            if (frame)
                action(*frame);
    };
    const int kind = GetPersonKind(personType, taxStatus);
    // Has to return before m_checks is indexed, as this kind has no collection; the visibility of
    // the frames stays as it was.
    if (kind == kUndefinedKind) {
        each([apply](TFrameBaseTypeF &frame) { frame.ClearChecks(apply); });
        return;
    }
    const TCheckCollection &checks = *m_checks[size_t(kind)];
    // Kind 3, for example, shows Individual and hides Legal; kind 2 does the reverse.
    const bool individual = kind == 1 || kind == 3;
    TFrameBaseTypeF *shown = individual ? frames.Individual : frames.Legal;
    TFrameBaseTypeF *hidden = individual ? frames.Legal : frames.Individual;
    if (hidden) {
        hidden->setVisible(false);
        hidden->ClearChecks(apply);
    }
    if (shown) {
        shown->setVisible(true);
        shown->AssignChecks(checks, apply);
    }
    if (frames.Questionnaire) {
        // Set before AssignChecks so that it already holds when the checks are handed over.
        frames.Questionnaire->GetChecks().SearchFrames = false;
        frames.Questionnaire->AssignChecks(checks, apply);
    }
    for (TFrameBaseTypeF *frame : {frames.Account, frames.ExtraData})
        if (frame)
            frame->AssignChecks(checks, apply);
    for (TFrameBaseTypeF *frame : {frames.Bank, frames.BankRequisites}) {
        if (frame) {
            // Passes false because the AssignChecks that follows does any marking apply asks for.
            frame->ClearChecks(false);
            frame->AssignChecks(checks, apply);
        }
    }
}

} // namespace tarn
