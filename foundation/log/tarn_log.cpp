#include "tarn_log.h"

#include "foundation/core/program_dir.h"
#include "foundation/system/file_utils.h"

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

// Every message of the program passes through here, boxes included: a log that cannot be
// written must neither end the program nor show a box of its own. Nor may one failure (a full
// disk, a folder made read-only for a while) silence it for the rest of the run: each line
// tries, and the first that goes through says how many were lost before it.
void TTarnLogFile::WriteLine(const QString &text)
{
    const auto guard = Lock();
    try {
        if (m_lostLines > 0) {
            TLogFile::WriteLine(u"Журнал не записывался с %1: потеряно строк: %2"_s.arg(
                m_lostSince.toString(u"dd.MM.yyyy hh:mm:ss"_s), QString::number(m_lostLines)));
            m_lostLines = 0;
        }
        TLogFile::WriteLine(text);
    } catch (const EFileError &e) {
        lineLost(e.Message());
        return;
    }
    m_unwritable.store(false);
}

void TTarnLogFile::lineLost(const QString &why)
{
    if (m_lostLines++ == 0)
        m_lostSince = QDateTime::currentDateTime();
    stopped(why);
}

void TTarnLogFile::stopped(const QString &why)
{
    if (!m_unwritable.exchange(true))
        qWarning().noquote() << u"Журнал программы не ведётся:"_s << why;
}

bool TTarnLogFile::Clear()
{
    const auto guard = Lock();
    try {
        Close();
    } catch (const EFileError &) {
        // The closing block could not be written; the file is closed all the same.
    }
    const bool deleted = DeleteFileIfExists(FileName());
    // What was lost belongs to the file that is gone.
    m_lostLines = 0;
    try {
        Open();
        m_unwritable.store(false);
    } catch (const EFileError &e) {
        stopped(e.Message());
    }
    return deleted;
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
