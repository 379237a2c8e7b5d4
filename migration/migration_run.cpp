#include "migration_run.h"

#include "definition_schema.h"
#include "disk_bodies.h"
#include "load_script.h"
#include "move_users.h"
#include "owner_role.h"
#include "pg_session.h"
#include "schema_objects.h"
#include "table_transfer.h"
#include "user_login_function.h"
#include "wizard_checks.h"

#include <documents/filestore/file_archive_paths.h>
#include <foundation/db/statement.h>
#include <foundation/db/udl_file.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/log_file.h>
#include <foundation/settings/ini_file.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>
#include <schema/schema.h>
#include <schema/sql_script.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

void runSql(QSqlDatabase db, const QString &sql, const QVariantMap &binds = {})
{
    QSqlQuery query(db);
    RunStatement(query, sql, binds);
}

// A failure of the schema's making, naming where (a script's file, or the move of the objects
// into the workstation's schema) and the statement.
EDatabaseError runSchemaError(const QString &where, const EDatabaseError &e,
                              const QString &statement)
{
    // 42P07: under the move lock only someone who is not a wizard can have made it.
    const QString words =
        e.NativeCode() == u"42P07"
            ? u"объект с тем же именем создан в базе данных одновременно с этим переносом, "
              "не мастером; ничего не изменено. "_s
            : QString();
    return EDatabaseError(u"Ошибка при создании схемы (%1): %2%3"_s.arg(where, words, e.Message()),
                          statement);
}

// Throws the first failure, naming the schema script and the statement.
void runCreatesOneByOne(QSqlDatabase db, const QString &fileName, const QStringList &statements)
{
    for (const QString &statement : statements) {
        try {
            runSql(db, statement);
        } catch (const EDatabaseError &e) {
            throw runSchemaError(fileName, e, statement);
        }
    }
}

// The first two columns of every row, read whole before the caller runs further statements.
QList<QPair<QString, QString>> pairsOf(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    RunStatement(query, sql);
    QList<QPair<QString, QString>> rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString()});
    return rows;
}

// Sentences joined into one line: a sentence's own full stop is kept, never doubled ("..").
QString runJoinedSentences(const QStringList &sentences)
{
    QString line;
    for (const QString &sentence : sentences) {
        if (!line.isEmpty())
            line += line.endsWith(u'.') ? u" "_s : u". "_s;
        line += sentence;
    }
    return line;
}

} // namespace

TMigrationRun::TMigrationRun(TMigrationOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_sourceName = u"sorvel-source-"_s + suffix;
    m_targetName = u"sorvel-target-"_s + suffix;
    m_runId = m_options.runId.isEmpty() ? suffix : m_options.runId;
}

TMigrationRun::~TMigrationRun()
{
    closeConnections();
}

QSqlDatabase TMigrationRun::source() const
{
    return QSqlDatabase::database(m_sourceName, false);
}

QSqlDatabase TMigrationRun::target() const
{
    return QSqlDatabase::database(m_targetName, false);
}

void TMigrationRun::openConnections()
{
    QSqlDatabase src = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_sourceName);
    src.setDatabaseName(m_options.sourceFile);
    // The file database is only read: the run never changes it.
    src.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
    if (!QFileInfo::exists(m_options.sourceFile) || !src.open())
        throw EDatabaseError(u"Не удается открыть базу данных %1: %2"_s.arg(
            m_options.sourceFile, src.lastError().text()));
    RegisterSqliteFunctions(src);

    QSqlDatabase dst = QSqlDatabase::addDatabase(u"QPSQL"_s, m_targetName);
    ApplyWizardSession(dst, m_options.target, QString::fromLatin1(kMoveSessionName));
    if (!dst.open())
        throw EDatabaseError(u"Не удается подключиться к базе данных %1: %2"_s.arg(
            PgServerDescription(m_options.target), dst.lastError().text()));
    m_targetOpened = true;
    if (const QString refusal = ServerVersionRefusal(dst); !refusal.isEmpty())
        throw Exception(refusal);
    // Client messages (notices of dropped objects) stay out of the log.
    runSql(dst, u"set client_min_messages = warning"_s);
    InitThreadDU(m_targetName);
}

void TMigrationRun::closeConnections()
{
    m_targetOpened = false;
    if (DU())
        FreeThreadDU();
    for (const QString &name : {m_sourceName, m_targetName}) {
        if (!QSqlDatabase::contains(name))
            continue;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

void TMigrationRun::moment(const QString &name)
{
    ThrowIfMigrationCancelled();
    if (m_options.onMoment) {
        QSqlDatabase db = target();
        m_options.onMoment(name, db);
    }
}

bool TMigrationRun::Run()
{
    m_error.clear();
    m_fileErrors = 0;
    m_withoutAccess.clear();
    m_formerUsers.clear();
    m_refused.clear();
    m_usersWithAccess.clear();
    Q_EMIT LogLine(u"Ход процесса переноса данных: "_s);
    m_step = u"Подключение к базе данных"_s;
    try {
        openConnections();
        runSteps();
        // "Процес" with one "с": the line the users and their support know. Never without the
        // users the run left without access.
        QStringList done{u"Процес переноса данных завершен успешно"_s};
        if (!m_withoutAccess.isEmpty())
            done << NoAccessText(m_options.target.database, m_withoutAccess);
        if (!m_formerUsers.isEmpty())
            done << FormerUsersText(m_options.target.database, m_formerUsers);
        if (!m_refused.isEmpty())
            done << RefusedRolesText(m_options.target.database, m_refused);
        Q_EMIT LogLine(runJoinedSentences(done));
    } catch (const Exception &e) {
        m_error = e.Message();
        const auto *database = dynamic_cast<const EDatabaseError *>(&e);
        if ((database && database->ConnectionLost()) || targetLost())
            m_error = u"Потеряно соединение с сервером PostgreSQL на шаге «%1»: %2"_s.arg(m_step,
                                                                                          m_error);
    } catch (const std::exception &e) {
        m_error = QString::fromUtf8(e.what());
    }
    closeConnections();
    if (!m_error.isEmpty()) {
        Q_EMIT LogLine(u"Произошла ошибка - "_s + m_error);
        return false;
    }
    return true;
}

bool TMigrationRun::targetLost() const
{
    return m_targetOpened && PgConnectionLost(target());
}

void TMigrationRun::step(const QString &title)
{
    m_step = title;
    Q_EMIT LogLine(title);
}

void TMigrationRun::runSteps()
{
    // One snapshot of the file for the whole copy and its verification.
    runSql(source(), u"begin"_s);
    runSql(source(), u"select count(*) from sqlite_master"_s);
    TTransactionScope transaction;
    moment(u"begin"_s);
    clearSchema();
    moment(u"cleared"_s);
    createSchema();
    moment(u"created"_s);
    copyTables();
    setSequences();
    moment(u"copied"_s);
    verifyTables();
    moment(u"verified"_s);
    runDeferredStatements(m_constraintStatements, u"Создание ограничений"_s);
    runDeferredStatements(m_indexStatements, u"Создание индексов"_s);
    moment(u"indexed"_s);
    rewriteStoredSql();
    createUsers();
    m_usersWithAccess = ProgramUsersWithAccess(target(), m_ownerRole, m_programUserCodes);
    moment(u"users"_s);
    if (m_options.returnFiles)
        returnFilesToDatabase();
    checkBindings();
    moment(u"commit"_s);
    m_step = u"Завершение переноса (фиксация транзакции)"_s;
    transaction.Commit();
    runSql(source(), u"rollback"_s);
    moment(u"committed"_s);
}

void TMigrationRun::clearSchema()
{
    const QString title = u"Очистка схемы в базе данных PostgreSQL"_s;
    step(title);
    QSqlDatabase db = target();
    // One run at a time per database, from here to the commit: what is surveyed and read below
    // stays so while this run lasts.
    if (!TryTakeDatabaseMoveLock(db))
        throw Exception(MoveLockRefusal(db, m_options.target.database));
    // An object of another program under one of the workstation's names stops the run before
    // anything is dropped, and so does an owner role the run may not use.
    const TProgramObjectSurvey survey = SurveyProgramObjects(db);
    const QString markRun = survey.mark ? survey.mark->run : QString();
    if (m_options.agreedMarkRun && *m_options.agreedMarkRun != markRun)
        throw Exception(
            u"Перенос в базу данных %1 остановлен: с тех пор как вы согласились ее очистить, %2. "
            "Ничего не изменено. Вернитесь на страницу «Данные», чтобы мастер проверил базу данных "
            "заново, или выберите другую."_s.arg(
                m_options.target.database,
                markRun.isEmpty() ? u"ее содержимое изменилось"_s
                                  : u"в нее перенесены данные другим запуском мастера"_s));
    if (!survey.clashes.isEmpty())
        throw Exception(ClashRefusal(survey, m_options.target.database));
    m_ownerRole =
        ChooseOwnerRole(db, m_options.target.database, survey.mark, m_options.newOwnerRoleIfTaken);
    const QString controlNote = survey.mark ? ControlCommentNote(db, *survey.mark) : QString();
    // Only the workstation's own objects go; whatever else the database holds stays, and the
    // server refuses rather than drop another program's object that depends on one of ours.
    const QStringList kept = OtherObjects(db);
    QStringList drops = ProgramObjectDrops();
    if (survey.mark)
        drops.append(EndUserLoginFunctionDrops());
    try {
        PgExecStatements(db, drops);
    } catch (const EDatabaseError &e) {
        if (e.NativeCode() != u"2BP01")
            throw;
        throw Exception(u"Объекты %1 не удалены: от них зависят объекты других программ, которые "
                        "были бы удалены вместе с ними. Удалите или измените эти объекты либо "
                        "выберите другую базу данных. Сообщение сервера: %2"_s.arg(
                            u"ПО \"Тивер\""_s, e.Message()));
    }
    Q_EMIT ReplaceLastLine(title + u": Выполнено"_s);
    Q_EMIT LogLine(u"Роль-владелец базы данных: "_s + m_ownerRole);
    if (!controlNote.isEmpty())
        Q_EMIT LogLine(controlNote);
    if (!kept.isEmpty())
        Q_EMIT LogLine(u"Объекты других программ в базе данных сохранены: "_s + kept.join(u", "_s));
}

bool TMigrationRun::runAllOrNothing(QSqlDatabase &db, const QStringList &statements)
{
    // Outside a transaction there is nothing to roll a failed part of the batch back to.
    if (!PgInTransaction(db))
        return false;
    TPgSavepoint savepoint(db);
    try {
        PgExecStatements(db, statements);
    } catch (const EDatabaseError &e) {
        if (e.ConnectionLost())
            throw;
        return false; // the savepoint rolls the batch back
    }
    savepoint.Release();
    return true;
}

void TMigrationRun::createSchema()
{
    const QString title = u"Создание схемы данных в базе данных PostgreSQL"_s;
    step(title);
    m_indexStatements.clear();
    m_constraintStatements.clear();
    QSqlDatabase db = target();
    // The tables and views bind the catalog's functions and operators only; then they go where
    // the workstation finds them.
    TDefinitionSchema definitions(db);
    for (const TSchemaScript &script : PostgresSchemaScripts()) {
        QStringList creates;
        for (const QString &statement : SplitSqlScript(script.sql)) {
            switch (SchemaStatementKind(statement)) {
            case TSchemaStatementKind::Create:
                creates.append(statement);
                break;
            case TSchemaStatementKind::Index:
                m_indexStatements.append(statement);
                break;
            case TSchemaStatementKind::Constraint:
                m_constraintStatements.append(statement);
                break;
            case TSchemaStatementKind::Seed:
                break;
            }
        }
        // A script's tables in one round trip; one by one only to name a statement that fails.
        if (!runAllOrNothing(db, creates))
            runCreatesOneByOne(db, script.fileName, creates);
    }
    try {
        definitions.MoveIntoWorkstationSchema();
    } catch (const EDatabaseError &e) {
        if (e.ConnectionLost())
            throw;
        throw runSchemaError(u"перенос объектов в схему "_s + WorkstationSchema(), e,
                             e.Statement());
    }
    Q_EMIT ReplaceLastLine(title + u": Выполнено"_s);
}

// The copy order: the workstation's list first (trimmed, any case), then the tables it does not
// name, by name, so tables added later are carried as they are.
static QStringList copyOrder(const QList<TTargetTable> &tables)
{
    QStringList names;
    for (const TTargetTable &table : tables)
        names.append(table.name);
    QStringList order;
    TLoadScript list(u"SC_COPYTABLE"_s);
    while (list.Next()) {
        const QString name = list.BlockName().trimmed().toLower();
        if (names.contains(name) && !order.contains(name))
            order.append(name);
    }
    for (const QString &name : names) {
        if (!order.contains(name))
            order.append(name);
    }
    return order;
}

void TMigrationRun::copyTables()
{
    const QString title = u"Миграция табличных данных"_s;
    step(title + u':');
    QSqlDatabase src = source();
    QSqlDatabase dst = target();
    // The workstation's tables, not another program's that the database holds as well.
    QList<TTargetTable> tables = ReadTargetTables(dst);
    tables.removeIf([](const TTargetTable &table) {
        return !IsProgramObject(TSchemaObjectKind::Table, table.name);
    });
    QStringList sourceTables;
    GetUserTableNames(src, sourceTables);
    QHash<QString, QString> sourceByLower;
    for (const QString &name : sourceTables)
        sourceByLower.insert(name.toLower(), name);

    QStringList notCarried;
    for (const QString &name : sourceTables) {
        const bool known = std::any_of(tables.cbegin(), tables.cend(), [&](const TTargetTable &t) {
            return t.name == name.toLower();
        });
        if (!known)
            notCarried.append(name);
    }
    if (!notCarried.isEmpty())
        Q_EMIT LogLine(u"Следующие таблицы не будут перенесены из файловой базы данных: "_s +
                     notCarried.join(u", "_s));

    const QStringList order = copyOrder(tables);
    int k = 0;
    // Each table's line replaces the one before it on screen (the log keeps every one), unless
    // a warning came between them.
    bool replace = false;
    for (const QString &name : order) {
        ++k;
        TTargetTable &table = *std::find_if(tables.begin(), tables.end(),
                                            [&](const TTargetTable &t) { return t.name == name; });
        const auto found = sourceByLower.constFind(name);
        if (found == sourceByLower.constEnd())
            throw Exception(u"В базе данных %1 нет таблицы %2"_s.arg(m_options.sourceFile, name));
        table.sourceName = *found;
        QHash<QString, QString> columnsByLower;
        for (const QString &column : SourceColumns(src, table.sourceName))
            columnsByLower.insert(column.toLower(), column);
        QStringList skipped = columnsByLower.values();
        for (TTargetColumn &column : table.columns) {
            column.sourceName = columnsByLower.value(column.name);
            skipped.removeAll(column.sourceName);
        }
        if (!skipped.isEmpty()) {
            // "Предупрежденире" as the log has always spelled it: searches of old logs find it.
            Q_EMIT LogLine(
                u"Предупрежденире: Следующие поля не переносятся из таблицы %1 - %2"_s.arg(
                    name, skipped.join(u", "_s)));
            replace = false;
        }
        m_step = u"%1, таблица %2"_s.arg(title, name);
        CopyTableRows(src, dst, table, [&](const QString &text) {
            Q_EMIT LogLine(text);
            replace = false;
        });
        const QString line = u"Миграция табличных данных (%1%): %2"_s
                                 .arg(qRound(double(k) / order.size() * 100))
                                 .arg(name);
        if (replace)
            Q_EMIT ReplaceLastLine(line);
        else
            Q_EMIT LogLine(line);
        replace = true;
        moment(u"copy:"_s + name);
    }
    m_copyList = order;
    m_tables = tables;
    Q_EMIT LogLine(title + u": Выполнено"_s);
}

void TMigrationRun::setSequences()
{
    // Identity values were kept; each sequence goes past the largest key, so new rows take new
    // keys.
    QSqlDatabase db = target();
    const auto columns =
        pairsOf(db, u"select table_name, column_name from information_schema.columns "
                    "where table_schema = %1 "
                    "and (is_identity = 'YES' or column_default like 'nextval(%')"_s.arg(
                        PgLiteral(WorkstationSchema())));
    for (const auto &[table, column] : columns) {
        if (!IsProgramObject(TSchemaObjectKind::Table, table))
            continue;
        runSql(db,
               u"select setval(pg_get_serial_sequence(:t, :c), "
               "coalesce((select max(%1) from %2), 0) + 1, false)"_s.arg(PgIdentifier(column),
                                                                         WorkstationName(table)),
               {{u"t"_s, WorkstationName(table)}, {u"c"_s, column}});
    }
}

void TMigrationRun::verifyTables()
{
    const QString title = u"Проверка перенесенных данных"_s;
    step(title);
    qint64 rows = 0;
    for (const TTargetTable &table : m_tables) {
        m_step = u"%1, таблица %2"_s.arg(title, table.name);
        rows += VerifyTableRows(source(), target(), table);
    }
    Q_EMIT LogLine(title + u": Выполнено, строк %1"_s.arg(rows));
}

void TMigrationRun::runDeferredStatements(const QStringList &statements, const QString &title)
{
    step(title);
    QSqlDatabase db = target();
    // Keys and indexes of plain columns: nothing of the users' runs while they are made.
    const TWorkstationDefinitions definitions(db);
    // Usually every statement runs: all of them go in one round trip. Only when one fails are
    // they run again one by one, each under a savepoint of its own, to keep the others and
    // name every failure.
    if (runAllOrNothing(db, statements)) {
        Q_EMIT LogLine(title + u": Выполнено"_s);
        return;
    }
    int failed = 0;
    for (const QString &statement : statements) {
        TPgSavepoint savepoint(db);
        try {
            runSql(db, statement);
            savepoint.Release();
        } catch (const EDatabaseError &e) {
            if (e.ConnectionLost())
                throw;
            ++failed;
            Q_EMIT LogLine(u"Предупреждение: "_s + e.Message() + u": "_s + statement);
        }
    }
    Q_EMIT LogLine(title + (failed ? u": Были ошибки!"_s : u": Выполнено"_s));
}

void TMigrationRun::rewriteStoredSql()
{
    // Stored texts are in the SQL both kinds share: each is prepared on the server to show it
    // runs there. Texts the program completes with formats (%s, %d) are checked with sample
    // values for the numbers; a text that still holds a table format is named as not checked.
    const QString title = u"Проверка сохраненных запросов"_s;
    step(title);
    QSqlDatabase db = target();
    struct TStored { QString where; QString text; };
    QList<TStored> stored;
    {
        QSqlQuery query(db);
        RunStatement(query, u"select sql_id, sql_str from %1 where sql_str is not null "
                            "order by sql_id"_s.arg(WorkstationName(u"sqls"_s)));
        while (query.next())
            stored.append({u"sqls "_s + query.value(0).toString(), query.value(1).toString()});
        RunStatement(query, u"select doc_category_id, sql_str from %1 where sql_str is not null "
                            "and sql_str <> '' order by doc_category_id"_s.arg(
                                WorkstationName(u"doc_categories"_s)));
        while (query.next())
            stored.append({u"doc_categories "_s + query.value(0).toString(),
                           query.value(1).toString()});
    }
    int failed = 0;
    int unchecked = 0;
    // The texts name the tables as the workstation does; they are parsed, never run: the
    // driver's own prepare would run a second statement in a text.
    const TWorkstationDefinitions definitions(db);
    for (const TStored &item : stored) {
        QString text = item.text;
        text.replace(u"%d"_s, u"0"_s);
        if (text.contains(u"%s"_s)) {
            ++unchecked;
            continue;
        }
        TPgSavepoint savepoint(db);
        QString reason;
        if (PgStatementParses(db, text, reason)) {
            savepoint.Release();
            continue;
        }
        savepoint.Rollback();
        ++failed;
        Q_EMIT LogLine(
            u"Предупреждение: запрос %1 не выполняется на сервере: %2"_s.arg(item.where, reason));
    }
    if (unchecked)
        Q_EMIT LogLine(u"Запросов с подстановкой имени таблицы (не проверены): %1"_s.arg(unchecked));
    Q_EMIT LogLine(title + (failed ? u": Были ошибки!"_s : u": Выполнено"_s));
}

// Advisory locks belong to one database already; the database's oid in the key says so to anyone
// reading pg_locks. The high half spells "sorv". A session-level and a transaction-level lock of
// one key exclude each other.
static bool takeDatabaseMoveLock(QSqlDatabase &db, const QString &function)
{
    return PgValue(db, u"select %1((1936683638::bigint << 32) | d.oid::bigint) "
                       "from pg_database d where d.datname = current_database()"_s.arg(function))
        .toBool();
}

bool TryTakeDatabaseMoveLock(QSqlDatabase &db)
{
    return takeDatabaseMoveLock(db, u"pg_try_advisory_xact_lock"_s);
}

bool TryHoldDatabaseMoveLock(QSqlDatabase &db)
{
    return takeDatabaseMoveLock(db, u"pg_try_advisory_lock"_s);
}

TMoveLockHolder MoveLockHolder(const QSqlDatabase &db)
{
    // A bigint key shows in pg_locks as its high half (classid), low half (objid) and 1.
    const QString holder =
        PgValue(db, u"select a.application_name from pg_database d "
                    "join pg_locks l on l.locktype = 'advisory' and l.granted "
                    "and l.database = d.oid and l.classid = 1936683638 and l.objid = d.oid "
                    "and l.objsubid = 1 join pg_stat_activity a on a.pid = l.pid "
                    "where d.datname = current_database() and a.pid <> pg_backend_pid() "
                    "limit 1"_s)
            .toString();
    return holder == QLatin1StringView(kSwitchSessionName) ? TMoveLockHolder::Switch
                                                           : TMoveLockHolder::Run;
}

QString MoveLockRefusal(const QSqlDatabase &db, const QString &database)
{
    if (MoveLockHolder(db) == TMoveLockHolder::Run)
        return AnotherRunMovingText(database);
    return u"Перенос в базу данных %1 невозможен: другой запуск мастера сейчас настраивает на нее "
           "программу ТАРН (после «Готово» он ждет ответа на свой вопрос). Ничего не изменено. "
           "Дождитесь, пока на его вопрос ответят; затем вернитесь на страницу «Данные», чтобы "
           "мастер проверил базу данных заново, или выберите другую."_s.arg(database);
}

QString AnotherRunMovingText(const QString &database)
{
    return u"Перенос в базу данных %1 невозможен: в нее сейчас переносит данные другой запуск "
           "мастера. Ничего не изменено. Дождитесь его окончания; затем вернитесь на страницу "
           "«Данные», чтобы мастер проверил базу данных заново, или выберите другую."_s.arg(
               database);
}

void TMigrationRun::createUsers()
{
    const QString title = u"Создание пользователей в базе данных"_s;
    step(title);
    QSqlDatabase db = target();
    // One role without login owns every object; the users' roles are its members. The role was
    // chosen before the schema was cleared.
    GiveOwnerRoleTheSchema(db, m_ownerRole);
    // A database the wizard made is closed to everyone else (see CreatePgDatabase): its users
    // connect through the owner role.
    if (!PgValue(db, u"select has_database_privilege(:r, current_database(), 'CONNECT')"_s,
                 {{u"r"_s, m_ownerRole}})
             .toBool())
        runSql(db, u"grant connect, temporary on database %1 to %2"_s.arg(
                       PgIdentifier(PgValue(db, u"select current_database()"_s).toString()),
                       PgIdentifier(m_ownerRole)));
    const auto owned = pairsOf(db, u"select c.relname, c.relkind from pg_class c "
                                   "join pg_namespace n on n.oid = c.relnamespace "
                                   "where n.nspname = %1 and c.relkind in ('r', 'v')"_s.arg(
                                       PgLiteral(WorkstationSchema())));
    for (const auto &[name, kind] : owned) {
        const bool view = kind == u"v";
        // Another program's tables keep their owner.
        if (!IsProgramObject(view ? TSchemaObjectKind::View : TSchemaObjectKind::Table, name))
            continue;
        // A table's identity and serial sequences follow it.
        runSql(db,
               u"alter %1 %2 owner to %3"_s.arg(view ? u"view"_s : u"table"_s,
                                                WorkstationName(name), PgIdentifier(m_ownerRole)));
    }
    // The workstation's administrators end a deleted user's login through it; it is the
    // session's login's, which may change roles, and the owner role's members call it.
    CreateEndUserLoginFunction(db, m_ownerRole);
    // From the commit on the database's objects and its owner role are known as the
    // workstation's by the record on the owner role (which names this database by its oid), not
    // by their names.
    TOwnerRecord record;
    record.databaseOid = CurrentDatabaseOid(db);
    record.databaseName = m_options.target.database;
    record.schemaVersion = kSchemaVersion;
    record.run = m_runId;
    TMoveUsers users(db, source(), m_ownerRole, record, m_options.target.database,
                     [this](const QString &line) { Q_EMIT LogLine(line); });
    const bool complete = users.GrantUsers(m_options.users);
    Q_EMIT LogLine(title + (complete ? u": Выполнено"_s : u": Созданы не все пользователи"_s));

    m_step = u"Добавление пользователя операционной системы"_s;
    const QString osUser = m_options.osUser.isEmpty() ? GetWindowsUserName() : m_options.osUser;
    if (!osUser.isEmpty())
        users.AddOsUser(osUser, m_options.osAuthentication);

    m_step = u"Пользователи, удаленные в программе, и прежние пользователи базы данных"_s;
    users.EndDeletedUsersAccess();
    users.EndFormerUsersAccess(m_options.osAuthentication ? QStringList{osUser} : QStringList());
    m_withoutAccess = users.WithoutAccess();
    m_formerUsers = users.FormerUsers();
    m_refused = users.Refused();
    m_programUserCodes = users.ActiveCodes();
}

void TMigrationRun::checkBindings()
{
    m_step = u"Проверка связей объектов базы данных"_s;
    const QStringList bindings = ForeignBindings(target());
    if (!bindings.isEmpty())
        throw Exception(ForeignBindingsRefusal(m_options.target.database, bindings));
}

QString NoAccessText(const QString &database, const QStringList &roles)
{
    if (roles.size() == 1)
        return u"Пользователь %1 не получил доступа к базе данных %2: его роль уже была на сервере "
               "PostgreSQL и не отмечена на странице «Пользователи». Отметка дала бы эту базу "
               "данных существующей роли %1, а с ней и всем, кто этой ролью пользуется."_s.arg(
                   roles.first(), database);
    return u"Пользователи %1 не получили доступа к базе данных %2: их роли уже были на сервере "
           "PostgreSQL и не отмечены на странице «Пользователи». Отметка дала бы эту базу данных "
           "каждой из этих существующих ролей, а с ней и всем, кто этой ролью пользуется."_s.arg(
               roles.join(u", "_s), database);
}

QString FormerUsersText(const QString &database, const QStringList &roles)
{
    return (roles.size() == 1
                ? u"Роль %1, пользователь базы данных %2 до этого переноса, лишена доступа к ней: "
                  "в перенесенной базе данных такого пользователя нет"_s
                : u"Роли %1, пользователи базы данных %2 до этого переноса, лишены доступа к ней: "
                  "в перенесенной базе данных таких пользователей нет"_s)
        .arg(roles.join(u", "_s), database);
}

QString GetDiskFileName(const QString &filesFolder, qint64 fileId)
{
    return GetArchiveFilePath(filesFolder, fileId);
}

void TMigrationRun::returnFilesToDatabase()
{
    const QString title = u"Перенос файлов c диска в БД"_s;
    step(title);
    int missing = 0;
    int failed = 0;
    std::unique_ptr<TLogFile> errorLog;
    const auto logError = [&](const QString &text) {
        if (!errorLog) {
            errorLog = std::make_unique<TLogFile>();
            errorLog->SetFileName(m_options.errorLogFile);
        }
        errorLog->WriteLine(text);
    };
    const QString folder = m_options.filesFolder;
    // "; Документ № N Дата dd.MM.yyyy " of the document the body belongs to, so the user can
    // find it; empty for a body of no document.
    QSqlDatabase db = target();
    const auto documentOf = [&db](qint64 fileId) -> QString {
        QSqlQuery query(db);
        RunStatement(query,
                     u"select d.doc_num, d.doc_date from %1 f "
                     "join %2 d on d.doc_id = f.doc_id where f.file_id = :f "
                     "order by d.doc_id limit 1"_s.arg(WorkstationName(u"doc_file"_s),
                                                       WorkstationName(u"documents"_s)),
                     {{u"f"_s, fileId}});
        if (!query.next())
            return {};
        return u"; Документ № %1 Дата %2 "_s.arg(
            query.value(0).toString(), query.value(1).toDate().toString(u"dd.MM.yyyy"_s));
    };
    TDiskBodiesEvents events;
    events.fileNotFound = [&](qint64 fileId, bool &) {
        ++missing;
        Q_EMIT LogLine(u"Ошибка: Не найден файл %1%2"_s.arg(GetDiskFileName(folder, fileId),
                                                            documentOf(fileId)));
    };
    events.failed = [&](qint64 fileId, const Exception &error, bool &) {
        ++failed;
        const QString document = documentOf(fileId);
        const QString where = document.isEmpty()
                                  ? GetDiskFileName(folder, fileId)
                                  : GetDiskFileName(folder, fileId) + document;
        if (!m_options.errorLogFile.isEmpty())
            logError(u"Ошибка:  %1.[ Файл: %2]"_s.arg(error.Message(), where));
        Q_EMIT LogLine(u"Ошибка при загрузки файла в базу:  %1.[ Файл: %2]"_s.arg(
            error.Message(), where));
    };
    // A line per percent, not per file: the log keeps them.
    int shownPercent = -1;
    events.progress = [&](int position, int total, bool &) {
        const int percent = total ? qRound(100.0 * position / total) : 100;
        if (percent == shownPercent)
            return;
        shownPercent = percent;
        Q_EMIT ReplaceLastLine(u"%1 %2%"_s.arg(title).arg(percent));
    };
    if (!ReturnDiskBodies(db, folder, events)) {
        Q_EMIT LogLine(title + u" : Отменено пользователем"_s);
        return;
    }
    m_fileErrors = failed;
    if (missing || failed) {
        const QString note = missing ? u"(не найдено %1 - файлов)"_s.arg(missing) : QString();
        Q_EMIT LogLine(title + u" : Выполнено с ошибками "_s + note);
    } else {
        Q_EMIT LogLine(title + u" : Выполнено"_s);
    }
}

void SwitchWorkstationToServer(const QString &folder, const TPgConnectionParams &target)
{
    TPgConnectionParams params = target;
    params.user.clear();
    params.password.clear();
    UDLFileFromPgConnectionParams(params).SaveToFile(QDir(folder).filePath(u"tarn.udl"_s));
    TIniFile ini(QDir(folder).filePath(u"tarn.ini"_s));
    ini.WriteString(u"Params"_s, u"CurrentDB"_s, u"SQLSERVER"_s);
    ini.UpdateFile();
}

} // namespace tarn
