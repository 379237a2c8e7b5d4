#include "user_store.h"

#include <foundation/connection/owner_record.h>
#include <foundation/connection/password.h>
#include <foundation/data/db_kind.h>
#include <foundation/data/qvt_query.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/db/statement.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>
#include <schema/schema.h>


namespace tarn {

using namespace Qt::Literals::StringLiterals;

std::optional<TUserRow> ReadUser(int userId)
{
    TQuerySlot slot;
    const TQVTQuery &row =
        slot.Open(u"select user_id, user_code, user_name from s_users where user_id = :user_id"_s,
                  {{u"user_id"_s, userId}});
    if (IsEmptyDS(row))
        return std::nullopt;
    return TUserRow{row.GetInt(u"user_id"_s), row.GetStr(u"user_code"_s),
                    row.GetStr(u"user_name"_s)};
}

TMemberLists UserGroupLists(int userId)
{
    const TIdTexts groups = ReadIdTexts(
        u"select g.group_id, g.group_name from s_groups g order by g.group_name"_s, {},
        u"group_id"_s, [](const TQVTQuery &row) { return row.GetStr(u"group_name"_s); });
    return SplitMembers(groups, ReadMembershipIds(TMembershipOwner::User, userId));
}

bool UserCodeTaken(const QString &code, int exceptUserId)
{
    // Codes are logins, which the login matches without regard to case.
    TQuerySlot slot;
    return !IsEmptyDS(
        slot.Open(u"select user_id from s_users where upper(user_code) = "
                  u"upper(:user_code) and user_id <> :user_id and user_status = 'A'"_s,
                  {{u"user_code"_s, code}, {u"user_id"_s, exceptUserId}}));
}

static QString usQuotedIdentifier(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

// On the server, why the deleted user of code cannot work again: his role (the code trimmed, in
// lower case, as the login names it) may not log in or reaches none of the database's tables.
// Only the server's administrator gives either back, and the words say how: a role a move
// recorded as the database's user gets back what the move gave it, the owner role's membership.
// Empty when nothing stands in the way, and when the server has no such role (it is made there,
// as for any new user).
static QString usReturnRefusal(const QString &code, const QString &name)
{
    if (CurrentDBKind() != TDBKind::PostgreSQL)
        return {};
    TQuerySlot slot;
    const TQVTQuery &row =
        slot.Open(u"select r.oid as role_oid, r.rolname, r.rolcanlogin as can_login, "
                  "has_table_privilege(r.oid, c.oid, 'SELECT') as reaches_tables, "
                  "pg_get_userbyid(c.relowner) as owner_role, "
                  "shobj_description(c.relowner, 'pg_authid') as owner_comment "
                  "from pg_roles r cross join pg_class c where r.rolname = lower(:code) "
                  "and c.oid = to_regclass(quote_ident(current_schema()) || '.s_users')"_s,
                  {{u"code"_s, code.trimmed()}});
    if (IsEmptyDS(row))
        return {};
    const QString role = row.GetStr(u"rolname"_s);
    const bool canLogin = row.GetValue(u"can_login"_s).toBool();
    const bool reachesTables = row.GetValue(u"reaches_tables"_s).toBool();
    if (canLogin && reachesTables)
        return {};
    QStringList lost;
    QStringList mends;
    if (!reachesTables) {
        lost << u"доступа к этой базе данных"_s;
        const QString owner = row.GetStr(u"owner_role"_s);
        mends << (OwnerCommentRecordsUser(row.GetStr(u"owner_comment"_s),
                                          row.GetValue(u"role_oid"_s).toUInt(), role)
                      ? u"GRANT %1 TO %2;"_s.arg(usQuotedIdentifier(owner),
                                                 usQuotedIdentifier(role))
                      : u"(права на таблицы этой базы данных, как у других ее пользователей)"_s);
    }
    if (!canLogin) {
        lost << u"права входа на сервер"_s;
        mends << u"ALTER ROLE %1 LOGIN;"_s.arg(usQuotedIdentifier(role));
    }
    return u"Пользователь «%1» с кодом «%2» был удален, и его роль «%3» на сервере базы данных "
           "лишена %4. Программа роли на сервере не меняет: вернуть это может только "
           "администратор сервера, например так:\r%5\rЗатем добавьте пользователя снова: "
           "вернется прежний пользователь с этим кодом."_s.arg(
               name.trimmed(), code.trimmed(), role, lost.join(u" и "_s), mends.join(u"\r"_s));
}

std::optional<TDeletedUserReturn> DeletedUserWithCode(const QString &code)
{
    TDeletedUserReturn user;
    {
        TQuerySlot slot;
        const TQVTQuery &row =
            slot.Open(u"select user_id, user_code, user_name from s_users where "
                      "upper(trim(user_code)) = upper(trim(:code)) and trim(user_status) = 'D' "
                      "and not exists (select 1 from s_users a where upper(trim(a.user_code)) = "
                      "upper(trim(:code)) and trim(a.user_status) <> 'D') "
                      "order by user_id desc limit 1"_s,
                      {{u"code"_s, code}});
        if (IsEmptyDS(row))
            return std::nullopt;
        user.UserId = row.GetInt(u"user_id"_s);
        user.Code = row.GetStr(u"user_code"_s);
        user.Name = row.GetStr(u"user_name"_s);
    }
    user.Refusal = usReturnRefusal(user.Code, user.Name);
    return user;
}

// The deleted user's row comes back for the new user of his code, as a new row would be made:
// active, without a password until one is set. The lock rows his programs left stay out of
// nobody's way only while he is deleted: they go in the same transaction. The row is written
// only while it is still a deleted user's: another administrator may have brought him back.
static int usReturnDeletedUser(const TDeletedUserReturn &user, const TUserChanges &changes)
{
    const QVariantMap id{{u"user_id"_s, user.UserId}};
    const int returned = ExecSQLFmt(
        u"update s_users set user_code = :user_code, user_name = :user_name, user_status = 'A', "
        "user_password = null where user_id = :user_id and trim(user_status) = 'D'"_s,
        {{u"user_code"_s, changes.Code},
         {u"user_name"_s, changes.Name},
         {u"user_id"_s, user.UserId}});
    if (returned == 0)
        throw EInfoException(u"Пользователь с указанным кодом\rуже заведен в системе"_s);
    const int locks =
        GetSQLValueFmt(u"select count(*) from locks where user_id = :user_id"_s, id).toInt();
    ExecSQLFmt(u"delete from locks where user_id = :user_id"_s, id);
    WriteLog(
        u"Пользователь «%1» (код «%2») возвращен в список пользователей; снято оставшихся "
        "блокировок его программ: %3"_s.arg(changes.Name, changes.Code, QString::number(locks)));
    return user.UserId;
}

static int usInsertUser(const TUserChanges &changes)
{
    // The id of this very row: another administrator may add a user at the same moment.
    TQuerySlot inserted;
    inserted.Open(u"insert into s_users (user_code, user_name, user_status) "
                  u"values (:user_code, :user_name, 'A') returning user_id"_s,
                  {{u"user_code"_s, changes.Code}, {u"user_name"_s, changes.Name}});
    return inserted->GetInt(u"user_id"_s);
}

int SaveUser(const TUserChanges &changes)
{
    // The slow hash is made before the transaction, so the file database is not held locked
    // meanwhile. So is the deleted user's look-up: the transaction's first statement writes, or
    // two administrators saving at once on the file database would both hold it for reading and
    // neither could write.
    const QString hash = changes.Password == TPasswordChange::Set
                             ? HashUserPassword(changes.NewPassword)
                             : QString();
    const std::optional<TDeletedUserReturn> deleted =
        changes.UserId < 0 ? DeletedUserWithCode(changes.Code) : std::nullopt;
    if (deleted && !deleted->Refusal.isEmpty())
        throw EInfoException(deleted->Refusal);
    TTransactionScope transaction;
    int userId = changes.UserId;
    if (userId < 0) {
        userId = deleted ? usReturnDeletedUser(*deleted, changes) : usInsertUser(changes);
    } else {
        ExecSQLFmt(u"update s_users set user_code = :user_code, user_name = :user_name "
                   u"where user_id = :user_id"_s,
                   {{u"user_code"_s, changes.Code},
                    {u"user_name"_s, changes.Name},
                    {u"user_id"_s, userId}});
    }
    if (changes.Password == TPasswordChange::Set)
        ExecSQLFmt(u"update s_users set user_password = :user_password where user_id = :user_id"_s,
                   {{u"user_password"_s, hash}, {u"user_id"_s, userId}});
    else if (changes.Password == TPasswordChange::Clear)
        ExecSQLFmt(u"update s_users set user_password = null where user_id = :user_id"_s,
                   {{u"user_id"_s, userId}});
    ReplaceMemberships(TMembershipOwner::User, userId, changes.GroupIds);
    transaction.Commit();
    return userId;
}

// The server role that logs the user of code in, as the login names it: the code trimmed, in
// lower case; empty when the server has no such role. One whose login was ended before may still
// hold the database.
static QString usLoginRole(const QString &code)
{
    TQuerySlot slot;
    const TQVTQuery &row =
        slot.Open(u"select rolname from pg_roles where rolname = lower(:code)"_s,
                  {{u"code"_s, code.trimmed()}});
    return IsEmptyDS(row) ? QString() : row.GetStr(u"rolname"_s);
}

// The migration wizard's routine that ends a deleted user's access, named with the current
// schema; empty when the database has none (it was not filled by the wizard).
static QString usEndLoginFunction()
{
    const QString function = QString::fromLatin1(kEndUserLoginFunction);
    TQuerySlot slot;
    const TQVTQuery &row =
        slot.Open(u"select current_schema() as name, "
                  "to_regprocedure(quote_ident(current_schema()) || '.' || :f || '(text)') "
                  "is not null as present"_s,
                  {{u"f"_s, function}});
    if (IsEmptyDS(row) || !row.GetValue(u"present"_s).toBool())
        return {};
    return usQuotedIdentifier(row.GetStr(u"name"_s)) + u'.' + function;
}

// Ends the access of role: through the wizard's routine where the database has it (the users'
// own roles may not change roles), else its login by the administrator's own right. Throws
// EDatabaseError with the server's reason.
static TRoleAccessOutcome usEndAccess(const QString &role, const QString &endLoginFunction)
{
    TRoleAccessOutcome outcome{role, false, false, {}};
    if (endLoginFunction.isEmpty()) {
        ExecSQL(u"alter role "_s + usQuotedIdentifier(role) + u" nologin"_s);
        outcome.LoginEnded = true;
        return outcome;
    }
    TQuerySlot slot;
    const TQVTQuery &row =
        slot.Open(u"select * from "_s + endLoginFunction + u"(:role)"_s, {{u"role"_s, role}});
    if (row.FindField(u"access_ended"_s)) {
        outcome.AccessEnded = row.GetValue(u"access_ended"_s).toBool();
        outcome.LoginEnded = row.GetValue(u"login_ended"_s).toBool();
        outcome.Reason = row.GetStr(u"reason"_s);
        return outcome;
    }
    // A database moved by an earlier wizard: its routine ends the login alone and answers the
    // refusal, or nothing when done.
    outcome.Reason = row.GetStr(QString::fromLatin1(kEndUserLoginFunction));
    outcome.LoginEnded = outcome.Reason.isEmpty();
    return outcome;
}

// Removes the deleted user's locks that guard his runs, inside the deletion's transaction; on
// the server a send of his holds its claims' rows until its commit, and the removal waits for it.
static void usRemoveRunLocks(int userId, TUserDeletion &deletion)
{
    const QVariantMap user{{u"user_id"_s, userId}};
    {
        TQuerySlot slot;
        TQVTQuery &held = slot.Open(u"select lock_type, count(*) as held from locks "
                                    "where user_id = :user_id and lock_type in "
                                    "('RECEIVE_SEND', 'ONLINE', 'DOC_SEND') group by lock_type"_s,
                                    user);
        for (held.First(); !held.Eof(); held.Next()) {
            const QString kind = held.GetStr(u"lock_type"_s).trimmed();
            const int count = held.GetInt(u"held"_s);
            if (kind == u"RECEIVE_SEND"_s)
                deletion.ExchangeLockRemoved = true;
            else if (kind == u"ONLINE"_s)
                deletion.BackgroundLockRemoved = true;
            else
                deletion.ClaimsRemoved = count;
        }
    }
    try {
        ExecSQLFmt(u"delete from locks where user_id = :user_id and lock_type in "
                   "('RECEIVE_SEND', 'ONLINE', 'DOC_SEND')"_s,
                   user);
    } catch (const EDatabaseError &e) {
        // His run is inside its transaction, which holds the rows: waited for within the bound
        // on row waits, and said as what it is.
        if (!IsRowWaitEnded(e))
            throw;
        EDatabaseError busy(u"Пользователь не удален: его программа сейчас отправляет или "
                            "получает документы, и эта работа держит свои блокировки дольше "
                            "%1 с. Повторите удаление, когда она закончится."_s.arg(
                                TServerWaitBound::RowWaitSeconds()));
        busy.SetNativeCode(e.NativeCode());
        busy.SetDetail(e.Detail());
        throw busy;
    }
    if (const QString removed = deletion.LocksRemovedText(); !removed.isEmpty())
        WriteLog(removed);
}

TUserDeletion MarkUserDeleted(int userId)
{
    TUserDeletion deletion;
    TTransactionScope transaction;
    ExecSQLFmt(u"update s_users set user_status = 'D' where user_id = :user_id"_s,
               {{u"user_id"_s, userId}});
    usRemoveRunLocks(userId, deletion);
    if (CurrentDBKind() == TDBKind::PostgreSQL) {
        const std::optional<TUserRow> user = ReadUser(userId);
        const QString role = usLoginRole(user ? user->Code : QString());
        if (!role.isEmpty()) {
            // The server keeps his open sessions, but they lose the database's rights with the
            // membership; the program's own checks stop his next action. The routine sees the
            // status written above: it is the same transaction.
            TSavepointScope savepoint;
            try {
                TRoleAccessOutcome outcome = usEndAccess(role, usEndLoginFunction());
                savepoint.Release();
                deletion.Roles << outcome;
            } catch (const EDatabaseError &e) {
                if (e.ConnectionLost())
                    throw;
                // The server's reason; the statement stays in the log.
                deletion.Roles << TRoleAccessOutcome{role, false, false,
                                                     e.Message().section(u'\n', 0, 0)};
            }
            if (!deletion.Roles.last().Reason.isEmpty())
                WriteLog(u"Роль %1 удаленного пользователя: %2"_s.arg(
                    role, deletion.Roles.last().Reason));
        }
    }
    transaction.Commit();
    return deletion;
}

QString TUserDeletion::LeftUndoneText() const
{
    QStringList lines;
    for (const TRoleAccessOutcome &role : Roles) {
        if (role.Reason.isEmpty())
            continue;
        lines << (role.AccessEnded
                      ? u"Роль «%1» лишена доступа к этой базе данных, но право входа на сервер у "
                        "нее осталось: %2."_s
                      : u"Роль «%1» сохранила доступ к базе данных и право входа на сервер: %2."_s)
                     .arg(role.Role, role.Reason);
    }
    return lines.join(u'\r');
}

QString TUserDeletion::LocksRemovedText() const
{
    QStringList removed;
    if (ExchangeLockRemoved)
        removed << u"блокировка отправки и получения документов"_s;
    if (BackgroundLockRemoved)
        removed << u"блокировка фонового режима обмена"_s;
    if (ClaimsRemoved > 0)
        removed << u"блокировки отправки документов (%1)"_s.arg(ClaimsRemoved);
    if (removed.isEmpty())
        return {};
    return u"Сняты блокировки программы удаленного пользователя: %1. Другие рабочие места "
           "отправляют и получают документы без них."_s.arg(removed.join(u", "_s));
}

bool HasEmptyPassword(int userId)
{
    // The hash stays in this slot only, which is emptied when it is given back.
    TQuerySlot slot;
    const TQVTQuery &row = slot.Open(
        u"select user_password from s_users where user_id = :user_id"_s, {{u"user_id"_s, userId}});
    return !IsEmptyDS(row) && VerifyUserPassword(QString(), row.GetStr(u"user_password"_s));
}

void SetUserPassword(int userId, const QString &password)
{
    ExecSQLFmt(u"update s_users set user_password = :user_password where user_id = :user_id"_s,
               {{u"user_password"_s, HashUserPassword(password)}, {u"user_id"_s, userId}});
}

} // namespace tarn
