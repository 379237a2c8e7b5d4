#include "journal_fixture.h"

#include <shell/exception_handler.h>

#include <documents/lookups/db_facts.h>
#include <foundation/db/db_connection.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using TScopeGuard = QScopeGuard<std::function<void()>>;

// An object whose handler of one event type fails as a case asks.
class TFailingReceiver final : public QObject
{
public:
    explicit TFailingReceiver(std::function<void()> fail)
        : m_fail(std::move(fail))
    {}

    static QEvent::Type FailType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == FailType())
            m_fail();
        return QObject::event(event);
    }

private:
    std::function<void()> m_fail;
};

class UnhandledErrors : public test::JournalOnBothDatabases
{
protected:
    void TearDown() override
    {
        RefreshAfterActionHook() = nullptr;
        JournalOnBothDatabases::TearDown();
    }

    // The thread's data module on a session of its own logged in as role, a login role of the
    // test's the statements make (the test's own login runs them); the test's session again, and
    // the role dropped, when the returned guard goes. Empty when it could not be had.
    std::optional<TScopeGuard> sessionAs(const QString &role, const QStringList &statements)
    {
        for (const QString &statement : statements) {
            const QString error = test::ExecSql(m_db->db(), statement);
            EXPECT_EQ(error, QString()) << statement.toStdString();
            if (!error.isEmpty())
                return std::nullopt;
        }
        const QString connection = u"session-as-"_s + role;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db->connectionName(), connection);
            db.setUserName(role);
            if (!db.open()) {
                ADD_FAILURE() << db.lastError().text().toStdString();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(connection);
                return std::nullopt;
            }
        }
        FreeThreadDU();
        InitThreadDU(connection);
        SettingsStore()->SetStr(u"UserName"_s, u"PETROV"_s);
        return TScopeGuard([this, role, connection] {
            FreeThreadDU();
            QSqlDatabase::database(connection, false).close();
            QSqlDatabase::removeDatabase(connection);
            InitThreadDU(m_db->connectionName());
            test::ExecSql(m_db->db(), u"drop role "_s + role);
        });
    }

    // The version block these tests' program file and a fresh database give.
    static QString versionBlock()
    {
        return u"=============================\rВерсия программы 7.12 (сборка 345)\r"
               "Версия базы данных 86\r"_s +
               GetDBKindCaption();
    }
};

TEST_P(UnhandledErrors, AreShownLoggedAndJournaledThenTheWindowRefreshes)
{
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        QString box; // empty: nothing is shown
        unsigned icon;
        QString kind;
    };
    const QString internal = u"Внутренняя ошибка приложения:\r=============================\r"_s;
    const Case cases[] = {
        {"information", [] { throw EInfoException(u"Документ уже отправлен"_s); },
         u"Документ уже отправлен\r"_s + versionBlock(), MB_ICONINFORMATION, u"W"_s},
        {"invalid date", [] { throw EConvertError(u"'31.02.2024' is not a valid date"_s); },
         internal + u"Дата указана неверно\r\"31.02.2024\" is not a valid date\rEConvertError\r"_s +
             versionBlock(),
         MB_ICONWARNING, u"E"_s},
        // A user's mistake: the warning it is, its message alone.
        {"refusal", [] { throw EFileError(u"Не удалось создать папку «/srv/in»"_s); },
         u"Не удалось создать папку «/srv/in»"_s, MB_ICONWARNING, u"W"_s},
        {"settings refusal",
         [] { throw ERefusal(u"Не найден способ отправки «Почта» (параметр ExchangeMethod)"_s); },
         u"Не найден способ отправки «Почта» (параметр ExchangeMethod)"_s, MB_ICONWARNING, u"W"_s},
        {"plain", [] { throw Exception(u"Сбой записи"_s); },
         internal + u"Сбой записи\r"_s + versionBlock(), MB_ICONWARNING, u"E"_s},
        {"foreign", [] { throw std::runtime_error("bad things"); },
         internal + u"bad things\r"_s + versionBlock(), MB_ICONWARNING, u"E"_s},
        {"abort", [] { throw EAbort(); }, QString(), 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"delete from system_messages"_s);
        const test::ScopedScriptedMessages messages;
        QList<std::pair<bool, bool>> refreshes;
        RefreshAfterActionHook() = [&refreshes](bool success, bool reload) {
            refreshes.append({success, reload});
            throw Exception(u"Список документов не открыт"_s);
        };

        TFailingReceiver receiver(c.fail);
        QEvent event(TFailingReceiver::FailType());
        EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));

        if (c.box.isEmpty()) {
            EXPECT_TRUE(messages->Shown().isEmpty());
            EXPECT_EQ(value(u"select count(*) from system_messages"_s).toInt(), 0);
            EXPECT_TRUE(refreshes.isEmpty());
            continue;
        }
        EXPECT_EQ(messages->Shown(), QStringList{c.box});
        EXPECT_EQ(messages->ShownFlags(), QList<unsigned>{c.icon});
        EXPECT_EQ(value(u"select sm_type || user_id || computer_name || description "
                        "from system_messages"_s)
                      .toString(),
                  c.kind + u"2PC-7"_s + QString(c.box).replace(u'\r', u":&"_s));
        EXPECT_TRUE(logText().contains(c.box.section(u'\r', 0, 0))) << logText().toStdString();
        EXPECT_EQ(refreshes, (QList<std::pair<bool, bool>>{{true, true}}));
    }
}

// A connection the server dropped in the middle of an action is said in words, without the
// driver's text, the version block or a journal row (the journal is in the database), and the
// next action runs on the connection opened again. A run that says what it did not do is shown
// in its own words.
TEST_P(UnhandledErrors, ALostConnectionIsSaidInWordsAndTheNextActionConnectsAgain)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    exec(u"delete from system_messages"_s);
    const test::ScopedScriptedMessages messages;
    int refreshes = 0;
    RefreshAfterActionHook() = [&refreshes](bool, bool) { ++refreshes; };

    TFailingReceiver action([] {
        TTransactionScope transaction;
        ExecSQL(u"update system_messages set description = description where 1 = 0"_s);
        if (const QString error = test::EndServerSession(DU()->Connection()); !error.isEmpty())
            throw Exception(error);
        ExecSQL(u"update system_messages set description = description where 1 = 0"_s);
        transaction.Commit();
    });
    QEvent event(TFailingReceiver::FailType());
    EXPECT_FALSE(QCoreApplication::sendEvent(&action, &event));
    EXPECT_EQ(messages->Shown(), QStringList{ConnectionLostText(u"Действие не выполнено."_s)});
    EXPECT_EQ(messages->ShownFlags(), QList<unsigned>{MB_ICONWARNING});
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(GetSQLValue(u"select count(*) from system_messages"_s).toInt(), 0);

    const QString notSent = ConnectionLostText(u"Документы не отправлены и ожидают отправки."_s);
    TFailingReceiver send([&notSent] {
        EDatabaseError error(notSent);
        error.SetConnectionLost(true);
        throw error;
    });
    EXPECT_FALSE(QCoreApplication::sendEvent(&send, &event));
    EXPECT_EQ(messages->Shown().constLast(), notSent);
    EXPECT_EQ(GetSQLValue(u"select count(*) from system_messages"_s).toInt(), 0);
}

// A program whose login can no longer read the database (its user deleted): an action's failure
// is said in the words of a closed access with the question whether to close the program, and
// any other failure's box still shows, without what it cannot read.
TEST_P(UnhandledErrors, AProgramWhoseAccessWasTakenSaysSoAndItsBoxesReadNothing)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no logins";
    const QString role = u"tarn_gone_"_s + QString::number(QCoreApplication::applicationPid());
    const std::optional<TScopeGuard> session = sessionAs(role, {u"create role "_s + role + u" login"_s});
    ASSERT_TRUE(session);
    const test::ScopedScriptedMessages messages;
    // "Да" would leave the program's event loop, the test's own included: the clerk stays.
    TFailingReceiver read([] { GetSQLValue(u"select count(*) from documents"_s); });
    QEvent event(TFailingReceiver::FailType());
    messages->QueueAnswer(IDNO);
    EXPECT_FALSE(QCoreApplication::sendEvent(&read, &event));
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_EQ(messages->Shown().first(),
              u"Доступ к базе данных закрыт: пользователь «PETROV» удален из пользователей этой "
              "базы данных.\rДействие не выполнено. Введенные данные остались в окнах "
              "программы, но сохранить их в базе данных нельзя. Обратитесь к администратору.\r"
              "Закрыть программу?"_s);

    TFailingReceiver plain([] { throw Exception(u"Сбой записи"_s); });
    EXPECT_FALSE(QCoreApplication::sendEvent(&plain, &event));
    EXPECT_EQ(messages->Shown().last(),
              u"Внутренняя ошибка приложения:\r=============================\rСбой записи\r"
              "=============================\rВерсия программы 7.12 (сборка 345)\r\r"_s +
                  GetDBKindCaption());
}

// A program whose user stands, refused one table, one sequence or one function (a right the
// administrator revoked by hand from the role that owns them, of which the login is a member):
// the clerk reads the server's refusal, which names what was refused, as a warning journaled like
// any other, never the words of a closed access or the question whether to close the program.
TEST_P(UnhandledErrors, ARightRevokedOnOneObjectIsSaidAsThatRefusal)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no rights";
    // The test's login owns the program's tables; the clerk's role is a member of it, as a user
    // of a moved database is of its owner role.
    const QString owner = value(u"select current_user"_s).toString();
    const QString role = u"tarn_clerk_"_s + QString::number(QCoreApplication::applicationPid());
    const QString sequence =
        value(u"select pg_get_serial_sequence('documents', 'doc_id')"_s).toString();
    ASSERT_FALSE(sequence.isEmpty());
    const std::optional<TScopeGuard> session = sessionAs(
        role, {u"create role %1 login"_s.arg(role), u"grant %1 to %2"_s.arg(owner, role),
               u"create function tarn_refused_probe() returns integer language sql as "
               "'select 1'"_s,
               u"revoke execute on function tarn_refused_probe() from public"_s});
    ASSERT_TRUE(session);
    exec(u"delete from system_messages"_s);

    struct TCase
    {
        const char *What;
        QString Revoke;
        QString Grant;
        QString Statement;
        QString Named;
    };
    const TCase cases[] = {
        {"a table", u"revoke select on table documents from {owner}"_s,
         u"grant select on table documents to {owner}"_s, u"select count(*) from documents"_s,
         u"documents"_s},
        {"a sequence", u"revoke usage, update on sequence {sequence} from {owner}"_s,
         u"grant usage, update on sequence {sequence} to {owner}"_s,
         u"select nextval('{sequence}')"_s, sequence.section(u'.', -1)},
        {"a function", u"revoke execute on function tarn_refused_probe() from {owner}"_s,
         u"grant execute on function tarn_refused_probe() to {owner}"_s,
         u"select tarn_refused_probe()"_s, u"tarn_refused_probe"_s},
    };
    const auto filled = [&owner, &sequence](QString text) {
        return text.replace(u"{owner}"_s, owner).replace(u"{sequence}"_s, sequence);
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const test::ScopedScriptedMessages messages;
        ASSERT_EQ(test::ExecSql(m_db->db(), filled(c.Revoke)), QString());
        const QString statement = filled(c.Statement);
        TFailingReceiver action([&statement] { GetSQLValue(statement); });
        QEvent event(TFailingReceiver::FailType());
        EXPECT_FALSE(QCoreApplication::sendEvent(&action, &event));
        ASSERT_EQ(test::ExecSql(m_db->db(), filled(c.Grant)), QString());

        ASSERT_EQ(messages->Shown().size(), 1);
        const QString said = messages->Shown().first();
        EXPECT_TRUE(said.startsWith(u"Сервер базы данных отказал пользователю «PETROV» в доступе. "
                                    "Действие не выполнено, обратитесь к администратору базы "
                                    "данных.\r"_s))
            << said.toStdString();
        EXPECT_TRUE(said.contains(c.Named)) << said.toStdString();
        EXPECT_FALSE(said.contains(u"Закрыть программу?"_s)) << said.toStdString();
        EXPECT_FALSE(said.contains(u"Доступ к базе данных закрыт"_s)) << said.toStdString();
        EXPECT_EQ(messages->ShownFlags(), QList<unsigned>{MB_ICONWARNING});
        EXPECT_EQ(
            value(u"select count(*) from system_messages where sm_type = 'W' "
                  "and description like :named"_s,
                  {{u"named"_s, QVariant(u"%Сервер базы данных отказал%"_s + c.Named + u"%"_s)}})
                .toInt(),
            1);
        // The same statement goes through once the right is back.
        EXPECT_NO_THROW(GetSQLValue(statement));
    }
}

INSTANTIATE_TEST_SUITE_P(Both, UnhandledErrors,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

TEST(ExceptionTexts, ExplainKnownPatternsAndOmitTheDatabaseWithoutAConnection)
{
    EXPECT_EQ(DecorateExceptionMessage(Exception(u"HTTP/1.1 Not Found (404) for 'x'"_s)),
              u"Некорректно задан url-адрес для соединения\rHTTP/1.1 Not Found (404) for \"x\"\r"
              "Exception"_s);
    EXPECT_EQ(DecorateExceptionMessage(EInfoException(u"VeltorError (555)"_s)),
              u"Задан пустой url-адрес для соединения\rVeltorError (555)\rEInfoException"_s);
    EXPECT_EQ(AppendVersionInfo(u"Текст"_s),
              u"Текст\r=============================\rВерсия программы 7.12 (сборка 345)\r\r"_s);
    EXPECT_TRUE(ErrorNeedsVersionInfo(Exception(u"x"_s)));
    EXPECT_FALSE(ErrorNeedsVersionInfo(EFileError(u"x"_s)));
}

} // namespace tarn
