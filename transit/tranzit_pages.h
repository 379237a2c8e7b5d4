#pragma once

namespace tarn {

// Registers the records of the transit, file, credit and RZQ document types: their pages
// ("trz_stnd", "trzfiles", "file_doc", "filefiles" and each type's own) in the program's page
// registry. The program entry calls it after
// RegisterOrderPages; a second call registers nothing more.
void RegisterTranzitPages();

} // namespace tarn
