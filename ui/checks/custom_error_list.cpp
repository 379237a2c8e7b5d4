/*
 * Gives the error windows their common frame: form, copy link and menu item, geometry and signals.
 * Copying and picking go through the virtual GetErrorsText and GetSelectedIndex, so a descendant
 * supplies the list and decides when to call SelectCurrent. BeginErrors keeps the list code for
 * descendants to read back.
 */
#include "custom_error_list.h"

#include "ui_custom_error_list.h"

#include <foundation/widgets/system/widget_utils.h>
#include <ui/forms/window_geometry.h>

#include <QCloseEvent>
#include <QMenu>
#include <QTimer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// How long the copy link stays blue after a copy, so the click is seen.
static constexpr int copyFlashMs = 200;

TfrmCustomErrorList::TfrmCustomErrorList(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TfrmCustomErrorList>())
{
    ui->setupUi(this);
    // Closing also destroys the window, so whoever keeps a pointer to it must drop the pointer on
    // Closed.
    setAttribute(Qt::WA_DeleteOnClose);
    m_pmList = new QMenu(this);
    m_pmList->setObjectName(u"pmList"_s);
    m_miCopy = m_pmList->addAction(u"Копировать"_s);
    m_miCopy->setObjectName(u"miCopy"_s);
    connect(m_miCopy, &QAction::triggered, this, &TfrmCustomErrorList::miCopyClick);
    connect(ui->lbCopy, &TLinkLabel::clicked, this, &TfrmCustomErrorList::lbCopyClick);
}

TfrmCustomErrorList::~TfrmCustomErrorList() = default;

QWidget *TfrmCustomErrorList::pnClient() const
{
    return ui->pnClient;
}

void TfrmCustomErrorList::AddTopWidget(QWidget *widget)
{
    ui->layTop->insertWidget(0, widget);
}

void TfrmCustomErrorList::BeginErrors(const QString &listCode)
{
    m_listCode = listCode;
}

void TfrmCustomErrorList::EndErrors() {}

void TfrmCustomErrorList::ClearErrors() {}

void TfrmCustomErrorList::SelectCurrent()
{
    const int index = GetSelectedIndex();
    if (index >= 0)
        Q_EMIT SelectError(index);
}

bool TfrmCustomErrorList::IsPickKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

// metaObject() is virtual, so each descendant gets its own section: "tarn::TfrmErrorList" gives
// "TfrmErrorList". A name without a colon is kept whole, as -1 + 1 is 0.
QString TfrmCustomErrorList::layoutSection() const
{
    const QString name = QString::fromLatin1(metaObject()->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

void TfrmCustomErrorList::FormShow()
{
    // While embedded in a box the widget is no window, and its rectangle there must not mix with
    // the stored one.
    if (isWindow())
        RestoreWindowGeometry(*this, layoutSection());
}

void TfrmCustomErrorList::FormHide()
{
    if (isWindow())
        SaveWindowGeometry(*this, layoutSection());
}

void TfrmCustomErrorList::miCopyClick()
{
    CopyTextToClipboard(GetErrorsText());
}

void TfrmCustomErrorList::lbCopyClick()
{
    ui->lbCopy->SetLinkColor(Qt::blue);
    miCopyClick();
    // The label is the timer's context object: if it dies within the delay, the lambda is not run.
    QTimer::singleShot(copyFlashMs, ui->lbCopy, [label = ui->lbCopy] { label->SetLinkColor({}); });
}

void TfrmCustomErrorList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmCustomErrorList::hideEvent(QHideEvent *event)
{
    FormHide();
    QWidget::hideEvent(event);
}

void TfrmCustomErrorList::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    Q_EMIT Closed();
}

} // namespace tarn
