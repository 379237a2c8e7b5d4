#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace tarn {

class Exception;

// What bringing the disk archive's bodies back tells its caller. A handler sets stop to end the
// return after the body under way.
struct TDiskBodiesEvents
{
    // Every tenth row, from position 0.
    std::function<void(int position, int total, bool &stop)> progress;
    std::function<void(qint64 fileId, bool &stop)> fileNotFound;
    // A body that could not be loaded; without a handler the failure passes.
    std::function<void(qint64 fileId, const Exception &error, bool &stop)> failed;
};

// Brings the bodies of the disk archive in folder (its own layout, GetArchiveFilePath) back into
// the moved database on the run's session, inside its transaction, for every files_arh row with
// move_hdd "Y": the body and move_hdd "N" together, each under a savepoint of its own, so a body
// that fails leaves its row as it was and the others go on. When no row is left on disk, system
// parameter ArhiveHDD becomes "NO". Disk files stay. The workstation's tables are named with
// their schema: the session is the wizard's, pinned (ApplyWizardSession). False when a handler
// stopped it. Throws EDatabaseError when the server fails outside a body.
bool ReturnDiskBodies(QSqlDatabase &db, const QString &folder, const TDiskBodiesEvents &events);

} // namespace tarn
