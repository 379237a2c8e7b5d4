#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

namespace tarn::test {

// Stands in for the desktop's applications while it lives: QDesktopServices::openUrl hands it
// every "file" link and it keeps the local files in the order they came. onOpen, when given,
// runs on each file before openUrl returns, as the application would read or edit it. With
// setTaking(false) nothing takes a file: openUrl answers false and the file is not kept. One at
// a time (the desktop holds one handler per scheme); GUI thread.
class DesktopRecorder final : public QObject
{
    Q_OBJECT

public:
    using TOnOpen = std::function<void(const QString &fileName)>;

    explicit DesktopRecorder(TOnOpen onOpen = {});
    ~DesktopRecorder() override;
    Q_DISABLE_COPY_MOVE(DesktopRecorder)

    const QStringList &opened() const { return m_opened; }
    void clear() { m_opened.clear(); }
    void setTaking(bool taking);

private Q_SLOTS:
    void open(const QUrl &url);

private:
    TOnOpen m_onOpen;
    QStringList m_opened;
};

} // namespace tarn::test
