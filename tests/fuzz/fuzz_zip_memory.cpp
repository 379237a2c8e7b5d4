// The in-memory zip reader: archives kept in BLOB columns and decoded from texts.
#include "fuzz_support.h"

#include <foundation/zip/zip_memory.h>
#include <platform/core/exceptions.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray archive = tarn::fuzz::InputBytes(data, size);
    try {
        const int count = tarn::GetZipEntryCount(archive);
        for (int index = 0; index < count; ++index) {
            try {
                (void)tarn::GetZipEntryName(archive, index);
                (void)tarn::UnzipEntryToBytes(archive, index);
            } catch (const tarn::EZipError &) {
                // a damaged entry: the others still read
            }
        }
    } catch (const tarn::Exception &) {
    }
    return 0;
}
