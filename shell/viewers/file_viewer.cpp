#include "file_viewer.h"

#include "no_viewer_dialog.h"
#include "office_sandbox.h"
#include "pdf_pages.h"
#include "picture_view.h"
#include "report_preview.h"
#include "word_documents.h"

#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/core/work_control.h>
#include <foundation/log/tarn_log.h>
#include <foundation/system/desktop_hand_over.h>
#include <foundation/system/file_utils.h>
#include <foundation/system/office_file_kind.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <ui/progress/progress_runner.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// How much of a file tells its kind.
static constexpr qint64 kFileViewHeadBytes = 64 * 1024;

static bool fileViewIsHtml(const QByteArray &head)
{
    QByteArray text = head.left(4096);
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    text = text.trimmed();
    return text.startsWith('<') && text.toLower().contains("<html");
}

// Bytes a text file holds: no control characters but line and page ends, tabs and the DOS
// end of file; UTF-16 announces itself by its mark.
static bool fileViewIsText(const QByteArray &head)
{
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return true;
    return std::all_of(head.cbegin(), head.cend(), [](char byte) {
        const auto code = static_cast<unsigned char>(byte);
        return code >= 0x20 || code == '\t' || code == '\n' || code == '\r' || code == '\f' ||
               code == 0x1A;
    });
}

static bool fileViewIsPicture(const QString &fileName)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

TFileViewKind FileViewKindOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return TFileViewKind::None;
    const QByteArray head = file.read(kFileViewHeadBytes);
    // A PDF may have bytes before its header.
    if (head.left(1024).contains("%PDF-"))
        return TFileViewKind::Pdf;
    if (OfficeFileKindOf(fileName) != TOfficeFileKind::None)
        return TFileViewKind::WordProcessor;
    if (fileViewIsPicture(fileName))
        return TFileViewKind::Picture;
    if (fileViewIsHtml(head))
        return TFileViewKind::Html;
    if (fileViewIsText(head))
        return TFileViewKind::Text;
    return TFileViewKind::None;
}

static QByteArray fileViewRead(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать файл %1\r%2"_s.arg(fileName, file.errorString()));
    return file.readAll();
}

static void fileViewWrite(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size())
        throw EFileError(u"Не удалось записать файл %1\r%2"_s.arg(fileName, file.errorString()));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// A copy of a file under a name of our own, its user's alone; streamed, never read whole.
static void fileViewCopy(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.copy(to))
        throw EFileError(u"Не удалось скопировать файл %1 в %2\r%3"_s.arg(from, to,
                                                                          source.errorString()));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// The depository writes its texts in Windows-1251; what reads as UTF-8 (or says it is UTF-16)
// is taken as such.
static QString fileViewDecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16);
        return utf16(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? FromWin1251(bytes) : text;
}

// The file under the name typed in the viewer's folder: renamed there when it is the viewer's
// own (fetched into that folder), so that the session's folder holds one copy of it; else copied.
static QString fileViewPlace(const QString &fileName, const QString &typed, bool own)
{
    if (fileName == typed)
        return typed;
    if (!own) {
        fileViewCopy(fileName, typed);
        return typed;
    }
    QFile::remove(typed);
    if (!QFile::rename(fileName, typed))
        throw EFileError(u"Не удалось переименовать файл %1 в %2"_s.arg(fileName, typed));
    return typed;
}

// The file converted to PDF in folder by the office suite: each kind read the way it is, under
// the received file's name (so the suite's words name it) made plain, with the extension of its
// kind. fileName becomes the file's new name where own moved it. A file larger than the suite is
// given is refused before it is copied or decoded.
static QString fileViewConvert(QString &fileName, TFileViewKind kind, const QString &folder,
                               bool own, const TOfficeSuite::TCancelled &cancelled)
{
    TOfficeSuite::RequireConvertibleSize(fileName);
    QString name = PlainFileName(QFileInfo(fileName).completeBaseName());
    if (name.isEmpty())
        name = u"document"_s;
    const QString base = folder + u'/' + name;
    switch (kind) {
    case TFileViewKind::WordProcessor:
        fileName =
            fileViewPlace(fileName, OfficeFileNameFor(base, OfficeFileKindOf(fileName)), own);
        return TOfficeSuite::ConvertToPdf(fileName, folder, TOfficeImport::ByContent, cancelled);
    case TFileViewKind::Html:
        fileName = fileViewPlace(fileName, base + u".html"_s, own);
        return TOfficeSuite::ConvertToPdf(fileName, folder, TOfficeImport::Html, cancelled);
    case TFileViewKind::Text: {
        // Read in its code page: the suite is given UTF-8. The received bytes stay as they came.
        const QString text = base + (fileName == base + u".txt"_s ? u".utf8.txt"_s : u".txt"_s);
        fileViewWrite(text, fileViewDecodeText(fileViewRead(fileName)).toUtf8());
        return TOfficeSuite::ConvertToPdf(text, folder, TOfficeImport::Text, cancelled);
    }
    default:
        break;
    }
    throw EInfoException(u"Файл %1 невозможно показать в окне просмотра."_s.arg(fileName));
}

// The folder a conversion works in, going with the pages made in it.
static std::unique_ptr<QTemporaryDir> fileViewWorkFolder()
{
    QDir().mkpath(ProgramTempDir());
    auto work = std::make_unique<QTemporaryDir>(ProgramTempDir() + u"/view-XXXXXX"_s);
    if (!work->isValid())
        throw EFileError(u"Не удалось создать временную папку: %1"_s.arg(work->errorString()));
    return work;
}

// The box of an opening.
static QString fileViewPreparingText()
{
    return u"Подготовка документа к просмотру"_s;
}

// Runs job on a worker behind the progress window, whose "Отмена" ends it; true when the user
// cancelled.
static bool fileViewRun(const QString &text, const std::function<void(TWorkControl &)> &job)
{
    return RunWithProgress(text, [&job](TWorkControl &control) {
        try {
            job(control);
        } catch (const EAbort &) {
            if (!control.CancelPending())
                throw;
        }
    });
}

// A file named as a word processor's document whose content begins as no archive and no
// compound file (random bytes, a copy spoilt from its first byte): its name says what it was
// to be. An archive or a compound file of another kind is that kind, whatever its name.
static bool fileViewNamedAsDocument(const QString &fileName)
{
    const QString suffix = u'.' + QFileInfo(fileName).suffix();
    const TOfficeFileKind kinds[] = {TOfficeFileKind::WordBinary, TOfficeFileKind::WordOpenXml,
                                     TOfficeFileKind::Rtf, TOfficeFileKind::OpenDocumentText};
    if (std::none_of(std::begin(kinds), std::end(kinds), [&suffix](TOfficeFileKind kind) {
            return suffix.compare(OfficeFileExtension(kind), Qt::CaseInsensitive) == 0;
        }))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.peek(4);
    return head != QByteArray("PK\x03\x04", 4) && head != QByteArray("\xD0\xCF\x11\xE0", 4);
}

// Why a file of no kind the program shows cannot be shown when it is a damaged document;
// empty for a file of another kind.
static QString fileViewDamageText(const QString &fileName)
{
    if (OfficeFileIsDamaged(fileName))
        return u"Файл поврежден: он начинается как документ Word, RTF или OpenDocument, но "
               u"прочитать его как документ не удалось."_s;
    if (fileViewNamedAsDocument(fileName))
        return u"Файл поврежден: по имени это документ Word, RTF или OpenDocument, но его "
               u"содержимое не читается как документ."_s;
    return {};
}

// Without a sandbox, or when the suite did not convert it, the clerk is told why and may still
// save the file or hand it to the desktop.
static void fileViewOffer(const QString &fileName, const QString &title, const QString &reason,
                          TNoViewerAction action = TNoViewerAction::Show)
{
    TfrmNoViewer box(fileName, title, QApplication::activeWindow(), reason, action);
    box.exec();
}

namespace {

// A file the viewer is given: the caller's, left as it is, or one fetch writes into the
// viewer's own folder.
struct TFileViewSource
{
    QString fileName;
    TFileFetch fetch;
};

// What the viewer's worker made of a file: where it lies, its kind, and its pages when it is
// shown as a PDF; or why it is not shown. The folder holds what was fetched and converted and
// goes with the pages once they are shown.
struct TFileViewPrepared
{
    std::unique_ptr<QTemporaryDir> work;
    QString file;
    TFileViewKind kind = TFileViewKind::None;
    std::unique_ptr<TPdfPages> pages;
    QImage picture; // of a file of kind Picture: null when it does not read
    QString damage; // of a file of kind None
};

} // namespace

// Fetches the file, tells its kind and, for a kind the preview shows, converts and opens it:
// all of it on a worker behind the progress window, so that neither a large body nor a file
// that takes the helper long to open holds the window or the clerk. A kind the office suite
// converts needs the sandbox (EOfficeSandboxUnavailable). Throws what the conversion and the
// opening throw (EOfficeConversionError, EPdfReadError); prepared.file is then the file.
// False when the user cancelled.
static bool fileViewPrepare(const TFileViewSource &source, const QString &title,
                            TFileViewPrepared &prepared)
{
    prepared.work = fileViewWorkFolder();
    const bool cancelled = fileViewRun(fileViewPreparingText(), [&](TWorkControl &control) {
        control.Report(-1, {});
        const auto cancel = [&control] { return control.CancelPending(); };
        const bool own = bool(source.fetch);
        prepared.file = own ? source.fetch(prepared.work->path(), cancel) : source.fileName;
        if (prepared.file.isEmpty() || cancel())
            return;
        prepared.kind = FileViewKindOf(prepared.file);
        if (prepared.kind == TFileViewKind::Picture) {
            prepared.picture = ReadPictureFileForShow(prepared.file);
            return;
        }
        if (prepared.kind == TFileViewKind::None) {
            prepared.damage = fileViewDamageText(prepared.file);
            return;
        }
        // Named as it came, whatever name the suite reads it under.
        const QString shown = title.isEmpty() ? QFileInfo(prepared.file).fileName() : title;
        QString pdf = prepared.file;
        if (prepared.kind != TFileViewKind::Pdf) {
            TOfficeSandbox::RequireAvailable();
            pdf = fileViewConvert(prepared.file, prepared.kind, prepared.work->path(), own, cancel);
        }
        prepared.pages = std::make_unique<TPdfPages>(pdf, shown, prepared.file, nullptr, cancel);
    });
    return !cancelled;
}

// The preview of a prepared file, which takes its folder along.
static std::unique_ptr<TfrmCRPEPreview> fileViewPreview(TFileViewPrepared &prepared,
                                                        QWidget *parent)
{
    prepared.pages->KeepFolder(std::move(prepared.work));
    return std::make_unique<TfrmCRPEPreview>(std::move(prepared.pages), parent);
}

std::unique_ptr<TfrmCRPEPreview> PrepareFilePreview(const QString &fileName, const QString &title)
{
    // The window the preview belongs to; it may close while the file is read.
    const QPointer<QWidget> parent = QApplication::activeWindow();
    TFileViewPrepared prepared;
    if (!fileViewPrepare({fileName, {}}, title, prepared) || prepared.file.isEmpty())
        return nullptr;
    if (!prepared.pages)
        throw EInfoException(u"Файл %1 невозможно показать в окне просмотра."_s.arg(
            title.isEmpty() ? QFileInfo(fileName).fileName() : title));
    return fileViewPreview(prepared, parent.data());
}

// The file in the program's windows: a PDF or what the suite converts in the preview, a
// picture in the picture window, anything else (or what could not be prepared) in the box.
// False when the user cancelled or there was no file.
static bool fileViewShow(const TFileViewSource &source, const QString &title)
{
    const QPointer<QWidget> parent = QApplication::activeWindow();
    TFileViewPrepared prepared;
    try {
        if (!fileViewPrepare(source, title, prepared) || prepared.file.isEmpty())
            return false;
    } catch (const EOfficeSandboxUnavailable &error) {
        fileViewOffer(prepared.file, title, error.Message());
        return true;
    } catch (const EOfficeConversionError &error) {
        WriteLog(error.Message());
        fileViewOffer(prepared.file, title, error.Reason());
        return true;
    } catch (const EPdfReadError &error) {
        WriteLog(error.Message());
        fileViewOffer(prepared.file, title, error.Reason());
        return true;
    }
    if (prepared.kind == TFileViewKind::Picture)
        ShowGraphicDocument(prepared.file, prepared.picture);
    else if (!prepared.pages)
        // A document cut short or spoilt is said to be that, not of a kind nothing shows.
        fileViewOffer(prepared.file, title, prepared.damage);
    else
        ShowReportPreviewModal(fileViewPreview(prepared, parent.data()));
    return true;
}

void ShowFileInProgram(const QString &fileName, const QString &title)
{
    fileViewShow({fileName, {}}, title);
}

bool ShowFetchedFileInProgram(const TFileFetch &fetch, const QString &title)
{
    return fileViewShow({{}, fetch}, title);
}

bool OpenFetchedFile(const TFileFetch &fetch, const std::function<void(const QString &)> &open)
{
    const std::unique_ptr<QTemporaryDir> work = fileViewWorkFolder();
    QString file;
    const bool cancelled = fileViewRun(fileViewPreparingText(), [&](TWorkControl &control) {
        control.Report(-1, {});
        file = fetch(work->path(), [&control] { return control.CancelPending(); });
    });
    if (cancelled || file.isEmpty())
        return false;
    open(file);
    return true;
}

// A word-processor document printed on the default printer: fetched (when it is to be), renamed
// or copied under its kind's name, converted and printed, all on a worker behind "Печать
// документа". Any other file is shown, to be printed from its window. False when the user
// cancelled or there was no file.
static bool fileViewPrint(const TFileViewSource &source)
{
    const std::unique_ptr<QTemporaryDir> work = fileViewWorkFolder();
    QString file;
    QString shown; // the name it came under
    bool printed = false;
    try {
        const QString text = u"Печать документа"_s;
        const bool cancelled = fileViewRun(text, [&](TWorkControl &control) {
            control.Report(-1, {});
            const bool own = bool(source.fetch);
            file = own ? source.fetch(work->path(), [&control] { return control.CancelPending(); })
                       : source.fileName;
            const TOfficeFileKind office =
                file.isEmpty() ? TOfficeFileKind::None : OfficeFileKindOf(file);
            if (office == TOfficeFileKind::None || control.CancelPending())
                return;
            shown = QFileInfo(file).fileName();
            // The suite tells the kind by the name as well.
            QString name = PlainFileName(QFileInfo(file).completeBaseName());
            if (name.isEmpty())
                name = u"document"_s;
            file = fileViewPlace(file, OfficeFileNameFor(work->filePath(name), office), own);
            const QString printer = TOfficeSuite::PrinterFor(file);
            // Said before anything runs: no sandbox, no print.
            TOfficeSandbox::RequireAvailable();
            TOfficeSuite::Print(
                file, printer, [&control] { return control.CancelPending(); },
                [&](int percent, const QString &stage) {
                    control.Report(percent, text + u'\n' + stage);
                });
            printed = true;
        });
        if (cancelled || printed || file.isEmpty())
            return printed && !cancelled;
    } catch (const EOfficeSandboxUnavailable &error) {
        fileViewOffer(file, shown, error.Message(), TNoViewerAction::Print);
        return true;
    } catch (const EOfficeConversionError &error) {
        WriteLog(error.Message());
        fileViewOffer(file, shown, error.Reason(), TNoViewerAction::Print);
        return true;
    } catch (const EPdfReadError &error) {
        WriteLog(error.Message());
        fileViewOffer(file, shown, error.Reason(), TNoViewerAction::Print);
        return true;
    } catch (const EPdfPageNotPrinted &error) {
        WriteLog(error.Message());
        fileViewOffer(file, shown, error.Reason(), TNoViewerAction::Print);
        return true;
    }
    // Not a document the suite prints: shown, the file moved into the preview's own folder.
    return fileViewShow({{},
                         [&file](const QString &folder, const std::function<bool()> &) {
                             const QString moved = folder + u'/' + QFileInfo(file).fileName();
                             return QFile::rename(file, moved) ? moved : file;
                         }},
                        {});
}

void PrintFileInProgram(const QString &fileName)
{
    fileViewPrint({fileName, {}});
}

bool PrintFetchedFileInProgram(const TFileFetch &fetch)
{
    return fileViewPrint({{}, fetch});
}

bool SaveStoredFileWithProgress(qint64 fileId, const QString &target, bool writeSign)
{
    const bool cancelled = RunWithProgress(u"Сохранение файла"_s, [&](TWorkControl &) {
        SaveStoredFileAs(fileId, target, writeSign);
    });
    if (cancelled) {
        QFile::remove(target);
        if (writeSign)
            QFile::remove(ChangeFileExt(target, SignFileExt()));
    }
    return !cancelled;
}

void HandCopyToDesktop(const QString &fileName)
{
    QString name = PlainFileName(QFileInfo(fileName).fileName());
    if (name.isEmpty())
        name = u"file"_s;
    const QString copy = CreatePrivateTempDir(u"desktop"_s) + u'/' + name;
    fileViewCopy(fileName, copy);
    OpenFileWithDesktop(copy);
}

} // namespace tarn
