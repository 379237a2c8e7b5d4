/*
 * Both notices pass a guard that throws off the GUI thread, so the message calls after it are
 * reached only where a user can answer.
 */
#include "crypto_notice.h"

#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

namespace tarn {

static void CryptoRaiseOffGui(const QString &text)
{
    if (IsGuiThread())
        return;
    WriteLog(text);
    throw Exception(text);
}

void CryptoInfo(const QString &text)
{
    CryptoRaiseOffGui(text);
    LogInfoMsg(text);
}

void CryptoWarning(const QString &text)
{
    CryptoRaiseOffGui(text);
    LogWarningMsg(text);
}

} // namespace tarn
