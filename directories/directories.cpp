#include "directories.h"

#include "anketa/anketa_forms.h"
#include "bank/bank_requisites_frames.h"
#include "lists/custom_list.h"
#include "lists/person_reg_docs.h"

#include <foundation/services/directory_services.h>

namespace tarn {

void RegisterDirectories()
{
    TDirectoryServices &services = DirectoryServices();
    services.CreateAnketaForm = &MakeAnketaFormAdapter;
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
}

} // namespace tarn
