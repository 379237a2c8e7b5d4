#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_writer.h>
#include <platform/report/report.h>
#include <platform/report/report_template.h>

#include <tests/support/pdf_tools.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

static void writeReportTable(const QString &fileName, const QList<TDbfFieldDef> &fields,
                             const QList<QVariantList> &rows)
{
    TDbfWriter writer(fileName, fields);
    for (const QVariantList &row : rows) {
        writer.Append();
        for (int i = 0; i < row.size(); ++i)
            writer.SetValue(i, row[i]);
        writer.Post();
    }
    writer.Close();
}

static void writeReportText(const QString &fileName, const QString &text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeReportTable(Path(u"order.dbf"_s),
                         {{u"NUMBER"_s, 'C', 20, 0}, {u"SIGNER"_s, 'C', 60, 0},
                          {u"CREATED"_s, 'D', 8, 0}},
                         {{u"17/2026"_s, u"Иванов \"<b>\" & сын"_s, QDate(2026, 12, 1)}});
        QList<QVariantList> lines;
        for (int i = 1; i <= m_lineCount; ++i)
            lines << QVariantList{u"RU000A%1"_s.arg(i, 6, 10, QChar(u'0')), i * 10};
        writeReportTable(Path(u"sec.dbf"_s), {{u"SEC_CODE"_s, 'C', 12, 0}, {u"QTY"_s, 'N', 10, 0}},
                         lines);
    }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    int m_lineCount = 3;
};

TEST_F(ReportTest, TemplateFillsFieldsRowsAndEscapesValues)
{
    const TReportTables tables = ReadReportTables(m_dir.path());
    const QString html = RenderReportTemplate(
        u"<h1>{{title}}</h1><p>{{order.number}} {{ORDER.created}} {{order.signer}} "
        "{{order.missing}}{{nosuch.x}}|{{order.number|date}}|{{order.created|date}}</p>{{#rows sec}}[{{sec_code}}:{{qty}}]{{/rows}}"
        "{{#fields order}}<{{name}}={{value}}>{{/fields}}{{#rows nosuch}}x{{/rows}}"_s,
        tables, u"Поручение <депо>"_s);
    EXPECT_EQ(html,
              u"<h1>Поручение &lt;депо&gt;</h1><p>17/2026 01.12.2026 Иванов &quot;&lt;b&gt;&quot; "
              "&amp; сын |17/2026|01.12.2026</p>[RU000A000001:10][RU000A000002:20][RU000A000003:30]"
              "<number=17/2026><signer=Иванов &quot;&lt;b&gt;&quot; &amp; сын>"
              "<created=01.12.2026>"_s);
    EXPECT_THROW(RenderReportTemplate(u"{{#rows sec}}open"_s, tables, {}), Exception);
}

TEST(ReportPageCodes, ExpandsPageNumbersDateAndParts)
{
    const QDate date(2026, 12, 13);
    struct Case
    {
        QString codes;
        QString left, centre, right;
    };
    const Case cases[] = {
        {u"Стр. &p из &P"_s, {}, u"Стр. 2 из 5"_s, {}},
        {u"&d&bСтр. &p"_s, u"13.12.2026"_s, {}, u"Стр. 2"_s},
        {u"a&bb&bc"_s, u"a"_s, u"b"_s, u"c"_s},
        {u"A&&B &x&"_s, {}, u"A&B &x&"_s, {}},
    };
    for (const Case &c : cases) {
        const TPageCodeParts parts = ExpandPageCodes(c.codes, 2, 5, date);
        EXPECT_EQ(parts.left, c.left) << c.codes.toStdString();
        EXPECT_EQ(parts.centre, c.centre) << c.codes.toStdString();
        EXPECT_EQ(parts.right, c.right) << c.codes.toStdString();
    }
}

TEST_F(ReportTest, OurTemplatePrintsToPdfWithItsOrientationAndPageFooters)
{
    m_lineCount = 120;
    SetUp();
    writeReportText(Path(u"report.rpt"_s),
                    u"<!--tarn-report orientation=landscape margins=10,10,10,10 "
                    "header=\"&d&bПоручение\" footer=\"Стр. &p из &P\"-->\n"
                    "<h2>{{title}}</h2><p>Номер {{order.number}}</p><table>"
                    "{{#rows sec}}<tr><td>{{sec_code}}</td><td>{{qty}}</td></tr>{{/rows}}"
                    "</table><p>Подписал {{order.signer}}</p>"_s);
    const TReport report = LoadReport(Path(u"report.rpt"_s), u"Поручение депо"_s);
    EXPECT_EQ(report.setup.orientation, QPageLayout::Landscape);
    const QString pdf = Path(u"out.pdf"_s);
    const int pages = ExportReportToPdf(report, pdf);
    EXPECT_GE(pages, 2);
    const QStringList texts = PdfPages(pdf);
    ASSERT_EQ(texts.size(), pages);
    EXPECT_TRUE(PdfIsLandscape(pdf));
    EXPECT_TRUE(texts[0].contains(u"Поручение депо"_s));
    EXPECT_TRUE(texts[0].contains(u"Номер 17/2026"_s));
    EXPECT_TRUE(texts[0].contains(u"Стр. 1 из %1"_s.arg(pages))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QDate::currentDate().toString(u"dd.MM.yyyy"_s)));
    EXPECT_TRUE(texts.join(QString()).contains(u"RU000A000120"_s));
    EXPECT_TRUE(texts.last().contains(u"Подписал Иванов \"<b>\" & сын"_s));
}

TEST_F(ReportTest, AReportOfAnotherFormatShowsTheFolderTables)
{
    writeReportText(Path(u"IS401.rpt"_s), u"\x01\x02closed format"_s);
    const TReport report = LoadReport(Path(u"IS401.rpt"_s), u"Отчет"_s);
    const QString pdf = Path(u"tables.pdf"_s);
    ExportReportToPdf(report, pdf);
    EXPECT_FALSE(PdfIsLandscape(pdf));
    const QString text = PdfText(pdf);
    for (const QString &expected : {u"Отчет"_s, u"order"_s, u"sec"_s, u"sec_code"_s,
                                    u"RU000A000003"_s, u"17/2026"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    EXPECT_THROW(LoadReport(Path(u"missing.rpt"_s), {}), EFileError);
}

} // namespace tarn
