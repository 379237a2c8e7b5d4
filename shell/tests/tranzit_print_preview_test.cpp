// The print view of a transit document shown as XML in the program's HTML preview: the picture
// of the preview and the printed text.

#include <shell/viewers/html_preview.h>
#include <shell/viewers/report_preview.h>
#include <xml/print/tranzit_print_view.h>
#include <xml/tests/tranzit_print_fixture.h>

#include <foundation/services/message_service.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <xml/print/html_preview_services.h>

#include <QApplication>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class TranzitPrintPreview : public test::TranzitPrintTest
{
protected:
    void TearDown() override
    {
        SetReportPrinterFactory({});
        TranzitPrintTest::TearDown();
    }

    test::ScopedScriptedMessages m_messages;
    test::TShotFolder m_shots;
};

// A registrar statement printed anyway after its failed check: the preview shows the statement
// with its codes named, the sender and signer, the errors and the amount in words, and prints
// it with the document's title in the footer.
TEST_P(TranzitPrintPreview, RegistrarStatementIsShownAndPrintedWithItsCompanionFiles)
{
    const int docId = AddStatement(u"5RESTR04"_s, u"DRV"_s, true);
    m_messages->QueueAnswer(IDYES);
    TXmlPrintFolder print;
    ASSERT_TRUE(PrepareXmlPrintFolder(docId, print));

    const QStringList shown{u"Выписка об операциях"_s,
                            u"Отправитель: Регистратор \"Север\""_s,
                            u"Подписал: Кузнецова А.В., АО Регистратор Север"_s,
                            u"Исходящий остаток: 1500 (Одна тысяча пятьсот"_s,
                            u"Поставка ценных бумаг"_s,
                            u"Россия"_s,
                            u"warning: Дата операции позже даты выписки"_s,
                            u"error: Документ не соответствует формату ПАРТАД"_s};
    {
        TfrmHTMLPreview form;
        form.SetSource(print.Document, print.Template);
        form.SetPageTexts(print.Footer, {});
        form.BuildHTML();
        form.NavigateToHTML();
        form.resize(900, 600);
        form.show();
        const QString text = form.Browser().toPlainText();
        for (const QString &line : shown)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
        m_shots.SaveWithTitleBar(form, u"tranzit_print_preview"_s);
    }

    const QString pdf = m_dir.filePath(u"statement.pdf"_s);
    SetReportPrinterFactory([pdf] {
        return std::optional<tarn::TPrintTarget>(tarn::TPrintTarget{{}, pdf});
    });
    ShowHTMLPreview(print.Document, print.Template, false, print.Footer);
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1) << pages.join(u"\n----\n"_s).toStdString();
    const QString page = pages.first().simplified();
    for (const QString &line : shown + QStringList{u"Выписка об операциях №В-17 от 01.03.2024"_s,
                                                   u"Стр. 1 из 1"_s})
        EXPECT_TRUE(page.contains(line.simplified())) << line.toStdString() << "\n"
                                                      << page.toStdString();
}

// The registry order of owner lists as its shipped print form shows it.
TEST_P(TranzitPrintPreview, ShippedOwnerListOrderForm)
{
    AddShippedOwnerListOrderType();
    const int docId = AddPrintedTranzit(34008, u"СВ-5"_s, test::kOwnerRegisterDocument, true);
    m_messages->QueueAnswer(IDYES);
    TXmlPrintFolder print;
    ASSERT_TRUE(PrepareXmlPrintFolder(docId, print));
    TfrmHTMLPreview form;
    form.SetSource(print.Document, print.Template);
    form.BuildHTML();
    form.NavigateToHTML();
    form.resize(900, 650);
    form.show();
    const QString text = form.Browser().toPlainText();
    for (const QString &line : {u"Распоряжение на предоставление списка владельцев"_s,
                                u"Петров Иван Сергеевич"_s, u"Кузнецова А.В."_s})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    m_shots.SaveWithTitleBar(form, u"owner_list_order_print"_s);
}

// The view of a dealer's XML report borrows the main window's hidden dealer-report toolbar,
// docked after the preview's own tools; closing the view that holds it (what the document
// manager does once the dealer report is made) gives it back, hidden, to its area. Other
// documents are shown without it.
TEST_P(TranzitPrintPreview, DealerReportViewBorrowsTheMainWindowsToolbar)
{
    QMainWindow home;
    auto *bar = new QToolBar(&home);
    bar->setObjectName(u"tb5cbrotch"_s);
    bar->addAction(u"Создать отчет дилера о не выплаченных денежных средствах"_s);
    home.addToolBar(Qt::TopToolBarArea, bar);
    bar->hide();
    const THTMLPreviewServices saved = HTMLPreviewServices();
    const auto restore = qScopeGuard([&saved] { HTMLPreviewServices() = saved; });
    RegisterHTMLPreview();
    HTMLPreviewServices().DealerReportToolbar = [bar] { return bar; };

    struct Case
    {
        const char *orderType;
        bool borrows;
    };
    for (const Case &c : {Case{"5CBROTCH", true}, Case{"5RESTR03", false}}) {
        SCOPED_TRACE(c.orderType);
        const int docId = AddStatement(QString::fromLatin1(c.orderType), u"DRV"_s, true);
        m_messages->QueueAnswer(IDYES);
        bool heldByPreview = false;
        bool barShown = false;
        QTimer::singleShot(0, [&] {
            auto *view = dynamic_cast<TfrmHTMLPreview *>(QApplication::activeModalWidget());
            ASSERT_NE(view, nullptr);
            heldByPreview = bar->window() == view;
            barShown = bar->isVisible();
            if (c.borrows) {
                view->resize(900, 500);
                m_shots.SaveWithTitleBar(*view, u"dealer_report_preview"_s);
                CloseViewHoldingToolbar(*bar);
            } else {
                view->close();
            }
        });
        ShowXMLDocument(docId, true);
        EXPECT_EQ(heldByPreview, c.borrows);
        EXPECT_EQ(barShown, c.borrows);
        EXPECT_EQ(bar->parentWidget(), &home);
        EXPECT_EQ(home.toolBarArea(bar), Qt::TopToolBarArea);
        EXPECT_TRUE(bar->isHidden());
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TranzitPrintPreview,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
