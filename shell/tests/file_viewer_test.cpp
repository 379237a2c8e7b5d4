// The program's one viewer of a document's files: what it makes of a file by its content, the
// preview of a PDF or of what the office suite converts, the box for what it cannot show and the
// copies it gives the desktop.

#include <shell/viewers/file_viewer.h>

#include <shell/viewers/no_viewer_dialog.h>
#include <shell/viewers/office_sandbox.h>
#include <shell/viewers/pdf_page_view.h>
#include <shell/viewers/pdf_pages.h>
#include <shell/viewers/picture_view.h>
#include <shell/viewers/report_preview.h>
#include <shell/viewers/word_documents.h>

#include <foundation/services/message_service.h>
#include <foundation/system/office_file_kind.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <tests/support/counting_web_peer.h>
#include <tests/support/desktop_recorder.h>
#include <tests/support/office_fixtures.h>
#include <tests/support/pdf_fixtures.h>
#include <tests/support/pdf_pictures.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/peer_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>
#include <tests/support/build_paths.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>


using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The first page of a PDF file, small.
static QImage fileViewerFirstPage(const QString &pdfFile)
{
    QPdfDocument document;
    if (document.load(pdfFile) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    return document.render(0, (document.pagePointSize(0) * 100 / 72).toSize());
}

// The words of the preview's first page; empty when it shows no file.
static QString fileViewerFirstPageText(const TfrmCRPEPreview &preview)
{
    const auto *pages = dynamic_cast<const TPdfPages *>(&preview.Pages());
    return pages ? pages->PageText(0) : QString();
}

static QScrollBar &fileViewerScroll(const TfrmCRPEPreview &preview)
{
    return *preview.PageView()->verticalScrollBar();
}

// How crisp the ink of a picture is: the share of its ink (darker than 200) that is nearly
// black (darker than 80). A page drawn small and blown up to the screen has grey edges.
static double fileViewerCrispness(const QImage &picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    qint64 ink = 0;
    qint64 black = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            ink += line[x] < 200 ? 1 : 0;
            black += line[x] < 80 ? 1 : 0;
        }
    }
    return ink > 0 ? double(black) / ink : 0;
}

// Told by the content, never by the name: a script named ".doc" is a text shown as its words
// and never run; a program is nothing the viewer shows.
TEST(FileViewKind, IsToldByTheContentAndNeverByTheName)
{
    test::TempProgramDir dir;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    struct Case
    {
        const char *what;
        QString name;
        QByteArray bytes;
        TFileViewKind kind;
    };
    const Case cases[] = {
        {"PDF with bytes before its header", u"выписка.dat"_s, "\r\n%PDF-1.4\n%\xE2\xE3",
         TFileViewKind::Pdf},
        {"Word 97", u"договор.xls"_s, test::WordBinary(), TFileViewKind::WordProcessor},
        {"Excel 97 named .doc", u"договор.doc"_s,
         test::CompoundFile({u"Workbook"_s}, "sheet"), TFileViewKind::None},
        {"OLE2 holding both", u"договор.doc"_s,
         test::CompoundFile({u"WordDocument"_s, u"Workbook"_s}, "both"), TFileViewKind::None},
        {"RTF under another name", u"договор.txt"_s, "{\\rtf1 text}", TFileViewKind::WordProcessor},
        {"Word 2007", u"соглашение.doc"_s, test::WordOpenXml(dir.filePath(u"docx.zip"_s)),
         TFileViewKind::WordProcessor},
        {"workbook with a word/ folder", u"соглашение.docx"_s,
         test::WriteTestZip(
             dir.filePath(u"xlsx.zip"_s),
             {{"[Content_Types].xml",
               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd."
               "openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
              {"_rels/.rels",
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
               "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
               "Target=\"xl/workbook.xml\"/></Relationships>"},
              {"xl/workbook.xml", "<workbook/>"},
              {"word/document.xml", "<w:document/>"}}),
         TFileViewKind::None},
        {"OpenDocument text", u"письмо"_s,
         test::WriteTestZip(dir.filePath(u"odt.zip"_s),
                            {{"mimetype", "application/vnd.oasis.opendocument.text"},
                             {"content.xml", "<office:document-content/>"}}),
         TFileViewKind::WordProcessor},
        {"zip of other files", u"пакет.docx"_s,
         test::WriteTestZip(dir.filePath(u"other.zip"_s), {{"a.txt", "a"}}), TFileViewKind::None},
        {"PNG named .doc", u"скан.doc"_s, png, TFileViewKind::Picture},
        {"HTML letter", u"письмо.dat"_s,
         "\xEF\xBB\xBF\r\n<!DOCTYPE html>\n<HTML><body>Письмо</body></HTML>", TFileViewKind::Html},
        {"Windows-1251 text", u"письмо.rtf"_s, test::Win1251Lines({u"Уважаемые депоненты!"_s}),
         TFileViewKind::Text},
        {"UTF-16 text", u"readme"_s, QByteArray("\xFF\xFEP\x00", 4), TFileViewKind::Text},
        {"script named .doc", u"setup.doc"_s, "#!/bin/sh\ntouch /tmp/owned\n", TFileViewKind::Text},
        {"program", u"viewer.pdf"_s, QByteArray("\x7F\x45LF\x02\x01\x01\x00\x00", 9),
         TFileViewKind::None},
        {"empty", u"пусто.txt"_s, {}, TFileViewKind::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileViewKindOf(dir.writeFile(u"kinds/"_s + c.name, c.bytes)), c.kind);
    }
    EXPECT_EQ(FileViewKindOf(dir.filePath(u"kinds/нет такого"_s)), TFileViewKind::None);
}

// A PDF is shown as it is, under the title asked for: its pages read, saved as PDF it is the
// same file, printed it goes out page by page with ink on it, and the desktop's application is
// given a copy the user alone reads, not the file the caller will remove.
TEST(FileViewer, APdfIsShownSavedPrintedAndOfferedToTheDesktopAsACopy)
{
    test::TempProgramDir dir;
    const QString pdf = dir.filePath(u"in/выписка.pdf"_s);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"in"_s)));
    test::WriteTextPdf(pdf, {u"Выписка по счету депо"_s, u"Страница вторая"_s});

    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(pdf, u"Выписка 7"_s);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), u"Выписка 7"_s);
    const auto *pages = dynamic_cast<const TPdfPages *>(&preview->Pages());
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->PageCount(), 2);
    EXPECT_TRUE(pages->PageText(0).contains(u"Выписка по счету депо"_s));
    EXPECT_EQ(preview->PageCount(), 2);

    const QString saved = dir.filePath(u"out/saved.pdf"_s);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"out"_s)));
    preview->askExportFile = [&saved] { return saved; };
    preview->findChild<QToolButton *>(u"ExportBtn"_s)->click();
    EXPECT_EQ(dir.readFile(u"out/saved.pdf"_s), dir.readFile(u"in/выписка.pdf"_s));
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    EXPECT_EQ(QFile::permissions(saved) & 0x7077, ownerOnly) << "a received document for all";

    const QString printed = dir.filePath(u"out/printed.pdf"_s);
    EXPECT_TRUE(preview->PrintReportOn(TPrintTarget{{}, printed}));
    EXPECT_EQ(QFile::permissions(printed) & 0x7077, ownerOnly) << "a received document for all";
    const QString facts = RunPdfTool(u"pdfinfo"_s, {printed});
    EXPECT_TRUE(facts.contains(QRegularExpression(u"Pages:\\s+2\\n"_s))) << facts.toStdString();
    EXPECT_GT(test::InkShare(fileViewerFirstPage(printed)), 0.0005) << "a blank sheet printed";
    // Printed to a PDF file, the pages keep their text; a range of them is drawn as pictures,
    // those pages alone.
    EXPECT_TRUE(PdfText(printed).contains(u"Выписка по счету депо"_s))
        << PdfText(printed).toStdString();
    TPrintTarget range{{}, dir.filePath(u"out/second.pdf"_s)};
    range.pages = {2, 2};
    EXPECT_TRUE(preview->PrintReportOn(range));
    EXPECT_TRUE(RunPdfTool(u"pdfinfo"_s, {range.pdfFile})
                    .contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
    EXPECT_GT(test::InkShare(fileViewerFirstPage(range.pdfFile)), 0.0005)
        << "a blank sheet printed";
    EXPECT_EQ(QFile::permissions(range.pdfFile) & 0x7077, ownerOnly);

    test::DesktopRecorder desktop;
    auto *open = preview->findChild<QToolButton *>(u"OpenInAppBtn"_s);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->isHidden());
    open->click();
    ASSERT_EQ(desktop.opened().size(), 1);
    const QString copy = desktop.opened()[0];
    EXPECT_NE(copy, pdf);
    EXPECT_EQ(QFileInfo(copy).fileName(), u"выписка.pdf"_s);
    EXPECT_EQ(QFile::permissions(copy) & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), dir.readFile(u"in/выписка.pdf"_s));
    preview.reset();
    EXPECT_TRUE(QFile::exists(copy)) << "the desktop's copy went with the window";
}

// Where no sandbox can be made (user namespaces switched off), a document is never converted:
// the box says why and still offers the file for saving and to the desktop.
TEST(FileViewer, WithoutASandboxADocumentIsOfferedInABoxAndNeverConverted)
{
    test::TempProgramDir dir;
    const QString refusing = dir.writeFile(
        u"bin/bwrap"_s, "#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\n"
                        "exit 1\n");
    QFile::setPermissions(refusing, QFile::ReadOwner | QFile::ExeOwner);
    const QString previous = TOfficeSandbox::SetBubblewrapProgram(refusing);
    const auto restore = qScopeGuard([&previous] { TOfficeSandbox::SetBubblewrapProgram(previous); });
    const QString file = dir.writeFile(u"in/letter.rtf"_s, "{\\rtf1\\ansi Letter\\par}");
    QString text;
    test::WhenModalOfTypeShown<TfrmNoViewer>([&](TfrmNoViewer *box) {
        text = box->findChild<QLabel *>(u"lbMessage"_s)->text();
        box->resize(box->sizeHint().expandedTo(box->size()));
        EXPECT_TRUE(test::TShotFolder::HasContent(
            test::TShotFolder().SaveWithTitleBar(*box, u"no_sandbox"_s)));
        EXPECT_TRUE(box->findChild<QPushButton *>(u"btnSave"_s)->isVisible());
        EXPECT_TRUE(box->findChild<QPushButton *>(u"btnOpen"_s)->isVisible());
        box->reject();
    });
    ShowFileInProgram(file, u"Письмо 3"_s);
    EXPECT_TRUE(text.startsWith(u"Программа не может показать файл «Письмо 3».\nОфисный пакет "
                                u"открывает полученные файлы только в изолированной среде"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"No permissions to create new namespace"_s)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"Файл можно сохранить на диске или открыть в приложении рабочего "
                              u"стола."_s));
    EXPECT_THROW(TOfficeSuite::ConvertToPdf(file, dir.filePath(u"out"_s)),
                 EOfficeSandboxUnavailable);
}

// A long PDF opens with its first page sharp at the page's width: the view draws the pages in
// view at the screen's scale, not every page of the document at a scale shared among them.
TEST(FileViewer, AThreeThousandPagePdfOpensWithItsFirstPageSharp)
{
    test::TempProgramDir dir;
    const QString pdf = dir.filePath(u"in/реестр.pdf"_s);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"in"_s)));
    QStringList texts;
    for (int page = 1; page <= 3000; ++page)
        texts << u"Реестр владельцев, страница %1 из 3000"_s.arg(page);
    test::WriteTextPdf(pdf, texts);

    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(pdf);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->PageCount(), 3000);
    preview->resize(1280, 800);
    preview->show();
    EXPECT_EQ(preview->findChild<QLabel *>(u"PagePanel"_s)->text(), u"1 из 3000"_s);
    QWidget &viewport = *preview->PageView()->viewport();
    // Inside the page, away from the dark ground around it.
    const QRect inside = viewport.rect().adjusted(20, 20, -20, -20);
    QImage shown;
    QTRY_VERIFY_WITH_TIMEOUT(
        test::InkShare(shown = viewport.grab(inside).toImage()) > 0.0005, 10000);
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*preview, u"file_preview_3000_pages"_s)));
    EXPECT_EQ(fileViewerScroll(*preview).value(), fileViewerScroll(*preview).minimum());
    // The same page drawn by the PDF module at the width shown is the measure of sharp.
    QPdfDocument document;
    ASSERT_EQ(document.load(pdf), QPdfDocument::Error::None);
    const QSizeF points = document.pagePointSize(0);
    const QImage reference =
        document.render(0, (points * viewport.width() / points.width()).toSize()).copy(inside);
    EXPECT_GT(fileViewerCrispness(shown), 0.7 * fileViewerCrispness(reference))
        << "the first page is blurred";
}

// What nothing in the program shows comes in a box naming the file: the file can be saved
// where the user says or given, as a copy, to the desktop's application; it is never run.
TEST(FileViewer, AFileWithoutAViewerIsOfferedForSavingInABox)
{
    test::TempProgramDir dir;
    const QByteArray program("\x7F\x45LF\x02\x01\x01\x00\x00\x00", 10);
    const QString file = dir.writeFile(u"in/viewer.exe"_s, program);
    test::DesktopRecorder desktop;
    const QString target = dir.filePath(u"saved/viewer.exe"_s);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"saved"_s)));
    QString text;
    bool shown = false;
    test::WhenModalOfTypeShown<TfrmNoViewer>([&](TfrmNoViewer *box) {
        shown = true;
        text = box->findChild<QLabel *>(u"lbMessage"_s)->text();
        box->resize(box->sizeHint().expandedTo(box->size()));
        EXPECT_TRUE(test::TShotFolder::HasContent(
            test::TShotFolder().SaveWithTitleBar(*box, u"no_viewer"_s)));
        box->findChild<QPushButton *>(u"btnOpen"_s)->click();
        box->askSaveFile = [&target] { return target; };
        box->findChild<QPushButton *>(u"btnSave"_s)->click();
    });
    ShowFileInProgram(file, u"Пакет 15"_s);
    ASSERT_TRUE(shown);
    EXPECT_EQ(text, u"Программа не может показать файл «Пакет 15»: в ней нет средства просмотра "
                    u"файлов этого вида.\nФайл можно сохранить на диске или открыть в приложении "
                    u"рабочего стола."_s);
    EXPECT_EQ(dir.readFile(u"saved/viewer.exe"_s), program);
    ASSERT_EQ(desktop.opened().size(), 1);
    EXPECT_NE(desktop.opened()[0], file);
    EXPECT_EQ(QFile::permissions(desktop.opened()[0]) & QFile::ExeOwner, 0);
}

// A document cut short or spoilt is said to be damaged, in the box under its own name with the
// save offer, not a file of a kind nothing shows; so is one named as a document whose content
// begins as none (random bytes). An archive or a compound file of another kind is that.
TEST(FileViewer, ADamagedDocumentIsSaidToBeDamaged)
{
    test::TempProgramDir dir;
    const QByteArray docx = test::WordOpenXml(dir.filePath(u"whole.docx"_s),
                                              "<w:document><w:body>" + QByteArray(4000, 'x') +
                                                  "</w:body></w:document>");
    QByteArray random(4096, '\0');
    std::mt19937 generator(7);
    for (char &byte : random)
        byte = char(generator() & 0xFF);
    enum class TDamage { None, BeginsAsDocument, NamedAsDocument };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        TDamage damage;
    };
    const Case cases[] = {
        {"a Word 2007 document cut short", docx.left(docx.size() / 2), TDamage::BeginsAsDocument},
        {"a Word 2007 document without its relations",
         test::WriteTestZip(dir.filePath(u"norels.zip"_s),
                            {{"word/document.xml", "<w:document/>"}}),
         TDamage::BeginsAsDocument},
        {"a Word 97 document whose directory is spoilt",
         test::WordBinary().left(512) + QByteArray(1024, '\xFF'), TDamage::BeginsAsDocument},
        {"random bytes under a document's name", random, TDamage::NamedAsDocument},
        {"a zip of other files", test::WriteTestZip(dir.filePath(u"other.zip"_s), {{"a.txt", "a"}}),
         TDamage::None},
        {"a spreadsheet", test::CompoundFile({u"Workbook"_s}, "sheet"), TDamage::None},
    };
    const QString begins = u"Программа не может показать файл «соглашение.docx».\nФайл "
                           u"поврежден: он начинается как документ Word, RTF или OpenDocument, "
                           u"но прочитать его как документ не удалось.\nФайл можно сохранить на "
                           u"диске или открыть в приложении рабочего стола."_s;
    const QString named = u"Программа не может показать файл «соглашение.docx».\nФайл "
                          u"поврежден: по имени это документ Word, RTF или OpenDocument, но его "
                          u"содержимое не читается как документ.\nФайл можно сохранить на "
                          u"диске или открыть в приложении рабочего стола."_s;
    const QString otherKind = u"Программа не может показать файл «соглашение.docx»: в ней нет "
                              u"средства просмотра файлов этого вида.\nФайл можно сохранить на "
                              u"диске или открыть в приложении рабочего стола."_s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.writeFile(u"in/соглашение.docx"_s, c.bytes);
        EXPECT_EQ(OfficeFileIsDamaged(file), c.damage == TDamage::BeginsAsDocument);
        QString text;
        test::WhenModalOfTypeShown<TfrmNoViewer>([&](TfrmNoViewer *box) {
            text = box->findChild<QLabel *>(u"lbMessage"_s)->text();
            box->reject();
        });
        ShowFileInProgram(file);
        EXPECT_EQ(text, c.damage == TDamage::BeginsAsDocument ? begins
                        : c.damage == TDamage::NamedAsDocument ? named
                                                               : otherKind);
    }
}

// A PDF that opens only with its password is said to be protected by one, not damaged, in the
// box under its own name with the save offer; the fixture opens with its password in another
// reader.
TEST(FileViewer, APasswordProtectedPdfIsSaidToBeProtected)
{
    test::TempProgramDir dir;
    const QString file = dir.filePath(u"выписка.pdf"_s);
    ASSERT_TRUE(test::WriteHandPdf(file, test::PasswordProtectedPdf("secret", "owner")));
    EXPECT_TRUE(RunPdfTool(u"pdfinfo"_s, {file}).isEmpty()) << "it opens without its password";
    EXPECT_TRUE(RunPdfTool(u"pdfinfo"_s, {u"-upw"_s, u"secret"_s, file})
                    .contains(QRegularExpression(u"Encrypted:\\s+yes"_s)));
    QString text;
    test::WhenModalOfTypeShown<TfrmNoViewer>([&](TfrmNoViewer *box) {
        text = box->findChild<QLabel *>(u"lbMessage"_s)->text();
        box->resize(box->sizeHint().expandedTo(box->size()));
        EXPECT_TRUE(test::TShotFolder::HasContent(
            test::TShotFolder().SaveWithTitleBar(*box, u"pdf_with_password"_s)));
        box->reject();
    });
    ShowFileInProgram(file, u"Выписка 9"_s);
    EXPECT_EQ(text, u"Программа не может показать файл «Выписка 9».\nДокумент защищен паролем: "
                    u"программа показывает только документы PDF без пароля.\nФайл можно "
                    u"сохранить на диске или открыть в приложении рабочего стола."_s);
}

// A picture goes to the picture window as it is.
TEST(FileViewer, APictureGoesToThePictureWindow)
{
    test::TempProgramDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    const QString file = dir.filePath(u"скан.dat"_s);
    ASSERT_TRUE(picture.save(file, "PNG"));
    QSize loaded;
    // After the progress window of its reading.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto *form = dynamic_cast<TShowGraphicDocForm *>(QApplication::activeModalWidget())) {
            poll.stop();
            loaded = form->Frame().Picture().size();
            form->reject();
        }
    });
    poll.start(20);
    ShowFileInProgram(file);
    EXPECT_EQ(loaded, QSize(40, 30));
}

// Cases that run the office suite. It is one of the packages scripts/setup installs; a
// machine set up otherwise skips them, saying what is missing.
class FileViewerOfficeRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TOfficeSuite::Program().isEmpty())
            GTEST_SKIP() << "soffice is not on PATH: scripts/setup installs it "
                            "(libreoffice-writer-nogui)";
    }

    // The preview of the file, shown as the clerk sees it: maximised on a screen of 1,280 by
    // 800, its first page's words read back from the converted PDF.
    std::unique_ptr<TfrmCRPEPreview> Show(const QString &file, const QString &shot)
    {
        std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(file);
        if (!preview) {
            ADD_FAILURE() << "no preview";
            return nullptr;
        }
        preview->resize(1280, 800);
        preview->show();
        QTest::qWait(50);
        m_shots.Save(*preview, shot);
        return preview;
    }

    test::TempProgramDir m_dir;
    test::TShotFolder m_shots;
};

// Letters and texts the depository sends, each as it writes them.
struct FileViewerLetter
{
    const char *what;
    QString name;
    QByteArray bytes;
    QString words;
};

static std::vector<FileViewerLetter> fileViewerLetters()
{
    QFile letter(test::SourcePath(u"exchange/tests/conformance/files/report/i0001.rtf"));
    EXPECT_TRUE(letter.open(QIODevice::ReadOnly));
    return {
        {"RTF letter", u"i0001.rtf"_s, letter.readAll(),
         u"Информационное письмо № 12 о порядке приема поручений"_s},
        {"Windows-1251 text with CR LF", u"readme.txt"_s,
         test::Win1251Lines({u"Уважаемые депоненты!"_s, u"Прием поручений продлен до 19:00."_s}),
         u"Прием поручений продлен до 19:00."_s},
        {"HTML", u"notice.htm"_s,
         "<html><head><meta charset=\"utf-8\"></head><body><h1>Извещение</h1>"
         "<p>Выплата доходов 15.01.2027</p></body></html>",
         u"Выплата доходов 15.01.2027"_s},
    };
}

class FileViewerLetterRun : public FileViewerOfficeRun, public ::testing::WithParamInterface<int>
{
};

// Each opens in the preview with its words on the page, at the page's width and at the top of
// the first page, and is saved as PDF with those words.
TEST_P(FileViewerLetterRun, OpensWithItsWordsAtTheTopOfThePageAndIsSavedAsPdf)
{
    const FileViewerLetter c = fileViewerLetters().at(size_t(GetParam()));
    SCOPED_TRACE(c.what);
    const QString file = m_dir.writeFile(u"in/"_s + c.name, c.bytes);
    std::unique_ptr<TfrmCRPEPreview> preview =
        Show(file, u"file_preview_"_s + QFileInfo(c.name).suffix());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), c.name);
    EXPECT_LE(preview->minimumSizeHint().width(), 1280) << "the toolbar is wider than the screen";
    const QString words = fileViewerFirstPageText(*preview);
    EXPECT_TRUE(words.simplified().contains(c.words)) << words.toStdString();
    ASSERT_NE(preview->PdfView(), nullptr);
    EXPECT_EQ(preview->PdfView()->ZoomMode(), TPdfPageView::TZoomMode::FitToWidth);
    EXPECT_EQ(fileViewerScroll(*preview).value(), fileViewerScroll(*preview).minimum());
    EXPECT_EQ(preview->CurrentPage(), 1);
    const QString saved = m_dir.filePath(u"out/"_s + c.name + u".pdf"_s);
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(u"out"_s)));
    preview->askExportFile = [&saved] { return saved; };
    preview->ExportReport();
    EXPECT_TRUE(PdfText(saved).simplified().contains(c.words)) << PdfText(saved).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Letters, FileViewerLetterRun, ::testing::Values(0, 1, 2));

// A received document the office suite does not convert, each as it comes: the zip bomb (3 KB
// expanding to 108 MB) meets the memory, a long text the wall-clock time or the processor time
// (the suite catches the limit's signal and aborts), a file over the size the suite is given its
// size, a Word 2007 package whose text is no XML is read by nothing. Each ends in the box under
// the received file's own name (not the program's copy), saying what happened in words,
// offering the file for saving and to the desktop: no internal error, no version block. The
// limits are the test's own, small, so that each is met within seconds: the suite starts within
// 460 MB of address space and the bomb passes 640 MB after some four seconds of its time.
struct FileViewerFailedConversion
{
    const char *what;
    QString name;
    std::function<QByteArray(const QString &folder)> bytes;
    TOfficeLimits limits;
    QString reason;
};

static std::vector<FileViewerFailedConversion> fileViewerFailedConversions()
{
    TOfficeLimits memory;
    memory.addressSpaceBytes = qint64(640) * 1024 * 1024;
    memory.wallSeconds = 90;
    TOfficeLimits time;
    time.wallSeconds = 3;
    TOfficeLimits processor;
    processor.cpuSeconds = 3;
    TOfficeLimits size;
    size.inputBytes = 1024 * 1024;
    const auto longText = [](const QString &) {
        QByteArray text;
        for (int line = 0; text.size() < 3 * 1024 * 1024; ++line)
            text += "Строка " + QByteArray::number(line) +
                    " информационного письма о порядке приема поручений.\r\n";
        return text;
    };
    return {
        {"a zip bomb", u"bomb.docx"_s,
         [](const QString &folder) {
             const QString file = folder + u"/bomb.zip"_s;
             test::WriteWordBomb(file);
             QFile bomb(file);
             return bomb.open(QIODevice::ReadOnly) ? bomb.readAll() : QByteArray();
         },
         memory,
         u"Офисному пакету не хватило отведенной ему памяти (640 МБ): документ слишком велик "
         u"или сложен."_s},
        {"a text past the time", u"long.txt"_s, longText, time,
         u"Офисный пакет не подготовил документ за отведенное ему время (120 с работы "
         u"процессора, 3 с всего): документ слишком велик или сложен."_s},
        {"a text past the processor time", u"long.txt"_s, longText, processor,
         u"Офисный пакет не подготовил документ за отведенное ему время (3 с работы "
         u"процессора, 180 с всего): документ слишком велик или сложен."_s},
        {"an RTF letter over the size", u"letter.rtf"_s,
         [](const QString &) -> QByteArray {
             return QByteArray("{\\rtf1\\ansi ") + QByteArray(2 * 1024 * 1024 - 13, 'a') + "}";
         },
         size, u"Файл занимает 2 МБ, а офисному пакету передаются файлы не больше 1 МБ."_s},
        {"a damaged Word 2007 document", u"macro.docx"_s,
         [](const QString &folder) {
             return test::WordOpenXml(folder + u"/damaged.zip"_s, "<w:document><w:body>\x01<<");
         },
         TOfficeLimits(),
         u"Офисный пакет не смог прочитать документ: файл поврежден или записан в формате, "
         u"который пакет не читает."_s},
    };
}

class FileViewerFailedConversionRun : public FileViewerOfficeRun,
                                      public ::testing::WithParamInterface<int>
{
};

TEST_P(FileViewerFailedConversionRun, EndsInTheBoxUnderTheFilesOwnNameSayingWhatHappened)
{
    const FileViewerFailedConversion c = fileViewerFailedConversions().at(size_t(GetParam()));
    SCOPED_TRACE(c.what);
    if (!TOfficeSandbox::Available())
        GTEST_SKIP() << "no sandbox here: " << TOfficeSandbox::UnavailableReason().toStdString();
    const QString file = m_dir.writeFile(u"in/"_s + c.name, c.bytes(m_dir.path()));
    const TOfficeLimits previous = SetOfficeLimits(c.limits);
    const auto restore = qScopeGuard([&previous] { SetOfficeLimits(previous); });
    test::ScopedScriptedMessages messages;
    test::DesktopRecorder desktop;
    QString text;
    test::WhenModalOfTypeShown<TfrmNoViewer>([&](TfrmNoViewer *box) {
        text = box->findChild<QLabel *>(u"lbMessage"_s)->text();
        box->resize(box->sizeHint().expandedTo(box->size()));
        EXPECT_TRUE(test::TShotFolder::HasContent(
            m_shots.SaveWithTitleBar(*box, u"conversion_failed_%1"_s.arg(GetParam()))));
        box->findChild<QPushButton *>(u"btnOpen"_s)->click();
        box->reject();
    });
    ShowFileInProgram(file);
    EXPECT_EQ(text, u"Программа не может показать файл «%1».\n%2\nФайл можно сохранить на диске "
                    u"или открыть в приложении рабочего стола."_s.arg(c.name, c.reason));
    EXPECT_TRUE(messages->Shown().isEmpty()) << messages->Shown().join(u" | "_s).toStdString();
    ASSERT_EQ(desktop.opened().size(), 1u);
    EXPECT_EQ(QFileInfo(desktop.opened()[0]).fileName(), c.name);
}

INSTANTIATE_TEST_SUITE_P(Documents, FileViewerFailedConversionRun,
                         ::testing::Values(0, 1, 2, 3, 4));

// A received HTML document that links a picture on a server: converted for the preview, it
// fetches nothing. The control: the same document converted by the suite with a profile of
// its defaults reaches the server.
TEST_F(FileViewerOfficeRun, AnHtmlDocumentFetchesNothingWhileItIsConverted)
{
    const test::CountingWebPeer server(m_dir.filePath(u"server.log"_s));
    ASSERT_GT(server.Port(), 0) << "the web peer did not start";
    const QString html = m_dir.writeFile(
        u"in/notice.html"_s,
        u"<html><body><p>Извещение</p><img src=\"http://127.0.0.1:%1/pixel.png\"></body></html>"_s
            .arg(server.Port())
            .toUtf8());
    const QString profile = QUrl::fromLocalFile(m_dir.filePath(u"peer-profile"_s)).toString();
    QProcess control;
    control.start(TOfficeSuite::Program(),
                  {u"-env:UserInstallation="_s + profile, u"--headless"_s,
                   u"--infilter=HTML (StarWriter)"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s,
                   m_dir.filePath(u"control"_s), html});
    ASSERT_TRUE(control.waitForFinished(120000));
    const int reached = server.Connections();
    ASSERT_GT(reached, 0) << "the control did not reach the server: the case shows nothing";

    std::unique_ptr<TfrmCRPEPreview> preview = PrepareFilePreview(html);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(server.Connections(), reached) << "viewing the document reached the network";
    EXPECT_TRUE(fileViewerFirstPageText(*preview).contains(u"Извещение"_s));
}

} // namespace tarn
