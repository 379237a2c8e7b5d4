#pragma once

#include "workflow_parts.h"

#include <functional>

namespace tarn {

class TOrderSender;
class TDocumentCollection;

// How the program sends the files of a resending: on the GUI thread behind the progress window
// (the exchange's widgets), elsewhere on the calling thread.
using TSendFilesRun = std::function<void(TOrderSender &sender, const QStringList &files)>;

// The workflow's parts over the program's own subsystems: the crypto manager and order signer
// the crypto subsystem installed (read at each call, so the session the run ends is never
// used), the template writer and the exporters' names, the transit processor, and the active
// transport with sendFiles. Made by the composition root.
TDocWorkflowParts MakeWorkstationWorkflowParts(TSendFilesRun sendFiles);

} // namespace tarn
