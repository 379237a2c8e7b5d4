#pragma once

#include "page_switcher.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TfrmBaseDialog;
}

namespace tarn {

// Base of the program's dialogs: a body panel (pnBody) above OK / Cancel / Help, and the save
// cycle run when the dialog closes. Descendants put their controls on pnBody() from their own
// body form (ui->setupUi(pnBody())) and override the data operations:
//   InitData        at creation: load the data (Modified becomes false);
//   UpdateData      move what the controls hold into the data;
//   CheckBeforeSave a reason not to save at all, shown as a warning;
//   CheckData       run checks into SyntaxChecker(), then return the base's answer;
//   SaveData / CancelData at the end.
// Closing with OK saves when the user still holds its right (SetOkPermission) and the checks
// pass (or the user goes on despite them); Cancel, Esc or the caption button of a modified
// dialog first asks whether to save. A dialog shown without a modal loop only calls CancelData
// when closed.
//
// The most derived class calls FormCreate() as the last statement of its constructor (an
// intermediate base does not), so InitData runs on the complete object. Exceptions of the data
// operations leave the closing: the dialog stays open. Owned by its caller; GUI thread.
class TfrmBaseDialog : public QDialog, public IPageSwitcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBaseDialog)

public:
    explicit TfrmBaseDialog(QWidget *parent = nullptr);
    ~TfrmBaseDialog() override;

    void SetOkEnabled(bool value);
    // The right OK asks for, read when OK is pressed rather than when the dialog opened: a
    // right taken away meanwhile, or the user deleted, refuses OK in words, nothing is saved and
    // the dialog stays open with what was typed. An empty code asks only that the user may still
    // act. Unset, OK asks nothing (dialogs used before a login).
    void SetOkPermission(const QString &permissionId);
    // The help page btHelp opens; btHelp is shown exactly when key is not empty.
    void SetHelpFile(const QString &key);
    const QString &HelpKey() const { return m_helpKey; }
    // Modified or IsDataModified().
    bool IsModified() const;
    // Runs UpdateData and the checks without saving or closing (a check button of a
    // descendant) and shows what they found, or "Ошибок не обнаружено".
    void VerifyData();
    // Brings page pageIndex of the dialog to the front; nothing here.
    void ShowPage(int pageIndex) override;

    // Runs the save cycle; the dialog closes only when it allows.
    void done(int result) override;

protected:
    // The panel of the descendant's controls.
    QWidget *pnBody() const;
    // Adds a control of the descendant to the bottom row: at the left after Help, or at the
    // right after Cancel; the row takes it over.
    enum class TBottomSide { Left, Right };
    void AddBottomWidget(QWidget *widget, TBottomSide side);

    virtual void InitData();
    virtual bool IsDataModified() const;
    // True when the syntax checker holds no result (a warning counts as one).
    virtual bool CheckData();
    // Sets errorText to the reason the data cannot be saved; empty here.
    virtual void CheckBeforeSave(QString &errorText);
    virtual void UpdateData();
    virtual void SaveData();
    virtual void CancelData();

    // Creation: InitData under the hourglass. Overrides call the base first.
    virtual void FormCreate();
    // Each showing: ends the syntax checker's run and lays the tab order out. Overrides call
    // the base first.
    virtual void FormShow();
    // After each showing, once the dialog is visible; empty here.
    virtual void FormAfterShow();

    void showEvent(QShowEvent *event) override;

    // The close handler: the save cycle for modal result (QDialog::Accepted, Rejected, another
    // code of a descendant, or none without a modal loop); may turn Rejected into Accepted.
    // True when the dialog may close. A descendant that asks more on closing overrides it and
    // asks only when the base allowed.
    virtual bool FormCloseQuery(int &modalResult);
    // The OK path of the cycle: UpdateData, CheckBeforeSave, CheckData and SaveData; true when
    // the dialog may close. A descendant whose OK does not save through the cycle overrides it.
    virtual bool OkCloseQuery();

    // Set by descendants when their data changed; InitData clears it.
    bool Modified = false;

private:
    // Moves the focus to btOk when it can take it; false when the control being left refused.
    bool focusOkButton();
    // Whether the user may still do what OK does (SetOkPermission); false when the refusal
    // was shown.
    bool okPermitted() const;
    // UpdateData and CheckBeforeSave; false when a reason not to save was shown.
    bool updateAndCheckBeforeSave();
    // A check run owned by this dialog; CheckData's answer.
    bool runCheckData();
    void btHelpClick();

    std::unique_ptr<Ui::TfrmBaseDialog> ui;
    QString m_helpKey;
    std::optional<QString> m_okPermission;
    bool m_created = false;
};

} // namespace tarn
