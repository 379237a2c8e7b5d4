/*
 * Keeps the installed manager and the current document id in function-local statics, and works out
 * from that id and the open order editor which document an action applies to.
 */
#include "doc_manager.h"

#include <documents/services/order_services.h>
#include <platform/core/exceptions.h>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static std::unique_ptr<IDocManager> &installedDocManager()
{
    static std::unique_ptr<IDocManager> manager;
    return manager;
}

static int &currentDocIdValue()
{
    static int docId = 0;
    return docId;
}

IDocManager *DocManager()
{
    return installedDocManager().get();
}

std::unique_ptr<IDocManager> SetDocManager(std::unique_ptr<IDocManager> manager)
{
    return std::exchange(installedDocManager(), std::move(manager));
}

IDocManager &RequireDocManager()
{
    IDocManager *manager = DocManager();
    if (!manager)
        throw Exception(u"Диспетчер документов недоступен"_s);
    return *manager;
}

int CurrentDocID()
{
    return currentDocIdValue();
}
void SetCurrentDocID(int docId)
{
    currentDocIdValue() = docId;
}

int ActionDocID()
{
    const IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get();
    // An edited id of 0 or less does not count even while an editor is open: with document 7
    // current, an edited id of 0 gives 7, an edited id of 5 gives 5.
    const int edited = ruler && ruler->HasEditor() ? ruler->EditedDocID() : 0;
    return edited > 0 ? edited : CurrentDocID();
}

} // namespace tarn
