#pragma once

#include <QPageLayout>
#include <QString>

#include <platform/core/exceptions.h>

#include <QElapsedTimer>
#include <QMutex>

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

// How many bytes the file system of folder has free for a user's files. Tests install a query
// of their own (a small disk) and get the previous one back; empty: the file system's answer.
using TFreeSpaceQuery = std::function<qint64(const QString &folder)>;
TFreeSpaceQuery SetPrintSpoolFreeSpace(TFreeSpaceQuery query);

// What a spool leaves free on its disk at least: the database, the session's other files and
// the printing system's own copy of the job may share that disk.
inline constexpr qint64 kPrintSpoolReserveBytes = qint64(1024) * 1024 * 1024;

// A print job that would not fit on the disk of the session's folder: refused before a page
// is drawn, or stopped once the pages drawn show that the rest would not fit. Said in words.
class EPrintSpoolFull final : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }
};

// A print job on its way to a printer, or to the PDF file the user chose to print into. Its
// pages are drawn (Device()) into a PDF file, its user's alone, in a folder of its own inside
// the session's temporary folder ("spool-<pid>-XXXXXX", which the next start sweeps when the
// program was killed), then handed to the printing system (Submit) or put in the chosen file's
// place (KeepAs); the file and its folder go with the spool, whatever the job's end: printed,
// cancelled, failed. It never takes the disk's last kPrintSpoolReserveBytes: the drawing asks
// OutOfRoom between its pages and bands. The thread that makes it; NotePagesDrawn and
// OutOfRoom from any thread.
class TPrintSpool final
{
public:
    // printer: empty for a spool kept as a file. Throws ERefusal when the printing system has
    // no such printer, EPrintSpoolFull when the disk has no room beyond the reserve (both
    // before anything is drawn), EFileError when the file cannot be made.
    TPrintSpool(const QString &printer, const QString &title);
    ~TPrintSpool();
    Q_DISABLE_COPY_MOVE(TPrintSpool)

    // Where the pages are drawn, until Submit.
    QPagedPaintDevice &Device() const;
    QString FileName() const { return m_fileName; }
    // drawn of total pages of the job are in the file: what they took foretells the rest.
    void NotePagesDrawn(int drawn, int total);
    // Whether the job no longer fits: the disk is down to the reserve, or the pages still to
    // be drawn would take it there at the rate of those drawn. Looks at the disk at most every
    // 50 ms; once true, stays true.
    bool OutOfRoom();
    // Throws EPrintSpoolFull, in words with the figures, when OutOfRoom said so.
    void RequireRoom() const;
    // Ends the file and hands it to the printer (IPrintSystem::Submit), once.
    void Submit(const TPrintCancelled &cancelled = {}, int copies = 1);
    // Ends the file and puts it in pdfFile's place, readable by its user alone, once. Throws
    // EFileError when it cannot be written there.
    void KeepAs(const QString &pdfFile);

private:
    QPageLayout finish(const char *what);

    std::shared_ptr<IPrintSystem> m_system;
    TFreeSpaceQuery m_freeSpace;
    QString m_folder;
    QString m_fileName;
    QString m_printer;
    QString m_title;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    mutable QMutex m_roomLock; // guards what follows
    int m_drawn = 0;
    int m_total = 0;
    QElapsedTimer m_sinceLook; // invalid before the first look
    QString m_shortage;        // why the job does not fit; empty while it does
};

} // namespace tarn
