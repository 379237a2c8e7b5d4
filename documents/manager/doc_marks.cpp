#include "document_manager.h"

#include "doc_transition_run.h"

#include <documents/store/doc_rows.h>
#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A document locked elsewhere is passed over (the lock told the user); every one left as it was
// is logged, not shown: a mark takes the documents its rule allows, and a selection holding
// others (already processed, in work) is the usual case, not a failure.
static void marksRunOverDocs(const TDocIdList &ids, TDocTransition mark)
{
    for (int docId : ids)
        RunDocTransition(docId, mark).LogRefusal();
}

bool TDocManager::MarkAsProcessed(const TDocIdList &ids)
{
    ClearLastError();
    if (!UserMay())
        return false;
    if (!ConfirmForSelection(ids, u"Пометить как обработанные"_s))
        return true;
    marksRunOverDocs(ids, TDocTransition::MarkProcessed);
    if (!ids.isEmpty() && SettingsStore()->GetBool(u"AutoMoveProcessedToArchive"_s) &&
        GetDocType(ids.first()) == TDocType::dtReport)
        MoveToArchive(ids);
    return true;
}

bool TDocManager::MarkAsNotProcessed(const TDocIdList &ids)
{
    ClearLastError();
    if (!UserMay())
        return false;
    if (ConfirmForSelection(ids, u"Пометить как не обработанные"_s))
        marksRunOverDocs(ids, TDocTransition::MarkNotProcessed);
    return true;
}

} // namespace tarn
