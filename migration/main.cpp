#include <migration/widgets/sorvel_form.h>

#include <foundation/services/message_service.h>
#include <foundation/system/file_version.h>
#include <foundation/widgets/foundation_widgets.h>

#include <QApplication>

TARN_EMBED_FILE_VERSION(TARN_VERSION_MAJOR, TARN_VERSION_MINOR, TARN_VERSION_PATCH, 0);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sorvel"));
    // The title of the wizard's message boxes.
    tarn::SetApplicationTitle(QStringLiteral("Мастер миграции данных"));
    // The message boxes and the login dialog the wizard asks through.
    tarn::RegisterFoundationWidgets();
    tarn::TSorvelForm form;
    form.show();
    return QApplication::exec();
}
