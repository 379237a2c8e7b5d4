/*
 * Runs the move of file bodies between the database and the disk store as a dialog around one
 * background worker. The start button leads to start(), which takes the lock, settles the backup
 * questions and launches work() on the worker; its reports come back through progress() and its
 * end through finished(), which frees the lock and decides whether the dialog closes. While
 * m_running is set, done() refuses to close and the same button asks to cancel instead.
 * m_backupError, m_failure and m_filesCounted carry the outcome from one run to the next step, so
 * start() clears the first two but leaves the count.
 */
#include "archive_to_disk_dialog.h"

#include <documents/filestore/archive_move.h>
#include <documents/filestore/database_compress.h>
#include <documents/filestore/file_archive_paths.h>
#include <documents/filestore/unload_files_database.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/progress/worker_run.h>
#include <platform/core/exceptions.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The backup's name as the edit holds it, without the double quotes it is proposed in.
QString arhBackupName(const QString &text)
{
    QString name = text.trimmed();
    // The length check keeps a lone quote mark, which is both first and last character, from being
    // taken for a pair.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return name;
}

// "<database file without its extension>_backup_dd_mm_yyyy.db".
QString arhProposedBackup(const QString &databaseFile)
{
    const QFileInfo file(databaseFile);
    QString stem = databaseFile;
    // Only the last suffix goes, together with its dot: "base.old.db" loses 3 characters and
    // continues as "base.old_backup_". A name without a suffix is kept whole.
    if (!file.suffix().isEmpty())
        stem.chop(file.suffix().size() + 1);
    return stem + u"_backup_"_s + QDate::currentDate().toString(u"dd_MM_yyyy"_s) + u".db"_s;
}

} // namespace

TfrmDialogArhToHDD::TfrmDialogArhToHDD(TArchiveDirection direction, QWidget *parent)
    : TfrmBaseDialog(parent)
    , m_direction(direction)
{
    setObjectName(u"frmDialogArhToHDD"_s);
    setWindowTitle(direction == TArchiveDirection::ToDisk ? u"Перенос файлов на жесткий диск"_s
                                                          : u"Перенос файлов в Базу Данных"_s);
    QWidget *body = pnBody();
    m_edBackupFile = new QLineEdit(body);
    m_edBackupFile->setObjectName(u"edBackupFile"_s);
    m_btnBackupFile = new QPushButton(u"..."_s, body);
    m_btnBackupFile->setObjectName(u"btnBackupFile"_s);
    // A push button in a dialog is auto-default unless told otherwise, and Enter in the path edit
    // could then press it.
    m_btnBackupFile->setAutoDefault(false);
    m_btnBackupFile->setFixedWidth(28);
    m_edFolder = new QLineEdit(body);
    m_edFolder->setObjectName(u"edFolder"_s);
    m_edFolder->setReadOnly(true);
    SetControlLook(m_edFolder, TControlLook::ReadOnly);
    m_lblWarning = new QLabel(u"Предупреждение: \nРежим хранения на диске файлов БД SQLite "
                              u"отменить нельзя"_s,
                              body);
    m_lblWarning->setObjectName(u"lblWarning"_s);
    m_lblWarning->setStyleSheet(u"color: red; font-weight: bold"_s);
    m_lblProgress = new QLabel(u"Общий прогресс переноса файлов"_s, body);
    m_lblProgress->setObjectName(u"lblProgress"_s);
    m_pbProgress = new QProgressBar(body);
    m_pbProgress->setObjectName(u"pbProgress"_s);
    m_pbProgress->setValue(0);

    auto *labelBackup = new QLabel(u"Резервная копия текущей базы данных"_s, body);
    labelBackup->setBuddy(m_edBackupFile);
    auto *labelFolder = new QLabel(u"Папка для хранения файлов"_s, body);
    labelFolder->setBuddy(m_edFolder);
    auto *layout = new QGridLayout(body);
    layout->addWidget(labelBackup, 0, 0, 1, 2);
    layout->addWidget(m_edBackupFile, 1, 0);
    layout->addWidget(m_btnBackupFile, 1, 1);
    layout->addWidget(labelFolder, 2, 0, 1, 2);
    layout->addWidget(m_edFolder, 3, 0, 1, 2);
    layout->addWidget(m_lblWarning, 4, 0, 1, 2);
    layout->addWidget(m_lblProgress, 5, 0, 1, 2);
    layout->addWidget(m_pbProgress, 6, 0, 1, 2);
    layout->setRowStretch(7, 1);

    // A completed run closes the dialog by itself, so the base dialog's OK button has no part here
    // and its cancel button becomes the close button. Both are looked up by object name, hence the
    // null checks.
    if (auto *ok = findChild<QPushButton *>(u"btOk"_s))
        ok->hide();
    m_btnClose = findChild<QPushButton *>(u"btCancel"_s);
    if (m_btnClose)
        m_btnClose->setText(u"Закрыть"_s);
    m_btnStart = new QPushButton(u"Начать"_s, this);
    m_btnStart->setObjectName(u"btnStart"_s);
    m_btnStart->setAutoDefault(false);
    AddBottomWidget(m_btnStart, TBottomSide::Left);
    connect(m_btnStart, &QPushButton::clicked, this, &TfrmDialogArhToHDD::btnStartClick);
    connect(m_btnBackupFile, &QPushButton::clicked, this, [this] {
        const QString name =
            QFileDialog::getSaveFileName(this, {}, arhBackupName(m_edBackupFile->text()),
                                         u"Файлы SQLite (*.db);;Все файлы (*.*)"_s);
        // The chosen name is put back in quotes, the form arhBackupName strips again before the
        // name is used.
        if (!name.isEmpty())
            m_edBackupFile->setText(u'"' + name + u'"');
    });
    resize(520, 260);
    // FormCreate comes last, when the controls that InitData and setRunning reach through member
    // pointers exist.
    FormCreate();
}

TfrmDialogArhToHDD::~TfrmDialogArhToHDD() = default;

void TfrmDialogArhToHDD::InitData()
{
    TfrmBaseDialog::InitData();
    // Only the file database gets a backup and the warning that the disk mode is final; for other
    // databases the backup edit stays empty and disabled.
    const bool fileDatabase = CurrentDBKind() == TDBKind::SQLite;
    if (fileDatabase) {
        m_edBackupFile->setText(u'"' + arhProposedBackup(SettingsStore()->DatabaseFile()) + u'"');
    } else {
        m_edBackupFile->clear();
        m_edBackupFile->setEnabled(false);
        m_btnBackupFile->setEnabled(false);
    }
    m_lblWarning->setVisible(fileDatabase);
    m_edFolder->setText(QDir::toNativeSeparators(GetArchiveRootFolder()));
    m_running = false;
    m_progressCalls = 0;
    // An empty count makes the next start on the file database ask for a backup again.
    m_filesCounted.reset();
}

// While a run goes on the dialog stays: "Закрыть", Esc and the caption button do nothing.
void TfrmDialogArhToHDD::done(int result)
{
    // QDialog sends accept(), reject() and the caption button through done(), so this one check
    // covers all of them. finished() must therefore clear m_running before it closes the dialog.
    if (m_running)
        return;
    TfrmBaseDialog::done(result);
}

void TfrmDialogArhToHDD::btnStartClick()
{
    if (!m_running) {
        start();
        return;
    }
    const QString question = m_direction == TArchiveDirection::ToDisk
                                 ? u"Прервать процесс переноса файлов на жесткий диск?"_s
                                 : u"Прервать процесс переноса файлов в базу данных?"_s;
    // Cancel only leaves a request: the worker sees it at the mover's next progress step, and the
    // dialog stays in its running state until finished() is called.
    if (LogYesNoMsg(question, this) && m_run)
        m_run->Cancel();
}

void TfrmDialogArhToHDD::setRunning(bool running)
{
    m_running = running;
    // The backup edit comes back after a run only on the file database; elsewhere InitData has
    // disabled it for good.
    m_edBackupFile->setEnabled(!running && CurrentDBKind() == TDBKind::SQLite);
    if (m_btnClose)
        m_btnClose->setEnabled(!running);
    if (running) {
        m_btnStart->setText(u"Прервать"_s);
        m_btnStart->setFocus();
        m_lblProgress->setText(m_direction == TArchiveDirection::ToDisk
                                   ? u"Перенос файлов на жесткий диск"_s
                                   : u"Перенос файлов в базу данных"_s);
    } else {
        // Restores a measurable range in case the run ended during the backup, when the bar is in
        // its busy state with the range 0 to 0.
        m_pbProgress->setRange(0, 100);
        m_lblProgress->setText(u"Общий прогресс переноса файлов"_s);
        m_btnStart->setText(u"Старт"_s);
    }
}

// The questions and the lock here; the backup and the moves on a worker, whose end comes back
// to finished().
void TfrmDialogArhToHDD::start()
{
    // The lock is held in a local first, so giving up at the backup questions releases it on
    // return. Only when the run is certain does it move to m_lock, which keeps it until
    // finished().
    std::unique_ptr<TLock> lock;
    if (!AcquireLock(lock, TLockType::TARN_UPDATE))
        return;
    QString backup;
    // A filled count means an earlier run got past its backup, so continuing after a cancel
    // neither asks again nor copies a database that is already partly moved.
    if (CurrentDBKind() == TDBKind::SQLite && !m_filesCounted) {
        backup = prepareBackup();
        if (backup.isEmpty())
            return;
    }
    m_lock = std::move(lock);
    m_backupError.clear();
    m_failure = nullptr;
    setRunning(true);
    m_pbProgress->setValue(0);
    // Assigning the new run frees the previous one. The backup name is captured by value because
    // start() returns while the worker is still using it.
    m_run = std::make_unique<TWorkerRun>(
        [this, backup](TWorkControl &control) { work(control, backup); });
    // The signals are connected before Start, so that neither an early report nor a quick end can
    // be missed.
    connect(m_run.get(), &TWorkerRun::Progress, this,
            [this](int value, const QString &) { progress(value); });
    connect(m_run.get(), &TWorkerRun::Finished, this, &TfrmDialogArhToHDD::finished);
    m_run->Start();
}

// Runs on the worker thread, so it touches no widget: progress goes out through control, and
// results are left in members that the GUI thread reads after the end.
void TfrmDialogArhToHDD::work(TWorkControl &control, const QString &backup)
{
    if (!backup.isEmpty()) {
        // A negative value is the sign for progress() to show the busy bar, as the copy gives no
        // percentage.
        control.Report(-1, u"Создание резервной копии"_s);
        try {
            makeBackup(backup);
        } catch (const Exception &e) {
            // An incomplete copy must not be left behind looking like a backup. The return comes
            // before m_filesCounted is set, so the next start asks for the backup again.
            QFile::remove(backup);
            m_backupError = u"Не удалось создать архивную базу данных\rПродолжение невозможно\r"_s +
                            e.Message();
            return;
        }
    }
    // Set after the backup and before the first move: from here on, start() treats the backup as
    // done, even if this run is cancelled.
    if (!m_filesCounted)
        m_filesCounted = countFiles();
    // The movers' progress as a percentage; their stop is the user's cancel.
    const auto step = [&control](int position, int total, bool &stop) {
        // The product is formed in 64 bits, since 100 times a position above 21,474,836 would
        // overflow an int. Position 50 of 200 gives 25, and a total of zero reports 0 instead of
        // dividing by it.
        control.Report(total > 0 ? int(100LL * position / total) : 0, QString());
        stop = control.CancelRequested();
    };
    if (m_direction == TArchiveDirection::ToDisk) {
        MoveArchivedFilesToDisk(
            [&step](int done, int total, bool &stop, const QString &) { step(done, total, stop); });
    } else {
        // The mover sets ArhiveHDD to "NO" itself once no body is left on disk; a body whose
        // disk file is missing keeps the disk mode, so it can be brought back later.
        TUnloadFilesDataBase unload(DU()->Connection(), GetArchiveRootFolder());
        unload.OnProgress = step;
        // The empty handler leaves the flag as the mover passed it.
        unload.OnFileNotFound = [](qint64, bool &) {};
        unload.OnGetFileName = [](qint64 fileId, QString &fileName) {
            fileName = GetArchiveFilePath(fileId);
        };
        unload.LoadFilesIntoDatabase();
    }
}

void TfrmDialogArhToHDD::finished()
{
    // The worker is gone; its run object is freed with the next start or the dialog.
    m_lock.reset();
    const bool cancelled = m_run->CancelRequested();
    m_failure = m_run->Failure();
    // Needed before accept() and reject() below, which done() would otherwise ignore.
    setRunning(false);
    // After a failed backup the dialog stays open, and the user can choose another file and start
    // again.
    if (!m_backupError.isEmpty()) {
        LogWarningMsg(m_backupError);
        return;
    }
    // The failure is kept in m_failure, and ShowArchiveDialog throws it again once exec() has
    // returned.
    if (m_failure) {
        reject();
        return;
    }
    // A cancelled run leaves the dialog open, so the move can be continued or the dialog closed.
    if (!cancelled)
        accept();
}

int TfrmDialogArhToHDD::countFiles() const
{
    // Towards the database only archive rows marked as moved to disk count. Towards the disk it is
    // the sum of unarchived files, where a NULL flag counts as not archived, and archive rows that
    // still hold a body.
    if (m_direction == TArchiveDirection::ToDatabase)
        return GetSQLValue(u"select count(*) as CountFile from files_arh where Move_HDD = 'Y'"_s)
            .toInt();
    return GetSQLValue(u"select count(*) as CountFile from files "
                       u"where ARCHIVED='N' or ARCHIVED IS NULL"_s)
               .toInt() +
           GetSQLValue(u"select count(*) as CountFile from files_arh "
                       u"where not FILE_BODY is NULL"_s)
               .toInt();
}

void TfrmDialogArhToHDD::progress(int percent)
{
    ++m_progressCalls;
    if (percent < 0) {
        m_pbProgress->setRange(0, 0);
        m_lblProgress->setText(u"Создание резервной копии"_s);
        return;
    }
    // A maximum of zero means the bar still shows the backup's busy state; setRunning(true) puts
    // the move's caption back at the first real percentage.
    if (m_pbProgress->maximum() == 0)
        setRunning(true);
    m_pbProgress->setRange(0, 100);
    m_pbProgress->setValue(percent);
}

// The file database's backup, asked and checked here: the folder made, a file already there
// replaced only when the user says so, the place writable. The name, or empty to stop.
QString TfrmDialogArhToHDD::prepareBackup()
{
    const QString name = arhBackupName(m_edBackupFile->text());
    const QString folder = QFileInfo(name).absolutePath();
    if (!QDir().mkpath(folder)) {
        LogWarningMsg(u"Не удалось создать папку "_s + QDir::toNativeSeparators(folder) +
                      u"\rПродолжение невозможно"_s);
        return {};
    }
    if (QFileInfo::exists(name)) {
        // The second button, No, is the default, and any answer but Yes stops the start with the
        // existing file untouched.
        const int answer = LogMsgBox(u"Внимание. Файл уже существует!\r"_s + name + u"\r\r"_s +
                                         u"заменить имеющийся файл?\r\r"_s,
                                     this, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
        if (answer != IDYES)
            return {};
        // A read-only file cannot be removed on every platform, so write permission is given
        // first. If the removal fails all the same, the probe below finds out whether the place
        // can be written.
        QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(name);
    }
    {
        // Opening for writing creates an empty file. The inner block closes it before the removal
        // that follows, as an open file cannot be deleted on every platform.
        QFile probe(name);
        if (!probe.open(QIODevice::WriteOnly)) {
            LogWarningMsg(u"Не удалось перезаписать файл\r"_s + name + u"\r"_s +
                          u"Продолжение невозможно"_s);
            return {};
        }
    }
    // The copy is written into a file that does not exist yet.
    QFile::remove(name);
    return name;
}

// A consistent copy written by the database itself, so no connection has to close for it; on
// the worker's own connection.
void TfrmDialogArhToHDD::makeBackup(const QString &name)
{
    // The false asks for the connection as it is, without opening it if it is closed.
    VacuumIntoPrivateFile(QSqlDatabase::database(DU()->Connection(), false), name);
}

void ShowArchiveDialog(TArchiveDirection direction, QWidget *parent)
{
    TfrmDialogArhToHDD dialog(direction, parent);
    dialog.exec();
    // Checked after the modal loop: finished() has already freed the lock, so the exception leaves
    // with nothing held.
    if (dialog.Failure())
        std::rethrow_exception(dialog.Failure());
}

} // namespace tarn
