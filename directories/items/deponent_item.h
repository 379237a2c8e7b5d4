#pragma once

#include <ui/forms/directory_item_base.h>

#include <memory>

namespace Ui {
class TfrmDirectoryItemDeponent;
}

namespace tarn {

class TDependentRows;

// A depositor or a client (investor) of the depository, by IS_CLIENT: its code, names, the
// agreement it is served under; it leads on to its questionnaire, its depo accounts and, for a
// client, its KRVH sections. Deleting it deletes its accounts and sections in the same save.
// Owned by the directory window (or the settings' "Анкета"); GUI thread.
class TfrmDirectoryItemDeponent final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemDeponent)

public:
    explicit TfrmDirectoryItemDeponent(QWidget *parent = nullptr);
    ~TfrmDirectoryItemDeponent() override;

    bool Execute() override;
    void GetKeyErrorText(QString &text) const override;
    void DeleteRecord() override;
    void ApplyUpdates(TDataSet &dataSet) override;
    void CancelUpdates(TDataSet &dataSet) override;

    // A row without a valid code stops the action with a warning (WarnAndAbort).
    void RequireValidCode();
    void btAnketClick();
    void btAccountsClick();
    void Button2Click();

protected:
    void CheckBeforeSave(QString &errorText) override;

private:
    QString code() const;

    std::unique_ptr<Ui::TfrmDirectoryItemDeponent> ui;
    TDependentRows *qAccounts; // children
    TDependentRows *qSections;
};

} // namespace tarn
