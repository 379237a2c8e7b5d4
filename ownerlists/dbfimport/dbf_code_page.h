#pragma once

#include <QString>

#include <functional>

namespace tarn {

// Rewrites a dBASE table between the DOS (CP866) and the Windows (Windows-1251) code page: the
// header is copied as it is but for the language-driver byte, which becomes 0 (no code page
// named), and every byte after the header is converted; a character the other code page lacks
// becomes '?'. The output is written into a unique file beside the destination and renamed over
// it when complete, so a failure never leaves a half-written destination, and a conversion of a
// file onto itself works the same way.
class TDbfCodePageConverter final
{
public:
    // The code of the last run.
    enum TError : int {
        NoError = 0,
        SourceNotOpened = 1,
        OutputNotCreated = 2,
        HeaderNotRead = 3,
        OutputNotWritten = 4,
        OutputNotReplaced = 5,
        Unexpected = 6,
    };

    // True on success; otherwise LastError() tells why and no output is left behind.
    bool ConvertDbfCodePage(const QString &source, const QString &destination, bool oemToAnsi);
    int LastError() const { return m_lastError; }
    // Percent of the source converted, after each block and 100 at the end; none by default.
    std::function<void(int percent)> OnProgress;

private:
    int convert(const QString &source, const QString &destination, bool oemToAnsi);
    void progress(int percent) const;

    int m_lastError = NoError;
};

// ConvertDbfCodePage from CP866 to Windows-1251, and back.
bool DbfOemToAnsi(const QString &source, const QString &destination);
bool DbfAnsiToOem(const QString &source, const QString &destination);

} // namespace tarn
