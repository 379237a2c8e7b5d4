/*
 * Drives the database page of the settings form, the standalone database dialog and the archive
 * dialog through their child widgets, which are found by object name. Results are read back from
 * the settings store, the database tables, files on disk and the messages recorded by m_messages.
 * Answers to questions, and handlers for modal dialogs, are queued before the click that brings
 * them up, because that click may return only after the question or dialog is finished. Sizes
 * arrive from a background measurement, so tests that read them first serve events until it is
 * done. SettingsDatabaseTest runs its cases on SQLite and on PostgreSQL, and branches on
 * isPostgres() where the two behave differently.
 */
#include "settings_fixture.h"

#include <shell/settings/archive_to_disk_dialog.h>
#include <shell/settings/connection_remember.h>
#include <shell/settings/database_dialog.h>
#include <shell/settings/database_frame.h>
#include <shell/settings/database_page.h>
#include <shell/settings/size_calculator.h>

#include <documents/filestore/file_archive_paths.h>
#include <foundation/connection/dm.h>
#include <foundation/core/work_control.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <functional>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Serves the GUI thread's events, as the program's own loop does, while busy answers true: the
// workers' results reach the windows this way.
void ServeEventsWhile(const std::function<bool()> &busy)
{
    // WaitForMoreEvents sleeps until some event arrives, while busy may change without posting
    // one. The timer wakes the loop about every 20 ms, so both busy and the deadline are looked at
    // again even when nothing else happens.
    QTimer tick;
    tick.start(20);
    QDeadlineTimer deadline(120000);
    while (busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // A timeout is recorded as a failure but does not end the test, so the caller's later checks
    // still run, on whatever state the work has reached by then.
    EXPECT_FALSE(busy()) << "still busy after two minutes";
}

// The frame's measurement in the background, waited for.
void WaitForSizes(const TframePropertyDB &frame)
{
    ServeEventsWhile([&frame] { return frame.SizesPending(); });
}

// The limit itself already counts as reached: for kind 0, 723 is not red while 724 and 800 are.
// Kind 3 has no limit, so even 500000 stays plain.
TEST(DatabaseSizeTexts, RecommendedMaximumAndRedByServerKind)
{
    struct Case
    {
        int kind;
        qint64 size;
        const char16_t *maximum;
        bool red;
    };
    const Case cases[] = {
        {0, 800, u"724 MБ", true},   {0, 724, u"724 MБ", true},
        {0, 723, u"724 MБ", false},  {1, 1748, u"1748 MБ", true},
        {2, 100, u"3796 MБ", false}, {3, 500000, u"Не ограничен", false},
        {4, 9940, u"9940 MБ", true},
    };
    for (const Case &c : cases) {
        // Kind 0 has three rows, so the trace alone does not tell them apart; the size in the
        // failed comparison does.
        SCOPED_TRACE(c.kind);
        const TDatabaseSizeTexts texts = DatabaseSizeTexts(c.kind, c.size);
        EXPECT_EQ(texts.Size, QString::number(c.size) + u" MБ"_s);
        EXPECT_EQ(texts.Maximum, QString::fromUtf16(c.maximum));
        EXPECT_EQ(texts.Reached, c.red);
    }
}

// The database page and its frame over the fixture's database: the file database is the
// fixture's own file, the server's disk store a folder of the test.
class SettingsDatabaseTest : public SettingsTest
{
protected:
    // The cast is unchecked and relies on pgDatabase being the index of a TDatabaseSettingsPage.
    // The frame belongs to the form's page, so the form must stay alive as long as the reference
    // is used.
    static TframePropertyDB &FrameOf(const TGlobalPropsForm &form)
    {
        return static_cast<TDatabaseSettingsPage &>(form.Page(TGlobalPropsForm::pgDatabase))
            .Frame();
    }
    static QString Text(const QWidget &frame, const QString &edit)
    {
        return Child<QLineEdit>(frame, edit).text();
    }
    // The disk store as the frame shows it.
    QString FilesFolder() const
    {
        // cleanPath drops a trailing separator and doubled ones, so callers can append "/..." and
        // compare the result with a path built by hand.
        return QDir::cleanPath(SettingsStore()->GetStr(u"DBFileFolder"_s));
    }
    // The unit is a double so that the division keeps its fraction for llround, which rounds to
    // the nearest whole number: 1.6 units give 2, where integer division would give 1.
    static qint64 RoundedMB(qint64 bytes, double unit) { return std::llround(bytes / unit); }

    // Live bodies in files and an archived one of an older installation in files_arh, about
    // 2 MB together so the disk store's size shows the move; their ids and bodies.
    QMap<qint64, QByteArray> AddBodies()
    {
        // The lengths run from 500000 to 500003 bytes, 2000006 in all, which the frame shows as 2
        // MB in units of 1,000,000. The map is keyed by the ids the database gives out, so a test
        // can look up each body later by file_id, in a table or on disk.
        QMap<qint64, QByteArray> bodies;
        QRandomGenerator random(17);
        for (int i = 0; i < 4; ++i) {
            QByteArray body(500000 + i, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
            // Only the last of the four is archived. The other three keep their body in files,
            // which is why later checks count 3 bodies there but 4 in files_arh after a move.
            const bool archived = i == 3;
            // An archived row is marked 'Y' and has a null body here; a live row has a null mark
            // and its body. The nulls are bound as typed QVariants, so the parameter keeps its
            // column's type even without a value.
            const qint64 id =
                Value(u"insert into files (file_type, file_name, compressed, archived, file_body) "
                      "values ('BIN', :n, 'N', :a, :b) returning file_id"_s,
                      {{u"n"_s, u"тело%1.bin"_s.arg(i)},
                       {u"a"_s,
                        archived ? QVariant(u"Y"_s) : QVariant(QMetaType(QMetaType::QString))},
                       {u"b"_s, archived ? QVariant(QMetaType(QMetaType::QByteArray)) : body}})
                    .toLongLong();
            // The archived body is stored here under the same file_id, with move_hdd 'N' for a
            // body that is still in the database.
            if (archived)
                Exec(u"insert into files_arh (file_id, file_body, move_hdd) "
                     "values (:id, :b, 'N')"_s,
                     {{u"id"_s, id}, {u"b"_s, body}});
            bodies.insert(id, body);
        }
        return bodies;
    }
    static QByteArray ReadAll(const QString &path)
    {
        QFile file(path);
        // The marker differs from an empty array, so a file that cannot be opened is not mistaken
        // for an empty one when compared with an expected body.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

// The sizes are measured off the GUI thread and shown with the server kind's maximum; the
// disk store counts in units of 1,000,000 bytes.
TEST_P(SettingsDatabaseTest, ShowsTheMeasuredSizes)
{
    auto form = OpenForm();
    TframePropertyDB &frame = FrameOf(*form);
    // The measurement started on opening ends first, so the figures read after Refresh come from
    // one that began with the new file in place.
    WaitForSizes(frame);
    QDir().mkpath(FilesFolder());
    {
        QFile stored(FilesFolder() + u"/0000000/1.ufd"_s);
        QDir().mkpath(QFileInfo(stored).path());
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
        // The length tells the two units apart: 2600000 / 1000000 is 2.6 and shows as 3 MB,
        // whereas dividing by 1048576 would give about 2.48 and show 2.
        stored.write(QByteArray(2600000, 'x'));
    }
    frame.Refresh();
    WaitForSizes(frame);
    EXPECT_EQ(Text(frame, u"edFilesSize"_s), u"3 MБ"_s);
    EXPECT_EQ(Child<QLabel>(frame, u"lblStoreMode"_s).text(), u"Режим хранения файлов:  В БД"_s);
    if (m_db->isPostgres()) {
        EXPECT_EQ(Text(frame, u"edDBMaxSize"_s), u"Не ограничен"_s);
        // Only the unit is checked, since the size of a server database depends on the server and
        // cannot be read from a file here.
        EXPECT_TRUE(Text(frame, u"edDBSize"_s).endsWith(u" MБ"_s));
        EXPECT_FALSE(Child<QPushButton>(frame, u"btnCompact"_s).isEnabled());
        EXPECT_TRUE(Child<QRadioButton>(frame, u"rbSQLServer"_s).isChecked());
        EXPECT_FALSE(Child<QLineEdit>(frame, u"edFilesFolder"_s).isReadOnly());
    } else {
        // The expected size is taken from the file itself and, unlike the disk store, counted in
        // units of 1048576 bytes.
        const qint64 bytes = QFileInfo(m_db->db().databaseName()).size();
        EXPECT_EQ(Text(frame, u"edDBSize"_s),
                  QString::number(RoundedMB(bytes, 1048576.0)) + u" MБ"_s);
        EXPECT_EQ(Text(frame, u"edDBMaxSize"_s), u"724 MБ"_s);
        EXPECT_TRUE(Child<QPushButton>(frame, u"btnCompact"_s).isEnabled());
        EXPECT_TRUE(Child<QLineEdit>(frame, u"edFilesFolder"_s).isReadOnly());
        EXPECT_EQ(FilesFolder(), QFileInfo(m_db->db().databaseName()).absolutePath() + u"/Files"_s)
            << "the file database keeps its store beside it";
    }
    Shot(*form, TGlobalPropsForm::pgDatabase,
         m_db->isPostgres() ? u"settings_database_server"_s : u"settings_database_file"_s);
}

// OK refuses a file database that does not exist; the kind, the file and the store's folder
// are saved, and a connection that would change offers to end the program.
TEST_P(SettingsDatabaseTest, SavesTheKindAndRefusesAMissingFile)
{
    auto form = OpenForm({spExchange}, spExchange);
    TframePropertyDB &frame = FrameOf(*form);
    EXPECT_TRUE(frame.isEnabled()) << "usable whatever the page set";
    Child<QRadioButton>(frame, u"rbAccess"_s).setChecked(true);
    Child<QLineEdit>(frame, u"edDatabaseFile"_s).setText(m_dir.path() + u"/нет такой.db"_s);
    form->show();
    form->accept();
    EXPECT_TRUE(form->isVisible()) << "the dialog stays open";
    // A refused OK also brings the database tab to the front, although the form was opened on
    // another page.
    EXPECT_EQ(form->Tabs().currentWidget(), &form->Page(TGlobalPropsForm::pgDatabase));
    ASSERT_EQ((*m_messages)->Shown().size(), 1);
    EXPECT_EQ((*m_messages)->Shown().first(),
              u"Не найден файл базы данных.\rУкажите существующий файл"_s);

    const QString other = m_dir.path() + u"/другая.db"_s;
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. Existence is enough for OK to accept it; the contents are not looked at.
    QFile(other).open(QIODevice::WriteOnly);
    Child<QLineEdit>(frame, u"edDatabaseFile"_s).setText(other);
    (*m_messages)->QueueAnswer(IDNO);
    // The queued No answers the question about ending the program. It does not undo the save: the
    // form is still accepted and the new values are in the store.
    form->accept();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(SettingsStore()->GetStr(u"DatabaseFile"_s), other);
    EXPECT_EQ(SettingsStore()->GetStr(u"CurrentDB"_s), u"ACCESS"_s);
    // The two messages are the earlier refusal and this question, so a successful save adds
    // nothing else.
    ASSERT_EQ((*m_messages)->Shown().size(), 2) << "another database asks to end the program";
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Изменения вступят в силу только при следующем запуске.\r"
              u"Завершить работу с программой?"_s);

    // Back to the server with the disk store chosen: only the connection file counts there.
    auto again = OpenForm();
    TframePropertyDB &server = FrameOf(*again);
    Child<QRadioButton>(server, u"rbSQLServer"_s).setChecked(true);
    Child<QLineEdit>(server, u"edFilesFolder"_s).setText(m_dir.path() + u"/Хранилище"_s);
    // Messages pile up over the whole test, so the count is taken just before the calls, and
    // exactly one more must follow.
    const qsizetype asked = (*m_messages)->Shown().size();
    // Here the frame is driven directly, without the form's OK. Save comes first, as the question
    // is about settings already stored.
    server.Save();
    server.OfferRestart();
    EXPECT_EQ(SettingsStore()->GetStr(u"CurrentDB"_s), u"SQLSERVER"_s);
    EXPECT_EQ(SettingsStore()->GetStr(u"DBFileFolder"_s), m_dir.path() + u"/Хранилище"_s);
    EXPECT_EQ((*m_messages)->Shown().size(), asked + 1) << "the file database became the server";
}

// For ACCESS the kind and the file path are compared; for SQLSERVER the path is ignored and the
// state of the connection file on disk counts instead. The object remembers that state when it is
// constructed, so each step builds it before touching the file.
TEST_P(SettingsDatabaseTest, ConnectionChangesByKind)
{
    const QString udl = GetUDLFileName();
    // Starts from a known state: the server case below must remember the connection file as
    // absent, so that creating it counts as a change.
    QFile::remove(udl);
    const TConnectionRemember access(u"ACCESS"_s, u"/базы/a.db"_s);
    EXPECT_FALSE(access.Changed(u"ACCESS"_s, u"/базы/a.db"_s));
    EXPECT_TRUE(access.Changed(u"ACCESS"_s, u"/базы/b.db"_s));
    EXPECT_TRUE(access.Changed(u"SQLSERVER"_s, u"/базы/a.db"_s));

    const TConnectionRemember server(u"SQLSERVER"_s, u"/базы/a.db"_s);
    EXPECT_FALSE(server.Changed(u"SQLSERVER"_s, u"/базы/b.db"_s)) << "the file is not used";
    {
        QFile file(udl);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(server.Changed(u"SQLSERVER"_s, u"/базы/a.db"_s)) << "the file appeared";
    // Constructed after the file exists, so nothing has changed until its time is altered.
    const TConnectionRemember written(u"SQLSERVER"_s, {});
    EXPECT_FALSE(written.Changed(u"SQLSERVER"_s, {}));
    {
        QFile file(udl);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file stays empty and only its modification time moves, one minute back. An earlier
        // time therefore counts as a change too, and the step does not have to wait for the clock
        // to move on.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(written.Changed(u"SQLSERVER"_s, {})) << "the file was written since";
}

// Compaction is the file database's only; it needs the right COMPACT.
TEST_P(SettingsDatabaseTest, CompactsTheFileDatabase)
{
    auto form = OpenForm();
    TframePropertyDB &frame = FrameOf(*form);
    WaitForSizes(frame);
    QPushButton &compact = Child<QPushButton>(frame, u"btnCompact"_s);
    if (m_db->isPostgres()) {
        EXPECT_FALSE(compact.isEnabled());
        return;
    }
    // SQLite keeps the pages of deleted rows in the file for reuse, so adding a 3 MB body and
    // deleting it leaves free space that compaction can give back.
    Exec(u"insert into files (file_type, file_name, file_body) values ('BIN', 'x', :b)"_s,
         {{u"b"_s, QByteArray(3 * 1048576, 'z')}});
    Exec(u"delete from files"_s);
    frame.Refresh();
    WaitForSizes(frame);
    const QString file = m_db->db().databaseName();
    // Kept as the displayed text, because the closing message must quote the same words as the
    // size before compaction.
    const QString before = Text(frame, u"edDBSize"_s);
    EXPECT_EQ(before, QString::number(RoundedMB(QFileInfo(file).size(), 1048576.0)) + u" MБ"_s);

    // Without the right the refusal comes at once: there is one message and no question before it.
    compact.click();
    ASSERT_EQ((*m_messages)->Shown().size(), 1);
    EXPECT_EQ((*m_messages)->Shown().first(),
              u"Продолжение операции невозможно, у Вас осутствует разрешение на оптимизацию "
              u"базы данных"_s);
    const qint64 unchanged = QFileInfo(file).size();

    // The right is granted while the form is open, and the next click on the same frame must
    // already honour it.
    Grant(kDocTestUserId, u"COMPACT"_s);
    (*m_messages)->QueueAnswer(IDYES);
    compact.click();
    // The three are the earlier refusal, the question answered with Yes and the report of the
    // result.
    ASSERT_EQ((*m_messages)->Shown().size(), 3);
    EXPECT_TRUE((*m_messages)->Shown().at(1).startsWith(u"Для сжатия базы данных"_s));
    EXPECT_LT(QFileInfo(file).size(), unchanged);
    EXPECT_EQ((*m_messages)->Shown().at(2),
              u"База данных успешно сжата.\r\nРазмер до сжатия - "_s + before +
                  u"\r\nРазмер после сжатия - "_s +
                  QString::number(RoundedMB(QFileInfo(file).size(), 1048576.0)) + u" МБ"_s);
    // The query goes through the connection that was open before, so compaction must leave that
    // connection usable.
    EXPECT_EQ(Value(u"select count(*) from files"_s).toInt(), 0) << "the database still works";
}

// Another copy of the program logged in on the file database (its session lock stands):
// "Сжать БД" is refused in words naming where it works, the file is left as it was, and nothing
// says the database was compacted.
using SettingsFileDatabaseTest = SettingsDatabaseTest;

// The alias gives gtest a second suite name over the same fixture, so this test can be
// instantiated for SQLite alone while the others run on both kinds.
TEST_P(SettingsFileDatabaseTest, CompactionIsRefusedWhileAnotherSessionIsOpen)
{
    // The right is given so that the refusal can come only from the other session and not from a
    // missing permission.
    Grant(kDocTestUserId, u"COMPACT"_s);
    // The refusal names the user in words: the lock carries just the id 31, and this row supplies
    // the name to go with it.
    Exec(u"insert into s_users (user_id, user_code, user_name, user_status) "
         "values (31, 'ivanov', 'Иванов', 'A')"_s);
    const TLock otherSession(TLockType::CONNECT, {}, TLockIdentity{31, u"PC-9"_s});
    Exec(u"insert into files (file_type, file_name, file_body) values ('BIN', 'x', :b)"_s,
         {{u"b"_s, QByteArray(3 * 1048576, 'z')}});
    Exec(u"delete from files"_s);
    auto form = OpenForm();
    TframePropertyDB &frame = FrameOf(*form);
    WaitForSizes(frame);
    const QString file = m_db->db().databaseName();
    // Taken after the insert and the delete, while the file still holds free space, so a
    // compaction that ran after all would show as a smaller size.
    const qint64 size = QFileInfo(file).size();
    const qsizetype before = (*m_messages)->Shown().size();

    (*m_messages)->QueueAnswer(IDYES);
    Child<QPushButton>(frame, u"btnCompact"_s).click();

    const QStringList shown = (*m_messages)->Shown().mid(before);
    // The question comes first and the refusal second, so the open session is reported only after
    // the user has said Yes.
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].startsWith(u"Для сжатия базы данных"_s));
    EXPECT_EQ(shown[1], u"Нельзя обновлять базу данных пока открыт сеанс работы с базой данных "
                        "у пользователя \r \"Иванов\" на компьютере \"PC-9\""_s);
    EXPECT_EQ(QFileInfo(file).size(), size) << "the file was compacted";
    // The refused attempt must not leave its own lock row behind.
    EXPECT_EQ(Value(u"select count(*) from locks where lock_type = 'TARN_UPDATE'"_s).toInt(), 0);
}

// Bodies go to the disk store through the archive dialog (after a backup of the file
// database) and, on the server, come back byte for byte.
TEST_P(SettingsDatabaseTest, MovesBodiesToDiskAndBack)
{
    const QMap<qint64, QByteArray> bodies = AddBodies();
    Grant(kDocTestUserId, u"COMPACT"_s);
    TfrmPropertyDBDialog dialog;
    TframePropertyDB &frame = dialog.Frame();
    WaitForSizes(frame);
    QString backup;
    // The handler is registered before the click because the click runs the modal dialog and
    // returns once it has closed. The checks below it therefore see the finished move.
    OnNextModal(
        [&](QDialog &archive) {
            EXPECT_EQ(archive.windowTitle(), u"Перенос файлов на жесткий диск"_s);
            backup = Child<QLineEdit>(archive, u"edBackupFile"_s).text();
            m_shots.Save(archive, u"settings_database_archive_dialog"_s);
            Child<QPushButton>(archive, u"btnStart"_s).click();
        },
        {});
    Child<QPushButton>(frame, u"btnMoveToDisk"_s).click();

    EXPECT_EQ(SysValue(ArhiveHDDVarName()), u"YES"_s);
    EXPECT_EQ(Value(u"select count(*) from files where file_body is not null"_s).toInt(), 0);
    // Live bodies move as well as archived ones: the three rows of files also get a row in
    // files_arh, which with the archived one makes 4, each marked 'Y' and without a body.
    EXPECT_EQ(Value(u"select count(*) from files_arh where move_hdd = 'Y' "
                    "and file_body is null"_s)
                  .toInt(),
              4);
    const QString root = GetArchiveRootFolder();
    for (auto it = bodies.cbegin(); it != bodies.cend(); ++it)
        EXPECT_EQ(ReadAll(GetArchiveFilePath(root, it.key())), it.value()) << it.key();
    ASSERT_FALSE((*m_messages)->Shown().isEmpty());
    EXPECT_TRUE((*m_messages)
                    ->Shown()
                    .last()
                    .startsWith(u"Файлы успешно перенесены на диск.\r\nРазмер до переноса - "_s))
        << (*m_messages)->Shown().last().toStdString();
    EXPECT_EQ(Text(frame, u"edFilesSize"_s), u"2 MБ"_s);
    EXPECT_EQ(Child<QLabel>(frame, u"lblStoreMode"_s).text(),
              u"Режим хранения файлов:  На диске"_s);

    QPushButton &back = Child<QPushButton>(frame, u"btnMoveToDatabase"_s);
    if (!m_db->isPostgres()) {
        // The backup is a complete database holding the bodies as they were.
        const QString name = backup.mid(1, backup.size() - 2);
        // The edit shows the path in quotes, and mid(1, size - 2) takes off the first and last
        // character: a text of 10 characters yields the 8 between them.
        EXPECT_TRUE(backup.startsWith(u'"') && name.contains(u"_backup_"_s)) << name.toStdString();
        {
            // The inner scope destroys the QSqlDatabase handle before removeDatabase is called; Qt
            // warns that the connection is still in use if a handle remains.
            QSqlDatabase copy = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"backup_check"_s);
            copy.setDatabaseName(name);
            ASSERT_TRUE(copy.open());
            // Three and not four: the archived body was in files_arh, and its row in files had no
            // body even before the move.
            EXPECT_EQ(QueryValue(copy, u"select count(*) from files where file_body is not null"_s)
                          .toInt(),
                      3);
            copy.close();
        }
        QSqlDatabase::removeDatabase(u"backup_check"_s);
        back.click();
        EXPECT_EQ((*m_messages)->Shown().last(),
                  u"Данная функция поддерживается только для PostgreSQL"_s);
        return;
    }
    OnNextModal(
        [](QDialog &archive) {
            EXPECT_EQ(archive.windowTitle(), u"Перенос файлов в Базу Данных"_s);
            EXPECT_FALSE(Child<QLineEdit>(archive, u"edBackupFile"_s).isEnabled());
            Child<QPushButton>(archive, u"btnStart"_s).click();
        },
        {});
    back.click();
    EXPECT_EQ(SysValue(ArhiveHDDVarName()), u"NO"_s);
    // On the way back all four bodies, the live ones too, are put in files_arh with move_hdd 'N';
    // they do not return to files.file_body.
    for (auto it = bodies.cbegin(); it != bodies.cend(); ++it)
        EXPECT_EQ(Value(u"select file_body from files_arh where file_id = :id and move_hdd = 'N'"_s,
                        {{u"id"_s, it.key()}})
                      .toByteArray(),
                  it.value())
            << it.key();
    EXPECT_TRUE(
        (*m_messages)
            ->Shown()
            .last()
            .startsWith(u"Файлы успешно перенесены в базу данных.\r\nРазмер до переноса - "_s))
        << (*m_messages)->Shown().last().toStdString();
    // With nothing left on disk the click only shows a message. No handler is registered for it,
    // as no archive dialog is expected.
    back.click();
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Все файлы хранятся в базе данных ПО \"Тивер\". Перенос файлов в базу данных "
              u"невозможен."_s);
}

// Without a connection only the database kind is offered, and saving never asks to restart.
TEST_P(SettingsDatabaseTest, WithoutConnectionOnlyTheKindIsOffered)
{
    // Takes the connection away from this thread. The guard is declared before the dialog, so it
    // runs after the dialog is destroyed, and it restores the connection however the test ends.
    FreeThreadDU();
    const auto reconnect = qScopeGuard([this] { InitThreadDU(m_db->connectionName()); });
    TfrmPropertyDBDialog dialog;
    TframePropertyDB &frame = dialog.Frame();
    // isVisible() is false for children of a window that is not shown, so without this the two
    // hidden panels would prove nothing and the check on the kind's group would fail.
    dialog.show();
    EXPECT_FALSE(Child<QWidget>(frame, u"pnOptimize"_s).isVisible());
    EXPECT_FALSE(Child<QWidget>(frame, u"pnFileStore"_s).isVisible());
    EXPECT_TRUE(Child<QWidget>(frame, u"gbDBType"_s).isVisible());
    // Chooses the kind the fixture is not using, so the setting really changes and the missing
    // question cannot be explained by nothing having changed.
    Child<QRadioButton>(frame, m_db->isPostgres() ? u"rbAccess"_s : u"rbSQLServer"_s)
        .setChecked(true);
    frame.Save();
    frame.OfferRestart();
    EXPECT_EQ(SettingsStore()->GetStr(u"CurrentDB"_s),
              m_db->isPostgres() ? u"ACCESS"_s : u"SQLSERVER"_s);
    EXPECT_TRUE((*m_messages)->Shown().isEmpty());
}

// The file database's backup is made once per dialog: a stopped run goes on without a second
// one, and a backup file already there is replaced only when the user says so.
TEST_P(SettingsDatabaseTest, BackupBeforeTheFirstRunOnly)
{
    if (m_db->isPostgres())
        GTEST_SKIP() << "the backup is a copy of the database file; the server has none to copy "
                        "and the dialog offers no backup there (MovesBodiesToDiskAndBack)";
    const QMap<qint64, QByteArray> bodies = AddBodies();
    TfrmDialogArhToHDD dialog(TArchiveDirection::ToDisk);
    dialog.show();
    QLineEdit &backupEdit = Child<QLineEdit>(dialog, u"edBackupFile"_s);
    const QString backup = m_dir.path() + u"/копии/база.db"_s;
    backupEdit.setText(u'"' + backup + u'"');
    QDir().mkpath(m_dir.path() + u"/копии"_s);
    {
        QFile old(backup);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("старая копия");
    }
    QPushButton &start = Child<QPushButton>(dialog, u"btnStart"_s);
    const auto running = [&dialog] { return dialog.Running(); };
    // No and Cancel must behave alike. The question is asked within the click, before any worker
    // starts, so the results can be checked without serving events.
    for (const int answer : {IDNO, IDCANCEL}) {
        (*m_messages)->QueueAnswer(answer);
        start.click();
        EXPECT_EQ((*m_messages)->Shown().last(), u"Внимание. Файл уже существует!\r"_s + backup +
                                                     u"\r\rзаменить имеющийся файл?\r\r"_s);
    }
    EXPECT_EQ((*m_messages)->Shown().size(), 2) << "a refusal stops without a message";
    EXPECT_EQ(ReadAll(backup), QByteArray("старая копия"));
    EXPECT_EQ(Count(u"select count(*) from locks"_s), 0) << "the lock was freed";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Running());

    // Stopped at its first progress report: the user asks to stop and confirms.
    // The worker waits at its first look for a cancel, after the first batch, until the GUI
    // thread has taken the click on "Прервать" there.
    std::atomic<bool> clicked = false;
    SetWorkCancelPointHook([this, &dialog, &start, &clicked] {
        // The hook is called on the worker each time it looks for a cancel, but only the first
        // call may click; later calls return at once. The flag is atomic because the GUI thread
        // reads it as well.
        if (clicked.exchange(true))
            return;
        // BlockingQueuedConnection holds the worker until the GUI thread has run the click, so the
        // stop is already asked for when the worker goes on. It needs the GUI thread to be serving
        // events, which ServeEventsWhile does below; called on the GUI thread itself it would
        // deadlock.
        QMetaObject::invokeMethod(
            &start,
            [this, &dialog, &start] {
                m_shots.Save(dialog, u"settings_database_archive_running"_s);
                start.click();
            },
            Qt::BlockingQueuedConnection);
    });
    // The hook refers to locals of this test by reference, so it must be gone before they are. The
    // guard is declared after them and hence runs first.
    const auto unhook = qScopeGuard([] { SetWorkCancelPointHook(nullptr); });
    (*m_messages)->QueueAnswer(IDYES);
    (*m_messages)->QueueAnswer(IDYES);
    // The first queued Yes replaces the existing file, which is asked again because the refusals
    // made no backup. The second confirms the stop, and comes up only while events are being
    // served.
    start.click();
    EXPECT_TRUE(dialog.Running()) << "the backup and the moves go on on a worker";
    ServeEventsWhile(running);
    SetWorkCancelPointHook(nullptr);
    EXPECT_TRUE(clicked.load());
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Прервать процесс переноса файлов на жесткий диск?"_s);
    EXPECT_TRUE(dialog.isVisible()) << "a stopped run leaves the dialog open";
    EXPECT_EQ(start.text(), u"Старт"_s);
    EXPECT_NE(ReadAll(backup), QByteArray("старая копия")) << "replaced by the backup";
    // The one body left is the archived one, so the stop took effect between batches, after live
    // bodies and before it.
    EXPECT_EQ(Value(u"select count(*) from files_arh where file_body is not null"_s).toInt(), 1)
        << "the archived body's batch was not reached";

    const qsizetype asked = (*m_messages)->Shown().size();
    start.click();
    ServeEventsWhile(running);
    // The dialog itself reports no success; the closing message seen in MovesBodiesToDiskAndBack
    // appears when the move is started from the frame's button.
    EXPECT_EQ((*m_messages)->Shown().size(), asked) << "no second backup, no question";
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The second run completes the first: the bodies moved before the stop and those moved now add
    // up to all four.
    EXPECT_EQ(Value(u"select count(*) from files_arh where move_hdd = 'Y'"_s).toInt(), 4);
    EXPECT_GE(dialog.ProgressCalls(), 2);
}

// The main window's entry opens the dialog; its OK saves the frame.
TEST_P(SettingsDatabaseTest, DialogOfTheMainWindowSavesTheFrame)
{
    OnNextModal(
        [&](QDialog &dialog) {
            EXPECT_EQ(dialog.windowTitle(), u"Оптимизация базы данных"_s);
            auto &frame = static_cast<TfrmPropertyDBDialog &>(dialog).Frame();
            WaitForSizes(frame);
            // setText works on a read-only QLineEdit too, so the same step serves the file
            // database, where the user could not type a folder.
            Child<QLineEdit>(frame, u"edFilesFolder"_s).setText(m_dir.path() + u"/Склад"_s);
            m_shots.Save(dialog, u"settings_database_dialog"_s);
        },
        u"btOk"_s);
    // Returns after the dialog has closed, so the store is read after its OK was handled.
    ShowDatabaseProperties();
    EXPECT_EQ(SettingsStore()->GetStr(u"DBFileFolder"_s), m_dir.path() + u"/Склад"_s);
}

} // namespace

// Each SettingsDatabaseTest case is run once per kind, and TestDbKindName supplies the suffix that
// tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsDatabaseTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);
// Only the file database is compacted.
INSTANTIATE_TEST_SUITE_P(FileDatabase, SettingsFileDatabaseTest,
                         ::testing::Values(TestDbKind::SQLite), TestDbKindName);

} // namespace tarn::test
