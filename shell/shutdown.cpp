/*
 * Takes down the viewer, the filter frames, the temporary files, the settings store and the log,
 * in that order. A failure to save the settings is logged and shown, and the shutdown goes on.
 */
#include "shutdown.h"

#include "doc_list/filter/filter_frame_cache.h"

#include <foundation/core/program_temp_dir.h>
#include <foundation/log/log_viewer.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <xml/garbage_file_list.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void ShutdownCleanup()
{
    FreeLogViewer();
    FreeFilterFrames();
    CleanGarbageFiles();
    RemoveProgramTempDir();
    try {
        FreeSettingsStore();
    } catch (const Exception &e) {
        WriteLog(e.Message());
        ShowWarning(u"Не удалось сохранить настройки программы:\n%1"_s.arg(e.Message()));
    }
    // Last, because the handler above still writes to the log.
    FreeTarnLogFile();
}

} // namespace tarn
