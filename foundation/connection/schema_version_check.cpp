#include "schema_version_check.h"

#include <foundation/dm/system_settings.h>
#include <foundation/services/message_service.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The version this program's tables and stored texts are written for.
static constexpr int kSvcRequiredVersion = 86;

bool CheckSchemaVersion()
{
    const QString stored =
        GetControlVar(u"SYS"_s, u"SCHEMA_VERSION"_s, u"Версия схемы базы данных"_s, u"1"_s, true);
    bool ok = false;
    int version = stored.trimmed().toInt(&ok);
    if (!ok)
        version = 1;
    if (version >= kSvcRequiredVersion)
        return true;
    LogWarningMsgFmt(u"Для корректной работы необходимо обновить\rбазу данных с версии %1 до "
                     u"версии %2.\rОбратитесь к администратору."_s,
                     nullptr, version, kSvcRequiredVersion);
    return false;
}

} // namespace tarn
