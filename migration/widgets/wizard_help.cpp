/*
 * Shows the built-in help page of the migration wizard in a modal dialog that lives on the stack
 * of ShowWizardHelp until the user closes it.
 */
#include "wizard_help.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TWizardHelp::TWizardHelp(QWidget *parent)
    : QDialog(parent)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(u"TWizardHelp"_s);
    setWindowTitle(u"Подсказка - Мастер миграции данных"_s);
    m_browser->setObjectName(u"HelpBrowser"_s);
    m_browser->setOpenExternalLinks(true);
    // If the resource cannot be opened, the dialog still appears, with an empty browser.
    QFile page(u":/sorvel/help/sorvel_help.html"_s);
    if (page.open(QIODevice::ReadOnly))
        m_browser->setHtml(QString::fromUtf8(page.readAll()));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(u"Закрыть"_s);
    // The Close button has the reject role, so its click arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addWidget(buttons);
    resize(620, 520);
}

void ShowWizardHelp(QWidget *parent)
{
    TWizardHelp help(parent);
    help.exec();
}

} // namespace tarn
