#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace tarn::test {

// Takes the desktop's "file" links in place of the desktop's applications while it lives.
class FileUrlCatcher final : public QObject
{
    Q_OBJECT

public:
    FileUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "take"); }
    ~FileUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    Q_DISABLE_COPY_MOVE(FileUrlCatcher)

    QList<QUrl> taken;

public Q_SLOTS:
    void take(const QUrl &url) { taken << url; }
};

} // namespace tarn::test
