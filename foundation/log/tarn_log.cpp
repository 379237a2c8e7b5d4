#include "tarn_log.h"

#include "foundation/core/program_dir.h"

#include <platform/core/exceptions.h>

#include <QDebug>

#include <memory>
#include <mutex>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Threads' default logs above this level (the crypto wrappers' step lines) are not written.
static constexpr int kThreadLogMaxLevel = 10;

namespace {
struct TarnLogHolder
{
    std::mutex lock;
    std::unique_ptr<TTarnLogFile> log;
};
} // namespace

static TarnLogHolder &TarnLogInstance()
{
    static TarnLogHolder holder;
    return holder;
}

static std::unique_ptr<TLogFile> &ThreadLogSlot()
{
    thread_local std::unique_ptr<TLogFile> log;
    return log;
}

TTarnLogFile::TTarnLogFile()
    : TLogFile(Serialised{})
{}

void TTarnLogFile::Write(const QString &text)
{
    // Until the program entry names the log, messages have nowhere to go; raising here would
    // turn any early message into a start-up failure.
    if (LogLevel() <= 0 || FileName().isEmpty())
        return;
    QString entry = text;
    entry.replace(u"\r\n"_s, u"\n"_s);
    entry.replace(u"\n\r"_s, u"\n"_s);
    entry.replace(u'\r', u'\n');
    WriteLine(entry);
}

void TTarnLogFile::WriteLine(const QString &text)
{
    if (m_unwritable.load())
        return;
    try {
        TLogFile::WriteLine(text);
    } catch (const EFileError &e) {
        // Every message of the program passes through here, boxes included: a log that cannot
        // be written must neither end the program nor show a box of its own.
        if (!m_unwritable.exchange(true))
            qWarning().noquote() << u"Журнал программы не ведётся:"_s << e.Message();
    }
}

TTarnLogFile &GetTarnLogFile()
{
    TarnLogHolder &holder = TarnLogInstance();
    const std::lock_guard guard(holder.lock);
    if (!holder.log) {
        holder.log = std::make_unique<TTarnLogFile>();
        holder.log->SetLogLevel(1);
    }
    return *holder.log;
}

void FreeTarnLogFile()
{
    TarnLogHolder &holder = TarnLogInstance();
    std::unique_ptr<TTarnLogFile> log;
    {
        const std::lock_guard guard(holder.lock);
        log = std::move(holder.log);
    }
    // Closed outside the holder's lock: closing writes lines and may take a while.
}

void WriteLog(const QString &text)
{
    GetTarnLogFile().Write(text);
}

QString GetLogFileName()
{
    return ProgramFileWithExt(u".log"_s);
}

TLogFile &GetThreadLog()
{
    std::unique_ptr<TLogFile> &log = ThreadLogSlot();
    if (!log)
        log = std::make_unique<TLogFile>();
    return *log;
}

void FreeThreadLog()
{
    ThreadLogSlot().reset();
}

void WriteThreadLog(int level, const QString &text)
{
    const std::unique_ptr<TLogFile> &log = ThreadLogSlot();
    if (!log || log->FileName().isEmpty() || level > kThreadLogMaxLevel)
        return;
    log->WriteLine(text);
    if (level == 0)
        log->Flush();
}

} // namespace tarn
