#include "reminder_form.h"

#include "ui_reminder_form.h"

#include <foundation/services/message_service.h>

namespace tarn {

TfrmReminder::TfrmReminder(QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , ui(std::make_unique<Ui::TfrmReminder>())
{
    ui->setupUi(this);
    ui->cbSelectInterval->setCurrentIndex(-1);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmReminder::~TfrmReminder() = default;

void TfrmReminder::SetMessage(const QString &text)
{
    ui->Label1->setText(MessageDisplayText(text));
    adjustSize();
}

int TfrmReminder::Choice() const
{
    return ui->cbSelectInterval->currentIndex();
}

void TfrmReminder::SetChoice(int choice)
{
    ui->cbSelectInterval->setCurrentIndex(choice);
}

} // namespace tarn
