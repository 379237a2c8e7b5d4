#pragma once

#include <QVariant>

#include <vector>

namespace tarn {

// The row places of a dataset: each row's values side by side, in blocks of a power of two
// rows. A block stays near kBlockBytes, so the allocator serves it from its heap, where freed
// room is used again, and not from a fresh mapping that faults in page by page; a place's
// values are made when the place is taken, so a block costs the rows it holds and no more.
// The first block starts small and doubles up to a whole block: a one-row lookup makes a few
// rows of room, not a block. A row's start is found with a shift and a mask, as every value
// read goes through it.
class TRowPlaces
{
public:
    static constexpr qsizetype kBlockBytes = 64 * 1024;

    // Drops every place and its values.
    void Clear();
    // A new place of null values, its number (0, 1, ... since Clear). The first place after
    // Clear fixes the number of values of every place (at least one).
    qsizetype Take(int columns);
    qsizetype Count() const { return m_count; }
    // The place's first value; valid until the next Take or Clear.
    QVariant *Row(qsizetype place) const
    {
        return m_blocks[size_t(place >> m_shift)].Values() + (place & m_mask) * m_columns;
    }
    // Rows a whole block holds, for places of that many columns.
    static qsizetype BlockRows(int columns);

private:
    // Room for Capacity values, the first Size of them made.
    class TBlock
    {
    public:
        explicit TBlock(qsizetype capacity);
        TBlock(TBlock &&other) noexcept;
        TBlock &operator=(TBlock &&other) noexcept;
        TBlock(const TBlock &) = delete;
        TBlock &operator=(const TBlock &) = delete;
        ~TBlock();

        QVariant *Values() const { return m_values; }
        qsizetype Capacity() const { return m_capacity; }
        // Makes count null values after the made ones.
        void Extend(qsizetype count);
        // Moves the made values of from into this empty block.
        void TakeValues(TBlock &from);

    private:
        void release() noexcept;

        QVariant *m_values = nullptr;
        qsizetype m_capacity = 0;
        qsizetype m_size = 0;
    };
    TBlock makeBlock(qsizetype rows) const;

    static constexpr qsizetype kFirstBlockRows = 8;

    std::vector<TBlock> m_blocks;
    qsizetype m_columns = 1;
    int m_shift = 0;
    qsizetype m_mask = 0;
    qsizetype m_count = 0;
};

} // namespace tarn
