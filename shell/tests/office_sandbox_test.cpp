// The office suite's sandbox, against the real suite: what a received document links is
// neither fetched from a server nor drawn from the machine's files, a document that costs too
// much is stopped at its limits, and no process of a sandbox outlives its run: not after a
// limit, not after "Отмена", not after the program is killed. Each case converts a little;
// the sandbox's processes are looked up by its process namespace, never by a name.

#include <shell/exception_handler.h>
#include <shell/viewers/office_sandbox.h>
#include <shell/viewers/word_documents.h>

#include <platform/core/exceptions.h>
#include <tests/support/counting_web_peer.h>
#include <tests/support/office_fixtures.h>
#include <tests/support/pdf_tools.h>
#include <tests/support/peer_tools.h>
#include <tests/support/temp_program_dir.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The process namespace a process is in ("pid:[...]"); empty when it is gone.
static QString sandboxTestNamespaceOf(qint64 pid)
{
    char target[128] = {};
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/ns/pid";
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    return length > 0 ? QString::fromLatin1(target, int(length)) : QString();
}

// The children of a process.
static QList<qint64> sandboxTestChildren(qint64 pid)
{
    QFile file(u"/proc/%1/task/%1/children"_s.arg(pid));
    QList<qint64> children;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &word : file.readAll().simplified().split(' '))
            if (!word.isEmpty())
                children << word.toLongLong();
    return children;
}

// The namespace of the sandbox bubblewrap pid made: its first child's, once it has one.
static QString sandboxTestNamespace(qint64 bubblewrapPid)
{
    const QString own = sandboxTestNamespaceOf(getpid());
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        for (const qint64 child : sandboxTestChildren(bubblewrapPid)) {
            const QString ns = sandboxTestNamespaceOf(child);
            if (!ns.isEmpty() && ns != own)
                return ns;
        }
        QThread::msleep(20);
    }
    return {};
}

// Every process of the machine in that namespace.
static QList<qint64> sandboxTestProcessesIn(const QString &ns)
{
    QList<qint64> found;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && sandboxTestNamespaceOf(pid) == ns)
            found << pid;
    }
    return found;
}

// The processes of the namespace as /proc tells them ("pid (name) state ..."), for a failure.
static std::string sandboxTestDescribe(const QString &ns)
{
    QStringList lines;
    for (const qint64 pid : sandboxTestProcessesIn(ns)) {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (stat.open(QIODevice::ReadOnly))
            lines << QString::fromLocal8Bit(stat.readAll().left(60));
    }
    return lines.join(u"; "_s).toStdString();
}

// Whether the namespace is empty within the time.
static bool sandboxTestEmptiesWithin(const QString &ns, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!sandboxTestProcessesIn(ns).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Cases that run the suite in its sandbox: both are among the packages scripts/setup
// installs; a machine set up otherwise skips them, saying what is missing.
class OfficeSandboxRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TOfficeSuite::Program().isEmpty())
            GTEST_SKIP() << "soffice is not on PATH: scripts/setup installs it "
                            "(libreoffice-writer-nogui)";
        if (!TOfficeSandbox::Available())
            GTEST_SKIP() << "no sandbox here: "
                         << TOfficeSandbox::UnavailableReason().toStdString();
        m_previousObserver = TOfficeSandbox::SetStartObserver([this](qint64 pid) {
            m_namespace = sandboxTestNamespace(pid);
            m_started = true;
        });
    }
    void TearDown() override { TOfficeSandbox::SetStartObserver(m_previousObserver); }

    test::TempProgramDir m_dir;
    TOfficeSandbox::TStartObserver m_previousObserver;
    QString m_namespace;
    std::atomic<bool> m_started = false;
};

// A document that costs more than its limits is stopped there, said in words, and leaves no
// process of its sandbox. The limit is the test's own, small, so that it is met within seconds:
// the suite starts within 460 MB of address space and the bomb passes 640 MB after some four
// seconds of its time.
TEST_F(OfficeSandboxRun, ADocumentBeyondItsLimitsEndsWithAClearMessageAndNoProcessLeft)
{
    const QString bomb = m_dir.filePath(u"in/agreement.docx"_s);
    QDir().mkpath(m_dir.filePath(u"in"_s));
    test::WriteWordBomb(bomb);
    ASSERT_LT(QFileInfo(bomb).size(), 1024 * 1024);
    TOfficeLimits limits;
    limits.addressSpaceBytes = qint64(640) * 1024 * 1024;
    limits.wallSeconds = 60;
    const TOfficeLimits previous = SetOfficeLimits(limits);
    const auto restore = qScopeGuard([&previous] { SetOfficeLimits(previous); });
    QElapsedTimer clock;
    clock.start();
    try {
        TOfficeSuite::ConvertToPdf(bomb, m_dir.filePath(u"out"_s));
        ADD_FAILURE() << "the document was converted";
    } catch (const EAbort &) {
        ADD_FAILURE() << "no cancel was asked";
    } catch (const EOfficeConversionError &error) {
        EXPECT_EQ(error.Limit(), TOfficeLimit::Memory);
        EXPECT_EQ(error.Message(), u"Документ agreement.docx не удалось преобразовать в PDF. "
                                   u"Офисному пакету не хватило отведенной ему памяти (640 МБ): "
                                   u"документ слишком велик или сложен."_s);
        EXPECT_FALSE(ErrorNeedsVersionInfo(error)) << "shown as an internal error";
    }
    EXPECT_LT(clock.elapsed(), 62000);
    ASSERT_FALSE(m_namespace.isEmpty()) << "the sandbox was never seen";
    EXPECT_TRUE(sandboxTestEmptiesWithin(m_namespace, 2000))
        << "processes left: " << sandboxTestDescribe(m_namespace);
    EXPECT_TRUE(QDir(m_dir.filePath(u"out"_s))
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    .isEmpty());
}

// "Отмена" while the suite works: the run ends within two seconds, and its sandbox with it.
TEST_F(OfficeSandboxRun, ACancelEndsTheRunWithinTwoSecondsAndLeavesNoProcess)
{
    const QString bomb = m_dir.filePath(u"in/agreement.docx"_s);
    QDir().mkpath(m_dir.filePath(u"in"_s));
    test::WriteWordBomb(bomb);
    std::atomic<bool> cancel = false;
    std::atomic<bool> aborted = false;
    std::thread run([&] {
        try {
            TOfficeSuite::ConvertToPdf(bomb, m_dir.filePath(u"out"_s), TOfficeImport::ByContent,
                                       [&cancel] { return cancel.load(); });
        } catch (const EAbort &) {
            aborted = true;
        } catch (const Exception &) {
        }
    });
    QDeadlineTimer started(10000);
    while (!m_started && !started.hasExpired())
        QThread::msleep(20);
    QThread::msleep(1500);
    QElapsedTimer clock;
    clock.start();
    cancel = true;
    run.join();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(aborted);
    ASSERT_FALSE(m_namespace.isEmpty()) << "the sandbox was never seen";
    EXPECT_TRUE(sandboxTestEmptiesWithin(m_namespace, 1000))
        << "processes left: " << sandboxTestDescribe(m_namespace);
}

// What the killed program runs: a conversion of the file the parent names, nothing else.
TEST(OfficeSandboxChild, ConvertsTheFileTheParentNames)
{
    const QString file = qEnvironmentVariable("TARN_SANDBOX_TEST_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "run by OfficeSandboxRun.AKilledProgramLeavesNoProcessOfItsSandbox";
    TOfficeSuite::ConvertToPdf(file, QFileInfo(file).path() + u"/out"_s);
}

// A kill -9 of the program while it converts: the sandbox ends with it.
TEST_F(OfficeSandboxRun, AKilledProgramLeavesNoProcessOfItsSandbox)
{
    // A long letter: converting it takes the office program well past the moment of the kill,
    // and it meets none of the limits that would end the conversion first.
    const QString bomb = m_dir.filePath(u"in/agreement.rtf"_s);
    QDir().mkpath(m_dir.filePath(u"in"_s));
    {
        QFile letter(bomb);
        ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
        letter.write("{\\rtf1\\ansi ");
        for (int line = 0; letter.size() < 3 * 1024 * 1024; ++line)
            letter.write("Line " + QByteArray::number(line) + " of a long letter.\\par\r\n");
        letter.write("}");
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TARN_SANDBOX_TEST_FILE"_s, bomb);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {u"--gtest_filter=OfficeSandboxChild.*"_s});
    ASSERT_TRUE(program.waitForStarted());
    QString ns;
    QDeadlineTimer deadline(15000);
    while (ns.isEmpty() && !deadline.hasExpired()) {
        for (const qint64 child : sandboxTestChildren(program.processId())) {
            QFile comm(u"/proc/%1/comm"_s.arg(child));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "bwrap")
                ns = sandboxTestNamespace(child);
        }
        QThread::msleep(50);
    }
    ASSERT_FALSE(ns.isEmpty()) << "the program's sandbox was never seen";
    QThread::msleep(1000);
    ASSERT_FALSE(sandboxTestProcessesIn(ns).isEmpty());
    ::kill(pid_t(program.processId()), SIGKILL);
    program.waitForFinished();
    EXPECT_TRUE(sandboxTestEmptiesWithin(ns, 3000))
        << "processes left: " << sandboxTestDescribe(ns);
}

// An OpenDocument text whose embedded text object shows a picture linked on the server.
static QString sandboxTestWriteLinkingOdt(const QString &fileName, const QString &pictureUrl)
{
    const QByteArray ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                          "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\"";
    const QByteArray object =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + ns +
        "><office:body><office:text><text:p>Вложение<draw:frame svg:width=\"3cm\" "
        "svg:height=\"3cm\"><draw:image xlink:href=\"" +
        pictureUrl.toUtf8() +
        "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>"
        "</draw:frame></text:p></office:text></office:body></office:document-content>";
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + ns +
        "><office:body><office:text><text:p>Извещение<draw:frame svg:width=\"5cm\" "
        "svg:height=\"5cm\"><draw:object xlink:href=\"./Object 1\" xlink:type=\"simple\" "
        "xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame></text:p></office:text>"
        "</office:body></office:document-content>";
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\""
        "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\""
        "application/vnd.oasis.opendocument.text\"/><manifest:file-entry manifest:full-path="
        "\"content.xml\" manifest:media-type=\"text/xml\"/><manifest:file-entry "
        "manifest:full-path=\"Object 1/\" manifest:media-type=\""
        "application/vnd.oasis.opendocument.text\"/><manifest:file-entry manifest:full-path="
        "\"Object 1/content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>";
    test::WriteTestZip(fileName, {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                                  {"META-INF/manifest.xml", manifest},
                                  {"content.xml", content},
                                  {"Object 1/content.xml", object}});
    return fileName;
}

// What a received document links on a server is never fetched: an HTML letter's style sheet,
// imported style sheet, body background and image button, and the picture inside an
// OpenDocument text's embedded object. The control: the HTML converted by the suite outside
// the sandbox, with a profile of its defaults, reaches the server.
TEST_F(OfficeSandboxRun, NothingALetterLinksIsFetched)
{
    const test::CountingWebPeer server(m_dir.filePath(u"server.log"_s));
    ASSERT_GT(server.Port(), 0) << "the web peer did not start";
    const QString base = u"http://127.0.0.1:%1/"_s.arg(server.Port());
    const QString html = m_dir.writeFile(
        u"in/notice.html"_s,
        (u"<html><head><link rel=\"stylesheet\" href=\"%1style.css\">"
         u"<style>@import url(\"%1import.css\");</style></head>"
         u"<body background=\"%1back.png\"><p>Извещение</p>"
         u"<form><input type=\"image\" src=\"%1button.png\"></form></body></html>"_s)
            .arg(base)
            .toUtf8());
    QProcess control;
    control.start(TOfficeSuite::Program(),
                  {u"-env:UserInstallation="_s +
                       QUrl::fromLocalFile(m_dir.filePath(u"peer-profile"_s)).toString(),
                   u"--headless"_s, u"--infilter=HTML (StarWriter)"_s, u"--convert-to"_s, u"pdf"_s,
                   u"--outdir"_s, m_dir.filePath(u"control"_s), html});
    ASSERT_TRUE(control.waitForFinished(120000));
    const int reached = server.Connections();
    ASSERT_GT(reached, 0) << "the control did not reach the server: the case shows nothing";

    const QString odt =
        sandboxTestWriteLinkingOdt(m_dir.filePath(u"in/notice.odt"_s), base + u"object.png"_s);
    const QString out = m_dir.filePath(u"out"_s);
    EXPECT_TRUE(PdfText(TOfficeSuite::ConvertToPdf(html, out, TOfficeImport::Html))
                    .contains(u"Извещение"_s));
    EXPECT_TRUE(PdfText(TOfficeSuite::ConvertToPdf(odt, out)).contains(u"Извещение"_s));
    EXPECT_EQ(server.Connections(), reached) << "a conversion reached the network";
}

// The images a PDF holds (pdfimages -list: two lines of heading, then one per image).
static int sandboxTestImageCount(const QString &pdfFile)
{
    QProcess list;
    list.start(u"pdfimages"_s, {u"-list"_s, pdfFile});
    if (!list.waitForFinished(30000) || list.exitCode() != 0)
        return -1;
    return int(list.readAllStandardOutput().trimmed().split('\n').size()) - 2;
}

// A picture of the machine outside the program's folder that a letter names is not drawn
// in: an RTF letter's INCLUDEPICTURE field and an HTML letter's file:// background. The
// control: the same RTF converted by the suite outside the sandbox holds the picture.
TEST_F(OfficeSandboxRun, NoPictureOfTheMachineIsDrawnIn)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString pictureFile = elsewhere.filePath(u"seal.png"_s);
    ASSERT_TRUE(picture.save(pictureFile));
    const QString rtf = m_dir.writeFile(
        u"in/letter.rtf"_s, "{\\rtf1\\ansi Letter {\\field{\\*\\fldinst INCLUDEPICTURE \"" +
                                pictureFile.toUtf8() + "\" \\\\d}{\\fldrslt }}\\par}");
    const QString html =
        m_dir.writeFile(u"in/letter.html"_s,
                        "<html><body background=\"" + QUrl::fromLocalFile(pictureFile).toEncoded() +
                            "\"><p>Letter</p><img src=\"" +
                            QUrl::fromLocalFile(pictureFile).toEncoded() + "\"></body></html>");
    test::RunPeer(TOfficeSuite::Program(),
                  {u"-env:UserInstallation="_s +
                       QUrl::fromLocalFile(m_dir.filePath(u"peer-profile"_s)).toString(),
                   u"--headless"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s,
                   m_dir.filePath(u"control"_s), rtf});
    ASSERT_GT(sandboxTestImageCount(m_dir.filePath(u"control/letter.pdf"_s)), 0)
        << "the control holds no picture: the case shows nothing";

    const QString out = m_dir.filePath(u"out"_s);
    EXPECT_EQ(sandboxTestImageCount(TOfficeSuite::ConvertToPdf(rtf, out)), 0);
    EXPECT_EQ(sandboxTestImageCount(TOfficeSuite::ConvertToPdf(html, out, TOfficeImport::Html)), 0);
}

} // namespace tarn
