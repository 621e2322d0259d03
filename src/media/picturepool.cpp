#include "media/picturepool.h"

namespace Media {

PicturePool::PicturePool(int capacity) : m_capacity(size_t(qMax(1, capacity))) {}

OwnedPicture PicturePool::keep(const Picture &source)
{
    if (source.isNull())
        return OwnedPicture();
    OwnedPicture held = OwnedPicture::holding(source);
    if (!held.isNull()) {
        m_held.fetch_add(1, std::memory_order_relaxed);
        return held;
    }
    for (OwnedPicture &block : m_blocks) {
        // Only the pool's reference left: whoever held it last is done with
        // the pixels, and nobody gets the block again but through here.
        if (block.wholeBuffer().blockRef().use_count() != 1 || !block.takesPixelsOf(source))
            continue;
        // Pairs with the release of the last holder's reference: its reads of
        // the old pixels come before these writes.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!block.copyPixelsFrom(source))
            break;
        m_reused.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    OwnedPicture made = OwnedPicture::plainCopy(source);
    if (made.isNull())
        return made;
    m_made.fetch_add(1, std::memory_order_relaxed);
    // A full pool lets go of its blocks in turn: one still held lives on with
    // its holder, one of another layout is not wanted any more.
    if (m_blocks.size() < m_capacity) {
        m_blocks.push_back(made);
        return made;
    }
    for (OwnedPicture &block : m_blocks) {
        if (!block.takesPixelsOf(source)) {
            block = made;
            return made;
        }
    }
    m_blocks[m_next] = made;
    m_next = (m_next + 1) % m_capacity;
    return made;
}

} // namespace Media
