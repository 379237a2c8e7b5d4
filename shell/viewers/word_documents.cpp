#include "word_documents.h"

#include <documents/blob/blob_fields.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_utils.h>
#include <foundation/system/office_file_kind.h>
#include <platform/core/exceptions.h>
#include <shell/shell_viewers.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUrl>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// How long one headless run may take: a first start with a fresh profile takes seconds.
static constexpr int kOfficeRunMs = 180000;

// The profile's settings: macro security "very high" (only signed macros from trusted places,
// and there are none), macros switched off altogether, and no linked content (pictures of an
// HTML or word-processor document) loaded from outside the trusted places, which are none.
static constexpr char kOfficeProfileSettings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value></prop>"
    "</item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>true</value></prop>"
    "</item>\n"
    "</oor:items>\n";

static TOfficeSuite::TPrintArguments &officePrintArguments()
{
    static TOfficeSuite::TPrintArguments arguments;
    return arguments;
}

TOfficeSuite::TPrintArguments TOfficeSuite::SetPrintArguments(TPrintArguments arguments)
{
    return std::exchange(officePrintArguments(), std::move(arguments));
}

QString TOfficeSuite::Program()
{
    return QStandardPaths::findExecutable(u"soffice"_s);
}

// A document of the allow-list, as an absolute path; anything else is refused.
static QString officeDocumentArgument(const QString &fileName)
{
    if (OfficeFileKindOf(fileName) == TOfficeFileKind::None)
        throw EInfoException(u"Файл %1 не является документом Word, RTF или Word 2007: "
                             u"программа не передает его офисному пакету."_s.arg(
                                 QFileInfo(fileName).fileName()));
    return QFileInfo(fileName).absoluteFilePath();
}

void TOfficeSuite::run(const QStringList &arguments)
{
    const QString program = Program();
    if (program.isEmpty())
        throw EInfoException(u"Офисный пакет (soffice) не установлен: документ невозможно "
                             u"показать или напечатать."_s);
    // A fresh profile of our own for every run: no settings, macros or trusted places of the
    // user's profile apply, and two runs never share one.
    const QString profile = CreatePrivateTempDir(u"office"_s);
    const auto removeProfile = qScopeGuard([&profile] { QDir(profile).removeRecursively(); });
    QDir().mkpath(profile + u"/user"_s);
    QFile settings(profile + u"/user/registrymodifications.xcu"_s);
    if (!settings.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        settings.write(kOfficeProfileSettings) != qint64(sizeof kOfficeProfileSettings - 1))
        throw EFileError(u"Не удалось создать профиль офисного пакета в %1"_s.arg(profile));
    settings.close();
    QProcess process;
    process.setProgram(program);
    process.setArguments(QStringList{u"-env:UserInstallation="_s +
                                         QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                                     u"--headless"_s, u"--invisible"_s, u"--norestore"_s,
                                     u"--nologo"_s, u"--nodefault"_s, u"--nolockcheck"_s} +
                         arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted() || !process.waitForFinished(kOfficeRunMs)) {
        process.kill();
        process.waitForFinished();
        throw Exception(u"Офисный пакет не выполнил задание: %1"_s.arg(process.errorString()));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Exception(u"Офисный пакет завершился с ошибкой %1\r%2"_s.arg(process.exitCode())
                            .arg(QString::fromLocal8Bit(process.readAll()).trimmed()));
}

static TOfficeSuite::TDefaultPrinterSource &officeDefaultPrinterSource()
{
    static TOfficeSuite::TDefaultPrinterSource source;
    return source;
}

TOfficeSuite::TDefaultPrinterSource
TOfficeSuite::SetDefaultPrinterSource(TDefaultPrinterSource source)
{
    return std::exchange(officeDefaultPrinterSource(), std::move(source));
}

QString TOfficeSuite::DefaultPrinter()
{
    if (const TDefaultPrinterSource &source = officeDefaultPrinterSource())
        return source();
    return QPrinterInfo::defaultPrinterName();
}

QStringList TOfficeSuite::PrintArguments(const QString &fileName, const QString &printer)
{
    const QString document = officeDocumentArgument(fileName);
    // The printer is named to the suite: its own "default" without one set up prints nowhere
    // and still reports success.
    const QString chosen = printer.isEmpty() ? DefaultPrinter() : printer;
    if (chosen.isEmpty())
        throw EInfoException(u"Документ %1 не напечатан: в системе не назначен принтер по "
                             u"умолчанию.\rОткройте его в окне просмотра («Предварительный "
                             u"просмотр»): там его можно напечатать на выбранном принтере или "
                             u"сохранить в PDF («Экспорт»)."_s.arg(QFileInfo(fileName).fileName()));
    return {u"--pt"_s, chosen, document};
}

void TOfficeSuite::Print(const QString &fileName, const QString &printer)
{
    const QStringList arguments = PrintArguments(fileName, printer);
    if (const TPrintArguments &instead = officePrintArguments()) {
        run(instead(arguments.at(2), arguments.at(1)));
        return;
    }
    run(arguments);
}

QString TOfficeSuite::ConvertToPdf(const QString &fileName, const QString &outFolder,
                                  TOfficeImport import)
{
    const QString document = import == TOfficeImport::ByContent
                                 ? officeDocumentArgument(fileName)
                                 : QFileInfo(fileName).absoluteFilePath();
    const QString folder = QFileInfo(outFolder).absoluteFilePath();
    QStringList arguments;
    // A named filter reads the file as that kind only, so its content cannot make it another.
    if (import == TOfficeImport::Html)
        arguments << u"--infilter=HTML (StarWriter)"_s;
    else if (import == TOfficeImport::Text)
        arguments << u"--infilter=Text (encoded):UTF8,LF,,,"_s;
    run(arguments + QStringList{u"--convert-to"_s, u"pdf:writer_pdf_Export"_s, u"--outdir"_s,
                                folder, document});
    const QString pdf = folder + u'/' + QFileInfo(document).completeBaseName() + u".pdf"_s;
    if (!QFileInfo::exists(pdf))
        throw Exception(u"Офисный пакет не создал файл %1"_s.arg(pdf));
    return pdf;
}

static TWordEditDone &wordEditDone()
{
    static TWordEditDone done;
    return done;
}

TWordEditDone SetWordEditDone(TWordEditDone done)
{
    return std::exchange(wordEditDone(), std::move(done));
}

// The desktop's application gives no sign that it has let the file go: the user tells.
static bool wordDocumentsAskDone(const QString &workingFile)
{
    if (const TWordEditDone &done = wordEditDone())
        return done(workingFile);
    return MsgBox(u"Документ %1 открыт для правки.\rСохраните его в приложении и закройте, "
                  u"затем нажмите ОК, чтобы записать изменения. Отмена оставит документ "
                  u"прежним."_s.arg(QFileInfo(workingFile).fileName()),
                  nullptr, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

static QByteArray wordDocumentsReadFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать файл «%1»\r%2"_s.arg(fileName,
                                                                    file.errorString()));
    return file.readAll();
}

// An empty document the desktop's word processor opens: RTF needs no office suite to make.
static constexpr char kEmptyRtfDocument[] = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\pard\\par}";

void EditWordDocumentField(TDataSet &dataSet, const QString &fieldName, const QString &fileName,
                           bool readOnly, bool mustExist, bool keepTempFile, bool zipped)
{
    const TField &field = dataSet.FieldByName(fieldName);
    if (field.IsNull() && (readOnly || mustExist))
        throw Exception(u"Содержимое Word документа отсутсвует!"_s);
    const QString name = PlainFileName(fileName);
    if (name.isEmpty())
        throw EArgumentError(u"Недопустимое имя файла документа: %1"_s.arg(fileName));

    QByteArray body;
    if (field.IsNull())
        body = kEmptyRtfDocument;
    else
        body = zipped ? UnzipBlobToStream(field) : field.AsBytes();
    // The working file lives in a folder only this user may enter, under a name nobody can
    // take before us.
    const QString folder = CreatePrivateTempDir(u"word"_s);
    QString working = folder + u'/' + name;
    {
        QFile file(working);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            file.write(body) != body.size())
            throw EFileError(u"Не удалось записать файл «%1»\r%2"_s.arg(working,
                                                                       file.errorString()));
    }
    const auto removeWorking = [&] {
        if (keepTempFile)
            return;
        QFile::remove(working);
        QDir().rmdir(folder);
    };
    const TOfficeFileKind kind = OfficeFileKindOf(working);
    if (kind == TOfficeFileKind::None) {
        QFile::remove(working);
        QDir().rmdir(folder);
        throw EInfoException(u"Содержимое поля не является документом Word, RTF или Word 2007: "
                             u"программа не передает его другим приложениям."_s);
    }
    // The application is chosen by the name: the name follows the content.
    const QString typed = OfficeFileNameFor(working, kind);
    if (typed != working && QFile::rename(working, typed))
        working = typed;
    QFile::setPermissions(working, readOnly ? QFile::ReadOwner
                                            : QFile::ReadOwner | QFile::WriteOwner);
    if (!OpenFileOnDesktop(working, false)) {
        QFile::setPermissions(working, QFile::ReadOwner | QFile::WriteOwner);
        removeWorking();
        throw EInfoException(u"Документ %1 невозможно открыть: на рабочем столе нет приложения "
                             u"для него."_s.arg(QFileInfo(working).fileName()));
    }
    // A view stores nothing and cannot tell when the application is done reading.
    if (readOnly)
        return;
    const bool store = wordDocumentsAskDone(working);
    const auto cleanup = qScopeGuard(removeWorking);
    if (!store)
        return;
    const QByteArray edited = wordDocumentsReadFile(working);
    if (!field.IsNull() && edited == body)
        return;
    if (zipped)
        LoadBlobFromFileZipped(dataSet, working, fieldName);
    else
        CheckBlobError(LoadBlobFromFile(dataSet, working, fieldName));
}

} // namespace tarn
