// tarn-pdf-hostile: a PDF helper of the tests' own that answers as a helper taken over by a
// hostile file might. It speaks the helper's protocol on its standard input and output; the
// first line of the "document" it is given names how it misbehaves:
//   opening-piece  a piece nobody asked for, 3.75 GiB long by its header, instead of the opening
//   size-piece     opens, then answers the size question with such a piece, and sends bytes
//   render-piece   opens, then answers a drawing with a piece larger than the part asked
//   huge-text      opens, then answers the text question with 1.5 GB of text, sent as fast as
//                  it is taken
//   trickle        opens, then answers the text question one byte every 50 ms
//   silence        says nothing, ever
//   silent-drawing opens, then says nothing once asked to draw
//   malformed      opens with a message of a kind the protocol does not have
//   short-opened   opens with an opening 4 KB long
//   alone          two pages; a helper that drew one page says any other met its memory
//   fails-until T  three pages; none can be drawn before T (ms since the epoch, on the line)
// Every other question is answered as the real helper would for A4 pages of a grey fill.
//
//   tarn-pdf-hostile <document> <processor seconds>

#include <shell/viewers/pdf_process_protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

using namespace tarn;

static bool hostileRead(void *data, size_t size)
{
    return pdfproc::ReadAll(STDIN_FILENO, data, size);
}

// Ends the helper when the program stops listening.
static void hostileWrite(const void *data, size_t size)
{
    if (!pdfproc::WriteAll(STDOUT_FILENO, data, size))
        _exit(0);
}

static void hostileSend(quint32 kind, quint32 length, const void *payload = nullptr,
                        size_t size = 0)
{
    const pdfproc::THeader header{kind, length};
    hostileWrite(&header, sizeof header);
    if (size > 0)
        hostileWrite(payload, size);
}

// Bytes as fast as they are taken, until the program stops listening.
[[noreturn]] static void hostileFlood()
{
    const std::vector<char> chunk(1024 * 1024, 'x');
    for (;;)
        hostileWrite(chunk.data(), chunk.size());
}

// Waits until the program closes its end (or kills the helper).
[[noreturn]] static void hostileHang()
{
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    _exit(0);
}

static long long hostileNowMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// The part asked, grey, in the pieces asked, row by row, then its end.
static void hostileDraw(const pdfproc::TRenderAsk &ask)
{
    for (int top = 0; top < ask.height; top += ask.pieceHeight) {
        for (int left = 0; left < ask.width; left += ask.pieceWidth) {
            const pdfproc::TPiece piece{ask.x + left, ask.y + top,
                                        std::min(ask.pieceWidth, ask.width - left),
                                        std::min(ask.pieceHeight, ask.height - top)};
            const std::vector<quint32> pixels(size_t(piece.width) * piece.height, 0xff606060u);
            hostileSend(pdfproc::kPiece, quint32(sizeof piece + pixels.size() * 4), &piece,
                        sizeof piece);
            hostileWrite(pixels.data(), pixels.size() * 4);
        }
    }
    hostileSend(pdfproc::kDone, 0);
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    std::string mode;
    if (FILE *document = std::fopen(argv[1], "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, document))
            mode = std::string(line, strcspn(line, "\r\n"));
        std::fclose(document);
    }
    if (mode == "silence")
        hostileHang();
    if (mode == "opening-piece") {
        hostileSend(pdfproc::kPiece, 0xF0000000u);
        hostileFlood();
    }
    if (mode == "malformed") {
        hostileSend('Z', 12, "twelve bytes", 12);
        hostileHang();
    }
    if (mode == "short-opened") {
        const std::vector<char> opening(4096, 1);
        hostileSend(pdfproc::kOpened, quint32(opening.size()), opening.data(), opening.size());
        hostileHang();
    }
    const pdfproc::TOpened opened{mode == "alone" ? 2 : mode.rfind("fails-until ", 0) == 0 ? 3 : 1};
    int drawnPage = -1;
    hostileSend(pdfproc::kOpened, sizeof opened, &opened, sizeof opened);
    pdfproc::THeader question;
    while (hostileRead(&question, sizeof question)) {
        std::vector<char> payload(question.length);
        if (question.length > 4096 || !hostileRead(payload.data(), payload.size()))
            return 2;
        if (question.kind == pdfproc::kAskSize) {
            if (mode == "size-piece") {
                hostileSend(pdfproc::kPiece, 0xF0000000u);
                hostileFlood();
            }
            const pdfproc::TSize a4{595, 842};
            hostileSend(pdfproc::kSize, sizeof a4, &a4, sizeof a4);
        } else if (question.kind == pdfproc::kAskText) {
            if (mode == "huge-text") {
                hostileSend(pdfproc::kText, 1500000000u);
                hostileFlood();
            }
            if (mode == "trickle") {
                hostileSend(pdfproc::kText, 4096);
                for (;;) {
                    hostileWrite("x", 1);
                    ::usleep(50000);
                }
            }
            hostileSend(pdfproc::kText, 4, "page", 4);
        } else if (question.kind == pdfproc::kAskRender) {
            if (mode == "render-piece") {
                // Larger than any part asked: the most a piece may be, and more rows.
                const pdfproc::TPiece piece{0, 0, 1024, 4096};
                hostileSend(pdfproc::kPiece, sizeof piece + 1024u * 4096 * 4, &piece, sizeof piece);
                hostileFlood();
            }
            if (mode == "silent-drawing")
                hostileHang();
            pdfproc::TRenderAsk ask;
            if (payload.size() != sizeof ask)
                return 2;
            memcpy(&ask, payload.data(), sizeof ask);
            if (mode == "alone" && drawnPage >= 0 && drawnPage != ask.page) {
                hostileSend(pdfproc::kNoMemory, 0);
                return 0;
            }
            if (mode.rfind("fails-until ", 0) == 0 &&
                hostileNowMs() < std::stoll(mode.substr(12))) {
                hostileSend(pdfproc::kCannotDraw, 0);
                continue;
            }
            drawnPage = ask.page;
            hostileDraw(ask);
        } else {
            return 2;
        }
    }
    return 0;
}
