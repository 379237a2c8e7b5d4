// Received files open inside the program: a letter of the depository and a file of a kind the
// workstation does not know, each taken through the whole receive run as the depository sends
// it, then opened as the clerk opens them.

#include "conformance_fixture.h"

#include "../road/road_program.h"

#include <documents/manager/document_manager.h>
#include <documents/services/order_services.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/settings/param_store.h>
#include <orders/edit_order.h>
#include <orders/order_editor_factory.h>
#include <orders/order_view_list.h>
#include <shell/shell_viewers.h>
#include <shell/viewers/pdf_pages.h>
#include <shell/viewers/report_preview.h>
#include <shell/viewers/word_documents.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <transit/file_doc_view.h>
#include <transit/file_files_frame.h>
#include <transit/tranzit_file_list.h>
#include <transit/tranzit_pages.h>
#include <ui/tests/modal_dialog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// With the order catalog as shipped: the unknown file's descriptor and its pages are the
// installation's.
class ReceivedFilesTest : public ConformanceTest
{
protected:
    ReceivedFilesTest() { m_catalog = TestCatalog::AsShipped; }

    void SetUp() override
    {
        ConformanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterProgramServices();
        RegisterTranzitPages();
        // The editor's queue of documents to open next is the process's: an earlier test of
        // this program may have left one in it, which opening a document here would serve.
        int queued = 0;
        bool isNewCopy = false;
        while (AfterItOpenDoc().TakeDocument(queued, isNewCopy)) {
        }
        ASSERT_TRUE(QDir().mkpath(File(u"out"_s)));
    }

    // The one document the package became; the package's bytes as delivered in *package.
    int ReceiveFile(const QString &name, const QByteArray &bytes, QByteArray *package = nullptr)
    {
        const int before = value(u"select coalesce(max(doc_id), 0) from documents"_s).toInt();
        const QString packageFile = Package(name + u".cry"_s, {{name, bytes}});
        if (package) {
            QFile delivered(packageFile);
            EXPECT_TRUE(delivered.open(QIODevice::ReadOnly));
            *package = delivered.readAll();
        }
        const QString log = ReceivePackage(packageFile);
        const int docId = value(u"select max(doc_id) from documents"_s).toInt();
        EXPECT_EQ(docId, before + 1) << log.toStdString();
        return docId;
    }

    TShotFolder m_shots;
};

// Opened in the program's preview, which the office program makes.
class ReceivedFilesViewTest : public ReceivedFilesTest
{
protected:
    void SetUp() override
    {
        if (TOfficeSuite::Program().isEmpty())
            GTEST_SKIP() << "soffice is not on PATH: scripts/setup installs it "
                            "(libreoffice-writer-nogui)";
        ReceivedFilesTest::SetUp();
    }

    // Arms for the next preview: its title and first page's words are kept, it is pictured as
    // the clerk sees it, saved as PDF into pdf and closed.
    void OnNextPreview(const QString &shot, const QString &pdf)
    {
        WhenModalOfTypeShown<TfrmCRPEPreview>([this, shot, pdf](TfrmCRPEPreview *preview) {
            m_title = preview->windowTitle();
            if (const auto *pages = dynamic_cast<const TPdfPages *>(&preview->Pages()))
                m_words = pages->PageText(0).simplified();
            preview->showNormal();
            preview->resize(1280, 800);
            QCoreApplication::processEvents();
            m_shots.Save(*preview, shot);
            preview->askExportFile = [pdf] { return pdf; };
            preview->ExportReport();
            preview->reject();
        });
    }

    QString m_title;
    QString m_words;
};

// The RTF information letter, double-clicked in the list, opens in the program's preview with
// its words on the page; saved from there it is a PDF with those words. Nothing of it is left
// in the temporary folder once the preview is closed.
TEST_P(ReceivedFilesViewTest, AReceivedLetterOpensInThePreviewWithItsWords)
{
    const int docId = ReceiveFile(u"i0001.rtf"_s, Fixture(u"report/i0001.rtf"_s));
    ASSERT_EQ(GetDocTypeName(docId), u"INFOLET"_s);
    TDocManager manager({.Presenter = ShellDocPresenter()});
    const QString pdf = File(u"out/letter.pdf"_s);
    const QString words = u"Информационное письмо № 12 о порядке приема поручений"_s;

    OnNextPreview(u"received_letter_preview"_s, pdf);
    manager.OpenDocument(docId);

    EXPECT_EQ(m_title, u"i0001.rtf"_s);
    EXPECT_TRUE(m_words.contains(words)) << m_words.toStdString();
    EXPECT_TRUE(PdfText(pdf).simplified().contains(words)) << PdfText(pdf).toStdString();
    EXPECT_FALSE(QFile::exists(ProgramTempDir() + u"/i0001.rtf"_s));
    EXPECT_EQ(m_messages->Shown(), QStringList());
}

// A text of no kind the workstation knows becomes a received file document; it opens on its
// file page, whose "Открыть файл" shows the text in the program's preview, saved as PDF there.
TEST_P(ReceivedFilesViewTest, AReceivedUnknownFileOpensOnItsFilePageAndInThePreview)
{
    const QByteArray text = Win1251Lines(
        {u"Уважаемые депоненты!"_s, u"31 декабря прием поручений продлен до 19:00."_s});
    const int docId = ReceiveFile(u"README.TXT"_s, text);
    ASSERT_EQ(GetDocTypeName(docId), u"FILES"_s);

    TfrmEditOrder editor(OrderEditorFactory());
    editor.OpenDocument(docId);
    editor.ShowPage(0);
    auto *page = qobject_cast<TfrmFileDocView *>(editor.Views()->GetView(0));
    ASSERT_NE(page, nullptr) << "the unknown file's document has no file page";
    EXPECT_EQ(page->FileList().Names(), QStringList{u"README.TXT"_s});
    editor.resize(1280, 800);
    editor.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"received_unknown_file"_s)));

    const QString pdf = File(u"out/readme.pdf"_s);
    OnNextPreview(u"received_unknown_file_preview"_s, pdf);
    page->findChild<QPushButton *>(u"bt_Open"_s)->click();

    const QString words = u"31 декабря прием поручений продлен до 19:00."_s;
    EXPECT_EQ(m_title, u"README.TXT"_s);
    EXPECT_TRUE(m_words.contains(words)) << m_words.toStdString();
    EXPECT_TRUE(PdfText(pdf).simplified().contains(words)) << PdfText(pdf).toStdString();
    EXPECT_EQ(m_messages->Shown(), QStringList());
}

// A file of no kind the workstation knows keeps the package it came in reachable: its "Файлы"
// page names the package under its received name, and "Сохранить как ..." writes it as it came,
// so no stored package lies in the database where no window reaches it.
TEST_P(ReceivedFilesTest, AnUnknownFilesPackageIsOfferedOnItsFilesPage)
{
    const QByteArray text = Win1251Lines({u"Сверка остатков на 01.03.2026"_s});
    QByteArray package;
    const int docId = ReceiveFile(u"SVERKA.DAT"_s, text, &package);
    ASSERT_EQ(GetDocTypeName(docId), u"FILES"_s);

    TfrmEditOrder editor(OrderEditorFactory());
    editor.OpenDocument(docId);
    editor.ShowPage(1);
    auto *files = qobject_cast<TFileFilesFrame *>(editor.Views()->GetView(1));
    ASSERT_NE(files, nullptr) << "the unknown file's document has no files page";
    EXPECT_EQ(files->Entry(TFileFilesFrame::feFile).Name, u"SVERKA.DAT"_s);
    EXPECT_EQ(files->Entry(TFileFilesFrame::fePacket).Name, u"SVERKA.DAT.cry"_s);
    EXPECT_TRUE(files->findChild<QPushButton *>(u"btnSaveAsPacket"_s)->isEnabled());
    editor.resize(1280, 800);
    editor.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"received_unknown_file_package"_s)));

    // "Сохранить как ..." opens in the folder the clerk last saved a received file in,
    // proposing the package's received name, and keeps the folder he chose for the next save.
    const QString folder = File(u"saves"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    SettingsStore()->SetStr(u"LASTDIR_FILES"_s, folder);
    const QString saved = File(u"out/package.cry"_s);
    QString offeredFolder;
    QString offeredName;
    const auto answer = [&](const QString &target) {
        WhenModalShown([&offeredFolder, &offeredName, target](QDialog *dialog) {
            auto *save = static_cast<QFileDialog *>(dialog);
            offeredFolder = save->directory().absolutePath();
            offeredName = save->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
            save->selectFile(target);
            dialog->accept();
        });
    };
    answer(saved);
    files->findChild<QPushButton *>(u"btnSaveAsPacket"_s)->click();
    EXPECT_EQ(offeredFolder, folder);
    EXPECT_EQ(offeredName, u"SVERKA.DAT.cry"_s);
    QFile copy(saved);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), package);

    // "Сохранить файл на диске" of the file page: the same folder, now the one chosen.
    editor.ShowPage(0);
    auto *page = qobject_cast<TfrmFileDocView *>(editor.Views()->GetView(0));
    ASSERT_NE(page, nullptr);
    answer(File(u"out/sverka.dat"_s));
    page->findChild<QPushButton *>(u"bt_Save"_s)->click();
    EXPECT_EQ(QDir(offeredFolder), QDir(File(u"out"_s)));
    EXPECT_EQ(offeredName, u"SVERKA.DAT"_s);
    EXPECT_EQ(QFile(File(u"out/sverka.dat"_s)).size(), text.size());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ReceivedFilesTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

INSTANTIATE_TEST_SUITE_P(BothKinds, ReceivedFilesViewTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
