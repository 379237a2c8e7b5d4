/*
 * Builds a message box from a file name, an optional reason and an action, then lets the user copy
 * the file elsewhere or hand it to the desktop. The constructor settles the text and wires the
 * buttons; saving asks askSaveFile for a target, which a caller may replace once the box is
 * constructed.
 */
#include "no_viewer_dialog.h"

#include "file_viewer.h"
#include "ui_no_viewer_dialog.h"

#include <platform/core/exceptions.h>
#include <ui/dialogs/file_dialogs.h>

#include <QFile>
#include <QFileInfo>
#include <QStyle>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmNoViewer::TfrmNoViewer(const QString &fileName, const QString &shownName, QWidget *parent,
                           const QString &reason, TNoViewerAction action)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmNoViewer>())
    , m_fileName(fileName)
    , m_shownName(shownName.isEmpty() ? QFileInfo(fileName).fileName() : shownName)
{
    ui->setupUi(this);
    const int icon = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ui->lbIcon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(icon));
    // Without a reason the action is ignored. Both names go into one arg call, so a "%3" inside a
    // file name stays literal.
    const QString why =
        reason.isEmpty() ? u"Программа не может показать файл «%1»: в ней нет средства "
                           u"просмотра файлов этого вида."_s.arg(m_shownName)
                         : u"Программа не может %1 файл «%2».\n%3"_s.arg(
                               action == TNoViewerAction::Print ? u"напечатать"_s : u"показать"_s,
                               m_shownName, reason);
    ui->lbMessage->setText(why + u"\nФайл можно сохранить на диске или открыть в приложении "
                                 u"рабочего стола."_s);
    // As tall as the message needs at the box's width: a short one leaves no gap above the
    // buttons, a long name adds its lines.
    if (const int height = heightForWidth(width()); height > 0)
        resize(width(), height);
    // A cancelled choice leaves the box open, as does opening in an application.
    connect(ui->btnSave, &QPushButton::clicked, this, [this] {
        if (SaveFile())
            accept();
    });
    connect(ui->btnOpen, &QPushButton::clicked, this, [this] { openInApplication(); });
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    askSaveFile = [this] { return AskSaveFileAs(this, m_shownName); };
}

// Defined here because unique_ptr needs the complete Ui class to delete it.
TfrmNoViewer::~TfrmNoViewer() = default;

bool TfrmNoViewer::SaveFile()
{
    const QString target = askSaveFile ? askSaveFile() : QString();
    if (target.isEmpty())
        return false;
    // Choosing the file itself counts as saved; going on would delete the source before copying
    // it.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(m_fileName).absoluteFilePath())
        return true;
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    QFile::remove(target);
    if (!QFile::copy(m_fileName, target))
        throw EFileError(u"Не удалось записать файл %1"_s.arg(target));
    return true;
}

void TfrmNoViewer::openInApplication()
{
    HandCopyToDesktop(m_fileName);
}

} // namespace tarn
