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
    // so its documents stay to be sent again.
    void TransmitFiles(const QStringList &files) override;
    // Once the run's packages are stored, the staged ones get their own names (replacing one
    // of that name); a run undone drops them, and one whose commit went without an answer asks
    // the store. So a run that dies before its commit has handed nothing over, and its
    // documents travel once, with the next run; what cannot be settled now (the server away)
    // waits for the next run's Initialize.
    void CompleteTransmission(TTransmissionOutcome outcome) override;
    // Stops the run silently after its warning when no folder is set; makes a missing one.
    // Settles what a run that died left staged: a package stored by its committed run is
    // handed over, any other dropped.
    void Initialize() override;
    void LoadTransportParams() override;
    void SaveParams() override;

    // Setting COMMFOLDERS_EXPORTDIR, with a trailing "/" when not empty.
    QString Folder;

private:
    // Staged copies of this run: their target names in the folder.
    QStringList m_staged;
};

} // namespace tarn
