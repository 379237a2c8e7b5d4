#pragma once

#include <exchange/online/auto_import.h>
#include <ui/forms/abstract_form.h>

#include <memory>

class QLabel;

namespace Ui {
class TAutoExportImportForm;
}

namespace tarn {

class TAutoIEEngine;
class TAutoIEMonitor;
class TLock;
class TTarnLogFile;

// "Автоматический импорт / экспорт": starts and stops the automatic export and import, shows
// which of the two works, how many packages each handled since the start, and writes the run's
// events into autoie.log and its errors also into errors.log in the root folder. Holds the
// lock AUTO_IE while the mode runs and refuses to close then. GUI thread.
class TAutoExportImportForm final : public TAbstract_Form
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAutoExportImportForm)

public:
    // parts: the workflow's status moves for the import; engine: the semaphore and folders.
    TAutoExportImportForm(TAutoImportParts parts, TAutoIEEngine &engine,
                          QWidget *parent = nullptr);
    ~TAutoExportImportForm() override;

    void btnStartClick();
    void btnStopClick();
    bool Running() const;
    TAutoIEMonitor &Monitor() const { return *m_monitor; }

    // The events of the background run, as the monitor's waiter hands them over.
    void DoBegin(const QString &exchanger);
    void DoEnd(const QString &exchanger);
    void DoError(const QString &exchanger, const QString &text);
    void DoCount(const QString &exchanger, int count);
    void DoText(const QString &exchanger, const QString &text);

Q_SIGNALS:
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void setRunning(bool running);
    bool isImport(const QString &exchanger) const;
    QLabel *stateLabel(const QString &exchanger) const;
    void writeLog(const QString &text);

    std::unique_ptr<Ui::TAutoExportImportForm> ui;
    TAutoIEMonitor *m_monitor; // child
    TAutoIEEngine &m_engine;
    std::unique_ptr<TTarnLogFile> m_log;
    std::unique_ptr<TTarnLogFile> m_errors;
    std::unique_ptr<TLock> m_lock;
    bool m_stopOnError = true;
    bool m_importCountingStopped = false;
};

// Shows the window modally until it is closed; the no-upgrade flag of the document manager is
// raised meanwhile. The composition root gives the shell this window with the workflow's parts.
void ShowAutoExportImportForm(const TAutoImportParts &parts);

} // namespace tarn
