/*
 * Builds the path and text of the bus activation file, then writes or deletes it. Writing and
 * removing both ask AutomationServiceFilePath() for the place, so a removal finds what was written
 * only while XDG_DATA_HOME and the home folder stay the same. The file's name and its Name entry
 * share TAutomationServer::ServiceName().
 */
#include "service_file.h"

#include "automation_server.h"

#include <foundation/log/log_file.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtGlobal>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString AutomationServiceFilePath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG base directory rules ignore a relative value.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    return dataHome + u"/dbus-1/services/"_s + TAutomationServer::ServiceName() + u".service"_s;
}

// The bus splits the Exec line as a shell would: a path with blanks or quotes goes in single
// quotes.
static QString serviceExecProgram(const QString &programPath)
{
    static constexpr QStringView plain = u"/._-+,:@%";
    const bool needsQuotes = std::any_of(programPath.cbegin(), programPath.cend(), [](QChar c) {
        return !c.isLetterOrNumber() && !plain.contains(c);
    });
    if (!needsQuotes)
        return programPath;
    QString quoted = programPath;
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: /opt/it's becomes '/opt/it'\''s'.
    return u'\'' + quoted.replace(u"'"_s, u"'\\''"_s) + u'\'';
}

void WriteAutomationServiceFile(const QString &programPath)
{
    const QString fileName = AutomationServiceFilePath();
    // The result is not looked at: a folder that could not be made shows as a failed open below.
    QDir().mkpath(QFileInfo(fileName).path());
    const QString text = u"[D-BUS Service]\nName="_s + TAutomationServer::ServiceName() +
                         u"\nExec="_s + serviceExecProgram(programPath) + u" -automation\n"_s;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Exception(
            LogFormat(u"Не удалось записать файл \"%1\": %2"_s, fileName, file.errorString()));
}

void RemoveAutomationServiceFile()
{
    QFile file(AutomationServiceFilePath());
    if (file.exists() && !file.remove())
        throw Exception(LogFormat(u"Не удалось удалить файл \"%1\": %2"_s, file.fileName(),
                                  file.errorString()));
}

} // namespace tarn
