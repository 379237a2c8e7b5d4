#include "word_documents.h"

#include "office_sandbox.h"
#include "pdf_pages.h"
#include "print_run.h"
#include "print_spool.h"

#include <documents/blob/blob_fields.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/log/tarn_log.h>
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
#include <QTemporaryDir>
#include <QUrl>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The profile's settings: macro security "very high" (only signed macros from trusted places,
// and there are none), macros switched off altogether, and no linked content (pictures of an
// HTML or word-processor document) loaded from outside the trusted places, which are none.
// The sandbox has no network and no file of the machine besides, whatever a document links.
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

static TOfficeSuite::TPdfPrinter &officePdfPrinter()
{
    static TOfficeSuite::TPdfPrinter printer;
    return printer;
}

TOfficeSuite::TPdfPrinter TOfficeSuite::SetPdfPrinter(TPdfPrinter printer)
{
    return std::exchange(officePdfPrinter(), std::move(printer));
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

static QString officeProgram()
{
    const QString program = TOfficeSuite::Program();
    if (program.isEmpty())
        throw EInfoException(u"Офисный пакет (soffice) не установлен: документ невозможно "
                             u"показать или напечатать."_s);
    return program;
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

QString TOfficeSuite::PrinterFor(const QString &fileName, const QString &printer)
{
    officeDocumentArgument(fileName);
    // The printer is named explicitly: a printer object without one set up prints nowhere and
    // still reports success.
    const QString chosen = printer.isEmpty() ? DefaultPrinter() : printer;
    if (chosen.isEmpty())
        throw ERefusal(
            u"Документ %1 не напечатан: в системе не назначен принтер по "
            u"умолчанию.\r%2"_s.arg(QFileInfo(fileName).fileName(), NoDefaultPrinterAdvice()));
    return chosen;
}

// The PDF's pages drawn into a spool of the session's folder, one page and one band at a time,
// then handed to the named printer (PrintPages). A cancel is heard between two bands while the
// pages are drawn and between two parts of the spool while it is handed over; the spool goes
// either way.
static void officePrintPdf(const QString &pdfFile, const QString &printer, const QString &title,
                           const TOfficeSuite::TCancelled &cancelled,
                           const TOfficeSuite::TProgress &progress)
{
    const TPdfPages pages(pdfFile, title, {}, {}, cancelled);
    PrintPages(pages, TPrintTarget{printer}, cancelled, progress);
}

void TOfficeSuite::Print(const QString &fileName, const QString &printer,
                         const TCancelled &cancelled, const TProgress &progress)
{
    const QString chosen = PrinterFor(fileName, printer);
    const TPdfPrinter &instead = officePdfPrinter();
    // Said before the conversion, which may take minutes.
    if (!instead)
        PrintSystem()->RequirePrinter(chosen);
    QDir().mkpath(ProgramTempDir());
    const QTemporaryDir work(ProgramTempDir() + u"/print-XXXXXX"_s);
    if (!work.isValid())
        throw EFileError(u"Не удалось создать временную папку: %1"_s.arg(work.errorString()));
    if (progress)
        progress(-1, u"Преобразование документа в PDF"_s);
    const QString pdf = ConvertToPdf(fileName, work.path(), TOfficeImport::ByContent, cancelled);
    if (instead)
        instead(pdf, chosen);
    else
        officePrintPdf(pdf, chosen, QFileInfo(fileName).fileName(), cancelled, progress);
}

void TOfficeSuite::RequireConvertibleSize(const QString &fileName)
{
    const qint64 size = QFileInfo(fileName).size();
    if (size > OfficeLimits().inputBytes)
        throw EOfficeConversionError(QFileInfo(fileName).fileName(), TOfficeLimit::Size, size);
}

QString TOfficeSuite::ConvertToPdf(const QString &fileName, const QString &outFolder,
                                  TOfficeImport import, const TCancelled &cancelled)
{
    const QString document = import == TOfficeImport::ByContent
                                 ? officeDocumentArgument(fileName)
                                 : QFileInfo(fileName).absoluteFilePath();
    const QString program = officeProgram();
    RequireConvertibleSize(document);
    // The sandbox writes into a folder of its own, so it never sees the document's copy as
    // writable nor anything else of outFolder.
    QDir().mkpath(outFolder);
    QTemporaryDir written(QFileInfo(outFolder).absoluteFilePath() + u"/office-XXXXXX"_s);
    if (!written.isValid())
        throw EFileError(u"Не удалось создать временную папку: %1"_s.arg(written.errorString()));
    TOfficeSandbox sandbox(document, written.path());
    const QString profile = TOfficeSandbox::HomeFolder() + u"/profile"_s;
    sandbox.AddFile(profile + u"/user/registrymodifications.xcu"_s,
                    QByteArray(kOfficeProfileSettings, sizeof kOfficeProfileSettings - 1));
    QStringList arguments{u"-env:UserInstallation="_s +
                              QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                          u"--headless"_s, u"--invisible"_s, u"--norestore"_s, u"--nologo"_s,
                          u"--nodefault"_s, u"--nolockcheck"_s};
    // A named filter reads the file as that kind only, so its content cannot make it another.
    if (import == TOfficeImport::Html)
        arguments << u"--infilter=HTML (StarWriter)"_s;
    else if (import == TOfficeImport::Text)
        arguments << u"--infilter=Text (encoded):UTF8,LF,,,"_s;
    arguments << u"--convert-to"_s << u"pdf:writer_pdf_Export"_s << u"--outdir"_s
              << TOfficeSandbox::OutputFolder() << sandbox.InputPath();
    const TOfficeSandbox::TResult run = sandbox.Run(program, arguments, cancelled);
    const QString name = QFileInfo(document).completeBaseName() + u".pdf"_s;
    const QString made = written.filePath(name);
    // The suite says little and exits with 0 even when it read nothing; a process ended by a
    // limit says nothing at all.
    if (!run.exitedWithZero || !QFileInfo::exists(made)) {
        WriteLog(u"Офисный пакет не создал PDF из %1: %2"_s.arg(fileName, run.output));
        throw EOfficeConversionError(QFileInfo(fileName).fileName(), run.limit);
    }
    const QString pdf = QFileInfo(outFolder).absoluteFilePath() + u'/' + name;
    QFile::remove(pdf);
    if (!QFile::rename(made, pdf))
        throw EFileError(u"Не удалось записать файл %1"_s.arg(pdf));
    // The suite writes as its umask says; the pages are a received document's.
    QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner);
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
