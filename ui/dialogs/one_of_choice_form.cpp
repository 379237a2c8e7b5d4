/*
 * Asks the user to pick one entry from a set of radio buttons in a modal dialog. Setup gives each
 * button its list position as its id in the button group, so the checked id is already the answer.
 * ChooseOneOfList ties the steps together: Setup, exec, then ChosenIndex.
 */
#include "one_of_choice_form.h"

#include "ui_one_of_choice_form.h"

#include <foundation/services/message_service.h>
#include <ui/forms/after_show.h>

#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>

#include <algorithm>

namespace tarn {

TOneOfChoiceForm::TOneOfChoiceForm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TOneOfChoiceForm>())
{
    ui->setupUi(this);
    m_variants = new QButtonGroup(this);
    QFont bold = ui->lblMessage->font();
    bold.setBold(true);
    ui->lblMessage->setFont(bold);
    QPalette navy = ui->lblMessage->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    ui->lblMessage->setPalette(navy);
    // Wide enough for its buttons and a short message, whatever the entries.
    setMinimumWidth(3 * ui->btnOk->sizeHint().width());
    // checkedId() is -1 while nothing is checked, so OK becomes available with the first choice.
    connect(m_variants, &QButtonGroup::idToggled, this,
            [this] { ui->btnOk->setEnabled(ChosenIndex() >= 0); });
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TOneOfChoiceForm::~TOneOfChoiceForm() = default;

// Adds buttons without removing earlier ones, so call it once per form.
void TOneOfChoiceForm::Setup(const QStringList &list, int columns, const QString &message)
{
    ui->lblMessage->setText(message);
    const int columnCount = std::max(columns, 1);
    // Rounds up, and the entries run down each column: 7 entries in 3 columns give 3 per column,
    // so entry 4 lands in row 1 of column 1. Fewer columns may be filled than asked for: 4 entries
    // in 3 columns give 2 per column and use only two.
    const int perColumn = std::max(1, int((list.size() + columnCount - 1) / columnCount));
    for (int i = 0; i < list.size(); ++i) {
        auto *radio = new QRadioButton(list.at(i), ui->rgVariants);
        m_variants->addButton(radio, i);
        ui->layVariants->addWidget(radio, i % perColumn, i / perColumn);
    }
    adjustSize();
}

int TOneOfChoiceForm::ChosenIndex() const
{
    return m_variants->checkedId();
}

void TOneOfChoiceForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QueueAfterShow(this, event, {});
}

int ChooseOneOfList(const QStringList &list, int columns, const QString &message)
{
    TOneOfChoiceForm form(QApplication::activeWindow());
    form.setWindowTitle(ApplicationTitle());
    form.Setup(list, columns, message);
    return form.exec() == QDialog::Accepted ? form.ChosenIndex() : -1;
}

} // namespace tarn
