#pragma once

#include "order_sender.h"

namespace tarn {

// The folder transport: each package is put into the outgoing exchange folder, where the
// depository's side picks it up. Held by the sender registry; a run uses it on its thread.
class TDirOrderSender final : public TOrderSender
{
public:
    TDirOrderSender();

    // Each package arrives whole under its own name, replacing one of that name; a package
    // that cannot be put there raises EFileError, so its documents stay to be sent again.
    void TransmitFiles(const QStringList &files) override;
    // Stops the run silently after its warning when no folder is set; makes a missing one.
    void Initialize() override;
    void LoadParams() override;
    void SaveParams() override;

    // Setting COMMFOLDERS_EXPORTDIR, with a trailing "/" when not empty.
    QString Folder;
};

} // namespace tarn
