#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace tarn::fuzz {

// The fuzzer's input as bytes (no copy: valid during the one call).
inline QByteArray InputBytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A folder of this process, made at the first call and removed at a normal exit. The program
// folder (TARN_HOME) points here too, so a reader that logs writes its log here.
const QString &WorkDir();

// Writes bytes to WorkDir()/name, replacing the previous input, and answers the path.
QString WriteInputFile(const QString &name, const QByteArray &bytes);

// Empties folder (made when missing) for a reader that writes files.
QString FreshFolder(const QString &name);

// The input cut at the first separator: what stands before it and what after (empty without
// it). Lets one input carry two files, as a table and its memo file.
std::pair<QByteArray, QByteArray> SplitInput(const QByteArray &bytes, const QByteArray &separator);

} // namespace tarn::fuzz
