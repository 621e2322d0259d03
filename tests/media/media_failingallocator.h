#pragma once

// An allocator with no memory to give, installed for the life of the object:
// what an owner of pixels or packets does when an allocation fails.

#include "util/memallocator.h"

namespace MediaTest {

class FailingAllocator : public Mem::Allocator
{
public:
    FailingAllocator() : Mem::Allocator(QStringLiteral("failing")), m_previous(Mem::Allocator::installed())
    {
        Mem::Allocator::install(this);
    }
    ~FailingAllocator() override { Mem::Allocator::install(m_previous); }

    Mem::Allocation allocate(quint32) override { return {}; }
    void release(const Mem::Allocation &) override {}

private:
    Mem::Allocator *m_previous;
};

} // namespace MediaTest
