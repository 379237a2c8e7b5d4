/*
 * Folds a content widget away under a header strip. Click, SetOpen and SetBlocked change the two
 * state flags and then run apply, which alone carries the open state to the button's sign, the
 * line and the content. A blocked header is always closed, and only Click emits Toggled.
 */
#include "collapsible_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TCollapsibleHeader::TCollapsibleHeader(QWidget *parent)
    : QWidget(parent)
    , m_button(new QToolButton(this))
    , m_caption(new QLabel(this))
    , m_line(new QFrame(this))
{
    m_button->setObjectName(u"pnlHideShow"_s);
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::TabFocus);
    m_caption->setObjectName(u"lblCaption"_s);
    m_line->setObjectName(u"spLine"_s);
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);

    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(m_button);
    strip->addWidget(m_caption, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(strip);
    layout->addWidget(m_line);
    // A fixed height leaves spare room in the frame's layout to the content.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(m_button, &QToolButton::clicked, this, &TCollapsibleHeader::Click);
    apply();
}

TCollapsibleHeader::~TCollapsibleHeader() = default;

void TCollapsibleHeader::SetContent(QWidget *content)
{
    m_content = content;
    if (m_content)
        m_content->setProperty(kCollapsibleContentProperty, true);
    apply();
}

void TCollapsibleHeader::SetCaption(const QString &caption)
{
    m_caption->setText(caption);
}

QString TCollapsibleHeader::Caption() const
{
    return m_caption->text();
}

void TCollapsibleHeader::SetOpen(bool open)
{
    m_open = open && !m_blocked;
    apply();
}

void TCollapsibleHeader::Click()
{
    // Code may call Click directly, past the disabled button, so both conditions are tested here
    // too.
    if (!isEnabled() || m_blocked)
        return;
    m_open = !m_open;
    // Applied before the signal, so that slots measuring heights find the content already shown or
    // hidden.
    apply();
    Q_EMIT Toggled(m_open);
}

void TCollapsibleHeader::SetBlocked(bool blocked)
{
    m_blocked = blocked;
    // The open state is not remembered: unblocking leaves the header closed.
    if (blocked)
        m_open = false;
    QPalette look = palette();
    // A default-constructed QPalette is the application's, so unblocking does not pick up a grey
    // set earlier.
    const QColor ink = blocked ? QColor(128, 128, 128) : QPalette().color(QPalette::WindowText);
    // Without a colour group this sets all of them, so the disabled button shows the same ink.
    look.setColor(QPalette::ButtonText, ink);
    look.setColor(QPalette::WindowText, ink);
    m_button->setPalette(look);
    m_line->setPalette(look);
    m_button->setEnabled(!blocked);
    apply();
}

void TCollapsibleHeader::apply()
{
    m_button->setText(m_open ? u"-"_s : u"+"_s);
    m_line->setVisible(m_open);
    if (m_content)
        m_content->setVisible(m_open);
}

} // namespace tarn
