#include "document_manager.h"

#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDocManager::TDocManager() = default;
TDocManager::~TDocManager() = default;

QString TDocManager::GetLastError() const
{
    return FLastError.hasLocalData() ? FLastError.localData() : QString();
}

void TDocManager::SetLastError(const QString &text)
{
    FLastError.setLocalData(text);
}

// TODO(printing issue): print forms by type; until then every type is refused as unviewable.
bool TDocManager::PrintDocument([[maybe_unused]] int docId, [[maybe_unused]] bool preview,
                                [[maybe_unused]] bool mayArchive)
{
    ClearLastError();
    LogMsgBox(u"Этот тип документов пока не поддерживает просмотр ;("_s, nullptr, MB_ICONWARNING);
    return true;
}

void RegisterDocumentManager()
{
    SetDocManager(std::make_unique<TDocManager>());
}

TDocManager &DocumentManager()
{
    auto *manager = dynamic_cast<TDocManager *>(DocManager());
    if (!manager)
        throw Exception(u"Диспетчер документов недоступен"_s);
    return *manager;
}

} // namespace tarn
