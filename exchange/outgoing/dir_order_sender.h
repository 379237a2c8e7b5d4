#pragma once

#include "order_sender.h"

namespace tarn {

// The folder transport: each package is put into the outgoing exchange folder, where the
// depository's side picks it up. Held by the sender registry; a run uses it on its thread.
class TDirOrderSender final : public TOrderSender
{
public:
    TDirOrderSender();

    // Each package is copied whole into the folder under a hidden staging name the
    // depository's side does not take; a package that cannot be put there raises EFileError,
    // so its documents stay to be sent again. Once the server has said whether the run's
    // transaction was stored (AfterTransactionSettles), the staged ones get their own names
    // (replacing one of that name), or are dropped. So a run that dies before its commit has
    // handed nothing over, and its documents travel once, with the next run; one whose
    // COMMIT's answer was lost hands its packages over once the server says it was stored,
    // whichever thread of the program learns it.
    void TransmitFiles(const QStringList &files) override;
    // Stops the run silently after its warning when no folder is set; makes a missing one.
    // Settles what a run that died left staged, once the program's commits lost on the way
    // are settled (until then the run does not start, and the clerk reads why): a package
    // stored by its committed run is handed over, any other dropped.
    void Initialize() override;
    void LoadTransportParams() override;
    void SaveParams() override;

    // Setting COMMFOLDERS_EXPORTDIR, with a trailing "/" when not empty.
    QString Folder;
};

} // namespace tarn
