/*
 * Fills the base dialog's body with the reminder text and the interval list, where the choice
 * travels as a plain list index that the caller may preset before running the dialog and reads
 * back afterwards.
 */
#include "reminder_form.h"

#include "ui_reminder_form.h"

#include <foundation/services/message_service.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmReminder::TfrmReminder(QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmReminder>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u" Напоминание"_s);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Starts the list blank, so OK without a pick gives -1, which TReminder takes as keeping the
    // current interval.
    ui->cbSelectInterval->setCurrentIndex(-1);
    FormCreate();
}

TfrmReminder::~TfrmReminder() = default;

void TfrmReminder::SetMessage(const QString &text)
{
    ui->Label1->setText(MessageDisplayText(text));
    // The new text changes the label's size, so the window is fitted again.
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
