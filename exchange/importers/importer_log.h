#pragma once

#include <QString>

namespace tarn {

class TOrderReceiver;

// The receive run's log lines as the importers write them; nothing without a receiver (an
// importer asked outside a run, as tests do).
void LogImportLine(TOrderReceiver *receiver, const QString &text);
void LogImportError(TOrderReceiver *receiver, const QString &text);
void LogImportWarning(TOrderReceiver *receiver, const QString &text);

} // namespace tarn
