#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <list>

namespace tarn {

// One tile of a PDF page as the view draws it: the page (0-based), the whole page's size in
// device pixels at the zoom shown, and the tile's top left corner in those pixels.
struct TPdfTileKey
{
    int page = 0;
    QSize scaled;
    QPoint origin;

    friend bool operator==(const TPdfTileKey &, const TPdfTileKey &) = default;
};

size_t qHash(const TPdfTileKey &key, size_t seed = 0) noexcept;

// The tiles a view keeps, bounded in bytes: the least recently used go first. GUI thread.
class TPdfTileCache final
{
public:
    explicit TPdfTileCache(qint64 maxBytes);

    // The tile, marked as used now; null when it is not kept.
    const QImage *Find(const TPdfTileKey &key);
    // Keeps the tile, letting the least recently used go while the bound is passed.
    void Insert(const TPdfTileKey &key, QImage picture);
    void SetMaxBytes(qint64 maxBytes);
    void Clear();

    qint64 Bytes() const { return m_bytes; }
    qint64 MaxBytes() const { return m_maxBytes; }
    qsizetype Count() const { return qsizetype(m_tiles.size()); }

private:
    struct TTile
    {
        TPdfTileKey key;
        QImage picture;
    };
    void evict();

    qint64 m_maxBytes;
    qint64 m_bytes = 0;
    std::list<TTile> m_tiles; // the most recently used first
    QHash<TPdfTileKey, std::list<TTile>::iterator> m_index;
};

} // namespace tarn
