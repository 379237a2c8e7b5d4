#pragma once

#include <QString>

#include <functional>

namespace tarn {

// Progress of a long file-store run: done and total counts, a cancel flag the callee may set,
// and the caption of the current stage.
using TFileStoreProgress =
    std::function<void(int done, int total, bool &cancel, const QString &caption)>;

// Moves every body still in the database (live files and archived bodies in files_arh) into
// the disk archive, in batches of 100 ids, each file in its own transaction: its disk file is
// complete before the row gives its body up. Then sets system parameter ArhiveHDD to "YES",
// also after a cancel from progress (called after each batch). A failure ends the run and is
// thrown; files moved before stay moved and the failing one keeps its body. Calling thread's
// data module; it processes no window messages itself.
void MoveArchivedFilesToDisk(const TFileStoreProgress &progress = {});

} // namespace tarn
