#include <migration/widgets/sorvel_form.h>

#include <foundation/services/message_service.h>
#include <foundation/system/file_version.h>
#include <foundation/widgets/foundation_widgets.h>
#include <foundation/widgets/ui_support/qt_translations.h>

#include <QApplication>

TARN_EMBED_FILE_VERSION(TARN_VERSION_MAJOR, TARN_VERSION_MINOR, TARN_VERSION_PATCH, 0);

int main(int argc, char **argv)
{
    // Qt's own windows and texts in Russian, as the workstation has them: its file dialog, the
    // standard buttons, the database driver's messages.
    tarn::UseRussianDatesInQtWindows();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sorvel"));
    tarn::InstallQtTranslations();
    tarn::FitQtFileDialogColumns();
    // The title of the wizard's message boxes.
    tarn::SetApplicationTitle(QStringLiteral("Мастер миграции данных"));
    // The message boxes and the login dialog the wizard asks through.
    tarn::RegisterFoundationWidgets();
    tarn::TSorvelForm form;
    form.show();
    return QApplication::exec();
}
