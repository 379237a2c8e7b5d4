#pragma once

#include <QString>
#include <QStringList>

#include <concepts>
#include <exception>
#include <memory>
#include <mutex>

class QFile;

namespace tarn {

class Exception;

// One argument of a log format as text: strings and characters as they are, numbers in the C
// locale. bool and 8-bit characters have no form here: the caller says what they mean.
inline QString LogArgText(const QString &value) { return value; }
inline QString LogArgText(QStringView value) { return value.toString(); }
inline QString LogArgText(QChar value) { return QString(value); }
inline QString LogArgText(char16_t value) { return QString(QChar(value)); }
template<class T>
    requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>
             && !std::same_as<T, char8_t> && !std::same_as<T, char16_t>
             && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
            || std::floating_point<T>
QString LogArgText(T value)
{
    return QString::number(value);
}

// fmt with its %1..%99 replaced by the arguments in one pass, so that an argument containing
// "%2" is written as it is and never substituted again.
template<class... A>
QString LogFormat(const QString &fmt, const A &...args)
{
    if constexpr (sizeof...(A) == 0)
        return fmt;
    else
        return fmt.arg(LogArgText(args)...);
}

// A log file of time-stamped lines: "dd.MM.yyyy hh:mm:ss", TAB, text, CR LF, in Windows-1251.
// A text beginning with "^-^" is a continuation line (19 blanks instead of the time stamp).
// The file is opened by the first line (or Open) with an opening block, appended to and kept
// open until Close, a change of name or destruction, which write the closing block. Others may
// read, copy or zip the file while it is open. With MaxLogSize set, a line that takes the file
// past the limit cuts it (see Truncate).
//
// Owner: whoever creates it. Thread: a plain log belongs to one thread at a time; a serialised
// one (see the protected constructor) may be used from any thread. File failures throw
// EFileError naming the file.
class TLogFile
{
public:
    TLogFile();
    // Closes an active log with its closing block; a failure there is swallowed.
    virtual ~TLogFile();
    Q_DISABLE_COPY_MOVE(TLogFile)

    QString FileName() const;
    // A non-empty name whose last part has no extension gets ".log". An active log is closed
    // and opened again on the new file.
    void SetFileName(const QString &value);

    bool Active() const;
    void SetActive(bool value);

    // Size limit in kilobytes (1024 bytes); 0 means none.
    int MaxLogSize() const;
    // Lowering a non-zero limit of an open log cuts the log at once.
    void SetMaxLogSize(int value);

    int PercentsPreservedWhenTruncate() const;
    // Throws EArgumentError outside 0..100.
    void SetPercentsPreservedWhenTruncate(int value);

    // false: every line is flushed to disk. Switching it off flushes at once.
    bool BufferedLog() const;
    void SetBufferedLog(bool value);

    // true: a cut zips the whole log beside it instead of keeping a tail.
    bool CompressOnTruncate() const;
    void SetCompressOnTruncate(bool value);

    // Creates the folder and the file when missing and writes the opening block. Throws
    // EFileError "Не указано имя лог-файла" without a file name.
    void Open();
    // Writes the closing block and closes the file; nothing when inactive.
    void Close();

    // Opens the log when needed and appends one line.
    virtual void WriteLine(const QString &text);

    // One line of fmt with %1-style arguments (strings, numbers), see LogFormat.
    template<class... A>
    void WriteFmt(const QString &fmt, const A &...args)
    {
        WriteLine(LogFormat(fmt, args...));
    }

    // Flushes the file to disk; nothing when inactive.
    void Flush();

    // One line: caption, the exception's class name, ": ", its message.
    void LogException(const QString &caption, const Exception &e);
    // As above; the class name of a standard exception is its demangled C++ type name and
    // what() is read as UTF-8. A tarn::Exception passed this way is written as one.
    void LogException(const QString &caption, const std::exception &e);

    // Cuts the log (opening it when inactive): CompressOnTruncate zips the whole log into
    // "<base>_dd-MM-yyyy_hh-mm-ss.zip" beside it; percent 100 copies it to
    // "<base>_dd-MM-yyyy_hh-mm-ss<ext>" beside it; otherwise the log keeps "Truncated..." and
    // its last (percent * 1024 / 100) * limit bytes. An existing dated name is never
    // overwritten. The log is emptied only after the copy succeeded.
    void Truncate(int limit, int percent);

protected:
    // A serialised log: every operation takes one recursive lock, so all writers of a shared
    // log, direct users of WriteLine and WriteFmt included, are mutually excluded.
    struct Serialised
    {
    };
    explicit TLogFile(Serialised);

    // The serialised log's lock (nothing for a plain log): a descendant holds it over several
    // operations that no other writer may come between.
    std::unique_lock<std::recursive_mutex> Lock() const;

private:
    void AppendLine(const QString &text);
    void CloseFile();
    void Empty();
    void CompressTo(const QString &zipPath);
    void CopyTo(const QString &copyPath);
    void KeepTail(qint64 keep);

    std::unique_ptr<std::recursive_mutex> m_lock; // only for a serialised log
    std::unique_ptr<QFile> m_file;
    QString m_fileName;
    bool m_active = false;
    int m_maxLogSize = 0;
    int m_percentsPreserved = 0;
    bool m_bufferedLog = true;
    bool m_compressOnTruncate = false;
};

// Text as pieces of at most 110 characters: a piece ends after the last blank or comma among
// its first 110 characters, or after 110 when there is none; later pieces are written as
// continuation lines "^-^    " + piece. Without wrap or for an empty text: one line.
void WriteWrapped(TLogFile &log, const QString &text, bool wrap);
// The first line through WriteWrapped, every further one as "^-^" + line.
void LogStrings(TLogFile &log, const QStringList &lines, bool wrap);

} // namespace tarn
