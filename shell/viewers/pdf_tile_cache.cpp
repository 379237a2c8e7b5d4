/*
 * Keeps drawn tiles in a list ordered by last use, with a hash from each key to its list node, so
 * a lookup needs no search of the list. List, index and byte total change together: an index entry
 * points to a live node, and the total is the sum of the kept pictures' sizes.
 */
#include "pdf_tile_cache.h"

namespace tarn {

size_t qHash(const TPdfTileKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.page, key.scaled.width(), key.scaled.height(), key.origin.x(),
                      key.origin.y());
}

TPdfTileCache::TPdfTileCache(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{}

const QImage *TPdfTileCache::Find(const TPdfTileKey &key)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.constEnd())
        return nullptr;
    // Splicing relinks the node without copying it, so the iterator in the index stays valid.
    m_tiles.splice(m_tiles.begin(), m_tiles, *found);
    return &m_tiles.front().picture;
}

void TPdfTileCache::Insert(const TPdfTileKey &key, QImage picture)
{
    if (const auto found = m_index.constFind(key); found != m_index.constEnd()) {
        m_bytes -= (*found)->picture.sizeInBytes();
        m_tiles.erase(*found);
        m_index.erase(found);
    }
    m_bytes += picture.sizeInBytes();
    m_tiles.push_front({key, std::move(picture)});
    m_index.insert(key, m_tiles.begin());
    // A picture larger than the whole bound is dropped here at once, itself included.
    evict();
}

void TPdfTileCache::SetMaxBytes(qint64 maxBytes)
{
    m_maxBytes = maxBytes;
    evict();
}

void TPdfTileCache::Clear()
{
    m_tiles.clear();
    m_index.clear();
    m_bytes = 0;
}

void TPdfTileCache::evict()
{
    while (m_bytes > m_maxBytes && !m_tiles.empty()) {
        m_bytes -= m_tiles.back().picture.sizeInBytes();
        m_index.remove(m_tiles.back().key);
        m_tiles.pop_back();
    }
}

} // namespace tarn
