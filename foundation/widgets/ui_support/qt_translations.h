#pragma once

namespace tarn {

// Qt's own texts in Russian (the file dialogs' captions and buttons, standard button texts,
// context menus of edits), whatever the machine's locale: the program speaks Russian. Installs
// Qt's Russian catalogue from Qt's translations folder on the application; false, with nothing
// changed, when it is not installed. After the application object exists; GUI thread.
bool InstallQtTranslations();

} // namespace tarn
