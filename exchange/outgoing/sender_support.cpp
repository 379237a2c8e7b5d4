/*
 * Builds the recipient list and the subject of a package message, and ends a send run by reporting
 * the reason and then throwing.
 */
#include "sender_support.h"

#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString DepositoryRecipients(const QString &address, const QString &additional, bool useAdditional)
{
    // With "A" and "B" the result is "A;B"; with the flag off it is "A".
    if (additional.isEmpty() || !useAdditional)
        return address;
    return address + u';' + additional;
}

QString PackageSubject(bool testMessage)
{
    return testMessage ? u"TEST"_s : QString();
}

void AbortSendRun(const QString &text)
{
    if (IsGuiThread())
        LogWarningMsg(text);
    else
        WriteLog(text);
    throw EAbort();
}

} // namespace tarn
