/*
 * Passes the importers' messages to the receive run's context and drops them when there is none; a
 * refused status move is the exception, handed to the answer's own logging instead.
 */
#include "importer_log.h"

#include <documents/manager/doc_transition_run.h>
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

bool LogImportRefusal(TReceiveContext *context, const TDocTransitionAnswer &answer)
{
    if (answer.Moved() || !context)
        return answer.LogRefusal();
    context->LogLine(answer.RefusalLine());
    // An answer that moved has already returned above.
    return false;
}

} // namespace tarn
