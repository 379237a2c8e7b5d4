#include "receive_with_progress.h"

#include <exchange/incoming/receive_run.h>
#include <ui/forms/wait_cursor.h>
#include <ui/progress/progress_runner.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void ReceiveWithProgress(const TReceiverCollection &receivers)
{
    for (TOrderReceiver *receiver : ConfiguredReceivers(receivers)) {
        TReceiveRun run(*receiver);
        {
            const TWaitCursor wait;
            if (!run.Prepare())
                continue;
        }
        const bool cancelled = RunWithProgress(
            u"Прием документов"_s, [&run](TWorkControl &control) { run.Run(&control); });
        run.Report();
        if (cancelled)
            return;
    }
}

} // namespace tarn
