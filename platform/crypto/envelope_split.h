#pragma once

// Private to the crypto layer: an encrypted file read as its envelope's frame (recipients and
// algorithms, small) and its encrypted content streamed from the file, so a file of any size
// costs the memory of its frame. The file is outside input: every length in it is checked
// against the file's size before it is followed.

#include "ossl_util.h"

#include <optional>

namespace tarn::crypto {

// An envelope's frame is small beside its content: recipients and algorithms. A frame that
// does not lie within this many first bytes of the file is not split.
inline constexpr uint64_t kEnvelopeFrameLimit = 1 << 20;

// Where the encrypted content lies and how it is written: one primitive string of length
// bytes, or (chunked) a constructed one whose primitive strings follow one another (length
// bytes of them, or up to their end-of-contents when indefinite). closings: the end-of-contents
// marks of the indefinite elements around it, after which the file ends.
struct EnvelopeContent
{
    uint64_t offset = 0;
    uint64_t length = 0;
    bool chunked = false;
    bool indefinite = false;
    unsigned closings = 0;
};

struct DetachedEnvelope
{
    // The envelope without its content, its wrappers re-encoded with definite lengths.
    Bytes frame;
    EnvelopeContent content;
};

// ContentInfo { envelopedData, [0] EnvelopedData { version, [0] originatorInfo OPTIONAL,
// recipientInfos, EncryptedContentInfo { type, algorithm, [0] IMPLICIT encryptedContent } } },
// the content last in the file, in DER or in BER with indefinite lengths (as a streaming
// writer makes it). head: the file's first bytes (at most kEnvelopeFrameLimit); size: the
// file's size. Nothing when the file is in another form: it is then read whole.
std::optional<DetachedEnvelope> SplitEnvelope(const Bytes &head, uint64_t size);

// A source of the encrypted content read from file (positioned anywhere; it is moved to the
// content), string after string, ending where the content ends. A file that breaks the form
// on the way (a wrong header, a length past the end, bytes after the last closing) ends the
// content early and sets *broken, which the caller checks after the reading: a short content
// must not pass for a whole one.
BioPtr EnvelopeContentBio(BioPtr file, const EnvelopeContent &content, bool *broken);

} // namespace tarn::crypto
