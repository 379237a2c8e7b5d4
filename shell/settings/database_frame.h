#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QEventLoop;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarn {

class TConnectionRemember;
class TSizeCalculator;

// The database settings and maintenance: the database kind (the file database or the server of
// the connection file), the size of the database against the recommended maximum of its
// server kind, the compaction of the file database, and where archived file bodies are kept
// (in the database or in the disk store) with the moves between the two. Shown on the settings
// dialog's page "База данных" and alone in "Оптимизация базы данных".
//
// Without a connection only the database kind can be chosen. The sizes are measured on a
// thread of their own (TSizeCalculator); the frame is the only one to touch its controls.
// Owned by its parent window; GUI thread, calling thread's data module.
class TframePropertyDB final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TframePropertyDB)

public:
    explicit TframePropertyDB(QWidget *parent = nullptr);
    // Terminates a measurement still running and waits for its thread.
    ~TframePropertyDB() override;

    // Fills the controls from settings DatabaseFile, CurrentDB and DBFileFolder (for the file
    // database DBFileFolder becomes the folder "Files" beside it), then Refresh, and remembers
    // the connection the program runs on.
    void Load();
    // Connected: the storage mode, the compaction for the file database only, and a new
    // measurement. Not connected: the maintenance panels are hidden.
    void Refresh();
    // Stores the three settings in the settings store.
    void Save();
    // After the saving was written: when the connection would change and the database is
    // connected, offers to end the program, since the change takes effect at the next start.
    void OfferRestart();

    // The file database is chosen and its file does not exist.
    bool DatabaseFileMissing() const;
    QLineEdit &DatabaseFileEdit() const { return *m_edDatabaseFile; }

    // Returns once the measurement started by the last Refresh has shown its sizes; the
    // window's events still run meanwhile, except the user's input.
    void WaitForSizes();

private:
    void buildControls();
    void kindChanged();
    void startSizes();
    void stopSizes();
    void showDatabaseSize(qint64 sizeMB);
    // "ACCESS" or "SQLSERVER" as the buttons choose.
    QString chosenKind() const;
    // Whether the user may compact and move files; otherwise says why.
    bool mayMaintain();
    void btnCompactClick();
    void btnMoveToDiskClick();
    void btnMoveToDatabaseClick();
    // The result of a move with the database size noted before it and the one shown now.
    void reportMove(bool done, const QString &success, const QString &unfinished,
                    const QString &databaseBefore);
    void btnUdlParamsClick();
    void btnDatabaseFileClick();
    void btnFilesFolderClick();

    // Controls, owned by the window.
    QRadioButton *m_rbAccess = nullptr;
    QRadioButton *m_rbSQLServer = nullptr;
    QLineEdit *m_edDatabaseFile = nullptr;
    QGroupBox *m_pnOptimize = nullptr;
    QLineEdit *m_edDBSize = nullptr;
    QLineEdit *m_edDBMaxSize = nullptr;
    QPushButton *m_btnCompact = nullptr;
    QGroupBox *m_pnFileStore = nullptr;
    QLabel *m_lblStoreMode = nullptr;
    QLineEdit *m_edFilesFolder = nullptr;
    QPushButton *m_btnFilesFolder = nullptr;
    QLineEdit *m_edFilesSize = nullptr;

    std::unique_ptr<TConnectionRemember> m_remember;
    std::unique_ptr<TSizeCalculator> m_calculator;
    // Which measurement's results the frame still takes: a stopped one's queued results are
    // dropped.
    int m_measurement = 0;
    bool m_sizesPending = false;
    QEventLoop *m_sizeWait = nullptr; // while WaitForSizes runs
    bool m_connected = false;
    int m_serverKind = 0;
    std::optional<qint64> m_databaseSizeMB;
};

} // namespace tarn
