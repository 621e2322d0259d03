#include "util/memblock.h"

namespace Mem {

Block::Block(bool owned, uchar *data, quint32 size, const Allocation &allocation)
    : m_owned(owned)
    , m_data(data)
    , m_size(size)
    , m_allocation(allocation)
{
}

Block::~Block()
{
    if (!m_owned)
        return;
    if (Allocator *allocator = Allocator::installed()) {
        allocator->release(m_allocation);
    } else {
        BasicAllocator basic;
        basic.release(m_allocation);
    }
}

BlockPtr Block::allocate(quint32 size)
{
    Allocation allocation;
    if (Allocator *allocator = Allocator::installed()) {
        allocation = allocator->allocate(size);
    } else {
        BasicAllocator basic;
        allocation = basic.allocate(size);
    }
    return BlockPtr(new Block(true, static_cast<uchar *>(allocation.data), allocation.size, allocation));
}

BlockPtr Block::wrap(void *data, quint32 size)
{
    return BlockPtr(new Block(false, static_cast<uchar *>(data), size, Allocation()));
}

} // namespace Mem
