#pragma once

#include <cstddef>

namespace Mem {

//! Large zeroed blocks mapped straight from the system, in huge pages where
//! the system allows them. A freshly mapped picture faults in once per page
//! on first touch; at 4 KiB a page, a 1080p picture costs a thousand faults,
//! which on a virtual machine outweigh decoding the picture. Huge pages make
//! that two faults.
class PageMapping
{
public:
    //! Blocks from this size on are worth a mapping of their own.
    static constexpr std::size_t LargeSize = std::size_t(2) << 20;

    //! Zeroed memory of at least `size` bytes, aligned to LargeSize; null
    //! when the system refuses it.
    static void *allocate(std::size_t size);
    //! Gives back a block from allocate() with the same size.
    static void release(void *data, std::size_t size);
};

} // namespace Mem
