#include "util/pagemapping.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace Mem {

namespace {

// Whole small pages: the tail past the last whole huge page stays in small
// pages, so a block just over a multiple of 2 MiB does not hold a huge page
// more than it uses.
std::size_t mappedLength(std::size_t size)
{
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

} // namespace

void *PageMapping::allocate(std::size_t size)
{
    if (size == 0 || size > SIZE_MAX / 2)
        return nullptr;
    const std::size_t length = mappedLength(size);
    // Over-map by one huge page and trim both ends so the block starts on a
    // huge-page boundary: only whole aligned huge pages can back it.
    const std::size_t spare = LargeSize;
    void *mapped = mmap(nullptr, length + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + LargeSize - 1) & ~std::uintptr_t(LargeSize - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + spare;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    void *block = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    // Advice only: without huge pages the block is still good.
    if (const std::size_t huge = length / LargeSize * LargeSize)
        madvise(block, huge, MADV_HUGEPAGE);
#endif
    return block;
}

void PageMapping::release(void *data, std::size_t size)
{
    if (data)
        munmap(data, mappedLength(size));
}

} // namespace Mem
