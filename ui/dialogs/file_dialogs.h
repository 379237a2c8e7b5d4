#pragma once

#include <foundation/settings/last_user_folder.h>

#include <QFileDialog>

#include <memory>
#include <optional>

namespace Ui {
class TabFileDialogPanel;
}

namespace tarn {

// The code page of a text file the user picks: DOS (866) or Windows (1251).
enum class TCodePage { cpDOS = 0, cpWindows = 1 };

// An open or save file dialog that can also ask for the file's code page and show one extra
// check box. It starts in the user's last folder (LastUserFolder), unless the caller sets one. Both
// sit on the panel "aPanel" below the dialog's standard controls; the panel is part of the dialog
// only while the code page or the check box is shown, otherwise the dialog is the plain file
// dialog. Always Qt's own dialog (never the desktop's), because a desktop dialog cannot hold the
// panel. Owned by its caller; GUI thread only.
class TabFileDialog : public QFileDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabFileDialog)

public:
    ~TabFileDialog() override;

    TCodePage CodePage() const { return m_codePage; }
    // Stores the code page and selects it in the combo.
    void SetCodePage(TCodePage value);
    bool ShowCodePage() const { return m_showCodePage; }
    void SetShowCodePage(bool value);

    const QString &AdditionalCheckCaption() const { return m_additionalCheckCaption; }
    void SetAdditionalCheckCaption(const QString &caption);
    bool ShowAdditionalCheck() const { return m_showAdditionalCheck; }
    void SetShowAdditionalCheck(bool value);
    // The check box's state: set before Execute, read after it.
    bool AdditionalCheckValue() const;
    void SetAdditionalCheckValue(bool value);

    // The dialog starts in the user's last folder of that kind, and a file chosen makes its
    // folder the kind's.
    void SetFolderKind(TUserFolder kind);

    // Shows the dialog modally; true when the user chose a file.
    virtual bool Execute();
    // The first chosen file; '' when none.
    QString FileName() const;

protected:
    TabFileDialog(QWidget *parent, AcceptMode mode);

private:
    void applyPanel();

    std::unique_ptr<Ui::TabFileDialogPanel> ui;
    QWidget *m_panel = nullptr; // owned by the dialog as its child
    std::optional<TUserFolder> m_folderKind;
    TCodePage m_codePage = TCodePage::cpDOS;
    bool m_showCodePage = false;
    bool m_showAdditionalCheck = false;
    QString m_additionalCheckCaption;
};

// The open dialog. While it is shown the normal arrow cursor replaces a busy cursor the caller
// may have set; the caller's cursor comes back afterwards.
class TabOpenDialog final : public TabFileDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabOpenDialog)

public:
    explicit TabOpenDialog(QWidget *parent = nullptr);
    ~TabOpenDialog() override;

    bool Execute() override;
};

class TabSaveDialog final : public TabFileDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabSaveDialog)

public:
    explicit TabSaveDialog(QWidget *parent = nullptr);
    ~TabSaveDialog() override;
};

// Asks for a folder with Qt's own dialog titled caption, starting at current or, when that is
// gone, at its nearest existing parent (a missing folder would be offered as a name to create);
// at the program folder when current is empty. The chosen folder, cleaned; empty when the user
// cancelled. GUI thread only.
QString BrowseForFolder(QWidget *parent, const QString &caption, const QString &current);

// Asks where a copy of the file named name goes, with Qt's own dialog "Сохранить файл": the
// plain name offered in the user's last folder of kind (which the chosen folder becomes), the
// filter of its extension first, then "Все файлы (*.*)". The chosen path; empty when the user
// cancelled. GUI thread only.
QString AskSaveFileAs(QWidget *parent, const QString &name,
                      TUserFolder kind = TUserFolder::SavedFiles);

} // namespace tarn
