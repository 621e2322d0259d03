/*
 * Hands out memory for objects of up to 1024 bytes from shared 256 KiB blocks and passes larger or
 * zero sizes to the global operator new. One mutex guards the free lists and the current block, so
 * threads may allocate and release at the same time. A freed slot goes on the list for its size
 * and is taken again before the block is cut further.
 */
#include "assets/assetpool.h"

#include <QMutex>

#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KELM_ASSET_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELM_ASSET_POOL 0
#endif
#endif
#ifndef KELM_ASSET_POOL
#define KELM_ASSET_POOL 1
#endif

namespace Kelm {

namespace {
constexpr std::size_t granule = 16; // the alignment new gives
constexpr std::size_t largest = 1024; // larger objects come from the heap
constexpr std::size_t blockSize = 256 * 1024;

// The link lies in the freed slot's own first bytes, so the lists need no memory beside the slots;
// the smallest slot, 16 bytes, has room for it.
struct FreeSlot
{
    FreeSlot *next;
};

class Pool
{
public:
    void *allocate(std::size_t size)
    {
        // Rounds up to whole granules: 40 bytes gives kind 3, a slot of 48, and 1024 gives kind
        // 64, the last index of m_free.
        const std::size_t kind = (size + granule - 1) / granule;
        QMutexLocker lock(&m_mutex);
        if (FreeSlot *slot = m_free[kind]) {
            m_free[kind] = slot->next;
            return slot;
        }
        const std::size_t bytes = kind * granule;
        if (m_left < bytes) {
            // The rest of the block stays unused: a few hundred bytes at most.
            m_next = static_cast<char *>(std::malloc(blockSize));
            if (!m_next)
                throw std::bad_alloc();
            m_left = blockSize;
        }
        void *result = m_next;
        m_next += bytes;
        m_left -= bytes;
        return result;
    }

    void release(void *pointer, std::size_t size)
    {
        const std::size_t kind = (size + granule - 1) / granule;
        QMutexLocker lock(&m_mutex);
        auto *slot = static_cast<FreeSlot *>(pointer);
        slot->next = m_free[kind];
        m_free[kind] = slot;
    }

private:
    QMutex m_mutex;
    std::array<FreeSlot *, largest / granule + 1> m_free{};
    char *m_next = nullptr;
    std::size_t m_left = 0;
};

// Never destroyed: objects may be released after static destruction began.
Pool &pool()
{
    static Pool *const instance = new Pool;
    return *instance;
}
} // namespace

void *AssetPool::allocate(std::size_t size)
{
    if (!KELM_ASSET_POOL || size == 0 || size > largest)
        return ::operator new(size);
    return pool().allocate(size);
}

void AssetPool::release(void *pointer, std::size_t size)
{
    if (!pointer)
        return;
    // Must choose as allocate did, so the size passed has to be the one allocated with.
    if (!KELM_ASSET_POOL || size == 0 || size > largest) {
        ::operator delete(pointer);
        return;
    }
    pool().release(pointer, size);
}

} // namespace Kelm
