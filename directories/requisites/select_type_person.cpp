/*
 * Asks the user for a person type through SelectPersonType, which builds the dialog, sets its
 * message and runs it in one call. The OK button stays disabled until a type is marked, so an
 * accepted dialog carries one. A rejected dialog yields Cancel.
 */
#include "select_type_person.h"

#include "ui_select_type_person.h"

#include <foundation/services/message_service.h>

#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>

namespace tarn {

TDialogSelectTypePerson::TDialogSelectTypePerson(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TDialogSelectTypePerson>())
{
    ui->setupUi(this);
    // A question the run waits on: no close button, the choice or "Отмена" answers it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->B_Ok->setEnabled(false);
    // A button group is exclusive by default, so at most one type is checked and Choice can test
    // them in turn.
    auto *types = new QButtonGroup(this);
    types->addButton(ui->rbIndividual);
    types->addButton(ui->rbLegal);
    connect(types, &QButtonGroup::buttonClicked, this, &TDialogSelectTypePerson::rgTypePersonClick);
    connect(ui->B_Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TDialogSelectTypePerson::~TDialogSelectTypePerson() = default;

void TDialogSelectTypePerson::SetMessage(const QString &text)
{
    ui->lMessage->setText(MessageDisplayText(text));
}

TPersonTypeChoice TDialogSelectTypePerson::Choice() const
{
    if (ui->rbIndividual->isChecked())
        return TPersonTypeChoice::Individual;
    if (ui->rbLegal->isChecked())
        return TPersonTypeChoice::Legal;
    return TPersonTypeChoice::Cancel;
}

void TDialogSelectTypePerson::rgTypePersonClick()
{
    ui->B_Ok->setEnabled(Choice() != TPersonTypeChoice::Cancel);
}

TPersonTypeChoice SelectPersonType(const QString &message)
{
    TDialogSelectTypePerson dialog(QApplication::activeWindow());
    dialog.SetMessage(message);
    // Choice would still report a marked type after Esc, so the result of exec is tested first.
    if (dialog.exec() != QDialog::Accepted)
        return TPersonTypeChoice::Cancel;
    return dialog.Choice();
}

} // namespace tarn
