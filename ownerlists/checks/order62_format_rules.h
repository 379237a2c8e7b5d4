#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace tarn {

class TDataSet;

// What a notice's rule asks of a field for one kind of person: "M" required, "B" required
// within its block, "D" desirable (a warning), "N" not to be filled, anything else ("O")
// optional.
enum class TFormatRuleCode { Required, RequiredInBlock, Recommended, NotUsed, Optional };

struct TFormatRule
{
    QString FieldName; // database field of the owner list, trimmed
    QString Caption;   // the field's name in messages
    TFormatRuleCode Code = TFormatRuleCode::Optional;
};

// The owner-list format rules a corporate action's notice sends (ol_advice_fields, joined to
// the database fields of xmlpath_rel_field), as plain rules for the four kinds of person:
// 0 legal entity resident, 1 individual resident, 2 legal entity non-resident, 3 individual
// non-resident; 4 is undefined and has no rules. The rules of one notice are kept until another
// is loaded. No widgets: the model, the importers and the exchange read the not-used fields;
// the forms turn the rules into check collections (TXMLOrder62FormatCheck). Calling thread's
// data module.
class TOrder62FormatRules
{
public:
    static constexpr int kUndefinedKind = 4;
    static constexpr int kKinds = 4;

    // Nothing when the notice is the one loaded; otherwise reads its rules (none for -1 or a
    // notice without rows).
    void LoadRules(int noticeDocId);
    int NoticeDocID() const { return m_noticeDocId; }
    // Status "2" is non-resident, anything else resident; "LEGL"/"INDV", else kind 4.
    static int GetPersonKind(const QString &personType, const QString &taxStatus);
    static TFormatRuleCode CodeOf(const QString &code);
    // The rules of a kind in the notice's order; kind 4 throws Exception "Формат
    // неопределенного типа лица неопределен.".
    const QList<TFormatRule> &GetRules(int kind) const;
    // The fields that must stay empty for the kind of person; empty for kind 4.
    QStringList GetNotUsedFields(const QString &personType, const QString &taxStatus) const;
    // The same from a directory owner's row (person_type, tax_category) or a shareholder's row
    // (individual_or_entity, tax_status_code).
    QStringList GetNotUsedFieldsOfOwner(const TDataSet &owner) const;
    QStringList GetNotUsedFieldsOfShareholder(const TDataSet &shareholder) const;
    // Whether add_info must stay empty for the shareholder.
    bool IsAddInfoNotUsed(const TDataSet &shareholder) const;

private:
    std::array<QList<TFormatRule>, kKinds> m_rules;
    int m_noticeDocId = -1;
};

} // namespace tarn
