#pragma once

#include "foundation/log/log_file.h"

#include <QDateTime>
#include <QString>

#include <atomic>

namespace tarn {

// The program log: one serialised TLogFile written by every thread of the program (GUI,
// online exchange, unread counter, ...). Every operation, the inherited WriteLine and WriteFmt
// included, holds the log's lock, so direct writers such as the SQL trace are safe too.
// Owner: GetTarnLogFile / FreeTarnLogFile.
class TTarnLogFile final : public TLogFile
{
public:
    TTarnLogFile();

    // 0 nothing is written, 1 the log, 2 the extended log (the SQL trace adds result rows).
    int LogLevel() const { return m_logLevel.load(); }
    void SetLogLevel(int value) { m_logLevel.store(value); }

    // Only when LogLevel > 0 and the log has a file name: the text as one line with one time stamp;
    // its inner line breaks (CR LF, LF CR, CR) become single LF characters.
    void Write(const QString &text);

    // TLogFile::WriteLine, except that a log file that cannot be opened or written (a
    // read-only program folder, a full disk) throws nothing: the line is dropped and the
    // failure reported once on the standard error stream. Every line tries again: the first
    // one written after failures is preceded by a line that counts the lines lost since.
    void WriteLine(const QString &text) override;
    // Whether the last line could not be written.
    bool Unwritable() const { return m_unwritable.load(); }
    // Starts the log file anew: closes the log, deletes its file and opens it again, no other
    // writer coming between. A log that cannot be opened again stays unwritable, as a failed
    // line leaves it. False when the file could not be deleted (the log goes on in it).
    bool Clear();

    // Only when LogLevel > 0: LogFormat(fmt, args...) through Write.
    template <class... A> void WriteFmt(const QString &fmt, const A &...args)
    {
        if (LogLevel() > 0)
            Write(LogFormat(fmt, args...));
    }

private:
    // A line that could not be written: said once on the standard error stream and counted.
    void lineLost(const QString &why);
    // The log cannot be written: said once on the standard error stream until a line goes
    // through again.
    void stopped(const QString &why);

    std::atomic<int> m_logLevel = 0;
    std::atomic<bool> m_unwritable = false;
    // Under the log's lock: the lines lost since the last written one, and when the first was.
    qint64 m_lostLines = 0;
    QDateTime m_lostSince;
};

// The program log, created on first use with LogLevel 1 and no file name. Thread-safe.
TTarnLogFile &GetTarnLogFile();
// Closes the program log (closing block) and frees it; the next GetTarnLogFile creates a new
// one. For the shutdown clean-up and tests: no other thread may be using the log meanwhile.
void FreeTarnLogFile();

// GetTarnLogFile().Write(text)
void WriteLog(const QString &text);
// GetTarnLogFile().WriteFmt(fmt, args...)
template <class... A> void WriteLogFmt(const QString &fmt, const A &...args)
{
    GetTarnLogFile().WriteFmt(fmt, args...);
}

// The program log's file: the program file with the extension ".log".
QString GetLogFileName();

// The calling thread's default log, created (without a file name) when missing. Used by its
// own thread only; it lives until FreeThreadLog or the thread's end.
TLogFile &GetThreadLog();
void FreeThreadLog();
// Writes text to the calling thread's default log when Level is at most 10; Level 0 also
// flushes it to disk. Nothing when the thread has no default log or it has no file name.
void WriteThreadLog(int level, const QString &text);

} // namespace tarn
