#include "importer_log.h"

#include <exchange/incoming/receive_context.h>

namespace tarn {

void LogImportLine(TReceiveContext *context, const QString &text)
{
    if (context)
        context->LogLine(text);
}

void LogImportError(TReceiveContext *context, const QString &text)
{
    if (context)
        context->LogError(text);
}

void LogImportWarning(TReceiveContext *context, const QString &text)
{
    if (context)
        context->LogWarning(text);
}

} // namespace tarn
