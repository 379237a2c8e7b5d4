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

// The file converted to PDF in folder by the office suite: each kind read the way it is, from
// a copy named as the received file (so the suite's words name it), its name made plain. A file
// larger than the suite is given is refused before it is copied or decoded.
static QString fileViewConvert(const QString &fileName, TFileViewKind kind, const QString &folder,
                               const TOfficeSuite::TCancelled &cancelled)
{
    TOfficeSuite::RequireConvertibleSize(fileName);
    QString name = PlainFileName(QFileInfo(fileName).completeBaseName());
    if (name.isEmpty())
        name = u"document"_s;
    const QString base = folder + u'/' + name;
    switch (kind) {
    case TFileViewKind::WordProcessor: {
        const QString typed = OfficeFileNameFor(base, OfficeFileKindOf(fileName));
        fileViewCopy(fileName, typed);
        return TOfficeSuite::ConvertToPdf(typed, folder, TOfficeImport::ByContent, cancelled);
    }
    case TFileViewKind::Html:
        fileViewCopy(fileName, base + u".html"_s);
        return TOfficeSuite::ConvertToPdf(base + u".html"_s, folder, TOfficeImport::Html,
                                          cancelled);
    case TFileViewKind::Text:
        fileViewWrite(base + u".txt"_s, fileViewDecodeText(fileViewRead(fileName)).toUtf8());
        return TOfficeSuite::ConvertToPdf(base + u".txt"_s, folder, TOfficeImport::Text,
                                          cancelled);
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

// The preview of a file of a kind it shows; null when the user cancelled. Everything of the
// file's reading, the office suite's conversion and the PDF helper's opening alike, runs on a
// worker behind the progress window: a file that takes the helper long to open holds neither
// the window nor the clerk.
static std::unique_ptr<TfrmCRPEPreview> fileViewPreview(const QString &fileName, TFileViewKind kind,
                                                        const QString &title)
{
    const QString shown = title.isEmpty() ? QFileInfo(fileName).fileName() : title;
    // The window the preview belongs to; it may close while the file is read.
    const QPointer<QWidget> parent = QApplication::activeWindow();
    if (kind != TFileViewKind::Pdf && kind != TFileViewKind::WordProcessor &&
        kind != TFileViewKind::Html && kind != TFileViewKind::Text)
        throw EInfoException(u"Файл %1 невозможно показать в окне просмотра."_s.arg(shown));
    std::unique_ptr<QTemporaryDir> work;
    if (kind != TFileViewKind::Pdf) {
        // Said before the progress window comes up: nothing would run behind it.
        TOfficeSandbox::RequireAvailable();
        work = fileViewWorkFolder();
    }
    std::unique_ptr<TPdfPages> pages;
    const bool cancelled =
        fileViewRun(u"Подготовка документа к просмотру"_s, [&](TWorkControl &control) {
            control.Report(-1, {});
            const auto cancel = [&control] { return control.CancelPending(); };
            const QString pdf =
                work ? fileViewConvert(fileName, kind, work->path(), cancel) : fileName;
            pages = std::make_unique<TPdfPages>(pdf, shown, fileName, std::move(work), cancel);
        });
    if (cancelled)
        return nullptr;
    return std::make_unique<TfrmCRPEPreview>(std::move(pages), parent.data());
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

std::unique_ptr<TfrmCRPEPreview> PrepareFilePreview(const QString &fileName, const QString &title)
{
    return fileViewPreview(fileName, FileViewKindOf(fileName), title);
}

void ShowFileInProgram(const QString &fileName, const QString &title)
{
    const TFileViewKind kind = FileViewKindOf(fileName);
    if (kind == TFileViewKind::Picture) {
        ShowGraphicDocument(fileName);
        return;
    }
    if (kind == TFileViewKind::None) {
        // A document cut short or spoilt is said to be that, not of a kind nothing shows.
        fileViewOffer(fileName, title, fileViewDamageText(fileName));
        return;
    }
    std::unique_ptr<TfrmCRPEPreview> preview;
    try {
        preview = fileViewPreview(fileName, kind, title);
    } catch (const EOfficeSandboxUnavailable &error) {
        fileViewOffer(fileName, title, error.Message());
        return;
    } catch (const EOfficeConversionError &error) {
        WriteLog(error.Message());
        fileViewOffer(fileName, title, error.Reason());
        return;
    } catch (const EPdfReadError &error) {
        WriteLog(error.Message());
        fileViewOffer(fileName, title, error.Reason());
        return;
    }
    if (preview)
        ShowReportPreviewModal(std::move(preview));
}

void PrintFileInProgram(const QString &fileName)
{
    const TOfficeFileKind office = OfficeFileKindOf(fileName);
    if (office == TOfficeFileKind::None) {
        ShowFileInProgram(fileName);
        return;
    }
    // The suite tells the kind by the name as well: a copy named as its content says.
    const std::unique_ptr<QTemporaryDir> work = fileViewWorkFolder();
    QString name = PlainFileName(QFileInfo(fileName).fileName());
    if (name.isEmpty())
        name = u"document"_s;
    const QString typed = OfficeFileNameFor(work->filePath(name), office);
    fileViewCopy(fileName, typed);
    const QString printer = TOfficeSuite::PrinterFor(typed);
    try {
        // Said before the progress window comes up: nothing would run behind it.
        TOfficeSandbox::RequireAvailable();
        const QString text = u"Печать документа"_s;
        fileViewRun(text, [&](TWorkControl &control) {
            TOfficeSuite::Print(
                typed, printer, [&control] { return control.CancelPending(); },
                [&](int percent, const QString &stage) {
                    control.Report(percent, text + u'\n' + stage);
                });
        });
    } catch (const EOfficeSandboxUnavailable &error) {
        fileViewOffer(fileName, {}, error.Message(), TNoViewerAction::Print);
    } catch (const EOfficeConversionError &error) {
        WriteLog(error.Message());
        fileViewOffer(fileName, {}, error.Reason(), TNoViewerAction::Print);
    } catch (const EPdfReadError &error) {
        WriteLog(error.Message());
        fileViewOffer(fileName, {}, error.Reason(), TNoViewerAction::Print);
    } catch (const EPdfPageNotPrinted &error) {
        WriteLog(error.Message());
        fileViewOffer(fileName, {}, error.Reason(), TNoViewerAction::Print);
    }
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
