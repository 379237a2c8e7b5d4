#pragma once

#include <foundation/services/hook_table.h>

#include <QString>

#include <functional>

namespace tarn {

// What the order editor asks of the document manager: the offer to move a document to its
// order type's active format, and the documents its corporate-action and agreement buttons
// create (a new doc id, or 0 or less when refused, the reason in GetLastError). The program
// installs the manager's operations in RegisterOrderPages; an operation the manager does not
// offer stays unset and the editor's button refuses with the text below. Tests install fakes.
// GUI thread.
struct TEditorDocOperations
{
    // True when the document may go on in its current or upgraded format. Unset: true.
    std::function<bool(int docId)> UpgradeDocFormat;
    std::function<int(int corpActionId)> CreateOrder62FromCorpAction;
    std::function<int(int corpActionId)> CreateOrder63FromCorpAction;
    std::function<int(int corpActionId)> CreateAsAdvice;
    std::function<int(int corpActionId, int sourceDocId, const QString &shareholderCodes)>
        CreateAmendedOrder62;
    std::function<int(int agreementDocId)> CreateAgrRelatedOrder;
    // The reason of the manager's last refusal.
    std::function<QString()> GetLastError;

    static constexpr auto Hooks()
    {
        using S = TEditorDocOperations;
        return std::tuple{
            THookMember{"UpgradeDocFormat", &S::UpgradeDocFormat},
            THookMember{"CreateOrder62FromCorpAction", &S::CreateOrder62FromCorpAction},
            THookMember{"CreateOrder63FromCorpAction", &S::CreateOrder63FromCorpAction},
            THookMember{"CreateAsAdvice", &S::CreateAsAdvice},
            THookMember{"CreateAmendedOrder62", &S::CreateAmendedOrder62},
            THookMember{"CreateAgrRelatedOrder", &S::CreateAgrRelatedOrder},
            THookMember{"GetLastError", &S::GetLastError}};
    }
};
static_assert(ListsEveryHook<TEditorDocOperations>());

// The program's operations.
TEditorDocOperations &EditorDocOperations();

// The refusal of a button whose operation (or the owner-list service it needs) is not there.
inline constexpr char16_t kEditorOperationUnavailable[] =
    u"Операция недоступна в этой версии программы.";

} // namespace tarn
