#pragma once

#include <QString>

namespace tarn {

class TReceiveContext;

// The receive run's log lines as the importers write them; nothing without a context (an
// importer asked outside a run, as tests do).
void LogImportLine(TReceiveContext *context, const QString &text);
void LogImportError(TReceiveContext *context, const QString &text);
void LogImportWarning(TReceiveContext *context, const QString &text);

} // namespace tarn
