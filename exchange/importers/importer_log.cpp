#include "importer_log.h"

#include <exchange/incoming/order_receiver.h>

namespace tarn {

void LogImportLine(TOrderReceiver *receiver, const QString &text)
{
    if (receiver)
        receiver->LogLine(text);
}

void LogImportError(TOrderReceiver *receiver, const QString &text)
{
    if (receiver)
        receiver->LogError(text);
}

void LogImportWarning(TOrderReceiver *receiver, const QString &text)
{
    if (receiver)
        receiver->LogWarning(text);
}

} // namespace tarn
