#include "exception_handler.h"

#include <documents/lookups/db_facts.h>
#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <foundation/dm/access_loss.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_messages.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_version.h>
#include <platform/core/exceptions.h>

#include <QCoreApplication>
#include <QSqlDatabase>

#include <array>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kExceptionSeparator[] = u"=============================";

// Patterns of a message and what they mean to the user, searched in this order.
static constexpr std::array<std::pair<const char16_t *, const char16_t *>, 3>
    kExceptionExplanations{{
        {u"is not a valid date", u"Дата указана неверно"},
        {u"Not Found (404)", u"Некорректно задан url-адрес для соединения"},
        {u"VeltorError (555)", u"Задан пустой url-адрес для соединения"},
    }};

QString DecorateExceptionMessage(const Exception &error)
{
    QString message = error.Message();
    message.replace(u'\'', u'"');
    for (const auto &[pattern, explanation] : kExceptionExplanations) {
        if (message.contains(QStringView(pattern)))
            return u"%1\r%2\r%3"_s.arg(QString::fromUtf16(explanation), message, error.ClassName());
    }
    return message;
}

bool ErrorNeedsVersionInfo(const Exception &error)
{
    return !error.IsRefusal();
}

static bool guiConnectionOpen()
{
    const TDU *du = DU();
    return du && QSqlDatabase::database(du->Connection(), false).isOpen();
}

// The database's schema version for the box. The box must show whatever the database does:
// read only outside a transaction (a failed read would spoil a server's), and what cannot be
// read is left out.
static QString databaseVersionLine() noexcept
{
    try {
        if (GetTarnTransaction().Depth() > 0)
            return {};
        return u"Версия базы данных %1"_s.arg(
            GetControlVar(u"SYS"_s, u"SCHEMA_VERSION"_s, u"Версия схемы базы данных"_s));
    } catch (const std::exception &e) {
        WriteLog(u"Версия базы данных для сообщения об ошибке не прочитана: "_s +
                 QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return {};
}

QString AppendVersionInfo(const QString &text)
{
    QString databaseVersion;
    QString serverKind;
    if (guiConnectionOpen()) {
        databaseVersion = databaseVersionLine();
        serverKind = GetDBKindCaption();
    }
    return QStringList{text, QString::fromUtf16(kExceptionSeparator), ProgramVersionText(),
                       databaseVersion, serverKind}
        .join(u'\r');
}

// The sentences of the actions under way that say what a loss leaves undone, innermost last.
static QStringList &lostWordsStack()
{
    static QStringList words;
    return words;
}

// What the clerk reads of a loss: the words of the failure when they say what was or was not
// done, else those of the action under way, else the general ones. The cause is the program's
// when it cut the connection: this thread's, or another connection's the failure names (the
// counters').
static QString lostConnectionText(const Exception &error)
{
    const QString &message = error.Message();
    if (IsLostCommitText(message))
        return message;
    QString cause = ThreadConnectionLossCause();
    if (cause.isEmpty())
        cause = ConnectionLossCause(message);
    const QString general = ConnectionLostText(u"Действие не выполнено."_s, cause);
    if (IsConnectionLostText(message) && message != general)
        return message;
    return lostWordsStack().isEmpty() ? general
                                      : ConnectionLostText(lostWordsStack().constLast(), cause);
}

TLostConnectionWords::TLostConnectionWords(const QString &notDone)
{
    lostWordsStack().append(notDone);
}

TLostConnectionWords::~TLostConnectionWords()
{
    lostWordsStack().removeLast();
}

void RunSayingLoss(const QString &notDone, const std::function<void()> &action)
{
    const TLostConnectionWords words(notDone);
    try {
        action();
    } catch (const Exception &error) {
        if (!IsLostConnection(error))
            throw;
        const QString text = lostConnectionText(error);
        if (text == error.Message())
            throw;
        const auto *database = dynamic_cast<const EDatabaseError *>(&error);
        EDatabaseError said(text);
        said.SetConnectionLost(true);
        said.SetDetail(database && !database->Detail().isEmpty() ? database->Detail()
                                                                  : error.Message());
        throw said;
    }
}

// A connection the server dropped is no fault of the program: the clerk reads it in words, once
// for the action that met it, and the next action connects again. Nothing goes to the system
// messages, which live in the database.
static bool reportLostConnection(const Exception &error)
{
    if (!IsLostConnection(error))
        return false;
    const QString text = lostConnectionText(error);
    // The driver's words are for support: the log keeps them, the clerk reads what happened.
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    const QString detail =
        database && !database->Detail().isEmpty() ? database->Detail() : error.Message();
    WriteLog(u"Потеряно соединение с сервером базы данных: "_s + detail);
    LogWarningMsg(text);
    return true;
}

// A program whose access to the database was taken (its user deleted, as the catalog says) can
// do nothing more with it: the clerk reads why, keeps what the windows hold, and may close the
// program. Nothing goes to the system messages, which the program can no longer write.
static bool reportAccessLost(const Exception &error)
{
    if (!IsAccessLost(error))
        return false;
    WriteLog(u"Доступ к базе данных закрыт: "_s + error.Message());
    // The program's event loop ends; its start-up then ends the program as after "Выход",
    // without the database.
    if (LogYesNoMsg(AccessLostText() + u"\rЗакрыть программу?"_s))
        QCoreApplication::exit(0);
    return true;
}

// A refusal of one table, sequence or function (a right revoked on the server by hand) is no
// loss of access and no fault of the program: the clerk reads the server's words, which name
// what was refused, and works on.
static bool reportAccessRefusal(const Exception &error)
{
    if (!IsAccessRefusal(error))
        return false;
    const QString text = AccessRefusalText(error);
    LogWarningMsg(text);
    AddSystemMessage(text, SystemMessageKind::Warning);
    return true;
}

// A row another workstation's work held past the bound on such waits: the clerk reads what it
// is (the failure's words), as the refusal it is; the driver's words go to the log.
static bool reportRowWait(const Exception &error)
{
    if (!IsRowWaitEnded(error))
        return false;
    const auto &database = static_cast<const EDatabaseError &>(error);
    WriteLog(u"Ожидание занятых данных прервано: "_s +
             (database.Detail().isEmpty() ? error.Message() : database.Detail()));
    LogWarningMsg(error.Message());
    return true;
}

static void reportException(const Exception &error)
{
    if (reportLostConnection(error) || reportAccessLost(error) || reportRowWait(error) ||
        reportAccessRefusal(error))
        return;
    QString text = DecorateExceptionMessage(error);
    // The user's mistake (a wrong password, a folder that cannot be written, a setting that
    // names nothing) is the warning it is; the internal-error box is for faults of the program.
    if (!ErrorNeedsVersionInfo(error)) {
        LogWarningMsg(text);
        AddSystemMessage(text, SystemMessageKind::Warning);
        return;
    }
    text = AppendVersionInfo(text);
    if (dynamic_cast<const EInfoException *>(&error)) {
        LogInfoMsg(text);
        AddSystemMessage(text, SystemMessageKind::Warning);
        return;
    }
    text = u"Внутренняя ошибка приложения:\r%1\r%2"_s.arg(QString::fromUtf16(kExceptionSeparator),
                                                          text);
    LogWarningMsg(text);
    AddSystemMessage(text, SystemMessageKind::Error);
}

// The refresh may fail for the same reason the error arose; the handler must not.
static void refreshAfterError() noexcept
{
    try {
        if (const auto &refresh = RefreshAfterActionHook())
            refresh(true, true);
    } catch (const Exception &e) {
        WriteLog(u"Обновление после ошибки не выполнено: "_s + e.Message());
    } catch (...) {
        WriteLog(u"Обновление после ошибки не выполнено"_s);
    }
}

void aeEventHandlerException(const Exception &error) noexcept
{
    try {
        reportException(error);
    } catch (...) {
        // The box or the log failed: the original error is all that can still be kept.
        try {
            WriteLog(u"Необработанная ошибка: "_s + error.Message());
        } catch (...) {
        }
    }
    refreshAfterError();
}

std::function<void(bool success, bool reload)> &RefreshAfterActionHook()
{
    static std::function<void(bool, bool)> hook;
    return hook;
}

} // namespace tarn
