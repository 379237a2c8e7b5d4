#pragma once

#include <foundation/services/directory_types.h>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace tarn {

class TDirectory;
class TfrmDirectoryItemBase;

// Who edits the rows of each directory kind: an item form working on the directory window's
// dataset, or a plug-in owning its data. The subsystems that write the editors register them
// by kind from their Register function (the security editor, the depositor editor, the owner
// directory's plug-in: one call each). A kind has at most one of the two; registering a kind
// twice is a program error (EArgumentError). GUI thread.
class TDirectoryRegistry final
{
public:
    using TItemFormFactory = std::function<std::unique_ptr<TfrmDirectoryItemBase>(QWidget *parent)>;
    using TPluginFactory = std::function<std::unique_ptr<TDirectory>()>;

    void RegisterItemForm(TDirectoryType kind, TItemFormFactory factory);
    void RegisterPlugin(TDirectoryType kind, TPluginFactory factory);
    // Takes the kind's editor away (tests put back what they replaced).
    void Unregister(TDirectoryType kind);

    // Null when the kind has none.
    const TItemFormFactory *FindItemForm(TDirectoryType kind) const;
    const TPluginFactory *FindPlugin(TDirectoryType kind) const;
    bool HasEditor(TDirectoryType kind) const;

    // The import of owners' requisites into the owner directory, run by the owner directory's
    // window with its plug-in freed; unset: the window's import button stands disabled.
    std::function<void()> ImportOwnerRequisitions;

private:
    void checkFree(TDirectoryType kind) const;

    std::map<TDirectoryType, TItemFormFactory> m_itemForms;
    std::map<TDirectoryType, TPluginFactory> m_plugins;
};

// The program's registry; empty until the directories' editors register.
TDirectoryRegistry &DirectoryRegistry();

} // namespace tarn
