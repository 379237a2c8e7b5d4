/*
 * Adds a browse action to a line edit and writes the chosen path back as its text. SetFileMode
 * switches Browse from choosing a folder to choosing a file; cancelling either dialog leaves the
 * text alone.
 */
#include "path_edit.h"

#include <ui/dialogs/file_dialogs.h>

#include <foundation/core/program_dir.h>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyle>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TPathEdit::TPathEdit(QWidget *parent)
    : QLineEdit(parent)
{
    QAction *browse =
        addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(u"actBrowse"_s);
    connect(browse, &QAction::triggered, this, &TPathEdit::Browse);
}

TPathEdit::~TPathEdit() = default;

void TPathEdit::SetFileMode(const QString &nameFilters, const QString &defaultSuffix)
{
    m_fileMode = true;
    m_nameFilters = nameFilters;
    m_defaultSuffix = defaultSuffix;
}

QString TPathEdit::startFolder() const
{
    if (text().trimmed().isEmpty())
        return ProgramDir();
    // Drops the last part of the path: "C:/data/out.xml" opens "C:/data". A relative path is
    // resolved against the current directory.
    return QFileInfo(text().trimmed()).absolutePath();
}

void TPathEdit::Browse()
{
    if (!m_fileMode) {
        const QString folder = BrowseForFolder(window(), QString(), text());
        // An empty answer means no folder was chosen, so the typed path is kept.
        if (!folder.isEmpty())
            setText(folder);
        return;
    }
    QFileDialog dialog(window(), QString(), startFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(m_nameFilters.split(u";;"_s));
    dialog.setDefaultSuffix(m_defaultSuffix);
    // Offers the typed name again, so accepting the dialog unchanged keeps the file.
    if (!text().trimmed().isEmpty())
        dialog.selectFile(text().trimmed());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    setText(dialog.selectedFiles().constFirst());
}

} // namespace tarn
