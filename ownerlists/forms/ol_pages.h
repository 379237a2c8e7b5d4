#pragma once

namespace tarn {

// Registers the owner lists' order pages in OrderEditorFactory(): the owner-list order "62_01"
// and the pages of the notices. Called by the composition root after RegisterOrderPages.
void RegisterOwnerListPages();

} // namespace tarn
