#include "automation_login.h"

#include "quiet_messages.h"

#include <foundation/connection/dm.h>
#include <foundation/connection/login.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void LoginForAutomation(TDm &dm)
{
    QStringList shown;
    {
        const TQuietMessages quiet;
        if (dm.DataModuleCreate())
            return;
        shown = quiet.Texts();
    }
    // A user id read from the settings file, or set before a later step of the start-up
    // failed, must not pass for a login.
    if (TTARNParamStore *settings = SettingsStore())
        settings->SetStr(u"UserID"_s, QString());
    QString text =
        LogFormat(u"Не удалось войти в систему как пользователь \"%1\""_s, AutomationUserName());
    if (!shown.isEmpty())
        text += u":\r"_s + shown.join(u'\r');
    throw Exception(text);
}

} // namespace tarn
