#include <shell/viewers/report_preview.h>

#include <shell/shell_viewers.h>
#include <shell/viewers/file_viewer.h>

#include <documents/services/preview_services.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/last_user_folder.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_writer.h>
#include <tests/support/pdf_pictures.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class ReportPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        SetReportPrinterFactory({});
        SetDefaultReportPrinterFactory({});
    }

    // Where the print dialog would send the pages: the PDF file.
    static std::optional<TPrintTarget> PdfPrinter(const QString &pdf)
    {
        return TPrintTarget{{}, pdf};
    }

    // A report of lineCount lines of the "sec" table; landscape when asked; options are more
    // of the template's first line.
    QString WriteReport(int lineCount, bool landscape, const QString &options = {})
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
        rpt.write((u"<!--tarn-report orientation=%1%2-->\n<h2>{{title}}</h2><table border=\"1\">"
                   "{{#rows sec}}<tr><td>{{sec_code}}</td></tr>{{/rows}}</table>"_s)
                      .arg(landscape ? u"landscape"_s : u"portrait"_s, options)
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
        QTest::qWait(50); // the page's width taken, as the user first sees it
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *zoom = Child<QComboBox>(*form, "ZoomComboBox");
    auto *fit = Child<QToolButton>(*form, "ZoomToFitButton");
    auto *width = Child<QToolButton>(*form, "ZoomToWidthButton");
    auto *actual = Child<QToolButton>(*form, "ActualSizeButton");
    ASSERT_EQ(zoom->count(), 13);
    EXPECT_EQ(zoom->currentText(), u"По ширине страницы"_s);
    // At the width the window opens at, the list shows its longest preset whole, and the
    // window fits a screen 1,280 pixels wide.
    EXPECT_GE(zoom->width(), zoom->sizeHint().width());
    EXPECT_LE(form->width(), 1280);
    EXPECT_TRUE(width->isChecked());
    EXPECT_FALSE(actual->isChecked());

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

// A preview opens at the page's width showing the top of the first page, also once the window
// has taken its size; what the user scrolls to stays where it is when the window is resized.
TEST_F(ReportPreviewTest, OpensAtTheTopOfTheFirstPageAtThePagesWidth)
{
    std::unique_ptr<TfrmCRPEPreview> form =
        PrepareReport(WriteReport(120, false), u"Отчет"_s, {});
    form->resize(900, 500);
    form->show();
    form->resize(1280, 800);
    QTest::qWait(50);
    auto *view = form->Preview().findChild<QGraphicsView *>();
    ASSERT_NE(view, nullptr);
    QScrollBar &scroll = *view->verticalScrollBar();
    EXPECT_EQ(form->Preview().zoomMode(), QPrintPreviewWidget::FitToWidth);
    EXPECT_EQ(Child<QComboBox>(*form, "ZoomComboBox")->currentIndex(), 1);
    ASSERT_GT(scroll.maximum(), scroll.minimum()) << "the pages fit: nothing to scroll";
    EXPECT_EQ(scroll.value(), scroll.minimum());
    EXPECT_EQ(Child<QLabel>(*form, "PagePanel")->text(), u"1 из 3"_s);
    // The first page's top line is on the screen, not its blank middle.
    const QRect firstPage = view->mapFromScene(view->sceneRect()).boundingRect();
    EXPECT_GE(firstPage.top(), -2);
    EXPECT_LE(firstPage.top(), 40);
    m_shots.Save(*form, u"report_preview_top"_s);

    scroll.triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int scrolled = scroll.value();
    EXPECT_GT(scrolled, scroll.minimum());
    EXPECT_FALSE(form->KeepsFirstPageTop());
    form->resize(1200, 800);
    QTest::qWait(50);
    EXPECT_GT(scroll.value(), scroll.minimum()) << "the user's place was lost";
}

// The document's "Печать" (the shell's PrintReport for the document manager) goes to the default
// printer and asks nothing; the preview's own "Печать" button asks in the print dialog. Either way
// a landscape report prints landscape on a printer set to portrait.
TEST_F(ReportPreviewTest, PrintingGoesToTheDefaultPrinterAndOnlyThePreviewButtonAsks)
{
    RegisterReportPreview();
    const auto unhook = qScopeGuard([] { PreviewPaneServices() = {}; });
    const QString report = WriteReport(5, true);
    int dialogs = 0;
    int defaults = 0;
    SetReportPrinterFactory([&dialogs] {
        ++dialogs;
        return std::optional<TPrintTarget>();
    });
    const QString pdf = m_dir.filePath(u"printed.pdf"_s);
    SetDefaultReportPrinterFactory([&defaults, &pdf] {
        ++defaults;
        return PdfPrinter(pdf);
    });
    ShellDocPresenter().PrintReport(report, u"Отчет альбомный"_s);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(defaults, 1);
    EXPECT_TRUE(PdfIsLandscape(pdf));
    EXPECT_TRUE(PdfText(pdf).contains(u"RU000005"_s));

    // The preview's button: the dialog is asked; cancelled, nothing is printed.
    ASSERT_TRUE(QFile::remove(pdf));
    std::unique_ptr<TfrmCRPEPreview> form = PrepareReport(report, u"Отчет"_s, {});
    Child<QToolButton>(*form, "PrintReportBtn")->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(defaults, 1);
    EXPECT_FALSE(QFile::exists(pdf)) << "a cancelled print dialog prints nothing";
    SetReportPrinterFactory([&pdf] { return PdfPrinter(pdf); });
    Child<QToolButton>(*form, "PrintReportBtn")->click();
    EXPECT_EQ(defaults, 1);
    EXPECT_TRUE(PdfIsLandscape(pdf));

    // No default printer: the user is told and nothing is printed.
    ASSERT_TRUE(QFile::remove(pdf));
    SetDefaultReportPrinterFactory([] { return std::optional<TPrintTarget>(); });
    try {
        ShellDocPresenter().PrintReport(report, u"Отчет альбомный"_s);
        ADD_FAILURE() << "printed without a printer";
    } catch (const ERefusal &error) {
        // As a letter's print says: the preview prints on a printer chosen, or saves a PDF.
        EXPECT_EQ(error.Message(), u"Отчет «Отчет альбомный» не напечатан: в системе не назначен "
                                   u"принтер по умолчанию.\rОткройте его в окне просмотра "
                                   u"(«Предварительный просмотр»): там его можно напечатать на "
                                   u"выбранном принтере или сохранить в PDF («Экспорт»)."_s);
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

// The toolbar's hints are the short ones; the long ones are the status tips.
TEST_F(ReportPreviewTest, ToolbarHintsAreTheShortOnes)
{
    std::unique_ptr<TfrmCRPEPreview> form = PrepareReport(WriteReport(3, false), u"Отчет"_s, {});
    struct Hint
    {
        const char *widget;
        QString tip, status;
    };
    const Hint hints[] = {
        {"CloseBtn", u"Закрыть окно просмотра отчета"_s, u"Закрыть окно просмотра отчета"_s},
        {"PrintReportBtn", u"Печать"_s, u"Печать отчета"_s},
        {"ExportBtn", u"Экспорт"_s, u"Экспорт отчета"_s},
        {"ZoomToFitButton", u"Страница целиком"_s, u"Показывать страницу целиком"_s},
        {"ZoomToWidthButton", u"По ширине страницы"_s, u"Масштабировать по ширине страницы"_s},
        {"ActualSizeButton", u"Действительный размер"_s,
         u"Показывать страницу в натуральную величину"_s},
        {"ZoomComboBox", u"Масштаб"_s, u"Выбрать масштаб отображения"_s},
        {"FirstPageButton", u"Первая страница"_s, u"Перейти к первой странице"_s},
        {"PrevPageButton", u"Предыдущая страница"_s, u"Перейти к предыдущей странице"_s},
        {"NextPageButton", u"Следующая страница"_s, u"Перейти к следующей странице"_s},
        {"LastPageButton", u"Последняя станица"_s, u"Перейти к последней странице"_s},
    };
    for (const Hint &hint : hints) {
        SCOPED_TRACE(hint.widget);
        const QWidget *widget = Child<QWidget>(*form, hint.widget);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->toolTip(), hint.tip);
        EXPECT_EQ(widget->statusTip(), hint.status);
    }

    // What the mouse resting on a page button shows.
    form->resize(1000, 300);
    form->show();
    auto *last = Child<QToolButton>(*form, "LastPageButton");
    const QPoint at(last->width() / 2, last->height() / 2);
    QHelpEvent rest(QEvent::ToolTip, at, last->mapToGlobal(at));
    QCoreApplication::sendEvent(last, &rest);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), u"Последняя станица"_s);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            m_shots.Save(*window, u"report_preview_hint"_s);
    }
    QToolTip::hideText();
}

// Pages that cannot be laid out are told in one box when the window shows, not only logged.
TEST_F(ReportPreviewTest, APreviewThatCannotRenderSaysSoInABox)
{
    test::ScopedScriptedMessages messages;
    std::unique_ptr<TfrmCRPEPreview> form =
        PrepareReport(WriteReport(3, false, u" margins=15,150,15,150"_s), u"Отчет"_s, {});
    ASSERT_FALSE(form->RenderError().isEmpty());
    EXPECT_TRUE(messages->Shown().isEmpty()) << "nothing is shown before the window";
    form->resize(800, 500);
    form->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_EQ(messages->Shown().first(),
              u"Отчет «Отчет» невозможно показать.\r"_s + form->RenderError());
    EXPECT_EQ(messages->ShownFlags().first(), MB_ICONERROR);
    m_shots.Save(*form, u"report_preview_unrendered"_s);
    // Zooming and paging do not repeat it.
    Child<QToolButton>(*form, "ZoomToFitButton")->click();
    form->Preview().updatePreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages->Shown().size(), 1);

    // Printed, the same report is refused before a sheet goes out.
    const QString pdf = m_dir.filePath(u"unrendered.pdf"_s);
    EXPECT_THROW(form->PrintReportOn(*PdfPrinter(pdf)), Exception);
    EXPECT_FALSE(QFile::exists(pdf));

    // A report that renders shows no box.
    std::unique_ptr<TfrmCRPEPreview> good = PrepareReport(WriteReport(3, false), u"Отчет"_s, {});
    good->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(good->RenderError().isEmpty());
    EXPECT_EQ(messages->Shown().size(), 1);
}

// The box itself, as the program shows it over the window.
TEST_F(ReportPreviewTest, TheBoxOfAPreviewThatCannotRenderNamesTheReportAndTheCause)
{
    std::unique_ptr<TfrmCRPEPreview> form =
        PrepareReport(WriteReport(3, false, u" margins=15,150,15,150"_s), u"Отчет"_s, {});
    form->resize(800, 500);
    form->show(); // the box comes after the window, from the event loop
    QString text;
    bool shown = false;
    QTimer::singleShot(0, form.get(), [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no box is shown";
        shown = true;
        text = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_TRUE(test::TShotFolder::HasContent(
            m_shots.Save(*box, u"report_preview_unrendered_box"_s)));
        box->buttons().constLast()->click();
    });
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(text.startsWith(u"Отчет «Отчет» невозможно показать.\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(form->RenderError())) << text.toStdString();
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

// "Экспорт" opens in the user's last folder of exports, not in the program's, proposing the
// report's title (a received file's own name, with ".pdf"); the folder chosen is the next
// export's, and the folders of his other kinds of files stay as they were.
TEST_F(ReportPreviewTest, TheExportOpensInTheLastExportFolderProposingTheTitle)
{
    const test::TempProgramDir home;
    CreateSettingsStore();
    const auto freeSettings = qScopeGuard([] { FreeSettingsStore(); });
    const QString exports = home.filePath(u"Экспорт"_s);
    const QString chosen = home.filePath(u"Отчеты"_s);
    ASSERT_TRUE(QDir().mkpath(exports) && QDir().mkpath(chosen));
    SettingsStore()->SetStr(u"LASTDIR_PDF"_s, exports);
    SettingsStore()->SetStr(u"LASTDIR"_s, home.path());

    std::unique_ptr<TfrmCRPEPreview> form =
        PrepareReport(WriteReport(3, false), u"Опись / март"_s, {});
    EXPECT_EQ(form->ProposedExportName(), u"Опись _ март.pdf"_s);
    QString offeredFolder;
    QString offeredName;
    QString offeredTitle;
    test::WhenModalShown([&](QDialog *dialog) {
        auto *save = static_cast<QFileDialog *>(dialog);
        EXPECT_EQ(save->objectName(), u"dlgExportReport"_s);
        offeredTitle = save->windowTitle();
        offeredFolder = save->directory().absolutePath();
        offeredName = save->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
        save->selectFile(chosen + u"/опись"_s);
        dialog->accept();
    });
    Child<QToolButton>(*form, "ExportBtn")->click();
    EXPECT_EQ(offeredTitle, u"Экспорт отчета"_s);
    EXPECT_EQ(offeredFolder, exports);
    EXPECT_EQ(offeredName, u"Опись _ март.pdf"_s);
    EXPECT_TRUE(PdfText(chosen + u"/опись.pdf"_s).contains(u"RU000003"_s));
    EXPECT_EQ(QDir(LastUserFolder(TUserFolder::PdfExports)), QDir(chosen));
    EXPECT_EQ(QDir(LastUserFolder()), QDir(home.path()));

    const QString letter = home.filePath(u"i0012.rtf.pdf"_s);
    test::WriteTextPdf(letter, {u"Письмо"_s});
    std::unique_ptr<TfrmCRPEPreview> file = PrepareFilePreview(letter, u"i0012.rtf"_s);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->ProposedExportName(), u"i0012.pdf"_s);
    // A letter is exported as a document, not as a report.
    test::WhenModalShown([&](QDialog *dialog) {
        offeredTitle = dialog->windowTitle();
        dialog->reject();
    });
    Child<QToolButton>(*file, "ExportBtn")->click();
    EXPECT_EQ(offeredTitle, u"Экспорт документа"_s);
}

TEST_F(ReportPreviewTest, TheEmbeddedPreviewHidesItsToolbarAndABrokenReportGivesNone)
{
    std::unique_ptr<QWidget> pane = CreateReportPreview(WriteReport(3, false), u"Отчет"_s, {});
    ASSERT_NE(pane, nullptr);
    pane->resize(600, 400);
    pane->show();
    EXPECT_FALSE(Child<QWidget>(*pane, "PreviewToolbar")->isVisible());
    QTest::qWait(50); // the page's width taken
    m_shots.Save(*pane, u"report_preview_embedded"_s);
    EXPECT_EQ(CreateReportPreview(m_dir.filePath(u"missing.rpt"_s), u"Отчет"_s, {}), nullptr);
}

} // namespace tarn
