#pragma once

#include <ownerlists/checks/order62_format_rules.h>
#include <ui/checks/check_collection.h>

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace tarn {

class TDataSet;
class TFrameBaseTypeF;

// The frames of a shareholder's dialog that take the notice's format rules; any may be null.
struct TOrder62CheckFrames
{
    TFrameBaseTypeF *ExtraData = nullptr;      // the issuer's extra data
    TFrameBaseTypeF *Account = nullptr;        // depo account and tax exemptions
    TFrameBaseTypeF *Bank = nullptr;           // the bank frame
    TFrameBaseTypeF *BankRequisites = nullptr; // the requisites frame inside it
    TFrameBaseTypeF *Questionnaire = nullptr;
    TFrameBaseTypeF *Legal = nullptr;      // the questionnaire of a legal entity
    TFrameBaseTypeF *Individual = nullptr; // the questionnaire of an individual
};

// The notice's owner-list format rules (TOrder62FormatRules) as check collections of the forms,
// one per kind of person: "M" required, "B" required within its block, "D" desirable, "N" must
// be empty, anything else optional. The rules of one notice are kept until another is loaded.
// Calling thread's data module; GUI thread.
class TXMLOrder62FormatCheck
{
public:
    static constexpr int kUndefinedKind = TOrder62FormatRules::kUndefinedKind;

    TXMLOrder62FormatCheck();
    ~TXMLOrder62FormatCheck();
    Q_DISABLE_COPY_MOVE(TXMLOrder62FormatCheck)

    // Nothing when the notice is the one loaded; otherwise reads its rules (none for -1 or a
    // notice without rows).
    void LoadRules(int noticeDocId);
    int NoticeDocID() const { return m_rules.NoticeDocID(); }
    static int GetPersonKind(const QString &personType, const QString &taxStatus)
    {
        return TOrder62FormatRules::GetPersonKind(personType, taxStatus);
    }
    // The checks of a kind; kind 4 throws Exception "Формат неопределенного типа лица
    // неопределен.".
    TCheckCollection &GetRules(int kind) const;
    // The plain rules the checks were made of.
    const TOrder62FormatRules &Rules() const { return m_rules; }
    QStringList GetNotUsedFields(const QString &personType, const QString &taxStatus) const
    {
        return m_rules.GetNotUsedFields(personType, taxStatus);
    }
    QStringList GetNotUsedFieldsOfOwner(const TDataSet &owner) const
    {
        return m_rules.GetNotUsedFieldsOfOwner(owner);
    }
    QStringList GetNotUsedFieldsOfShareholder(const TDataSet &shareholder) const
    {
        return m_rules.GetNotUsedFieldsOfShareholder(shareholder);
    }
    bool IsAddInfoNotUsed(const TDataSet &shareholder) const
    {
        return m_rules.IsAddInfoNotUsed(shareholder);
    }

    // Gives the frames the checks of the person's kind (apply: the controls are marked at once).
    // The undefined kind clears every frame's checks. Otherwise only the individual's or only the
    // legal entity's questionnaire is shown, the hidden one without checks; the questionnaire
    // frame takes the checks for its own controls only (not its nested frames'), and the bank
    // frames lose their earlier checks first.
    void ApplyToFrames(const QString &personType, const QString &taxStatus, bool apply,
                       const TOrder62CheckFrames &frames) const;

private:
    TOrder62FormatRules m_rules;
    std::array<std::unique_ptr<TCheckCollection>, TOrder62FormatRules::kKinds> m_checks;
};

} // namespace tarn
