#pragma once

namespace tarn {

// Registers the transit and file document pages ("trz_stnd", "trzfiles", "file_doc",
// "filefiles") in the program's page registry. The program entry calls it after
// RegisterOrderPages; a second call registers nothing more.
void RegisterTranzitPages();

} // namespace tarn
