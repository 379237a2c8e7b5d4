#pragma once

#include <QString>

namespace tarn {

// The program folder: everything kept "beside the program" (settings, layout file, logs,
// connection file, Tmp, Import, the file database) lives here. It is the executable's folder,
// or the folder named by the environment variable TARN_HOME (tests, read-only installations).
// Absolute, "/"-separated, without a trailing separator.
QString ProgramDir();

// The program file's full path as the program's files are named after it: the executable's
// name inside ProgramDir() ("<dir>/tarn"). Its "extension replaced" names (".ini", ".grd",
// ".log") come from ProgramFileWithExt().
QString ProgramFilePath();

// ProgramFilePath() with its extension (if any) replaced by ext, which begins with ".".
QString ProgramFileWithExt(const QString &ext);

// Replaces the extension of the last part of path by ext ("a/b.c" + ".ini" = "a/b.ini";
// "a.b/c" + ".ini" = "a.b/c.ini").
QString ChangeFileExt(const QString &path, const QString &ext);

} // namespace tarn
