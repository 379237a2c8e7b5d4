/*
 * Puts a question with five answers and ends the modal loop with the code of the one chosen. Every
 * button goes through done() with its own code, and reject() is routed there too, so Execute
 * returns just these codes.
 */
#include "yes_no_to_all_dialog.h"

#include "ui_yes_no_to_all_dialog.h"

#include <foundation/services/message_service.h>

#include <QStyle>

namespace tarn {

TfrmMessageDialogYesNoToAll::TfrmMessageDialogYesNoToAll(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmMessageDialogYesNoToAll>())
{
    ui->setupUi(this);
    setWindowTitle(ApplicationTitle());
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ui->Img->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize));

    const std::pair<QPushButton *, int> answers[] = {
        {ui->btnYes, mrYes},         {ui->btnNo, mrNo},         {ui->btnYesToAll, mrYesToAll},
        {ui->btnNoToAll, mrNoToAll}, {ui->btnCancel, mrCancel},
    };
    // The code is copied into the lambda, since the array is gone when the constructor returns.
    for (const auto &[button, result] : answers)
        connect(button, &QPushButton::clicked, this, [this, result = result] { done(result); });
}

TfrmMessageDialogYesNoToAll::~TfrmMessageDialogYesNoToAll() = default;

void TfrmMessageDialogYesNoToAll::SetMessage(const QString &text)
{
    ui->L_Message->setText(MessageDisplayText(text));
}

int TfrmMessageDialogYesNoToAll::Execute()
{
    return exec();
}

void TfrmMessageDialogYesNoToAll::reject()
{
    // QDialog's own reject() would answer Rejected (0) instead of mrCancel.
    done(mrCancel);
}

} // namespace tarn
