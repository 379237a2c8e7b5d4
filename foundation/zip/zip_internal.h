#pragma once

// What the file and in-memory zip readers share. Internal to foundation/zip: it exposes
// libzip's types, so nothing outside this folder includes it.

#include <QString>

#include <cstdint>
#include <memory>

#include <zip.h>

namespace tarn {

struct TZipArchiveDiscard
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
// An open archive; discarded (nothing written) unless the owner closes it first.
using TZipArchivePtr = std::unique_ptr<zip_t, TZipArchiveDiscard>;

struct TZipEntryClose
{
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};
using TZipEntryPtr = std::unique_ptr<zip_file_t, TZipEntryClose>;

// The name of entry index of an open archive: UTF-8 when the entry is flagged so (or is plain
// ASCII), otherwise the peers' Windows-1251.
QString ZipEntryName(zip_t *archive, std::uint64_t index);

} // namespace tarn
