#include "desktop_recorder.h"

#include <QDesktopServices>
#include <QUrl>

namespace tarn::test {

static QString desktopRecorderScheme()
{
    return QStringLiteral("file");
}

DesktopRecorder::DesktopRecorder(TOnOpen onOpen)
    : m_onOpen(std::move(onOpen))
{
    setTaking(true);
}

DesktopRecorder::~DesktopRecorder()
{
    QDesktopServices::unsetUrlHandler(desktopRecorderScheme());
}

void DesktopRecorder::setTaking(bool taking)
{
    // openUrl answers whether it could call the handler, not what the handler answers: a method
    // the recorder lacks makes it say false without reaching the platform's services. Qt logs a
    // warning naming that method for each refused file.
    QDesktopServices::setUrlHandler(desktopRecorderScheme(), this,
                                    taking ? "open" : "nothingTakesTheFile");
}

void DesktopRecorder::open(const QUrl &url)
{
    const QString fileName = url.toLocalFile();
    m_opened << fileName;
    if (m_onOpen)
        m_onOpen(fileName);
}

} // namespace tarn::test
