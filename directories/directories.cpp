/*
 * Wires the reference directories into the program by filling shared tables of factories and
 * callbacks, so callers reach frames and editors without including their classes. Registration
 * must run before a caller uses a hook. The main window goes through a thin adapter object
 * instead.
 */
#include "directories.h"

#include "anketa/anketa_forms.h"
#include "bank/bank_requisites_frames.h"
#include "lists/custom_list.h"
#include "lists/person_reg_docs.h"
#include "plugins/directory_plugins.h"
#include "requisites/owner_requisitions_import.h"
#include "window/directory_registry.h"
#include "window/show_directory.h"

#include <shell/settings/settings_hooks.h>
#include <ui/forms/directory_services.h>

namespace tarn {

void RegisterDirectories()
{
    TDirectoryServices &services = DirectoryServices();
    services.CreateAnketaForm = &MakeAnketaFormAdapter;
    // The caller owns the frame through the unique_ptr although it also gets a Qt parent, so it
    // has to be released before that parent goes.
    services.CreateListFrame = [](QWidget *parent) -> std::unique_ptr<IListFrame> {
        return std::make_unique<TfrmCustomList>(parent);
    };
    services.CreatePersonRegDocsFrame = [](QWidget *parent) -> std::unique_ptr<IPersonRegDocsFrame> {
        return std::make_unique<TfrmPersonRegDocs>(parent);
    };
    services.CreateRubleRequisitesFrame = [](QWidget *parent) -> TFrameBaseTypeF * {
        return new TfrmRubleRequisitions2(parent);
    };
    services.CreateCurrencyRequisitesFrame = [](QWidget *parent) -> TFrameBaseTypeF * {
        return new TfrmCurrencyReq2(parent);
    };
    SettingsHooks().EditOwnDepositor = [](const QString &personCode) {
        return EditOwnDepositor(personCode);
    };
    RegisterDirectoryEditors();
    DirectoryRegistry().ImportOwnerRequisitions = [] { ImportOwnerRequisitionsFromDbf(); };
}

namespace {

class TDirectoryWindows final : public IDirectoryWindows
{
public:
    // The cast checks no range: callers pass the number of a TDirectoryType value.
    void Show(int directoryType) override { ShowDirectory(TDirectoryType(directoryType)); }
    bool Available(int directoryType) const override { return DirectoryAvailable(directoryType); }
};

} // namespace

std::unique_ptr<IDirectoryWindows> MakeDirectoryWindows()
{
    return std::make_unique<TDirectoryWindows>();
}

} // namespace tarn
