#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmMessageDialogYesNoToAll;
}

namespace tarn {

// The question box for runs of like items: the answer may hold for all the items that follow.
// Its modal result is mrYes, mrNo, mrYesToAll, mrNoToAll or mrCancel (closing the box is
// cancel). Shown by the message service (ShowYesNoToAllDialog); owned by its caller; GUI
// thread only.
class TfrmMessageDialogYesNoToAll final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMessageDialogYesNoToAll)

public:
    // The caption is the application's title as it is now.
    explicit TfrmMessageDialogYesNoToAll(QWidget *parent = nullptr);
    ~TfrmMessageDialogYesNoToAll() override;

    void SetMessage(const QString &text);
    // Shows the box modally; returns the modal result.
    int Execute();

    // Escape and the window's close button answer cancel, as the cancel button does.
    void reject() override;

private:
    std::unique_ptr<Ui::TfrmMessageDialogYesNoToAll> ui;
};

} // namespace tarn
