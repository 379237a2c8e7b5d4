#pragma once

#include <QString>

namespace tarn {

// The folder the user's file dialogs start in: the one he last chose a file in (setting
// LASTDIR, kept in the INI file) while it is there, else his documents folder, else his home;
// never the program's folder, which is no place of his. GUI thread.
QString LastUserFolder();
// Keeps the folder of file as LASTDIR, written back to the INI file.
void RememberLastUserFolder(const QString &file);

} // namespace tarn
