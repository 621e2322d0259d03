#pragma once

#include "util/memallocator.h"

#include <memory>

namespace Mem {

class Block;

//! Strong (owning) and weak references to a block; both are thread-safe.
using BlockPtr = std::shared_ptr<Block>;
using WeakBlockPtr = std::weak_ptr<Block>;

//! One contiguous piece of memory, either taken from the installed allocator
//! (owned) or wrapping memory the caller keeps owning.
class Block
{
public:
    static BlockPtr allocate(quint32 size);
    static BlockPtr wrap(void *data, quint32 size);

    virtual ~Block();

    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    bool isOwned() const { return m_owned; }
    uchar *data() const { return m_data; }
    quint32 size() const { return m_size; }
    const Allocation &allocation() const { return m_allocation; }

protected:
    Block(bool owned, uchar *data, quint32 size, const Allocation &allocation);

private:
    bool m_owned;
    uchar *m_data;
    quint32 m_size;
    Allocation m_allocation;
};

} // namespace Mem
