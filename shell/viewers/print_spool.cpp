#include "print_spool.h"

#include <foundation/core/program_temp_dir.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPdfWriter>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

#include <cups/cups.h>
#include <sys/statvfs.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The spool's resolution: what the pages are drawn at is bounded by the page drawing itself.
static constexpr int kPrintSpoolDpi = 300;
// How much of the spool goes to the printing system between two looks at the cancel.
static constexpr qint64 kPrintSpoolChunkBytes = 256 * 1024;
// How often the drawing looks at the disk: it asks between bands, many times a page.
static constexpr qint64 kPrintSpoolLookMs = 50;
static constexpr qint64 kPrintSpoolMegabyte = 1024 * 1024;

namespace {

// CUPS, as Qt's own print engine speaks to it: the sheet's size as "media", "landscape" for a
// landscape sheet, the printer without its instance. Each job has a connection of its own, so a
// cancel can drop a half-sent document and withdraw the job on the default one.
class TCupsPrintSystem final : public IPrintSystem
{
public:
    void RequirePrinter(const QString &printer) const override
    {
        const QStringList parts = printer.split(u'/');
        const QByteArray name = parts.value(0).toLocal8Bit();
        const QByteArray instance = parts.value(1).toLocal8Bit();
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                             instance.isEmpty() ? nullptr : instance.constData());
        if (!dest)
            throw ERefusal(u"Принтер «%1» не найден в системе."_s.arg(printer));
        cupsFreeDests(1, dest);
    }

    void Submit(const TPrintJob &job, const TPrintCancelled &cancelled) const override
    {
        const QByteArray name = job.printer.section(u'/', 0, 0).toLocal8Bit();
        const QByteArray title = job.title.toUtf8();
        const QByteArray media = job.layout.pageSize().key().toLocal8Bit();
        int count = 0;
        cups_option_t *options = nullptr;
        const auto freeOptions = qScopeGuard([&] { cupsFreeOptions(count, options); });
        count = cupsAddOption("media", media.constData(), count, &options);
        if (job.layout.orientation() == QPageLayout::Landscape)
            count = cupsAddOption("landscape", "", count, &options);
        if (job.copies > 1)
            count = cupsAddOption("copies", QByteArray::number(job.copies).constData(), count,
                                  &options);

        QFile spool(job.spoolFile);
        if (!spool.open(QIODevice::ReadOnly))
            throw EFileError(u"Не удалось прочитать файл задания печати %1\r%2"_s.arg(
                job.spoolFile, spool.errorString()));
        http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, 30000, nullptr);
        if (!http)
            throw Exception(u"Служба печати недоступна: %1"_s.arg(
                QString::fromLocal8Bit(cupsLastErrorString())));
        const auto close = qScopeGuard([&http] {
            if (http)
                httpClose(http);
        });
        const int id = cupsCreateJob(http, name.constData(), title.constData(), count, options);
        if (id == 0)
            throw cupsFailure(job);
        // From here on a failure or a cancel withdraws the job: nothing of it is printed.
        auto withdraw = qScopeGuard([&] {
            httpClose(http);
            http = nullptr;
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 1);
        });
        if (cupsStartDocument(http, name.constData(), id, "job.pdf", CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE)
            throw cupsFailure(job);
        QByteArray chunk;
        while (!(chunk = spool.read(kPrintSpoolChunkBytes)).isEmpty()) {
            if (cancelled && cancelled())
                throw EAbort();
            if (cupsWriteRequestData(http, chunk.constData(), size_t(chunk.size())) !=
                HTTP_STATUS_CONTINUE)
                throw cupsFailure(job);
        }
        if (cupsFinishDocument(http, name.constData()) != IPP_STATUS_OK)
            throw cupsFailure(job);
        withdraw.dismiss();
    }

private:
    static Exception cupsFailure(const TPrintJob &job)
    {
        return Exception(u"Служба печати не приняла документ «%1» для принтера «%2»: %3"_s.arg(
            job.title, job.printer, QString::fromLocal8Bit(cupsLastErrorString())));
    }
};

} // namespace

// The installed printing system; empty: CUPS. Any thread asks for it.
struct TPrintSystemSlot
{
    QMutex lock;
    std::shared_ptr<IPrintSystem> system;
};

static TPrintSystemSlot &printSystemSlot()
{
    static TPrintSystemSlot slot;
    return slot;
}

std::shared_ptr<IPrintSystem> SetPrintSystem(std::shared_ptr<IPrintSystem> system)
{
    TPrintSystemSlot &slot = printSystemSlot();
    const QMutexLocker lock(&slot.lock);
    return std::exchange(slot.system, std::move(system));
}

std::shared_ptr<IPrintSystem> PrintSystem()
{
    TPrintSystemSlot &slot = printSystemSlot();
    const QMutexLocker lock(&slot.lock);
    if (!slot.system)
        return std::make_shared<TCupsPrintSystem>();
    return slot.system;
}

// The bytes an unprivileged user may still write on the folder's file system. A file system
// that does not tell stops no print.
static qint64 printSpoolDiskFree(const QString &folder)
{
    struct statvfs disk
    {
    };
    if (statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return std::numeric_limits<qint64>::max();
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

static TFreeSpaceQuery &printSpoolFreeSpaceQuery()
{
    static TFreeSpaceQuery query;
    return query;
}

TFreeSpaceQuery SetPrintSpoolFreeSpace(TFreeSpaceQuery query)
{
    return std::exchange(printSpoolFreeSpaceQuery(), std::move(query));
}

QString EPrintSpoolFull::ClassName() const
{
    return u"EPrintSpoolFull"_s;
}

static qint64 printSpoolMegabytes(qint64 bytes)
{
    return (bytes + kPrintSpoolMegabyte - 1) / kPrintSpoolMegabyte;
}

// The words of a job that does not fit: needed (0: not foreseen) against what is free.
static QString printSpoolShortage(const QString &title, const QString &folder, int total,
                                  qint64 needed, qint64 free)
{
    const QString what = needed > 0
                             ? u"для его %1 стр. нужно около %2 МБ, а свободно %3 МБ"_s.arg(total)
                                   .arg(printSpoolMegabytes(needed))
                                   .arg(free / kPrintSpoolMegabyte)
                             : u"на диске свободно %1 МБ"_s.arg(free / kPrintSpoolMegabyte);
    return u"Документ «%1» не напечатан: задание печати не поместится на диске с папкой %2 "
           u"(%3; не меньше %4 МБ программа оставляет свободными). Напечатайте часть страниц или "
           u"освободите место на диске."_s.arg(title, folder, what)
               .arg(kPrintSpoolReserveBytes / kPrintSpoolMegabyte);
}

TPrintSpool::TPrintSpool(const QString &printer, const QString &title)
    : m_system(PrintSystem())
    , m_freeSpace(printSpoolFreeSpaceQuery())
    , m_printer(printer)
    , m_title(title)
{
    if (!printer.isEmpty())
        m_system->RequirePrinter(printer);
    if (!m_freeSpace)
        m_freeSpace = &printSpoolDiskFree;
    // Named after the process, as the session's folders are: the next start knows it for a
    // killed session's even where it lies in the folder of setting TempDir itself.
    m_folder = CreatePrivateTempDir(u"spool"_s);
    m_fileName = m_folder + u"/job.pdf"_s;
    if (OutOfRoom()) {
        const QString shortage = m_shortage;
        QDir(m_folder).removeRecursively();
        throw EPrintSpoolFull(shortage);
    }
    // Made its user's alone before a page is in it: the pages are a received document's.
    m_file = std::make_unique<QFile>(m_fileName);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFile::ReadOwner | QFile::WriteOwner)) {
        QDir(m_folder).removeRecursively();
        throw EFileError(u"Не удалось создать файл задания печати %1\r%2"_s.arg(
            m_fileName, m_file->errorString()));
    }
    m_writer = std::make_unique<QPdfWriter>(m_file.get());
    m_writer->setResolution(kPrintSpoolDpi);
    m_writer->setTitle(title);
}

TPrintSpool::~TPrintSpool()
{
    // The writer and the file hold it open.
    m_writer.reset();
    m_file.reset();
    QDir(m_folder).removeRecursively();
}

QPagedPaintDevice &TPrintSpool::Device() const
{
    Q_ASSERT(m_writer);
    return *m_writer;
}

QPageLayout TPrintSpool::finish(const char *what)
{
    if (!m_writer)
        throw EArgumentError(
            u"Задание печати «%1» уже %2."_s.arg(m_title, QLatin1StringView(what)));
    const QPageLayout layout = m_writer->pageLayout();
    m_writer.reset();
    m_file->close();
    return layout;
}

void TPrintSpool::NotePagesDrawn(int drawn, int total)
{
    const QMutexLocker lock(&m_roomLock);
    m_drawn = drawn;
    m_total = total;
}

bool TPrintSpool::OutOfRoom()
{
    const QMutexLocker lock(&m_roomLock);
    if (!m_shortage.isEmpty())
        return true;
    if (m_sinceLook.isValid() && m_sinceLook.elapsed() < kPrintSpoolLookMs)
        return false;
    m_sinceLook.start();
    const qint64 free = m_freeSpace(m_folder);
    const qint64 room = free - kPrintSpoolReserveBytes;
    if (room <= 0) {
        m_shortage = printSpoolShortage(m_title, m_folder, m_total, 0, free);
        return true;
    }
    // The pages drawn so far are the measure of the rest: a received file's page tree may
    // claim a million pages in a few kilobytes.
    if (m_drawn > 0 && m_total > m_drawn) {
        const qint64 used = QFileInfo(m_fileName).size();
        const double perPage = double(used) / m_drawn;
        const double rest = perPage * (m_total - m_drawn);
        if (rest > double(room)) {
            m_shortage = printSpoolShortage(m_title, m_folder, m_total,
                                            qint64(std::min(rest + used, 1e18)), free + used);
            return true;
        }
    }
    return false;
}

void TPrintSpool::RequireRoom() const
{
    const QMutexLocker lock(&m_roomLock);
    if (!m_shortage.isEmpty())
        throw EPrintSpoolFull(m_shortage);
}

void TPrintSpool::Submit(const TPrintCancelled &cancelled, int copies)
{
    const QPageLayout layout = finish("передано принтеру");
    m_system->Submit({m_fileName, m_printer, m_title, layout, std::max(1, copies)}, cancelled);
}

void TPrintSpool::KeepAs(const QString &pdfFile)
{
    finish("сохранено");
    QFile::remove(pdfFile);
    // Renamed where the file system allows, else copied; either way its user's alone.
    if (!QFile::rename(m_fileName, pdfFile) && !QFile::copy(m_fileName, pdfFile))
        throw EFileError(u"Не удалось записать файл %1"_s.arg(pdfFile));
    QFile::setPermissions(pdfFile, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace tarn
