/*
 * Hands out numbered rows of null values, built one at a time in raw block memory. Take makes room
 * when the last block is full, has Extend construct the row there, then counts it. In a block only
 * the first m_size values are alive, so a move empties its source and release destroys just those.
 */
#include "row_places.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>

namespace tarn {

TRowPlaces::TBlock::TBlock(qsizetype capacity)
    : m_values(std::allocator<QVariant>().allocate(size_t(capacity))), m_capacity(capacity)
{}

TRowPlaces::TBlock::TBlock(TBlock &&other) noexcept
    : m_values(std::exchange(other.m_values, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_size(std::exchange(other.m_size, 0))
{}

TRowPlaces::TBlock &TRowPlaces::TBlock::operator=(TBlock &&other) noexcept
{
    if (this != &other) {
        release();
        m_values = std::exchange(other.m_values, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

TRowPlaces::TBlock::~TBlock()
{
    release();
}

void TRowPlaces::TBlock::release() noexcept
{
    if (!m_values)
        return;
    std::destroy_n(m_values, m_size);
    std::allocator<QVariant>().deallocate(m_values, size_t(m_capacity));
    m_values = nullptr;
    m_capacity = m_size = 0;
}

void TRowPlaces::TBlock::Extend(qsizetype count)
{
    Q_ASSERT(m_size + count <= m_capacity);
    std::uninitialized_value_construct_n(m_values + m_size, count);
    m_size += count;
}

void TRowPlaces::TBlock::TakeValues(TBlock &from)
{
    Q_ASSERT(m_size == 0 && from.m_size <= m_capacity);
    // The sources stay alive as moved-from values, and from keeps its size, so its own release
    // still destroys them.
    std::uninitialized_move_n(from.m_values, from.m_size, m_values);
    m_size = from.m_size;
}

qsizetype TRowPlaces::BlockRows(int columns)
{
    const auto rowBytes = size_t(std::max(columns, 1)) * sizeof(QVariant);
    // With a 32-byte QVariant, 10 columns give 65536 / 320 = 204, floored to 128 rows; a row wider
    // than a block still gets 1.
    return qsizetype(std::bit_floor(std::max<size_t>(size_t(kBlockBytes) / rowBytes, 1)));
}

void TRowPlaces::Clear()
{
    m_blocks.clear();
    m_count = 0;
}

TRowPlaces::TBlock TRowPlaces::makeBlock(qsizetype rows) const
{
    return TBlock(rows * m_columns);
}

qsizetype TRowPlaces::Take(int columns)
{
    // With 128-row blocks the first holds 8 rows, then 16, up to 128; place 128 has no bits under
    // the mask and starts a second block.
    if (m_count == 0) {
        m_columns = std::max(columns, 1);
        const qsizetype rows = BlockRows(columns);
        m_shift = std::countr_zero(size_t(rows));
        m_mask = rows - 1;
        m_blocks.push_back(makeBlock(std::min(kFirstBlockRows, rows)));
    } else if ((m_count & m_mask) == 0) {
        m_blocks.push_back(makeBlock(m_mask + 1));
    } else if (m_blocks.size() == 1 && m_count * m_columns == m_blocks.front().Capacity()) {
        // The first block is full before its whole size: twice the room.
        TBlock bigger = makeBlock(std::min(m_count * 2, m_mask + 1));
        bigger.TakeValues(m_blocks.front());
        // Frees the old memory, so pointers from Row end here.
        m_blocks.front() = std::move(bigger);
    }
    m_blocks.back().Extend(m_columns);
    return m_count++;
}

} // namespace tarn
