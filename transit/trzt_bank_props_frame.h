#pragma once

#include <documents/codes/tranzit_groups.h>
#include <foundation/services/bank_prop_type.h>

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class TTrzt_BankPropsF;
}

namespace tarn {

class TFieldBinder;
class TTrztSideRows;

// The bank requisites of one side of one agreement version (its row of trzt_agr_r_prop or
// trzt_agr_c_prop): a requisites code picked from the directory (bank_props of the side's
// participant, or clearing_organizations for the clearing organisation), the requisites as
// read-only text, and whether they still match the directory. The row stays pending until the
// page saves it (Save inside the editor's transaction, SaveCommitted after it). Owned by its
// page; GUI thread.
class TTrzt_BankPropsF final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_BankPropsF)

public:
    explicit TTrzt_BankPropsF(QWidget *parent = nullptr);
    ~TTrzt_BankPropsF() override;

    // Reads (or starts) the side's requisites row and shows it. participantText follows
    // "Реквизиты" in the lookup's caption.
    void Setup(int tranzitDocId, TBankPropType kind, const QString &participantText,
               bool readOnly, const QString &number, TAgrSide side);
    // The participant whose directory requisites are offered: by code, else by INN. With no
    // requisites code yet and exactly one directory entry, that entry is taken at once.
    void SetPerson(const QString &code, const QString &inn);
    void ShowRequisites();
    // The looked-up directory entry into the row (unless read-only).
    void TakeFromDirectory();
    // Empties the row but its keys.
    void Clear();
    void ShowState();
    // Offers the row to the directory under a code the user gives: an existing entry of that
    // code is replaced (after a question when the code is not the one proposed) and keeps its
    // bank_prop_id; a code is never entered twice.
    void SaveToDirectory();
    void btnToDirectoryClick();

    void Save();
    void SaveCommitted();
    void Cancel();
    bool IsModified() const;

    TTrztSideRows &Rows() const { return *qrBankProps; }
    bool MatchesDirectory() const { return m_matches; }
    int ParticipantId() const { return m_personId; }

private:
    QString kindCode() const;
    QString directoryTable() const;
    bool isClearing() const { return m_side == TAgrSide::asClearing; }
    void refreshLookup();
    bool loadDirectoryRow(const QString &code, QVariantMap &row) const;
    bool sameAsDirectory(const QVariantMap &row) const;
    // The bank_prop_id of the participant's directory entry of the kind under code (the first
    // of several); nullopt when there is none.
    std::optional<int> directoryEntryOf(const QString &code) const;

    std::unique_ptr<Ui::TTrzt_BankPropsF> ui;
    TTrztSideRows *qrBankProps = nullptr; // child
    TFieldBinder *m_binder = nullptr;     // child
    TBankPropType m_kind = TBankPropType::Rouble;
    TAgrSide m_side = TAgrSide::asSeller;
    QString m_number;
    bool m_readOnly = false;
    int m_tranzitDocId = 0;
    QString m_code;
    QString m_inn;
    bool m_personKnown = false;
    int m_personId = -1;
    bool m_matches = false;
};

} // namespace tarn
