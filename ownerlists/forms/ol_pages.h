#pragma once

namespace tarn {

// Registers the owner lists' order types with their pages in OrderEditorFactory(): the
// owner-list order "62_01" and the short order about a corporate action "63_01". Called by the
// composition root after RegisterOrderPages; installs the editor's copy of an owner list
// (EditorDocOperations).
void RegisterOwnerListPages();

} // namespace tarn
