// Received letters opened and printed from the list through the program's viewer: the body taken
// out of the database on the viewer's worker, behind its box, into the viewer's own folder.

#include <shell/shell_viewers.h>

#include "counting_print_system.h"
#include <shell/viewers/file_viewer.h>
#include <shell/viewers/html_preview.h>
#include <shell/viewers/picture_view.h>
#include <shell/viewers/print_spool.h>
#include <shell/viewers/report_preview.h>
#include <shell/viewers/word_documents.h>

#include <documents/filestore/file_store.h>
#include <documents/manager/doc_manager.h>
#include <documents/manager/doc_widgets.h>
#include <documents/services/preview_services.h>
#include <documents/tests/doc_manager_fixture.h>
#include <documents/tests/save_dialog_answers.h>
#include <documents/widgets/document_widgets.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/settings/param_store.h>
#include <foundation/zip/zip_archive.h>
#include <platform/dbf/dbf_writer.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <tests/support/loop_stall.h>
#include <tests/support/pdf_fixtures.h>
#include <tests/support/widget_shot.h>
#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>
#include <ui/tests/modal_dialog.h>

#include <QApplication>
#include <QDataStream>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Every file under the session's folder.
static QStringList viewerStoreSessionFiles()
{
    QStringList files;
    QDirIterator it(ProgramTempDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// bytes of noise (which no packing shrinks) written to file in chunks, each passed through shape
// first.
static void viewerStoreWriteNoise(QFile &file, qint64 bytes,
                                  const std::function<void(char *, qsizetype)> &shape)
{
    std::mt19937_64 noise(42);
    QByteArray chunk(3 * 1024 * 1024, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0; left -= chunk.size()) {
        for (qsizetype i = 0; i + 8 <= chunk.size(); i += 8) {
            const quint64 value = noise();
            memcpy(chunk.data() + i, &value, 8);
        }
        const qsizetype size = qsizetype(std::min<qint64>(left, chunk.size()));
        shape(chunk.data(), size);
        file.write(chunk.constData(), size);
    }
}

// A one-page PDF of some size, as a scanner writes one: the page, and an image of bytes bytes
// (noise, which no packing shrinks) that the page does not show. Written as it is made.
static bool viewerStoreLargePdf(const QString &fileName, qint64 bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QList<qint64> offsets;
    const auto object = [&](const QByteArray &body) {
        offsets << file.pos();
        file.write(QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n");
    };
    file.write("%PDF-1.4\n");
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>");
    object(test::HandPdfStream("0 0 0 rg 72 700 450 40 re f"));
    offsets << file.pos();
    file.write("5 0 obj\n<< /Type /XObject /Subtype /Image /Width 1 /Height " +
               QByteArray::number(bytes / 3) +
               " /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               "/Length " +
               QByteArray::number(bytes / 3 * 3) + " >>\nstream\n");
    viewerStoreWriteNoise(file, bytes / 3 * 3, [](char *, qsizetype) {});
    file.write("\nendstream\nendobj\n");
    return test::WriteHandPdfTail(file, offsets);
}

// The document manager with the program's viewers, on both databases.
class FileViewerStoreTest : public test::DocManagerTest
{
protected:
    void SetUp() override
    {
        DocManagerTest::SetUp();
        if (!m_ready)
            return;
        m_manager.Parts().Presenter = ShellDocPresenter();
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(u"in"_s)));
    }

    // A body the window could not take in within the bound, on the road it comes by: the
    // server reads bodies at a few megabytes a second, and a test would outgrow its time.
    qint64 LargeBodyBytes() const
    {
        return (GetParam() == test::TestDbKind::SQLite ? 40 : 8) * 1024 * 1024;
    }

    // A received letter whose body is the file, stored zipped with its signature, as the
    // receive stores one.
    int AddLetter(const QString &file)
    {
        m_dir.writeFile(u"in/"_s + QFileInfo(file).completeBaseName() + u".SGN"_s, "signature");
        const int docId = AddDoc(TDocType::dtInfoLet, TDocStatus::dsRCVD);
        Exec(u"insert into doc_file (doc_id, file_id, relation_type) "
             "values (:d, :f, 'DOC_BINARY')"_s,
             {{u"d"_s, docId}, {u"f"_s, AddToFiles(file, u"DOC"_s, true, true)}});
        return docId;
    }
};

// The bytes written so far under the session's folder.
static qint64 viewerStoreSessionBytes()
{
    qint64 bytes = 0;
    for (const QString &file : viewerStoreSessionFiles())
        bytes += QFileInfo(file).size();
    return bytes;
}

// When "Отмена" is pressed: once half the body is written into the session's folder.
static std::function<bool()> viewerStoreHalfWritten(qint64 bodyBytes)
{
    return [bodyBytes] { return viewerStoreSessionBytes() > bodyBytes / 2; };
}

// An opening from the list watched from the window's loop: when the box came, "Отмена" pressed
// once cancelWhen says so (never when empty), and the window that shows the document (the modal
// widget shown accepts), closed once seen; the window's longest stall until then.
// A run of the viewer's box: Run times it, "Отмена" pressed once cancelWhen says so, the
// window shown recognised by shown (none for a run that shows none, a save).
class TViewerStoreOpening final
{
public:
    TViewerStoreOpening(std::function<bool()> cancelWhen, std::function<bool(QWidget &)> shown)
        : m_cancelWhen(std::move(cancelWhen))
        , m_cancel(bool(m_cancelWhen))
        , m_shown(std::move(shown))
    {}

    void Run(const std::function<void()> &open)
    {
        QElapsedTimer clock;
        QElapsedTimer sinceCancel;
        test::TLoopStall stall;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            TfrmGauge *box = ProgressWindow();
            if (box && box->isVisible() && boxAt < 0)
                boxAt = clock.elapsed();
            if (m_cancel && box && !sinceCancel.isValid() && m_cancelWhen()) {
                sinceCancel.start();
                box->findChild<QPushButton *>(u"btCancel"_s)->click();
            }
            auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (m_shown && window && window != box && m_shown(*window)) {
                watch.stop();
                stall.StopHere();
                shownAt = clock.elapsed();
                window->reject();
            }
        });
        watch.start(0);
        clock.start();
        open();
        afterCancel = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        watch.stop();
        stall.Stop();
        longestStall = stall.Longest();
    }

    // What the run saw, in the test's output.
    void Print(const char *what) const
    {
        std::printf("%s: the box after %lld ms, the document after %lld ms, the end %lld ms "
                    "after the cancel, the longest stall %lld ms\n",
                    what, static_cast<long long>(boxAt), static_cast<long long>(shownAt),
                    static_cast<long long>(afterCancel), static_cast<long long>(longestStall));
    }

    // What a run shows: the box, a window that answered all along, the document shown unless
    // cancelled (when the run shows one), a cancel heard within a second.
    void Expect() const
    {
        EXPECT_GE(boxAt, 0) << "no box";
        EXPECT_LT(longestStall, 250) << "the window did not answer while the body was read";
        EXPECT_EQ(shownAt >= 0, !m_cancel && m_shown);
        if (m_cancel) {
            EXPECT_GE(afterCancel, 0) << "the moment to cancel never came";
            EXPECT_LT(afterCancel, 1000) << "the cancel was not heard while the body was written";
        }
    }

    qint64 boxAt = -1;
    qint64 shownAt = -1;
    qint64 afterCancel = -1;
    qint64 longestStall = -1;

private:
    std::function<bool()> m_cancelWhen;
    bool m_cancel;
    std::function<bool(QWidget &)> m_shown;
};

// A letter of 100 MB opened from the list ("Предварительный просмотр", Ctrl+V): its body is
// taken out of the database behind the box "Подготовка документа к просмотру", so the window
// answers all along (its longest stall within 250 ms), the letter is shown (and, with
// AutoMarkReportsAsProcessed, counts as processed), and nothing of it stays in the session's
// folder. "Отмена" while the body is written ends it within a second, shows nothing, marks
// nothing and leaves nothing either. The server's road takes a smaller letter: it reads
// bodies at a few megabytes a second, and the test would outgrow its time.
TEST_P(FileViewerStoreTest, ALargeReceivedLetterOpensBehindItsBoxWithoutHoldingTheWindow)
{
    const QString letter = m_dir.filePath(u"in/i0012.pdf"_s);
    const qint64 size = (GetParam() == test::TestDbKind::SQLite ? 100 : 24) * 1024 * 1024;
    ASSERT_TRUE(viewerStoreLargePdf(letter, size));
    const int docId = AddLetter(letter);
    QFile::remove(letter);
    SettingsStore()->SetBool(u"AutoMarkReportsAsProcessed"_s, true);

    for (const bool cancel : {true, false}) {
        const char *what = cancel ? "cancelled" : "shown";
        SCOPED_TRACE(what);
        TViewerStoreOpening opening(cancel ? viewerStoreHalfWritten(size) : nullptr,
                                    [](QWidget &window) {
            auto *preview = qobject_cast<TfrmCRPEPreview *>(&window);
            if (preview) {
                EXPECT_EQ(preview->PageCount(), 1);
            }
            return preview != nullptr;
        });
        opening.Run([&] { m_manager.PrintDocument(docId, true, false); });
        opening.Print(what);
        opening.Expect();
        EXPECT_EQ(StatusOf(docId), cancel ? u"RCVD"_s : u"PRCSD"_s);
        EXPECT_EQ(viewerStoreSessionFiles(), QStringList());
    }
}

// An HTML letter of bytes as the depository writes one: its text, then what it carries beside
// the text (here noise in a comment, which the page does not show).
static bool viewerStoreLargeHtml(const QString &fileName, qint64 bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ToWin1251(u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                         u"charset=windows-1251\"><title>Письмо</title></head>\n<body><p>"
                         u"Информационное письмо №14</p>\n<!--\n"_s));
    // Letters and digits only: nothing in it ends the comment.
    viewerStoreWriteNoise(file, bytes, [](char *data, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i)
            data[i] =
                "abcdefghijklmnopqrstuvwxyz0123456789"[static_cast<unsigned char>(data[i]) % 36];
    });
    file.write("\n-->\n</body></html>\n");
    return file.error() == QFileDevice::NoError;
}

// A picture of about bytes of noise, as a scanner writes an uncompressed one (BMP, 24 bits a
// pixel, 1024 pixels wide, its rows bottom up, each 4-byte aligned already).
static bool viewerStoreLargeBmp(const QString &fileName, qint64 bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    constexpr qint32 width = 1024;
    const qint32 height = qint32(bytes / (width * 3));
    const quint32 pixels = quint32(width) * 3 * quint32(height);
    QDataStream header(&file);
    header.setByteOrder(QDataStream::LittleEndian);
    header.writeRawData("BM", 2);
    header << quint32(54 + pixels) << quint32(0) << quint32(54);
    header << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0) << pixels
           << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    viewerStoreWriteNoise(file, pixels, [](char *, qsizetype) {});
    return file.error() == QFileDevice::NoError;
}

// A large HTML letter opened from the list in "Просмотр документа", and a large notice picture:
// the body is taken out of the database behind the viewer's box "Подготовка документа к
// просмотру", so the window answers all along, the document is shown and, with
// AutoMarkReportsAsProcessed, counts as processed; nothing of it stays in the session's folder.
// "Отмена" while the body is written, or while the letter is read (the page it shows written
// beside it), shows nothing, marks nothing and leaves nothing.
TEST_P(FileViewerStoreTest, ALargeHtmlLetterAndNoticePictureOpenBehindTheViewersBox)
{
    SettingsStore()->SetBool(u"AutoMarkReportsAsProcessed"_s, true);
    struct Case
    {
        const char *what;
        TDocType type;
        QString name;
        qint64 bytes;
        bool (*write)(const QString &fileName, qint64 bytes);
        bool (*shown)(QWidget &window);
        bool readHearsCancel;
    };
    const Case cases[] = {
        {"HTML letter", TDocType::dtInfoLet, u"i0014.htm"_s, LargeBodyBytes(),
         &viewerStoreLargeHtml,
         [](QWidget &window) {
             auto *preview = dynamic_cast<TfrmHTMLPreview *>(&window);
             if (preview) {
                 EXPECT_TRUE(preview->findChild<QTextBrowser *>()->toPlainText().contains(
                     u"Информационное письмо №14"_s));
             }
             return preview != nullptr;
         },
         true},
        {"notice picture", TDocType::dtUved, u"u0015.bmp"_s, LargeBodyBytes(), &viewerStoreLargeBmp,
         [](QWidget &window) {
             auto *form = dynamic_cast<TShowGraphicDocForm *>(&window);
             if (form) {
                 EXPECT_EQ(form->Frame().Picture().width(), 1024);
             }
             return form != nullptr;
         },
         false},
    };
    // The page the preview shows, written beside the letter as it is read.
    const auto pageWritten = [] {
        const QStringList files = viewerStoreSessionFiles();
        return std::any_of(files.cbegin(), files.cend(),
                           [](const QString &file) { return file.endsWith(u".html"_s); });
    };
    for (const Case &c : cases) {
        const QString body = m_dir.filePath(u"in/"_s + c.name);
        ASSERT_TRUE(c.write(body, c.bytes));
        m_dir.writeFile(u"in/"_s + QFileInfo(body).completeBaseName() + u".SGN"_s, "signature");
        const qint64 fileId = AddToFiles(body, u"DOC"_s, true, true);
        QFile::remove(body);
        const std::pair<const char *, std::function<bool()>> moments[] = {
            {"shown", nullptr},
            {"cancelled while written", viewerStoreHalfWritten(c.bytes)},
            {"cancelled while read",
             c.readHearsCancel ? std::function<bool()>(pageWritten) : nullptr}};
        for (const auto &[moment, cancelWhen] : moments) {
            const bool cancel = bool(cancelWhen);
            if (!cancel && moment != moments[0].first)
                continue;
            const std::string what = std::string(c.what) + ", " + moment;
            SCOPED_TRACE(what);
            const int docId = AddDoc(c.type, TDocStatus::dsRCVD);
            Exec(u"insert into doc_file (doc_id, file_id, relation_type) "
                 "values (:d, :f, 'DOC_BINARY')"_s,
                 {{u"d"_s, docId}, {u"f"_s, fileId}});
            TViewerStoreOpening opening(cancelWhen, c.shown);
            opening.Run([&] { m_manager.OpenDocument(docId); });
            opening.Print(what.c_str());
            opening.Expect();
            EXPECT_EQ(StatusOf(docId), cancel ? u"RCVD"_s : u"PRCSD"_s);
            EXPECT_EQ(viewerStoreSessionFiles(), QStringList());
        }
    }
}

// The quick view follows the current row: a letter it takes in at once (a few kilobytes, as
// the depository writes them) shows in the pane as it did; a large one holds the window no
// longer than the bound either: the pane names it and counts nothing as shown, and its "Открыть
// документ" opens it in "Просмотр документа" behind the viewer's box, which marks it then.
// Nothing of either stays in the session's folder once the pane is emptied.
TEST_P(FileViewerStoreTest, TheQuickViewShowsASmallHtmlLetterAndOffersALargeOne)
{
    SettingsStore()->SetBool(u"AutoMarkReportsAsProcessed"_s, true);
    std::unique_ptr<IDocWidgets> previousWidgets = SetDocWidgets(nullptr);
    RegisterDocumentWidgets();
    const TPreviewPaneServices previousPanes = PreviewPaneServices();
    RegisterHTMLPreview();
    const auto restore = qScopeGuard([&] {
        PreviewPaneServices() = previousPanes;
        SetDocWidgets(std::move(previousWidgets));
        SetCurrentDocID(0);
    });
    struct Case
    {
        const char *what;
        QString name;
        qint64 bytes;
        bool inPane;
    };
    const Case cases[] = {
        {"small letter", u"i0016.htm"_s, 4 * 1024, true},
        {"large letter", u"i0017.htm"_s, LargeBodyBytes(), false},
    };
    QScrollArea box;
    box.resize(1280, 800);
    box.show();
    const test::TShotFolder shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString body = m_dir.filePath(u"in/"_s + c.name);
        ASSERT_TRUE(viewerStoreLargeHtml(body, c.bytes));
        const int docId = AddLetter(body);
        QFile::remove(body);
        SetCurrentDocID(docId);

        QElapsedTimer clock;
        clock.start();
        m_manager.ShowCurrentDocPreview(box);
        const qint64 took = clock.elapsed();
        std::printf("%s: the quick view took %lld ms\n", c.what, static_cast<long long>(took));
        EXPECT_LT(took, 250) << "the row held the window";
        auto *open = box.findChild<QPushButton *>(u"btnOpen"_s);
        auto *browser = box.findChild<QTextBrowser *>();
        ASSERT_EQ(browser != nullptr, c.inPane);
        ASSERT_EQ(open != nullptr, !c.inPane);
        if (c.inPane) {
            EXPECT_TRUE(browser->toPlainText().contains(u"Информационное письмо №14"_s));
            EXPECT_EQ(StatusOf(docId), u"PRCSD"_s);
            continue;
        }
        EXPECT_EQ(box.findChild<QLabel *>(u"lbFileName"_s)->text(), c.name);
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(box, u"quick_view_large_html"_s)));
        EXPECT_EQ(StatusOf(docId), u"RCVD"_s) << "named, not shown";
        TViewerStoreOpening opening(nullptr, [](QWidget &window) {
            return dynamic_cast<TfrmHTMLPreview *>(&window) != nullptr;
        });
        opening.Run([open] { open->click(); });
        opening.Print(c.what);
        opening.Expect();
        EXPECT_EQ(StatusOf(docId), u"PRCSD"_s);
    }
    SetCurrentDocID(0);
    m_manager.ShowCurrentDocPreview(box);
    EXPECT_EQ(viewerStoreSessionFiles(), QStringList());
}

// The copies of the letter's bytes in the session's folder.
static int viewerStoreCopies(const QByteArray &letter)
{
    int copies = 0;
    for (const QString &name : viewerStoreSessionFiles()) {
        QFile file(name);
        if (file.size() == letter.size() && file.open(QIODevice::ReadOnly) &&
            file.readAll() == letter)
            ++copies;
    }
    return copies;
}

// A received report package of about bytes, zipped as the depository sends one: its table,
// and a file it carries beside the table (noise, which no packing shrinks).
static bool viewerStoreLargeReport(const QString &zipName, const QString &holder, qint64 bytes)
{
    const QString folder = zipName + u".d"_s;
    QDir().mkpath(folder);
    const auto tidy = qScopeGuard([&folder] { QDir(folder).removeRecursively(); });
    const QString table = folder + u"/data.dbf"_s;
    TDbfWriter writer(table, {TDbfFieldDef{u"NAME"_s, 'C', 60, 0}});
    writer.Append();
    writer.SetValue(0, holder);
    writer.Close();
    QFile carried(folder + u"/scan.bin"_s);
    if (!carried.open(QIODevice::WriteOnly))
        return false;
    viewerStoreWriteNoise(carried, bytes, [](char *, qsizetype) {});
    carried.close();
    return ZipFiles({table, carried.fileName()}, zipName) == 0;
}

// A large received report opened from the list: its package is taken out of the database and
// unpacked behind the viewer's box "Подготовка документа к просмотру", so the window answers
// all along, the report is shown and, with AutoMarkReportsAsProcessed, counts as processed;
// nothing of it stays in the session's folder. "Отмена" while the package is
// written, or while it is unpacked, shows nothing, marks nothing and leaves nothing.
TEST_P(FileViewerStoreTest, ALargeReceivedReportOpensBehindTheViewersBox)
{
    SettingsStore()->SetBool(u"AutoMarkReportsAsProcessed"_s, true);
    const qint64 bytes = LargeBodyBytes();
    const QString zip = m_dir.filePath(u"in/r0018.zip"_s);
    ASSERT_TRUE(viewerStoreLargeReport(zip, u"Остаток по счету ДЕП-0042"_s, bytes));
    const qint64 fileId = AddToFiles(zip, u"ZIP"_s, false, false);
    QFile::remove(zip);
    const std::pair<const char *, std::function<bool()>> moments[] = {
        {"shown", nullptr},
        {"cancelled while written", viewerStoreHalfWritten(bytes)},
        // The package whole, and half of what it holds unpacked beside it.
        {"cancelled while unpacked", viewerStoreHalfWritten(bytes * 3)},
    };
    for (const auto &[moment, cancelWhen] : moments) {
        SCOPED_TRACE(moment);
        const bool cancel = bool(cancelWhen);
        const int docId = AddDoc(TDocType::dtReport, TDocStatus::dsRCVD);
        Exec(u"insert into doc_file (doc_id, file_id, relation_type) "
             "values (:d, :f, 'REPORT')"_s,
             {{u"d"_s, docId}, {u"f"_s, fileId}});
        Exec(u"insert into reports (doc_id, out_form) values (:d, 'GS900')"_s, {{u"d"_s, docId}});
        TViewerStoreOpening opening(cancelWhen, [](QWidget &window) {
            auto *preview = qobject_cast<TfrmCRPEPreview *>(&window);
            if (preview) {
                EXPECT_TRUE(preview->Report().html.contains(u"Остаток по счету ДЕП-0042"_s));
            }
            return preview != nullptr;
        });
        opening.Run([&] { m_manager.OpenDocument(docId); });
        opening.Print(moment);
        opening.Expect();
        EXPECT_EQ(StatusOf(docId), cancel ? u"RCVD"_s : u"PRCSD"_s);
        EXPECT_EQ(viewerStoreSessionFiles(), QStringList());
    }
}

// A large letter and a large report saved from the list ("Выгрузить в файл"): the letter's
// body is taken out behind the viewer's box, the file asked, and the copy made behind the box
// too; the report's package is taken out, unpacked into the folder asked and kept there behind
// it. The window answers all along, and nothing stays in the session's folder.
TEST_P(FileViewerStoreTest, ALargeLetterAndReportAreSavedBehindTheViewersBox)
{
    auto answers = std::make_unique<test::TSaveDialogAnswers>();
    test::TSaveDialogAnswers &answered = *answers;
    std::unique_ptr<IDocWidgets> previous = SetDocWidgets(std::move(answers));
    const auto restore = qScopeGuard([&previous] { SetDocWidgets(std::move(previous)); });
    const qint64 bytes = LargeBodyBytes();
    // A save from the list, timed: the box, the window answering, nothing left in the session.
    const auto save = [this](int docId, const char *what) {
        TViewerStoreOpening saving(nullptr, nullptr);
        bool saved = false;
        saving.Run([&] { saved = m_manager.SaveToFile(docId); });
        saving.Print(what);
        saving.Expect();
        EXPECT_EQ(viewerStoreSessionFiles(), QStringList());
        return saved;
    };

    const QString letter = m_dir.filePath(u"in/i0019.pdf"_s);
    ASSERT_TRUE(viewerStoreLargePdf(letter, bytes));
    const qint64 letterBytes = QFileInfo(letter).size();
    const int letterId = AddLetter(letter);
    QFile::remove(letter);
    answered.file = m_dir.filePath(u"out/письмо.pdf"_s);
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(u"out"_s)));
    EXPECT_TRUE(save(letterId, "letter"));
    EXPECT_EQ(QFileInfo(answered.file).size(), letterBytes);

    const QString zip = m_dir.filePath(u"in/r0020.zip"_s);
    ASSERT_TRUE(viewerStoreLargeReport(zip, u"Остаток по счету ДЕП-0042"_s, bytes));
    const int reportId = AddDoc(TDocType::dtReport, TDocStatus::dsRCVD);
    Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, 'REPORT')"_s,
         {{u"d"_s, reportId}, {u"f"_s, AddToFiles(zip, u"ZIP"_s, false, false)}});
    Exec(u"insert into reports (doc_id, out_form) values (:d, 'GS900')"_s, {{u"d"_s, reportId}});
    QFile::remove(zip);
    answered.file = m_dir.filePath(u"out/отчет"_s);
    EXPECT_TRUE(save(reportId, "report"));
    EXPECT_EQ(QDir(answered.file).entryList(QDir::Files, QDir::Name),
              (QStringList{u"data.dbf"_s, u"r0020.zip"_s, u"scan.bin"_s}));
    EXPECT_EQ(QFileInfo(QDir(answered.file).filePath(u"scan.bin"_s)).size(), bytes);
}

// Cases that run the office suite.
class FileViewerStoreOfficeTest : public FileViewerStoreTest
{
protected:
    void SetUp() override
    {
        if (TOfficeSuite::Program().isEmpty())
            GTEST_SKIP() << "soffice is not on PATH: scripts/setup installs it "
                            "(libreoffice-writer-nogui)";
        FileViewerStoreTest::SetUp();
    }
};

// An RTF letter printed from the list ("Печать", the default printer) and from its preview:
// while its pages are drawn, the session's folder holds one copy of the letter, and the
// printer gets the job.
TEST_P(FileViewerStoreOfficeTest, ALetterPrintedKeepsOneCopyOfItInTheSessionFolder)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int page = 1; page <= 3; ++page)
        rtf += "Information letter, page " + QByteArray::number(page) + "\\par\\page ";
    rtf += "}";
    const QString letter = m_dir.writeFile(u"in/i0013.rtf"_s, rtf);
    const int docId = AddLetter(letter);
    QFile::remove(letter);
    const auto system = std::make_shared<test::TCountingPrintSystem>();
    const std::shared_ptr<IPrintSystem> previousSystem = SetPrintSystem(system);
    const auto previousPrinter =
        TOfficeSuite::SetDefaultPrinterSource([] { return u"Office-Laser"_s; });
    SetReportPrinterFactory(
        [] { return std::optional<TPrintTarget>(TPrintTarget{u"Office-Laser"_s}); });
    const auto restore = qScopeGuard([&] {
        SetReportPrinterFactory({});
        TOfficeSuite::SetDefaultPrinterSource(previousPrinter);
        SetPrintSystem(previousSystem);
    });

    struct Case
    {
        const char *what;
        bool fromPreview;
    };
    for (const Case &c : {Case{"the list's print", false}, Case{"the preview's print", true}}) {
        SCOPED_TRACE(c.what);
        const int jobs = system->Jobs();
        int copies = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            for (const QString &file : viewerStoreSessionFiles())
                if (file.endsWith(u"/job.pdf"_s))
                    copies = std::max(copies, viewerStoreCopies(rtf));
        });
        watch.start(10);
        if (c.fromPreview) {
            test::WhenModalOfTypeShown<TfrmCRPEPreview>([](TfrmCRPEPreview *preview) {
                EXPECT_TRUE(preview->PrintReport());
                preview->reject();
            });
            m_manager.PrintDocument(docId, true, false);
        } else {
            m_manager.PrintDocument(docId, false, false);
        }
        watch.stop();
        EXPECT_EQ(system->Jobs(), jobs + 1);
        EXPECT_EQ(copies, 1) << "-1: no spool was seen";
        EXPECT_EQ(viewerStoreSessionFiles(), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Db, FileViewerStoreTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);
// Where the letter comes from does not change what the office suite is given: one database.
INSTANTIATE_TEST_SUITE_P(Db, FileViewerStoreOfficeTest, ::testing::Values(test::TestDbKind::SQLite),
                         test::TestDbKindName);

} // namespace tarn
