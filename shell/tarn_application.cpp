/*
 * Wraps Qt's event delivery so that exceptions are stopped here, before they can unwind into Qt's
 * event loop.
 */
#include "tarn_application.h"

#include "exception_handler.h"

#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTarnApplication::TTarnApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

TTarnApplication::~TTarnApplication() = default;

bool TTarnApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        aeEventHandlerException(e);
    } catch (const std::exception &e) {
        // Wrapped so that standard exceptions go the same way; what() is read as UTF-8.
        aeEventHandlerException(Exception(QString::fromUtf8(e.what())));
    } catch (...) {
        aeEventHandlerException(Exception(u"Неизвестная ошибка"_s));
    }
    // Every catch ends here, EAbort without a report.
    return false;
}

} // namespace tarn
