#pragma once

#include <ui/checks/check_collection.h>

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace tarn {

class TDataSet;

// The owner-list format rules a corporate action's notice sends (ol_advice_fields, joined to
// the database fields of xmlpath_rel_field), as check collections for the four kinds of person:
// 0 legal entity resident, 1 individual resident, 2 legal entity non-resident, 3 individual
// non-resident; 4 is undefined and has no rules. Codes: "M" required, "B" required within its
// block, "D" desirable (a warning), "N" not to be filled, anything else ("O") optional. The
// rules of one notice are kept until another is loaded. Calling thread's data module.
class TXMLOrder62FormatCheck
{
public:
    static constexpr int kUndefinedKind = 4;

    TXMLOrder62FormatCheck();
    ~TXMLOrder62FormatCheck();
    Q_DISABLE_COPY_MOVE(TXMLOrder62FormatCheck)

    // Nothing when the notice is the one loaded; otherwise reads its rules (none for -1 or a
    // notice without rows).
    void LoadRules(int noticeDocId);
    int NoticeDocID() const { return m_noticeDocId; }
    // Status "2" is non-resident, anything else resident; "LEGL"/"INDV", else kind 4.
    static int GetPersonKind(const QString &personType, const QString &taxStatus);
    // The rules of a kind; kind 4 throws Exception "Формат неопределенного типа лица
    // неопределен.".
    TCheckCollection &GetRules(int kind) const;
    // The fields that must stay empty for the kind of person; empty for kind 4.
    QStringList GetNotUsedFields(const QString &personType, const QString &taxStatus) const;
    // The same from a directory owner's row (person_type, tax_category) or a shareholder's row
    // (individual_or_entity, tax_status_code).
    QStringList GetNotUsedFieldsOfOwner(const TDataSet &owner) const;
    QStringList GetNotUsedFieldsOfShareholder(const TDataSet &shareholder) const;
    // Whether add_info must stay empty for the shareholder.
    bool IsAddInfoNotUsed(const TDataSet &shareholder) const;

private:
    std::array<std::unique_ptr<TCheckCollection>, 4> m_rules;
    int m_noticeDocId = -1;
};

} // namespace tarn
