#pragma once

#include <cstddef>

namespace Kelm {

//! The memory of the live asset objects, kept together: a lookup in the register
//! reads the reference count of the object it returns, and among a hundred
//! thousand objects spread through the heap (each between its own records and
//! strings) nearly every such read went to main memory. Objects of one size are
//! carved from shared blocks and a freed one is reused by the next of its size;
//! the blocks are kept for the program's life (a hundred thousand clips take a
//! few megabytes). Under AddressSanitizer each object has its own allocation, so
//! that a use after release is still reported.
class AssetPool
{
public:
    static void *allocate(std::size_t size);
    static void release(void *pointer, std::size_t size);
};

} // namespace Kelm
