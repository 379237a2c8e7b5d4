#include "order62_format_check.h"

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
        break;
    }
    return TCheckKind::ckOptional;
}

TXMLOrder62FormatCheck::TXMLOrder62FormatCheck()
{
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
    m_rules.GetRules(kind); // throws for the undefined kind
    return *m_checks[size_t(kind)];
}

} // namespace tarn
