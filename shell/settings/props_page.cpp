/*
 * Supplies what the settings pages have in common: empty defaults for the optional steps of
 * saving, and the disabling of a page's controls. ShowNeedsConnection sets m_needsConnection and
 * nothing here clears it, so a later SetPageUsable(true) still leaves the page disabled.
 */
#include "props_page.h"

#include <foundation/ui_support/control_state.h>

#include <QLabel>
#include <QLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TPropsPage::TPropsPage(ISettingsHost &host, QString caption, QWidget *parent)
    : QWidget(parent), m_host(host), m_caption(std::move(caption))
{
}

TPropsPage::~TPropsPage() = default;

void TPropsPage::CheckSave(bool) {}

void TPropsPage::SaveLast(bool) {}

void TPropsPage::ApplySaved() {}

bool TPropsPage::CanClose()
{
    return true;
}

void TPropsPage::SetPageUsable(bool usable)
{
    SetControlsDisabled(ChildControls(this), !usable || m_needsConnection, true, false);
}

void TPropsPage::ShowNeedsConnection()
{
    m_needsConnection = true;
    SetControlsDisabled(ChildControls(this), true, true, false);
    // Made after the controls were collected and disabled, so this call does not grey the notice
    // itself.
    auto *notice = new QLabel(QString::fromUtf16(kNeedsConnectionText), this);
    notice->setObjectName(u"lblNeedsConnection"_s);
    notice->setWordWrap(true);
    QFont font = notice->font();
    font.setBold(true);
    notice->setFont(font);
    if (layout())
        layout()->addWidget(notice);
    else
        notice->move(8, height() - 40);
}

} // namespace tarn
