#pragma once

#include "ol_client_frames.h"
#include "ol_selection_entry.h"

#include <ownerlists/model/order62_model.h>
#include <ownerlists/select/account_types.h>
#include <ui/controls/difference_marks.h>

#include <memory>

class QAbstractButton;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TfrmO62SelectFromDirectory;
}

namespace tarn {

class TCodeEdit;
struct TOwnerListClientFinding;
class TframeOlAllSecBalancesF;
class TfrmO62SelectFromDirectory;

// Parts of a shareholder written back from a kept packed copy (the registered client's data of
// a change block); each writes the current shareholder and leaves the rest of it alone.
// The questionnaire, documents, phones, codes and tax exemptions; the account, the payment
// fields, the change marks and the balances stay.
void SetShareholderAnketData(TDBOrder62 &model, const TShareholderPack &kept);
// The rouble payment fields of the row and the currency requisites rows.
void SetShareholderAccountData(TDBOrder62 &model, const TShareholderPack &kept);
// The balances with their encumbrances and securities in delivery.
void SetSecBalancesData(TDBOrder62 &model, const TShareholderPack &kept);

// The registered client of a change block (the DEL entry before the changed one) as it was
// when the dialog opened, and the texts the choice panel showed then, against which the
// dialog marks what changed.
struct TDirectoryChoiceBlock
{
    TShareholderPack Registered;
    TControlTexts Remembered;
    QWidget *Body = nullptr; // not owned
};

// One of the three "Включить в список" choices of a change block: a pair of buttons (take the
// new data / "Без изменений") over a Y/N field of the shareholder. Owned by its dialog.
class TChangeDataSwitch
{
public:
    TChangeDataSwitch(TfrmO62SelectFromDirectory &dialog, QAbstractButton *change,
                      QAbstractButton *keep, const QString &field);
    virtual ~TChangeDataSwitch() = default;
    Q_DISABLE_COPY_MOVE(TChangeDataSwitch)

    bool IsSet() const;
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // What a click on one of the buttons does: refused when read-only (the buttons follow the
    // field again), else the field and the data change.
    void Click(bool set);
    // The buttons from the field, then Show.
    void Reset();
    virtual void Show() = 0;

protected:
    virtual void Apply(bool set) = 0;
    TfrmO62SelectFromDirectory &m_dialog;

private:
    void pressButtons();
    QAbstractButton *m_change;
    QAbstractButton *m_keep;
    QString m_field;
    bool m_readOnly = false;
};

class TAnketSwitch final : public TChangeDataSwitch
{
public:
    explicit TAnketSwitch(TfrmO62SelectFromDirectory &dialog);
    void Show() override;

protected:
    void Apply(bool set) override;
};

class TBankPropSwitch final : public TChangeDataSwitch
{
public:
    explicit TBankPropSwitch(TfrmO62SelectFromDirectory &dialog);
    void Show() override;

protected:
    void Apply(bool set) override;
};

class TQuantitySwitch final : public TChangeDataSwitch
{
public:
    explicit TQuantitySwitch(TfrmO62SelectFromDirectory &dialog);
    void Show() override;

protected:
    void Apply(bool set) override;
};

// One client of an owner list put into the list from the owner directory: client code, depo
// account, additional information and balances on the first page, the questionnaire, account
// and bank requisites on the inherited ones. Works on the model's current shareholder. In a
// change block (change mode) the directory choice is fixed and three switches say which data
// come from the directory. Made invisible (check-only) it checks the list's clients for the
// editor. Owned by its caller; GUI thread.
class TfrmO62SelectFromDirectory final : public TfrmO62BaseClientDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmO62SelectFromDirectory)

public:
    TfrmO62SelectFromDirectory(QWidget *parent, TDBOrder62 &model, TSelectClientMode mode,
                               bool checkOnly);
    ~TfrmO62SelectFromDirectory() override;

    TDBOrder62 &Model() const { return m_model; }
    TSelectClientMode Mode() const { return m_mode; }
    TCodeEdit *edClientCode() const;
    TCodeEdit *edAccountType() const;
    TCodeEdit *edAccountCode() const;
    QPlainTextEdit *mmName() const;
    QLineEdit *edAdditional() const;
    QGroupBox *gbChange() const;
    QPushButton *btChangeOwner() const;
    QPushButton *btFromDirectory() const;
    QPushButton *btToDirectory() const;
    QAbstractButton *SwitchButton(const QString &name) const;
    TframeOlAllSecBalancesF *frmOlAllSecBalances() const;
    TDirectoryChoiceBlock &ChoiceBlock() { return m_choice; }

    void SetCaption(const QString &caption);
    // A view of the balances only: no directory choice, no change group, no OK.
    void SetBalancesView(bool balancesOnly);
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }

    // The client code was chosen (left, typed or picked): quantities warned about, add_info
    // and the account filled from the directory.
    void ClientCodeChosen();
    // The account type changed: its single account, or none.
    void AccountTypeChosen();
    // Add mode: the chosen client and account go into the shareholder.
    void ApplyChoice();
    // Marks what differs from the registered client (change mode).
    void MarkDifferences();

    void btChangeOwnerClick();
    void btToDirectoryClick();
    void btFromDirectoryClick();

    void ApplyFormatRules() override;
    bool CheckData() override;
    void done(int result) override;

protected:
    bool IsDataModified() const override;
    void CheckBeforeSave(QString &errorText) override;
    void UpdateData() override;
    void FormShow() override;

private:
    void setupLookups();
    void pageChanged(int index);
    void keepRegisteredClient();
    void refreshAccountLookups();
    void setDirectoryReadOnly();
    bool requiredFilled(bool warn);
    bool checkBalances();
    void checkDuplicates();
    void checkRegisteredList();
    void checkPayAccount();
    QWidget *findingControl(const TOwnerListClientFinding &finding) const;

    std::unique_ptr<Ui::TfrmO62SelectFromDirectory> m_ui;
    TDBOrder62 &m_model;
    TSelectClientMode m_mode;
    bool m_checkOnly;
    bool m_readOnly = false;
    bool m_directoryChanged = false;
    QString m_lastClientCode;
    TAccountTypeCollection m_accounts;
    TDirectoryChoiceBlock m_choice;
    std::vector<std::unique_ptr<TChangeDataSwitch>> m_switches;
};

} // namespace tarn
