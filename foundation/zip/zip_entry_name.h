#pragma once

#include <QString>

#include <cstdint>

struct zip; // libzip's archive handle

namespace tarn {

// The name of entry index of an open archive: UTF-8 when the entry is flagged so (or is plain
// ASCII), otherwise the peers' Windows-1251. Shared by the file and in-memory zip readers.
QString ZipEntryName(zip *archive, std::uint64_t index);

} // namespace tarn
