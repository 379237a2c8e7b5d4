#pragma once

#include <QString>

namespace tarn {

class TDocTransitionAnswer;
class TReceiveContext;

// The receive run's log lines as the importers write them; nothing without a context (an
// importer asked outside a run, as tests do).
void LogImportLine(TReceiveContext *context, const QString &text);
void LogImportError(TReceiveContext *context, const QString &text);
void LogImportWarning(TReceiveContext *context, const QString &text);
// A status move the import asked for and the document did not take: its line in the run's log,
// or in the program log outside a run. Answers whether the document moved.
bool LogImportRefusal(TReceiveContext *context, const TDocTransitionAnswer &answer);

} // namespace tarn
