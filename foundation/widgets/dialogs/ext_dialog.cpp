#include "ext_dialog.h"

#include "ui_ext_dialog.h"

#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmExtDialog::TfrmExtDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmExtDialog>())
    , m_okResult(IDOK)
    , m_cancelResult(IDCANCEL)
{
    ui->setupUi(this);
    // No close button in the title: the dialog ends with one of its buttons (or Escape).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(ApplicationTitle());
    m_minTopHeight = ui->Panel1->minimumHeight();
    m_topHeight = m_minTopHeight;
    m_detailsHeight = height() - m_topHeight;

    // The details read as part of the box, not as an input field.
    for (QWidget *pane :
         {static_cast<QWidget *>(ui->mmText), static_cast<QWidget *>(ui->lbMessageText)}) {
        QPalette palette = pane->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        pane->setPalette(palette);
    }
    ui->lbMessageText->hide();
    // A line the protocol indents with a tab (the folder a refused file went to, under its
    // error) reads as indented, not as a run of blanks.
    ui->mmText->setTabStopDistance(4 * ui->mmText->fontMetrics().horizontalAdvance(u' '));

    connect(ui->OKBtn, &QPushButton::clicked, this, [this] { done(m_okResult); });
    connect(ui->CancelBtn, &QPushButton::clicked, this, [this] { done(m_cancelResult); });
    connect(ui->DetailsBtn, &QPushButton::clicked, this, &TfrmExtDialog::DetailsBtnClick);
    SetDetailsVisible(false);
}

TfrmExtDialog::~TfrmExtDialog()
{
    // The error list is the caller's: it must not die with the dialog.
    releaseErrorList();
}

void TfrmExtDialog::SetMessage(const QString &text)
{
    ui->lbText->setText(MessageDisplayText(text));
    fitHeights();
}

// The room the box may take on its screen, its frame left out.
static QSize extDialogRoom(const QWidget &dialog)
{
    const QScreen *shown = dialog.screen();
    const QSize room = shown ? shown->availableSize() : QSize(1280, 800);
    return room - QSize(40, 80);
}

// The message part grows with its text, so no line is cut: a word that cannot wrap (a folder's
// path) widens the box up to its screen, and a text taller than the screen scrolls. It never
// shrinks below the layout's height.
void TfrmExtDialog::fitMessage()
{
    QLabel &label = *ui->lbText;
    const QSize room = extDialogRoom(*this);
    const QMargins margins = ui->layPanel2->contentsMargins();
    const int around = ui->IconPanel->minimumWidth() +
                       std::max(ui->ButtonPanel->minimumWidth(),
                                ui->ButtonPanel->sizeHint().width()) +
                       margins.left() + margins.right();
    const QFontMetrics metrics(label.font());
    int word = 0;
    static const QRegularExpression blanks(u"\\s+"_s);
    for (const QString &part : label.text().split(blanks, Qt::SkipEmptyParts))
        word = std::max(word, metrics.horizontalAdvance(part));
    // A character's allowance keeps the widest word clear of the edge when the box has room;
    // it is never a reason to scroll: only a word wider than the box can show scrolls.
    const int longest = word + metrics.averageCharWidth();
    const int widest = std::max(room.width() - around, width() - around);
    const bool scrolls = word > widest;
    const int labelWidth = std::clamp(longest, width() - around, widest);
    label.setMinimumWidth(scrolls ? longest : 0);
    if (labelWidth + around > width())
        resize(labelWidth + around, height());

    const int sideways = scrolls ? ui->scMessage->horizontalScrollBar()->sizeHint().height() : 0;
    const int textHeight = label.heightForWidth(std::max(labelWidth, label.minimumWidth()));
    const int wanted = std::max({m_minTopHeight,
                                 textHeight + sideways + margins.top() + margins.bottom(),
                                 ui->ButtonPanel->minimumSizeHint().height()});
    const int limit =
        std::max(m_minTopHeight, room.height() - (IsDetailsVisible() ? m_detailsHeight : 0));
    m_topHeight = std::min(wanted, limit);
    ui->Panel1->setMinimumHeight(m_topHeight);
    ui->Panel1->setMaximumHeight(m_topHeight);
}

static QStyle::StandardPixmap extDialogIcon(unsigned flags, bool &hasIcon)
{
    hasIcon = true;
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION:
        return QStyle::SP_MessageBoxQuestion;
    case MB_ICONWARNING:
        return QStyle::SP_MessageBoxWarning;
    case MB_ICONINFORMATION:
        return QStyle::SP_MessageBoxInformation;
    default:
        hasIcon = false;
        return QStyle::SP_CustomBase;
    }
}

void TfrmExtDialog::SetFlags(unsigned flags)
{
    struct TButtons
    {
        QString okCaption;
        int okResult;
        QString cancelCaption; // empty: the cancel button is disabled
        int cancelResult;
    };
    const unsigned type = flags & 15;
    TButtons buttons;
    switch (type) {
    case 0:
        buttons = {u"OK"_s, IDOK, {}, IDCANCEL};
        break;
    case 1:
        buttons = {u"ОК"_s, IDOK, u"Отмена"_s, IDCANCEL};
        break;
    case 4:
        buttons = {u"Да"_s, IDYES, u"Нет"_s, IDNO};
        break;
    case 5:
        buttons = {u"Повтор"_s, mrRetry, u"Отмена"_s, IDCANCEL};
        break;
    case 6:
        buttons = {u"Исправить"_s, IDYES, u"Продолжить"_s, IDNO};
        break;
    case 7:
        buttons = {u"Продолжить"_s, IDYES, u"Отменить"_s, IDCANCEL};
        break;
    default:
        throw Exception(u"Функция TfrmExtDialog.SetFlags(%1), AFlags and MB_TYPEMASK = %2\r"
                        u"Неизвестное значение!"_s.arg(flags)
                            .arg(type));
    }

    bool hasIcon = false;
    const QStyle::StandardPixmap icon = extDialogIcon(flags, hasIcon);
    if (hasIcon) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        ui->imgIcon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size));
    } else {
        ui->imgIcon->clear();
    }

    ui->OKBtn->setText(buttons.okCaption);
    m_okResult = buttons.okResult;
    m_cancelResult = buttons.cancelResult;
    SetCancelEnabled(!buttons.cancelCaption.isEmpty());
    if (!buttons.cancelCaption.isEmpty())
        ui->CancelBtn->setText(buttons.cancelCaption);
    // The buttons' width is the message's loss.
    fitHeights();
}

// A button that does nothing is not shown: a result box has its one button.
void TfrmExtDialog::SetCancelEnabled(bool enabled)
{
    ui->CancelBtn->setEnabled(enabled);
    ui->CancelBtn->setVisible(enabled);
}

void TfrmExtDialog::UseMemoDetails(const QString &details)
{
    ui->lbMessageText->hide();
    ui->mmText->show();
    if (!details.trimmed().isEmpty())
        ui->mmText->setPlainText(MessageDisplayText(details));
}

void TfrmExtDialog::UseListDetails(const QStringList &lines)
{
    ui->mmText->hide();
    ui->lbMessageText->show();
    ui->lbMessageText->addItems(lines);
}

void TfrmExtDialog::UseErrorListDetails(QWidget *errorList)
{
    ui->mmText->hide();
    ui->lbMessageText->hide();
    SetDetailsButtonVisible(false);
    SetDetailsVisible(true);
    m_errorList = errorList;
}

void TfrmExtDialog::SetDetailsButtonVisible(bool visible)
{
    ui->DetailsBtn->setVisible(visible);
}

void TfrmExtDialog::SetDetailsVisible(bool visible)
{
    ui->DetailsPanel->setVisible(visible);
    ui->DetailsPanel->setEnabled(visible);
    ui->DetailsBtn->setText(visible ? u"<< Подробнее"_s : u"Подробнее >>"_s);
    fitHeights();
}

void TfrmExtDialog::fitHeights()
{
    fitMessage();
    // Folded, the box is only as high as its message part and cannot be stretched.
    const bool visible = IsDetailsVisible();
    setMaximumHeight(visible ? QWIDGETSIZE_MAX : m_topHeight);
    resize(width(), visible ? m_topHeight + m_detailsHeight : m_topHeight);
}

bool TfrmExtDialog::IsDetailsVisible() const
{
    return !ui->DetailsPanel->isHidden();
}

void TfrmExtDialog::DetailsBtnClick()
{
    SetDetailsVisible(!IsDetailsVisible());
}

int TfrmExtDialog::Execute()
{
    return exec();
}

void TfrmExtDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    embedErrorList();
}

void TfrmExtDialog::embedErrorList()
{
    if (!m_errorList || m_errorListEmbedded)
        return;
    m_errorListParent = m_errorList->parentWidget();
    m_errorListFlags = m_errorList->windowFlags();
    m_errorList->setParent(ui->DetailsPanel, Qt::Widget);
    ui->layDetailsPanel->addWidget(m_errorList);
    m_errorList->show();
    m_errorListEmbedded = true;
}

void TfrmExtDialog::releaseErrorList()
{
    if (!m_errorListEmbedded)
        return;
    m_errorListEmbedded = false;
    if (!m_errorList)
        return;
    ui->layDetailsPanel->removeWidget(m_errorList);
    m_errorList->setParent(m_errorListParent, m_errorListFlags);
}

void TfrmExtDialog::done(int result)
{
    const bool hadErrorList = m_errorListEmbedded && m_errorList;
    releaseErrorList();
    // The error list learns that its box closed, as if it had been closed itself.
    if (hadErrorList && m_errorList)
        m_errorList->close();
    QDialog::done(result);
}

void TfrmExtDialog::reject()
{
    done(ui->CancelBtn->isEnabled() ? m_cancelResult : m_okResult);
}

// ---------------------------------------------------------------------------------------------

int ExecExtDialog(const QString &text, const QString &details, unsigned flags, bool cancelEnabled,
                  bool showDetails)
{
    TfrmExtDialog dialog;
    dialog.SetMessage(text);
    dialog.SetFlags(flags);
    dialog.SetCancelEnabled(cancelEnabled);
    dialog.UseMemoDetails(details);
    dialog.SetDetailsVisible(showDetails);
    return dialog.Execute();
}

int ShowExtDialogList(const QString &text, const QStringList &lines, unsigned flags,
                      bool cancelEnabled)
{
    TfrmExtDialog dialog;
    dialog.SetMessage(text);
    dialog.SetFlags(flags);
    dialog.SetCancelEnabled(cancelEnabled);
    dialog.UseListDetails(lines);
    return dialog.Execute();
}

int ShowExtDialogMemo(const QString &text, unsigned flags)
{
    TfrmExtDialog dialog;
    dialog.SetMessage(text);
    dialog.SetFlags(flags);
    dialog.SetDetailsButtonVisible(false);
    dialog.SetCancelEnabled(true);
    return dialog.Execute();
}

int ShowExtDialogErrors(const QString &text, QWidget *errorList, unsigned flags, bool cancelEnabled)
{
    TfrmExtDialog dialog;
    dialog.SetMessage(text);
    dialog.SetFlags(flags);
    dialog.SetCancelEnabled(cancelEnabled);
    dialog.UseErrorListDetails(errorList);
    return dialog.Execute();
}

} // namespace tarn
