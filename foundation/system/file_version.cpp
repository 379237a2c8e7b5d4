/*
 * Finds the version marker in a binary by scanning the file's bytes, then compares it or turns it
 * into a line of text. GetFileVersion searches for the prefix and hands what follows each hit to
 * ParseVersionMarker; a rejected hit only moves the search on. The comparisons and
 * ProgramVersionText start from that result, in which nullopt stands for an unreadable file as
 * well as for one without a marker.
 */
#include "file_version.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace tarn {

// Reads "N.N.N.N" and the terminating NUL at the start of text; nullopt when anything else is
// there (this reader's own copy of the prefix, for one, is followed by a NUL at once).
static std::optional<TFileVersion> ParseVersionMarker(QByteArrayView text)
{
    quint16 parts[4] = {};
    qsizetype pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        quint32 value = 0;
        const qsizetype start = pos;
        // At most six digits are taken, so value stays within 999999 and cannot overflow before
        // the range check refuses 65536 and above. A seventh digit is left in place and fails the
        // test for the point or the NUL.
        while (pos < text.size() && pos - start < 6 && text[pos] >= '0' && text[pos] <= '9')
            value = value * 10 + quint32(text[pos++] - '0');
        if (pos == start || value > 0xFFFF)
            return std::nullopt;
        parts[i] = quint16(value);
    }
    // Without the NUL, "1.2.3.4.5" would pass as 1.2.3.4.
    if (pos >= text.size() || text[pos] != '\0')
        return std::nullopt;
    return TFileVersion{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<TFileVersion> GetFileVersion(const QString &fileName)
{
    static constexpr char kPrefix[] = "TARN_FILE_VERSION=";
    static constexpr qsizetype kPrefixSize = sizeof(kPrefix) - 1;

    if (!QFileInfo(fileName).isFile())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= kPrefixSize)
        return std::nullopt;
    // Mapped rather than read: shared objects run to megabytes and only the pages searched
    // are touched. Unmapped when the file is closed.
    const uchar *data = file.map(0, file.size());
    if (data == nullptr)
        return std::nullopt;
    const auto *begin = reinterpret_cast<const char *>(data);
    const auto *end = begin + file.size();
    const std::boyer_moore_horspool_searcher searcher(kPrefix, kPrefix + kPrefixSize);
    // A match lies whole before end, so after is at most end and the view's size is never
    // negative.
    for (auto it = std::search(begin, end, searcher); it != end;
         it = std::search(it + 1, end, searcher)) {
        const char *after = it + kPrefixSize;
        if (auto version = ParseVersionMarker(QByteArrayView(after, end - after)))
            return version;
    }
    return std::nullopt;
}

bool CheckFileVersion(const QString &fileName, quint16 major, quint16 minor, quint16 release,
                      quint16 build)
{
    const std::optional<TFileVersion> version = GetFileVersion(fileName);
    return version && *version > TFileVersion{major, minor, release, build};
}

bool IsFileVersionAtLeast(const QString &fileName, quint16 major, quint16 minor, quint16 release,
                          quint16 build)
{
    const std::optional<TFileVersion> version = GetFileVersion(fileName);
    return version && *version >= TFileVersion{major, minor, release, build};
}

QString VersionText(const std::optional<TFileVersion> &version)
{
    using namespace Qt::Literals::StringLiterals;
    if (!version)
        return u"Версия программы"_s;
    const QString build = version->build ? u" (сборка %1)"_s.arg(version->build) : QString();
    const QString release = version->release ? u".%1"_s.arg(version->release) : QString();
    const QString minor =
        version->minor || !release.isEmpty() ? u".%1"_s.arg(version->minor) : QString();
    return u"Версия программы %1%2%3%4"_s.arg(QString::number(version->major), minor, release,
                                              build);
}

QString ProgramVersionText()
{
    // applicationFilePath needs the application object, so call this only after it is constructed.
    return VersionText(GetFileVersion(QCoreApplication::applicationFilePath()));
}

} // namespace tarn
