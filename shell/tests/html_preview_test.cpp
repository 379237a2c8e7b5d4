/*
 * Drives the HTML preview window with real files: a notice and a style sheet written to a
 * temporary folder go through SetSource, BuildHTML and NavigateToHTML, in that order, and the
 * result is read back from the file the window made, its text browser, a printed PDF or a saved
 * copy. xsltproc is the yardstick for the transformation. Printing goes through a process-wide
 * printer factory, which the fixture resets after a test. The last test also installs the shell's
 * hooks and obtains a preview pane through them.
 */
#include <shell/viewers/html_preview.h>
#include <shell/viewers/report_preview.h>

#include <documents/services/preview_services.h>
#include <platform/codec/text_codec.h>
#include <shell/doc_printing_hooks.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>
#include <xml/print/html_preview_services.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Documents go into the subfolder doc/, so that a test can put files beside it which the preview
// must not reach.
class HtmlPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"doc"_s));
    }
    // The factory is global: left in place, it would send the printing of later tests to a path in
    // a folder already removed.
    void TearDown() override { SetReportPrinterFactory({}); }

    // Takes a path relative to the temporary folder and returns the full one. The subfolder has to
    // exist, as QFile creates no directories. An earlier file of that name is replaced, and the
    // bytes are flushed when the file closes on return.
    QString Write(const QString &relative, const QByteArray &bytes)
    {
        const QString name = m_dir.filePath(relative);
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(name);
        file.write(bytes);
        return name;
    }

    // A file that cannot be opened reads as empty, so one side of a comparison should be known to
    // have content.
    static QByteArray Read(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A notice of the depository: securities lines in Windows-1251.
    QString WriteNotice(int lines)
    {
        // The bytes must be in the encoding this declaration names. Line i gets the code 100000 +
        // i, so the second one reads RU100002 and "Облигации выпуска 2".
        QString xml = u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<NOTICE><NUM>17</NUM>"_s;
        for (int i = 1; i <= lines; ++i)
            xml += u"<LINE><SEC>RU%1</SEC><NAME>Облигации выпуска %2</NAME></LINE>"_s.arg(100000 + i)
                       .arg(i);
        xml += u"</NOTICE>"_s;
        return Write(u"doc/notice.xml"_s, ToWin1251(xml));
    }

    // The notice as an HTML page with the depository's META print properties.
    QString WriteStyleSheet(const QString &orientation)
    {
        // %1 takes the orientation. MARGINTOP is written with a decimal comma and is expected back
        // as 0.5; the other margins are left out, so their default can be checked.
        return Write(u"doc/notice.xsl"_s,
                     (uR"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="windows-1251"/>
<xsl:template match="/NOTICE">
<html><head><META NAME="ORIENTATION" CONTENT="%1"/><META NAME="MARGINTOP" CONTENT="0,5"/>
<title>Уведомление</title></head>
<body><h2>Уведомление № <xsl:value-of select="NUM"/></h2>
<table border="1"><xsl:for-each select="LINE"><tr><td><xsl:value-of select="SEC"/></td>
<td><xsl:value-of select="NAME"/></td></tr></xsl:for-each></table></body></html>
</xsl:template>
</xsl:stylesheet>
)"_s)
                         .arg(orientation)
                         .toUtf8());
    }

    // Printing writes this PDF and asks nothing.
    QString InstallPdfPrinter(const QString &pdf)
    {
        // The path is captured by value, since the factory is called after this function has
        // returned.
        SetReportPrinterFactory([pdf] {
            return std::optional<tarn::TPrintTarget>(tarn::TPrintTarget{{}, pdf});
        });
        return pdf;
    }

    QTemporaryDir m_dir;
    test::TShotFolder m_shots;
};

// The copy made for a source without a style sheet lives as long as its window. The nested scopes
// set the order: the second window opens while notice-1.xml is in use and so gets notice-2.xml,
// and closing it must leave the first copy alone.
TEST_F(HtmlPreviewTest, SourceWithoutStyleSheetIsShownAsNumberedCopiesRemovedWithTheirWindows)
{
    const QString source = WriteNotice(2);
    const QByteArray sourceBytes = Read(source);
    QString firstName;
    {
        TfrmHTMLPreview first;
        first.SetSource(source, {});
        first.BuildHTML();
        first.NavigateToHTML();
        firstName = first.HTMLFileName();
        EXPECT_EQ(QFileInfo(firstName).fileName(), u"notice-1.xml"_s);
        EXPECT_EQ(Read(firstName), sourceBytes);
        EXPECT_TRUE(first.Browser().toPlainText().contains(u"Облигации выпуска 2"_s));
        {
            TfrmHTMLPreview second;
            second.SetSource(source, {});
            second.BuildHTML();
            EXPECT_EQ(QFileInfo(second.HTMLFileName()).fileName(), u"notice-2.xml"_s);
        }
        EXPECT_TRUE(QFileInfo::exists(firstName));
    }
    EXPECT_FALSE(QFileInfo::exists(firstName));
    EXPECT_EQ(Read(source), sourceBytes);

    // What is not XML, or does not transform, is shown as the HTML it may be.
    struct Case
    {
        const char *name;
        QByteArray source;
        QByteArray styleSheet;
    };
    // The first source does not parse as XML; the second does, but its style sheet is cut short.
    // Both end as letter.html, without a number and with the source bytes unchanged.
    const Case cases[] = {
        {"not XML", "<html><body><p>Письмо <b>без разметки XML", {}},
        {"broken style sheet", "<NOTICE><NUM>1</NUM></NOTICE>", "<xsl:stylesheet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Write(u"doc/letter.xml"_s, c.source);
        TfrmHTMLPreview form;
        form.SetSource(file, c.styleSheet.isEmpty() ? QString() : Write(u"doc/bad.xsl"_s, c.styleSheet));
        form.BuildHTML();
        EXPECT_EQ(QFileInfo(form.HTMLFileName()).fileName(), u"letter.html"_s);
        EXPECT_EQ(Read(form.HTMLFileName()), c.source);
    }
}

TEST_F(HtmlPreviewTest, TransformationIsXsltprocsAndReadsNothingOutsideTheFolder)
{
    const QString source = WriteNotice(3);
    const QString styleSheet = WriteStyleSheet(u"landscape"_s);
    // xsltproc must be on the PATH. Its output is compared byte for byte, so a difference in
    // serialisation or encoding counts as a failure too.
    QProcess xsltproc;
    xsltproc.start(u"xsltproc"_s, {styleSheet, source});
    ASSERT_TRUE(xsltproc.waitForFinished(30000));
    ASSERT_EQ(xsltproc.exitCode(), 0) << xsltproc.readAllStandardError().constData();
    const QByteArray expected = xsltproc.readAllStandardOutput();
    ASSERT_FALSE(expected.isEmpty());

    TfrmHTMLPreview form;
    form.SetSource(source, styleSheet);
    form.BuildHTML();
    form.NavigateToHTML();
    EXPECT_EQ(QFileInfo(form.HTMLFileName()).fileName(), u"notice.html"_s);
    EXPECT_EQ(Read(form.HTMLFileName()), expected);
    EXPECT_TRUE(form.Browser().toPlainText().contains(u"Облигации выпуска 3"_s));
    // The style sheet says "landscape" and the window reports it in capitals. Below, -1 marks a
    // margin the page does not set.
    EXPECT_EQ(form.Orientation(), u"LANDSCAPE"_s);
    EXPECT_DOUBLE_EQ(form.Margins().Top, 0.5);
    EXPECT_DOUBLE_EQ(form.Margins().Left, -1);

    // document() reads the folder of the document, nothing beside or above it.
    Write(u"secret.xml"_s, "<S>outside-secret</S>");
    Write(u"doc/part.xml"_s, "<S>inside-part</S>");
    struct Case
    {
        const char *uri;
        const char *text;
        bool read;
    };
    // secret.xml does exist, one level above doc/, so its absence from the output means a refused
    // read and not a missing file. part.xml shows that document() itself works.
    for (const Case c : {Case{"part.xml", "inside-part", true},
                         Case{"../secret.xml", "outside-secret", false}}) {
        SCOPED_TRACE(c.uri);
        const QString reader = Write(
            u"doc/reader.xsl"_s,
            QByteArray("<xsl:stylesheet version=\"1.0\" "
                       "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                       "<xsl:output method=\"html\"/><xsl:template match=\"/\"><p>[<xsl:value-of "
                       "select=\"document('") +
                c.uri + "')/S\"/>]</p></xsl:template></xsl:stylesheet>");
        TfrmHTMLPreview reading;
        reading.SetSource(source, reader);
        reading.BuildHTML();
        EXPECT_EQ(Read(reading.HTMLFileName()).contains(c.text), c.read);
    }
}

TEST_F(HtmlPreviewTest, PicturesComeOnlyFromTheDocumentsFolder)
{
    // The same picture is stored inside and outside the folder, so its place alone decides whether
    // it may load.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(m_dir.filePath(u"doc/stamp.png"_s)));
    ASSERT_TRUE(picture.save(m_dir.filePath(u"outside.png"_s)));
    const QString remoteUrl = u"http://127.0.0.1:9/logo.png"_s;
    const QString page = Write(
        u"doc/page.htm"_s,
        (u"<html><body><p>Печать</p><img src=\"stamp.png\"><img src=\"../outside.png\">"
         "<img src=\"%1\"><img src=\"file://%2\"></body></html>"_s)
            .arg(remoteUrl, m_dir.filePath(u"outside.png"_s))
            .toUtf8());
    TfrmHTMLPreview form;
    form.SetSource(page, {});
    form.BuildHTML();
    form.NavigateToHTML();
    form.resize(600, 400);
    form.show();
    QTextDocument &document = *form.Browser().document();
    // A resource can arrive as a decoded image or as raw bytes; either counts as loaded if it is
    // not empty.
    const auto loaded = [&document](const QString &url) {
        const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(url));
        if (resource.canConvert<QImage>() && !resource.value<QImage>().isNull())
            return true;
        return !resource.toByteArray().isEmpty();
    };
    EXPECT_TRUE(loaded(u"stamp.png"_s));
    EXPECT_FALSE(loaded(u"../outside.png"_s));
    EXPECT_FALSE(loaded(remoteUrl));
    EXPECT_FALSE(loaded(QUrl::fromLocalFile(m_dir.filePath(u"outside.png"_s)).toString()));
    m_shots.SaveWithTitleBar(form, u"html_preview_pictures"_s);
}

TEST_F(HtmlPreviewTest, PrintsWithPageCodesInTheDocumentsOrientationAndReportsAFailingPrinter)
{
    const QString source = WriteNotice(60);
    const QString styleSheet = WriteStyleSheet(u"LANDSCAPE"_s);
    const QString pdf = InstallPdfPrinter(m_dir.filePath(u"printed.pdf"_s));
    // In the last argument &p becomes the page number and &P the page count, giving "Стр. 1 из 2"
    // on the first page. The sixty lines are there to fill a second one. The PDF must be complete
    // when the call returns.
    ShowHTMLPreview(source, styleSheet, false, u"Уведомление №17&bСтр. &p из &P"_s);
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 2) << qPrintable(pages.join(u"\n----\n"_s));
    EXPECT_TRUE(pages[0].contains(u"Стр. 1 из 2"_s));
    EXPECT_TRUE(pages[0].contains(u"Уведомление №17"_s));
    EXPECT_TRUE(pages[1].contains(u"Стр. 2 из 2"_s));
    EXPECT_TRUE(PdfIsLandscape(pdf));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(u"doc/notice.html"_s)));

    test::ScopedScriptedMessages messages;
    // Nothing creates this folder, so the PDF cannot be written. The failure must come back both
    // as false and as a single message, which the scripted messages set up just before record.
    InstallPdfPrinter(m_dir.filePath(u"no/such/folder/printed.pdf"_s));
    TfrmHTMLPreview form;
    form.SetSource(source, styleSheet);
    form.BuildHTML();
    form.NavigateToHTML();
    EXPECT_FALSE(form.PrintDocument());
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_TRUE(messages->Shown()[0].startsWith(u"Не удалось напечатать документ."_s));
}

// "Сохранить как" proposes the document's own kind and name: a letter received as HTML (shown
// with a style sheet of its name that is not there, as the document manager shows it) as
// "i1218.htm" under the HTML filter, a notice as "notice.xml" under the XML one. A name typed
// without its kind gets the kind of the filter chosen.
TEST_F(HtmlPreviewTest, SaveProposesTheDocumentsOwnKindAndName)
{
    const QString letter =
        Write(u"doc/i1218.htm"_s, ToWin1251(u"<html><head><meta charset=\"windows-1251\"></head>"
                                            "<body><p>Письмо депозитария</p></body></html>"_s));
    struct Case
    {
        const char *name;
        QString source;
        QString styleSheet;
        QString proposed;
        QString filter;
        QString typed;   // the name the clerk gives, in the folder saved/
        QString written; // the file that comes of it
        bool shownHtml;  // it holds the HTML shown, else the source
    };
    // i1218.xsl is named but not written, so the letter is shown as it came. The notice has a
    // working style sheet and is still proposed as its XML source, not as the page made from it.
    const Case cases[] = {
        {"letter", letter, m_dir.filePath(u"doc/i1218.xsl"_s), u"i1218.htm"_s,
         u"Файлы html (*.htm *.html)"_s, u"письмо"_s, u"письмо.htm"_s, true},
        {"notice", WriteNotice(1), WriteStyleSheet(u"portrait"_s), u"notice.xml"_s,
         u"Файлы xml (*.xml)"_s, u"уведомление"_s, u"уведомление.xml"_s, false},
    };
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"saved"_s));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmHTMLPreview form;
        form.SetSource(c.source, c.styleSheet);
        form.BuildHTML();
        form.NavigateToHTML();
        QString proposed;
        QString filter;
        // The handler is set up before the click, because the modal dialog holds click() until it
        // closes; the variables captured by reference are filled by then. The proposal must be
        // read before selectFile() overwrites it.
        test::WhenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<QFileDialog *>(shown);
            ASSERT_NE(dialog, nullptr);
            proposed = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
            filter = dialog->selectedNameFilter();
            dialog->setDirectory(m_dir.filePath(u"saved"_s));
            dialog->selectFile(c.typed);
            shown->accept();
        });
        form.findChild<QToolButton *>(u"btnSaveAs"_s)->click();
        EXPECT_EQ(proposed, c.proposed);
        EXPECT_EQ(filter, c.filter);
        const QString written = m_dir.filePath(u"saved/"_s + c.written);
        ASSERT_TRUE(QFileInfo::exists(written))
            << QDir(m_dir.filePath(u"saved"_s)).entryList(QDir::Files).join(u' ').toStdString();
        // The letter is compared with the HTML file the window made, the notice with its
        // untransformed source.
        EXPECT_EQ(Read(written), Read(c.shownHtml ? form.HTMLFileName() : c.source));
    }
}

TEST_F(HtmlPreviewTest, SavesTheShownHtmlOrTheSourceAndIsInstalledByTheShell)
{
    const QString source = WriteNotice(2);
    const QString styleSheet = WriteStyleSheet(u"portrait"_s);
    TfrmHTMLPreview form;
    form.SetSource(source, styleSheet);
    form.BuildHTML();
    form.NavigateToHTML();
    form.resize(800, 500);
    form.show();
    m_shots.SaveWithTitleBar(form, u"html_preview"_s);
    // Index 0 saves the HTML shown, 1 the source. saved/ is not created in this test, so SaveAs is
    // expected to make it: a missing file would read as empty and fail the comparison.
    form.SaveAs(m_dir.filePath(u"saved/page.html"_s), 0);
    form.SaveAs(m_dir.filePath(u"saved/source.xml"_s), 1);
    EXPECT_EQ(Read(m_dir.filePath(u"saved/page.html"_s)), Read(form.HTMLFileName()));
    EXPECT_EQ(Read(m_dir.filePath(u"saved/source.xml"_s)), Read(source));

    // Both service tables are emptied first, so that what they hold afterwards comes from
    // RegisterDocPrintingHooks().
    HTMLPreviewServices() = {};
    PreviewPaneServices() = {};
    RegisterDocPrintingHooks();
    ASSERT_TRUE(PreviewPaneServices().CreateHTMLPreviewPane);
    ASSERT_TRUE(HTMLPreviewServices().ShowHTMLPreview);
    std::unique_ptr<QWidget> pane = PreviewPaneServices().CreateHTMLPreviewPane(source, styleSheet);
    ASSERT_NE(pane, nullptr);
    // isHidden() reports an explicit hide. The pane has not been shown yet, so isVisible() would
    // be false for its children in either case and prove nothing.
    EXPECT_TRUE(pane->findChild<QWidget *>(u"UpperDock"_s)->isHidden());
    pane->resize(600, 300);
    m_shots.Save(*pane, u"html_preview_pane"_s);
    // The tables are global, so they are emptied again and later tests do not find these hooks.
    HTMLPreviewServices() = {};
    PreviewPaneServices() = {};
}

} // namespace tarn
