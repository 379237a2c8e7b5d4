/*
 * Checks the report pipeline from table to paper: small DBF tables are written into a temporary
 * folder, a template in that folder is filled from them, and the exported PDF is read back as text
 * and compared. ReportTest owns the folder and writes its tables before each body runs, so a test
 * adds only its report file and calls LoadReport on it. Page codes and captions need no files and
 * are checked by plain tests, through direct calls.
 */
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_writer.h>
#include <platform/report/report.h>
#include <platform/report/report_captions.h>
#include <platform/report/report_template.h>

#include <tests/support/pdf_tools.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A value's position in its row is its field index, so a row must follow the order of fields and
// have no more values than there are fields.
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
    // The table takes its name only on Close; a writer destroyed before that would leave nothing
    // for the readers.
    writer.Close();
}

// Saves the text as UTF-8. A failed open ends only this helper, because ASSERT_TRUE returns from
// the function it stands in; the calling test records the failure and goes on.
static void writeReportText(const QString &fileName, const QString &text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// GoogleTest builds a new fixture for each test, so every test starts with its own empty folder
// and three lines in sec.
class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The signer holds quotes, angle brackets and an ampersand, so one value shows both that
        // the HTML is escaped and that the PDF prints the original characters. The single-digit
        // day shows zero padding, as 01.12.2026.
        writeReportTable(Path(u"order.dbf"_s),
                         {{u"NUMBER"_s, 'C', 20, 0}, {u"SIGNER"_s, 'C', 60, 0},
                          {u"CREATED"_s, 'D', 8, 0}},
                         {{u"17/2026"_s, u"Иванов \"<b>\" & сын"_s, QDate(2026, 12, 1)}});
        QList<QVariantList> lines;
        // Counting from 1 and padding to six digits gives RU000A000001 with quantity 10, then
        // RU000A000002 with 20. A code has exactly the 12 characters of SEC_CODE, so a longer
        // prefix or number would be cut.
        for (int i = 1; i <= m_lineCount; ++i)
            lines << QVariantList{u"RU000A%1"_s.arg(i, 6, 10, QChar(u'0')), i * 10};
        writeReportTable(Path(u"sec.dbf"_s), {{u"SEC_CODE"_s, 'C', 12, 0}, {u"QTY"_s, 'N', 10, 0}},
                         lines);
    }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Read by SetUp, so a new value takes effect only when SetUp runs again.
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
    // Names match in any case. The missing field and the unknown table both expand to nothing,
    // which leaves the lone blank before the first bar. The date filter passes 17/2026 through
    // because it is no date, and a date prints the same with or without the filter. The rows block
    // repeats for each of the three records, while the one over an unknown table vanishes with its
    // x.
    EXPECT_EQ(html,
              u"<h1>Поручение &lt;депо&gt;</h1><p>17/2026 01.12.2026 Иванов &quot;&lt;b&gt;&quot; "
              "&amp; сын |17/2026|01.12.2026</p>[RU000A000001:10][RU000A000002:20][RU000A000003:30]"
              "<number=17/2026><signer=Иванов &quot;&lt;b&gt;&quot; &amp; сын>"
              "<created=01.12.2026>"_s);
    // A rows block that is never closed is refused, not rendered up to the end of the text.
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
    // The number of &b breaks decides the parts: none puts the text in the centre, one splits it
    // into left and right, two give left, centre and right. Case matters, as &p is the page and &P
    // the page count. A doubled ampersand prints one, and an unknown code or a trailing ampersand
    // stays as typed.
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
    // GoogleTest has already run SetUp with three lines. This second run replaces both tables
    // under the same names, now with 120 lines, enough to need a second page.
    SetUp();
    // The leading comment carries the page setup, and its header and footer use the page codes;
    // the rest is the template.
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
    // The mask drops the 0x0700 bits, which describe the current user and may repeat the owner's.
    // What remains must be read and write for the owner, with nothing for group or others.
    EXPECT_EQ(QFile::permissions(pdf) & 0x7077, QFile::ReadOwner | QFile::WriteOwner)
        << "an exported document readable by others";
    const QStringList texts = PdfPages(pdf);
    // Fatal on a mismatch, because the checks below index the first and last page.
    ASSERT_EQ(texts.size(), pages);
    EXPECT_TRUE(PdfIsLandscape(pdf));
    EXPECT_TRUE(texts[0].contains(u"Поручение депо"_s));
    EXPECT_TRUE(texts[0].contains(u"Номер 17/2026"_s));
    EXPECT_TRUE(texts[0].contains(u"Стр. 1 из %1"_s.arg(pages))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QDate::currentDate().toString(u"dd.MM.yyyy"_s)));
    EXPECT_TRUE(texts.join(QString()).contains(u"RU000A000120"_s));
    EXPECT_TRUE(texts.last().contains(u"Подписал Иванов \"<b>\" & сын"_s));

    // Asked to stop, a print ends before its next page.
    QPdfWriter writer(Path(u"stopped.pdf"_s));
    int asked = 0;
    // The first question answers false (1 > 1) and lets a page through; the second answers true (2
    // > 1) and raises EAbort. A count of exactly 2 shows that nothing asks again after the stop.
    EXPECT_THROW(PrintReport(report, writer, [&asked] { return ++asked > 1; }), EAbort);
    EXPECT_EQ(asked, 2);
}

TEST_F(ReportTest, AReportOfAnotherFormatShowsTheFolderTables)
{
    // The text lacks the tarn-report comment, so LoadReport falls back to listing the tables
    // beside the file.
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

    // A report that cannot be laid out leaves no file behind.
    TReport roomless = report;
    // The margins run left, top, right, bottom: 150 and 150 take 300 mm of height, while an A4
    // sheet has 297.
    roomless.setup.marginsMm = QMarginsF(15, 150, 15, 150);
    const QString none = Path(u"none.pdf"_s);
    EXPECT_THROW(ExportReportToPdf(roomless, none), Exception);
    EXPECT_FALSE(QFileInfo::exists(none));
}

// Every table the received report forms carry (the tables and fields the depository's forms
// are known by) is headed in words, and so is each of those fields: no report shown from its
// tables heads a column with a DBF field's name. A table of no known form keeps its names.
TEST(ReportCaptions, EveryTableOfTheReceivedFormsIsCaptionedInWords)
{
    struct Table
    {
        // Used only to label a failure; the lookups take the table and field names.
        const char16_t *form;
        const char16_t *table;
        QStringList fields;
    };
    const QStringList requisites{u"depo_acc_c"_s, u"pay_name"_s, u"bank_name"_s,
                                 u"pay_accoun"_s, u"currency_c"_s, u"bik"_s,
                                 u"corr_accou"_s, u"inn"_s, u"kpp"_s, u"swift"_s};
    // DBF field names hold at most ten characters, so longer ones are listed with their endings
    // cut, as in pay_accoun.
    const Table tables[] = {
        {u"every form", u"ReportH",
         {u"out_form"_s, u"instruct_t"_s, u"report_id"_s, u"reg_no"_s, u"reg_date"_s,
          u"treg_date"_s, u"maker_code"_s, u"reciv_code"_s, u"person_cod"_s, u"in_reg_no"_s,
          u"in_reg_dat"_s, u"repl_to_no"_s, u"repl_to_da"_s, u"ord_type_i"_s, u"ord_type_n"_s}},
        {u"GS100", u"ReportP", {u"PeriodStr"_s}},
        {u"GS100", u"table1", {u"DOC_NUM"_s, u"DOC_DATE"_s}},
        {u"GS100", u"table2", {u"DOC_NUM"_s, u"DOC_DATE"_s}},
        {u"GS100", u"table3", {u"DOC_NUM"_s, u"DOC_DATE"_s}},
        {u"GS001, GS036", u"messages", {u"message"_s}},
        {u"IS401", u"hdsttds", {u"depo_acc_c"_s, u"start_date"_s, u"end_date"_s}},
        {u"IS401", u"sttds",
         {u"section_co"_s, u"security_c"_s, u"security_s"_s, u"state_regi"_s, u"seq_amo"_s}},
        {u"IS411", u"oprp",
         {u"section_co"_s, u"security_c"_s, u"state_regi"_s, u"security_s"_s, u"orders_typ"_s,
          u"depo_oper_"_s, u"operday"_s, u"registr_da"_s, u"balance_tu"_s, u"corr_acc_c"_s,
          u"corr_sect_"_s, u"short_name"_s, u"depos_name"_s}},
        {u"MS140", u"clirtr",
         {u"depo_acc_c"_s, u"deponent_c"_s, u"deponent_s"_s, u"section_co"_s, u"sect_type_"_s,
          u"security_c"_s, u"iss_short_"_s, u"state_regi"_s, u"seq_amo"_s, u"rep_no"_s,
          u"report_id"_s}},
        {u"IS4A1", u"ghkh_report",
         {u"issuer_nm"_s, u"st_reg_num"_s, u"face_value"_s, u"nom_curr"_s, u"du_code"_s,
          u"du_name"_s, u"rest"_s}},
        {u"IS4A1", u"ghkh_report_agr", {u"issuer_nm"_s, u"rest"_s}},
        {u"IS062", u"shhhead", {u"reference"_s, u"issuer_nam"_s}},
        {u"IS062", u"shhh_iss", {u"security_c"_s}},
        {u"GS610", u"outshlst", {u"reference"_s, u"issuer_nam"_s}},
        {u"GS610", u"outshchb", {u"shareholde"_s, u"bnk_prop_n"_s}},
        {u"GS610", u"bpst_rur", requisites},
        {u"GS610", u"outshrst", {u"depo_acc_c"_s, u"bnk_prop_n"_s}},
        {u"GS610", u"outshrda",
         {u"shareholde"_s, u"security_c"_s, u"asset_name"_s, u"asset_code"_s, u"curr_rest"_s}},
        {u"GS610", u"outshrcr", {u"shareholde"_s, u"security_c"_s, u"curr_rest"_s}},
        {u"GS062", u"shhckres", {u"reference"_s}},
        {u"GS062", u"shhckiss",
         {u"security_c"_s, u"iss_short_"_s, u"depo_acc_c"_s, u"state_regi"_s, u"units_acc"_s,
          u"units_hold"_s, u"units_nom"_s, u"units_un"_s}},
        {u"GS062", u"shhcklst",
         {u"reference"_s, u"result"_s, u"shareholde"_s, u"name"_s, u"account_id"_s,
          u"account_ty"_s, u"error_code"_s, u"error_text"_s, u"field_name"_s,
          u"field_desc"_s}},
        {u"GS070", u"unlshh", {u"reference"_s, u"security_c"_s}},
        {u"notice", u"loadreg",
         {u"provision"_s, u"reference"_s, u"c_t_code"_s, u"outer_refe"_s, u"fixing_dat"_s,
          u"issuer_cod"_s, u"issuer_nam"_s, u"currency_c"_s, u"add_rep_no"_s, u"finish_dat"_s,
          u"tfinish_da"_s}},
        {u"notice", u"crprests",
         {u"rest_type"_s, u"depo_acc_c"_s, u"security_c"_s, u"rest"_s, u"profit_typ"_s,
          u"contr_d_id"_s, u"create_dat"_s, u"open_rest"_s, u"diff_rest"_s}},
        {u"notice", u"bpst_cur", requisites},
        {u"notice", u"crpfield", {u"block_name"_s, u"reg_field_"_s}},
        {u"notice", u"crpsecur", {u"security_c"_s, u"isin_code"_s, u"state_regi"_s}},
        {u"notice", u"crpdetl", {u"detail"_s, u"event_date"_s}},
    };
    for (const Table &table : tables) {
        const QString name = QString::fromUtf16(table.table);
        SCOPED_TRACE(QString(QString::fromUtf16(table.form) + u' ' + name).toStdString());
        EXPECT_FALSE(ReportTableCaption(name).isEmpty());
        for (const QString &field : table.fields) {
            const QString caption = ReportColumnCaption(name, field);
            EXPECT_FALSE(caption.isEmpty()) << field.toStdString();
            // Ignoring case keeps a caption from passing as the field name in capitals: BIK for
            // bik would fail.
            EXPECT_NE(caption.compare(field, Qt::CaseInsensitive), 0) << field.toStdString();
        }
    }
    // The same field has a caption in sttds, so captions depend on the table as well as on the
    // field name.
    EXPECT_EQ(ReportColumnCaption(u"sec"_s, u"security_c"_s), QString());
}

} // namespace tarn
