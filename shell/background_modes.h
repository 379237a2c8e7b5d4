#pragma once

#include <memory>

namespace tarn {

struct TAutoImportParts;

// The exchange's background modes as the shell's windows start and stop them: the online mode
// (the program's one monitor) and the automatic export/import window. The main window gets
// them at construction; the settings dialog takes them from it for its page "Режимы обмена".
// Without them the automatic window's action and the page's start and stop buttons stand
// disabled and nothing starts by itself. The program's come from
// MakeWorkstationBackgroundModes; a test hands its own, so that no background thread or modal
// window starts. GUI thread.
class IBackgroundModes
{
public:
    virtual ~IBackgroundModes() = default;
    // Starts the online mode, asking first when this computer or user is not the one
    // configured for its automatic start; true when it started.
    virtual bool StartOnline() = 0;
    // Stops the online mode when it runs; a stopped one is left alone without a word.
    virtual void StopOnline() = 0;
    // At the main window's first showing, in exchange mode ONLINE with autostart set for this
    // user and computer: asks and starts the online mode.
    virtual void AutoStartOnline() = 0;
    // Shows the automatic export/import window modally.
    virtual void ShowAutoExportImport() = 0;
};

// The program's: the exchange's online monitor and its automatic export/import window, whose
// import moves the documents it loads through parts (the workflow's, above the exchange).
std::unique_ptr<IBackgroundModes> MakeWorkstationBackgroundModes(TAutoImportParts parts);

} // namespace tarn
