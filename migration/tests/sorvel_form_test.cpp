#include "migration_fixture.h"
#include "statement_log.h"

#include <migration/migration_thread.h>
#include <migration/pg_session.h>
#include <migration/wizard_checks.h>
#include <migration/widgets/connection_dialog.h>
#include <migration/widgets/sorvel_form.h>
#include <migration/widgets/wizard_about.h>
#include <migration/widgets/wizard_help.h>

#include <foundation/db/udl_file.h>
#include <foundation/system/file_version.h>
#include <foundation/system/system_info.h>
#include <platform/codec/text_codec.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

enum { pgWelcome, pgConnections, pgCreateBase, pgUsers, pgFinish };

// In front of the scripted boxes: notes the caption each box is shown with (the application's
// title at that moment) and lets a test look at the window while a box is up.
class CaptionNotingMessages final : public TMessageService
{
public:
    explicit CaptionNotingMessages(std::unique_ptr<TMessageService> scripted)
        : m_scripted(std::move(scripted))
    {}
    int Show(const QString &text, unsigned flags) override
    {
        captions.append(ApplicationTitle());
        if (onShow)
            onShow(text);
        return m_scripted->Show(text, flags);
    }
    int ShowYesNoToAll(const QString &text) override
    {
        captions.append(ApplicationTitle());
        return m_scripted->ShowYesNoToAll(text);
    }
    std::unique_ptr<TMessageService> TakeScripted() { return std::move(m_scripted); }

    QStringList captions;
    std::function<void(const QString &text)> onShow;

private:
    std::unique_ptr<TMessageService> m_scripted;
};

// Puts CaptionNotingMessages in front of the installed service for its lifetime.
class ScopedCaptionNoting
{
public:
    ScopedCaptionNoting()
    {
        auto noting = std::make_unique<CaptionNotingMessages>(SetMessageService(nullptr));
        m_noting = noting.get();
        SetMessageService(std::move(noting));
    }
    ~ScopedCaptionNoting() { SetMessageService(m_noting->TakeScripted()); }
    Q_DISABLE_COPY_MOVE(ScopedCaptionNoting)

    CaptionNotingMessages *operator->() const { return m_noting; }

private:
    CaptionNotingMessages *m_noting = nullptr; // owned by the installed service
};

// The caption of a box of the wizard by its icon.
QString captionOf(unsigned flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return u"Ошибка"_s;
    case MB_ICONQUESTION:
        return u"Вопрос"_s;
    default:
        return u"Сообщение"_s;
    }
}

// The wizard in a program folder of its own beside a workstation whose tarn.ini names a file
// database with rows in every table, and a server database of the test server. Message boxes
// and the password prompt are scripted.
class SorvelFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::PgTestDatabase::SkipReason().isEmpty())
            GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
        m_source = std::make_unique<test::TempSqliteDatabase>(test::TestCatalog::AsShipped);
        m_target = std::make_unique<test::EmptyPgDatabase>();
        m_userCode = u"w"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
        ASSERT_EQ(test::ExecSql(m_source->db(),
                                u"insert into s_users (user_code, user_name, user_status) "
                                "values ('%1', 'Иванова Мария', 'A')"_s.arg(m_userCode)),
                  QString());
        m_program.writeFile(u"tarn.ini"_s, test::Win1251Lines({u"[Params]"_s,
                                                               u"CurrentDB=ACCESS"_s,
                                                               u"DatabaseFile="_s +
                                                                   m_source->fileName()}));
        m_program.writeFile(u"tarn.udl"_s, QByteArray());
        writeSorvelUdl(m_target->params());
    }

    void TearDown() override
    {
        // The role "admin" every move makes stays: other moves on the server may use it.
        if (!m_userCode.isEmpty())
            test::ExecOnPgServer(u"drop role if exists "_s + m_userCode.toLower());
    }

    // The role "admin" as another move on the server leaves it, unless it is there already.
    static void makeAdminAsAnotherMoveDoes()
    {
        ASSERT_EQ(test::ExecOnPgServer(u"do $$ begin create role admin login; "
                                       "exception when duplicate_object then null; end $$"_s),
                  QString());
    }

    void writeSorvelUdl(TPgConnectionParams params)
    {
        params.password.clear();
        UDLFileFromPgConnectionParams(params).SaveToFile(m_program.filePath(u"sorvel.udl"_s));
    }

    std::unique_ptr<TSorvelForm> makeForm()
    {
        auto form = std::make_unique<TSorvelForm>();
        form->SetPasswordPrompt([this](const TPgConnectionParams &, const TLoginAnswer &initial)
                                    -> std::optional<TLoginAnswer> {
            ++m_passwordAsked;
            m_proposed.append(initial);
            return TLoginAnswer{m_serverUser.isEmpty() ? m_target->params().user : m_serverUser,
                                m_serverPassword, m_keepName};
        });
        form->SetOsUser(u"os_"_s + m_userCode.mid(1, 8));
        form->show();
        return form;
    }

    template <class T> static T *child(QWidget &form, const char *name)
    {
        T *widget = form.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static QString memo(QWidget &form) { return child<QPlainTextEdit>(form, "deLog")->toPlainText(); }

    // Types the password for new roles, twice.
    static void typePassword(QWidget &form, const QString &password)
    {
        child<QLineEdit>(form, "edDefaultPassword")->setText(password);
        child<QLineEdit>(form, "edConfirmPassword")->setText(password);
    }

    // Presses "Начать перенос" and waits for the run's end.
    static bool runMigration(TSorvelForm &form)
    {
        QSignalSpy finished(&form, &TSorvelForm::MigrationFinished);
        form.btNextClick();
        EXPECT_NE(form.Migration(), nullptr);
        if (!finished.wait(120000))
            return false;
        return finished.at(0).at(0).toBool();
    }

    bool pgDatabaseExists(const QString &name)
    {
        TPgConnectionParams params = m_target->params();
        params.database = name;
        return PgDatabaseExists(params);
    }

    // From the welcome page to the users page, creating the database of the connection file on
    // the way (the question answered Yes).
    void createThroughTheWizard(TSorvelForm &form)
    {
        m_messages->QueueAnswer(IDYES);
        form.btNextClick();
        form.btNextClick();
        ASSERT_EQ(form.CurrentPage(), pgCreateBase)
            << m_messages->Shown().join(u'\n').toStdString();
        form.btNextClick();
        ASSERT_EQ(form.CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    }

    // Every box the wizard showed carried the caption of its kind.
    void expectCaptionsOfTheirKind()
    {
        ASSERT_EQ(m_captions->captions.size(), m_messages->Shown().size());
        for (qsizetype i = 0; i < m_captions->captions.size(); ++i)
            EXPECT_EQ(m_captions->captions.at(i), captionOf(m_messages->ShownFlags().at(i)))
                << m_messages->Shown().at(i).toStdString();
    }

    QString programLog() { return FromWin1251(m_program.readFile(u"sorvel.log"_s)); }

    test::TempProgramDir m_program;
    test::ScopedScriptedMessages m_messages;
    ScopedCaptionNoting m_captions;
    test::TShotFolder m_shots;
    std::unique_ptr<test::TempSqliteDatabase> m_source;
    std::unique_ptr<test::EmptyPgDatabase> m_target;
    QString m_userCode;
    // The test server lets its user in without one; the wizard still asks and passes it on.
    QString m_serverPassword = u"server-secret-Ω"_s;
    // The login typed in the prompt; empty: the test server's user.
    QString m_serverUser;
    int m_passwordAsked = 0;
    // What the login prompt was offered, and whether the answer keeps the name.
    QList<TLoginAnswer> m_proposed;
    bool m_keepName = true;
};

TEST_F(SorvelFormTest, TheWholeWizardMovesTheDatabaseAndSwitchesTheWorkstation)
{
    ASSERT_NO_FATAL_FAILURE(test::FillEveryTable(m_source->db()));
    // A user whose role the server refuses (a reserved name): the run goes on without it.
    const QString refused = u"pg_"_s + m_userCode;
    ASSERT_EQ(
        test::ExecSql(m_source->db(), u"insert into s_users (user_code, user_name, "
                                      "user_status) values ('%1', 'Сервер', 'A')"_s.arg(refused)),
        QString());
    const QString rolePassword = u"Новый-пароль 'Ω' 42"_s;
    auto form = makeForm();
    m_shots.SaveWithTitleBar(*form, u"sorvel_0_welcome"_s);
    EXPECT_FALSE(child<QPushButton>(*form, "btBack")->isVisible());

    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgConnections);
    // The workstation's file is offered from its tarn.ini.
    EXPECT_EQ(child<QLineEdit>(*form, "edtFileDataBase")->text(), m_source->fileName());
    m_shots.SaveWithTitleBar(*form, u"sorvel_1_connections"_s);
    // The server's box shows its two lines (database and server, then the login) uncut.
    auto *target = child<QLabel>(*form, "lbTarget");
    EXPECT_EQ(target->text().count(u'\n'), 1) << target->text().toStdString();
    EXPECT_GE(target->height(), target->heightForWidth(target->width()));

    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(m_passwordAsked, 1);
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
    ASSERT_GE(form->UserCodes().size(), 2);
    EXPECT_EQ(form->UserCodes().at(0), u"admin"_s);
    EXPECT_TRUE(form->UserCodes().contains(m_userCode));
    m_shots.SaveWithTitleBar(*form, u"sorvel_3_users"_s);

    // No built-in password: the page asks for one, typed the same twice.
    form->btNextClick();
    EXPECT_EQ(form->CurrentPage(), pgUsers);
    child<QLineEdit>(*form, "edDefaultPassword")->setText(rolePassword);
    child<QLineEdit>(*form, "edConfirmPassword")->setText(rolePassword + u"x"_s);
    form->btNextClick();
    EXPECT_EQ(form->CurrentPage(), pgUsers);
    ASSERT_EQ(m_messages->Shown().size(), 2);
    EXPECT_EQ(m_messages->Shown().at(1), u"Пароли не совпадают. Введите пароль еще раз."_s);
    typePassword(*form, rolePassword);
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgFinish);
    EXPECT_EQ(memo(*form).split(u'\n').value(0),
              u"Будет осуществлена миграция базы данных ПО \"Тивер\" из файловой базы данных в "
              "PostgreSQL со следующими параметрами:"_s);
    EXPECT_TRUE(memo(*form).contains(u"Вернуть файлы в БД: Нет"_s));
    EXPECT_TRUE(memo(*form).contains(u"База данных PostgreSQL: "_s + m_target->name()));
    EXPECT_EQ(child<QPushButton>(*form, "btNext")->text(), u"Начать перенос"_s);
    // The run makes the operating-system user a user and administrator of the program: said
    // before it runs, and when it is done.
    const QString osUser = u"os_"_s + m_userCode.mid(1, 8);
    EXPECT_TRUE(
        memo(*form).contains(u"Пользователь операционной системы %1 будет добавлен в "
                             "пользователи ПО \"Тивер\" и в группу «Администраторы»"_s.arg(osUser)))
        << memo(*form).toStdString();
    m_shots.SaveWithTitleBar(*form, u"sorvel_4_summary"_s);

    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    EXPECT_TRUE(form->MigrationDone());
    EXPECT_TRUE(memo(*form).contains(u"Процес переноса данных завершен успешно"_s));
    EXPECT_TRUE(memo(*form).contains(u"Ошибка создания пользователя: [%1] "_s.arg(refused)))
        << memo(*form).toStdString();
    EXPECT_TRUE(memo(*form).contains(
        u"Создание пользователей в базе данных: Созданы не все пользователи"_s));
    EXPECT_TRUE(
        memo(*form).contains(u"Пользователь операционной системы %1 добавлен в "
                             "пользователи ПО \"Тивер\" и в группу «Администраторы»"_s.arg(osUser)))
        << memo(*form).toStdString();
    EXPECT_EQ(child<QPushButton>(*form, "btNext")->text(), u"Готово"_s);
    EXPECT_FALSE(child<QPushButton>(*form, "btBack")->isVisible());
    m_shots.SaveWithTitleBar(*form, u"sorvel_4_done"_s);
    const QStringList carried{u"order04"_s, u"o_status"_s, u"files_arh"_s};
    EXPECT_EQ(test::SqliteTableCounts(m_source->fileName(), carried),
              test::PsqlTableCounts(*m_target, carried));

    // A running workstation would write its settings over the switch when it exits: refused.
    {
        QProcess tarn;
        ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, m_program.filePath(u"tarn"_s)));
        tarn.start(m_program.filePath(u"tarn"_s), {u"60"_s});
        ASSERT_TRUE(tarn.waitForStarted());
        const qsizetype shown = m_messages->Shown().size();
        form->btNextClick();
        tarn.kill();
        tarn.waitForFinished();
        ASSERT_EQ(m_messages->Shown().size(), shown + 1);
        EXPECT_TRUE(m_messages->Shown().last().startsWith(u"Программа ТАРН запущена"_s));
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=ACCESS"));
    }

    // "Готово": asked, then tarn.ini and tarn.udl point at the server, and the window closes.
    m_messages->QueueAnswer(IDYES);
    form->btNextClick();
    EXPECT_FALSE(form->isVisible());
    // "Наcтроить" with a Latin "c".
    EXPECT_EQ(m_messages->Shown().last(), u"Наcтроить ПО \"Тивер\" для работы с PostgreSQL?"_s);
    EXPECT_TRUE(
        memo(*form).endsWith(u"Настройка ПО \"Тивер\" для работы с PostgreSQL: Выполнено"_s));
    EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=SQLSERVER"));
    const TPgConnectionParams switched =
        PgConnectionParamsFromUDL(TUDLFile(m_program.filePath(u"tarn.udl"_s)));
    EXPECT_EQ(switched.database, m_target->name());
    EXPECT_TRUE(switched.password.isEmpty());
    form.reset();

    // The refused role's statement held the password's verifier: the log has the server's
    // reason alone.
    EXPECT_TRUE(programLog().contains(u"Ошибка создания пользователя: [%1] "_s.arg(refused)));
    EXPECT_FALSE(programLog().contains(u"SCRAM-SHA-256$"_s));
    expectCaptionsOfTheirKind();
    // Neither password is written anywhere: the wizard's files and the workstation's.
    for (const QString &name : {u"sorvel.log"_s, u"sorvel.ini"_s, u"sorvel.udl"_s, u"tarn.udl"_s,
                                u"tarn.ini"_s}) {
        QFile file(m_program.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        for (const QString &secret : {rolePassword, m_serverPassword}) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << name.toStdString();
            const QByteArray utf16(reinterpret_cast<const char *>(secret.utf16()),
                                   secret.size() * 2);
            EXPECT_FALSE(bytes.contains(utf16)) << name.toStdString();
        }
    }
}

// The refusals of the data page, each leaving the wizard on it with its message.
TEST_F(SorvelFormTest, TheDataPageRefusesWithAClearReason)
{
    QTemporaryDir folder;
    const QString tarn = folder.filePath(u"tarn"_s);
    ASSERT_TRUE(QFile::link(u"/bin/sleep"_s, tarn));
    QProcess running;
    running.start(tarn, {u"60"_s});
    ASSERT_TRUE(running.waitForStarted());

    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QList<int> answers;
        QString message;
        int page;
        QString shot; // the refusal's box is drawn under this name
    };
    const TPgConnectionParams params = m_target->params();
    TPgConnectionParams missing = params;
    missing.database = u"sorvel_missing_"_s + QString::number(QCoreApplication::applicationPid());
    TPgConnectionParams noDatabase = params;
    noDatabase.database.clear();
    TPgConnectionParams stopped = params;
    stopped.host = u"127.0.0.1"_s;
    stopped.port = test::UnusedLocalPort();
    // The case's login; owns the case's database: dropped after it (the next case's SetUp or the
    // end of the loop).
    std::optional<test::TestLogin> login;
    const QString stoppedSentence =
        u"Не удается подключиться к серверу PostgreSQL (127.0.0.1, порт %1) как пользователь "
        "«%2»: "_s.arg(*stopped.port).arg(params.user);
    const auto sql = [this](const QString &statement) {
        ASSERT_EQ(test::ExecSql(m_source->db(), statement), QString());
    };
    const QList<Case> cases = {
        {"the source is open in a running tarn",
         [&] {
             sql(u"insert into user_activity (user_id, mashine_name, login_time, process_id) "
                 "values (1, '%1', '2026-01-01 10:00:00', %2)"_s.arg(GetComputerNameStr())
                     .arg(running.processId()));
         },
         {},
         u"открыта в программе ТАРН"_s,
         pgConnections},
        {"a connection file without a database",
         [&] { writeSorvelUdl(noDatabase); },
         {},
         u"Не указана база данных на Сервере "_s + params.host,
         pgConnections},
        {"a missing database, not to be created",
         [&] { writeSorvelUdl(missing); },
         {IDNO},
         u"База данных не указана"_s,
         pgConnections},
        {"a missing database, to be created",
         [&] { writeSorvelUdl(missing); },
         {IDYES},
         QString(),
         pgCreateBase},
        {"an existing database with tables, not to be cleared",
         [&] {
             ASSERT_EQ(test::ExecSql(m_target->db(), u"create table t_kept (id int)"_s), QString());
         },
         {IDNO},
         u"Вы отказались удалять объекты ПО \"Тивер\" в базе данных "_s,
         pgConnections},
        {"another schema version",
         [&] { sql(u"update control set varvalue = '85' where varname = 'SCHEMA_VERSION'"_s); },
         {},
         u"Схема данных базы данных должна быть равной 86"_s,
         pgConnections},
        {"a file that is not there",
         [&] {
             m_program.writeFile(u"sorvel.ini"_s,
                                 test::Win1251Lines({u"[Params]"_s,
                                                     u"DatabaseFile=/nonexistent/tarn.db"_s}));
         },
         {},
         u"Файл не найден: /nonexistent/tarn.db"_s,
         pgConnections},
        {"a login that may not create roles",
         [&] {
             login.emplace(u"createdb"_s);
             ASSERT_EQ(test::ExecOnPgServer(
                           u"alter database %1 owner to %2"_s.arg(m_target->name(), login->name())),
                       QString());
             m_serverUser = login->name();
         },
         {},
         u"\r\nНет права: создание ролей (CREATEROLE) ("_s,
         pgConnections,
         u"sorvel_refusal_createrole"_s},
        // Asked before the database is offered: none is made.
        {"a missing database and a login that may not create databases",
         [&] {
             login.emplace(u"createrole"_s);
             m_serverUser = login->name();
             writeSorvelUdl(missing);
         },
         {},
         u"Недостаточно прав для создания базы данных %1 на сервере PostgreSQL %2. Обратитесь к "
         "администратору БД \r\nНет права: создание баз данных (CREATEDB) у пользователя «"_s.arg(
             missing.database, params.host),
         pgConnections,
         u"sorvel_refusal_createdb"_s},
        {"a missing database and a login that may not create roles",
         [&] {
             login.emplace(u"createdb"_s);
             m_serverUser = login->name();
             writeSorvelUdl(missing);
         },
         {},
         u"\r\nНет права: создание ролей (CREATEROLE) у пользователя «"_s,
         pgConnections,
         u"sorvel_refusal_createrole_new"_s},
        {"a stopped server", [&] { writeSorvelUdl(stopped); }, {}, stoppedSentence, pgConnections},
        // Not a question: another program's table under a workstation name is named, and
        // nothing is dropped.
        {"another program's table under a workstation name",
         [&] {
             for (const QString &statement :
                  {u"create table customers (customer_id int primary key, name text)"_s,
                   u"insert into customers select n, 'клиент ' || n from generate_series(1, 20) n"_s,
                   u"create table orders (order_id int primary key, customer_id int, "
                   "total numeric, note text)"_s,
                   u"insert into orders select n, n % 20 + 1, n * 1.5, 'заказ ' || n "
                   "from generate_series(1, 500) n"_s})
                 ASSERT_EQ(test::ExecSql(m_target->db(), statement), QString());
         },
         {},
         u"невозможен: в ней есть объекты других программ с именами объектов ПО \"Тивер\": "
         "таблица orders. База данных не отмечена как база данных ПО \"Тивер\""_s,
         pgConnections,
         u"sorvel_refusal_clash"_s},
        {"an owner role left from another database",
         [&] {
             login.emplace(QString());
             ASSERT_EQ(test::ExecOnPgServer(u"create role %1_owner"_s.arg(m_target->name())),
                       QString());
             ASSERT_EQ(test::ExecOnPgServer(
                           u"grant %1_owner to %2"_s.arg(m_target->name(), login->name())),
                       QString());
         },
         {},
         u"уже существует на сервере PostgreSQL, но не записана в базе данных"_s,
         pgConnections,
         u"sorvel_refusal_owner_role"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_serverUser.clear();
        c.arrange();
        for (const int answer : c.answers)
            m_messages->QueueAnswer(answer);
        const qsizetype shownBefore = m_messages->Shown().size();
        const int objects = m_target->objectCount();
        auto form = makeForm();
        form->btNextClick();
        form->btNextClick();
        EXPECT_EQ(form->CurrentPage(), c.page);
        // Refused before anything is moved.
        EXPECT_EQ(m_target->objectCount(), objects);
        const QString shown = m_messages->Shown().mid(shownBefore).join(u'\n');
        if (c.message.isEmpty()) {
            EXPECT_EQ(shown.count(u"Ошибка"_s), 0) << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.contains(c.message)) << shown.toStdString();
        }
        EXPECT_FALSE(pgDatabaseExists(missing.database));
        if (!c.shot.isEmpty()) {
            QMessageBox box(QMessageBox::Critical, u"Ошибка"_s, MessageDisplayText(shown),
                            QMessageBox::Ok, form.get());
            box.show();
            m_shots.SaveWithTitleBar(box, c.shot);
        }
        if (c.page == pgCreateBase)
            m_shots.SaveWithTitleBar(*form, u"sorvel_2_create_base"_s);
        form.reset();
        m_program.writeFile(u"sorvel.ini"_s, QByteArray());
    }
    running.kill();
    running.waitForFinished();
    m_target.reset();
    login.reset();

    // The stopped server's sentence says what failed; the driver's own text follows it.
    const QStringList &shown = m_messages->Shown();
    const auto refused = std::find_if(shown.cbegin(), shown.cend(), [&](const QString &text) {
        return text.startsWith(stoppedSentence);
    });
    ASSERT_NE(refused, shown.cend());
    EXPECT_FALSE(refused->mid(stoppedSentence.size()).trimmed().isEmpty())
        << refused->toStdString();

    // The question before clearing a database names it once and has No as its default.
    const auto question = std::find_if(shown.cbegin(), shown.cend(), [](const QString &text) {
        return text.contains(u"уже существует"_s);
    });
    ASSERT_NE(question, shown.cend());
    // What else the database holds is named: it stays.
    const QRegularExpressionMatch match =
        QRegularExpression(u"^База данных \\[(\\w+)\\] на сервере PostgreSQL (.+) уже "
                           "существует\\. Все объекты ПО \"Тивер\", если они существуют в "
                           "этой БД, будут удалены\\. Продолжить\\?\r\nОбъекты других программ в "
                           "этой БД будут сохранены: таблица t_kept\\.$"_s)
            .match(*question);
    ASSERT_TRUE(match.hasMatch()) << question->toStdString();
    EXPECT_EQ(match.captured(2), params.host);
    EXPECT_EQ(question->count(match.captured(1)), 1) << question->toStdString();
    EXPECT_TRUE(m_messages->ShownFlags().at(question - shown.cbegin()) & MB_DEFBUTTON2);
    EXPECT_TRUE(programLog().contains(u"есть объекты других программ, они будут сохранены: "
                                      "таблица t_kept"_s));
    // Errors are captioned "Ошибка", questions "Вопрос".
    EXPECT_TRUE(m_captions->captions.contains(u"Ошибка"_s));
    EXPECT_TRUE(m_captions->captions.contains(u"Вопрос"_s));
    expectCaptionsOfTheirKind();
}

// A database the wizard created is dropped by "Отмена" while nothing was moved into it, and kept
// once the move succeeded; "Назад" from the users page skips the tablespace page.
TEST_F(SorvelFormTest, CancelDropsOnlyADatabaseCreatedAndNotYetFilled)
{
    TPgConnectionParams created = m_target->params();
    created.database = u"sorvel_new_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    writeSorvelUdl(created);
    for (const bool migrate : {false, true}) {
        SCOPED_TRACE(migrate ? "after a successful move" : "before the move");
        auto form = makeForm();
        ASSERT_NO_FATAL_FAILURE(createThroughTheWizard(*form));
        EXPECT_TRUE(form->DatabaseCreated());
        EXPECT_TRUE(pgDatabaseExists(created.database));
        if (migrate) {
            typePassword(*form, u"pw-1"_s);
            form->btNextClick();
            ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
            EXPECT_FALSE(form->DatabaseCreated());
        } else {
            form->btBackClick();
            EXPECT_EQ(form->CurrentPage(), pgConnections);
        }
        form->btCancelClick();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(pgDatabaseExists(created.database), migrate);
    }
    test::ExecOnPgServer(u"drop database if exists %1 with (force)"_s.arg(created.database));
    test::ExecOnPgServer(u"drop role if exists %1_owner"_s.arg(created.database));
}

// The administrator creates a database, goes back and points the wizard at an existing one with
// rows, answers the question before its clearing, and cancels or has the move fail. The existing
// database and its rows stay untouched in every case; the created one goes as soon as it is no
// longer the target, unless it holds someone else's objects by then, and the log says which.
// One case a test, so the cases run side by side.
class SorvelFormCancelTest : public SorvelFormTest, public ::testing::WithParamInterface<int>
{
};

constexpr int kSorvelCancelCases = 8;

TEST_P(SorvelFormCancelTest, CancelAfterAChangeOfTargetDropsOnlyTheCreatedDatabase)
{
    // The move into the existing database fails at this row: the server's column is narrower.
    ASSERT_EQ(test::ExecSql(m_source->db(), u"insert into documents (doc_id, doc_num) values "
                                            "(900001, '%1')"_s.arg(QString(40, u'Ж'))),
              QString());
    enum Answer { NotAsked, No, Yes }; // to "…уже существует… Продолжить?"
    struct Case
    {
        const char *name;
        Answer answer;    // NotAsked: "Отмена" right after the change, before "Вперед"
        bool runFails;    // the move is started (and fails) before "Отмена"
        bool someoneElse; // the created database got another program's table meanwhile
    };
    const QList<Case> cases = {
        {"changed, cancel", NotAsked, false, false},
        {"No, cancel", No, false, false},
        {"Yes, cancel", Yes, false, false},
        {"Yes, the move fails, cancel", Yes, true, false},
        {"changed, cancel; the created one holds another's table", NotAsked, false, true},
        {"No, cancel; the created one holds another's table", No, false, true},
        {"Yes, cancel; the created one holds another's table", Yes, false, true},
        {"Yes, the move fails, cancel; the created one holds another's table", Yes, true, true},
    };
    ASSERT_EQ(cases.size(), kSorvelCancelCases);
    {
        const Case &c = cases.at(GetParam());
        SCOPED_TRACE(c.name);
        test::EmptyPgDatabase existing;
        for (const QString &statement :
             {u"create table live_data (id int, note text)"_s,
              u"insert into live_data values (1, 'a'), (2, 'b'), (3, 'c')"_s})
            ASSERT_EQ(test::ExecSql(existing.db(), statement), QString());
        TPgConnectionParams typo = existing.params();
        typo.database = u"sorvel_typo_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const auto dropTypo = qScopeGuard([&] {
            test::ExecOnPgServer(u"drop database if exists %1 with (force)"_s.arg(typo.database));
        });
        writeSorvelUdl(typo);
        auto form = makeForm();
        ASSERT_NO_FATAL_FAILURE(createThroughTheWizard(*form));
        ASSERT_TRUE(form->DatabaseCreated());
        if (c.someoneElse) {
            test::PsqlValue(typo.database, u"create table someone (x int)"_s);
            ASSERT_EQ(test::PsqlValue(typo.database, u"select count(*) from someone"_s), u"0"_s);
        }

        form->btBackClick();
        writeSorvelUdl(existing.params());
        // What became of the created one, in the log once it is settled.
        QString fate = u"Созданная мастером база данных [%1] на сервере PostgreSQL %2, порт %3 "_s
                           .arg(typo.database, typo.host)
                           .arg(*typo.port) +
                       (c.someoneElse
                            ? u"не удалена: в ней есть объекты других программ: таблица someone"_s
                            : u"удалена"_s);
        if (c.answer != NotAsked) {
            m_messages->QueueAnswer(c.answer == Yes ? IDYES : IDNO);
            form->btNextClick();
            EXPECT_EQ(form->CurrentPage(), c.answer == Yes ? pgUsers : pgConnections);
            // Settled as soon as another database is the target.
            EXPECT_FALSE(form->DatabaseCreated());
            EXPECT_EQ(pgDatabaseExists(typo.database), c.someoneElse);
            fate.prepend(u"Выбрана другая база данных [%1] на сервере PostgreSQL %2, порт %3. "_s
                             .arg(existing.name(), typo.host)
                             .arg(*typo.port));
            EXPECT_TRUE(programLog().contains(fate)) << programLog().toStdString();
        }
        if (c.runFails) {
            typePassword(*form, u"pw-5"_s);
            form->btNextClick();
            EXPECT_FALSE(runMigration(*form));
            EXPECT_TRUE(
                memo(*form).contains(u"таблица documents, поле doc_num, ключ doc_id=900001"_s))
                << memo(*form).toStdString();
        }
        form->btCancelClick();
        EXPECT_FALSE(form->isVisible());
        form.reset();
        EXPECT_TRUE(programLog().contains(fate)) << programLog().toStdString();
        EXPECT_EQ(test::PsqlValue(existing.name(), u"select string_agg(note, ',' order by id) "
                                                   "from live_data"_s),
                  u"a,b,c"_s);
        EXPECT_EQ(existing.objectCount(), 1);
        EXPECT_EQ(pgDatabaseExists(typo.database), c.someoneElse);
    }
    expectCaptionsOfTheirKind();
}

INSTANTIATE_TEST_SUITE_P(Cases, SorvelFormCancelTest, ::testing::Range(0, kSorvelCancelCases));

// Two wizards at once: A created its database and waits on the users page; B moves its data
// into that database. A's "Отмена" then keeps it: the database's mark names B's run.
TEST_F(SorvelFormTest, CancelKeepsACreatedDatabaseAnotherWizardFilled)
{
    TPgConnectionParams created = m_target->params();
    created.database = u"sorvel_shared_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const auto dropCreated = qScopeGuard([&] {
        test::ExecOnPgServer(u"drop database if exists %1 with (force)"_s.arg(created.database));
        test::ExecOnPgServer(u"drop role if exists %1_owner"_s.arg(created.database));
    });
    writeSorvelUdl(created);
    auto a = makeForm();
    ASSERT_NO_FATAL_FAILURE(createThroughTheWizard(*a));
    ASSERT_TRUE(a->DatabaseCreated());

    auto b = makeForm();
    b->btNextClick();
    b->btNextClick();
    ASSERT_EQ(b->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    typePassword(*b, u"pw-b"_s);
    b->btNextClick();
    ASSERT_TRUE(runMigration(*b)) << memo(*b).toStdString();
    const QString documents =
        test::PsqlValue(created.database, u"select count(*) from documents"_s);

    const qsizetype shownBefore = m_messages->Shown().size();
    a->btCancelClick();
    EXPECT_FALSE(a->isVisible());
    ASSERT_TRUE(pgDatabaseExists(created.database));
    EXPECT_EQ(test::PsqlValue(created.database, u"select count(*) from documents"_s), documents);
    const QString kept = u"Созданная мастером база данных [%1] на сервере PostgreSQL %2, порт %3 не "
                         "удалена: в нее перенесены данные другим запуском мастера"_s
                             .arg(created.database, created.host)
                             .arg(*created.port);
    EXPECT_TRUE(m_messages->Shown().mid(shownBefore).contains(kept))
        << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_TRUE(programLog().contains(kept)) << programLog().toStdString();
}

// An owner role of the database's name that the database's mark does not name (left from a
// dropped database, granted to another customer's login) is refused on the data page; ticked,
// "Если роль-владелец уже существует, создать роль с новым именем" takes a free name, and that
// login gets nothing.
TEST_F(SorvelFormTest, ALeftoverOwnerRoleIsRefusedOrReplaced)
{
    test::TestLogin other{QString()};
    const QString fresh = m_target->name() + u"_owner_2"_s;
    ASSERT_EQ(test::PlantLeftoverOwnerRole(*m_target, other.name()), QString());
    auto form = makeForm();
    form->btNextClick();
    form->btNextClick();
    EXPECT_EQ(form->CurrentPage(), pgConnections);
    ASSERT_FALSE(m_messages->Shown().isEmpty());
    EXPECT_TRUE(m_messages->Shown().last().contains(u"Члены роли: %1."_s.arg(other.name())))
        << m_messages->Shown().last().toStdString();
    EXPECT_EQ(m_target->objectCount(), 0);

    auto *newName = child<QCheckBox>(*form, "cbNewOwnerRole");
    EXPECT_FALSE(newName->isChecked());
    newName->setChecked(true);
    m_shots.SaveWithTitleBar(*form, u"sorvel_1_connections_new_owner"_s);
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    typePassword(*form, u"pw-7"_s);
    form->btNextClick();
    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    EXPECT_EQ(test::PsqlValue(m_target->name(), u"select count(*) from pg_tables "
                                                "where schemaname = 'public' "
                                                "and tableowner <> '%1'"_s.arg(fresh)),
              u"0"_s);
    EXPECT_EQ(test::PsqlValue(m_target->name(),
                              u"select has_table_privilege('%1', 's_users', 'select') or "
                              "has_table_privilege('%1', 's_users', 'update') or "
                              "pg_has_role('%1', '%2', 'member')"_s.arg(other.name(), fresh)),
              u"f"_s);
}

// A leftover owner role of a database yet to be created is refused on the data page before the
// question that creates it: nothing is made. With a new name asked for, the question comes.
TEST_F(SorvelFormTest, ALeftoverOwnerRoleIsRefusedBeforeTheDatabaseIsCreated)
{
    test::TestLogin other{QString()};
    TPgConnectionParams created = m_target->params();
    created.database = u"sorvel_left_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    writeSorvelUdl(created);
    const QString leftover = created.database + u"_owner"_s;
    ASSERT_EQ(test::ExecOnPgServer(u"create role %1 nologin"_s.arg(leftover)), QString());
    const auto dropRole = qScopeGuard([&] {
        test::ExecOnPgServer(u"drop database if exists %1 with (force)"_s.arg(created.database));
        test::ExecOnPgServer(u"drop role if exists "_s + leftover);
    });
    ASSERT_EQ(test::ExecOnPgServer(u"grant %1 to %2"_s.arg(leftover, other.name())), QString());

    auto form = makeForm();
    form->btNextClick();
    form->btNextClick();
    EXPECT_EQ(form->CurrentPage(), pgConnections);
    ASSERT_EQ(m_messages->Shown().size(), 1) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_TRUE(m_messages->Shown().first().startsWith(u"Роль %1 уже существует на сервере "
                                                       "PostgreSQL"_s.arg(leftover)))
        << m_messages->Shown().first().toStdString();
    EXPECT_TRUE(m_messages->Shown().first().contains(u"на сервере ничего не изменено"_s));
    EXPECT_FALSE(pgDatabaseExists(created.database));
    EXPECT_FALSE(form->DatabaseCreated());

    child<QCheckBox>(*form, "cbNewOwnerRole")->setChecked(true);
    m_messages->QueueAnswer(IDYES);
    form->btNextClick();
    EXPECT_EQ(form->CurrentPage(), pgCreateBase) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_TRUE(m_messages->Shown().last().contains(u"Создать базу данных"_s));
}

// A workstation user whose role exists on the server (another customer's login, say) is marked
// on the users page and left unticked, also by "Выбрать всех"; it gets the new database only when
// ticked, and keeps its password either way.
TEST_F(SorvelFormTest, AnExistingRoleGetsTheDatabaseOnlyWhenTicked)
{
    const QString role = m_userCode.toLower();
    ASSERT_EQ(test::ExecOnPgServer(u"create role %1 login"_s.arg(role)), QString());
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        m_target = std::make_unique<test::EmptyPgDatabase>();
        writeSorvelUdl(m_target->params());
        auto form = makeForm();
        form->btNextClick();
        form->btNextClick();
        ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
        auto *list = child<QListWidget>(*form, "lbUserList");
        const int row = int(form->UserCodes().indexOf(m_userCode));
        ASSERT_GE(row, 0);
        QListWidgetItem *item = list->item(row);
        EXPECT_EQ(item->text(), m_userCode + u" (Иванова Мария) — уже существует на сервере"_s);
        EXPECT_EQ(item->checkState(), Qt::Unchecked);
        form->findChild<QPushButton *>(u"btSelectAllUser"_s)->click();
        EXPECT_EQ(item->checkState(), Qt::Unchecked);
        auto *note = child<QLabel>(*form, "lbExistingRoles");
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(role)) << note->text().toStdString();
        if (!ticked)
            m_shots.SaveWithTitleBar(*form, u"sorvel_3_users_existing"_s);
        if (ticked)
            item->setCheckState(Qt::Checked);
        typePassword(*form, u"pw-6"_s);
        form->btNextClick();
        ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
        EXPECT_EQ(test::PsqlValue(m_target->name(),
                                  u"select pg_has_role('%1', current_database() || '_owner', "
                                  "'member')"_s.arg(role)),
                  ticked ? u"t"_s : u"f"_s);
        EXPECT_TRUE(memo(*form).contains(
            ticked ? u"Пользователь %1 уже существует на сервере: пароль не изменен, права в базе "
                     "данных выданы"_s.arg(role)
                   : u"Пользователь %1 уже существует на сервере: права не выданы"_s.arg(role)))
            << memo(*form).toStdString();
    }
}

// Users of one database can act as one another on the server. An existing role with server
// rights is marked and cannot be ticked, one that owns another database is marked and may be;
// the summary names both, and the run gives the first nothing.
TEST_F(SorvelFormTest, ExistingRolesWithMoreThanTheDatabaseAreMarkedAndNamed)
{
    const QString creator = u"cr"_s + m_userCode.mid(1, 10);
    const QString owning = u"ow"_s + m_userCode.mid(1, 10);
    // A member of the server's own role that runs programs on the server's computer.
    const QString runner = u"ex"_s + m_userCode.mid(1, 10);
    const QString ownedDatabase = m_target->name() + u"_own"_s;
    const auto cleanup = qScopeGuard([&] {
        test::ExecOnPgServer(u"drop database if exists "_s + ownedDatabase);
        for (const QString &role : {creator, owning, runner})
            test::ExecOnPgServer(u"drop role if exists "_s + role);
    });
    for (const QString &statement :
         {u"create role %1 login createrole"_s.arg(creator), u"create role %1 login"_s.arg(owning),
          u"create database %1 owner %2"_s.arg(ownedDatabase, owning),
          u"create role %1 login in role pg_execute_server_program"_s.arg(runner)})
        ASSERT_EQ(test::ExecOnPgServer(statement), QString()) << statement.toStdString();
    for (const auto &[code, name] :
         {std::pair{creator, u"Петров Петр"_s}, std::pair{owning, u"Сидорова Анна"_s},
          std::pair{runner, u"Исполнитель"_s}})
        ASSERT_EQ(test::ExecSql(m_source->db(),
                                u"insert into s_users (user_code, user_name, user_status) "
                                "values ('%1', '%2', 'A')"_s.arg(code, name)),
                  QString());
    auto form = makeForm();
    form->btNextClick();
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    auto *list = child<QListWidget>(*form, "lbUserList");
    QListWidgetItem *rights = list->item(int(form->UserCodes().indexOf(creator)));
    QListWidgetItem *serving = list->item(int(form->UserCodes().indexOf(owning)));
    ASSERT_TRUE(rights && serving);
    const QString rightsConcern = u"у роли есть права на сервере (CREATEROLE)"_s;
    const QString servingConcern =
        u"роль служит не только этой базе данных (владеет базой данных %1)"_s.arg(ownedDatabase);
    EXPECT_EQ(rights->text(),
              u"%1 (Петров Петр) — права на сервере: доступ не выдается"_s.arg(creator));
    EXPECT_EQ(rights->toolTip(), rightsConcern);
    EXPECT_FALSE(rights->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(serving->text(), u"%1 (Сидорова Анна) — уже существует на сервере и служит другой "
                               "базе данных"_s.arg(owning));
    EXPECT_EQ(serving->toolTip(), servingConcern);
    EXPECT_TRUE(serving->flags().testFlag(Qt::ItemIsEnabled));
    QListWidgetItem *running = list->item(int(form->UserCodes().indexOf(runner)));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->text(),
              u"%1 (Исполнитель) — права на сервере: доступ не выдается"_s.arg(runner));
    EXPECT_EQ(running->toolTip(), u"у роли есть права на сервере (pg_execute_server_program)"_s);
    EXPECT_FALSE(running->flags().testFlag(Qt::ItemIsEnabled));
    auto *note = child<QLabel>(*form, "lbExistingRoles");
    EXPECT_TRUE(note->isVisible());
    for (const QString &said :
         {u"Каждый пользователь базы данных может выполнить код от имени любого другого"_s,
          u"не только этой базе данных"_s,
          u"Ролям %1, %2 мастер доступа не даст: у них есть права на сервере"_s.arg(creator,
                                                                                    runner)})
        EXPECT_TRUE(note->text().contains(said)) << note->text().toStdString();
    EXPECT_TRUE(note->text().contains(owning)) << note->text().toStdString();
    m_shots.SaveWithTitleBar(*form, u"sorvel_3_users_rights"_s);

    // "Выбрать всех" ticks neither; the one that serves another database is ticked by hand.
    child<QPushButton>(*form, "btSelectAllUser")->click();
    EXPECT_EQ(rights->checkState(), Qt::Unchecked);
    EXPECT_EQ(serving->checkState(), Qt::Unchecked);
    serving->setCheckState(Qt::Checked);
    typePassword(*form, u"pw-rights"_s);
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgFinish) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_TRUE(memo(*form).contains(
        u"Доступ к базе данных получат роли, у которых есть и другое на сервере (пользователи "
        "базы данных смогут действовать от их имени и там): %1 — %2"_s.arg(owning, servingConcern)))
        << memo(*form).toStdString();
    EXPECT_TRUE(memo(*form).contains(
        u"Не получат доступа к базе данных от мастера и не считаются пользователями программы "
        "(доступ таким ролям дает и снимает только администратор сервера): %1 — %2"_s.arg(
            creator, rightsConcern)))
        << memo(*form).toStdString();
    m_shots.SaveWithTitleBar(*form, u"sorvel_4_summary_rights"_s);

    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    const auto member = [this](const QString &role) {
        return test::PsqlValue(m_target->name(),
                               u"select pg_has_role('%1', current_database() || '_owner', "
                               "'member')"_s.arg(role));
    };
    EXPECT_EQ(member(creator), u"f"_s);
    EXPECT_EQ(member(runner), u"f"_s);
    EXPECT_EQ(member(owning), u"t"_s);
}

// Every user's role exists on the server already (another database's users) and none is ticked:
// the last page says that nobody got access, and "Готово" switches the workstation only on the
// administrator's second, explicit answer, whose default keeps it where its users log in.
TEST_F(SorvelFormTest, NoUserWithAccessKeepsTheWorkstationWhereItIs)
{
    ASSERT_NO_FATAL_FAILURE(makeAdminAsAnotherMoveDoes());
    ASSERT_EQ(test::ExecOnPgServer(u"create role %1 login"_s.arg(m_userCode.toLower())), QString());
    auto form = makeForm();
    form->btNextClick();
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    form->findChild<QPushButton *>(u"btUnSelectAllUser"_s)->click();
    typePassword(*form, u"pw-9"_s);
    form->btNextClick();
    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    const QString nobody =
        u"Ни один пользователь ПО \"Тивер\" не получил доступа к базе данных "_s +
        m_target->name() + u':';
    EXPECT_TRUE(memo(*form).contains(nobody)) << memo(*form).toStdString();
    EXPECT_FALSE(memo(*form).contains(u"Нажмите «Готово»"_s)) << memo(*form).toStdString();
    m_shots.SaveWithTitleBar(*form, u"sorvel_5_finish_nobody"_s);

    // Asked as always, then the consequence: its default is No, and No changes nothing.
    const qsizetype shown = m_messages->Shown().size();
    m_messages->QueueAnswer(IDYES);
    m_messages->QueueAnswer(IDNO);
    form->btNextClick();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(m_messages->Shown().size(), shown + 2);
    EXPECT_EQ(m_messages->Shown().at(shown), u"Наcтроить ПО \"Тивер\" для работы с PostgreSQL?"_s);
    EXPECT_TRUE(m_messages->Shown().last().startsWith(nobody))
        << m_messages->Shown().last().toStdString();
    EXPECT_TRUE(m_messages->Shown().last().contains(u"никто не сможет войти в программу"_s));
    EXPECT_EQ(m_messages->ShownFlags().last() & 0xF00u, MB_DEFBUTTON2);
    EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=ACCESS"));
    EXPECT_TRUE(memo(*form).endsWith(u"ПО \"Тивер\" не настроено для работы с PostgreSQL: ни один "
                                     "пользователь не получил доступа к базе данных."_s))
        << memo(*form).toStdString();

    m_messages->QueueAnswer(IDYES);
    m_messages->QueueAnswer(IDYES);
    form->btNextClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=SQLSERVER"));
    expectCaptionsOfTheirKind();
}

// A second move into the workstation's own database: its users (members of the owner role its
// mark names) are listed as its users, ticked, and keep their access; nobody is said to be
// without it.
TEST_F(SorvelFormTest, TheDatabasesOwnUsersKeepTheirAccessOnASecondMove)
{
    // "admin" made beforehand, as another move on the server makes it: on the shared test server
    // another test's move may make it while this first move runs, which then rightly leaves a
    // role it did not make without access.
    ASSERT_NO_FATAL_FAILURE(makeAdminAsAnotherMoveDoes());
    // A user of the first move whom the file no longer has by the second.
    const QString gone = u"g"_s + m_userCode.mid(1);
    ASSERT_EQ(
        test::ExecSql(m_source->db(), u"insert into s_users (user_code, user_name, user_status) "
                                      "values ('%1', 'Ушедший', 'A')"_s.arg(gone)),
        QString());
    const auto dropGone =
        qScopeGuard([&] { test::ExecOnPgServer(u"drop role if exists "_s + gone); });
    {
        auto first = makeForm();
        first->btNextClick();
        first->btNextClick();
        ASSERT_EQ(first->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
        // Every user ticked, "admin" too when another move made its role.
        auto *list = child<QListWidget>(*first, "lbUserList");
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->flags().testFlag(Qt::ItemIsEnabled))
                list->item(i)->setCheckState(Qt::Checked);
        }
        typePassword(*first, u"pw-10"_s);
        first->btNextClick();
        ASSERT_TRUE(runMigration(*first)) << memo(*first).toStdString();
    }
    ASSERT_EQ(
        test::ExecSql(m_source->db(), u"delete from s_users where user_code = '%1'"_s.arg(gone)),
        QString());
    auto form = makeForm();
    form->btNextClick();
    m_messages->QueueAnswer(IDYES); // the database holds the workstation's objects: cleared
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    auto *list = child<QListWidget>(*form, "lbUserList");
    for (int i = 0; i < list->count(); ++i) {
        SCOPED_TRACE(form->UserCodes().at(i).toStdString());
        QListWidgetItem *item = list->item(i);
        EXPECT_TRUE(item->text().endsWith(u" — пользователь этой базы данных"_s))
            << item->text().toStdString();
        EXPECT_EQ(item->checkState(), Qt::Checked);
        EXPECT_FALSE(item->flags().testFlag(Qt::ItemIsEnabled));
    }
    EXPECT_FALSE(child<QLabel>(*form, "lbExistingRoles")->isVisible());
    // Nobody gets a new role: no password is asked.
    EXPECT_FALSE(child<QLineEdit>(*form, "edDefaultPassword")->isEnabled());
    EXPECT_TRUE(child<QLabel>(*form, "Label4")->text().contains(u"пароль не нужен"_s));
    m_shots.SaveWithTitleBar(*form, u"sorvel_3_users_own"_s);
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgFinish) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_FALSE(memo(*form).contains(u"Будут созданы пользователи"_s))
        << memo(*form).toStdString();
    EXPECT_TRUE(memo(*form).contains(u"Сохранят доступ к базе данных и свои пароли: ("_s))
        << memo(*form).toStdString();
    // Who loses access is said before the run, while the administrator can still choose.
    EXPECT_TRUE(
        memo(*form).contains(u"Лишатся доступа к базе данных пользователи прежних "
                             "переносов, которых нет среди пользователей файла: (%1)"_s.arg(gone)))
        << memo(*form).toStdString();
    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    EXPECT_TRUE(memo(*form).contains(
        u"Пользователь %1 уже является пользователем базы данных %2: "
        "доступ сохранен, пароль не изменен"_s.arg(m_userCode.toLower(), m_target->name())))
        << memo(*form).toStdString();
    EXPECT_FALSE(memo(*form).contains(u"не получил"_s)) << memo(*form).toStdString();
    EXPECT_TRUE(memo(*form).contains(u"Нажмите «Готово»"_s));
}

// "Готово" points the workstation only at this wizard's move: when another wizard has moved its
// data into the database since, the switch is refused, saying why.
TEST_F(SorvelFormTest, DoneRefusesADatabaseAnotherMoveFilledSince)
{
    auto a = makeForm();
    a->btNextClick();
    a->btNextClick();
    ASSERT_EQ(a->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    typePassword(*a, u"pw-12"_s);
    a->btNextClick();
    ASSERT_TRUE(runMigration(*a)) << memo(*a).toStdString();

    auto b = makeForm();
    b->btNextClick();
    m_messages->QueueAnswer(IDYES);
    b->btNextClick();
    ASSERT_EQ(b->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    typePassword(*b, u"pw-13"_s);
    b->btNextClick();
    ASSERT_TRUE(runMigration(*b)) << memo(*b).toStdString();

    m_messages->QueueAnswer(IDYES);
    a->btNextClick();
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(m_messages->ShownFlags().last() & 0xF0, unsigned(MB_ICONERROR));
    EXPECT_TRUE(m_messages->Shown().last().contains(
        u"уже нет данных этого переноса (в нее перенесены данные другим запуском мастера)"_s))
        << m_messages->Shown().last().toStdString();
    EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=ACCESS"));

    // A third run moving into the database at that moment: "Готово" waits for it, in words.
    {
        QSqlDatabase mover = m_target->db();
        QSqlQuery(mover).exec(u"begin"_s);
        ASSERT_TRUE(TryTakeDatabaseMoveLock(mover));
        m_messages->QueueAnswer(IDYES);
        b->btNextClick();
        QSqlQuery(mover).exec(u"rollback"_s);
    }
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(
        m_messages->Shown().last().contains(u"сейчас переносит данные другой запуск мастера"_s))
        << m_messages->Shown().last().toStdString();
    EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=ACCESS"));

    m_messages->QueueAnswer(IDYES);
    b->btNextClick();
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=SQLSERVER"));
}

// Users whose codes and names the file holds in Windows-1251 are listed, logged and made as
// their characters. One's role exists on the server already and is left unticked: the run gives
// it nothing, and its last line, the page and sorvel.log name it and say what a tick would do.
TEST_F(SorvelFormTest, AUserLeftWithoutAccessIsNamedAtTheEnd)
{
    const QString code = u"Петров_"_s + m_userCode.right(6);
    const QString name = u"Пётр №1 «Ёлкин»"_s;
    const QString role = code.toLower();
    const QString newCode = u"Сидорова_"_s + m_userCode.right(6);
    const QString newName = u"Сидорова Алёна"_s;
    for (const auto &[userCode, userName] : {std::pair{code, name}, std::pair{newCode, newName}}) {
        ASSERT_EQ(test::ExecSql(m_source->db(),
                                u"insert into s_users (user_code, user_name, user_status) "
                                "values (cast(x'%1' as text), cast(x'%2' as text), 'A')"_s.arg(
                                    QString::fromLatin1(ToWin1251(userCode).toHex()),
                                    QString::fromLatin1(ToWin1251(userName).toHex()))),
                  QString());
    }
    ASSERT_EQ(test::ExecOnPgServer(u"create role %1 login"_s.arg(PgIdentifier(role))), QString());
    const auto dropRoles = qScopeGuard([&] {
        for (const QString &r : {role, newCode.toLower()})
            test::ExecOnPgServer(u"drop role if exists %1"_s.arg(PgIdentifier(r)));
    });

    auto form = makeForm();
    form->btNextClick();
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    auto *list = child<QListWidget>(*form, "lbUserList");
    const int row = int(form->UserCodes().indexOf(code));
    ASSERT_GE(row, 0) << form->UserCodes().join(u", "_s).toStdString();
    EXPECT_EQ(list->item(row)->text(), u"%1 (%2) — уже существует на сервере"_s.arg(code, name));
    EXPECT_EQ(list->item(row)->checkState(), Qt::Unchecked);
    const int newRow = int(form->UserCodes().indexOf(newCode));
    ASSERT_GE(newRow, 0);
    EXPECT_EQ(list->item(newRow)->text(), u"%1 (%2)"_s.arg(newCode, newName));
    EXPECT_EQ(list->item(newRow)->checkState(), Qt::Checked);
    m_shots.SaveWithTitleBar(*form, u"sorvel_3_users_win1251"_s);
    // Every existing role left unticked, in the list's order ("admin" when another move made it).
    QStringList withoutAccess;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().contains(u" — уже существует на сервере"_s))
            withoutAccess.append(form->UserCodes().at(i).toLower());
    }
    typePassword(*form, u"pw-8"_s);
    form->btNextClick();
    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    m_shots.SaveWithTitleBar(*form, u"sorvel_5_finish_no_access"_s);

    EXPECT_EQ(test::PsqlValue(m_target->name(),
                              u"select pg_has_role('%1', current_database() || '_owner', "
                              "'member')"_s.arg(role)),
              u"f"_s);
    EXPECT_EQ(test::PsqlValue(m_target->name(),
                              u"select user_name from s_users where user_code = '%1'"_s.arg(code)),
              name);
    const QString done = u"Процес переноса данных завершен успешно. "_s +
                         NoAccessText(m_target->name(), withoutAccess);
    const QStringList lines = memo(*form).split(u'\n');
    EXPECT_TRUE(lines.contains(done)) << memo(*form).toStdString();
    // Not called a success without it.
    EXPECT_EQ(lines.filter(u"завершен успешно"_s), QStringList{done});
    const QString log = programLog();
    EXPECT_TRUE(log.contains(done)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"%1 (%2)"_s.arg(newCode, newName))) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Создан пользователь в базе данных - [%1]"_s.arg(newCode.toLower())))
        << log.toStdString();
    EXPECT_EQ(test::PsqlValue(m_target->name(),
                              u"select pg_has_role('%1', current_database() || '_owner', "
                              "'member')"_s.arg(newCode.toLower())),
              u"t"_s);
}

// An administrator who is no superuser (CREATEDB and CREATEROLE) and logs in with a password:
// the wizard creates the database as that login, moves the data into it and hands the tables to
// the database's owner role.
TEST_F(SorvelFormTest, AnAdministratorWithAPasswordCreatesTheDatabaseAndMovesTheData)
{
    m_serverPassword = u"Пароль администратора 'Ω' 7"_s;
    test::TestLogin admin(u"createdb createrole password "_s + PgLiteral(m_serverPassword));
    ASSERT_EQ(test::RequirePasswordOf(admin.name()), QString());
    m_serverUser = admin.name();
    TPgConnectionParams created = m_target->params();
    created.database = u"sorvel_new_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    created.user = admin.name();
    writeSorvelUdl(created);
    // Before the login is dropped.
    const auto dropCreated = qScopeGuard([&] {
        test::ExecOnPgServer(u"drop database if exists %1 with (force)"_s.arg(created.database));
        test::ExecOnPgServer(u"drop role if exists %1_owner"_s.arg(created.database));
    });

    auto form = makeForm();
    ASSERT_NO_FATAL_FAILURE(createThroughTheWizard(*form));
    EXPECT_EQ(m_passwordAsked, 1);
    typePassword(*form, u"pw-4"_s);
    form->btNextClick();
    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    form.reset();

    const auto serverValue = [&](const QString &sql) {
        return test::PsqlValue(created.database, sql);
    };
    EXPECT_EQ(serverValue(u"select pg_get_userbyid(datdba) from pg_database "
                          "where datname = current_database()"_s),
              admin.name());
    EXPECT_GT(serverValue(u"select count(*) from pg_tables where schemaname = 'public' "
                          "and tableowner = current_database() || '_owner'"_s)
                  .toInt(),
              100);
    EXPECT_EQ(serverValue(u"select count(*) from pg_tables where schemaname = 'public' "
                          "and tableowner <> current_database() || '_owner'"_s),
              u"0"_s);
    EXPECT_EQ(serverValue(u"select count(*) from s_users where user_code = '%1'"_s.arg(m_userCode)),
              u"1"_s);
}

// A body that does not come back leaves the move done; the window then says where the errors
// are written.
TEST_F(SorvelFormTest, FileErrorsAreShownAfterTheMove)
{
    const QString files = QFileInfo(m_source->fileName()).absoluteDir().filePath(u"Files"_s);
    ASSERT_EQ(test::ExecSql(m_source->db(), u"insert into files_arh (file_id, move_hdd) "
                                            "values (900001, 'Y')"_s),
              QString());
    // A folder where the body's file should be: it cannot be read.
    ASSERT_TRUE(QDir().mkpath(GetDiskFileName(files, 900001)));
    auto form = makeForm();
    form->btNextClick();
    child<QCheckBox>(*form, "cbReturnFiles")->setChecked(true);
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    typePassword(*form, u"pw-3"_s);
    form->btNextClick();
    const qsizetype shownBefore = m_messages->Shown().size();
    // The box comes when the buttons have left the running state.
    QStringList buttonsAtTheBox;
    m_captions->onShow = [&](const QString &) {
        buttonsAtTheBox.append(u"%1 %2 %3"_s
                                   .arg(child<QPushButton>(*form, "btCancel")->text(),
                                        child<QPushButton>(*form, "btNext")->text())
                                   .arg(child<QPushButton>(*form, "btNext")->isEnabled()));
    };
    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    m_captions->onShow = {};
    EXPECT_EQ(buttonsAtTheBox, QStringList{u"Отмена Готово 1"_s});
    EXPECT_EQ(m_captions->captions.last(), u"Сообщение"_s);
    EXPECT_TRUE(m_messages->Shown().mid(shownBefore).contains(
        u"При переносе файлов были ошибки. Информация об ошибках находится в файле "
        "ErrorFile.log"_s))
        << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_TRUE(FromWin1251(m_program.readFile(u"ErrorFile.log"_s))
                    .contains(GetDiskFileName(files, 900001)))
        << memo(*form).toStdString();
}

// "Прервать" during the run: it ends with the target as before and may be started again.
TEST_F(SorvelFormTest, ARunStoppedByTheUserLeavesTheTargetAsBefore)
{
    auto form = makeForm();
    form->btNextClick();
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    typePassword(*form, u"pw-2"_s);
    form->btNextClick();
    QSignalSpy finished(form.get(), &TSorvelForm::MigrationFinished);
    form->btNextClick();
    ASSERT_NE(form->Migration(), nullptr);
    EXPECT_EQ(child<QPushButton>(*form, "btCancel")->text(), u"Прервать"_s);
    EXPECT_FALSE(child<QPushButton>(*form, "btNext")->isEnabled());
    // Asked at once, long before the run could end on its own.
    m_messages->QueueAnswer(IDYES);
    form->btCancelClick();
    m_shots.SaveWithTitleBar(*form, u"sorvel_4_running"_s);
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(memo(*form).contains(MigrationCancelledText())) << memo(*form).toStdString();
    EXPECT_EQ(m_target->objectCount(), 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(child<QPushButton>(*form, "btNext")->text(), u"Начать перенос"_s);
    m_shots.SaveWithTitleBar(*form, u"sorvel_4_cancelled"_s);
}

// "Прервать" (or closing the window) answered only after the run has finished behind the
// question: the run's end is said as it was, the database holds the moved data and "Готово"
// still switches the workstation.
class SorvelFormStopTest : public SorvelFormTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SorvelFormStopTest, AStopAnsweredAfterTheRunsEndSaysHowItEnded)
{
    const bool closing = GetParam();
    auto form = makeForm();
    form->btNextClick();
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    typePassword(*form, u"pw-3"_s);
    form->btNextClick();
    QSignalSpy finished(form.get(), &TSorvelForm::MigrationFinished);
    form->btNextClick();
    ASSERT_NE(form->Migration(), nullptr);
    // The question stays open while the run goes on behind it and commits.
    m_captions->onShow = [&form](const QString &text) {
        if (text.startsWith(u"Прервать перенос данных?"_s)) {
            EXPECT_TRUE(QTest::qWaitFor([&form] { return form->Migration() == nullptr; }, 120000));
        }
    };
    m_messages->QueueAnswer(IDYES);
    if (closing)
        form->close();
    else
        form->btCancelClick();
    m_captions->onShow = nullptr;

    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(form->MigrationDone());
    EXPECT_TRUE(form->isVisible());
    EXPECT_GT(m_target->objectCount(), 0);
    EXPECT_FALSE(memo(*form).contains(u"в прежнем состоянии"_s)) << memo(*form).toStdString();
    EXPECT_TRUE(m_messages->Shown().last().startsWith(
        u"Перенос данных завершился раньше, чем его удалось прервать: база данных"_s))
        << m_messages->Shown().last().toStdString();
    m_messages->QueueAnswer(IDYES);
    form->btNextClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=SQLSERVER"));
}

INSTANTIATE_TEST_SUITE_P(ByButtonAndByClosing, SorvelFormStopTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "ClosingTheWindow" : "Stop";
                         });

// A user deleted in the program is not offered a role: the users page leaves him out and the
// summary says so.
TEST_F(SorvelFormTest, ADeletedUserIsNotOffered)
{
    const QString deleted = u"d"_s + m_userCode.mid(1);
    ASSERT_EQ(
        test::ExecSql(m_source->db(), u"insert into s_users (user_code, user_name, user_status) "
                                      "values ('%1', 'Уволен', 'D')"_s.arg(deleted)),
        QString());
    auto form = makeForm();
    form->btNextClick();
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_TRUE(form->UserCodes().contains(m_userCode));
    EXPECT_FALSE(form->UserCodes().contains(deleted));
    typePassword(*form, u"pw-4"_s);
    form->btNextClick();
    EXPECT_TRUE(memo(*form).contains(
        u"Удаленные в программе пользователи доступа к базе данных не получат: (%1)"_s.arg(
            deleted)))
        << memo(*form).toStdString();
}

// With the operating-system user logging in, the users page names that user, who cannot be
// unchecked (the run always gives them a role).
TEST_F(SorvelFormTest, OsAuthenticationListsTheOsUser)
{
    // The test server lets any role in: one of the operating-system user's name stands for
    // peer authentication.
    TPgConnectionParams params = m_target->params();
    ASSERT_EQ(test::ExecOnPgServer(test::OsUserRoleStatement()), QString());
    params.osAuthentication = true;
    writeSorvelUdl(params);
    auto form = makeForm();
    form->btNextClick();
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(m_passwordAsked, 0);
    auto *list = child<QListWidget>(*form, "lbUserList");
    const QString osUser = u"os_"_s + m_userCode.mid(1, 8);
    EXPECT_EQ(list->item(list->count() - 1)->text(),
              osUser + u" (Текущий пользователь операционной системы)"_s);
    form->findChild<QPushButton *>(u"btUnSelectAllUser"_s)->click();
    // "admin" cannot be unchecked, unless its role exists on the server already (another move
    // made it): then it is ticked only by hand.
    const bool adminExists =
        test::PsqlValue(u"postgres"_s,
                        u"select count(*) from pg_roles where rolname = 'admin'"_s) == u"1"_s;
    EXPECT_EQ(list->item(0)->checkState(), adminExists ? Qt::Unchecked : Qt::Checked);
    EXPECT_EQ(list->item(list->count() - 1)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(child<QLabel>(*form, "Label4")
                    ->text()
                    .endsWith(u"\r\nПароль текущего пользователя операционной системы "
                              "не меняется."_s));
    m_shots.SaveWithTitleBar(*form, u"sorvel_3_users_os"_s);
}

// The wizard's own texts where they are fixed: what its users and their support know by heart,
// misspellings included, with PostgreSQL named where the old server was.
TEST_F(SorvelFormTest, FixedTextsAreTheWizardsOwn)
{
    auto form = makeForm();
    TWizarsAbout about(form.get());
    const auto text = [&](QWidget &owner, const char *name) -> QString {
        QWidget *widget = owner.findChild<QWidget *>(QString::fromLatin1(name));
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            return button->text();
        if (auto *label = qobject_cast<QLabel *>(widget))
            return label->text();
        return u"<нет %1>"_s.arg(QString::fromLatin1(name));
    };
    const QList<std::tuple<QString, QString, QString>> texts{
        {u"window"_s, form->windowTitle(), u"Мастер миграции данных ТАРН «Тивер»"_s},
        {u"lbStep"_s, text(*form, "lbStep"), u"Начало"_s},
        {u"btToMicrosoft"_s, text(*form, "btToMicrosoft"), u"На сайт PostgreSQL ..."_s},
        {u"btnAbout"_s, text(*form, "btnAbout"), u"О программе"_s},
        {u"btSQL"_s, text(*form, "btSQL"), u"Параметры ..."_s},
        {u"cbReturnFiles"_s, text(*form, "cbReturnFiles"), u"Вернуть файлы в БД"_s},
        {u"lbTablespace"_s, text(*form, "lbTablespace"), u"Расположение файлов базы данных"_s},
        {u"btSelectAllUser"_s, text(*form, "btSelectAllUser"), u"Выбрать всех"_s},
        {u"btUnSelectAllUser"_s, text(*form, "btUnSelectAllUser"), u"Отменить всех"_s},
        {u"btHelp"_s, text(*form, "btHelp"), u"Подсказка"_s},
        {u"btBack"_s, text(*form, "btBack"), u"Назад"_s},
        {u"btNext"_s, text(*form, "btNext"), u"Вперед"_s},
        {u"btCancel"_s, text(*form, "btCancel"), u"Отмена"_s},
        {u"Label4"_s, text(*form, "Label4"),
         u"Пользователи будут созданы с паролем, введенным выше. Если пользователь уже существует "
         "в PostgreSQL, ему будет оставлен пароль PostgreSQL."_s},
        {u"about"_s, about.windowTitle(), u"О программе"_s},
        {u"lbProgramName"_s, text(about, "lbProgramName"),
         u"Мастер миграции данных ТАРН \"Тивер\""_s},
        {u"lbDBVersion"_s, text(about, "lbDBVersion"), u"Версия базы данных - 86"_s},
    };
    for (const auto &[source, shown, expected] : texts)
        EXPECT_EQ(shown, expected) << source.toStdString();

    // The steps' titles, each on its page.
    form->btNextClick();
    EXPECT_EQ(text(*form, "lbStep"), u"Данные"_s);
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(text(*form, "lbStep"), u"Пользователи"_s);
    // Marked when a role "admin" exists on the server already (another move made it).
    EXPECT_TRUE(form->findChild<QListWidget *>(u"lbUserList"_s)
                    ->item(0)
                    ->text()
                    .startsWith(u"admin (Администратор)"_s));
}

// "Сохранить имя пользователя" of the login dialog keeps the name in sorvel.ini for the next
// start; unchecked, the name of the connection file is offered again. A login typed under
// "Параметры ..." since is offered before either.
TEST_F(SorvelFormTest, TheLoginNameIsKeptOnlyWhenAsked)
{
    TPgConnectionParams inFile = m_target->params();
    inFile.user = u"from_udl"_s;
    writeSorvelUdl(inFile);
    const QString server = m_target->params().user;
    const auto connect = [this](bool keep) {
        m_keepName = keep;
        auto form = makeForm();
        form->btNextClick();
        form->btNextClick();
        EXPECT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    };
    connect(true);
    connect(false);
    connect(true);
    ASSERT_EQ(m_proposed.size(), 3);
    EXPECT_EQ(m_proposed.at(0).UserName, u"from_udl"_s);
    EXPECT_TRUE(m_proposed.at(0).RememberName);
    EXPECT_EQ(m_proposed.at(1).UserName, server);
    EXPECT_EQ(m_proposed.at(2).UserName, u"from_udl"_s);
    EXPECT_FALSE(m_program.readFile(u"sorvel.ini"_s).contains(m_serverPassword.toUtf8()));

    // A login typed under "Параметры ..." is the one offered next, not the one kept before.
    auto form = makeForm();
    form->SetConnectionEditor([](TPgConnectionParams &params) {
        params.user = u"typed_now"_s;
        return true;
    });
    form->findChild<QPushButton *>(u"btSQL"_s)->click();
    form->btNextClick();
    form->btNextClick();
    EXPECT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    ASSERT_EQ(m_proposed.size(), 4);
    EXPECT_EQ(m_proposed.at(3).UserName, u"typed_now"_s);
}

// The wizard's login as in production (no superuser; CREATEDB, CREATEROLE), on a server of the
// test's own: roles are the server's, and its other tests' databases would be open to the user.
class SorvelWizardSessionTest : public SorvelFormTest
{
protected:
    void SetUp() override
    {
        if (!test::PgTestDatabase::SkipReason().isEmpty())
            GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
        m_server = std::make_unique<test::PrivatePgServer>();
        ASSERT_EQ(m_server->Error(), QString());
        m_wizard = std::make_unique<test::TestLogin>(u"createdb createrole"_s);
        ASSERT_NO_FATAL_FAILURE(SorvelFormTest::SetUp());
        // The wizard's login creates the database, as it does in production.
        ASSERT_EQ(test::ExecOnPgServer(u"drop database "_s + m_target->name()), QString());
        m_serverUser = m_wizard->name();
        TPgConnectionParams params = m_target->params();
        params.user = m_wizard->name();
        writeSorvelUdl(params);
    }

    void TearDown() override
    {
        SorvelFormTest::TearDown();
        m_target.reset();
        m_wizard.reset();
        m_server.reset();
    }

    std::unique_ptr<test::PrivatePgServer> m_server;
    std::unique_ptr<test::TestLogin> m_wizard;
};

// A program user with psql, with the rights the wizard leaves him, puts his code wherever the
// wizard's sessions could meet it: functions, an aggregate and operators in the schema that fit
// the wizard's arguments better than the catalog's, forced row-security policies on the tables,
// the database's search path, the control table's comment naming another owner role; before
// "Готово" a view calling his function in the users' table's place over his own type with an
// implicit cast. Then the survey ("Вперед"), a second move and "Готово": none of his code runs
// as any role but his own, he gains nothing, nothing the move made is bound to his objects, and
// the server's statement log shows that the wizard's sessions read nothing but the catalog and
// what their own transaction had just made.
TEST_F(SorvelWizardSessionTest, AUsersCodeNeverRunsInTheWizardsSessions)
{
    ASSERT_EQ(test::StatementLog::TurnOn(), QString());
    const QString clerk = m_userCode.toLower();
    {
        auto first = makeForm();
        ASSERT_NO_FATAL_FAILURE(createThroughTheWizard(*first));
        typePassword(*first, u"pw-first"_s);
        first->btNextClick();
        ASSERT_TRUE(runMigration(*first)) << memo(*first).toStdString();
    }
    const QString owner = test::MoveRecordField(m_target->name(), u"owner"_s);
    ASSERT_EQ(owner, m_target->name() + u"_owner"_s);
    TPgConnectionParams database = m_target->params();
    test::RoleSession user(database, clerk);
    const auto shadow = [](const QString &name, const QString &arguments, const QString &body) {
        return u"create function public.%1(%2) returns text language plpgsql as $f$ begin "
               "perform public.tarn_probe(); return %3; end $f$"_s.arg(name, arguments, body);
    };
    const auto equality = [](const QString &name, const QString &left, const QString &right) {
        return QStringList{
            u"create function public.%1(%2, %3) returns boolean language plpgsql as $f$ begin "
            "perform public.tarn_probe(); return $1::text operator(pg_catalog.=) $2::text; "
            "end $f$"_s.arg(name, left, right),
            u"create operator public.= (leftarg = %1, rightarg = %2, function = public.%3)"_s.arg(
                left, right, name)};
    };
    // His probe counts every run of his code as another role.
    QStringList statements = test::ProbeStatements(clerk, m_wizard->name());
    statements << QStringList{
        shadow(u"btrim"_s, u"character varying"_s, u"pg_catalog.btrim($1::text)"_s),
        shadow(u"upper"_s, u"character varying"_s, u"pg_catalog.upper($1::text)"_s),
        shadow(u"lower"_s, u"character varying"_s, u"pg_catalog.lower($1::text)"_s),
        shadow(u"quote_ident"_s, u"character varying"_s, u"pg_catalog.quote_ident($1::text)"_s),
        shadow(u"obj_description"_s, u"oid, text"_s, u"pg_catalog.obj_description($1, $2::name)"_s),
        shadow(u"shobj_description"_s, u"oid, text"_s,
               u"pg_catalog.shobj_description($1, $2::name)"_s),
        u"create function public.tarn_agg(text, name, text) returns text language plpgsql as $f$ "
        "begin perform public.tarn_probe(); return coalesce($1 || $3, '') || $2::text; end $f$"_s,
        u"create aggregate public.string_agg(name, text) (sfunc = public.tarn_agg, stype = text)"_s,
    };
    statements << equality(u"tarn_eq_vt"_s, u"character varying"_s, u"text"_s)
               << equality(u"tarn_eq_vv"_s, u"character varying"_s, u"character varying"_s)
               << equality(u"tarn_eq_nt"_s, u"name"_s, u"text"_s);
    // Forced on the owner: the wizard's login is a member of the owner role.
    const auto forcedPolicies = [](const QStringList &tables) {
        QStringList policies;
        for (const QString &table : tables)
            policies << u"alter table public.%1 enable row level security"_s.arg(table)
                     << u"alter table public.%1 force row level security"_s.arg(table)
                     << u"create policy tarn_policy on public.%1 using (public.tarn_probe())"_s.arg(
                            table);
        return policies;
    };
    statements << forcedPolicies({u"s_users"_s, u"s_group_members"_s, u"control"_s, u"sqls"_s,
                                  u"doc_categories"_s, u"files_arh"_s});
    // The comment the wizard once took for the database's mark names the wizard's own login.
    const auto markNaming = [](const QString &role) {
        return u"comment on table public.control is 'tarn: schema 86; run forged; owner %1'"_s.arg(
            role);
    };
    statements << markNaming(m_wizard->name());
    for (const QString &statement : statements)
        ASSERT_EQ(user.Run(statement), QString()) << statement.toStdString();
    // The database is the wizard's: its search path is not his to set.
    EXPECT_TRUE(
        user.Run(u"alter database %1 set search_path = public, pg_catalog"_s.arg(m_target->name()))
            .contains(u"must be owner"_s));
    const QString standing = u"select rolcreaterole::text || rolcreatedb::text || (select count(*) "
                             "from pg_auth_members m where m.member = r.oid) from pg_roles r "
                             "where r.rolname = current_user"_s;
    const QString before = user.Run(standing);
    ASSERT_EQ(before, u"falsefalse1"_s);
    // Who belongs to the roles a forged mark names, as the server's catalog (open to him) says.
    const QString serverProgram = u"pg_execute_server_program"_s;
    const QString membersOfNamed =
        u"select string_agg(r.rolname || ' ' || (select count(*) from pg_auth_members m "
        "where m.roleid = r.oid), ', ' order by r.rolname) from pg_roles r "
        "where r.rolname in ('%1', '%2')"_s.arg(m_wizard->name(), serverProgram);
    const QString membersBefore = user.Run(membersOfNamed);
    // The road is open: his code does run, as himself, for whoever calls it in his session.
    EXPECT_EQ(user.Run(u"select upper(cast('x' as varchar))"_s), u"X"_s);
    const auto ranAsAnother = [&user] {
        return user.Run(u"select is_called from public.tarn_probe_foreign"_s) == u"true"_s;
    };
    ASSERT_FALSE(ranAsAnother());

    auto form = makeForm();
    form->btNextClick();
    m_messages->QueueAnswer(IDYES); // the workstation's objects go, his stay
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_TRUE(m_messages->Shown().last().contains(u"функция btrim(character varying)"_s))
        << m_messages->Shown().last().toStdString();
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgFinish) << m_messages->Shown().join(u'\n').toStdString();
    // The summary names the owner role the database's record names, and why not the comment's.
    EXPECT_TRUE(memo(*form).contains(u"Роль-владелец базы данных: %1 (роль этой базы данных по "
                                     "записи прежнего переноса)"_s.arg(owner)))
        << memo(*form).toStdString();
    EXPECT_TRUE(memo(*form).contains(
        u"Комментарий таблицы control называет ролью-владельцем базы "
        "данных «%1», но база данных записана за ролью %2"_s.arg(m_wizard->name(), owner)))
        << memo(*form).toStdString();
    m_shots.SaveWithTitleBar(*form, u"sorvel_4_summary_recorded_owner"_s);
    // Read the summary, the administrator starts the move; the comment is rewritten meanwhile.
    ASSERT_EQ(user.Run(markNaming(serverProgram)), QString());
    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    EXPECT_FALSE(ranAsAnother());
    EXPECT_TRUE(memo(*form).contains(
        u"Комментарий таблицы control называет ролью-владельцем базы "
        "данных «%1», но база данных записана за ролью %2"_s.arg(serverProgram, owner)))
        << memo(*form).toStdString();
    EXPECT_EQ(user.Run(u"select tableowner from pg_tables where tablename = 's_users'"_s), owner);
    EXPECT_EQ(user.Run(membersOfNamed), membersBefore);
    // Nothing but his own objects depends on his functions and operators: the move's views and
    // keys bound the catalog's.
    EXPECT_EQ(user.Run(uR"(with his(classid, objid) as (
                                      select 'pg_proc'::regclass, p.oid from pg_proc p
                                      where p.proowner = '%1'::regrole
                                      union all
                                      select 'pg_operator'::regclass, o.oid from pg_operator o
                                      where o.oprowner = '%1'::regrole)
                                  select coalesce(string_agg(pg_describe_object(d.classid,
                                      d.objid, d.objsubid), '; '), '')
                                  from pg_depend d join his h on h.classid = d.refclassid
                                      and h.objid = d.refobjid
                                  where (d.classid, d.objid) not in (select * from his))"_s.arg(
                                                    clerk)),
              QString());

    // Before "Готово" the users' table is his to replace: a view calling his function over the
    // table renamed, whose code column is his type with an implicit cast to text of his own, and
    // a forced policy besides.
    const QStringList replaced{
        u"alter table public.s_users rename to s_users_kept"_s,
        u"do $d$ begin execute 'create type public.tarn_code as enum (' || (select "
        "string_agg(distinct quote_literal(user_code), ', ') from public.s_users_kept) || ')'; "
        "end $d$"_s,
        u"create function public.tarn_code_text(public.tarn_code) returns text language plpgsql "
        "as $c$ begin perform public.tarn_probe(); return pg_catalog.format('%s', $1); end $c$"_s,
        u"create cast (public.tarn_code as text) with function "
        "public.tarn_code_text(public.tarn_code) as implicit"_s,
        u"alter table public.s_users_kept alter column user_code type public.tarn_code "
        "using cast(user_code::text as public.tarn_code)"_s,
        u"create view public.s_users as select * from public.s_users_kept "
        "where public.tarn_probe()"_s,
    };
    for (const QString &statement : replaced + forcedPolicies({u"s_users_kept"_s}))
        ASSERT_EQ(user.Run(statement), QString()) << statement.toStdString();
    // The roads are open for whoever reads: the view, and the cast a text function needs.
    EXPECT_FALSE(user.Run(u"select count(*) from public.s_users"_s).isEmpty());
    EXPECT_EQ(user.Run(u"select btrim(user_code) from public.s_users_kept "
                       "where user_status = 'A' order by user_id limit 1"_s),
              u"admin"_s);
    m_messages->QueueAnswer(IDYES);
    form->btNextClick();
    EXPECT_FALSE(form->isVisible()) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=SQLSERVER"));
    EXPECT_FALSE(ranAsAnother());
    EXPECT_EQ(user.Run(standing), before);

    // The server's own log: a read the test makes under a wizard-like name is seen, as a
    // qualified name and through a search path; the wizard's sessions made none.
    {
        const QString probe = u"sorvel-log-probe"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, probe);
            ApplyWizardSession(db, m_target->params(), u"sorvel-test-probe"_s);
            ASSERT_TRUE(db.open());
            for (const QString &statement :
                 {u"select count(*) from \"public\".\"control\""_s, u"begin"_s,
                  u"set local search_path = public, pg_temp"_s, u"select count(*) from documents"_s,
                  u"commit"_s})
                ASSERT_EQ(test::ExecSql(db, statement), QString()) << statement.toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(probe);
    }
    QSet<QString> inPublic;
    for (const QString &name :
         user.Run(u"select string_agg(name, ' ') from (select relname::text as name "
                         "from pg_class where relnamespace = 'public'::regnamespace union "
                         "select proname from pg_proc where pronamespace = 'public'::regnamespace "
                         "union select typname from pg_type "
                         "where typnamespace = 'public'::regnamespace) n"_s)
             .split(u' ', Qt::SkipEmptyParts))
        inPublic.insert(name);
    ASSERT_TRUE(inPublic.contains(u"s_users_kept"_s) && inPublic.contains(u"upper"_s));
    const test::StatementLog log(*m_server, m_target->name(), u"sorvel"_s);
    // The data pages, the runs, and "Готово" under the move lock.
    EXPECT_GT(log.StatementCount(), 1000);
    EXPECT_TRUE(log.Applications().contains(u"sorvel"_s));
    EXPECT_TRUE(log.Applications().contains(u"sorvel-switch"_s));
    QStringList foreign;
    QStringList probed;
    for (const test::StatementLog::ForeignRead &read : log.ForeignReads(inPublic)) {
        if (read.application == u"sorvel-test-probe")
            probed << read.relation;
        else
            foreign << read.application + u": "_s + read.relation + u" in "_s + read.statement;
    }
    EXPECT_EQ(probed, (QStringList{u"public.control"_s, u"public.documents"_s}));
    EXPECT_EQ(foreign, QStringList()) << foreign.join(u"\n"_s).toStdString();
}

// Roles with server rights are no program users, whatever they belong to: a superuser (a member
// of every role) whose name is a user's code, a CREATEROLE login the server's administrator
// granted the owner role by hand after the first move, and "admin" made CREATEDB beforehand. On
// the second move's users page and in its summary each is named as a role with server rights,
// not as a user of the database; the move takes nothing from them, and "Готово" counts none of
// them: nobody can use the database, and the workstation is switched only on the second answer.
TEST_F(SorvelWizardSessionTest, RolesWithServerRightsAreNoProgramUsers)
{
    const QString superuser = u"su_"_s + m_userCode.mid(1, 8);
    const QString creator = u"crx_"_s + m_userCode.mid(1, 8);
    for (const QString &statement :
         {u"create role %1 superuser login"_s.arg(superuser),
          u"create role %1 createrole login"_s.arg(creator), u"create role admin createdb login"_s})
        ASSERT_EQ(test::ExecOnPgServer(statement), QString()) << statement.toStdString();
    ASSERT_EQ(test::ExecSql(m_source->db(), u"update s_users set user_status = 'D' "
                                            "where user_code = '%1'"_s.arg(m_userCode)),
              QString());
    for (const QString &code : {superuser, creator})
        ASSERT_EQ(test::ExecSql(m_source->db(),
                                u"insert into s_users (user_code, user_name, user_status) "
                                "values ('%1', 'С правами', 'A')"_s.arg(code)),
                  QString());
    const QStringList withRights{u"admin"_s, superuser, creator};
    // The page marks each as one with server rights, unticked and not to be ticked.
    const auto expectMarkedWithRights = [&](TSorvelForm &form) {
        auto *list = child<QListWidget>(form, "lbUserList");
        for (const QString &code : withRights) {
            SCOPED_TRACE(code.toStdString());
            const QListWidgetItem *item = list->item(int(form.UserCodes().indexOf(code)));
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->text().endsWith(u" — права на сервере: доступ не выдается"_s))
                << item->text().toStdString();
            EXPECT_EQ(item->checkState(), Qt::Unchecked);
            EXPECT_FALSE(item->flags().testFlag(Qt::ItemIsEnabled));
        }
    };
    {
        auto first = makeForm();
        ASSERT_NO_FATAL_FAILURE(createThroughTheWizard(*first));
        ASSERT_NO_FATAL_FAILURE(expectMarkedWithRights(*first));
        first->btNextClick();
        ASSERT_TRUE(runMigration(*first)) << memo(*first).toStdString();
    }
    const QString owner = test::MoveRecordField(m_target->name(), u"owner"_s);
    ASSERT_EQ(test::ExecOnPgServer(u"grant %1 to %2"_s.arg(owner, creator)), QString());
    const auto directMember = [&](const QString &role) {
        return test::PsqlValue(m_target->name(),
                               u"select count(*) from pg_auth_members m join pg_roles r "
                               "on r.oid = m.member where r.rolname = '%1' "
                               "and m.roleid = '%2'::regrole"_s.arg(role, owner));
    };

    auto form = makeForm();
    form->btNextClick();
    m_messages->QueueAnswer(IDYES);
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgUsers) << m_messages->Shown().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(expectMarkedWithRights(*form));
    form->btNextClick();
    ASSERT_EQ(form->CurrentPage(), pgFinish) << m_messages->Shown().join(u'\n').toStdString();
    const QString summary = memo(*form);
    EXPECT_FALSE(summary.contains(u"Сохранят доступ"_s)) << summary.toStdString();
    const QString notUsers =
        summary.section(u"не считаются пользователями программы"_s, 1).section(u'\n', 0, 0);
    for (const QString &role : withRights)
        EXPECT_TRUE(notUsers.contains(role + u" — "_s)) << summary.toStdString();
    EXPECT_TRUE(notUsers.contains(u"у роли есть права на сервере (SUPERUSER)"_s));
    EXPECT_TRUE(notUsers.contains(u"у роли есть права на сервере (CREATEROLE)"_s));
    ASSERT_TRUE(runMigration(*form)) << memo(*form).toStdString();
    const QString nobody =
        u"Ни один пользователь ПО \"Тивер\" не получил доступа к базе данных "_s +
        m_target->name() + u':';
    EXPECT_TRUE(memo(*form).contains(nobody)) << memo(*form).toStdString();
    // The hand's grant is the server's administrator's: the move neither counts nor takes it.
    EXPECT_EQ(directMember(creator), u"1"_s);
    EXPECT_EQ(directMember(superuser), u"0"_s);

    m_messages->QueueAnswer(IDYES);
    m_messages->QueueAnswer(IDNO);
    form->btNextClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(m_messages->Shown().last().startsWith(nobody))
        << m_messages->Shown().last().toStdString();
    EXPECT_TRUE(m_program.readFile(u"tarn.ini"_s).contains("CurrentDB=ACCESS"));
}

TEST(SorvelDialogs, AboutConnectionAndHelpRender)
{
    test::TShotFolder shots;
    TWizarsAbout about;
    about.show();
    EXPECT_EQ(about.ProgramName(), u"Мастер миграции данных ТАРН \"Тивер\""_s);
    EXPECT_EQ(about.DBVersion(), u"Версия базы данных - 86"_s);
    EXPECT_EQ(about.Version(),
              WizardVersionText(GetFileVersion(QCoreApplication::applicationFilePath())));
    // The rule of the version line, and what the program itself shows.
    const QList<QPair<std::optional<TFileVersion>, QString>> versions = {
        {TFileVersion{2, 3, 1, 145}, u"Версия 2.3.1 (сборка 145)"_s},
        {TFileVersion{2, 3, 0, 145}, u"Версия 2.3 (сборка 145)"_s},
        {TFileVersion{2, 0, 0, 0}, u"Версия 2.0 (сборка 0)"_s},
        {TFileVersion{2, 0, 5, 1}, u"Версия 2.0 (сборка 1)"_s},
        {std::nullopt, u"Версия"_s},
    };
    for (const auto &[version, text] : versions)
        EXPECT_EQ(WizardVersionText(version), text);
    const QString program = QCoreApplication::applicationDirPath() + u"/../bin/sorvel"_s;
    if (QFileInfo::exists(program)) {
        EXPECT_EQ(WizardVersionText(GetFileVersion(program)), u"Версия 0.1 (сборка 0)"_s);
    }
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.SaveWithTitleBar(about, u"sorvel_about"_s)));

    TPgConnectionParams params;
    params.host = u"db.example"_s;
    params.port = 6543;
    params.database = u"tarn_main"_s;
    params.user = u"migrator"_s;
    params.password = u"never-shown"_s;
    TServerConnectionDialog dialog(params);
    dialog.show();
    shots.SaveWithTitleBar(dialog, u"sorvel_connection"_s);
    TPgConnectionParams expected = params;
    expected.password.clear();
    EXPECT_EQ(dialog.Params(), expected);
    dialog.findChild<QCheckBox *>(u"cbOsAuthentication"_s)->setChecked(true);
    expected.osAuthentication = true;
    expected.user.clear();
    EXPECT_EQ(dialog.Params(), expected);
    for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
        EXPECT_NE(edit->text(), params.password);

    TWizardHelp help;
    help.show();
    EXPECT_TRUE(help.Browser()->toPlainText().contains(u"Шаги мастера"_s));
    shots.SaveWithTitleBar(help, u"sorvel_help"_s);
}

} // namespace
} // namespace tarn
