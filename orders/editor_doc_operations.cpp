/*
 * Holds the program's one operations table, created at first use.
 */
#include "editor_doc_operations.h"

namespace tarn {

TEditorDocOperations &EditorDocOperations()
{
    static TEditorDocOperations operations;
    return operations;
}

} // namespace tarn
