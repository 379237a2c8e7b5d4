#include "desktop_hand_over.h"

#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static TDesktopHandOver &desktopHandOverInstead()
{
    static TDesktopHandOver handOver;
    return handOver;
}

TDesktopHandOver SetDesktopHandOver(TDesktopHandOver handOver)
{
    return std::exchange(desktopHandOverInstead(), std::move(handOver));
}

// The reason a finished xdg-open run gives for its exit status (the box's second line); empty
// when the file was opened.
static QString desktopHandOverFailure(bool crashed, int exitCode)
{
    if (crashed)
        return u"Программа xdg-open завершилась аварийно."_s;
    // The exit statuses xdg-open documents.
    switch (exitCode) {
    case 0:
        return {};
    case 2:
        return u"Файл не найден или недоступен для чтения."_s;
    case 3:
        return u"На рабочем столе нет приложения для файлов этого типа."_s;
    case 4:
        return u"Приложение для файлов этого типа завершилось с ошибкой."_s;
    default:
        return u"Программа xdg-open завершилась с кодом %1."_s.arg(exitCode);
    }
}

// The end of a watched run: nothing to say when the application took the file. A failure
// within the answer's time goes to refused when the caller gave one.
static void desktopHandOverFinished(QProcess &process, const QString &fileName,
                                    const TDesktopRefused &refused, bool answering)
{
    const QString reason =
        desktopHandOverFailure(process.exitStatus() != QProcess::NormalExit, process.exitCode());
    if (reason.isEmpty())
        return;
    // xdg-open's own words (the tools it tried) are for support.
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    WriteLog(u"xdg-open %1: %2 %3"_s.arg(fileName, reason, said.right(2000)));
    if (refused && answering) {
        refused(reason);
        return;
    }
    // The box names the file, not the temporary folder its copy lies in.
    ShowWarning(u"Файл %1 невозможно открыть.\r%2"_s.arg(QFileInfo(fileName).fileName(), reason));
}

bool HandFileToDesktop(const QString &fileName)
{
    return HandFileToDesktop(fileName, {});
}

bool HandFileToDesktop(const QString &fileName, TDesktopRefused refused)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return false;
    const QString file = info.absoluteFilePath();
    // By the owner, group and other bits alone: the "user" flags tell what this process may
    // do (root may write anything) and would be set as the owner's.
    const QFile::Permissions mode = QFile::permissions(file);
    if (mode & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
        QFile::setPermissions(file, mode & (QFile::ReadOwner | QFile::WriteOwner |
                                            QFile::ReadGroup | QFile::WriteGroup |
                                            QFile::ReadOther | QFile::WriteOther));
    if (const TDesktopHandOver &instead = desktopHandOverInstead())
        return instead(file);
    const QString program = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (program.isEmpty()) {
        WriteLog(u"xdg-open не найден: файл %1 не передан приложению рабочего стола"_s.arg(file));
        return false;
    }
    // Owned by the application until the run ends: the caller does not wait for it.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({file});
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer started;
    started.start();
    QObject::connect(process, &QProcess::finished, process,
                     [process, file, started, refused = std::move(refused)] {
                         // A run still going when the program ends is killed with it: no
                         // failure of the file.
                         if (QCoreApplication::closingDown())
                             return;
                         process->deleteLater();
                         desktopHandOverFinished(*process, file, refused,
                                                 started.elapsed() < kDesktopAnswerMs);
                     });
    process->start();
    if (!process->waitForStarted()) {
        WriteLog(u"xdg-open не запущен для %1: %2"_s.arg(file, process->errorString()));
        delete process;
        return false;
    }
    return true;
}

void OpenFileWithDesktop(const QString &fileName)
{
    if (!HandFileToDesktop(fileName))
        ShowWarningFmt(u"Файл %1 невозможно открыть."_s, nullptr, QFileInfo(fileName).fileName());
}

} // namespace tarn
