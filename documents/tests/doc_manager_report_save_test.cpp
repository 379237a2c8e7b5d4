// Received report packages shown and printed, and orders saved to files.

#include "doc_manager_fixture.h"
#include "save_dialog_answers.h"

#include <documents/filestore/file_store.h>
#include <documents/manager/doc_widgets.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/settings/last_user_folder.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_writer.h>
#include <platform/report/report.h>
#include <tests/support/dbf_fixture.h>
#include <tests/support/pdf_tools.h>
#include <xml/templates/doc_to_xml_file.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Fixture for reports, orders, letters and transit documents taken through m_manager against a
// real database. The save dialog is replaced by scripted answers and printing by a hook that keeps
// the text of the PDF made, so a test sets m_answers, calls PrintDocument, OpenDocument or
// SaveToFile, and then looks at files, messages and the hooks' records. Packages are built by Zip
// and Table and become documents through AddReport. All scratch files live in m_work, where some
// names are reused from call to call.
class DocManagerReportSave : public test::DocManagerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since m_ready and m_manager come from it. When it isn't
        // ready, the early return leaves m_answers null, and TearDown relies on that to know that
        // no widgets were replaced.
        DocManagerTest::SetUp();
        if (!m_ready)
            return;
        ASSERT_TRUE(m_work.isValid());
        // The raw pointer is taken before the move: SetDocWidgets becomes the owner, while the
        // tests still need to reach the answers to script them and to read what the dialog was
        // offered.
        auto answers = std::make_unique<test::TSaveDialogAnswers>();
        m_answers = answers.get();
        m_previousWidgets = SetDocWidgets(std::move(answers));
        // Stands in for the printer. Each report overwrites the same printed.pdf, so only the
        // extracted text is kept, one entry per print. simplified() turns line breaks and runs of
        // blanks into single spaces, so a phrase wrapped on the page is still found by contains().
        m_manager.Parts().Presenter.PrintReport = [this](const QString &file,
                                                         const QString &title) {
            const QString pdf = m_work.filePath(u"printed.pdf"_s);
            ExportReportToPdf(LoadReport(file, title), pdf);
            m_printed << PdfText(pdf).simplified();
        };
    }
    void TearDown() override
    {
        // Puts back what SetUp took out, and only if it got that far; otherwise m_previousWidgets
        // is empty and an empty pointer would be installed. After this m_answers must not be used,
        // as the fixture no longer keeps its object installed.
        if (m_answers)
            SetDocWidgets(std::move(m_previousWidgets));
        DocManagerTest::TearDown();
    }

    // A file stored and linked to the document by relation.
    void Link(int docId, const QString &file, const QString &relation)
    {
        // The file is stored first because the link row needs its id. The relation tells what the
        // file is to the document: the tests use REPORT for a package, ORDER_XML for an order's
        // signed XML and DOC_BINARY for a letter.
        const qint64 fileId = AddToFiles(file, u"BIN"_s, false, false);
        Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, :r)"_s,
             {{u"d"_s, docId}, {u"f"_s, fileId}, {u"r"_s, relation}});
    }

    // A zip whose entries are the given names and texts, made by Python's zipfile (entries
    // with any name, "../x" included).
    QString Zip(const QString &name, const QList<std::pair<QString, QByteArray>> &entries)
    {
        const QString zip = m_work.filePath(name);
        // In the script argv[1] is the zip and the rest are pairs of entry name and source path,
        // hence the loop from 2 in steps of 2. Two entries give argv[2], argv[3] and argv[4],
        // argv[5]. Contents travel through files, not arguments, because tables are binary and may
        // hold zero bytes.
        QStringList args{u"-c"_s,
                         u"import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                         "for i in range(2, len(sys.argv), 2):\n"
                         "    z.writestr(sys.argv[i], open(sys.argv[i + 1], 'rb').read())\n"
                         "z.close()"_s,
                         zip};
        // Numbers the source files entry0, entry1 and so on, apart from the entry names, which may
        // hold "../". Every call starts again at 0 and overwrites them, which does no harm: the
        // previous script has already ended.
        int i = 0;
        for (const auto &[entry, bytes] : entries) {
            const QString source = m_work.filePath(u"entry%1"_s.arg(i++));
            QFile file(source);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            args << entry << source;
        }
        // execute() waits for Python to end, so the zip is complete on return. A script error
        // gives a nonzero code and a missing interpreter a negative one. EXPECT is used here, not
        // ASSERT, because a fatal assertion can't return from a function that yields a value.
        EXPECT_EQ(QProcess::execute(u"/usr/bin/python3"_s, args), 0);
        return zip;
    }

    // Gives the bytes of a DBF with a single row: the code in SEC_CODE and 7 in QTY. Each column
    // is described by name, type, width and decimals. The code is what tests look for in the
    // printed text.
    QByteArray Table(const QString &code)
    {
        const QString file = m_work.filePath(u"table.dbf"_s);
        {
            // The writer has a scope of its own, so it is closed and destroyed before the file is
            // opened again for reading.
            TDbfWriter writer(file, {{u"SEC_CODE"_s, 'C', 12, 0}, {u"QTY"_s, 'N', 10, 0}});
            writer.Append();
            writer.SetValue(0, code);
            writer.SetValue(1, 7);
            writer.Post();
            writer.Close();
        }
        QFile read(file);
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        return read.readAll();
    }

    // Makes a received report as the manager expects to find it: the document, its row in reports
    // with the form, and the package linked as REPORT. The form in out_form decides which view
    // opens, whatever the files in the zip are called.
    int AddReport(const QString &zip, const QString &form = u"IS401"_s)
    {
        const int docId = AddDoc(TDocType::dtReport, TDocStatus::dsRCVD);
        Exec(u"insert into reports (doc_id, out_form) values (:d, :form)"_s,
             {{u"d"_s, docId}, {u"form"_s, form}});
        Link(docId, zip, u"REPORT"_s);
        return docId;
    }

    // Reads the mark straight from the database, so a test sees what was stored and not a value
    // the manager may hold in memory.
    QString ReadMark(int docId) const
    {
        return Value(u"select doc_read from documents where doc_id = :d"_s, {{u"d"_s, docId}})
            .toString();
    }

    // Scratch folder of one test, deleted with its contents when the fixture is destroyed.
    QTemporaryDir m_work;
    // HTML of the last report previewed. Only the test of reports without a layout fills it, and
    // clears it before each form.
    QString m_shownHtml;
    // Not owned: the object belongs to the installed widgets. Null until SetUp has replaced them.
    test::TSaveDialogAnswers *m_answers = nullptr;
    // The widgets that were installed before the test, held here until TearDown gives them back.
    std::unique_ptr<IDocWidgets> m_previousWidgets;
    QStringList m_printed;
};

// The good package comes first, so that m_printed holds one entry; the count staying at 1
// afterwards shows that the bad package was refused before anything reached the printer.
TEST_P(DocManagerReportSave, AReceivedReportPrintsItsTablesAndAnEscapingPackageIsRefused)
{
    const int docId = AddReport(Zip(u"rep.zip"_s, {{u"IS401.rpt"_s, "\x01closed"},
                                                  {u"data.dbf"_s, Table(u"RU000ISS01"_s)}}));
    EXPECT_TRUE(m_manager.PrintDocument(docId, false, false));
    ASSERT_EQ(m_printed.size(), 1);
    // This package has no hdsttds.dbf with an account and dates, so IS401 is printed under the
    // general title. With that table the same form is titled by its account, as the test of
    // reports without a layout expects.
    EXPECT_TRUE(m_printed[0].contains(u"Отчет об исполнении/неисполнении поручения депо"_s));
    EXPECT_TRUE(m_printed[0].contains(u"RU000ISS01"_s)) << m_printed[0].toStdString();

    // Where "../x" would land if the package were unpacked into a folder directly under
    // ProgramTempDir.
    const QString outside = QDir(ProgramTempDir()).filePath(u"x"_s);
    const int bad = AddReport(Zip(u"bad.zip"_s, {{u"IS401.rpt"_s, "\x01closed"},
                                                {u"../x"_s, "escaped"}}));
    EXPECT_THROW(m_manager.PrintDocument(bad, false, false), Exception);
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_EQ(m_printed.size(), 1);
}

// "Выгрузить в файл" of a received report: its package is unpacked into the folder chosen and
// kept there with its signature, each file the clerk's alone. A package with an entry leading
// out of the folder is refused whole; a cancelled question writes nothing.
TEST_P(DocManagerReportSave, AReportSavedToAFolderIsUnpackedThereBesideItsPackage)
{
    const QString zip = Zip(u"r0021.zip"_s, {{u"IS401.rpt"_s, "\x01closed"},
                                            {u"data.dbf"_s, Table(u"RU000ISS01"_s)}});
    {
        // The signature lies beside the zip under the same base name, r0021, and must be there
        // before AddToFiles runs. The test never stores or links it by itself, yet it has to come
        // out with the package.
        QFile sign(m_work.filePath(u"r0021.SGN"_s));
        ASSERT_TRUE(sign.open(QIODevice::WriteOnly));
        sign.write("signature");
    }
    const int docId = AddDoc(TDocType::dtReport, TDocStatus::dsRCVD);
    // AddReport isn't used here: its Link stores a file as BIN with false for the third argument,
    // while this package is stored as ZIP with true.
    Exec(u"insert into reports (doc_id, out_form) values (:d, 'IS401')"_s, {{u"d"_s, docId}});
    Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, 'REPORT')"_s,
         {{u"d"_s, docId}, {u"f"_s, AddToFiles(zip, u"ZIP"_s, true, false)}});

    // Neither this folder nor its parent exists yet, so the save has to create both levels.
    const QString folder = m_work.filePath(u"Отчеты/день"_s);
    // For a report the dialog's answer is a folder; for the other documents in these tests it is a
    // file.
    m_answers->file = folder;
    EXPECT_TRUE(m_manager.SaveToFile(docId));
    QDir saved(folder);
    // Sorting by QDir::Name compares case, so capitals come first: IS401.rpt stands before
    // data.dbf, and r0021.SGN before r0021.zip.
    EXPECT_EQ(saved.entryList(QDir::Files, QDir::Name),
              (QStringList{u"IS401.rpt"_s, u"data.dbf"_s, u"r0021.SGN"_s, u"r0021.zip"_s}));
    for (const QString &name : {u"r0021.zip"_s, u"r0021.SGN"_s}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(saved.filePath(name));
        // Qt also reports what the current user may do, as ReadUser and WriteUser. These are
        // masked off; what remains must be exactly the owner's read and write, so a single bit for
        // group, others or execution fails the test.
        EXPECT_EQ(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
    QFile sign(saved.filePath(u"r0021.SGN"_s));
    ASSERT_TRUE(sign.open(QIODevice::ReadOnly));
    EXPECT_EQ(sign.readAll(), "signature");
    // For a report the chosen folder itself is remembered, not its parent. Comparing as QDir
    // ignores differences in how the same path is spelled.
    EXPECT_EQ(QDir(LastUserFolder(TUserFolder::SavedFiles)), QDir(folder));

    const int bad = AddReport(Zip(u"bad.zip"_s, {{u"IS401.rpt"_s, "\x01closed"},
                                                {u"../x"_s, "escaped"}}));
    const QString other = m_work.filePath(u"другой"_s);
    m_answers->file = other;
    EXPECT_THROW(m_manager.SaveToFile(bad), EZipError);
    // The first entry, IS401.rpt, is harmless by itself, so an empty folder shows that the whole
    // package was refused and not only its bad entry. A folder that was never made lists as empty
    // too, and is accepted.
    EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList());
    // The folder "другой" lies directly in m_work, so "../x" unpacked from it would appear here.
    EXPECT_FALSE(QFile::exists(m_work.filePath(u"x"_s)));

    // An empty answer stands for a cancelled dialog. The good report is used again, so the false
    // result can only come from the cancel.
    m_answers->file.clear();
    EXPECT_FALSE(m_manager.SaveToFile(docId));
}

TEST_P(DocManagerReportSave, OpeningAReportShowsTheViewOfItsFormAndOtherFormsTheirTables)
{
    // What each hook saw: the form's view with its kind, or the tables' preview; the package
    // must be unpacked when the window is shown.
    QStringList shown;
    // Looks at the disk at the moment the hook is called. A folder unpacked too late, or removed
    // too early, turns "+dbf" into "-dbf" and fails the comparison.
    const auto unpackedTable = [](const QString &folder) {
        return QFile::exists(QDir(folder).filePath(u"data.dbf"_s)) ? u"+dbf"_s : u"-dbf"_s;
    };
    // The hooks hold references to locals of this test, so they are good only while its body runs.
    m_manager.Parts().Presenter.ShowReportView = [&](int docId, const QString &folder, int kind) {
        shown << u"view %1 %2 %3"_s.arg(docId).arg(kind).arg(unpackedTable(folder));
    };
    m_manager.Parts().Presenter.ShowReportViewIS4A1 = [&](int docId, const QString &folder) {
        shown << u"is4a1 %1 %2"_s.arg(docId).arg(unpackedTable(folder));
    };
    // Only the file's name is recorded, since the folder it is unpacked into differs from run to
    // run.
    m_manager.Parts().Presenter.PreviewReport = [&](const QString &file, const QString &,
                                                    const QString &) {
        shown << u"tables %1"_s.arg(QFileInfo(file).fileName());
    };
    const QByteArray table = Table(u"RU000ISS01"_s);
    struct Case
    {
        QString form;
        QString expected; // %1 is the document's id
    };
    // Three forms share one view and differ by kind 0, 1 or 2, IS4A1 has a hook of its own, and
    // the others fall back to their tables. IS411 for document 5 gives "view 5 1 +dbf". IS40 is
    // the beginning of IS401 and still gets the tables, so a form must match whole.
    const Case cases[] = {{u"IS401"_s, u"view %1 0 +dbf"_s},
                          {u"IS411"_s, u"view %1 1 +dbf"_s},
                          {u"MS140"_s, u"view %1 2 +dbf"_s},
                          {u"IS4A1"_s, u"is4a1 %1 +dbf"_s},
                          {u"GS001"_s, u"tables rep.rpt"_s},
                          {u"IS40"_s, u"tables rep.rpt"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form.toStdString());
        const int docId = AddReport(
            Zip(c.form + u".zip"_s, {{u"rep.rpt"_s, "\x01closed"}, {u"data.dbf"_s, table}}),
            c.form);
        shown.clear();
        EXPECT_TRUE(m_manager.OpenDocument(docId));
        // The expected texts for tables have no %1, and QString::arg() on such a string would
        // print a warning, so the id is put in only where there is a place for it. Comparing whole
        // lists also catches a second window opened by the same call.
        EXPECT_EQ(shown, QStringList{c.expected.contains(u"%1"_s) ? c.expected.arg(docId)
                                                                  : c.expected});
        // Opening a received report marks it as read in the database.
        EXPECT_EQ(ReadMark(docId), u"Y"_s);
        // Previewing from the list never takes the form's view.
        shown.clear();
        // The same document through PrintDocument with true as its second argument, the preview:
        // even IS401 and IS4A1, whose own views opened just above, must show rep.rpt here.
        m_manager.PrintDocument(docId, true, false);
        EXPECT_EQ(shown, QStringList{u"tables rep.rpt"_s});
    }

    // A view that the program did not install refuses by name and shows nothing instead.
    m_manager.Parts().Presenter.ShowReportView = {};
    // IS411 needs the view just removed, while the hooks for IS4A1 and for the tables are still
    // installed. A fallback to either would therefore leave a line in shown.
    const int unset = AddReport(
        Zip(u"unset.zip"_s, {{u"rep.rpt"_s, "\x01closed"}, {u"data.dbf"_s, table}}), u"IS411"_s);
    shown.clear();
    // Caught by hand and not with EXPECT_THROW, because the message has to name the form. Reaching
    // the line after OpenReport is a failure in itself.
    try {
        m_manager.OpenReport(unset, true, true, nullptr);
        ADD_FAILURE() << "an unset report view answered";
    } catch (const EInfoException &error) {
        EXPECT_TRUE(error.Message().contains(u"«IS411»"_s)) << error.Message().toStdString();
    }
    EXPECT_TRUE(shown.isEmpty());
    // A report that could not be shown must not count as read.
    EXPECT_NE(ReadMark(unset), u"Y"_s);
}

// One DBF table of a package as the depository writes it: python's dbf module, Windows-1251.
struct TPackageTable
{
    // Name of the entry in the zip; the forms' tables are known by it.
    QString file;
    // Columns separated by semicolons, each a name with its type and width, such as "SEQ_AMO
    // C(20)" or "FACE_VALUE N(18,2)". The names keep within the ten characters DBF allows.
    QString spec;
    // One object per row, keyed by column name. A column may be left out of a row, as RP_REST_ID
    // is for IS401; it still exists in the table and gets its heading.
    QJsonArray rows;
};

// The header every report package carries: its form, numbers, dates, the parties and the
// order it answers.
static TPackageTable reportHeader(const QString &form)
{
    // Fifteen columns in one row, all filled. The test's list of header captions has fifteen
    // entries to match, so a column added here needs its caption there. Dates are given as ISO
    // text for the D columns.
    return {u"ReportH.dbf"_s,
            u"OUT_FORM C(5); INSTRUCT_T C(2); REPORT_ID N(10,0); REG_NO C(20); REG_DATE D; "
            "TREG_DATE C(8); MAKER_CODE C(12); RECIV_CODE C(12); PERSON_COD C(12); "
            "IN_REG_NO C(20); IN_REG_DAT D; REPL_TO_NO C(25); REPL_TO_DA D; ORD_TYPE_I C(8); "
            "ORD_TYPE_N C(120)"_s,
            {QJsonObject{{u"OUT_FORM"_s, form}, {u"INSTRUCT_T"_s, u"10"_s},
                         {u"REPORT_ID"_s, 4711}, {u"REG_NO"_s, u"О-000123"_s},
                         {u"REG_DATE"_s, u"2026-12-16"_s}, {u"TREG_DATE"_s, u"10:15:00"_s},
                         {u"MAKER_CODE"_s, u"QVT000000000"_s},
                         {u"RECIV_CODE"_s, u"DEP000000001"_s},
                         {u"PERSON_COD"_s, u"DEP000000001"_s}, {u"IN_REG_NO"_s, u"П-77"_s},
                         {u"IN_REG_DAT"_s, u"2026-12-15"_s}, {u"REPL_TO_NO"_s, u"10-1"_s},
                         {u"REPL_TO_DA"_s, u"2026-12-15"_s}, {u"ORD_TYPE_I"_s, u"10"_s},
                         {u"ORD_TYPE_N"_s, u"Поручение на перевод ценных бумаг"_s}}}};
}

// A received report of every form the depository's report tables are known for, opened from
// the list without its layout: titled by its form, every table and its columns headed in words
// (the three parts of a list of electronic documents too; a field no form describes by its
// name), no code broken in its cell.
TEST_P(DocManagerReportSave, AReportWithoutItsLayoutShowsItsFormsNameAndColumnCaptions)
{
    QString shownFile;
    QString shownTitle;
    QString form;
    // The pages shown stay for a look with TARN_KEEP_SHOTS.
    QTemporaryDir pages;
    // An unset variable counts as empty, so the folder is normally removed at the end of the test.
    pages.setAutoRemove(qEnvironmentVariableIsEmpty("TARN_KEEP_SHOTS"));
    // Keeps three things for the checks after the call: the title, a PDF named after the form for
    // page orientation and text, and the HTML for the headings. The variable form is read when the
    // hook runs, so the loop must set it before each preview.
    m_manager.Parts().Presenter.PreviewReport = [&](const QString &file, const QString &title,
                                                    const QString &) {
        shownTitle = title;
        shownFile = pages.filePath(form + u".pdf"_s);
        // The window is gone with the package's folder: what it shows is kept as a PDF.
        ExportReportToPdf(LoadReport(file, title), shownFile);
        m_shownHtml = LoadReport(file, title).html;
    };
    // The titles of IS401 and IS411 are made from this row. IS401 takes the account and the end
    // date, "на 16 декабря 2026г."; IS411 takes both dates, and 2026-12-01 becomes "1 декабря
    // 2026г." without a leading zero.
    const QJsonArray holdingsHeader{QJsonObject{{u"DEPO_ACC_C"_s, u"MS0000000022"_s},
                                                {u"START_DATE"_s, u"2026-12-01"_s},
                                                {u"END_DATE"_s, u"2026-12-16"_s}}};
    const QString headerSpec = u"DEPO_ACC_C C(20); START_DATE D; END_DATE D"_s;
    // Columns common to the rows of IS401 and IS411; each form copies them below and adds its own.
    const QJsonObject security{{u"SECTION_CO"_s, u"10000000000000001"_s},
                               {u"SECURITY_C"_s, u"RU0001"_s},
                               {u"SECURITY_S"_s, u"Акции А"_s},
                               {u"STATE_REGI"_s, u"1-01-00001-A"_s}};
    struct Case
    {
        QString form;
        QList<TPackageTable> tables;
        QString title;
        QStringList captions; // column headings the form's windows give
        QStringList names;    // fields no window captions, headed by their names
    };
    // Every field of the header, in words.
    const QStringList header{u"Форма"_s,
                             u"Рег. номер"_s,
                             u"Дата регистрации"_s,
                             u"Код операции"_s,
                             u"Наименование операции"_s,
                             u"Тип поручения"_s,
                             u"Идентификатор отчета"_s,
                             u"Время регистрации"_s,
                             u"Код депозитария, составившего отчет"_s,
                             u"Код получателя отчета"_s,
                             u"Код инициатора поручения"_s,
                             u"Рег. номер поручения в депозитарии"_s,
                             u"Дата регистрации поручения в депозитарии"_s,
                             u"Номер поручения депонента"_s,
                             u"Дата поручения депонента"_s};
    QJsonObject holding = security;
    // The amount is text in a C column, with a blank between the thousands.
    holding.insert(u"SEQ_AMO"_s, u"1 234.5"_s);
    QJsonObject operation = security;
    // The pairs are written out as std::pair because a bare braced list gives the loop no type to
    // deduce.
    for (const auto &[field, value] :
         {std::pair{u"ORDERS_TYP"_s, u"10"_s}, std::pair{u"DEPO_OPER_"_s, u"000123"_s},
          std::pair{u"BALANCE_TU"_s, u"-10"_s}, std::pair{u"CORR_ACC_C"_s, u"MS0000000044"_s},
          std::pair{u"CORR_SECT_"_s, u"20000000000000002"_s},
          std::pair{u"SHORT_NAME"_s, u"Другой депонент"_s},
          std::pair{u"DEPOS_NAME"_s, u"Депозитарий"_s}})
        operation.insert(field, value);
    // To add a form, give its tables with the header first, the title, the captions and the
    // columns left under their own names. GS001, GS036, GS062 and GS070 share the general title.
    // The three forms with an entry in names have an id column that is headed by its lower-case
    // name, such as oprp_id.
    const Case cases[] = {
        {u"GS100"_s,
         {reportHeader(u"GS100"_s),
          {u"ReportP.dbf"_s, u"PERIODSTR C(80)"_s,
           {QJsonObject{{u"PERIODSTR"_s, u"Опись за период с 01.12.2026 00:00:00 по "
                                         "16.12.2026 23:59:59"_s}}}},
          {u"table1.dbf"_s, u"DOC_NUM C(20); DOC_DATE D"_s,
           {QJsonObject{{u"DOC_NUM"_s, u"10-1"_s}, {u"DOC_DATE"_s, u"2026-12-15"_s}}}},
          {u"table2.dbf"_s, u"DOC_NUM C(20); DOC_DATE D"_s,
           {QJsonObject{{u"DOC_NUM"_s, u"О-000123"_s}, {u"DOC_DATE"_s, u"2026-12-16"_s}}}},
          {u"table3.dbf"_s, u"DOC_NUM C(20); DOC_DATE D"_s,
           {QJsonObject{{u"DOC_NUM"_s, u"И-7"_s}, {u"DOC_DATE"_s, u"2026-12-16"_s}}}}},
         u"Опись электронных документов"_s,
         header + QStringList{u"Период"_s, u"Номер документа"_s, u"Дата документа"_s},
         {}},
        {u"GS001"_s,
         {reportHeader(u"GS001"_s),
          {u"messages.dbf"_s, u"MESSAGE C(200)"_s,
           {QJsonObject{{u"MESSAGE"_s, u"Недостаточно ценных бумаг"_s}}}}},
         u"Отчет об исполнении/неисполнении поручения депо"_s,
         header + QStringList{u"Сообщение"_s}, {}},
        {u"GS036"_s,
         {reportHeader(u"GS036"_s),
          {u"messages.dbf"_s, u"MESSAGE C(200)"_s,
           {QJsonObject{{u"MESSAGE"_s, u"Поручение принято к исполнению"_s}},
            QJsonObject{{u"MESSAGE"_s, u"Ожидается встречное поручение"_s}}}}},
         u"Отчет об исполнении/неисполнении поручения депо"_s,
         header + QStringList{u"Сообщение"_s}, {}},
        {u"IS401"_s,
         {reportHeader(u"IS401"_s), {u"hdsttds.dbf"_s, headerSpec, holdingsHeader},
          {u"sttds.dbf"_s,
           u"RP_REST_ID N(10,0); SECTION_CO C(17); SECURITY_C C(12); SECURITY_S C(60); "
           "STATE_REGI C(40); SEQ_AMO C(20)"_s,
           {holding}}},
         u"Отчет/Выписка по счету MS0000000022 на 16 декабря 2026г."_s,
         header + QStringList{u"Раздел счета депо"_s, u"Код ценной бумаги"_s,
                              u"Краткое наименование ц/б"_s, u"Номер гос. регистрации"_s,
                              u"Остаток"_s},
         {u"rp_rest_id"_s}},
        {u"IS411"_s,
         {reportHeader(u"IS411"_s), {u"hdsttds.dbf"_s, headerSpec, holdingsHeader},
          {u"oprp.dbf"_s,
           u"OPRP_ID N(10,0); SECTION_CO C(17); SECURITY_C C(12); STATE_REGI C(40); "
           "SECURITY_S C(60); ORDERS_TYP C(8); DEPO_OPER_ C(20); BALANCE_TU C(20); "
           "CORR_ACC_C C(20); CORR_SECT_ C(17); SHORT_NAME C(60); DEPOS_NAME C(60)"_s,
           {operation, operation}}},
         u"Отчет об операциях по счету MS0000000022 с 1 декабря 2026г. по 16 декабря 2026г."_s,
         header + QStringList{u"Код Операции"_s, u"№ операции"_s, u"Кол-во (направл.)"_s,
                              u"Корреспондирующий счет"_s, u"Корреспондирующий раздел"_s,
                              u"Краткое наим.Контрагента"_s,
                              u"Краткое наим депозитария. Контрагента"_s},
         {u"oprp_id"_s}},
        {u"MS140"_s,
         {reportHeader(u"MS140"_s),
          {u"clirtr.dbf"_s,
           u"RPCLIR_ID N(10,0); DEPO_ACC_C C(20); DEPONENT_C C(12); DEPONENT_S C(60); "
           "SECTION_CO C(17); SECT_TYPE_ C(2); SECURITY_C C(12); ISS_SHORT_ C(60); "
           "STATE_REGI C(40); SEQ_AMO C(20); REPORT_ID N(10,0)"_s,
           {QJsonObject{{u"DEPO_ACC_C"_s, u"MS0000000022"_s},
                        {u"DEPONENT_C"_s, u"DEP000000001"_s},
                        {u"SECTION_CO"_s, u"10000000000000001"_s},
                        {u"SEQ_AMO"_s, u"15"_s}}}}},
         u"Перевод по результатам торговой сессии"_s,
         header + QStringList{u"Номер счета депо"_s, u"Депонент"_s, u"Тип раздела счета депо"_s,
                              u"Гос.рег.номер / идентификационный"_s, u"Количество"_s},
         {u"rpclir_id"_s}},
        {u"IS4A1"_s,
         {reportHeader(u"IS4A1"_s),
          {u"GHKH_REPORT.dbf"_s,
           u"ISSUER_NM C(60); ST_REG_NUM C(40); FACE_VALUE N(18,2); NOM_CURR C(3); "
           "DU_CODE C(12); DU_NAME C(60); REST N(18,0)"_s,
           {QJsonObject{{u"ISSUER_NM"_s, u"ПАО «Эмитент»"_s}, {u"REST"_s, 5}}}},
          {u"GHKH_REPORT_AGR.dbf"_s,
           u"ISSUER_NM C(60); ST_REG_NUM C(40); FACE_VALUE N(18,2); NOM_CURR C(3); "
           "DU_CODE C(12); DU_NAME C(60); REST N(18,0)"_s,
           {QJsonObject{{u"ISSUER_NM"_s, u"ПАО «Эмитент»"_s}, {u"REST"_s, 5}}}}},
         u"Отчет об остатках ценных бумаг на счетах депо доверительных управляющих"_s,
         header + QStringList{u"Эмитент"_s, u"Депозитарный код Д.У."_s, u"Остаток, шт."_s,
                              u"Депозитерный код Д.У."_s, u"Итого, шт."_s},
         {}},
        {u"GS062"_s,
         {reportHeader(u"GS062"_s),
          {u"shhcklst.dbf"_s,
           u"REFERENCE C(30); RESULT C(1); SHAREHOLDE C(25); ERROR_CODE C(3); "
           "ERROR_TEXT C(200); FIELD_NAME C(30); FIELD_DESC C(100)"_s,
           {QJsonObject{{u"REFERENCE"_s, u"CA-2026-1"_s}, {u"RESULT"_s, u"E"_s},
                        {u"ERROR_CODE"_s, u"7"_s}, {u"ERROR_TEXT"_s, u"Нет ИНН"_s}}}}},
         u"Отчет об исполнении/неисполнении поручения депо"_s,
         header + QStringList{u"Описание"_s, u"Имя поля"_s, u"Наименование поля"_s,
                              u"Код ошибки"_s, u"Референс КД"_s, u"Результат проверки"_s,
                              u"Код клиента"_s},
         {}},
        {u"GS070"_s,
         {reportHeader(u"GS070"_s),
          {u"unlshh.dbf"_s, u"REFERENCE C(30); SECURITY_C C(12)"_s,
           {QJsonObject{{u"REFERENCE"_s, u"CA-2026-1"_s}, {u"SECURITY_C"_s, u"RU0001"_s}}}}},
         u"Отчет об исполнении/неисполнении поручения депо"_s,
         header + QStringList{u"Референс КД"_s, u"Код ценной бумаги"_s}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form.toStdString());
        form = c.form;
        // A folder for each form, because ReportH.dbf and messages.dbf occur in more than one of
        // them.
        const QString folder = m_work.filePath(c.form);
        ASSERT_TRUE(QDir().mkpath(folder));
        QList<std::pair<QString, QByteArray>> entries;
        for (const TPackageTable &table : c.tables) {
            const QString path = QDir(folder).filePath(table.file);
            // The table is written to disk and read back as bytes, since Zip takes contents and
            // not paths. The package gets only tables and no .rpt entry, which is what makes this
            // the case without a layout.
            test::WriteTestDbf(path, table.spec, table.rows);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            entries.append({table.file, file.readAll()});
        }
        const int docId = AddReport(Zip(c.form + u".zip"_s, entries), c.form);
        // Cleared so that a form whose preview never ran fails the caption checks and can't pass
        // on the HTML of the form before it.
        m_shownHtml.clear();
        EXPECT_TRUE(m_manager.PrintDocument(docId, true, false));
        EXPECT_EQ(shownTitle, c.title);
        // The ">" and "</th>" around the caption demand the whole heading: "Остаток" isn't
        // satisfied by "Остаток, шт.".
        for (const QString &caption : c.captions)
            EXPECT_TRUE(m_shownHtml.contains(u">"_s + caption.toHtmlEscaped() + u"</th>"_s))
                << caption.toStdString();
        for (const QString &name : c.names)
            EXPECT_TRUE(m_shownHtml.contains(u">"_s + name + u"</th>"_s)) << name.toStdString();
        // One list for all forms, so a field the form doesn't have passes without effect. The
        // names are in lower case because that is how a column without a caption is headed.
        for (const QString &captioned :
             {u"out_form"_s, u"reg_no"_s, u"section_co"_s, u"seq_amo"_s, u"error_text"_s,
              u"instruct_t"_s, u"report_id"_s, u"treg_date"_s, u"maker_code"_s,
              u"reciv_code"_s, u"person_cod"_s, u"in_reg_no"_s, u"in_reg_dat"_s,
              u"repl_to_no"_s, u"repl_to_da"_s, u"periodstr"_s, u"message"_s, u"doc_num"_s,
              u"doc_date"_s, u"reference"_s, u"shareholde"_s, u"result"_s, u"security_c"_s})
            EXPECT_FALSE(m_shownHtml.contains(u">"_s + captioned + u"</th>"_s))
                << captioned.toStdString();
        // Every table is headed by what it holds, never by its file's name.
        for (const TPackageTable &table : c.tables)
            EXPECT_FALSE(m_shownHtml.contains(u"<h3>"_s + QFileInfo(table.file).baseName() +
                                              u"</h3>"_s,
                                              Qt::CaseInsensitive))
                << table.file.toStdString();
        // The package's header comes first; a table of rows too wide for a portrait page is
        // shown across a landscape one.
        EXPECT_EQ(m_shownHtml.indexOf(u"<h3>"_s),
                  m_shownHtml.indexOf(u"<h3>Заголовок отчета</h3>"_s));
        // Only IS411 turns the page: its table has twelve columns and two rows. The fifteen
        // columns of the header, a single row, leave the other forms in portrait.
        EXPECT_EQ(PdfIsLandscape(shownFile), c.form == u"IS411");
        // Every word of the pages stays whole: the depository's code is on one line.
        const QString text = PdfText(shownFile).simplified();
        EXPECT_TRUE(text.contains(c.title)) << text.toStdString();
        // The maker's code from the header row. If the cell broke it over two lines, the extracted
        // text would have a blank inside it and the search would fail.
        EXPECT_TRUE(text.contains(u"QVT000000000"_s)) << text.toStdString();
        // Tells where the PDF is, for a run that keeps the pages.
        std::printf("shown: %s\n", qPrintable(shownFile));
    }
}

// Both orders have the signed XML linked, so only the status decides: dsWConf saves the stored
// file, dsEdit ignores it and has the XML made anew.
TEST_P(DocManagerReportSave, AnOrderAtTheExchangeSavesItsSignedXmlAndInEditAFreshOne)
{
    const int descId = Descriptor(u"10"_s);
    QStringList written;
    // Stands in for making the XML. It notes the document and writes content that can't be
    // confused with the signed file.
    m_manager.Parts().Formats.DocToXMLFile = [&written](int docId, const QString &file, bool) {
        written << QString::number(docId);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<fresh/>");
    };
    const QString signedXml = m_work.filePath(u"signed.xml"_s);
    {
        QFile file(signedXml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<signed/>");
    }
    struct Case
    {
        TDocStatus status;
        QByteArray expected;
    };
    for (const Case &c : {Case{TDocStatus::dsWConf, "<signed/>"}, Case{TDocStatus::dsEdit, "<fresh/>"}}) {
        SCOPED_TRACE(DocStatusToStr(c.status).toStdString());
        const int docId = AddDoc(TDocType::dtOrder, c.status);
        Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
             {{u"d"_s, docId}, {u"od"_s, descId}});
        Link(docId, signedXml, u"ORDER_XML"_s);
        // The number holds a slash, which can't be part of a file name. Document 7 has the number
        // "П/7" and must be offered as "П_7.xml".
        Exec(u"update documents set doc_num = :n where doc_id = :d"_s,
             {{u"n"_s, u"П/%1"_s.arg(docId)}, {u"d"_s, docId}});
        m_answers->file = m_work.filePath(u"out-%1.xml"_s.arg(docId));
        // Read before the save, because the save changes it. In the second pass it is already
        // m_work, remembered from the first.
        const QString folderBefore = LastUserFolder(TUserFolder::SavedFiles);
        EXPECT_TRUE(m_manager.SaveToFile(docId));
        // The dialog opened where the user last saved (at first his own folder, never the
        // program's), proposing the order's number; the folder chosen is the next start.
        EXPECT_EQ(m_answers->offeredFolder, folderBefore);
        EXPECT_NE(QDir(m_answers->offeredFolder), QDir(ProgramDir()));
        EXPECT_EQ(m_answers->offeredName, u"П_%1.xml"_s.arg(docId));
        EXPECT_EQ(QDir(LastUserFolder(TUserFolder::SavedFiles)), QDir(m_work.path()));
        QFile out(m_answers->file);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), c.expected);
        // Only the stored document is announced with this message, whose text holds a carriage
        // return before the file's name.
        if (c.status == TDocStatus::dsWConf) {
            EXPECT_EQ(m_messages->Shown().last(),
                      u"Ранее сформированный документ выгружен в файл\r(%1)"_s.arg(m_answers->file));
        }
        EXPECT_EQ(m_answers->offeredFilters, QStringList{u"XML файлы (*.xml)"_s});
    }
    // One call for two saves: the order in dsEdit. The signed one was copied without making any
    // XML.
    EXPECT_EQ(written.size(), 1);
    m_answers->file.clear();
    const int cancelled = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
         {{u"d"_s, cancelled}, {u"od"_s, descId}});
    EXPECT_FALSE(m_manager.SaveToFile(cancelled));
    // The answer is still empty, and a cancel would return false too. It is the message that shows
    // the type was refused.
    const int notice = AddDoc(TDocType::dtNPTI, TDocStatus::dsRCVD);
    EXPECT_FALSE(m_manager.SaveToFile(notice));
    EXPECT_EQ(m_messages->Shown().last(), u"Этот тип документов пока не выгружается"_s);
}

// "Выгрузить" of a received letter proposes the letter's own file name, not the document's
// number, in the folder of saved files; the copy is the clerk's alone, also over a file others
// could read, and the folders of his other kinds of files stay as they were.
TEST_P(DocManagerReportSave, ALetterSavesUnderItsOwnFileNameAndIsTheClerksAlone)
{
    const QString packages = m_work.filePath(u"Пакеты"_s);
    ASSERT_TRUE(QDir().mkpath(packages));
    // A file path is passed and its folder remembered; p.cry itself doesn't exist. This sets the
    // folder for packages apart from the one for saved files, so the last check can tell whether
    // the save touched it.
    RememberLastUserFolder(packages + u"/p.cry"_s, TUserFolder::Packages);
    QDir(m_work.path()).mkpath(u"in"_s);
    const QString letter = m_work.filePath(u"in/i0012.rtf"_s);
    {
        QFile file(letter);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi Письмо}");
    }
    const int docId = AddDoc(TDocType::dtInfoLet, TDocStatus::dsRCVD);
    // Gives the document a number, so that a name proposed from it would differ from i0012.rtf.
    Exec(u"update documents set doc_num = '3' where doc_id = :d"_s, {{u"d"_s, docId}});
    Link(docId, letter, u"DOC_BINARY"_s);
    m_answers->file = m_work.filePath(u"saved.rtf"_s);
    {
        QFile old(m_answers->file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    // The existing file can be read by group and others before the save. A copy that merely wrote
    // into it would keep these rights and fail the check below.
    ASSERT_TRUE(QFile::setPermissions(m_answers->file, QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ReadGroup | QFile::ReadOther));

    EXPECT_TRUE(m_manager.SaveToFile(docId));
    EXPECT_EQ(m_answers->offeredName, u"i0012.rtf"_s);
    QFile saved(m_answers->file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Письмо"));
    EXPECT_EQ(saved.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                     QFile::WriteOther),
              QFile::Permissions());
    // The folder for saved files moves to that of the chosen file, while the folder for packages
    // stays where it was put above.
    EXPECT_EQ(QDir(LastUserFolder(TUserFolder::SavedFiles)), QDir(m_work.path()));
    EXPECT_EQ(QDir(LastUserFolder(TUserFolder::Packages)), QDir(packages));
}

// "Отмена" while a saved letter is copied to the file chosen: that file stays as it was, no
// half copy is left beside it, and the save says nothing was written.
TEST_P(DocManagerReportSave, ASaveCancelledWhileCopiedLeavesTheChosenFileAsItWas)
{
    const QString letter = m_work.filePath(u"i0022.rtf"_s);
    {
        QFile file(letter);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi Письмо}");
    }
    const int docId = AddDoc(TDocType::dtInfoLet, TDocStatus::dsRCVD);
    Link(docId, letter, u"DOC_BINARY"_s);
    const QString folder = m_work.filePath(u"saved"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    m_answers->file = QDir(folder).filePath(u"i0022.rtf"_s);
    {
        QFile old(m_answers->file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Known content in the chosen file, to tell an untouched file from one emptied or partly
        // overwritten.
        old.write("before");
    }
    // The viewer's box, its "Отмена" pressed in the second run: the copy's.
    int runs = 0;
    // Each call gets a folder that lives only until it returns, so open() must be called inside,
    // while the fetched file still exists. The fetch asks the second function whether to stop; on
    // true it gives up with EAbort, which becomes a false result. The first run fetches normally
    // and the second is cancelled from its start.
    m_manager.Parts().Presenter.OpenFetched =
        [&runs](const TDocFileFetch &fetch, const std::function<void(const QString &)> &open) {
            QTemporaryDir work;
            const bool cancel = ++runs == 2;
            QString fetched;
            try {
                fetched = fetch(work.path(), [cancel] { return cancel; });
            } catch (const EAbort &) {
                return false;
            }
            if (fetched.isEmpty())
                return false;
            open(fetched);
            return true;
        };

    EXPECT_FALSE(m_manager.SaveToFile(docId));
    // Exactly two runs prove that the cancel fell on the copy. With only one, the save would have
    // ended earlier and the checks below would show nothing about copying.
    EXPECT_EQ(runs, 2);
    QFile kept(m_answers->file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "before");
    // Hidden files are listed too, so a temporary copy with a leading dot would be noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"i0022.rtf"_s});
}

TEST_P(DocManagerReportSave, ATransitDocumentSavesThroughTheChosenTransform)
{
    // The whole set is assigned first and one entry replaced after it; the other way round the
    // stub would be overwritten. The transform itself thus runs for real on a small fixed
    // document.
    m_manager.Parts().Formats = XmlDocFileFormats();
    m_manager.Parts().Formats.DocToXMLFile = [](int, const QString &file, bool) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc name=\"Иванов\"/>"_s.toUtf8());
    };
    // A transform stored as the system keeps them: a zip whose first entry is the style
    // sheet, here including a second one beside it.
    const QByteArray sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:include href=\"part.xsl\"/><xsl:output method=\"text\"/>"
        "<xsl:template match=\"/doc\"><xsl:call-template name=\"label\"/>"
        "<xsl:value-of select=\"@name\"/></xsl:template></xsl:stylesheet>";
    // The template "label" exists only here, so the transform works only if both entries are
    // unpacked side by side. The text is UTF-8, which XML assumes when nothing is declared.
    const QByteArray part = u"<xsl:stylesheet version=\"1.0\" "
                            "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                            "<xsl:template name=\"label\">Имя: </xsl:template>"
                            "</xsl:stylesheet>"_s.toUtf8();
    // Stores the zip's bytes as the transform's body. The id is what a test puts into
    // m_answers->transformId to choose it, and the type TRANZIT is the one the dialog must be
    // asked for.
    const auto addTransform = [this](int id, const QString &zip, const QString &dos) {
        QFile body(zip);
        EXPECT_TRUE(body.open(QIODevice::ReadOnly));
        Exec(u"insert into transforms (transform_id, description, doc_type, ext, file_body, dos) "
             "values (:id, 'Текст', 'TRANZIT', 'txt', :body, :dos)"_s,
             {{u"id"_s, id}, {u"body"_s, body.readAll()}, {u"dos"_s, dos}});
    };
    // Transforms 1 and 2 have the same contents and differ only in dos: N gives Windows-1251 and Y
    // gives IBM866. The third keeps its style sheet in order but puts the included part outside
    // the folder.
    addTransform(1, Zip(u"t1.zip"_s, {{u"main.xsl"_s, sheet}, {u"part.xsl"_s, part}}), u"N"_s);
    addTransform(2, Zip(u"t2.zip"_s, {{u"main.xsl"_s, sheet}, {u"part.xsl"_s, part}}), u"Y"_s);
    addTransform(3, Zip(u"t3.zip"_s, {{u"main.xsl"_s, sheet}, {u"../part.xsl"_s, part}}), u"N"_s);

    const int docId = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    AddTranzitRow(docId, u"3RZQ01"_s);
    struct Case
    {
        int transformId;
        QByteArray expected;
    };
    // The id -1 means no transform: the XML is saved as it was made. The other two give the label
    // from the included sheet and the name attribute, "Имя: Иванов", in their own encodings.
    const Case cases[] = {
        {-1, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc name=\"Иванов\"/>"_s.toUtf8()},
        {1, QStringEncoder("windows-1251")(u"Имя: Иванов"_s)},
        {2, QStringEncoder("IBM866")(u"Имя: Иванов"_s)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transformId);
        m_answers->file = m_work.filePath(u"out%1.txt"_s.arg(c.transformId));
        m_answers->transformId = c.transformId;
        EXPECT_TRUE(m_manager.SaveToFile(docId));
        EXPECT_EQ(m_answers->transformDocType, u"TRANZIT"_s);
        QFile out(m_answers->file);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        // Compared as bytes, so the encoding counts; blanks and line ends around the text don't.
        EXPECT_EQ(out.readAll().trimmed(), c.expected);
        EXPECT_EQ(out.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner)
            << "what the participants sent is the clerk's alone";
        EXPECT_EQ(m_messages->Shown().last(),
                  u"Документ успешно выгружен в файл «%1»"_s.arg(m_answers->file));
    }

    // A transform whose zip leads out of its folder is refused and writes nothing.
    m_answers->file = m_work.filePath(u"out3.txt"_s);
    m_answers->transformId = 3;
    // The failure must come before the chosen file is created, as the next check shows.
    EXPECT_THROW(m_manager.SaveToFile(docId), EZipError);
    EXPECT_FALSE(QFile::exists(m_answers->file));
    // "../part.xsl" would land here from an unpacking folder directly under ProgramTempDir.
    EXPECT_FALSE(QFile::exists(QDir(ProgramTempDir()).filePath(u"part.xsl"_s)));
    // Cancelled, and the untyped transit document that is never saved.
    m_answers->file.clear();
    EXPECT_FALSE(m_manager.SaveToFile(docId));
    // This time a file is chosen, so the false result can't come from a cancelled dialog. The type
    // code in the transit row is what makes the document untyped.
    const int untyped = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    AddTranzitRow(untyped, u"QVT0STND"_s);
    m_answers->file = m_work.filePath(u"untyped.xml"_s);
    EXPECT_FALSE(m_manager.SaveToFile(untyped));
    EXPECT_EQ(m_messages->Shown().last(),
              u"Для нетипизированного транзитного документа выгрузка не реализована"_s);
    EXPECT_FALSE(QFile::exists(m_answers->file));
}

// Runs each test above once on SQLite and once on PostgreSQL, so the SQL in the fixture and the
// tests has to be valid for both.
INSTANTIATE_TEST_SUITE_P(Db, DocManagerReportSave,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
