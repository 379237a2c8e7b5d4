#pragma once

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>

class QFile;
class QPagedPaintDevice;
class QPdfWriter;

namespace tarn {

// Asked while a print job is drawn and handed over: true ends it (EAbort).
using TPrintCancelled = std::function<bool()>;

// A print job ready for the printing system: its pages as a PDF file.
struct TPrintJob
{
    QString spoolFile;
    QString printer; // "name" or "name/instance", as the printing system names it
    QString title;
    QPageLayout layout; // of the first sheet
    int copies = 1;
    QString pageRanges; // "2-5"; empty: every page
};

// The printing system print jobs go to: CUPS, reached through its client library. Tests
// install one of their own.
class IPrintSystem
{
public:
    virtual ~IPrintSystem() = default;
    // Throws ERefusal naming the printer when the system has none of that name.
    virtual void RequirePrinter(const QString &printer) const = 0;
    // Hands the job over; cancelled is asked between its parts and a true answer withdraws
    // what was handed (EAbort). Throws Exception with the system's words when it refuses.
    virtual void Submit(const TPrintJob &job, const TPrintCancelled &cancelled) const = 0;
};
// Installs system (null: CUPS again) and hands back the previous one.
std::shared_ptr<IPrintSystem> SetPrintSystem(std::shared_ptr<IPrintSystem> system);
std::shared_ptr<IPrintSystem> PrintSystem();

// A print job on its way to a printer, or to the PDF file the user chose to print into. Its
// pages are drawn (Device()) into a PDF file, its user's alone, in a folder of its own inside
// the session's temporary folder ("spool-<pid>-XXXXXX", which the next start sweeps when the
// program was killed), then handed to the printing system (Submit) or put in the chosen file's
// place (KeepAs); the file and its folder go with the spool, whatever the job's end: printed,
// cancelled, failed. The thread that makes it.
class TPrintSpool final
{
public:
    // printer: empty for a spool kept as a file. Throws ERefusal when the printing system has
    // no such printer (before anything is drawn), EFileError when the file cannot be made.
    TPrintSpool(const QString &printer, const QString &title);
    ~TPrintSpool();
    Q_DISABLE_COPY_MOVE(TPrintSpool)

    // Where the pages are drawn, until Submit.
    QPagedPaintDevice &Device() const;
    QString FileName() const { return m_fileName; }
    // Ends the file and hands it to the printer (IPrintSystem::Submit), once.
    void Submit(const TPrintCancelled &cancelled = {}, int copies = 1,
                const QString &pageRanges = {});
    // Ends the file and puts it in pdfFile's place, readable by its user alone, once. Throws
    // EFileError when it cannot be written there.
    void KeepAs(const QString &pdfFile);

private:
    QPageLayout finish(const char *what);

    std::shared_ptr<IPrintSystem> m_system;
    QString m_folder;
    QString m_fileName;
    QString m_printer;
    QString m_title;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

} // namespace tarn
