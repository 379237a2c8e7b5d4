/*
 * Converts bytes to QString and back for Windows-1251 and UTF-16LE, and chooses between UTF-8 and
 * Windows-1251 where the encoding is not known. Decoding indexes kWin1251High directly; encoding
 * searches a sorted copy of it through win1251Byte, which ToWin1251 and FitsWin1251 share, so they
 * agree on what has a byte. DecodeUtf8OrWin1251 scans with codecUtf8SequenceAt, weighs what it
 * counted and falls back on FromWin1251.
 */
#include "text_codec.h"

#include <algorithm>

#include <array>

namespace tarn {

// Unicode of the bytes 0x80-0xFF of Windows-1251; 0x98 has no character and maps to U+0098.
static constexpr std::array<char16_t, 128> kWin1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The 128 upper characters sorted by code point, each with its byte. A plain array: it has no
// destructor, so a log closed by a static destructor at exit can still convert its last line.
struct TWin1251Char
{
    char16_t Unicode;
    char Byte;
};

static const std::array<TWin1251Char, 128> &win1251ReverseTable()
{
    static const std::array<TWin1251Char, 128> table = [] {
        std::array<TWin1251Char, 128> t{};
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = {kWin1251High[i], char(0x80 + i)};
        // The binary search in win1251Byte needs this order, which byte order does not give: 0x80
        // is U+0402, yet 0xA0 is U+00A0.
        std::sort(t.begin(), t.end(), [](const TWin1251Char &a, const TWin1251Char &b) {
            return a.Unicode < b.Unicode;
        });
        return t;
    }();
    return table;
}

QString FromWin1251(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b < 0x80 ? char16_t(b) : kWin1251High[b - 0x80]);
    }
    return text;
}

// Returns the byte as 0 to 255, or -1 when the character has none. The cast through unsigned char
// keeps the two apart: U+044F has the byte 0xFF, which a signed char would turn into -1.
static int win1251Byte(char16_t u)
{
    if (u < 0x80)
        return u;
    const auto &table = win1251ReverseTable();
    const auto it = std::lower_bound(table.begin(), table.end(), u,
                                     [](const TWin1251Char &c, char16_t key) {
                                         return c.Unicode < key;
                                     });
    return it == table.end() || it->Unicode != u ? -1 : static_cast<unsigned char>(it->Byte);
}

QByteArray ToWin1251(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    // Works by UTF-16 unit, so a character beyond U+FFFF, held as two surrogates, becomes two
    // question marks, and the output length equals text.size().
    for (const QChar ch : text) {
        const int b = win1251Byte(ch.unicode());
        *out++ = b < 0 ? '?' : char(b);
    }
    return bytes;
}

bool FitsWin1251(const QString &text)
{
    for (const QChar ch : text) {
        if (win1251Byte(ch.unicode()) < 0)
            return false;
    }
    return true;
}

QString FromUtf16Le(const QByteArray &bytes)
{
    qsizetype start = 0;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE)
        start = 2;
    // Seven bytes with a mark give (7 - 2) / 2 = 2 characters.
    const qsizetype count = (bytes.size() - start) / 2;
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        const auto lo = uchar(bytes[start + 2 * i]);
        const auto hi = uchar(bytes[start + 2 * i + 1]);
        // The low byte comes first: 0x10 0x04 gives 0x10 | 0x0400, U+0410.
        text[i] = QChar(char16_t(lo | (hi << 8)));
    }
    return text;
}

QByteArray ToUtf16Le(const QString &text, bool withBom)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2 + 2);
    if (withBom)
        bytes.append("\xFF\xFE", 2);
    for (const QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

// The length of the UTF-8 sequence at the start of bytes (1 for ASCII), 0 when none starts there.
static qsizetype codecUtf8SequenceAt(QByteArrayView bytes)
{
    // front() needs at least one byte, which the loop condition in DecodeUtf8OrWin1251 ensures.
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead < 0x80)
        return 1;
    // Bytes 0x80 to 0xC1 are continuations or could only begin an overlong form, and those above
    // 0xF4 lead past U+10FFFF, so none of them starts a sequence.
    const qsizetype length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (length == 0 || length > bytes.size())
        return 0;
    // The lead byte gives only the length; bad continuation bytes, overlong forms and surrogates
    // are found here.
    return bytes.first(length).isValidUtf8() ? length : 0;
}

TDecodedText DecodeUtf8OrWin1251(const QByteArray &bytes)
{
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    const bool marked = bytes.startsWith(kByteOrderMark);
    const qsizetype start = marked ? 3 : 0;
    const QByteArrayView body = QByteArrayView(bytes).sliced(start);
    qsizetype sequences = 0; // of more than one byte
    qsizetype strays = 0;    // bytes above ASCII in no sequence
    qsizetype brokenAt = -1; // the first of those, or a NUL
    for (qsizetype i = 0; i < body.size();) {
        const qsizetype length = codecUtf8SequenceAt(body.sliced(i));
        // A NUL is valid UTF-8, so it is recorded as unreadable but not counted as a stray. Moving
        // on by one byte lets the scan find the next sequence after damage.
        if (length == 0 || body.at(i) == '\0') {
            if (brokenAt < 0)
                brokenAt = i;
            strays += length == 0 ? 1 : 0;
            ++i;
            continue;
        }
        sequences += length > 1 ? 1 : 0;
        i += length;
    }
    TDecodedText decoded;
    // With 40 sequences and 1 stray the text stays UTF-8; a tie goes to Windows-1251. Unmarked
    // ASCII with a NUL has 0 of both, so it is read as Windows-1251 too.
    decoded.Utf8 = marked || brokenAt < 0 || sequences > strays;
    if (decoded.Utf8) {
        decoded.Text = QString::fromUtf8(body);
        // brokenAt counts from after the mark, so start is added: 4 behind a mark is offset 7 in
        // the caller's bytes.
        decoded.UnreadableAt = brokenAt < 0 ? -1 : start + brokenAt;
        return decoded;
    }
    decoded.Text = FromWin1251(bytes);
    const qsizetype zero = bytes.indexOf('\0');
    const qsizetype unassigned = bytes.indexOf('\x98');
    // indexOf gives -1 for a byte not found, so a plain minimum would hide the other one's offset.
    decoded.UnreadableAt = zero < 0         ? unassigned
                           : unassigned < 0 ? zero
                                            : std::min(zero, unassigned);
    return decoded;
}

} // namespace tarn
