/*
 * Forwards the shell's background mode calls to the exchange's functions and online monitor,
 * keeping only the parts that the automatic window's import needs.
 */
#include "background_modes.h"

#include <exchange/online/auto_import.h>
#include <exchange/online/online_monitor.h>
#include <exchange/widgets/online/auto_export_import_form.h>

namespace tarn {

namespace {

class TWorkstationBackgroundModes final : public IBackgroundModes
{
public:
    explicit TWorkstationBackgroundModes(TAutoImportParts parts)
        : m_parts(std::move(parts))
    {}

    bool StartOnline() override { return StartOnlineMode(); }
    void StopOnline() override
    {
        // The monitor's own Stop tells the user a stopped mode is not running.
        if (GetOnlineMonitor().Running())
            StopOnlineMode();
    }
    void AutoStartOnline() override { RunOnlineAutoStart(); }
    void ShowAutoExportImport() override { ShowAutoExportImportForm(m_parts); }

private:
    // Kept for the object's whole life, since each ShowAutoExportImport() call passes them again;
    // the constructor and the factory take them by value and move them here.
    TAutoImportParts m_parts;
};

} // namespace

std::unique_ptr<IBackgroundModes> MakeWorkstationBackgroundModes(TAutoImportParts parts)
{
    return std::make_unique<TWorkstationBackgroundModes>(std::move(parts));
}

} // namespace tarn
