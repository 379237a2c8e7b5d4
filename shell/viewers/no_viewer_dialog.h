#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TfrmNoViewer;
}

namespace tarn {

// What the program could not do with the file.
enum class TNoViewerAction { Show, Print };

// The box for a file the program has no viewer for, or could not prepare for showing or
// printing (no sandbox, a limit of the office suite, a picture too large): it says so, naming
// the file, and offers
// "Сохранить файл на диске" (a copy where the user says) and "Открыть в приложении" (a copy
// handed to the desktop's application). The file is only read. GUI thread.
class TfrmNoViewer final : public QDialog
{
    Q_OBJECT

public:
    // fileName: the file; shownName: how it is named to the user (its name when empty);
    // reason: why it is not shown (or printed), when it is not the lack of a viewer.
    TfrmNoViewer(const QString &fileName, const QString &shownName, QWidget *parent = nullptr,
                 const QString &reason = {}, TNoViewerAction action = TNoViewerAction::Show);
    ~TfrmNoViewer() override;
    Q_DISABLE_COPY_MOVE(TfrmNoViewer)

    // "Сохранить файл на диске": the copy goes where askSaveFile says (by default a save
    // dialog named after the file); nothing when it answers empty. True when a copy was made.
    bool SaveFile();
    std::function<QString()> askSaveFile;

private:
    void openInApplication();

    std::unique_ptr<Ui::TfrmNoViewer> ui;
    QString m_fileName;
    QString m_shownName;
};

} // namespace tarn
