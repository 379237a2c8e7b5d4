#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace tarn::test {

// A desktop of the test's own for xdg-open while it lives: private XDG folders (no handler of
// the machine is seen), each handled MIME type with a .desktop application whose program is a
// shell script that logs the file it is given and ends with the exit status it was made with.
// xdg-open is told of no desktop of its own but of a display (it looks up applications only
// then) and given a browser that opens nothing, so a type without an application ends as "no
// method available". The
// environment comes back when it goes. Only the processes started meanwhile see it.
class DesktopHandlers
{
public:
    DesktopHandlers();
    ~DesktopHandlers();
    Q_DISABLE_COPY_MOVE(DesktopHandlers)

    // The default application of mimeType ends with exitStatus.
    void Handle(const QString &mimeType, int exitStatus);
    // The files the applications were given, in order.
    QStringList Opened() const;

private:
    void setEnv(const char *name, const std::optional<QByteArray> &value);

    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
    QStringList m_defaults;
};

} // namespace tarn::test
