// The envelope splitter of encrypted files: the frame found in a received file's first bytes
// and its content read string by string to the end of the file, as decryption reads it.
#include "fuzz_support.h"

#include <platform/crypto/envelope_split.h>

#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tarn::crypto;
    const Bytes head(data, data + std::min<std::size_t>(size, kEnvelopeFrameLimit));
    const std::optional<DetachedEnvelope> split = SplitEnvelope(head, size);
    if (!split)
        return 0;
    // The frame is made of the head's own bytes and a few headers of its wrappers.
    if (split->frame.size() > head.size() + 64 || split->content.offset > size)
        std::abort();
    const QString file =
        tarn::fuzz::WriteInputFile(QStringLiteral("envelope.cry"), tarn::fuzz::InputBytes(data, size));
    bool broken = false;
    BioPtr content = EnvelopeContentBio(OpenFileBio(QFile::encodeName(file).toStdString()),
                                        split->content, &broken);
    std::size_t total = 0;
    char buffer[4096];
    for (size_t got = 0; BIO_read_ex(content.get(), buffer, sizeof buffer, &got) == 1;)
        total += got;
    // The content never reads more than the file holds, and either ends whole or is broken.
    if (total > size || (!broken && BIO_eof(content.get()) != 1))
        std::abort();
    return 0;
}
