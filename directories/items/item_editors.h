#pragma once

namespace tarn {

class TDirectoryRegistry;

// Registers the item forms of the small directories written here (code lists, periods,
// accounts and sections, grounds, entrustors) for their kinds; a kind that already has an
// editor keeps it.
void RegisterDirectoryItemEditors(TDirectoryRegistry &registry);

} // namespace tarn
