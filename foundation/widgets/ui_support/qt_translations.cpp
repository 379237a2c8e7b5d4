#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool InstallQtTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Owned by the application; one catalogue for the whole run.
    auto *translator = new QTranslator(app);
    if (!translator->load(u"qtbase_ru"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace tarn
