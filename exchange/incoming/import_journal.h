#pragma once

#include <QString>

namespace tarn {

// The rows of the import journal (imports, imp_packages, imp_files, imp_actions) and the
// stored package's name and hash, on the calling thread's data module inside the run's
// transaction. Values are bound; texts are stored as received, cut to their columns. New keys
// come from the insert itself. Database failures throw EDatabaseError.

// A run's row (setting UserID, the database's clock); success false for a parked package's.
qint64 InsertImport(bool success);
void InsertImportAction(qint64 importId, qint64 objectId, bool isPackage, const QString &errorText,
                        bool success, const QString &actionName);
qint64 InsertImportPackage(qint64 importId);
// The link of the package's row to its stored file (stored under its received name and hash,
// StorePackageFile); a refused package's row has none.
void SetImportPackageFile(qint64 packageId, qint64 fileId);
// Stores a received package as it came (type IMP_PKG, uncompressed) under its received name
// and hash (empty: none); the new files id.
qint64 StorePackageFile(const QString &file, const QString &receivedName, const QString &hash);
// An importer took the package.
void MarkImportPackageImported(qint64 packageId);
// fileId 0: a file of a refused package, journaled without a stored file.
qint64 InsertImportFile(qint64 packageId, qint64 fileId);
void SetImportLogFile(qint64 importId, qint64 fileId);
// The run's messages were marked handled at their source (after its commit).
void SetImportMarksFinal(qint64 importId);

// Whether a package of this hash was already taken by an importer in a committed run: with
// onlyOnce any such run counts; without it only a run whose marks never became final (the
// program stopped between its commit and the marks), so a message left at its source by that
// stop is not imported twice (the current run, not committed yet, aside).
bool IsPackageProcessed(const QString &hash, bool onlyOnce, qint64 currentImportId);
// Whether any stored package has this hash (the web receiver's test).
bool IsPackageHashStored(const QString &hash);

} // namespace tarn
