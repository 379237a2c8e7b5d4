#pragma once

#include <array>
#include <cstddef>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace tarn {

// The main window's commands the order editor shows as buttons of its own, so that their
// availability follows the main window's rules for the edited document.
enum class TEditorActionId {
    SyntaxCheck,
    ProcessingDone,
    EditDone,
    CheckDone,
    SignDoc,
    EditAgreement,
    AgreeAgreement,
    AgreementSettled,
    AgreeTranzit,
    PrintDoc,
    // Not a button: the editor's "Создать поручение" is enabled as it is when the editor opens.
    CreateAgrOrder,
};
inline constexpr std::size_t kEditorActionCount = std::size_t(TEditorActionId::CreateAgrOrder) + 1;

// The main window's action of each id; null where the table has none.
class TEditorActions final
{
public:
    QAction *operator[](TEditorActionId id) const { return m_actions[std::size_t(id)]; }
    void Set(TEditorActionId id, QAction *action) { m_actions[std::size_t(id)] = action; }

private:
    std::array<QAction *, kEditorActionCount> m_actions{};
};

// What the order editor takes from the main window, handed to each editor when it is made.
// Empty (no parent, no action, no directory menu) while there is no main window: the editor
// then shows none of those buttons. The window, its actions and its menu outlive the editor,
// which is modal over it. GUI thread.
struct TOrderEditorHost
{
    QWidget *Parent = nullptr;
    TEditorActions Actions;
    // The directory menu the editor's "Справочники" copies; null: the copy stays empty.
    const QMenu *DirectoriesMenu = nullptr;
    // Enables the main window's document actions as the rules allow them for the document;
    // unset: they stay as they are.
    std::function<void(int docId)> UpdateActionAvailability;
};

// Items of the host's directory menu whose dynamic property kMenuItemTagProperty holds
// kHiddenInEditorMenuTag stay hidden in the editor's copy of that menu: the dictionary update
// and the separator before it. The update window must not open from inside the modal editor.
inline constexpr char kMenuItemTagProperty[] = "menuItemTag";
inline constexpr int kHiddenInEditorMenuTag = 64206;

// The host of the program's main window, or an empty one while there is none. The program's
// order editors are given it by the composition root.
TOrderEditorHost MainWindowEditorHost();

} // namespace tarn
