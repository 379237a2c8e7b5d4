/*
 * Extends Qt's file dialog with an optional panel of extra controls, and offers ready-made
 * questions for a folder and for a save path. The panel's setters store their value and, where the
 * layout depends on it, call applyPanel, which moves the panel into or out of the dialog's grid.
 * Execute runs the dialog and, once a folder kind is set, remembers where the chosen file lies.
 * FileName and the panel's values are meant to be read after that.
 */
#include "file_dialogs.h"

#include "ui_file_dialog_panel.h"

#include <foundation/core/program_dir.h>
#include <foundation/settings/last_user_folder.h>
#include <foundation/system/file_utils.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TabFileDialog::TabFileDialog(QWidget *parent, AcceptMode mode)
    : QFileDialog(parent)
    , ui(std::make_unique<Ui::TabFileDialogPanel>())
{
    // Only Qt's own dialog has a layout the panel can join.
    setOption(DontUseNativeDialog);
    setAcceptMode(mode);
    // Where the user last chose a file, not the folder the program was started in.
    setDirectory(LastUserFolder());
    m_panel = new QWidget(this);
    ui->setupUi(m_panel);
    // Until applyPanel puts it into the grid the panel is a loose child, which would be drawn over
    // the dialog's other controls.
    m_panel->hide();
    // activated comes only from the user's choice, not from setCurrentIndex, so SetCodePage
    // doesn't trigger it. The combo's entries must stand in the order of TCodePage, since the
    // index is cast to it: 0 is cpDOS, 1 is cpWindows.
    connect(ui->__CodePageComboBox__, &QComboBox::activated, this,
            [this](int index) { m_codePage = static_cast<TCodePage>(index); });
    SetCodePage(m_codePage);
    applyPanel();
}

TabFileDialog::~TabFileDialog() = default;

void TabFileDialog::SetCodePage(TCodePage value)
{
    m_codePage = value;
    ui->__CodePageComboBox__->setCurrentIndex(static_cast<int>(value));
}

void TabFileDialog::SetShowCodePage(bool value)
{
    m_showCodePage = value;
    applyPanel();
}

void TabFileDialog::SetAdditionalCheckCaption(const QString &caption)
{
    m_additionalCheckCaption = caption;
    applyPanel();
}

void TabFileDialog::SetShowAdditionalCheck(bool value)
{
    m_showAdditionalCheck = value;
    applyPanel();
}

bool TabFileDialog::AdditionalCheckValue() const
{
    return ui->__AddCheck__->isChecked();
}

void TabFileDialog::SetAdditionalCheckValue(bool value)
{
    ui->__AddCheck__->setChecked(value);
}

// Replaces the directory set so far, so a caller wanting another starting folder must set it after
// this call.
void TabFileDialog::SetFolderKind(TUserFolder kind)
{
    m_folderKind = kind;
    setDirectory(LastUserFolder(kind));
}

bool TabFileDialog::Execute()
{
    applyPanel();
    if (exec() != Accepted)
        return false;
    // Reached only after acceptance: a cancelled dialog leaves the remembered folder as it was.
    // Without SetFolderKind nothing is remembered.
    if (m_folderKind && !FileName().isEmpty())
        RememberLastUserFolder(FileName(), *m_folderKind);
    return true;
}

QString TabFileDialog::FileName() const
{
    return selectedFiles().value(0);
}

// The panel takes the whole width below the file name and type rows while it is wanted, and
// leaves the layout when it is not, so the dialog is then the plain one.
void TabFileDialog::applyPanel()
{
    ui->__CodePageLabel__->setVisible(m_showCodePage);
    ui->__CodePageComboBox__->setVisible(m_showCodePage);
    ui->__AddCheck__->setVisible(m_showAdditionalCheck);
    // Without a caption the check box keeps the text from the form.
    if (!m_additionalCheckCaption.isEmpty())
        ui->__AddCheck__->setText(m_additionalCheckCaption);

    auto *grid = qobject_cast<QGridLayout *>(layout());
    Q_ASSERT(grid);
    // The panel then stays hidden, as the constructor left it.
    if (!grid)
        return;
    const bool wanted = m_showCodePage || m_showAdditionalCheck;
    // applyPanel runs after every setter and again in Execute, so it must not add a panel that is
    // already there. In a grid of 4 rows and 3 columns the panel goes to row 4, across columns 0
    // to 2.
    const bool inLayout = grid->indexOf(m_panel) >= 0;
    if (wanted && !inLayout)
        grid->addWidget(m_panel, grid->rowCount(), 0, 1, grid->columnCount());
    else if (!wanted && inLayout)
        grid->removeWidget(m_panel);
    // removeWidget only ends the layout's control of the panel; it remains a child of the dialog
    // and has to be hidden as well.
    m_panel->setVisible(wanted);
}

TabOpenDialog::TabOpenDialog(QWidget *parent)
    : TabFileDialog(parent, AcceptOpen)
{
    setFileMode(ExistingFile);
}

TabOpenDialog::~TabOpenDialog() = default;

bool TabOpenDialog::Execute()
{
    // A caller opens the dialog in the middle of work that shows the busy cursor.
    struct TArrowCursor
    {
        // Qt keeps override cursors on a stack: this pushes the arrow, and the destructor pops it
        // however Execute is left, uncovering the caller's cursor.
        TArrowCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
        ~TArrowCursor() { QGuiApplication::restoreOverrideCursor(); }
        Q_DISABLE_COPY_MOVE(TArrowCursor)
    } arrow;
    return TabFileDialog::Execute();
}

TabSaveDialog::TabSaveDialog(QWidget *parent)
    : TabFileDialog(parent, AcceptSave)
{}

TabSaveDialog::~TabSaveDialog() = default;

QString BrowseForFolder(QWidget *parent, const QString &caption, const QString &current)
{
    QFileInfo folder(current.trimmed().isEmpty() ? ProgramDir() : current.trimmed());
    // With only /data existing, /data/a/b becomes /data/a and then /data. The second condition
    // ends the climb where a path is its own parent, such as the root.
    while (!folder.isDir() && folder.path() != folder.filePath())
        folder.setFile(folder.path());
    QFileDialog dialog(parent, caption, folder.filePath());
    dialog.setObjectName(u"dlgBrowseFolder"_s);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::FileName, u"Выберите папку"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::cleanPath(dialog.selectedFiles().constFirst());
}

QString AskSaveFileAs(QWidget *parent, const QString &name, TUserFolder kind)
{
    QStringList filters{u"Все файлы (*.*)"_s};
    // suffix() is the part after the last dot: "report.tar.gz" gives "gz" and the filter "*.gz
    // (*.gz)". Being first, that filter is the one selected at the start.
    const QString extension = QFileInfo(name).suffix();
    if (!extension.isEmpty())
        filters.prepend(u"*.%1 (*.%1)"_s.arg(extension));
    TabSaveDialog dialog(parent);
    dialog.setWindowTitle(u"Сохранить файл"_s);
    dialog.setNameFilters(filters);
    dialog.SetFolderKind(kind);
    // An absolute path would move the dialog away from the folder SetFolderKind has just set, so
    // only the plain name is passed.
    dialog.selectFile(PlainFileName(name));
    return dialog.Execute() ? dialog.FileName() : QString();
}

} // namespace tarn
