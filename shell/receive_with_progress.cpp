/*
 * Takes the configured receivers one by one through preparation, the run behind the progress
 * window, the caller's refresh and the report. A run whose Prepare returns false is passed over
 * without a report.
 */
#include "receive_with_progress.h"

#include <exchange/incoming/receive_run.h>
#include <exchange/mail/transport_type.h>
#include <platform/core/exceptions.h>
#include <ui/forms/wait_cursor.h>
#include <ui/progress/progress_runner.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void ReceiveWithProgress(const std::function<void()> &received,
                         const TReceiverCollection &receivers)
{
    const std::vector<TOrderReceiver *> configured = ConfiguredReceivers(receivers);
    if (configured.empty()) {
        throw ERefusal(u"Не найден способ приема «%1» (параметр ExchangeMethod). Документы не "
                       "получены."_s.arg(ExchangeMethod()));
    }
    for (TOrderReceiver *receiver : configured) {
        TReceiveRun run(*receiver);
        {
            // The wait cursor ends with this block, before the progress window opens.
            const TWaitCursor wait;
            if (!run.Prepare())
                continue;
        }
        const bool cancelled = RunWithProgress(
            u"Прием документов"_s, [&run](TWorkControl &control) { run.Run(&control); });
        if (received)
            received();
        run.Report();
        // Checked last, so a cancelled run still refreshes and reports.
        if (cancelled)
            return;
    }
}

} // namespace tarn
