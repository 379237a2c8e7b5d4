#include <shell/viewers/report_preview.h>

#include <platform/dbf/dbf_writer.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class ReportPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override { SetReportPrinterFactory({}); }

    // A report of lineCount lines of the "sec" table; landscape when asked.
    QString WriteReport(int lineCount, bool landscape)
    {
        {
            TDbfWriter writer(m_dir.filePath(u"sec.dbf"_s), {{u"SEC_CODE"_s, 'C', 12, 0}});
            for (int i = 1; i <= lineCount; ++i) {
                writer.Append();
                writer.SetValue(0, u"RU%1"_s.arg(i, 6, 10, QChar(u'0')));
                writer.Post();
            }
            writer.Close();
        }
        const QString file = m_dir.filePath(u"report.rpt"_s);
        QFile rpt(file);
        EXPECT_TRUE(rpt.open(QIODevice::WriteOnly));
        rpt.write((u"<!--tarn-report orientation=%1-->\n<h2>{{title}}</h2><table border=\"1\">"
                   "{{#rows sec}}<tr><td>{{sec_code}}</td></tr>{{/rows}}</table>"_s)
                      .arg(landscape ? u"landscape"_s : u"portrait"_s)
                      .toUtf8());
        return file;
    }

    template <class W> W *Child(QWidget &form, const char *name)
    {
        W *child = form.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir m_dir;
    test::TShotFolder m_shots;
};

TEST_F(ReportPreviewTest, PageButtonsFollowThePageOnOneAndThreePages)
{
    struct Case
    {
        int lines;
        int pages;
    };
    for (const Case c : {Case{3, 1}, Case{120, 3}}) {
        SCOPED_TRACE(c.lines);
        std::unique_ptr<TfrmCRPEPreview> form =
            PrepareReport(WriteReport(c.lines, false), u"Отчет"_s, {});
        form->resize(1000, 700);
        form->show();
        ASSERT_EQ(form->PageCount(), c.pages);
        auto *panel = Child<QLabel>(*form, "PagePanel");
        auto *first = Child<QToolButton>(*form, "FirstPageButton");
        auto *prev = Child<QToolButton>(*form, "PrevPageButton");
        auto *next = Child<QToolButton>(*form, "NextPageButton");
        auto *last = Child<QToolButton>(*form, "LastPageButton");
        EXPECT_EQ(panel->text(), u"1 из %1"_s.arg(c.pages));
        EXPECT_FALSE(first->isEnabled());
        EXPECT_FALSE(prev->isEnabled());
        EXPECT_EQ(next->isEnabled(), c.pages > 1);
        EXPECT_EQ(last->isEnabled(), c.pages > 1);
        if (c.pages == 1)
            continue;
        m_shots.Save(*form, u"report_preview"_s);
        last->click();
        EXPECT_EQ(panel->text(), u"3 из 3"_s);
        EXPECT_FALSE(next->isEnabled());
        EXPECT_TRUE(prev->isEnabled());
        prev->click();
        EXPECT_EQ(panel->text(), u"2 из 3"_s);
        first->click();
        EXPECT_EQ(panel->text(), u"1 из 3"_s);
    }
}

TEST_F(ReportPreviewTest, ZoomListAndButtonsAgree)
{
    std::unique_ptr<TfrmCRPEPreview> form = PrepareReport(WriteReport(3, false), u"Отчет"_s, {});
    form->show();
    auto *zoom = Child<QComboBox>(*form, "ZoomComboBox");
    auto *fit = Child<QToolButton>(*form, "ZoomToFitButton");
    auto *width = Child<QToolButton>(*form, "ZoomToWidthButton");
    auto *actual = Child<QToolButton>(*form, "ActualSizeButton");
    ASSERT_EQ(zoom->count(), 13);
    EXPECT_EQ(zoom->currentText(), u"100%"_s);

    fit->click();
    EXPECT_EQ(zoom->currentIndex(), 0);
    EXPECT_EQ(form->Preview().zoomMode(), QPrintPreviewWidget::FitInView);

    zoom->setCurrentText(u"125%"_s);
    EXPECT_FALSE(fit->isChecked());
    EXPECT_FALSE(width->isChecked());
    EXPECT_FALSE(actual->isChecked());
    EXPECT_DOUBLE_EQ(form->Preview().zoomFactor(), 1.25);

    zoom->setCurrentText(u"100%"_s);
    EXPECT_TRUE(actual->isChecked());
    EXPECT_DOUBLE_EQ(form->Preview().zoomFactor(), 1.0);

    zoom->setCurrentIndex(1);
    EXPECT_TRUE(width->isChecked());
    EXPECT_EQ(form->Preview().zoomMode(), QPrintPreviewWidget::FitToWidth);
}

TEST_F(ReportPreviewTest, ALandscapeReportPrintsLandscapeOnAPortraitPrinter)
{
    const QString pdf = m_dir.filePath(u"printed.pdf"_s);
    SetReportPrinterFactory([&pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageOrientation(QPageLayout::Portrait);
        return printer;
    });
    PrintReportAndFree(PrepareReport(WriteReport(5, true), u"Отчет альбомный"_s, {}));
    EXPECT_TRUE(PdfIsLandscape(pdf));
    EXPECT_TRUE(PdfText(pdf).contains(u"RU000005"_s));

    QFile::remove(pdf);
    SetReportPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    PrintReportAndFree(PrepareReport(WriteReport(5, true), u"Отчет"_s, {}));
    EXPECT_FALSE(QFile::exists(pdf)) << "a cancelled print dialog prints nothing";
}

TEST_F(ReportPreviewTest, TheWarningPrecedesTheExportAndNoneShowsWithoutOne)
{
    test::ScopedScriptedMessages messages;
    const QString pdf = m_dir.filePath(u"export.pdf"_s);
    for (const QString &warning : {u"Экспорт неточен"_s, QString()}) {
        SCOPED_TRACE(warning.toStdString());
        QFile::remove(pdf);
        std::unique_ptr<TfrmCRPEPreview> form =
            PrepareReport(WriteReport(3, false), u"Отчет"_s, warning);
        QStringList shownWhenAsked;
        const qsizetype before = messages->Shown().size();
        form->askExportFile = [&] {
            shownWhenAsked = messages->Shown().mid(before);
            return pdf;
        };
        Child<QToolButton>(*form, "ExportBtn")->click();
        EXPECT_EQ(shownWhenAsked, warning.isEmpty() ? QStringList() : QStringList{warning});
        EXPECT_TRUE(PdfText(pdf).contains(u"RU000003"_s));
    }
}

TEST_F(ReportPreviewTest, TheEmbeddedPreviewHidesItsToolbarAndABrokenReportGivesNone)
{
    std::unique_ptr<QWidget> pane = CreateReportPreview(WriteReport(3, false), u"Отчет"_s, {});
    ASSERT_NE(pane, nullptr);
    pane->resize(600, 400);
    pane->show();
    EXPECT_FALSE(Child<QWidget>(*pane, "PreviewToolbar")->isVisible());
    m_shots.Save(*pane, u"report_preview_embedded"_s);
    EXPECT_EQ(CreateReportPreview(m_dir.filePath(u"missing.rpt"_s), u"Отчет"_s, {}), nullptr);
}

} // namespace tarn
