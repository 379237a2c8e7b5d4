#pragma once

#include <QString>

namespace tarn {

// The program's own temporary folder: one unique folder per run inside the folder of setting
// TempDir, so that the end of the program removes exactly what this run made and never what
// somebody else keeps in TempDir. The program entry makes it at start-up and the shutdown
// removes it; any thread may ask for it. "/"-separated, without a trailing separator.

// This run's folder; before CreateProgramTempDir (tests, the migration wizard) or after
// RemoveProgramTempDir: setting TempDir, or the system's temporary folder when that is empty
// or there are no settings.
QString ProgramTempDir();

// Makes the run's folder "tarn-XXXXXX" inside base (created when missing), or inside the
// system's temporary folder when base is empty or cannot hold it (a read-only program folder);
// returns it. A folder made earlier is kept and returned.
QString CreateProgramTempDir(const QString &base);

// A new folder "<prefix>-XXXXXX" inside ProgramTempDir() that only this user may enter (0700),
// for files handed to other programs: nobody else can read them or put a file of the same name
// in their place. It stays until the run's folder goes. Throws EFileError when it cannot be made.
QString CreatePrivateTempDir(const QString &prefix);

// Removes the run's folder with everything in it (links are removed, never followed); nothing
// when none was made. A failure is written to the program log.
void RemoveProgramTempDir();

} // namespace tarn
