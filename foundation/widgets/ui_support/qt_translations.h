#pragma once

namespace tarn {

// Qt's own texts in Russian (the file dialogs' captions and buttons, standard button texts,
// context menus of edits), whatever the machine's locale: the program speaks Russian. Installs
// Qt's Russian catalogue from Qt's translations folder on the application; false, with nothing
// changed, when it is not installed. After the application object exists; GUI thread.
bool InstallQtTranslations();

// Qt's own windows write dates and name file kinds by the machine's locale (the file dialogs'
// "16 Dec 2026", "PDF document" under an English or C locale): they are made to write them in
// Russian ("16.12.2026 10:00", "Документ PDF"). Qt reads the locale's names from the environment
// once, when it first needs the system locale: call this first thing in main, before anything
// uses a locale or the application object exists. Only that reading sees a Russian LC_TIME and
// LC_MESSAGES; the environment is left as it was, so the C library and the programs the
// workstation starts see the machine's.
void UseRussianDatesInQtWindows();

// Qt's file dialogs size their detail columns for English samples ("10/29/81 02:02PM"), so the
// Russian date and a type's name are cut: every file dialog shown in the program keeps its
// size, type and date columns fitted to their texts. Installs one watcher on the application
// for the run (again: nothing more). After the application object exists; GUI thread.
void FitQtFileDialogColumns();

} // namespace tarn
