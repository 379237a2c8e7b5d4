/*
 * Asks for consent before a hand edit and remembers, for the life of the process, whether to ask
 * again. Confirm consults the shared flag first, runs the modal dialog only while it is set, and
 * then writes the check box back into it.
 */
#include "ol_warning_edit_arm.h"

#include "ui_ol_warning_edit_arm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace tarn {
namespace {

bool g_showAgain = true; // for the run: the program never stores the choice

} // namespace

TdlgWarningEditArm::TdlgWarningEditArm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_ui(std::make_unique<Ui::TdlgWarningEditArm>())
{
    m_ui->setupUi(this);
    // The style's own warning sign, as a message box shows it.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_ui->lbIcon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
    connect(m_ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TdlgWarningEditArm::~TdlgWarningEditArm() = default;

QCheckBox *TdlgWarningEditArm::CheckBox1() const
{
    return m_ui->CheckBox1;
}

bool TdlgWarningEditArm::ShowAgain()
{
    return g_showAgain;
}

void TdlgWarningEditArm::SetShowAgain(bool value)
{
    g_showAgain = value;
}

bool TdlgWarningEditArm::Confirm(QWidget *parent)
{
    if (!g_showAgain)
        return true;
    // With no parent the active window owns the dialog, so it still opens over the window in use.
    TdlgWarningEditArm dialog(parent ? parent->window() : QApplication::activeWindow());
    const bool answer = dialog.exec() == QDialog::Accepted;
    // Taken whichever button closed the dialog, so the choice to stop asking does not depend on
    // the answer.
    g_showAgain = dialog.m_ui->CheckBox1->isChecked();
    return answer;
}

} // namespace tarn
