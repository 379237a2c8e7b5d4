#pragma once

#include <foundation/system/desktop_hand_over.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace tarn::test {

// Stands in for the desktop's applications while it lives: HandFileToDesktop hands it every
// file instead of running xdg-open, and it keeps the files in the order they came. onOpen,
// when given, runs on each file before the hand-over returns, as the application would read
// or edit it. With setTaking(false) nothing takes a file: the hand-over answers false and the
// file is not kept. One at a time; the previous hand-over comes back when it goes. GUI thread.
class DesktopRecorder final
{
public:
    using TOnOpen = std::function<void(const QString &fileName)>;

    explicit DesktopRecorder(TOnOpen onOpen = {});
    ~DesktopRecorder();
    Q_DISABLE_COPY_MOVE(DesktopRecorder)

    const QStringList &opened() const { return m_opened; }
    void clear() { m_opened.clear(); }
    void setTaking(bool taking) { m_taking = taking; }

private:
    bool open(const QString &fileName);

    TOnOpen m_onOpen;
    QStringList m_opened;
    bool m_taking = true;
    TDesktopHandOver m_previous;
};

} // namespace tarn::test
