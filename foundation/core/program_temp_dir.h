#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

// The program's own temporary folder: one unique folder per run inside the folder of setting
// TempDir, so that the end of the program removes exactly what this run made and never what
// somebody else keeps in TempDir. The program entry makes it at start-up and the shutdown
// removes it; any thread may ask for it. "/"-separated, without a trailing separator.

// This run's folder; before CreateProgramTempDir (tests, the migration wizard) or after
// RemoveProgramTempDir: setting TempDir, or the system's temporary folder when that is empty
// or there are no settings.
QString ProgramTempDir();

// Makes the run's folder "tarn-<pid>-XXXXXX" inside base (created when missing; relative to the
// program folder), or inside the system's temporary folder when base is empty or cannot hold it
// (a read-only program folder); returns it. A folder made earlier is kept and returned.
QString CreateProgramTempDir(const QString &base);

// A new folder "<prefix>-<pid>-XXXXXX" inside ProgramTempDir() that only this user may enter
// (0700), for files handed to other programs: nobody else can read them or put a file of the
// same name in their place. It stays until the run's folder goes. Throws EFileError when it
// cannot be made.
QString CreatePrivateTempDir(const QString &prefix);

// Removes the run's folder with everything in it (links are removed, never followed); nothing
// when none was made. A failure is written to the program log.
void RemoveProgramTempDir();

// The start-up clean-up of what sessions killed with their process left, decrypted files
// among it: removes the user's folders "<prefix>-<pid>-XXXXXX" whose process is gone from the
// folder of setting TempDir ("tarn-" ones also from the system's temporary folder, where a
// session falls back), and folders "tarn-XXXXXX" of versions that did not name their process.
// Folders of the prefixes in leftToOthers are another clean-up's: it must put right what they
// record first (the receive runs' "recv"). Each removal is written to the program log.
void RemoveStaleProgramTempDirs(const QStringList &leftToOthers = {});

// Whether path lies inside the program's temporary folders (the folder of setting TempDir,
// this run's folder): what the program decrypts, unpacks or takes out of the database for
// viewing is written there, so a new file there is made readable by its owner alone.
bool IsInProgramTemp(const QString &path);

} // namespace tarn
