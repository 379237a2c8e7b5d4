#include "document_manager.h"

#include <foundation/services/order_services.h>
#include <platform/core/exceptions.h>

#include <QScrollArea>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool TDocManager::OpenDocument([[maybe_unused]] int docId)
{
    throw Exception(u"Открытие документов ещё не реализовано"_s);
}

bool TDocManager::IsEditorOpen() const
{
    const IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get();
    return ruler && ruler->HasEditor();
}

void TDocManager::ShowCurrentDocPreview([[maybe_unused]] QScrollArea &box) {}

} // namespace tarn
