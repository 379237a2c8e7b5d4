#pragma once

#include <ui/forms/base_dialog.h>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tarn {

class TLock;
class TWorkControl;
class TWorkerRun;

// Which way file bodies move: from the database to the disk store, or back.
enum class TArchiveDirection { ToDisk = 0, ToDatabase = 1 };

// "Перенос файлов на жесткий диск" / "Перенос файлов в Базу Данных": moves the stored file
// bodies between the database and the disk store under the database lock TARN_UPDATE, with a
// progress bar and a stop between steps. On the file database a backup of the database is
// made first (once per dialog); the file database cannot go back to keeping bodies inside.
// The backup and the moves run on a worker (TWorkerRun) while the dialog keeps answering; its
// questions are asked before. Idle or running; it closes only while idle, and by itself after a
// run the user did not stop. Errors of the movers end the dialog and pass to the caller
// (ShowArchiveDialog) once the lock is freed. Owned by its caller; GUI thread.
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
    // What ended the last run, null when it ended normally.
    std::exception_ptr Failure() const { return m_failure; }

    void done(int result) override;

protected:
    void InitData() override;

private:
    void btnStartClick();
    void start();
    // On the worker: the backup (when named), then the moves.
    void work(TWorkControl &control, const QString &backup);
    void finished();
    void setRunning(bool running);
    // The backup's questions and checks on the GUI thread; its name, or empty to stop.
    QString prepareBackup();
    void makeBackup(const QString &name);
    int countFiles() const;
    void progress(int percent);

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
    std::unique_ptr<TLock> m_lock; // TARN_UPDATE while a run goes on
    bool m_running = false;
    int m_progressCalls = 0;
    // Counted at the first run: a later run makes no second backup. Written by the worker,
    // read after its end.
    std::optional<int> m_filesCounted;
    QString m_backupError;
    std::exception_ptr m_failure;
    // Last: freed first, it waits for the worker that writes the members above.
    std::unique_ptr<TWorkerRun> m_run;
};

// The dialog for the direction, modal; throws what ended a run of its movers.
void ShowArchiveDialog(TArchiveDirection direction, QWidget *parent = nullptr);

} // namespace tarn
