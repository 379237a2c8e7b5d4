#include "ol_warning_edit_arm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

bool g_showAgain = true; // for the run: the program never stores the choice

} // namespace

TdlgWarningEditArm::TdlgWarningEditArm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_checkBox(new QCheckBox(this))
{
    setObjectName(u"dlgWarningEditArm"_s);
    setWindowTitle(u" Предупреждение"_s);
    auto *icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
    icon->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(
        u"После редактирования реквизитов клиента в списке необходимо \"Перенести данные в "
        "Справочник\".  В противном случае введенные данные будут закреплены за клиентом "
        "только в текущем списке и в дальнейшем будут потеряны!  "_s,
        this);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    m_checkBox->setObjectName(u"CheckBox1"_s);
    m_checkBox->setText(u"Выводить предупреждение в дальнейшем"_s);
    m_checkBox->setChecked(true);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(u"Продолжить"_s, QDialogButtonBox::AcceptRole)->setObjectName(u"btOk"_s);
    buttons->addButton(u"Отменить"_s, QDialogButtonBox::RejectRole)->setObjectName(u"btCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_checkBox);
    layout->addWidget(buttons);
}

TdlgWarningEditArm::~TdlgWarningEditArm() = default;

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
    TdlgWarningEditArm dialog(parent ? parent->window() : QApplication::activeWindow());
    const bool answer = dialog.exec() == QDialog::Accepted;
    g_showAgain = dialog.m_checkBox->isChecked();
    return answer;
}

} // namespace tarn
