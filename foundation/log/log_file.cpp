/*
 * Keeps a time-stamped text log in one open file and cuts it when it outgrows its limit. Each line
 * goes from WriteLine, which opens the log when needed, to AppendLine, which converts and writes
 * it, flushes it when buffering is off and then checks the size. Truncate either saves the whole
 * log under a dated name or keeps its tail through a temporary file. m_active and m_file change
 * together under the optional lock, which must be recursive because these operations call one
 * another. WriteWrapped and LogStrings sit on top and use only the public WriteLine.
 */
#include "log_file.h"

#include "foundation/core/program_dir.h"
#include "foundation/system/file_utils.h"
#include "foundation/zip/zip_archive.h"
#include "platform/core/exceptions.h"

#include <platform/codec/text_codec.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>
#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr qsizetype kLogWrapWidth = 110;
static constexpr qint64 kLogCopyChunk = 64 * 1024;

// The line as it goes to the file, before the code-page conversion.
static QString LogLineText(const QString &text)
{
    // 19 blanks are as wide as the stamp "dd.MM.yyyy hh:mm:ss", so the text of a continuation line
    // stays in the same column after the tab.
    if (text.startsWith(u"^-^"))
        return QString(19, u' ') + u'\t' + QStringView(text).mid(3) + u"\r\n";
    return QDateTime::currentDateTime().toString(u"dd.MM.yyyy hh:mm:ss"_s) + u'\t' + text
           + u"\r\n";
}

// folder/stem + ext, or folder/stem_N + ext with the smallest N from 1 whose file does not
// exist: two cuts within one second must not overwrite the first one's copy.
static QString UniqueLogSibling(const QString &folder, const QString &stem, const QString &ext)
{
    QString candidate = folder + u'/' + stem + ext;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = folder + u'/' + stem + u'_' + QString::number(n) + ext;
    return candidate;
}

static void WriteLogFileBytes(QFile &file, const QByteArray &bytes)
{
    // A short write counts as a failure just as -1 does, since part of a line would otherwise pass
    // as written.
    if (file.write(bytes) != bytes.size())
        throw EFileError(u"Не удалось записать в файл \"%1\": %2"_s.arg(file.fileName(),
                                                                         file.errorString()));
}

[[noreturn]] static void ThrowLogReadError(const QFile &file)
{
    throw EFileError(
        u"Не удалось прочитать файл \"%1\": %2"_s.arg(file.fileName(), file.errorString()));
}

static void CopyLogFileBytes(QFile &from, QFile &to, qint64 count)
{
    while (count > 0) {
        const QByteArray chunk = from.read(std::min(count, kLogCopyChunk));
        // An empty read means an error or a file shorter than count. Without the throw the loop
        // would never end, as count would stop falling.
        if (chunk.isEmpty())
            ThrowLogReadError(from);
        WriteLogFileBytes(to, chunk);
        count -= chunk.size();
    }
}

static QString LogExceptionTypeName(const std::exception &e)
{
    const char *mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. When demangling
    // fails the raw type name is used.
    const std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
}

TLogFile::TLogFile() = default;

TLogFile::TLogFile(Serialised)
    : m_lock(std::make_unique<std::recursive_mutex>())
{
}

TLogFile::~TLogFile()
{
    try {
        Close();
    } catch (...) {
        // Nowhere to report it: this object is the log.
    }
}

std::unique_lock<std::recursive_mutex> TLogFile::Lock() const
{
    // A plain log gets a unique_lock that owns no mutex, so callers can write the same guard line
    // for both kinds of log.
    return m_lock ? std::unique_lock(*m_lock) : std::unique_lock<std::recursive_mutex>();
}

QString TLogFile::FileName() const
{
    const auto guard = Lock();
    return m_fileName;
}

void TLogFile::SetFileName(const QString &value)
{
    const auto guard = Lock();
    QString name = value;
    // Only the part after the last "/" is examined: "logs.d/app" becomes "logs.d/app.log". Without
    // a slash lastIndexOf gives -1, and the search covers the whole name.
    if (!name.isEmpty() && !name.mid(name.lastIndexOf(u'/') + 1).contains(u'.'))
        name += u".log"_s;
    const bool wasActive = m_active;
    // Must come before the name changes: the closing block can itself trigger a cut, and Truncate
    // derives the copy's name and source from m_fileName.
    Close();
    m_fileName = name;
    if (wasActive)
        Open();
}

bool TLogFile::Active() const
{
    const auto guard = Lock();
    return m_active;
}

void TLogFile::SetActive(bool value)
{
    if (value)
        Open();
    else
        Close();
}

int TLogFile::MaxLogSize() const
{
    const auto guard = Lock();
    return m_maxLogSize;
}

void TLogFile::SetMaxLogSize(int value)
{
    const auto guard = Lock();
    // Going from no limit (0) to a limit cuts nothing here; the next line written does the check.
    // The new limit is stored only after the cut, so a failed cut leaves the old one in force.
    if (m_active && value != 0 && value < m_maxLogSize)
        Truncate(value, m_percentsPreserved);
    m_maxLogSize = value;
}

int TLogFile::PercentsPreservedWhenTruncate() const
{
    const auto guard = Lock();
    return m_percentsPreserved;
}

void TLogFile::SetPercentsPreservedWhenTruncate(int value)
{
    if (value < 0 || value > 100)
        throw EArgumentError(u"Value of PercentsPreservedWhenTruncate must be between 0 and 100"_s);
    const auto guard = Lock();
    m_percentsPreserved = value;
}

bool TLogFile::BufferedLog() const
{
    const auto guard = Lock();
    return m_bufferedLog;
}

void TLogFile::SetBufferedLog(bool value)
{
    const auto guard = Lock();
    m_bufferedLog = value;
    if (!value)
        Flush();
}

bool TLogFile::CompressOnTruncate() const
{
    const auto guard = Lock();
    return m_compressOnTruncate;
}

void TLogFile::SetCompressOnTruncate(bool value)
{
    const auto guard = Lock();
    m_compressOnTruncate = value;
}

void TLogFile::Open()
{
    const auto guard = Lock();
    if (m_active)
        return;
    if (m_fileName.isEmpty())
        throw EFileError(u"Не указано имя лог-файла"_s);
    // A bare file name has no folder to create and is opened in the current directory.
    if (m_fileName.contains(u'/')) {
        const QString folder = QFileInfo(m_fileName).absolutePath();
        if (!QDir().mkpath(folder))
            throw EFileError(u"Не удалось создать папку лог-файла \"%1\""_s.arg(folder));
    }
    // Reading is needed because KeepTail reads the tail back through this same file object. Append
    // sends every write to the end, wherever such a read left the position.
    if (!m_file) {
        // Unbuffered: every line reaches the file in one write, so readers (and the zipping of
        // the settings dialog) always see whole lines while the log stays open.
        auto file = std::make_unique<QFile>(m_fileName);
        // The log may hold what the clerk works on: readable by its owner alone.
        if (!OpenOwnerOnly(*file, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
            throw EFileError(u"Не удалось открыть лог-файл \"%1\": %2"_s.arg(m_fileName,
                                                                            file->errorString()));
        // Handed over only once it is open, so after a failed open the log stays inactive and the
        // next line tries again.
        m_file = std::move(file);
    }
    // Set before the opening block is written: these lines may exceed the limit, and Truncate
    // calls Open, which has to return at once instead of starting a second block.
    m_active = true;
    AppendLine(QString());
    AppendLine(ProgramFilePath());
    AppendLine(u"Начато ведение лог-журнала"_s);
    AppendLine(QString());
}

void TLogFile::Close()
{
    const auto guard = Lock();
    if (!m_active)
        return;
    // The file is closed even when writing the closing block throws. m_active stays true until
    // then, so a cut during the block does not open the log anew.
    const auto closeAnyway = qScopeGuard([this] { CloseFile(); });
    AppendLine(QString());
    AppendLine(u"Закончено ведение лог-журнала"_s);
    AppendLine(ProgramFilePath());
    AppendLine(QString());
}

void TLogFile::CloseFile()
{
    m_file.reset();
    m_active = false;
}

void TLogFile::WriteLine(const QString &text)
{
    const auto guard = Lock();
    // The lock is held from here through AppendLine, so on a serialised log no other thread can
    // close the file in between.
    Open();
    AppendLine(text);
}

// Needs m_file open and the lock already held; it takes neither step itself. Open and Close call
// it directly, so their blocks bypass an overridden WriteLine.
void TLogFile::AppendLine(const QString &text)
{
    WriteLogFileBytes(*m_file, ToWin1251(LogLineText(text)));
    if (!m_bufferedLog)
        Flush();
    // Whole kilobytes are compared, so a limit of 100 cuts first at 101 * 1024 = 103424 bytes. The
    // line just written is already in the file and is cut or saved along with the rest.
    if (m_maxLogSize != 0 && m_file->size() / 1024 > m_maxLogSize)
        Truncate(m_maxLogSize, m_percentsPreserved);
}

void TLogFile::Flush()
{
    const auto guard = Lock();
    if (!m_file)
        return;
    // The file is unbuffered, so the bytes are already with the system; fsync makes it put them on
    // the disk.
    if (::fsync(m_file->handle()) != 0)
        throw EFileError(u"Не удалось сбросить на диск лог-файл \"%1\""_s.arg(m_fileName));
}

void TLogFile::LogException(const QString &caption, const Exception &e)
{
    WriteLine(caption + u' ' + e.ClassName() + u": " + e.Message());
}

void TLogFile::LogException(const QString &caption, const std::exception &e)
{
    // Overloads are chosen by static type, so an Exception caught as std::exception arrives here.
    // Passing *own selects the other overload, and the call does not recurse.
    if (const auto *own = dynamic_cast<const Exception *>(&e)) {
        LogException(caption, *own);
        return;
    }
    WriteLine(caption + u' ' + LogExceptionTypeName(e) + u": " + QString::fromUtf8(e.what()));
}

void TLogFile::Truncate(int limit, int percent)
{
    const auto guard = Lock();
    // An inactive log is opened and stays open afterwards.
    Open();
    const QString stamp = QDateTime::currentDateTime().toString(u"_dd-MM-yyyy_hh-mm-ss"_s);
    const QFileInfo info(m_fileName);
    const QString name = info.fileName();
    // The last dot divides the name: "app.old.log" gives the base "app.old" and the extension
    // ".log".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    // Compression takes precedence, and percent is then ignored.
    if (m_compressOnTruncate) {
        CompressTo(UniqueLogSibling(info.absolutePath(), base + stamp, u".zip"_s));
        Empty();
    } else if (percent == 100) {
        CopyTo(UniqueLogSibling(info.absolutePath(), base + stamp, ext));
        Empty();
    } else {
        // Integer arithmetic in this order: 33 percent of 100 kB keeps 337 * 100 bytes.
        const qint64 keep = (qint64(percent) * 1024 / 100) * limit;
        // With percent 0, the default, the file is emptied and gets no "Truncated..." line.
        if (keep > 0)
            KeepTail(keep);
        else
            Empty();
    }
}

void TLogFile::CompressTo(const QString &zipPath)
{
    const QString logPath = QFileInfo(m_fileName).absoluteFilePath();
    if (ZipFile(logPath, zipPath, false, {}) != 0)
        throw EZipError(u"Не удалось упаковать лог-файл \"%1\" в \"%2\""_s.arg(logPath, zipPath));
}

void TLogFile::CopyTo(const QString &copyPath)
{
    QFile source(m_fileName);
    // QFile::copy refuses a target that exists, so a name taken in the meantime ends in an
    // exception before the log is emptied.
    if (!source.copy(copyPath))
        throw EFileError(u"Не удалось скопировать лог-файл \"%1\" в \"%2\": %3"_s.arg(
            m_fileName, copyPath, source.errorString()));
}

void TLogFile::Empty()
{
    if (!m_file->resize(0))
        throw EFileError(u"Не удалось очистить лог-файл \"%1\": %2"_s.arg(m_fileName,
                                                                           m_file->errorString()));
}

// The tail goes through a temporary file of its own unique name, removed on every way out.
// The kept tail begins wherever the cut falls, possibly inside a line.
void TLogFile::KeepTail(qint64 keep)
{
    QTemporaryFile temp;
    if (!temp.open())
        throw EFileError(u"Не удалось создать временный файл для усечения лог-файла \"%1\": %2"_s
                             .arg(m_fileName, temp.errorString()));
    WriteLogFileBytes(temp, "Truncated...\r\n");
    const qint64 size = m_file->size();
    // A log shorter than the tail to keep is kept whole; otherwise the seek below would go to a
    // negative position.
    const qint64 count = std::min(keep, size);
    if (!m_file->seek(size - count))
        ThrowLogReadError(*m_file);
    CopyLogFileBytes(*m_file, temp, count);
    if (!temp.seek(0))
        ThrowLogReadError(temp);
    // The tail is complete in the temporary file by now, so a failure up to this point leaves the
    // log's contents as they were.
    Empty();
    // temp.size() includes the "Truncated..." line, which thus becomes the first line of the
    // shortened log.
    CopyLogFileBytes(temp, *m_file, temp.size());
}

void WriteWrapped(TLogFile &log, const QString &text, bool wrap)
{
    if (!wrap || text.isEmpty()) {
        log.WriteLine(text);
        return;
    }
    QStringView rest(text);
    bool first = true;
    while (!rest.isEmpty()) {
        qsizetype length = std::min(rest.size(), kLogWrapWidth);
        // A rest shorter than 110 goes out whole. For 150 characters whose last break among the
        // first 110 is a blank at index 99, the pieces are 100 and 50 long.
        if (rest.size() >= kLogWrapWidth) {
            // The blank or comma stays at the end of its piece; position 0 is never a break.
            for (qsizetype i = kLogWrapWidth - 1; i >= 1; --i) {
                if (rest[i] == u' ' || rest[i] == u',') {
                    length = i + 1;
                    break;
                }
            }
        }
        const QStringView piece = rest.left(length);
        // Appended rather than concatenated: GCC's -O2 array-bounds check misreads the
        // string builder's copy into a string that may be the shared empty one.
        QString line = first ? QString() : u"^-^    "_s;
        line.append(piece);
        log.WriteLine(line);
        // length is at least 1 here, so the rest shrinks with each turn and the loop ends.
        rest = rest.mid(length);
        first = false;
    }
}

void LogStrings(TLogFile &log, const QStringList &lines, bool wrap)
{
    // The "^-^" put before later lines counts towards the 110 characters of their first piece. An
    // empty later line still produces a line, and an empty list writes nothing.
    for (qsizetype i = 0; i < lines.size(); ++i)
        WriteWrapped(log, i == 0 ? lines[i] : QString(u"^-^" + lines[i]), wrap);
}

} // namespace tarn
