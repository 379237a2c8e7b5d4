#include "print_spool.h"

#include <foundation/core/program_temp_dir.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPdfWriter>
#include <QScopeGuard>

#include <cups/cups.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The spool's resolution: what the pages are drawn at is bounded by the page drawing itself.
static constexpr int kPrintSpoolDpi = 300;
// How much of the spool goes to the printing system between two looks at the cancel.
static constexpr qint64 kPrintSpoolChunkBytes = 256 * 1024;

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
        const QByteArray ranges = job.pageRanges.toLatin1();
        if (!ranges.isEmpty())
            count = cupsAddOption("page-ranges", ranges.constData(), count, &options);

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

TPrintSpool::TPrintSpool(const QString &printer, const QString &title)
    : m_system(PrintSystem())
    , m_printer(printer)
    , m_title(title)
{
    if (!printer.isEmpty())
        m_system->RequirePrinter(printer);
    // Named after the process, as the session's folders are: the next start knows it for a
    // killed session's even where it lies in the folder of setting TempDir itself.
    m_folder = CreatePrivateTempDir(u"spool"_s);
    m_fileName = m_folder + u"/job.pdf"_s;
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

void TPrintSpool::Submit(const TPrintCancelled &cancelled, int copies, const QString &pageRanges)
{
    const QPageLayout layout = finish("передано принтеру");
    m_system->Submit({m_fileName, m_printer, m_title, layout, std::max(1, copies), pageRanges},
                     cancelled);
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
