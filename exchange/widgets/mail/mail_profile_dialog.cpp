/*
 * Shows the profile names and returns the picked one, or nothing on cancel. The OK button and the
 * result both rely on ChosenName, so an empty name counts as no choice.
 */
#include "mail_profile_dialog.h"

#include "ui_mail_profile_dialog.h"

#include <QPushButton>

namespace tarn {

TfrmMailProfile::TfrmMailProfile(const QList<TMailProfile> &profiles, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmMailProfile>())
{
    ui->setupUi(this);
    // If several profiles are marked default, the last one ends up current.
    for (const TMailProfile &profile : profiles) {
        ui->lbProfiles->addItem(profile.Name);
        if (profile.Default)
            ui->lbProfiles->setCurrentRow(ui->lbProfiles->count() - 1);
    }
    QPushButton *ok = ui->btnBox->button(QDialogButtonBox::Ok);
    ok->setEnabled(!ChosenName().isEmpty());
    connect(ui->lbProfiles, &QListWidget::currentRowChanged, this,
            [this, ok] { ok->setEnabled(!ChosenName().isEmpty()); });
    connect(ui->lbProfiles, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(ui->btnBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->btnBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmMailProfile::~TfrmMailProfile() = default;

QString TfrmMailProfile::ChosenName() const
{
    // The current item may be unselected, so being current is not enough.
    const QListWidgetItem *item = ui->lbProfiles->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

std::optional<QString> TfrmMailProfile::Execute()
{
    // A double click accepts without passing the OK button, so the name is tested again.
    if (exec() != QDialog::Accepted || ChosenName().isEmpty())
        return std::nullopt;
    return ChosenName();
}

} // namespace tarn
