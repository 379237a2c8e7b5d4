/*
 * Lets the user choose the database and file folder, shows their sizes, and starts compaction and
 * moves of files between database and disk. Load fills the controls and remembers the connection,
 * Save writes to the settings store, and OfferRestart compares the two. Sizes come either from a
 * background calculator (startSizes) or behind a progress window (measureNow), and both end in
 * showDatabaseSize. Maintenance commands follow one order: note the old sizes, stop the
 * calculator, do the work, measure again, report. The store mode from GetArhiveHDDMode steers much
 * of this: 0 without a connection, 1 files in the database, 2 files on disk.
 */
#include "database_frame.h"

#include "archive_to_disk_dialog.h"
#include "connection_remember.h"
#include "size_calculator.h"

#include <shell/main_window.h>

#include <ui/dialogs/file_dialogs.h>
#include <ui/progress/progress_runner.h>

#include <documents/filestore/database_compress.h>
#include <documents/filestore/file_archive_paths.h>
#include <documents/lookups/db_facts.h>
#include <documents/lookups/stored_templates.h>
#include <documents/store/user_permissions.h>
#include <foundation/connection/dm.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/desktop_hand_over.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The values of the setting CurrentDB. They differ from the captions: "ACCESS" belongs to the
// button labelled SQLite and "SQLSERVER" to the one labelled PostgreSQL, so changing them would
// make stored settings unreadable.
constexpr char16_t kDbFrameAccess[] = u"ACCESS";
constexpr char16_t kDbFrameServer[] = u"SQLSERVER";

QLineEdit *dbFrameReadOnlyEdit(const QString &name, QWidget *parent)
{
    // The dash stands until the first measurement arrives.
    auto *edit = new QLineEdit(u"-"_s, parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    SetControlLook(edit, TControlLook::ReadOnly);
    return edit;
}

QPushButton *dbFrameButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // In a dialog push buttons are auto-default, so Enter in an edit could press one of these, a
    // compaction for example.
    button->setAutoDefault(false);
    return button;
}

// A label for the control, its buddy.
QLabel *dbFrameLabel(const QString &caption, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TframePropertyDB::TframePropertyDB(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"framePropertyDB"_s);
    MarkAsFrame(this);
    buildControls();
}

TframePropertyDB::~TframePropertyDB()
{
    // A running measurement is ended while the controls its results go to still exist.
    stopSizes();
}

void TframePropertyDB::buildControls()
{
    auto *gbKind = new QGroupBox(u" Тип БД "_s, this);
    gbKind->setObjectName(u"gbDBType"_s);
    m_rbAccess = new QRadioButton(u"SQLite"_s, gbKind);
    m_rbAccess->setObjectName(u"rbAccess"_s);
    m_rbSQLServer = new QRadioButton(u"PostgreSQL"_s, gbKind);
    m_rbSQLServer->setObjectName(u"rbSQLServer"_s);
    QPushButton *btnUdlParams = dbFrameButton(u"btnUdlParams"_s, u"Параметры ..."_s, gbKind);
    m_edDatabaseFile = new QLineEdit(gbKind);
    m_edDatabaseFile->setObjectName(u"edDatabaseFile"_s);
    QPushButton *btnDatabaseFile = dbFrameButton(u"btnDatabaseFile"_s, u"..."_s, gbKind);
    btnDatabaseFile->setFixedWidth(28);
    auto *kindLayout = new QGridLayout(gbKind);
    kindLayout->addWidget(m_rbAccess, 0, 0);
    kindLayout->addWidget(m_edDatabaseFile, 0, 1);
    kindLayout->addWidget(btnDatabaseFile, 0, 2);
    kindLayout->addWidget(m_rbSQLServer, 1, 0);
    kindLayout->addWidget(btnUdlParams, 1, 1, Qt::AlignLeft);
    kindLayout->setColumnStretch(1, 1);

    // This group and pnFileStore are hidden as a whole by refreshControls when there is no
    // connection, which leaves the choice of the database kind.
    m_pnOptimize = new QGroupBox(this);
    m_pnOptimize->setObjectName(u"pnOptimize"_s);
    m_edDBSize = dbFrameReadOnlyEdit(u"edDBSize"_s, m_pnOptimize);
    m_edDBMaxSize = dbFrameReadOnlyEdit(u"edDBMaxSize"_s, m_pnOptimize);
    m_btnCompact = dbFrameButton(u"btnCompact"_s, u"Сжать БД"_s, m_pnOptimize);
    auto *optimizeLayout = new QGridLayout(m_pnOptimize);
    optimizeLayout->addWidget(dbFrameLabel(u"Размер БД"_s, m_edDBSize, m_pnOptimize), 0, 0);
    optimizeLayout->addWidget(m_edDBSize, 0, 1);
    optimizeLayout->addWidget(m_btnCompact, 0, 2);
    optimizeLayout->addWidget(
        dbFrameLabel(u"Рекомендуемый максимальный размер БД"_s, m_edDBMaxSize, m_pnOptimize), 1, 0);
    optimizeLayout->addWidget(m_edDBMaxSize, 1, 1);
    optimizeLayout->setColumnStretch(1, 1);

    QPushButton *btnHint = dbFrameButton(u"btnHint"_s, u"Подсказка"_s, this);

    m_pnFileStore = new QGroupBox(this);
    m_pnFileStore->setObjectName(u"pnFileStore"_s);
    m_lblStoreMode = new QLabel(u" Режим хранения файлов: "_s, m_pnFileStore);
    m_lblStoreMode->setObjectName(u"lblStoreMode"_s);
    QFont bold = m_lblStoreMode->font();
    bold.setBold(true);
    m_lblStoreMode->setFont(bold);
    m_edFilesFolder = new QLineEdit(m_pnFileStore);
    m_edFilesFolder->setObjectName(u"edFilesFolder"_s);
    m_btnFilesFolder = dbFrameButton(u"btnFilesFolder"_s, u"..."_s, m_pnFileStore);
    m_btnFilesFolder->setFixedWidth(28);
    m_edFilesSize = dbFrameReadOnlyEdit(u"edFilesSize"_s, m_pnFileStore);
    QPushButton *btnMoveToDisk =
        dbFrameButton(u"btnMoveToDisk"_s, u"Перенести файлы из БД на диск"_s, m_pnFileStore);
    QPushButton *btnMoveToDatabase =
        dbFrameButton(u"btnMoveToDatabase"_s, u"Перенести файлы c диска в БД"_s, m_pnFileStore);
    auto *storeLayout = new QGridLayout(m_pnFileStore);
    storeLayout->addWidget(m_lblStoreMode, 0, 0, 1, 3);
    storeLayout->addWidget(dbFrameLabel(u"Папка для хранения файлов на жестком диске"_s,
                                        m_edFilesFolder, m_pnFileStore),
                           1, 0, 1, 3);
    storeLayout->addWidget(m_edFilesFolder, 2, 0, 1, 2);
    storeLayout->addWidget(m_btnFilesFolder, 2, 2);
    storeLayout->addWidget(
        dbFrameLabel(u"Размер хранящихся на диске файлов"_s, m_edFilesSize, m_pnFileStore), 3, 0);
    storeLayout->addWidget(m_edFilesSize, 3, 1, 1, 2);
    auto *moves = new QHBoxLayout;
    moves->addWidget(btnMoveToDisk);
    moves->addWidget(btnMoveToDatabase);
    moves->addStretch(1);
    storeLayout->addLayout(moves, 4, 0, 1, 3);
    storeLayout->setColumnStretch(1, 1);

    auto *hintRow = new QHBoxLayout;
    hintRow->addStretch(1);
    hintRow->addWidget(btnHint);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbKind);
    layout->addWidget(m_pnOptimize);
    layout->addWidget(m_pnFileStore);
    layout->addLayout(hintRow);
    layout->addStretch(1);

    // The two buttons share a group box and exclude each other, so one signal covers a switch in
    // either direction. Load calls kindChanged itself, because checking the server button first,
    // with neither checked before, does not toggle this one.
    connect(m_rbAccess, &QRadioButton::toggled, this, &TframePropertyDB::kindChanged);
    connect(btnUdlParams, &QPushButton::clicked, this, &TframePropertyDB::btnUdlParamsClick);
    connect(btnDatabaseFile, &QPushButton::clicked, this, &TframePropertyDB::btnDatabaseFileClick);
    connect(m_btnFilesFolder, &QPushButton::clicked, this, &TframePropertyDB::btnFilesFolderClick);
    connect(m_btnCompact, &QPushButton::clicked, this, &TframePropertyDB::btnCompactClick);
    connect(btnMoveToDisk, &QPushButton::clicked, this, &TframePropertyDB::btnMoveToDiskClick);
    connect(btnMoveToDatabase, &QPushButton::clicked, this,
            &TframePropertyDB::btnMoveToDatabaseClick);
    connect(btnHint, &QPushButton::clicked, this, [] { ShowHelpFile(u"HELP_DB"_s); });
}

// The disk store's folder is chosen only for the server: the file database keeps it beside
// its file.
void TframePropertyDB::kindChanged()
{
    const bool server = m_rbSQLServer->isChecked();
    m_edFilesFolder->setReadOnly(!server);
    SetControlLook(m_edFilesFolder, server ? TControlLook::Editable : TControlLook::ReadOnly);
    m_btnFilesFolder->setEnabled(server);
}

void TframePropertyDB::Load()
{
    TTARNParamStore &settings = *SettingsStore();
    const QString databaseFile = settings.GetStr(u"DatabaseFile"_s);
    const QString kind = settings.GetStr(u"CurrentDB"_s);
    m_edDatabaseFile->setText(databaseFile);
    // Whatever is not "SQLSERVER", an empty setting included, is treated as the file database.
    if (kind.compare(QString::fromUtf16(kDbFrameServer), Qt::CaseInsensitive) == 0) {
        m_rbSQLServer->setChecked(true);
    } else {
        m_rbAccess->setChecked(true);
        // For the file database the folder follows from the file's place. It goes into the store
        // before the edit below is filled and before Refresh starts a measurement, as both read it
        // there.
        settings.SetStr(u"DBFileFolder"_s, GetFilesFolder(settings.DatabaseFile()));
    }
    kindChanged();
    m_edFilesFolder->setText(settings.GetStr(u"DBFileFolder"_s));
    Refresh();
    // Holds the settings as loaded, together with the connection file's time at this moment;
    // OfferRestart measures later changes against them.
    m_remember = std::make_unique<TConnectionRemember>(kind, databaseFile);
}

void TframePropertyDB::Refresh()
{
    if (refreshControls())
        startSizes();
}

bool TframePropertyDB::refreshControls()
{
    // Mode 0 means no connection: both lower groups are hidden and false tells the callers not to
    // measure.
    const int mode = GetArhiveHDDMode();
    m_connected = mode != 0;
    m_pnOptimize->setVisible(m_connected);
    m_pnFileStore->setVisible(m_connected);
    if (!m_connected)
        return false;
    m_lblStoreMode->setText(u"Режим хранения файлов: "_s +
                            (mode == 2 ? u" На диске"_s : u" В БД"_s));
    // Compaction is offered for SQLite alone; btnCompactClick checks the same again.
    m_btnCompact->setEnabled(CurrentDBKind() == TDBKind::SQLite);
    return true;
}

void TframePropertyDB::startSizes()
{
    stopSizes();
    // Kept for showDatabaseSize, which needs the server kind to word the size and its maximum when
    // the result arrives.
    m_serverKind = GetDBServerKind();
    m_calculator = std::make_unique<TSizeCalculator>(SettingsStore()->GetStr(u"DBFileFolder"_s));
    const int measurement = ++m_measurement;
    // The results come queued from the calculator's thread; a stopped measurement's are late.
    connect(m_calculator.get(), &TSizeCalculator::DatabaseSizeMeasured, this,
            [this, measurement](qint64 sizeMB) {
                if (measurement == m_measurement)
                    showDatabaseSize(sizeMB);
            });
    connect(m_calculator.get(), &TSizeCalculator::FolderSizeMeasured, this,
            [this, measurement](qint64 sizeMB) {
                if (measurement == m_measurement)
                    m_edFilesSize->setText(SizeMBText(sizeMB));
            });
    connect(m_calculator.get(), &TSizeCalculator::Finished, this, [this, measurement] {
        if (measurement == m_measurement)
            m_sizesPending = false;
    });
    m_databaseSizeMB.reset();
    // Set before Start, and with the handlers already connected, so that even a very quick run
    // finds everything in place and its Finished can clear the flag.
    m_sizesPending = true;
    m_calculator->Start();
}

void TframePropertyDB::stopSizes()
{
    // Raised first, so results already waiting in the event queue no longer match. Calling this
    // with no measurement running does no harm beyond skipping a number.
    ++m_measurement;
    m_sizesPending = false;
    if (m_calculator)
        m_calculator->Stop();
    m_calculator.reset();
}

// After a compaction or a move the report needs the new sizes: measured on a worker behind the
// progress window, the program painting meanwhile.
void TframePropertyDB::measureNow()
{
    // The background run would otherwise overwrite the new sizes with ones taken before the work.
    stopSizes();
    if (!refreshControls())
        return;
    m_serverKind = GetDBServerKind();
    // These stay empty when a size was not measured, and the matching edit then keeps its old
    // text.
    std::optional<qint64> database;
    std::optional<qint64> files;
    const QString folder = SettingsStore()->GetStr(u"DBFileFolder"_s);
    // The work fills local variables and leaves the controls to the code after it, which runs on
    // the GUI thread. They are captured by reference, so this relies on RunWithProgress returning
    // after the work has ended.
    RunWithProgress(u"Определение размера базы данных"_s, [&](TWorkControl &control) {
        try {
            MeasureSizes(
                folder, control, nullptr, [&database](qint64 sizeMB) { database = sizeMB; },
                [&files](qint64 sizeMB) { files = sizeMB; });
        } catch (const Exception &e) {
            // Logged and not passed on: the compaction or move is already over, and its outcome
            // should still be reported. A size measured before the failure is still shown.
            WriteLog(u"Размер базы данных не измерен: "_s + e.Message());
        }
    });
    m_databaseSizeMB.reset();
    if (database)
        showDatabaseSize(*database);
    if (files)
        m_edFilesSize->setText(SizeMBText(*files));
}

void TframePropertyDB::showDatabaseSize(qint64 sizeMB)
{
    m_databaseSizeMB = sizeMB;
    const TDatabaseSizeTexts texts = DatabaseSizeTexts(m_serverKind, sizeMB);
    m_edDBSize->setText(texts.Size);
    QPalette palette = m_edDBSize->palette();
    // Black is set explicitly, so a size that has dropped below the maximum after a compaction
    // loses its red.
    palette.setColor(QPalette::Text, texts.Reached ? QColor(Qt::red) : QColor(Qt::black));
    m_edDBSize->setPalette(palette);
    m_edDBMaxSize->setText(texts.Maximum);
}

QString TframePropertyDB::chosenKind() const
{
    return QString::fromUtf16(m_rbSQLServer->isChecked() ? kDbFrameServer : kDbFrameAccess);
}

// Changes the settings store alone; writing it to the file is left to the caller. The texts are
// trimmed here just as in OfferRestart, so stray spaces do not count as another database.
void TframePropertyDB::Save()
{
    TTARNParamStore &settings = *SettingsStore();
    settings.SetStr(u"DatabaseFile"_s, m_edDatabaseFile->text().trimmed());
    settings.SetStr(u"CurrentDB"_s, chosenKind());
    settings.SetStr(u"DBFileFolder"_s, m_edFilesFolder->text().trimmed());
}

void TframePropertyDB::OfferRestart()
{
    // The question stands last in the chain and appears only when the earlier conditions hold: a
    // connection existed at the last refresh, Load has run, and the chosen settings lead
    // elsewhere.
    if (m_connected && m_remember &&
        m_remember->Changed(chosenKind(), m_edDatabaseFile->text().trimmed()) &&
        LogYesNoMsg(u"Изменения вступят в силу только при следующем запуске.\r"
                    u"Завершить работу с программой?"_s)) {
        if (TfrmMain *main = MainForm())
            main->CloseMainWindow();
    }
}

bool TframePropertyDB::DatabaseFileMissing() const
{
    // An empty name or a folder counts as missing too. With the server chosen the answer is false
    // whatever the edit holds.
    return m_rbAccess->isChecked() && !QFileInfo(m_edDatabaseFile->text().trimmed()).isFile();
}

bool TframePropertyDB::mayMaintain()
{
    // The refusal is explained here, so callers simply return on false.
    if (UserHasPermission(u"COMPACT"_s))
        return true;
    LogWarningMsg(u"Продолжение операции невозможно, у Вас осутствует разрешение на оптимизацию "
                  u"базы данных"_s);
    return false;
}

void TframePropertyDB::btnCompactClick()
{
    if (CurrentDBKind() != TDBKind::SQLite || !mayMaintain())
        return;
    if (!LogYesNoMsg(u"Для сжатия базы данных необходимо открыть ее в монопольном режиме.\r"
                     u"Убедитесь, что больше никто не работает с системой.\rПродолжить?"_s))
        return;
    // Taken now because measureNow replaces the text; it is a dash if no size has arrived yet.
    const QString before = m_edDBSize->text();
    // The measurement's connection would keep the file open under the compaction.
    stopSizes();
    const bool compacted = CompressDatabase();
    // Measured even after a failed compaction, since stopSizes has dropped any result that was
    // still due.
    measureNow();
    // A refusal or failure has been said in its own box; the file is as it was.
    if (!compacted)
        return;
    LogInfoMsg(u"База данных успешно сжата.\r\nРазмер до сжатия - "_s + before + u"\r\n"_s +
               u"Размер после сжатия - "_s + QString::number(m_databaseSizeMB.value_or(0)) +
               u" МБ"_s);
}

void TframePropertyDB::btnMoveToDiskClick()
{
    if (!mayMaintain())
        return;
    // Both texts are copied before the move: one goes into the report, the other tells afterwards
    // whether anything has changed.
    const QString databaseBefore = m_edDBSize->text();
    const QString filesBefore = m_edFilesSize->text();
    stopSizes();
    const int mode = GetArhiveHDDMode();
    // With files still in the database the archive dialog makes the move. In mode 2 the disk store
    // is already in use, and after a question CompressDatabase carries on with it.
    if (mode == 1)
        ShowArchiveDialog(TArchiveDirection::ToDisk, this);
    else if (mode == 2 && LogYesNoMsg(u"Начать процесс переноса файлов из БД на диск?"_s))
        CompressDatabase();
    measureNow();
    // An unchanged size text is taken as nothing moved, for instance after a cancelled dialog, and
    // no report is shown.
    if (m_edFilesSize->text() == filesBefore)
        return;
    // Success is judged by the store mode read afresh: 2 means the files are now kept on disk,
    // while 1 gives the message that the move is unfinished.
    reportMove(GetArhiveHDDMode() == 2, u"Файлы успешно перенесены на диск."_s,
               u"Процесс переноса файлов на жесткий диск не завершен."_s, databaseBefore);
}

void TframePropertyDB::btnMoveToDatabaseClick()
{
    if (CurrentDBKind() != TDBKind::PostgreSQL) {
        LogWarningMsg(u"Данная функция поддерживается только для PostgreSQL"_s);
        return;
    }
    const int mode = GetArhiveHDDMode();
    if (mode == 1) {
        LogInfoMsg(u"Все файлы хранятся в базе данных ПО \"Тивер\". Перенос файлов в базу данных "
                   u"невозможен."_s);
        return;
    }
    // The permission comes after the checks above, so the user first learns that a move is
    // impossible in principle. Mode 0, without a connection, ends silently.
    if (mode != 2 || !mayMaintain())
        return;
    const QString databaseBefore = m_edDBSize->text();
    stopSizes();
    ShowArchiveDialog(TArchiveDirection::ToDatabase, this);
    CompactAccessDatabase();
    measureNow();
    // Here the aim is the reverse of the move to disk, so mode 1 means done.
    reportMove(GetArhiveHDDMode() == 1, u"Файлы успешно перенесены в базу данных."_s,
               u"Процесс переноса файлов в базу данных не завершен."_s, databaseBefore);
}

void TframePropertyDB::reportMove(bool done, const QString &success, const QString &unfinished,
                                  const QString &databaseBefore)
{
    // The new size is read from the edit, so measureNow has to run before this.
    LogInfoMsg((done ? success : unfinished) + u"\r\nРазмер до переноса - "_s + databaseBefore +
               u"\r\n"_s + u"Размер после переноса - "_s + m_edDBSize->text());
}

// The connection file is made empty when missing and handed to the desktop's editor.
void TframePropertyDB::btnUdlParamsClick()
{
    const QString udl = GetUDLFileName();
    // For the server, creating the file already counts as a change: a missing file was remembered
    // as time 0, and the new one has a real time.
    if (!QFileInfo::exists(udl)) {
        QFile file(udl);
        // It will hold the server's password: readable by its owner only.
        if (file.open(QIODevice::WriteOnly))
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // Saving in the editor renews the file's last-write time, which is how OfferRestart notices
    // edited server parameters.
    OpenFileWithDesktop(udl);
}

void TframePropertyDB::btnDatabaseFileClick()
{
    // Opens in the folder of the current file. Only an existing file can be picked here, but the
    // edit also takes a typed name; cancelling leaves it as it was.
    QFileDialog dialog(this, u"Файл базы данных"_s, QFileInfo(m_edDatabaseFile->text()).path());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(u"Файлы SQLite (*.db);;Все файлы (*.*)"_s);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_edDatabaseFile->setText(dialog.selectedFiles().constFirst());
}

void TframePropertyDB::btnFilesFolderClick()
{
    const QString folder = BrowseForFolder(this, u"Выберите папку"_s, m_edFilesFolder->text());
    // An empty answer means no folder was chosen, and the present one is kept.
    if (!folder.isEmpty())
        m_edFilesFolder->setText(folder);
}

} // namespace tarn
