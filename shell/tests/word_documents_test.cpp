#include <shell/viewers/word_documents.h>

#include <documents/blob/blob_fields.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/system/office_file_kind.h>
#include <foundation/zip/zip_memory.h>
#include <platform/core/exceptions.h>
#include <shell/shell_viewers.h>
#include <tests/support/office_fixtures.h>
#include <tests/support/desktop_recorder.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/peer_tools.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A Word 97 body as far as the program looks: a compound file with a Word text stream.
static const QByteArray kWordTestBody = test::WordBinary("agreement text");

// Agreement texts in a table of either database: "body" zipped or plain, one row each case.
class WordDocumentsOnBoth : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        createScratchTable(u"agr_text"_s, u"id integer primary key, body blob"_s);
        m_previousDone = SetWordEditDone([this](const QString &file) {
            m_asked << QFileInfo(file).fileName();
            return m_done;
        });
        m_desktop = std::make_unique<test::DesktopRecorder>([this](const QString &fileName) {
            // The folder is this user's alone and the file runs nothing.
            EXPECT_EQ((QFileInfo(QFileInfo(fileName).path()).permissions() & 0x0077).toInt(), 0);
            EXPECT_EQ((QFile::permissions(fileName) &
                       (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther))
                          .toInt(),
                      0);
            m_handedWritable = (QFile::permissions(fileName) & QFile::WriteOwner) != 0;
            if (!m_edit.isEmpty()) {
                QFile file(fileName);
                EXPECT_TRUE(file.open(QIODevice::Append));
                file.write(m_edit);
            }
        });
    }
    void TearDown() override
    {
        m_desktop.reset();
        SetWordEditDone(std::move(m_previousDone));
    }

    void PutRow(int id, const std::optional<QByteArray> &body) const
    {
        QSqlQuery query(m_db->db());
        query.prepare(u"insert into agr_text (id, body) values (:id, :body)"_s);
        query.bindValue(u":id"_s, id);
        query.bindValue(u":body"_s,
                        body ? QVariant(*body) : QVariant(QMetaType::fromType<QByteArray>()));
        ASSERT_TRUE(query.exec());
    }

    QByteArray Stored(int id) const
    {
        return value(u"select body from agr_text where id = :id"_s, {{u"id"_s, id}}).toByteArray();
    }

    std::unique_ptr<TSqlDataSet> OpenAt(int id) const
    {
        auto set = std::make_unique<TSqlDataSet>();
        set->SetConnectionName(m_db->connectionName());
        set->SetSQL(u"select * from agr_text order by id"_s);
        set->Open();
        EXPECT_TRUE(set->Locate(u"id"_s, id));
        return set;
    }

    test::TempProgramDir m_dir;
    TWordEditDone m_previousDone;
    // The desktop's word processor: what it was handed, in order.
    std::unique_ptr<test::DesktopRecorder> m_desktop;
    QStringList m_asked;
    QByteArray m_edit;
    bool m_done = true;
    bool m_handedWritable = false;
};

TEST_P(WordDocumentsOnBoth, StoresAnEditedBodyOnlyWhenChangedAndNeverAReadOnlyOne)
{
    const QByteArray zipped =
        test::WriteTestZip(m_dir.filePath(u"made.zip"_s), {{"ELAP.doc", kWordTestBody}});
    struct Case
    {
        const char *what;
        bool zipped;
        bool readOnly;
        QByteArray edit;
        bool done;
        bool stored; // the field was rewritten
    };
    const Case cases[] = {
        {"edited, zipped", true, false, " and a change", true, true},
        {"edited, plain", false, false, " and a change", true, true},
        {"unchanged", true, false, {}, true, false},
        {"edited, then cancelled", true, false, " and a change", false, false},
        {"read-only", true, true, " and a change", true, false},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        const QByteArray original = c.zipped ? zipped : kWordTestBody;
        PutRow(id, original);
        m_desktop->clear();
        m_asked.clear();
        m_edit = c.edit;
        m_done = c.done;
        auto set = OpenAt(id);
        EditWordDocumentField(*set, u"body"_s, u"ELAP.doc"_s, c.readOnly, false, false, c.zipped);
        ASSERT_EQ(m_desktop->opened().size(), 1);
        EXPECT_EQ(QFileInfo(m_desktop->opened()[0]).fileName(), u"ELAP.doc"_s);
        EXPECT_EQ(m_handedWritable, !c.readOnly);
        // A read-only view is never waited for: the user is not asked.
        EXPECT_EQ(m_asked.size(), c.readOnly ? 0 : 1);
        if (!c.readOnly) {
            EXPECT_FALSE(QFileInfo::exists(m_desktop->opened()[0]))
                << "the working file is removed";
        }
        const QByteArray stored = Stored(id);
        if (!c.stored) {
            EXPECT_EQ(stored, original);
            continue;
        }
        const QByteArray expected = kWordTestBody + c.edit;
        if (!c.zipped) {
            EXPECT_EQ(stored, expected);
            continue;
        }
        const QString zipName = m_dir.writeFile(u"stored.zip"_s, stored);
        EXPECT_TRUE(test::RunPeer(u"unzip"_s, {u"-t"_s, zipName}).contains("No errors"));
        ASSERT_EQ(GetZipEntryCount(stored), 1);
        EXPECT_EQ(GetZipEntryName(stored, 0), u"ELAP.doc"_s);
        EXPECT_EQ(UnzipEntryToBytes(stored, 0), expected);
    }
}

TEST_P(WordDocumentsOnBoth, EmptyFieldsAndBodiesThatAreNoDocumentsAreNotHandedOver)
{
    PutRow(1, std::nullopt);
    for (const bool readOnly : {true, false}) {
        auto set = OpenAt(1);
        try {
            EditWordDocumentField(*set, u"body"_s, u"AgrText.doc"_s, readOnly, !readOnly, false,
                                  true);
            ADD_FAILURE() << "an empty field was handed over";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), u"Содержимое Word документа отсутсвует!"_s);
        }
    }
    EXPECT_TRUE(m_desktop->opened().isEmpty());

    // Neither required nor read-only: the user starts from an empty document.
    m_edit = "{\\par typed}";
    auto set = OpenAt(1);
    EditWordDocumentField(*set, u"body"_s, u"AgrText.doc"_s, false, false, false, false);
    ASSERT_EQ(m_desktop->opened().size(), 1);
    EXPECT_EQ(QFileInfo(m_desktop->opened()[0]).fileName(), u"AgrText.doc.rtf"_s);
    EXPECT_TRUE(Stored(1).startsWith("{\\rtf1"));
    EXPECT_TRUE(Stored(1).endsWith("{\\par typed}"));

    // A script stored under a document's name goes nowhere.
    m_desktop->clear();
    PutRow(2, "#!/bin/sh\ntouch /tmp/word-marker\n");
    auto script = OpenAt(2);
    EXPECT_THROW(
        EditWordDocumentField(*script, u"body"_s, u"ELAP.doc"_s, false, false, false, false),
        EInfoException);
    EXPECT_TRUE(m_desktop->opened().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Databases, WordDocumentsOnBoth,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// Cases that run the office suite itself. It is one of the packages scripts/setup installs; a
// machine set up otherwise skips them, saying what is missing.
class OfficeSuiteRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TOfficeSuite::Program().isEmpty())
            GTEST_SKIP() << "soffice is not on PATH: scripts/setup installs it "
                            "(libreoffice-writer-nogui)";
    }
};

// The office suite as the peer: a ".doc" it made, stored zipped, prints through the headless
// path (here converting where a printer would print) to a PDF with its text.
TEST_F(OfficeSuiteRun, PrintsAStoredWordDocumentItMadeThroughTheHeadlessPath)
{
    test::TempProgramDir dir;
    const QString text = dir.writeFile(u"made/agreement.txt"_s,
                                       u"Договор транзита 42 от 01.02.2026"_s.toUtf8());
    const QString profile = QUrl::fromLocalFile(dir.filePath(u"peer-profile"_s)).toString();
    test::RunPeer(u"soffice"_s,
                  {u"-env:UserInstallation="_s + profile, u"--headless"_s, u"--convert-to"_s,
                   u"doc:MS Word 97"_s, u"--outdir"_s, dir.filePath(u"made"_s), text});
    const QString doc = dir.filePath(u"made/agreement.doc"_s);
    ASSERT_TRUE(QFileInfo::exists(doc));
    // Stored zipped and taken out again, as the viewers do.
    const QByteArray stored = ZipFileToBytes(doc);
    const QString extracted = dir.writeFile(u"work/AgrText.doc"_s, UnzipEntryToBytes(stored, 0));

    const QString out = dir.filePath(u"printer"_s);
    ASSERT_TRUE(QDir().mkpath(out));
    QStringList printers;
    const auto previous = TOfficeSuite::SetPdfPrinter(
        [&out, &printers](const QString &pdf, const QString &printer) {
            printers << printer;
            QFile::copy(pdf, out + u'/' + QFileInfo(pdf).fileName());
        });
    const auto previousPrinter =
        TOfficeSuite::SetDefaultPrinterSource([] { return u"Office-Laser"_s; });
    EXPECT_TRUE(OpenFileOnDesktop(extracted, true));
    EXPECT_EQ(printers, QStringList{u"Office-Laser"_s});
    TOfficeSuite::SetPdfPrinter(previous);
    TOfficeSuite::SetDefaultPrinterSource(previousPrinter);
    EXPECT_TRUE(PdfText(out + u"/AgrText.pdf"_s).contains(u"Договор транзита 42"_s));

    // What is not a document of the list is never given to the suite.
    const QString script = dir.writeFile(u"work/run.doc"_s, "#!/bin/sh\necho owned\n");
    EXPECT_THROW(TOfficeSuite::Print(script), EInfoException);
    EXPECT_THROW(OpenFileOnDesktop(script, true), EInfoException);
}

// Office documents print on the default printer without asking, named to the suite; with no
// default printer nothing is handed over and the user is told.
TEST(OfficeSuite, PrintsOnTheDefaultPrinterOrRefusesWithoutOne)
{
    test::TempProgramDir dir;
    const QString doc = dir.writeFile(u"work/letter.rtf"_s, "{\\rtf1\\ansi letter}");
    struct Case
    {
        QString defaultPrinter, explicitPrinter, expected;
    };
    const Case cases[] = {{u"Office-Laser"_s, QString(), u"Office-Laser"_s},
                          {u"Office-Laser"_s, u"Floor 2; rm -rf"_s, u"Floor 2; rm -rf"_s},
                          {QString(), u"Floor 2"_s, u"Floor 2"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        const QString printer = c.defaultPrinter;
        const auto previous = TOfficeSuite::SetDefaultPrinterSource([printer] { return printer; });
        EXPECT_EQ(TOfficeSuite::PrinterFor(doc, c.explicitPrinter), c.expected);
        TOfficeSuite::SetDefaultPrinterSource(previous);
    }
    QStringList runs;
    const auto previous =
        TOfficeSuite::SetPdfPrinter([&runs](const QString &file, const QString &printer) {
            runs << file + u" -> "_s + printer;
        });
    const auto previousSource = TOfficeSuite::SetDefaultPrinterSource([] { return QString(); });
    const auto restore = qScopeGuard([&] {
        TOfficeSuite::SetPdfPrinter(previous);
        TOfficeSuite::SetDefaultPrinterSource(previousSource);
    });
    try {
        TOfficeSuite::Print(doc);
        ADD_FAILURE() << "printed without a printer";
    } catch (const ERefusal &error) {
        EXPECT_EQ(error.Message(),
                  u"Документ letter.rtf не напечатан: в системе не назначен принтер по умолчанию.\r"
                  u"Откройте его в окне просмотра («Предварительный просмотр»): там его можно "
                  u"напечатать на выбранном принтере или сохранить в PDF («Экспорт»)."_s);
    }
    EXPECT_TRUE(runs.isEmpty());
}

// A text document in the suite's own format whose open event runs a Basic macro that writes a
// marker file. It passes the content check as an OpenDocument text (its stray "word/" entry
// makes it no Word 2007 file): what stops its macro is the suite's run, not the check, nor the
// sandbox hiding the marker's folder. Every entry is in the
// manifest: the suite refuses to open a package with one that is not. Made by Python's zipfile
// (the format's first entry stored, uncompressed).
static QString writeMacroDocument(const QString &file, const QString &marker)
{
    const QString script = uR"(import sys, zipfile
marker = sys.argv[2]
ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dom="http://www.w3.org/2001/xml-events" '
      'xmlns:ooo="http://openoffice.org/2004/office"')
listener = ('<script:event-listener script:language="ooo:script" script:event-name="%s" '
            'xlink:href="vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;'
            'location=document" xlink:type="simple"/>')
content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content ' + ns +
           ' office:version="1.2"><office:scripts><office:event-listeners>' +
           listener % 'dom:load' +
           '</office:event-listeners></office:scripts><office:body><office:text>'
           '<text:p>Macro document</text:p></office:text></office:body>'
           '</office:document-content>')
entries = ['content.xml', 'Basic/script-lc.xml', 'Basic/Standard/script-lb.xml',
           'Basic/Standard/Module1.xml', 'word/document.xml']
manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest='
            '"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
            '<manifest:file-entry manifest:full-path="/" manifest:media-type='
            '"application/vnd.oasis.opendocument.text"/>' +
            ''.join('<manifest:file-entry manifest:full-path="%s" manifest:media-type="text/xml"/>'
                    % e for e in entries) + '</manifest:manifest>')
doctype = '<!DOCTYPE %s PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "%s">'
libraries = ('<?xml version="1.0" encoding="UTF-8"?>' + doctype % ('library:libraries', 'libraries.dtd') +
             '<library:libraries xmlns:library="http://openoffice.org/2000/library" '
             'xmlns:xlink="http://www.w3.org/1999/xlink"><library:library library:name="Standard" '
             'library:link="false"/></library:libraries>')
library = ('<?xml version="1.0" encoding="UTF-8"?>' + doctype % ('library:library', 'library.dtd') +
           '<library:library xmlns:library="http://openoffice.org/2000/library" '
           'library:name="Standard" library:readonly="false" library:passwordprotected="false">'
           '<library:element library:name="Module1"/></library:library>')
module = ('<?xml version="1.0" encoding="UTF-8"?>' + doctype % ('script:module', 'module.dtd') +
          '<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" '
          'script:language="StarBasic">\nSub Main\n  Open &quot;' + marker +
          '&quot; For Output As #1\n  Print #1, &quot;ran&quot;\n  Close #1\nEnd Sub\n'
          '</script:module>')
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.text')
for name, data in [('content.xml', content), ('META-INF/manifest.xml', manifest),
                   ('Basic/script-lc.xml', libraries), ('Basic/Standard/script-lb.xml', library),
                   ('Basic/Standard/Module1.xml', module), ('word/document.xml', '<w/>')]:
    z.writestr(name, data, compress_type=zipfile.ZIP_DEFLATED)
z.close()
)"_s;
    test::RunPeer(u"/usr/bin/python3"_s, {u"-c"_s, script, file, marker});
    return file;
}

// A profile of the suite with macro security low and macros allowed.
static void writeMacrosAllowedProfile(const QString &profile)
{
    ASSERT_TRUE(QDir().mkpath(profile + u"/user"_s));
    QFile settings(profile + u"/user/registrymodifications.xcu"_s);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                   "xmlns:oor=\"http://openoffice.org/2001/registry\" "
                   "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                   "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop "
                   "oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
                   "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop "
                   "oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>false</value></prop>"
                   "</item>\n</oor:items>\n");
}

// Opens doc in the suite as a user opens it, under profile, until marker appears (the
// document then stays open: the suite is ended) or two minutes pass. The suite's own program
// is run, not its launcher, which would leave the suite behind when it is killed; so the
// restart the first start of a profile asks for (exit code 81) is made here. The suite's
// output when the marker did not come.
static QByteArray openAsAUserUntil(const QString &profile, const QString &doc,
                                   const QString &marker)
{
    QProcess office;
    office.setProgram(QFileInfo(TOfficeSuite::Program()).canonicalPath() + u"/soffice.bin"_s);
    office.setArguments({u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile).toString(),
                         u"--headless"_s, u"--norestore"_s, u"--nologo"_s, u"--nodefault"_s, doc});
    office.setProcessChannelMode(QProcess::MergedChannels);
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    for (int start = 0; start < 3 && !QFile::exists(marker); ++start) {
        office.start();
        if (!office.waitForStarted())
            return office.errorString().toUtf8();
        while (!QFile::exists(marker) && office.state() == QProcess::Running &&
               !deadline.hasExpired())
            office.waitForFinished(100);
        if (office.state() == QProcess::Running || office.exitCode() != 81)
            break;
    }
    office.kill();
    office.waitForFinished();
    return QFile::exists(marker) ? QByteArray() : office.readAll();
}

// The suite started by the program never runs a document's macros. Each case first shows
// that the macro of its document is live: opened by the suite with a profile that allows
// macros, it writes the marker. The program's road then must leave no marker.
class MacroDocumentRun : public OfficeSuiteRun
{
protected:
    void SetUp() override
    {
        OfficeSuiteRun::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(u"work"_s)));
        m_doc = writeMacroDocument(m_dir.filePath(u"work/macro.odt"_s), m_marker);
        ASSERT_EQ(OfficeFileKindOf(m_doc), TOfficeFileKind::OpenDocumentText);
        const QString profile = m_dir.filePath(u"open-profile"_s);
        writeMacrosAllowedProfile(profile);
        ASSERT_FALSE(HasFatalFailure());
        const QByteArray output = openAsAUserUntil(profile, m_doc, m_marker);
        ASSERT_TRUE(QFile::exists(m_marker))
            << "the macro of the control did not run:\n" << output.toStdString();
        ASSERT_TRUE(QFile::remove(m_marker));
        ASSERT_TRUE(QDir().mkpath(m_out));
    }

    test::TempProgramDir m_dir;
    const QString m_marker = m_dir.filePath(u"marker.txt"_s);
    const QString m_out = m_dir.filePath(u"out"_s);
    QString m_doc;
};

TEST_F(MacroDocumentRun, ConvertingNeverRunsTheMacro)
{
    EXPECT_TRUE(QFileInfo::exists(TOfficeSuite::ConvertToPdf(m_doc, m_out)));
    EXPECT_FALSE(QFile::exists(m_marker)) << "the macro ran while converting";
}

// Converting where a printer would print.
TEST_F(MacroDocumentRun, PrintingNeverRunsTheMacro)
{
    const QString out = m_out;
    const auto previous =
        TOfficeSuite::SetPdfPrinter([&out](const QString &pdf, const QString &) {
            QDir().mkpath(out);
            QFile::copy(pdf, out + u'/' + QFileInfo(pdf).fileName());
        });
    const auto previousPrinter =
        TOfficeSuite::SetDefaultPrinterSource([] { return u"Office-Laser"_s; });
    const auto restore = qScopeGuard([&] {
        TOfficeSuite::SetPdfPrinter(previous);
        TOfficeSuite::SetDefaultPrinterSource(previousPrinter);
    });
    TOfficeSuite::Print(m_doc);
    EXPECT_TRUE(QFileInfo::exists(m_out + u"/macro.pdf"_s));
    EXPECT_FALSE(QFile::exists(m_marker)) << "the macro ran while printing";
}

} // namespace tarn

