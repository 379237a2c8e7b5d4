/*
 * Keeps the last error of each thread, answers whether the user may act, and installs and hands
 * out the program's document manager. A refusal found by UserMay goes into the same per-thread
 * slot.
 */
#include "document_manager.h"

#include <documents/store/user_permissions.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QThread>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDocManager::TDocManager(TDocManagerParts parts)
    : m_parts(std::move(parts))
{}

TDocManager::~TDocManager() = default;

QString TDocManager::GetLastError() const
{
    const QMutexLocker locker(&m_lastErrorLock);
    // A thread that has stored nothing gets an empty string.
    return m_lastError.value(QThread::currentThreadId());
}

void TDocManager::SetLastError(const QString &text)
{
    const QMutexLocker locker(&m_lastErrorLock);
    m_lastError.insert(QThread::currentThreadId(), text);
}

bool TDocManager::UserMay(const QString &permissionId)
{
    const std::optional<QString> refusal =
        permissionId.isEmpty() ? UserActionRefusal() : UserPermissionRefusal(permissionId);
    // Only a refusal is written; a granted check leaves an earlier text standing.
    if (refusal)
        SetLastError(*refusal);
    return !refusal;
}

bool TDocManager::userMayActOrSay()
{
    if (UserMay())
        return true;
    LogWarningMsg(GetLastError());
    return false;
}

void RegisterDocumentManager(TDocManagerParts parts)
{
    SetDocManager(std::make_unique<TDocManager>(std::move(parts)));
}

TDocManager &DocumentManager()
{
    // The cast gives null both when no manager is installed and when the installed one is another
    // IDocManager.
    auto *manager = dynamic_cast<TDocManager *>(DocManager());
    if (!manager)
        throw Exception(u"Диспетчер документов недоступен"_s);
    return *manager;
}

} // namespace tarn
