// The print view of a transit document shown as XML in the program's HTML preview: the picture
// of the preview and the printed text.

#include <shell/viewers/report_preview.h>
#include <shell/viewers/html_preview.h>
#include <xml/print/tranzit_print_view.h>
#include <xml/tests/tranzit_print_fixture.h>

#include <foundation/services/message_service.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>

#include <QPrinter>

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
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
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

INSTANTIATE_TEST_SUITE_P(Db, TranzitPrintPreview,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
