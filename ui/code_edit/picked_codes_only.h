#pragma once

namespace tarn {

class TCustomCodeEdit;

// Makes edit take its code only from its lookup (the selection dialog, Up and Down): typed
// characters, pasting, cutting, undoing and dropping are refused. Delete and Backspace clear
// the whole code, so a chosen code can still be taken away. The filter doing so is a child of
// edit; GUI thread.
void AllowOnlyPickedCodes(TCustomCodeEdit &edit);

} // namespace tarn
