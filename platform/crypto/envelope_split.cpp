/*
 * Lets an encrypted file be decrypted without holding its content in memory. SplitEnvelope walks
 * the headers in the first bytes of the file, notes where the encrypted content lies and rebuilds
 * the envelope as DER without it. EnvelopeContentBio then serves the content from the file as a
 * BIO, checking on the way the parts of the form that lay beyond those first bytes. A break ends
 * the stream like a normal end and shows only in the broken flag, which the caller must test
 * afterwards.
 */
#include "envelope_split.h"

#include "vcert.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace tarn::crypto {

namespace {

// One element's header: its tag, where it starts, where its content starts and how long that
// is; an indefinite one has no length and ends with an end-of-contents mark.
struct DerItem
{
    unsigned char tag = 0;
    uint64_t start = 0;
    uint64_t content = 0;
    uint64_t length = 0;
    bool indefinite = false;
    // For definite elements only: an indefinite one has length 0 here, which gives the start of
    // its content.
    uint64_t End() const { return content + length; }
};

// The header in bytes[0, available): a low tag number and a definite length, or an indefinite
// one for a constructed element. 0: bytes too few; -1: not such a header; else its size.
int ParseHeader(const unsigned char *bytes, uint64_t available, DerItem &item)
{
    if (available < 2)
        return 0;
    if ((bytes[0] & 0x1F) == 0x1F)
        return -1;
    item.tag = bytes[0];
    item.length = 0;
    item.indefinite = false;
    const unsigned char first = bytes[1];
    if (first < 0x80) {
        item.length = first;
        return 2;
    }
    // The low seven bits count the length bytes that follow, highest first: after the tag, 82 01
    // 2C means 300, in a header of 4 bytes. More than 8 would not fit in length.
    const unsigned count = first & 0x7F;
    if (count == 0) {
        item.indefinite = true;
        // BER allows an indefinite length only with the constructed bit (0x20) set.
        return (item.tag & 0x20) != 0 ? 2 : -1;
    }
    if (count > 8)
        return -1;
    // Not a failure yet: on this answer nextString reads the missing bytes and parses again.
    if (available < 2 + uint64_t(count))
        return 0;
    for (unsigned i = 0; i < count; ++i)
        item.length = (item.length << 8) | bytes[2 + i];
    return int(2 + count);
}

// The element at pos, when its header lies in the bytes read; its content may run past them.
bool EnvelopeItem(const Bytes &bytes, uint64_t pos, DerItem &item)
{
    if (pos >= bytes.size())
        return false;
    const int header = ParseHeader(bytes.data() + pos, bytes.size() - pos, item);
    if (header <= 0)
        return false;
    item.start = pos;
    item.content = pos + uint64_t(header);
    // Keeps End() from wrapping around, as the length is whatever the file claims.
    return item.length <= UINT64_MAX - item.content;
}

bool EnvelopeNext(const Bytes &bytes, uint64_t pos, unsigned char tag, DerItem &item)
{
    return EnvelopeItem(bytes, pos, item) && item.tag == tag;
}

// An element stepped over to the next: of a definite length.
bool EnvelopeDefinite(const Bytes &bytes, uint64_t pos, DerItem &item)
{
    return EnvelopeItem(bytes, pos, item) && !item.indefinite;
}

bool EnvelopeNextDefinite(const Bytes &bytes, uint64_t pos, unsigned char tag, DerItem &item)
{
    return EnvelopeDefinite(bytes, pos, item) && item.tag == tag;
}

void EnvelopeAppendWrapped(Bytes &out, unsigned char tag, const Bytes &body)
{
    out.push_back(tag);
    const uint64_t length = body.size();
    if (length < 0x80) {
        out.push_back(static_cast<unsigned char>(length));
    } else {
        // The length goes out in the fewest bytes, as DER asks: a body of 300 bytes gets 82 01 2C.
        unsigned count = 0;
        for (uint64_t rest = length; rest; rest >>= 8)
            ++count;
        out.push_back(static_cast<unsigned char>(0x80 | count));
        for (unsigned i = count; i-- > 0;)
            out.push_back(static_cast<unsigned char>(length >> (8 * i)));
    }
    out.insert(out.end(), body.begin(), body.end());
}

Bytes EnvelopeSlice(const Bytes &bytes, uint64_t from, uint64_t to)
{
    to = std::min<uint64_t>(to, bytes.size());
    from = std::min(from, to);
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// The wrappers around the content, outermost first: each reaches the end of the file, a
// definite one up to the closings of the indefinite ones around it.
class EnvelopeWrappers
{
public:
    explicit EnvelopeWrappers(uint64_t size)
        : m_size(size)
    {}

    // Called from the outermost element inwards, as each indefinite one adds a closing that those
    // inside must leave room for. Where an indefinite one ends is not known yet; finish() checks
    // that after the content.
    bool Wraps(const DerItem &item)
    {
        if (item.indefinite) {
            ++m_closings;
            return true;
        }
        return EndsAtClosings(item);
    }
    bool EndsAtClosings(const DerItem &item) const
    {
        // A closing is two zero bytes. In a file of 1000 bytes with one indefinite wrapper, a
        // definite one inside it must end at 998. The first test keeps the subtraction from
        // wrapping.
        return 2 * uint64_t(m_closings) <= m_size && item.End() == m_size - 2 * m_closings;
    }
    unsigned Closings() const { return m_closings; }

private:
    uint64_t m_size;
    unsigned m_closings = 0;
};

} // namespace

std::optional<DetachedEnvelope> SplitEnvelope(const Bytes &bytes, uint64_t size)
{
    static const Bytes kEnvelopedOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};
    EnvelopeWrappers wrappers(size);
    DerItem outer, type, explicit0, envelope, item, encrypted, info0, algorithm, content;
    // The order counts: each step starts from an element found before it, and Wraps counts
    // closings as it goes. A form not followed here gives no split rather than an error, and
    // DecryptFile then reads the file whole.
    if (!EnvelopeNext(bytes, 0, 0x30, outer) || !wrappers.Wraps(outer)
        || !EnvelopeNextDefinite(bytes, outer.content, 0x06, type)
        || EnvelopeSlice(bytes, type.content, type.End()) != kEnvelopedOid
        || !EnvelopeNext(bytes, type.End(), 0xA0, explicit0) || !wrappers.Wraps(explicit0)
        || !EnvelopeNext(bytes, explicit0.content, 0x30, envelope) || !wrappers.Wraps(envelope)
        || !EnvelopeNextDefinite(bytes, envelope.content, 0x02, item)
        || !EnvelopeDefinite(bytes, item.End(), item))
        return std::nullopt;
    // item is both source and target: its End() is passed by value before the call overwrites it.
    if (item.tag == 0xA0 && !EnvelopeDefinite(bytes, item.End(), item)) // originatorInfo
        return std::nullopt;
    if (item.tag != 0x31 || !EnvelopeNext(bytes, item.End(), 0x30, encrypted)
        || !wrappers.Wraps(encrypted)
        || !EnvelopeNextDefinite(bytes, encrypted.content, 0x06, info0)
        || !EnvelopeNextDefinite(bytes, info0.End(), 0x30, algorithm)
        || !EnvelopeItem(bytes, algorithm.End(), content))
        return std::nullopt;

    DetachedEnvelope split;
    split.content.offset = content.content;
    // Only the wrappers count here. An indefinite content has an end mark of its own, which
    // nextString takes.
    split.content.closings = wrappers.Closings();
    // 0xA0 holds the content as a row of octet strings, each with its header; 0x80 is one string,
    // read straight through.
    if (content.tag == 0xA0) {
        split.content.chunked = true;
        split.content.indefinite = content.indefinite;
    } else if (content.tag != 0x80) {
        return std::nullopt;
    }
    if (!content.indefinite) {
        // Anything after the content, such as attributes, makes it end too early and leaves the
        // file unsplit.
        if (!wrappers.EndsAtClosings(content))
            return std::nullopt;
        split.content.length = content.length;
    }

    // Built from the inside out, since each length depends on what lies within. Leaving out the
    // content and its header changes the lengths around it, so every wrapper gets a new, definite
    // one.
    Bytes encryptedInfo = EnvelopeSlice(bytes, encrypted.content, content.start);
    Bytes envelopeBody = EnvelopeSlice(bytes, envelope.content, encrypted.start);
    EnvelopeAppendWrapped(envelopeBody, 0x30, encryptedInfo);
    Bytes explicitBody;
    EnvelopeAppendWrapped(explicitBody, 0x30, envelopeBody);
    Bytes outerBody = EnvelopeSlice(bytes, outer.content, explicit0.start);
    EnvelopeAppendWrapped(outerBody, 0xA0, explicitBody);
    EnvelopeAppendWrapped(split.frame, 0x30, outerBody);
    return split;
}

namespace {

// The content's strings read one after another from the file, checked as they come.
class EnvelopeContentReader
{
public:
    EnvelopeContentReader(BioPtr file, const EnvelopeContent &content, bool *broken)
        : m_file(std::move(file))
        , m_content(content)
        , m_broken(broken)
        , m_pos(content.offset)
    {
        *m_broken = false;
        // BIO_seek takes a long, and on a file answers 0 for success. A chunked content leaves
        // m_left at 0, so the first Read starts with a string's header.
        if (content.offset > uint64_t(LONG_MAX)
            || BIO_seek(m_file.get(), static_cast<long>(content.offset)) != 0)
            fail();
        else if (!content.chunked)
            m_left = content.length;
    }

    // Up to want bytes of the content; 0 at its end (or at a break in the form).
    size_t Read(char *out, size_t want)
    {
        // A loop, because an empty string leaves m_left at 0 and the next header must be read at
        // once; returning 0 would look like the end.
        while (!m_done && m_left == 0)
            nextString();
        if (m_done || want == 0)
            return 0;
        const int asked = int(std::min<uint64_t>({m_left, want, uint64_t(INT_MAX)}));
        const int got = BIO_read(m_file.get(), out, asked);
        if (got <= 0) {
            fail();
            return 0;
        }
        m_pos += uint64_t(got);
        m_left -= uint64_t(got);
        return size_t(got);
    }
    bool Done() const { return m_done; }

private:
    void fail()
    {
        *m_broken = true;
        m_done = true;
    }

    bool readExact(unsigned char *out, size_t count)
    {
        if (count == 0)
            return true;
        if (BIO_read(m_file.get(), out, int(count)) != int(count))
            return false;
        m_pos += count;
        return true;
    }

    // The next string's header, or the end of the content.
    void nextString()
    {
        // A single string has no next one, and a definite content ends at its length; both go on
        // to the closings.
        if (!m_content.chunked
            || (!m_content.indefinite && m_pos == m_content.offset + m_content.length)) {
            finish();
            return;
        }
        // Tag, length byte and at most 8 more: given two bytes, ParseHeader answers 0 only when 1
        // to 8 length bytes follow, so the second read fits.
        unsigned char header[10] = {};
        DerItem item;
        if (!readExact(header, 2)) {
            fail();
            return;
        }
        int size = ParseHeader(header, 2, item);
        if (size == 0 && readExact(header + 2, header[1] & 0x7F))
            size = ParseHeader(header, 2 + (header[1] & 0x7F), item);
        if (m_content.indefinite && size == 2 && item.tag == 0 && item.length == 0) {
            finish();
            return;
        }
        // Primitive strings only, each within the content's own length.
        if (size <= 0 || item.tag != 0x04 || item.indefinite
            || (!m_content.indefinite
                && item.length > m_content.offset + m_content.length - m_pos)) {
            fail();
            return;
        }
        m_left = item.length;
    }

    // After the content: the closings of the elements around it, then the end of the file.
    void finish()
    {
        // With two indefinite wrappers, four zero bytes and then the end of the file must follow.
        for (unsigned i = 0; i < m_content.closings; ++i) {
            unsigned char mark[2] = {1, 1};
            if (!readExact(mark, 2) || mark[0] != 0 || mark[1] != 0) {
                fail();
                return;
            }
        }
        unsigned char past = 0;
        if (BIO_read(m_file.get(), &past, 1) > 0) {
            fail();
            return;
        }
        m_done = true;
    }

    BioPtr m_file;
    EnvelopeContent m_content;
    bool *m_broken;
    uint64_t m_pos;
    uint64_t m_left = 0;
    bool m_done = false;
};

EnvelopeContentReader *ContentReaderOf(BIO *bio)
{
    return static_cast<EnvelopeContentReader *>(BIO_get_data(bio));
}

int ContentRead(BIO *bio, char *out, size_t want, size_t *read)
{
    *read = ContentReaderOf(bio)->Read(out, want);
    return *read > 0 ? 1 : 0;
}

long ContentCtrl(BIO *bio, int command, long, void *)
{
    switch (command) {
    case BIO_CTRL_EOF:
        return ContentReaderOf(bio)->Done() ? 1 : 0;
    case BIO_CTRL_FLUSH:
        return 1;
    default:
        return 0;
    }
}

int ContentDestroy(BIO *bio)
{
    delete ContentReaderOf(bio);
    BIO_set_data(bio, nullptr);
    return 1;
}

const BIO_METHOD *ContentMethod()
{
    // Made once and kept, as the BIOs made from it go on using it until they are freed.
    static const std::unique_ptr<BIO_METHOD, OsslDeleter<BIO_meth_free>> method = [] {
        BIO_METHOD *made =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "envelope content");
        if (made) {
            BIO_meth_set_read_ex(made, ContentRead);
            BIO_meth_set_ctrl(made, ContentCtrl);
            BIO_meth_set_destroy(made, ContentDestroy);
        }
        return std::unique_ptr<BIO_METHOD, OsslDeleter<BIO_meth_free>>(made);
    }();
    return method.get();
}

} // namespace

BioPtr EnvelopeContentBio(BioPtr file, const EnvelopeContent &content, bool *broken)
{
    const BIO_METHOD *method = ContentMethod();
    BioPtr bio(method ? BIO_new(method) : nullptr);
    if (!bio)
        ThrowOssl(VCERT_E_FAIL, "cannot make the content reader");
    // OpenSSL refuses reads until the BIO is marked ready, which is done once the reader is in
    // place. The BIO owns the reader, and the reader the file; broken stays the caller's and must
    // outlive both.
    BIO_set_data(bio.get(), new EnvelopeContentReader(std::move(file), content, broken));
    BIO_set_init(bio.get(), 1);
    return bio;
}

} // namespace tarn::crypto
