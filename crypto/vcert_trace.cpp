/*
 * Passes the text on unchanged, with the level fixed by the function.
 */
#include "vcert_trace.h"

#include <foundation/log/tarn_log.h>

namespace tarn {

void VcertTrace(const QString &text)
{
    WriteThreadLog(15, text);
}

void VcertTraceError(const QString &text)
{
    WriteThreadLog(1, text);
}

} // namespace tarn
