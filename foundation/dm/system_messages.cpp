#include "system_messages.h"

#include "data_module.h"
#include "transaction.h"

#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QDateTime>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kInsertSystemMessage[] =
    uR"(insert into system_messages (create_date, sm_type, user_id, computer_name, description)
values (:create_date, :sm_type, :user_id, :computer_name, :description))";

static constexpr char16_t kLastSystemMessageId[] =
    u"select max(sm_id) from system_messages where sm_type = :sm_type";

QString SystemMessageKindCode(SystemMessageKind kind)
{
    switch (kind) {
    case SystemMessageKind::Error:
        return u"E"_s;
    case SystemMessageKind::Warning:
        return u"W"_s;
    case SystemMessageKind::Message:
        break;
    }
    return u"M"_s;
}

QString SystemMessageStoredText(const QString &text)
{
    QString stored = text;
    stored.replace(u"\r\n"_s, u":&"_s);
    stored.replace(u'\r', u":&"_s);
    return stored;
}

static void insertSystemMessage(const QString &text, SystemMessageKind kind, int userId,
                                const QString &computerName)
{
    const TTARNParamStore *settings = SettingsStore();
    if (userId == -1)
        userId = settings ? settings->GetInt(u"UserID"_s) : 0;
    const QString computer =
        !computerName.isEmpty() || !settings ? computerName : settings->GetStr(u"ComputerName"_s);
    // The column holds 30 characters: a longer host name would otherwise lose every message on
    // the server.
    static constexpr qsizetype kComputerNameWidth = 30;
    TSavepointScope tolerated;
    ExecSQLFmt(QString::fromUtf16(kInsertSystemMessage),
               {{u"create_date"_s, QDateTime::currentDateTime()},
                {u"sm_type"_s, SystemMessageKindCode(kind)},
                {u"user_id"_s, userId},
                {u"computer_name"_s, computer.left(kComputerNameWidth)},
                {u"description"_s, SystemMessageStoredText(text)}});
    tolerated.Release();
}

void AddSystemMessage(const QString &text, SystemMessageKind kind, int userId,
                      const QString &computerName) noexcept
{
    // The journal is where failures end up: a failure to write it has nowhere else to go but
    // the program log.
    try {
        insertSystemMessage(text, kind, userId, computerName);
    } catch (const Exception &e) {
        WriteLog(u"Системное сообщение не записано: "_s + e.Message());
    } catch (const std::exception &e) {
        WriteLog(u"Системное сообщение не записано: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        WriteLog(u"Системное сообщение не записано"_s);
    }
}

int GetLastSystemMessageId()
{
    return GetSQLValueFmt(QString::fromUtf16(kLastSystemMessageId),
                          {{u"sm_type"_s, SystemMessageKindCode(SystemMessageKind::Error)}})
        .toInt();
}

} // namespace tarn
