#include "document_manager.h"

#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QThread>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDocManager::TDocManager() = default;
TDocManager::~TDocManager() = default;

QString TDocManager::GetLastError() const
{
    const QMutexLocker locker(&m_lastErrorLock);
    return m_lastError.value(QThread::currentThreadId());
}

void TDocManager::SetLastError(const QString &text)
{
    const QMutexLocker locker(&m_lastErrorLock);
    m_lastError.insert(QThread::currentThreadId(), text);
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
