#pragma once

#include <QString>

namespace tarn {

// The kinds of files the user saves or picks, each with a folder of its own: a list exported
// to a spreadsheet does not send him to where he last loaded a package from.
enum class TUserFolder {
    General,      // every other file dialog (setting LASTDIR)
    SavedFiles,   // documents and received files saved to disk ("Выгрузить", "Сохранить файл
                  // на диске", "Сохранить как ...")
    PdfExports,   // the preview's "Экспорт" of a report or a letter
    Spreadsheets, // lists exported to a spreadsheet ("В Excel", "Выгрузить в Excel")
    LogArchives,  // the packed program log
    Packages,     // packages and files loaded by hand ("Загрузить")
};

// The folder the user's file dialogs of that kind start in: the one he last chose a file of
// that kind in (kept in the INI file) while it is there, else his documents folder, else his
// home; never the program's folder, which is no place of his. GUI thread.
QString LastUserFolder(TUserFolder kind = TUserFolder::General);
// Keeps the folder of file as the kind's folder, written back to the INI file.
void RememberLastUserFolder(const QString &file, TUserFolder kind = TUserFolder::General);

} // namespace tarn
