/*
 * Points the environment at a private XDG tree in a temporary folder, so that an xdg-open started
 * by a test finds the applications registered here. The constructor makes the folders and changes
 * the variables through setEnv, which notes each old value first. Handle then adds a script, its
 * .desktop entry and its default; the scripts share one log, which Opened reads back.
 */
#include "desktop_handlers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tarn::test {

// A function of its own returning void, as ASSERT_TRUE needs: a failed open ends this helper only,
// and its caller goes on.
static void desktopHandlersWrite(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    file.write(bytes);
}

DesktopHandlers::DesktopHandlers()
{
    const QString root = m_dir.path();
    for (const char *folder : {"data/applications", "config", "system"})
        QDir().mkpath(root + u'/' + QLatin1StringView(folder));
    setEnv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    setEnv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    setEnv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/system")));
    // No desktop's own opener, and a display: xdg-open looks applications up only with one.
    setEnv("XDG_CURRENT_DESKTOP", QByteArrayLiteral("X-Generic"));
    setEnv("DISPLAY", QByteArrayLiteral(":tarn-test"));
    setEnv("WAYLAND_DISPLAY", std::nullopt);
    setEnv("BROWSER", QByteArrayLiteral("false"));
}

DesktopHandlers::~DesktopHandlers()
{
    // Backwards, so that a variable changed twice ends with the value it had before the first
    // change.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            qputenv(it->first, *it->second);
        else
            qunsetenv(it->first);
    }
}

void DesktopHandlers::setEnv(const char *name, const std::optional<QByteArray> &value)
{
    // qgetenv gives an empty array for an unset variable too, so the check keeps "unset" apart
    // from "set but empty". Only the pointer to the name is kept: it must outlive the object, as a
    // literal does.
    m_saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                   ? std::optional<QByteArray>(qgetenv(name))
                                   : std::nullopt);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

void DesktopHandlers::Handle(const QString &mimeType, int exitStatus)
{
    // The count of defaults so far keeps the ids apart: tarn-test-0, then tarn-test-1.
    const QString id = QStringLiteral("tarn-test-%1").arg(m_defaults.size());
    const QString script = m_dir.filePath(id + QStringLiteral(".sh"));
    desktopHandlersWrite(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n"
                                                "exit %2\n")
                                     .arg(m_dir.filePath(QStringLiteral("opened.log")))
                                     .arg(exitStatus)
                                     .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    desktopHandlersWrite(
        m_dir.filePath(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop")),
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n"
                       "Exec=%2 %f\nMimeType=%3;\n")
            .arg(id, script, mimeType)
            .toUtf8());
    m_defaults << mimeType + u'=' + id + QStringLiteral(".desktop");
    // Written whole each time from m_defaults, so the types handled earlier keep their
    // applications.
    desktopHandlersWrite(
        m_dir.filePath(QStringLiteral("config/mimeapps.list")),
        (QStringLiteral("[Default Applications]\n") + m_defaults.join(u'\n') + u'\n').toUtf8());
}

QStringList DesktopHandlers::Opened() const
{
    QFile log(m_dir.filePath(QStringLiteral("opened.log")));
    // The first script to run creates the log; until then no file was opened.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace tarn::test
