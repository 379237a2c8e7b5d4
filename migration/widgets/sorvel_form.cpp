/*
 * Drives the migration wizard: it checks the source file and the server, lets the user choose who
 * gets access, runs the move in a thread and then points the workstation at the new database. Each
 * forward press goes through btNextClick to leavePage, which does the page's work and picks the
 * next page. connectDatabases leaves two named Qt connections open for the users page and the
 * summary; startMigration closes them and hands the thread plain parameters. m_thread being set
 * means a run is active, and m_migrationDone turns the last page's button from starting into
 * finishing.
 */
#include "sorvel_form.h"

#include "ui_sorvel_form.h"
#include "connection_dialog.h"
#include "wizard_about.h"
#include "wizard_help.h"

#include <migration/migration_thread.h>
#include <migration/move_users.h>
#include <migration/pg_session.h>
#include <migration/schema_objects.h>
#include <migration/sorvel_settings.h>
#include <migration/table_transfer.h>
#include <migration/wizard_checks.h>

#include <foundation/core/program_dir.h>
#include <foundation/db/statement.h>
#include <foundation/db/udl_file.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/system/system_info.h>
#include <foundation/widgets/dialogs/db_login_form.h>
#include <platform/core/exceptions.h>
#include <schema/schema.h>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextBlock>
#include <QUrl>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kProductName = u"ПО \"Тивер\""_s;
// The open connections are not kept in members: the methods fetch them from Qt's registry by these
// names. closeConnections must therefore run before addDatabase uses a name again.
const QString kSourceConnection = u"sorvel-wizard-source"_s;
const QString kTargetConnection = u"sorvel-wizard-target"_s;

// The values double as tab indexes of pcWizard and as indexes into pageTitles(), so the order must
// stay the same in all three places.
enum TWizardPage { pgWelcome, pgConnections, pgCreateBase, pgUsers, pgFinish };

const QStringList &pageTitles()
{
    static const QStringList titles{u"Начало"_s, u"Данные"_s, u"Создание базы данных"_s,
                                    u"Пользователи"_s, u"Миграция данных"_s};
    return titles;
}

// Prefixes a failure with the general advice about the PostgreSQL parameters; the cause itself
// goes on a line of its own below.
QString targetErrorText(const QString &message)
{
    return u"Неверные параметры подключения к PostgreSQL.\r\n Обратитесь к администратору "
           "БД:\r\n"_s +
           message;
}

// The wizard's boxes are captioned by their kind ("Ошибка", "Вопрос", "Сообщение"), not by the
// program's name as the workstation's are.
int showBox(const QString &text, unsigned flags)
{
    // The icon sits in the second hex digit of the message box flags. MB_YESNO | MB_ICONQUESTION
    // is 0x24, and masking with 0xF0 leaves 0x20, the question icon, hence "Вопрос". An icon that
    // is neither an error nor a question falls to "Сообщение".
    const unsigned icon = flags & 0xF0;
    const QString caption = icon == MB_ICONERROR      ? u"Ошибка"_s
                            : icon == MB_ICONQUESTION ? u"Вопрос"_s
                                                      : u"Сообщение"_s;
    // The box takes its caption from the application title, which is global, so the title is
    // swapped for as long as the box is open. The guard puts the old one back on every way out, an
    // exception included.
    const QString programTitle = ApplicationTitle();
    SetApplicationTitle(caption);
    const auto restore = qScopeGuard([&programTitle] { SetApplicationTitle(programTitle); });
    return MessageService().Show(text, flags);
}

// defaultNo: for a question whose Yes destroys data.
bool ask(const QString &text, bool defaultNo = false)
{
    // With MB_DEFBUTTON2 the No button has the focus, so a careless Enter does not agree. Any
    // answer but Yes counts as a refusal.
    const unsigned flags = MB_YESNO | MB_ICONQUESTION | (defaultNo ? MB_DEFBUTTON2 : 0u);
    return showBox(text, flags) == IDYES;
}

// An empty host means the server on this computer, as the connection dialog's placeholder says.
QString serverCaption(const TPgConnectionParams &params)
{
    return params.host.isEmpty() ? u"(локальном)"_s : params.host;
}

// A database by server, port and name: what the wizard remembers of one it created.
bool sameDatabase(const TPgConnectionParams &a, const TPgConnectionParams &b)
{
    // A missing port counts as 5432, so a connection file that names the default port matches one
    // that leaves it out. Hosts are compared as text: an empty host and "localhost" count as
    // different servers. The login plays no part.
    return a.host == b.host && a.port.value_or(5432) == b.port.value_or(5432) &&
           a.database == b.database;
}

// For an empty host, no port and the database "x" this gives "[x] на сервере PostgreSQL
// (локальном), порт 5432".
QString databaseCaption(const TPgConnectionParams &params)
{
    return u"[%1] на сервере PostgreSQL %2, порт %3"_s.arg(
        params.database, serverCaption(params), QString::number(params.port.value_or(5432)));
}

// What the last page says when no user of the program can use the database.
QString noUserText(const QString &database)
{
    return u"Ни один пользователь %1 не получил доступа к базе данных %2: программа ТАРН, "
           "настроенная на нее, не впустит ни одного пользователя. Чтобы дать доступ, запустите "
           "мастер еще раз и отметьте пользователей на странице «Пользователи» (или дайте доступ "
           "их ролям средствами сервера)."_s.arg(kProductName, database);
}

// The mark of a users-page item whose role exists on the server already.
constexpr int kExistingRole = Qt::UserRole + 1;
// The mark of an item whose role is a member of the database's owner role already.
constexpr int kDatabaseUser = Qt::UserRole + 2;
// The mark of an item whose existing role the move refuses (server rights, the wizard's login).
constexpr int kRefusedRole = Qt::UserRole + 3;
// What an existing role holds or serves besides this database, in words (TRoleStanding).
constexpr int kRoleConcern = Qt::UserRole + 4;

// Closes and unregisters a connection; an unknown name is no error, so it can be called at any
// time.
void removeConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    // The false keeps Qt from opening the connection just to close it. The handle is a temporary
    // that is gone before removeDatabase runs; Qt warns and leaves queries unusable when a handle
    // is still held, so callers must let go of theirs first.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TSorvelForm::TSorvelForm(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TSorvelForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // Set before the form writes its first line, so everything the wizard logs goes to the file
    // beside the program.
    GetTarnLogFile().SetFileName(LogFileName());

    // The label shows rich text and the product name contains quotation marks, hence the escaping
    // before it is put in.
    ui->lbWelcome->setText(
        u"<p><b>Мастер переносит базу данных %1 из файла на сервер PostgreSQL.</b></p>"
        "<p>Мастер проверит файл базы данных рабочего места и базу данных на сервере, при "
        "необходимости создаст ее, создаст на сервере пользователей программы, перенесет все "
        "таблицы и сверит каждую строку в обоих направлениях. Затем рабочее место будет "
        "настроено на работу с сервером.</p>"
        "<p>Перенос выполняется одной транзакцией: если он прерван или не удался, база данных "
        "на сервере остается в прежнем состоянии, а файл базы данных не изменяется никогда.</p>"
        "<p>Перед началом:</p><ul>"
        "<li>закройте программу ТАРН на этом компьютере;</li>"
        "<li>узнайте у администратора сервера адрес сервера, имя базы данных и пользователя "
        "с правом создавать объекты в ней и роли (или базы данных и роли);</li>"
        "<li>сохраните копию файла базы данных.</li></ul>"
        "<p>Мастер можно запускать на любом компьютере, с которого доступен сервер.</p>"_s.arg(
            kProductName.toHtmlEscaped()));

    connect(ui->btNext, &QPushButton::clicked, this, &TSorvelForm::btNextClick);
    connect(ui->btBack, &QPushButton::clicked, this, &TSorvelForm::btBackClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &TSorvelForm::btCancelClick);
    connect(ui->btHelp, &QPushButton::clicked, this, &TSorvelForm::btHelpClick);
    connect(ui->btSQL, &QPushButton::clicked, this, &TSorvelForm::btSQLClick);
    connect(ui->btToMicrosoft, &QPushButton::clicked, this, &TSorvelForm::btToMicrosoftClick);
    connect(ui->btnAbout, &QPushButton::clicked, this, &TSorvelForm::btnAboutClick);
    connect(ui->btFileDataBase, &QToolButton::clicked, this, &TSorvelForm::btFileDataBaseClick);
    connect(ui->btSelectAllUser, &QPushButton::clicked, this, &TSorvelForm::btSelectAllUserClick);
    connect(ui->btUnSelectAllUser, &QPushButton::clicked, this,
            &TSorvelForm::btUnSelectAllUserClick);
    // itemChanged fires for a change of tick, text, flags or data alike, so updatePasswordNote
    // also runs while the list is still being filled. It may read only the items themselves, not
    // m_userCodes, which can be one entry behind at that moment.
    connect(ui->lbUserList, &QListWidget::itemChanged, this, &TSorvelForm::updatePasswordNote);

    // An empty function makes each setter install its default, so both members can be called from
    // here on without a check.
    SetPasswordPrompt({});
    SetConnectionEditor({});

    // "Вперед" becomes "Начать перенос" and "Готово" on the last page: wide enough for each.
    int nextWidth = 0;
    for (const QString &caption : {u"Начать перенос"_s, u"Готово"_s, u"Вперед"_s}) {
        ui->btNext->setText(caption);
        nextWidth = std::max(nextWidth, ui->btNext->sizeHint().width());
    }
    ui->btNext->setMinimumWidth(nextWidth);

    // The store has to be open before loadSettings reads from it. showPage comes last, since it
    // sets the buttons from the state prepared above.
    m_settings = TSorvelParamStore::Open();
    loadSettings();
    updateTargetCaption();
    showPage(pgWelcome);
}

// The thread is joined first, as it signals into this form and reads parameters it was started
// with; only then do the connections and the widgets go. The null checks cover a form with no run
// in progress and one whose settings were never opened.
TSorvelForm::~TSorvelForm()
{
    if (m_thread)
        m_thread->Join();
    closeConnections();
    if (m_settings)
        m_settings->WriteBack();
}

// Replaces the way the login is asked for; an empty function brings back the standard login box.
// The prompt gets the target and the first values to show, and an answer without a value means the
// user cancelled, which ends connectDatabases with an error.
void TSorvelForm::SetPasswordPrompt(TPasswordPrompt prompt)
{
    if (!prompt) {
        prompt = [](const TPgConnectionParams &params, const TLoginAnswer &initial) {
            return ShowDBLoginDialog(PgServerDescription(params), initial);
        };
    }
    m_passwordPrompt = std::move(prompt);
}

// Replaces the way the server parameters are edited; an empty function brings back
// EditServerConnection over this form. The editor changes the parameters in place and returns
// false when they are to stay unsaved.
void TSorvelForm::SetConnectionEditor(TConnectionEditor editor)
{
    if (!editor)
        editor = [this](TPgConnectionParams &params) { return EditServerConnection(this, params); };
    m_connectionEditor = std::move(editor);
}

// The connection file beside the program. btSQLClick writes it, while updateTargetCaption and
// connectDatabases read it anew each time, so an edit takes effect on the next press without being
// carried in memory.
QString TSorvelForm::UdlFileName()
{
    return QDir(ProgramDir()).filePath(u"sorvel.udl"_s);
}

QString TSorvelForm::LogFileName()
{
    return QDir(ProgramDir()).filePath(u"sorvel.log"_s);
}

int TSorvelForm::CurrentPage() const
{
    return ui->pcWizard->currentIndex();
}

// Every line goes to the log file; toMemo decides only whether the user sees it on the last page
// too.
void TSorvelForm::AddLogLine(const QString &text, bool toMemo)
{
    WriteLog(text);
    if (toMemo)
        ui->deLog->appendPlainText(text);
}

// Turns a step's title into its result, for example "Создание базы данных [x]" into the same text
// with ": Выполнено". It replaces whatever line is last in the memo, so nothing may be appended
// there between the title and this call.
void TSorvelForm::ReplaceLastLogLine(const QString &text, bool toLog)
{
    if (toLog)
        WriteLog(text);
    QTextCursor cursor(ui->deLog->document()->lastBlock());
    // BlockUnderCursor takes in the separator before the block, so removing the selection removes
    // the whole line. The first block has no separator before it; there the text is replaced by an
    // empty one and appendPlainText fills the emptied document.
    cursor.select(QTextCursor::BlockUnderCursor);
    if (ui->deLog->document()->blockCount() > 1)
        cursor.removeSelectedText();
    else
        cursor.insertText(QString());
    ui->deLog->appendPlainText(text);
}

void TSorvelForm::loadSettings()
{
    ui->edtFileDataBase->setText(m_settings->GetStr(u"DatabaseFile"_s));
    ui->cbReturnFiles->setChecked(m_settings->GetBool(u"ReturnFiles"_s));
    updatePasswordNote();
}

// Called after every forward press, whether or not the page's work succeeded, so the file name and
// the tick survive a failed attempt.
void TSorvelForm::saveSettings()
{
    m_settings->SetStr(u"DatabaseFile"_s, ui->edtFileDataBase->text().trimmed());
    m_settings->SetBool(u"ReturnFiles"_s, ui->cbReturnFiles->isChecked());
    m_settings->WriteBack();
}

// Shows what the connection file holds now. An unreadable file shows its error in place of the
// caption, and a file with neither host nor database shows the invitation to fill it in. With a
// host but no database the caption says that the database is not given and still names the login.
void TSorvelForm::updateTargetCaption()
{
    TPgConnectionParams params;
    try {
        params = PgConnectionParamsFromUDL(TUDLFile(UdlFileName()));
    } catch (const Exception &e) {
        ui->lbTarget->setText(e.Message());
        return;
    }
    if (params.database.isEmpty() && params.host.isEmpty()) {
        ui->lbTarget->setText(u"Не задана. Нажмите «Параметры ...» и укажите сервер и базу "
                              "данных."_s);
        return;
    }
    QString login = params.osAuthentication
                        ? u"вход: пользователь операционной системы"_s
                        : u"пользователь: %1"_s.arg(params.user.isEmpty() ? u"не указан"_s
                                                                           : params.user);
    ui->lbTarget->setText(u"%1\n%2"_s.arg(
        params.database.isEmpty() ? u"База данных не указана"_s : PgServerDescription(params),
        login));
}

// Keeps the password fields usable only when a role will be created. If the ticked users all have
// roles on the server already, rolesToBeMade() is false, the four controls are disabled and the
// note says no password is needed.
void TSorvelForm::updatePasswordNote()
{
    // Before the users are read, the page reads as it always did.
    const bool needed = ui->lbUserList->count() == 0 || rolesToBeMade();
    for (QWidget *control : {static_cast<QWidget *>(ui->lbDefaultPassword),
                             static_cast<QWidget *>(ui->edDefaultPassword),
                             static_cast<QWidget *>(ui->lbConfirmPassword),
                             static_cast<QWidget *>(ui->edConfirmPassword)})
        control->setEnabled(needed);
    QString note = needed ? u"Пользователи будут созданы с паролем, введенным выше. Если "
                            "пользователь уже существует в PostgreSQL, ему будет оставлен пароль "
                            "PostgreSQL."_s
                          : u"Новые пользователи на сервере не создаются: пароль не нужен."_s;
    if (m_osUserListed)
        note += u"\r\nПароль текущего пользователя операционной системы не меняется."_s;
    ui->Label4->setText(note);
}

void TSorvelForm::showPage(int page)
{
    ui->pcWizard->setCurrentIndex(page);
    ui->lbStep->setText(pageTitles().at(page));
    updateButtons();
}

// Derives the buttons from three things: the page shown, m_thread and m_migrationDone. Whoever
// changes one of them must call this afterwards. Back disappears for good once the data is moved,
// and during a run only the cancel button stays usable, with the caption "Прервать".
void TSorvelForm::updateButtons()
{
    const int page = CurrentPage();
    const bool running = m_thread != nullptr;
    ui->btBack->setVisible(page != pgWelcome && !m_migrationDone);
    ui->btBack->setEnabled(!running);
    ui->btHelp->setEnabled(!running);
    ui->btNext->setEnabled(!running);
    ui->btCancel->setText(running ? u"Прервать"_s : u"Отмена"_s);
    ui->pbRun->setVisible(running);
    if (page != pgFinish)
        ui->btNext->setText(u"Вперед"_s);
    else if (m_migrationDone)
        ui->btNext->setText(u"Готово"_s);
    else
        ui->btNext->setText(u"Начать перенос"_s);
}

void TSorvelForm::btNextClick()
{
    if (m_thread)
        return;
    // Starting from the current page means that work which sets no target leaves the wizard where
    // it is.
    int next = CurrentPage();
    QString error;
    const bool ok = leavePage(CurrentPage(), next, error);
    // A failure with an empty error shows no box: connectDatabases ends that way when the database
    // is missing and the user agreed to create it.
    if (!ok && !error.isEmpty()) {
        WriteLog(u"Произошла ошибка при открытии базы данных: "_s + error);
        showBox(error, MB_OK | MB_ICONERROR);
    }
    // The target page is followed even after a failure. That is how a missing database leads to
    // the create page, and a failed reconnection after creating it leads back to the data page.
    if (next >= 0 && next != CurrentPage())
        showPage(next);
    else
        updateButtons();
    saveSettings();
}

// The work of a forward press on page pressed and the page to show next (-1: the window closed).
bool TSorvelForm::leavePage(int pressed, int &next, QString &error)
{
    switch (pressed) {
    case pgWelcome:
        next = pgConnections;
        return true;
    case pgConnections:
        // Cleared before the attempt, because connectDatabases sets it to report that the database
        // has to be created. A value left from an earlier press would be taken for that report,
        // and would skip the question about existing objects.
        m_createMode = false;
        if (!connectDatabases(error)) {
            if (m_createMode) {
                ui->lbCreateBase->setText(
                    u"На сервере PostgreSQL %1 будет создана новая база данных «%2» в кодировке "
                    "UTF8. Ее владельцем станет пользователь, указанный в параметрах подключения."_s
                        .arg(serverCaption(m_target), m_target.database));
                next = pgCreateBase;
            }
            return false;
        }
        loadUserList();
        // Holds what the run will really do: ticking the box is not enough when the folder with
        // the files cannot be found. The summary and the run's options both use this value.
        m_returnFiles = ui->cbReturnFiles->isChecked() && checkFilesFolder();
        next = pgUsers;
        return true;
    case pgCreateBase:
        try {
            createDatabase();
        } catch (const Exception &e) {
            error = e.Message();
            return false;
        }
        // Tells connectDatabases that the database is the one just made, so it does not ask about
        // clearing it.
        m_createMode = true;
        if (!connectDatabases(error)) {
            // The database exists by now, so pressing forward again on the create page would only
            // try to make it a second time. From the data page the next attempt simply connects.
            next = pgConnections;
            return false;
        }
        loadUserList();
        m_returnFiles = ui->cbReturnFiles->isChecked() && checkFilesFolder();
        next = pgUsers;
        return true;
    case pgUsers:
        if (!checkUsersPage(error))
            return false;
        showSummary();
        next = pgFinish;
        return true;
    case pgFinish:
        // The same button has two jobs here. The first press starts the run and returns at once,
        // staying on the page; a press after a successful run sets up the workstation. After a
        // failed run m_migrationDone is still false, so the press starts over.
        if (!m_migrationDone) {
            startMigration();
            return true;
        }
        // A false answer keeps the window open, so the user can remove the obstacle and press
        // "Готово" again.
        if (switchWorkstation()) {
            next = -1;
            close();
        }
        return true;
    default:
        return true;
    }
}

void TSorvelForm::btBackClick()
{
    if (m_thread || CurrentPage() == pgWelcome)
        return;
    // From the users page this gives 3 - 1 = 2, the create page, which is then passed over to 1,
    // the data page.
    int page = CurrentPage() - 1;
    // The tablespace page is reached only forward.
    if (page == pgCreateBase)
        page = pgConnections;
    showPage(page);
}

// Callers must hold no QSqlDatabase or QSqlQuery on either connection when they call this.
void TSorvelForm::closeConnections()
{
    removeConnection(kSourceConnection);
    removeConnection(kTargetConnection);
}

// Opens the file and the server and checks both for the move. True means both connections stay
// open for the pages that follow. False comes with a reason in error, except in one case: error
// empty and m_createMode true mean that the database does not exist and the user agreed to create
// it. Each call starts afresh, with an empty memo and new connections.
bool TSorvelForm::connectDatabases(QString &error)
{
    ui->deLog->clear();
    closeConnections();

    const QString fileTitle = u"Соединение с файловой базой данных:"_s;
    AddLogLine(fileTitle);
    const QString file = ui->edtFileDataBase->text().trimmed();
    {
        // Opened read-only, so nothing done through this connection can change the user's file.
        // The block ends the local handle's life; the connection itself stays registered for
        // loadUserList and the summary.
        QSqlDatabase src = QSqlDatabase::addDatabase(u"QSQLITE"_s, kSourceConnection);
        src.setDatabaseName(file);
        src.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        QString failure;
        // Checked before opening because SQLite takes an empty name for a private temporary
        // database, which would open without complaint. A folder's name is refused here too.
        if (file.isEmpty() || !QFileInfo(file).isFile())
            failure = u"Файл не найден: %1"_s.arg(file);
        else if (!src.open())
            failure = src.lastError().text();
        if (failure.isEmpty()) {
            // In place of the exclusive open the file no longer has: a live session of the
            // workstation on this computer holds it.
            if (const qint64 process = LiveWorkstationSession(src)) {
                error = u"База данных %1 открыта в программе ТАРН на этом компьютере (процесс %2). "
                        "Закройте программу ТАРН и повторите попытку."_s.arg(file)
                            .arg(process);
                return false;
            }
        }
        if (!failure.isEmpty()) {
            error = u"Неверные параметры подключения к файловой базе данных\r\n"_s + failure;
            return false;
        }
    }
    ReplaceLastLogLine(fileTitle + u" Выполнено"_s);

    TPgConnectionParams params;
    try {
        params = PgConnectionParamsFromUDL(TUDLFile(UdlFileName()));
    } catch (const Exception &e) {
        error = targetErrorText(e.Message());
        return false;
    }
    if (params.database.isEmpty()) {
        error = targetErrorText(u"Не указана база данных на Сервере "_s + params.host);
        return false;
    }
    // The database this wizard created is not the one now chosen: it goes while it is ours alone.
    if (m_createdDatabase && !sameDatabase(*m_createdDatabase, params))
        dropCreatedDatabase(u"Выбрана другая база данных %1. "_s.arg(databaseCaption(params)),
                            false);
    // The login typed earlier serves while the server stays the same (a changed connection
    // file forgets it); the login's name is the one typed, not necessarily the file's.
    TPgConnectionParams known = m_target;
    // m_target holds the login that was typed, while the file has its own user and no typed
    // password, so the two are compared without either. Otherwise a login that differs from the
    // file's would be asked for at every press.
    known.password.clear();
    known.user.clear();
    TPgConnectionParams wanted = params;
    wanted.password.clear();
    wanted.user.clear();
    if (!(known == wanted) || !m_havePassword) {
        // Taking the file's parameters whole also throws away a user name typed for the previous
        // target or in a failed attempt.
        m_target = params;
        m_havePassword = false;
    }
    // Operating-system login needs no password, so nothing is asked and m_havePassword stays
    // false.
    if (!m_target.osAuthentication && !m_havePassword) {
        // The name kept at the last login is offered again; the box starts checked.
        const QString kept = m_settings->GetStr(u"UserName"_s);
        const std::optional<TLoginAnswer> answer = m_passwordPrompt(
            m_target, TLoginAnswer{kept.isEmpty() ? m_target.user : kept, QString(), true});
        if (!answer) {
            error = u"Подключение к серверу PostgreSQL отменено"_s;
            return false;
        }
        m_target.user = answer->UserName;
        m_target.password = answer->Password;
        m_havePassword = true;
        // An unticked box stores an empty name, which makes the next login box fall back to the
        // user in the connection file.
        m_settings->SetStr(u"UserName"_s, answer->RememberName ? answer->UserName : QString());
    }

    WriteLog(u"Подключение к базе PostgreSQL"_s);
    QSqlDatabase dst = QSqlDatabase::addDatabase(u"QPSQL"_s, kTargetConnection);
    ApplyWizardSession(dst, m_target);
    if (!dst.open()) {
        const QString firstError = dst.lastError().text();
        // A failed open does not say why in a way the code could rely on, so the server is asked
        // whether the database exists at all. Only a clear "no" leads on to creating it.
        bool exists = true;
        try {
            exists = PgDatabaseExists(m_target);
        } catch (const EDatabaseError &e) {
            // Not even the maintenance database answers: the server, not the database, is out
            // of reach for this login.
            m_havePassword = false;
            error = u"Не удается подключиться к серверу PostgreSQL (%1, порт %2) как пользователь "
                    "«%3»: %4"_s.arg(serverCaption(m_target),
                                     QString::number(m_target.port.value_or(5432)), m_target.user,
                                     e.Message());
            return false;
        } catch (const Exception &e) {
            // A server the workstation cannot use.
            error = e.Message();
            return false;
        }
        if (exists) {
            // The database is there but did not let this login in. Forgetting the password makes
            // the next press ask for the login again instead of repeating the same failure.
            m_havePassword = false;
            error = targetErrorText(firstError);
            return false;
        }
        // Offered only to a login that may make the database and the roles of the move.
        try {
            // The rights and the owner role are checked before the question, so the user is never
            // offered a database that the wizard would then refuse to make.
            error = CheckCreateRights(m_target);
        } catch (const Exception &e) {
            error = targetErrorText(e.Message());
        }
        if (!error.isEmpty())
            return false;
        // An owner role the move may not use stops it before the database is made.
        try {
            error = LeftoverOwnerRefusal(m_target, ui->cbNewOwnerRole->isChecked());
        } catch (const Exception &e) {
            error = targetErrorText(e.Message());
        }
        if (!error.isEmpty())
            return false;
        if (!ask(u"На сервере PostgreSQL %1 не обнаружено базы %2.\r\n Создать базу данных %2?"_s
                     .arg(serverCaption(m_target), m_target.database))) {
            error = u"База данных не указана"_s;
            return false;
        }
        // Together with the empty error this is the signal to leavePage. Nothing has been created
        // yet: that happens on the next page's forward press.
        m_createMode = true;
        return false;
    }
    WriteLog(u"Подключение к базе PostgreSQL: Выполнено"_s);
    {
        // Only for the log: if the query fails, the line is left out and the connection goes on.
        // The block ends the query before the checks that follow.
        QSqlQuery version(dst);
        if (version.exec(u"show server_version"_s) && version.next())
            WriteLog(u"Выпуск PostgreSQL: %1"_s.arg(version.value(0).toString()));
    }
    error = ServerVersionRefusal(dst);
    if (!error.isEmpty())
        return false;

    // The owner role is the run's own: one of its name that the database's mark does not name
    // is refused here, before anything is asked or changed. The mark as read now is what the
    // user agrees to clear.
    try {
        const std::optional<TDatabaseMark> mark = ReadDatabaseMark(dst);
        // An empty string records that there was no mark. The value goes to the run as
        // agreedMarkRun, next to the user's consent to clear the database.
        m_agreedMarkRun = mark ? mark->run : QString();
        // Called for its refusal, which arrives as an exception; the name it returns is not used
        // here, and summarizeOwnerRole asks for it again when the summary is written.
        ChooseOwnerRole(dst, m_target.database, mark, ui->cbNewOwnerRole->isChecked());
    } catch (const Exception &e) {
        error = e.Message();
        return false;
    }
    if (!m_createMode) {
        try {
            if (TargetHasObjects(dst) && !askToClear(dst, error)) {
                // askToClear returns false in two cases. A clash with another program's objects
                // comes with its own text; an empty error means the user said no, and gets the
                // explanation below.
                if (error.isEmpty())
                    error = u"Вы отказались удалять объекты %1 в базе данных %2. Переход на "
                            "следующий шаг невозможен. Миграция данных из файловой базы данных не "
                            "будет осуществлена. Выберите другую базу данных."_s.arg(
                                kProductName, m_target.database);
                return false;
            }
        } catch (const Exception &e) {
            error = targetErrorText(e.Message());
            return false;
        }
    }
    // Asked after the question about clearing, when the database is settled as the target.
    error = CheckRights(dst, m_target);
    if (!error.isEmpty())
        return false;
    try {
        // The source is checked last. The connection was opened above, so the false only says that
        // Qt need not open it again.
        CheckSourceSchemaVersion(QSqlDatabase::database(kSourceConnection, false));
    } catch (const Exception &e) {
        error = e.Message();
        return false;
    }
    return true;
}

// Asks before the move drops the workstation's objects of an existing database, naming what
// else it holds: that stays. An object of another program under one of the workstation's names
// is not asked about: it is named, and the move cannot go into this database.
bool TSorvelForm::askToClear(QSqlDatabase &target, QString &error)
{
    // A clash ends the matter before any question: the log gets the refusal in its long form and
    // the box gets one with a limit. Nothing is dropped in this method in any case; it only
    // obtains consent.
    const TProgramObjectSurvey survey = SurveyProgramObjects(target);
    if (!survey.clashes.isEmpty()) {
        WriteLog(ClashRefusal(survey, databaseCaption(m_target)));
        error = ClashRefusal(survey, databaseCaption(m_target), 30);
        return false;
    }
    QString question =
        u"База данных [%1] на сервере PostgreSQL %2 уже существует. Все объекты %3, если они "
        "существуют в этой БД, будут удалены. Продолжить?"_s.arg(
            m_target.database, serverCaption(m_target), kProductName);
    const QStringList others = OtherObjects(target);
    if (!others.isEmpty()) {
        WriteLog(u"В базе данных %1 есть объекты других программ, они будут сохранены: %2"_s.arg(
            databaseCaption(m_target), others.join(u", "_s)));
        question +=
            u"\r\nОбъекты других программ в этой БД будут сохранены: "_s + ShortList(others) + u'.';
    }
    // No is the default here, since the move deletes the program's objects after a Yes.
    return ask(question, true);
}

// Makes the database and remembers it as the wizard's own, so that it can be removed if the user
// leaves without moving data. Errors go to the caller as exceptions.
void TSorvelForm::createDatabase()
{
    // The failed attempt to open the missing database left its connection registered; it goes
    // before the database is made and connected to again.
    closeConnections();
    const QString title = u"Создание базы данных [%1]"_s.arg(m_target.database);
    AddLogLine(title);
    // The oid is kept because a name can be reused: if someone drops this database and makes
    // another of the same name, the oid tells them apart. m_createdDatabase is set only on the
    // next line, so a failed creation leaves nothing marked for removal.
    m_createdDatabaseOid = CreatePgDatabase(m_target, ui->deDirCreateDataBaseFile->text());
    m_createdDatabase = m_target;
    ReplaceLastLogLine(title + u": Выполнено"_s, true);
}

// Fills the users page from the file. Row i of lbUserList belongs to m_userCodes[i], which the
// other methods rely on, so the two must grow together and keep their order. Row 0 is "admin", and
// the operating-system user, when listed, is the last row.
void TSorvelForm::loadUserList()
{
    ui->lbUserList->clear();
    m_userCodes.clear();
    const auto add = [this](const QString &code, const QString &caption, bool fixed) {
        auto *item = new QListWidgetItem(caption, ui->lbUserList);
        // Without ItemIsEnabled the row still shows its tick but the user cannot change it, which
        // is what "fixed" means here.
        item->setFlags(fixed ? Qt::ItemIsUserCheckable
                             : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
        m_userCodes.append(code);
    };
    // Added by hand so that it is there whatever the file says; the loop below skips the file's
    // own "admin" row to avoid listing it twice.
    add(u"admin"_s, u"admin (Администратор)"_s, true);
    QSqlQuery query(QSqlDatabase::database(kSourceConnection, false));
    // As the copy reads them: a name in Windows-1251 shows (and is logged) as its characters.
    RunStatement(query, u"select cast(user_code as blob), cast(user_name as blob), user_status "
                        "from s_users order by user_id"_s);
    const QString osUser = osUserName();
    m_osUserInFile = false;
    m_deletedUsers.clear();
    while (query.next()) {
        const QString code = SourceTextOf(query.value(0)).trimmed();
        // Done before the skips below, so the operating-system user counts as present even when
        // his row is "admin" or marked deleted. The summary uses this to announce that he will be
        // added.
        m_osUserInFile = m_osUserInFile || code.compare(osUser, Qt::CaseInsensitive) == 0;
        if (code.isEmpty() || code.compare(u"admin"_s, Qt::CaseInsensitive) == 0)
            continue;
        // A user deleted in the program gets no server role: with it he could still read and
        // change every table with another client.
        if (query.value(2).toString().trimmed() == u"D") {
            m_deletedUsers.append(code);
            continue;
        }
        add(code, u"%1 (%2)"_s.arg(code, SourceTextOf(query.value(1)).trimmed()), false);
    }
    // Has to come before the operating-system user is added: that row must stay ticked and fixed,
    // and the marking would treat an existing role as one to untick.
    markExistingRoles();
    m_osUserListed = m_target.osAuthentication;
    if (m_osUserListed) {
        // The run always gives this user a role (it logs in without a password): listed,
        // not to be unchecked.
        add(osUser, u"%1 (Текущий пользователь операционной системы)"_s.arg(osUser), true);
    }
    // The calls made while the list was filled saw it incomplete and m_osUserListed possibly from
    // an earlier reading, so the note is worked out once more.
    updatePasswordNote();
}

// A user whose role exists on the server already is marked and left unticked: on a shared server
// that role may be another customer's login, and a tick gives it the new database. A member of
// the owner role the database's mark names is this database's user already: ticked, and kept so.
// Users of one database can act as one another on the server, so what an existing role holds or
// serves besides is said: one with server rights (or the wizard's own login) cannot be ticked,
// one that serves another database may be, and the summary names it.
void TSorvelForm::markExistingRoles()
{
    // Three outcomes are collected for the note: existing holds the roles that may be ticked,
    // elsewhere the part of them that also serves something else, and refused those that may not
    // be ticked.
    QStringList existing;
    QStringList refused;
    QStringList elsewhere;
    const QSqlDatabase target = QSqlDatabase::database(kTargetConnection, false);
    const std::optional<TDatabaseMark> mark = ReadDatabaseMark(target);
    for (int i = 0; i < ui->lbUserList->count(); ++i) {
        // Role names are the program's codes trimmed and in lower case: "Ivanov " is looked up as
        // "ivanov".
        const QString role = m_userCodes.at(i).trimmed().toLower();
        const TRoleStanding standing =
            ReadRoleStanding(target, role, mark ? mark->ownerRole : QString());
        // A role that does not exist keeps its tick from loadUserList and carries no mark; that is
        // what rolesToBeMade later counts as a role to create.
        if (!standing.exists)
            continue;
        QListWidgetItem *item = ui->lbUserList->item(i);
        // Server rights first: a superuser is a member of every role, and one granted the owner
        // role by hand is still no program user.
        if (standing.databaseUser && !standing.Refused()) {
            item->setData(kDatabaseUser, true);
            item->setFlags(Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
            item->setText(item->text() + u" — пользователь этой базы данных"_s);
            continue;
        }
        const QString concern = standing.Concern();
        item->setData(kRoleConcern, concern);
        // The list says it short; what exactly, its tip, the note below and the summary.
        item->setToolTip(concern);
        if (standing.Refused()) {
            item->setData(kRefusedRole, true);
            item->setFlags(Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setText(item->text() + (standing.wizardLogin
                                              ? u" — вход мастера: доступ не выдается"_s
                                              : u" — права на сервере: доступ не выдается"_s));
            refused.append(role);
            continue;
        }
        item->setData(kExistingRole, true);
        // This also unlocks "admin", which was added as fixed: if a role of that name is already
        // on the server, giving it access is the user's decision like any other.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        item->setText(item->text() + (concern.isEmpty()
                                          ? u" — уже существует на сервере"_s
                                          : u" — уже существует на сервере и служит другой базе "
                                            "данных"_s));
        existing.append(role);
        if (!concern.isEmpty())
            elsewhere.append(role);
    }
    // The note is put together from separate sentences, each with a wording for one role and for
    // several. With nothing to say the label is hidden instead of being left blank.
    QStringList notes;
    if (existing.size() == 1)
        notes << u"Пользователь %1 уже существует на сервере PostgreSQL: возможно, это "
                 "пользователь другой базы данных. Права в этой базе данных ему будут выданы, "
                 "только если отметить его в списке («Выбрать всех» его не отмечает); его пароль "
                 "не меняется."_s.arg(existing.first());
    else if (!existing.isEmpty())
        notes << u"Пользователи %1 уже существуют на сервере PostgreSQL: возможно, это "
                 "пользователи других баз данных. Права в этой базе данных им будут выданы, "
                 "только если отметить их в списке (по одному: «Выбрать всех» их не отмечает); "
                 "их пароли не меняются."_s.arg(existing.join(u", "_s));
    if (!elsewhere.isEmpty() || !refused.isEmpty())
        notes << u"Каждый пользователь базы данных может выполнить код от имени любого другого ее "
                 "пользователя (он владеет ее таблицами через общую роль), а значит, и "
                 "воспользоваться всем, что есть у его роли на сервере."_s;
    if (elsewhere.size() == 1)
        notes << u"Роль %1 служит не только этой базе данных: отмеченная, она даст "
                 "пользователям этой базы данных доступ и туда."_s.arg(elsewhere.first());
    else if (!elsewhere.isEmpty())
        notes << u"Роли %1 служат не только этой базе данных: отмеченные, они дадут "
                 "пользователям этой базы данных доступ и туда."_s.arg(elsewhere.join(u", "_s));
    if (refused.size() == 1)
        notes << u"Роли %1 мастер доступа не даст: у нее есть права на сервере (или это вход "
                 "мастера). При необходимости доступ ей дает администратор сервера."_s.arg(
                     refused.first());
    else if (!refused.isEmpty())
        notes << u"Ролям %1 мастер доступа не даст: у них есть права на сервере (или это вход "
                 "мастера). При необходимости доступ им дает администратор сервера."_s.arg(
                     refused.join(u", "_s));
    ui->lbExistingRoles->setVisible(!notes.isEmpty());
    ui->lbExistingRoles->setText(notes.join(u' '));
}

void TSorvelForm::btSelectAllUserClick()
{
    // Starts at 1 because "admin" is either fixed or an existing role to be ticked by hand.
    // Existing roles are passed over, so access for someone else's login takes a deliberate tick,
    // and refused ones cannot get it at all.
    for (int i = 1; i < ui->lbUserList->count(); ++i) {
        QListWidgetItem *item = ui->lbUserList->item(i);
        if (!item->data(kExistingRole).toBool() && !item->data(kRefusedRole).toBool())
            item->setCheckState(Qt::Checked);
    }
}

void TSorvelForm::btUnSelectAllUserClick()
{
    for (int i = 0; i < ui->lbUserList->count(); ++i) {
        QListWidgetItem *item = ui->lbUserList->item(i);
        // Disabled rows keep their state: a new "admin", users the database already has and the
        // operating-system user stay ticked.
        if (item->flags().testFlag(Qt::ItemIsEnabled))
            item->setCheckState(Qt::Unchecked);
    }
}

// Turns the list into the run's users. A ticked new role gives its code, the typed password, false
// and true; a ticked existing role gives true and true; an unticked existing one gives an empty
// password, false and false. Refused roles and unticked new users are left out.
QList<TMigrationUser> TSorvelForm::checkedUsers() const
{
    QList<TMigrationUser> users;
    // The operating-system user is the last row and reaches the run through its own options, so it
    // is cut off: with four rows and that user listed, rows 0 to 2 are read.
    const int last = ui->lbUserList->count() - (m_osUserListed ? 1 : 0);
    for (int i = 0; i < last; ++i) {
        const QListWidgetItem *item = ui->lbUserList->item(i);
        const bool existing = item->data(kExistingRole).toBool();
        const bool checked = item->checkState() == Qt::Checked;
        // An unticked existing role is passed on only to be named in the log.
        if ((checked || existing) && !item->data(kRefusedRole).toBool())
            users.append({m_userCodes.at(i), checked ? ui->edDefaultPassword->text() : QString(),
                          checked && existing, checked});
    }
    return users;
}

// Splits the ticked rows in two for the summary: true gives those who are users of this database
// already, false all the others.
QString TSorvelForm::checkedUserCaptions(bool databaseUsers) const
{
    QStringList captions;
    for (int i = 0; i < ui->lbUserList->count(); ++i) {
        const QListWidgetItem *item = ui->lbUserList->item(i);
        if (item->checkState() == Qt::Checked &&
            item->data(kDatabaseUser).toBool() == databaseUsers)
            captions.append(item->text());
    }
    return captions.join(u", "_s);
}

// True as soon as one ticked row carries neither the mark of a database user nor that of an
// existing role. Both the password fields and the check on leaving the page depend on this, so
// they cannot disagree.
bool TSorvelForm::rolesToBeMade() const
{
    // The operating-system user's role logs in without a password.
    const int last = ui->lbUserList->count() - (m_osUserListed ? 1 : 0);
    for (int i = 0; i < last; ++i) {
        const QListWidgetItem *item = ui->lbUserList->item(i);
        if (item->checkState() == Qt::Checked && !item->data(kDatabaseUser).toBool() &&
            !item->data(kExistingRole).toBool())
            return true;
    }
    return false;
}

bool TSorvelForm::checkUsersPage(QString &error)
{
    // Existing roles keep their own passwords, so with nothing to create the fields are not looked
    // at, even if they are empty or differ.
    if (!rolesToBeMade())
        return true;
    // No password is built in: the one for new roles is typed, twice.
    if (ui->edDefaultPassword->text().isEmpty()) {
        error = u"Введите пароль, с которым будут созданы пользователи на сервере."_s;
        ui->edDefaultPassword->setFocus();
        return false;
    }
    if (ui->edDefaultPassword->text() != ui->edConfirmPassword->text()) {
        error = u"Пароли не совпадают. Введите пароль еще раз."_s;
        // Only the repetition is cleared; the first password stays and can be confirmed again.
        ui->edConfirmPassword->clear();
        ui->edConfirmPassword->setFocus();
        return false;
    }
    return true;
}

// The Files folder beside the database file, whether or not it exists: /srv/data/main.db gives
// /srv/data/Files. Quotation marks are removed first, as a path pasted from the system may come
// wrapped in them.
QString TSorvelForm::filesFolder() const
{
    QString file = ui->edtFileDataBase->text().trimmed();
    file.remove(u'"');
    return QDir(QFileInfo(file).absolutePath()).filePath(u"Files"_s);
}

bool TSorvelForm::isArchiveOnDisk()
{
    QSqlQuery query(QSqlDatabase::database(kSourceConnection, false));
    RunStatement(query, u"select varvalue from control where systemid = 'SYS' "
                        "and varname = 'ArhiveHDD'"_s);
    // A missing row counts as "no", and only the exact text YES counts as "yes".
    return query.next() && query.value(0).toString() == u"YES";
}

// Tells whether the files can be returned to the database. A missing folder is accepted when the
// file lists nothing as stored on disk and the archive setting is off, since there is nothing to
// look for. Otherwise the user is told and the answer is false, which turns the return of files
// off for this run without stopping the wizard.
bool TSorvelForm::checkFilesFolder()
{
    const QString folder = filesFolder();
    if (QFileInfo(folder).isDir())
        return true;
    QSqlQuery query(QSqlDatabase::database(kSourceConnection, false));
    RunStatement(query, u"select count(*) from files_arh where move_hdd = 'Y'"_s);
    const int onDisk = query.next() ? query.value(0).toInt() : 0;
    if (onDisk == 0 && !isArchiveOnDisk())
        return true;
    showBox(
        u"Не найдены файлы для возвращения в БД в папке %1. Возможно, файлы находятся в другой "
        "папке. Вы можете осуществить перенос файлов позднее, через Администрирование/Параметры/"
        "База данных %2\""_s.arg(folder, kProductName),
        MB_OK | MB_ICONINFORMATION);
    return false;
}

// Writes the plan of the run into the memo and the log, from the state the earlier pages left. It
// reads through both open connections, so it has to run before startMigration closes them.
void TSorvelForm::showSummary()
{
    ui->deLog->clear();
    AddLogLine(u"Будет осуществлена миграция базы данных %1 из файловой базы данных в PostgreSQL "
               "со следующими параметрами:"_s.arg(kProductName));
    AddLogLine(u"Исходная БД: %1"_s.arg(ui->edtFileDataBase->text().trimmed()));
    QString version;
    try {
        // An unreadable version does not stop the summary: the error's text is shown in its place.
        version = QString::number(GetSchemaVersion(QSqlDatabase::database(kSourceConnection, false)));
    } catch (const Exception &e) {
        version = e.Message();
    }
    AddLogLine(u"Версия БД: %1"_s.arg(version));
    AddLogLine(u"Мигратор для версии : %1"_s.arg(kSchemaVersion), false);
    // A port appears only together with a host, as in "db1:5433". An empty host gives "локальный"
    // alone, even if a port is set.
    AddLogLine(u"PostgreSQL: %1"_s.arg(
        m_target.host.isEmpty() ? u"локальный"_s
                                : m_target.host + (m_target.port ? u":%1"_s.arg(*m_target.port)
                                                                 : QString())));
    AddLogLine(u"База данных PostgreSQL: %1"_s.arg(m_target.database));
    summarizeOwnerRole();
    // What the run will do, not only what was asked.
    AddLogLine(u"Вернуть файлы в БД: "_s + (m_returnFiles ? u"Да"_s : u"Нет"_s));
    const QString users = checkedUserCaptions(false);
    if (!users.isEmpty())
        AddLogLine(u"Будут созданы пользователи: (%1) с введенным паролем и правами "
                   "администратора БД"_s.arg(users));
    const QString databaseUsers = checkedUserCaptions(true);
    if (!databaseUsers.isEmpty())
        AddLogLine(u"Сохранят доступ к базе данных и свои пароли: (%1)"_s.arg(databaseUsers));
    if (!m_deletedUsers.isEmpty())
        AddLogLine(
            u"Удаленные в программе пользователи доступа к базе данных не получат: (%1)"_s.arg(
                m_deletedUsers.join(u", "_s)));
    summarizeRoleConcerns();
    // The run adds the operating-system user to the program's users and administrators.
    if (!m_osUserInFile && !osUserName().isEmpty())
        AddLogLine(u"Пользователь операционной системы %1 будет добавлен в пользователи %2 и в "
                   "группу «Администраторы»"_s.arg(osUserName(), kProductName));
    AddLogLine(QString());
    ui->deLog->appendPlainText(u"Нажмите «Начать перенос». Перенос можно прервать кнопкой "
                               "«Прервать»: база данных на сервере тогда останется в прежнем "
                               "состоянии."_s);
}

void TSorvelForm::summarizeOwnerRole()
{
    const QSqlDatabase target = QSqlDatabase::database(kTargetConnection, false);
    try {
        // The mark and the owner role are read again instead of being carried over from the data
        // page, so the line shows what the server says at this moment.
        const std::optional<TDatabaseMark> mark = ReadDatabaseMark(target);
        const QString role =
            ChooseOwnerRole(target, m_target.database, mark, ui->cbNewOwnerRole->isChecked());
        AddLogLine(u"Роль-владелец базы данных: %1 (%2)"_s.arg(
            role, mark ? u"роль этой базы данных по записи прежнего переноса"_s
                       : u"будет создана при переносе"_s));
        if (mark) {
            if (const QString note = ControlCommentNote(target, *mark); !note.isEmpty())
                AddLogLine(note);
        }
    } catch (const Exception &e) {
        // Changed since the data page: the run will refuse it too.
        AddLogLine(u"Роль-владелец базы данных: "_s + e.Message());
    }
}

// Names in the summary what the users page marked: roles that serve more than this database and
// get it, roles the move refuses, and the earlier users a refill takes it from.
void TSorvelForm::summarizeRoleConcerns()
{
    QStringList serving;
    QStringList refused;
    for (int i = 0; i < ui->lbUserList->count(); ++i) {
        const QListWidgetItem *item = ui->lbUserList->item(i);
        const QString concern = item->data(kRoleConcern).toString();
        // Made for each row, though only refused rows and ticked rows with a concern use it.
        // Unticked existing roles are not mentioned, as they get nothing.
        const QString named = m_userCodes.at(i).trimmed().toLower() + u" — "_s + concern;
        if (item->data(kRefusedRole).toBool())
            refused << named;
        else if (item->checkState() == Qt::Checked && !concern.isEmpty())
            serving << named;
    }
    if (!serving.isEmpty())
        AddLogLine(u"Доступ к базе данных получат роли, у которых есть и другое на сервере "
                   "(пользователи базы данных смогут действовать от их имени и там): %1"_s.arg(
                       serving.join(u"; "_s)));
    if (!refused.isEmpty())
        AddLogLine(u"Не получат доступа к базе данных от мастера и не считаются пользователями "
                   "программы (доступ таким ролям дает и снимает только администратор сервера): "
                   "%1"_s.arg(refused.join(u"; "_s)));
    const QSqlDatabase target = QSqlDatabase::database(kTargetConnection, false);
    const std::optional<TDatabaseMark> mark = ReadDatabaseMark(target);
    // Without a mark no earlier move is known, so there are no former users to name.
    if (!mark)
        return;
    // The active users of the file, and the operating-system user when he logs in without a
    // password, are passed along so that they are not counted among those who lose access.
    const TFileUsers file = ReadFileUsers(QSqlDatabase::database(kSourceConnection, false));
    QStringList former =
        FormerUsersToEnd(target, mark->ownerRole, file.active,
                         m_target.osAuthentication ? QStringList{osUserName()} : QStringList());
    // A deleted user's role loses it as the deleted user's (said above).
    former.removeIf([&file](const QString &role) {
        return std::any_of(file.deleted.cbegin(), file.deleted.cend(),
                           [&role](const QString &code) { return code.toLower() == role; });
    });
    if (!former.isEmpty())
        AddLogLine(u"Лишатся доступа к базе данных пользователи прежних переносов, которых нет "
                   "среди пользователей файла: (%1)"_s.arg(former.join(u", "_s)));
}

// Gathers the run's options from the pages and starts the thread. The form goes on working and
// learns of progress and the end through signals.
void TSorvelForm::startMigration()
{
    // Qt allows a connection to be used only in the thread that made it. The form gives up its own
    // and passes on the file name and the server parameters instead.
    closeConnections();
    TMigrationOptions options;
    options.sourceFile = ui->edtFileDataBase->text().trimmed();
    options.target = m_target;
    options.users = checkedUsers();
    options.osAuthentication = m_target.osAuthentication;
    options.osUser = m_osUser;
    options.returnFiles = m_returnFiles;
    options.filesFolder = filesFolder();
    options.errorLogFile = QDir(ProgramDir()).filePath(u"ErrorFile.log"_s);
    // Identifies this run. mayPointWorkstationAt later compares it with the run named in the
    // database's mark to see whether the data there is still this one's.
    options.runId = m_runId;
    options.newOwnerRoleIfTaken = ui->cbNewOwnerRole->isChecked();
    options.agreedMarkRun = m_agreedMarkRun;
    ui->deLog->clear();
    m_thread = new TMigrationThread(std::move(options), this);
    // The form is the receiver, so signals emitted in the worker thread are queued and the lambdas
    // run in the form's thread, where touching the memo is allowed.
    connect(m_thread, &TMigrationThread::LogLine, this,
            [this](const QString &text) { AddLogLine(text); });
    connect(m_thread, &TMigrationThread::ReplaceLastLine, this,
            [this](const QString &text) { ReplaceLastLogLine(text, true); });
    connect(m_thread, &QThread::finished, this, &TSorvelForm::migrationEnded);
    setCursor(Qt::BusyCursor);
    // m_thread is set by now, so the buttons switch to the running state. The thread starts last,
    // after every signal is connected, and no line can be missed.
    updateButtons();
    m_thread->start();
}

void TSorvelForm::migrationEnded()
{
    // There are two ways here: the finished signal and the direct call in askToStopRun. Whichever
    // comes second finds m_thread empty and does nothing, so the end is reported once.
    if (!m_thread)
        return;
    // A QThread must not be destroyed while it is still running, and finished is emitted slightly
    // before the thread has really ended.
    m_thread->wait();
    // The results live in the thread object, so they are copied out before it is deleted.
    const bool succeeded = m_thread->Succeeded();
    const bool cancelled = m_thread->Cancelled();
    const int fileErrors = m_thread->FileErrors();
    const bool nobodyHasAccess = m_thread->UsersWithAccess().isEmpty();
    if (succeeded)
        m_movedUserCodes = m_thread->ProgramUserCodes();
    delete m_thread;
    m_thread = nullptr;
    unsetCursor();
    // askToStopRun disables the button once a stop is requested; updateButtons does not touch that
    // state, so it is restored here.
    ui->btCancel->setEnabled(true);
    if (succeeded) {
        // From here on Back is hidden and the forward button finishes. After a failure
        // m_createdDatabase stays set, so a database the wizard made is still removed when the
        // window closes.
        m_migrationDone = true;
        // The database now holds the moved data: "Отмена" no longer drops it.
        if (m_createdDatabase && sameDatabase(*m_createdDatabase, m_target))
            m_createdDatabase.reset();
        if (nobodyHasAccess)
            AddLogLine(noUserText(m_target.database));
        else
            ui->deLog->appendPlainText(u"Нажмите «Готово», чтобы настроить программу ТАРН на этом "
                                       "компьютере на работу с сервером."_s);
    } else if (cancelled) {
        ui->deLog->appendPlainText(u"База данных на сервере осталась в прежнем состоянии. "
                                   "Нажмите «Начать перенос», чтобы начать перенос заново."_s);
    } else {
        ui->deLog->appendPlainText(u"База данных на сервере осталась в прежнем состоянии. "
                                   "Устраните причину ошибки и нажмите «Начать перенос» еще раз."_s);
    }
    updateButtons();
    // After the buttons left the running state: the box is the run's last word.
    if (succeeded && fileErrors > 0)
        showBox(u"При переносе файлов были ошибки. Информация об ошибках находится в файле "
                "ErrorFile.log"_s,
                MB_OK | MB_ICONINFORMATION);
    // Emitted last, with the thread gone and the buttons updated, so a receiver finds the form in
    // its final state.
    Q_EMIT MigrationFinished(succeeded);
}

// True means the window may close: the workstation was switched, or the user chose not to switch
// it. False keeps the window open, after a refusal or an error that has been shown already.
bool TSorvelForm::switchWorkstation()
{
    // The workstation writes its settings file when it exits: switching under it would be lost.
    if (const qint64 process = RunningProgramInFolder(u"tarn"_s, ProgramDir())) {
        showBox(u"Программа ТАРН запущена на этом компьютере (процесс %1). Закройте "
                "ее и нажмите «Готово» еще раз."_s.arg(process),
                MB_OK | MB_ICONERROR);
        return false;
    }
    // "Наcтроить" is written with a Latin "c", as the question always was.
    if (!ask(u"Наcтроить %1 для работы с PostgreSQL?"_s.arg(kProductName)))
        return true;
    const QString notSwitched = u"%1 не настроено для работы с PostgreSQL"_s.arg(kProductName);
    bool switched = false;
    try {
        // Under the database's move lock, from reading its mark to the written files: no other
        // run can fill it with its data meanwhile.
        TMoveLockHolder holder = TMoveLockHolder::Run;
        // The lambda decides and writes while the lock is held; switched carries its result out. A
        // false return means that the lock was not obtained, and holder then tells who has it.
        const bool locked = InspectMovedDatabaseLocked(
            m_target, m_movedUserCodes,
            [&](const TMovedDatabase &moved) {
                if (mayPointWorkstationAt(moved))
                    switched = pointWorkstationAtTarget();
            },
            &holder);
        if (!locked) {
            // The two holders call for different advice. Another wizard that is switching needs
            // only a short wait; one that is moving data will replace what is in the database, so
            // its contents have to be looked at first.
            const QString text =
                holder == TMoveLockHolder::Switch
                    ? u"%1: другой запуск мастера сейчас настраивает на базу данных %2 программу "
                      "ТАРН (после «Готово» он ждет ответа на свой вопрос). Дождитесь, пока на "
                      "него ответят, и нажмите «Готово» еще раз."_s.arg(notSwitched,
                                                                        databaseCaption(m_target))
                    : u"%1: в базу данных %2 сейчас переносит данные другой запуск мастера. "
                      "Дождитесь его окончания, проверьте, что находится в базе данных, и при "
                      "необходимости выполните перенос заново."_s.arg(notSwitched,
                                                                      databaseCaption(m_target));
            AddLogLine(text);
            showBox(text, MB_OK | MB_ICONERROR);
        }
    } catch (const EDatabaseError &e) {
        // Handlers are tried in order, so the one for database errors has to stand before the
        // general one to give its message about checking the database.
        AddLogLine(notSwitched + u": "_s + e.Message());
        showBox(u"Не удается проверить базу данных %1: %2"_s.arg(databaseCaption(m_target),
                                                                 e.Message()),
                MB_OK | MB_ICONERROR);
    } catch (const Exception &e) {
        // A refusal in words (a table the wizard does not read).
        AddLogLine(notSwitched + u": "_s + e.Message());
        showBox(notSwitched + u": "_s + e.Message(), MB_OK | MB_ICONERROR);
    }
    return switched;
}

// Writes the workstation's settings for the new server. switchWorkstation calls it inside the lock
// and after mayPointWorkstationAt has agreed; on an error the title stays in the memo and the
// error follows on its own line.
bool TSorvelForm::pointWorkstationAtTarget()
{
    const QString title = u"Настройка %1 для работы с PostgreSQL"_s.arg(kProductName);
    AddLogLine(title);
    try {
        SwitchWorkstationToServer(ProgramDir(), m_target);
    } catch (const Exception &e) {
        AddLogLine(title + u": Ошибка: "_s + e.Message());
        showBox(e.Message(), MB_OK | MB_ICONERROR);
        return false;
    }
    ReplaceLastLogLine(title + u": Выполнено"_s, true);
    return true;
}

// Decides from what was read under the lock. The checks run from firm to negotiable: data of
// another run or an unusable owner role refuse outright, while a database nobody can log in to is
// left to the user, with No as the default.
bool TSorvelForm::mayPointWorkstationAt(const TMovedDatabase &moved)
{
    const QString notSwitched = u"%1 не настроено для работы с PostgreSQL"_s.arg(kProductName);
    // Another run may have moved its data in since: the workstation would open that.
    if (!moved.mark || moved.mark->run != m_runId) {
        const QString text =
            u"%1: в базе данных %2 уже нет данных этого переноса (%3). Проверьте, что в ней "
            "находится, и при необходимости выполните перенос заново."_s.arg(
                notSwitched, databaseCaption(m_target),
                moved.mark ? u"в нее перенесены данные другим запуском мастера"_s
                           : u"отметка переноса в ней не найдена"_s);
        AddLogLine(text);
        showBox(text, MB_OK | MB_ICONERROR);
        return false;
    }
    // Who can use the database is known by the owner role's members: only of one that serves
    // this database alone.
    if (!moved.ownerRefusal.isEmpty()) {
        const QString text = notSwitched + u": "_s + moved.ownerRefusal;
        AddLogLine(text);
        showBox(text, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!moved.usersWithAccess.isEmpty())
        return true;
    // The default answer keeps the workstation where its users can log in.
    if (ask(noUserText(m_target.database) +
                u"\r\n\r\nВсе равно настроить %1 на эту базу данных, зная, что никто не сможет "
                "войти в программу, пока администратор сервера не даст доступ ролям "
                "пользователей?"_s.arg(kProductName),
            true))
        return true;
    AddLogLine(notSwitched + u": ни один пользователь не получил доступа к базе данных."_s);
    return false;
}

QString TSorvelForm::osUserName() const
{
    // A name set in m_osUser wins over the system's. The run's options get m_osUser as it is,
    // empty or not.
    return m_osUser.isEmpty() ? GetWindowsUserName() : m_osUser;
}

// Removes the database this wizard made; m_createdDatabase must be set. PostgreSQL will not drop a
// database that has sessions, so both callers close the form's connections first. With closing
// false, trouble is only logged; with closing true the user is told as well, since there will be
// no other chance.
void TSorvelForm::dropCreatedDatabase(const QString &occasion, bool closing)
{
    const QString name = databaseCaption(*m_createdDatabase);
    QString reason;
    try {
        // All three outcomes are final: dropped, already gone, or kept for the reason given. After
        // each of them the database is forgotten below. Only an exception leaves it remembered for
        // another try.
        switch (DropCreatedPgDatabase(*m_createdDatabase, m_createdDatabaseOid, m_runId, reason)) {
        case TCreatedDatabaseFate::Dropped:
            WriteLog(occasion + u"Созданная мастером база данных %1 удалена"_s.arg(name));
            break;
        case TCreatedDatabaseFate::Gone:
            WriteLog(occasion +
                     u"Созданной мастером базы данных %1 на сервере уже нет"_s.arg(name));
            break;
        case TCreatedDatabaseFate::Kept: {
            const QString text =
                u"Созданная мастером база данных %1 не удалена: %2"_s.arg(name, reason);
            WriteLog(occasion + text);
            if (closing)
                showBox(text, MB_OK | MB_ICONINFORMATION);
            break;
        }
        }
        m_createdDatabase.reset();
    } catch (const Exception &e) {
        // Kept in mind: the next chance (leaving the wizard) tries again.
        WriteLog(occasion + u"Не удалось удалить базу данных %1: %2"_s.arg(name, e.Message()));
        if (closing) {
            // The name is read for the message before the reset that follows, which ends the last
            // attempt.
            showBox(u"Не получается удалить базу данных %1, при необходимости удалите ее "
                    "средствами управления БД (psql, pgAdmin)"_s.arg(m_createdDatabase->database),
                    MB_OK | MB_ICONERROR);
            m_createdDatabase.reset();
        }
    }
}

void TSorvelForm::btCancelClick()
{
    if (m_thread) {
        // The false says that the user wanted to stop the run, not to leave, so the window stays
        // open whatever the outcome.
        askToStopRun(false);
        return;
    }
    close();
}

// Asks whether to stop the run and acts on the state found after the answer. The box runs its own
// event loop, so migrationEnded may have been called and m_thread cleared while it was open.
// closing tells whether the question came from closing the window.
void TSorvelForm::askToStopRun(bool closing)
{
    const bool stop = ask(u"Прервать перенос данных? База данных на сервере останется в прежнем "
                          "состоянии."_s);
    // The run goes on behind the question and may end meanwhile; its end is said once.
    if (m_thread && m_thread->isFinished())
        migrationEnded();
    if (m_thread) {
        // Cancel only requests the stop and the thread ends later, through migrationEnded. The
        // button is disabled until then so that the request is not repeated.
        if (stop) {
            ui->btCancel->setEnabled(false);
            AddLogLine(u"Прерывание переноса данных..."_s);
            m_thread->Cancel();
        }
        return;
    }
    // The run ended by itself and the user had not wanted to stop it, so nothing remains to be
    // done or said.
    if (!stop)
        return;
    // The user agreed to stop, but the move was completed first. He is told so even if he was
    // closing the window, because the database now holds his data.
    if (m_migrationDone) {
        const QString text =
            u"Перенос данных завершился раньше, чем его удалось прервать: база данных %1 содержит "
            "перенесенные данные. Нажмите «Готово», чтобы настроить программу ТАРН на работу с "
            "ней."_s.arg(databaseCaption(m_target));
        AddLogLine(text);
        showBox(text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // It failed or was stopped on its own: nothing is left to stop.
    if (closing)
        close();
}

void TSorvelForm::closeEvent(QCloseEvent *event)
{
    if (m_thread) {
        // The run ends first, so its transaction is rolled back before the window goes.
        event->ignore();
        askToStopRun(true);
        // The window stays open after this: agreeing to stop a live run only cancels it, and the
        // window has to be closed once more after the run has ended.
        return;
    }
    // The connections go first; an open session of the wizard would itself keep the created
    // database from being dropped.
    closeConnections();
    if (m_createdDatabase)
        dropCreatedDatabase(QString(), true);
    QWidget::closeEvent(event);
}

void TSorvelForm::btSQLClick()
{
    TPgConnectionParams params;
    try {
        params = PgConnectionParamsFromUDL(TUDLFile(UdlFileName()));
    } catch (const Exception &) {
        // A file we cannot read is written anew from what the user enters.
    }
    // The password is cleared before the editor sees the parameters and again before they are
    // saved, so neither an old one from the file nor one set by a replaced editor is written.
    params.password.clear();
    if (!m_connectionEditor(params))
        return;
    params.password.clear();
    try {
        UDLFileFromPgConnectionParams(params).SaveToFile(UdlFileName());
    } catch (const Exception &e) {
        showBox(e.Message(), MB_OK | MB_ICONERROR);
    }
    // Makes the next connection start from the new file and ask for the login, even when the
    // server and database are unchanged.
    m_havePassword = false;
    m_target.password.clear();
    // The login just typed is the one the login box offers next, not one kept from before.
    m_settings->SetStr(u"UserName"_s, params.user);
    // Reads the file back, so the page shows what was saved and not what was typed.
    updateTargetCaption();
}

void TSorvelForm::btFileDataBaseClick()
{
    const QString file = QFileDialog::getOpenFileName(
        this, u"Файл базы данных"_s, ui->edtFileDataBase->text(),
        u"Файлы базы данных (*.db *.sqlite);;Все файлы (*)"_s);
    // An empty name means the dialog was cancelled; the path already entered stays.
    if (!file.isEmpty())
        ui->edtFileDataBase->setText(QDir::toNativeSeparators(file));
}

void TSorvelForm::btHelpClick()
{
    ShowWizardHelp(this);
}

// Opens PostgreSQL's download page in the browser, whatever the button's name suggests.
void TSorvelForm::btToMicrosoftClick()
{
    QDesktopServices::openUrl(QUrl(u"https://www.postgresql.org/download/"_s));
}

void TSorvelForm::btnAboutClick()
{
    TWizarsAbout about(this);
    about.exec();
}

} // namespace tarn
