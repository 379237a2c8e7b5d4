#pragma once

#include <ui/forms/base_dialog.h>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tarn {

// Which way file bodies move: from the database to the disk store, or back.
enum class TArchiveDirection { ToDisk = 0, ToDatabase = 1 };

// "Перенос файлов на жесткий диск" / "Перенос файлов в Базу Данных": moves the stored file
// bodies between the database and the disk store under the database lock TARN_UPDATE, with a
// progress bar and a stop between steps. On the file database a backup of the database is
// made first (once per dialog); the file database cannot go back to keeping bodies inside.
// Idle or running; it closes only while idle, and by itself after a run the user did not stop.
// Errors of the movers pass to the caller once the lock is freed. Owned by its caller; GUI
// thread, calling thread's data module.
class TfrmDialogArhToHDD final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDialogArhToHDD)

public:
    TfrmDialogArhToHDD(TArchiveDirection direction, QWidget *parent = nullptr);
    ~TfrmDialogArhToHDD() override;

    bool Running() const { return m_running; }
    // How often the movers reported progress.
    int ProgressCalls() const { return m_progressCalls; }

    void done(int result) override;

protected:
    void InitData() override;

private:
    void btnStartClick();
    void run();
    void setRunning(bool running);
    bool makeBackup();
    int countFiles() const;
    void progress(int position, int maximum, bool &cancel);

    const TArchiveDirection m_direction;
    // Controls, owned by the window.
    QLineEdit *m_edBackupFile = nullptr;
    QPushButton *m_btnBackupFile = nullptr;
    QLineEdit *m_edFolder = nullptr;
    QLabel *m_lblWarning = nullptr;
    QLabel *m_lblProgress = nullptr;
    QProgressBar *m_pbProgress = nullptr;
    QPushButton *m_btnStart = nullptr;
    QPushButton *m_btnClose = nullptr;
    bool m_cancel = false;
    bool m_running = false;
    int m_progressCalls = 0;
    // Counted at the first run: a later run makes no second backup.
    std::optional<int> m_filesCounted;
};

// The dialog for the direction, modal.
void ShowArchiveDialog(TArchiveDirection direction, QWidget *parent = nullptr);

} // namespace tarn
