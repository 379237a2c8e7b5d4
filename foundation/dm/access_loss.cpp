#include "access_loss.h"

#include "data_module.h"
#include "sql_dialect.h"
#include "transaction.h"

#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The server's refusal of the login: a login the deletion ended refuses every new connection
// of the program (a worker's, the background mode's), and the server gives that refusal no code
// the driver passes on.
static bool alLoginRefused(const EDatabaseError &error)
{
    return error.Message().contains(u"is not permitted to log in"_s) ||
           error.Message().contains(u"не разрешено входить"_s);
}

// The server's "permission denied" (SQLSTATE insufficient_privilege). SQLite's codes are small
// numbers and never this one.
static bool alRightRefused(const EDatabaseError &error)
{
    return error.NativeCode() == u"42501"_s;
}

bool IsAccessRefusal(const std::exception &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    return database && (alRightRefused(*database) || alLoginRefused(*database));
}

// Whether the login is no longer a member of the role that owns the program's tables: what a
// deletion of its user does. Asked of the catalog, which every login may read. Nothing when it
// cannot be told (inside a transaction, on the file database, a connection lost).
static std::optional<bool> alRemovedFromUsers() noexcept
{
    try {
        if (CurrentDBKind() != TDBKind::PostgreSQL || !DU() || GetTarnTransaction().Depth() > 0)
            return std::nullopt;
        const QVariant member =
            GetSQLValue(u"select count(*) from pg_catalog.pg_class c where c.relname = 's_users' "
                        "and c.relkind = 'r' and pg_catalog.pg_has_role(current_user, c.relowner, "
                        "'USAGE')"_s);
        return member.toInt() == 0;
    } catch (const std::exception &e) {
        WriteLog(u"Каталог сервера не ответил, является ли пользователь пользователем базы "
                 "данных: "_s +
                 QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

static QString alUserName()
{
    const TTARNParamStore *settings = SettingsStore();
    return settings ? settings->GetStr(u"UserName"_s) : QString();
}

bool IsAccessLost(const std::exception &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    if (!database)
        return false;
    if (alLoginRefused(*database))
        return true;
    if (!alRightRefused(*database))
        return false;
    // Every user of the database may do whatever the program does, through the owner role: a
    // refusal means the access was taken only when the login is no member of it any more.
    const std::optional<bool> removed = alRemovedFromUsers();
    return removed && *removed;
}

QString AccessLostText()
{
    const QString user = alUserName();
    const std::optional<bool> removed = alRemovedFromUsers();
    const QString cause =
        removed && *removed
            ? u"Доступ к базе данных закрыт: пользователь «%1» удален из пользователей этой базы "
              "данных."_s.arg(user)
            : u"Доступ к базе данных закрыт: сервер отказывает пользователю «%1» в доступе к "
              "таблицам программы."_s.arg(user);
    return cause + u"\rДействие не выполнено. Введенные данные остались в окнах программы, но "
                   "сохранить их в базе данных нельзя. Обратитесь к администратору."_s;
}

QString AccessLostStatusText()
{
    return u"Доступ к базе данных закрыт"_s;
}

QString AccessRefusalText(const Exception &error)
{
    return u"Сервер базы данных отказал пользователю «%1» в доступе. Действие не выполнено, "
           "обратитесь к администратору базы данных.\r%2"_s.arg(alUserName(), error.Message());
}

} // namespace tarn
