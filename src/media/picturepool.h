#pragma once

#include "media/ownedpicture.h"

#include <atomic>
#include <vector>

namespace Media {

//! Keeps the pictures a producer hands over although it may write their
//! memory again: the producer's own block when it lends it
//! (Picture::keepsBufferWhileHeld), else a copy into one of a few blocks of
//! the pool's that nobody else holds any more. Fresh memory is taken only
//! while the pool fills or when the layout changes, never per picture:
//! fresh memory costs page faults and clearing on every frame.
//! keep() is called by one thread; the pictures it returns may be held and
//! dropped on any thread, and the counters read on any thread.
class PicturePool
{
public:
    //! capacity: blocks kept for copies; one more than the consumer holds at
    //! once (a picture waiting, one shown) lets every copy reuse a block.
    explicit PicturePool(int capacity = 4);

    //! Null for a null picture or when no memory could be had.
    OwnedPicture keep(const Picture &source);

    //! Blocks the pool allocated.
    qint64 buffersMade() const { return m_made.load(std::memory_order_relaxed); }
    //! Pictures kept by holding the producer's block.
    qint64 held() const { return m_held.load(std::memory_order_relaxed); }
    //! Pictures copied into a block the pool already had.
    qint64 reused() const { return m_reused.load(std::memory_order_relaxed); }

private:
    std::vector<OwnedPicture> m_blocks;
    size_t m_capacity;
    size_t m_next = 0;
    std::atomic<qint64> m_made{0};
    std::atomic<qint64> m_held{0};
    std::atomic<qint64> m_reused{0};
};

} // namespace Media
