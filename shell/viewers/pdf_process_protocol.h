#pragma once

#include <QtGlobal>

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace tarn::pdfproc {

// What the program and the PDF helper (tarn-pdf-pages) say to each other over two pipes, the
// helper's standard input and output. Both ends are the same build on the same machine: the
// records are written as the structs lie in memory. Every message is a THeader, then `length`
// bytes of payload. The helper reads hostile files: the program takes each of its answers only
// as an answer to the question it asked, of a kind and length that question allows, checked
// before anything is read into memory.
struct THeader
{
    quint32 kind = 0;
    quint32 length = 0;
};

enum TKind : quint32 {
    // The program's questions.
    kAskSize = 'S',   // qint32 page: kSize
    kAskText = 'T',   // qint32 page: kText
    kAskRender = 'R', // TRenderAsk: kPiece... kDone, or kCannotDraw
    // The helper's answers.
    kOpened = 'O',     // TOpened, once, after the start
    kUnreadable = 'U', // qint32, a TUnreadable: why it cannot be opened; the helper then ends
    kSize = 's',       // TSize
    kText = 't',       // the page's text, UTF-8, at most kMaxTextBytes
    kPiece = 'p',      // TPiece, then width * height * 4 bytes of ARGB32 pixels, row by row
    kDone = 'd',       // every piece of the part was sent
    kCannotDraw = 'n', // the PDF module cannot draw the page
    kNoMemory = 'm',   // an allocation failed while the question was answered; the helper ends
};

// Why the helper could not open a document.
enum TUnreadable : qint32 {
    kUnreadableFile = 0,     // no PDF the module reads
    kUnreadablePassword = 1, // protected by a password
};

struct TOpened
{
    qint32 pageCount = 0;
};

struct TSize
{
    double width = 0;
    double height = 0;
};

// Draw `part` of the page as it shows when the whole page is scaled pixels, with one reading
// of the page, and send it back in pieces of at most piece pixels, row by row from the part's
// top left corner.
struct TRenderAsk
{
    qint32 page = 0;
    qint32 scaledWidth = 0;
    qint32 scaledHeight = 0;
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 pieceWidth = 0;
    qint32 pieceHeight = 0;
};

struct TPiece
{
    qint32 x = 0; // in the whole page's pixels
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
};

// The most pixels one drawing may hold: an A4 sheet at 300 dpi (some 35 MB), the most a
// printed page is drawn as, and more than any screen shows at once.
inline constexpr qint64 kMaxRenderPixels = qint64(2480) * 3508;
// The most pixels of a piece: what the program holds of a drawing at a time (a tile of the
// view, a band of a printed page), 4 MB.
inline constexpr int kMaxPiecePixels = 1024 * 1024;
// The most bytes of a page's text: a page full of the smallest print holds far less.
inline constexpr quint32 kMaxTextBytes = 8 * 1024 * 1024;

// The helper's side of the pipes: reads size bytes from fd; false when its input ends first.
inline bool ReadAll(int fd, void *data, size_t size)
{
    auto *bytes = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t part = ::read(fd, bytes, size);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            return false;
        bytes += part;
        size -= size_t(part);
    }
    return true;
}

// Writes size bytes to fd; false when the program stopped listening.
inline bool WriteAll(int fd, const void *data, size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t part = ::write(fd, bytes, size);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            return false;
        bytes += part;
        size -= size_t(part);
    }
    return true;
}

// The helper's exit status when it ended because an allocation failed: its memory limit was
// met (the PDF module ends in several ways then: an exception, an abort, a crash).
inline constexpr int kExitOutOfMemory = 86;

} // namespace tarn::pdfproc
