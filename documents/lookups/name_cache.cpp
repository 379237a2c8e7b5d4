/*
 * Stores and finds names under the upper-cased code, folding the case before taking the lock so
 * that the mutex covers only the hash access.
 */
#include "name_cache.h"

namespace tarn {

std::optional<QString> TNameCache::Find(const QString &code) const
{
    const QString key = code.toUpper();
    const std::lock_guard locker(m_mutex);
    const auto it = m_names.constFind(key);
    if (it == m_names.cend())
        return std::nullopt;
    // The name is copied out before the lock is released, so a later insert cannot disturb the
    // caller.
    return it.value();
}

void TNameCache::Add(const QString &code, const QString &name)
{
    const QString key = code.toUpper();
    const std::lock_guard locker(m_mutex);
    if (!m_names.contains(key))
        m_names.insert(key, name);
}

int TNameCache::Count() const
{
    const std::lock_guard locker(m_mutex);
    return int(m_names.size());
}

TNameCache &IssuerNameCache()
{
    static TNameCache cache;
    return cache;
}

TNameCache &IssueTypeNameCache()
{
    static TNameCache cache;
    return cache;
}

} // namespace tarn
