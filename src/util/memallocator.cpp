#include "util/memallocator.h"

#include "util/pagemapping.h"
#include "util/utilities.h"

#include <QDebug>

#include <atomic>
#include <cstdlib>

namespace Mem {

namespace {

std::atomic<Allocator *> s_installed{nullptr};

// Marks an allocation that has a page mapping of its own.
constexpr quint32 Mapped = 1;

// Vector code (libswscale's among it) may read or write a few dozen bytes past
// the last line of a tightly packed picture; the zeroed tail keeps that inside
// the allocation. It also keeps malloc(0) from giving null.
constexpr quint32 TailPadding = 64;

} // namespace

Allocator::Allocator(const QString &name)
    : m_name(name)
{
}

Allocator::~Allocator() = default;

Allocator *Allocator::installed()
{
    return s_installed.load(std::memory_order_acquire);
}

void Allocator::install(Allocator *allocator)
{
    s_installed.store(allocator, std::memory_order_release);
}

BasicAllocator::BasicAllocator()
    : Allocator(QStringLiteral("basic"))
{
}

Allocation BasicAllocator::allocate(quint32 size)
{
    ++m_count;
    m_bytesInUse += qint32(size);
    report();
    Allocation allocation;
    const std::size_t padded = std::size_t(size) + TailPadding;
    // Pictures are large: the heap would hand them out in small pages, each
    // faulted in on first touch.
    if (padded >= PageMapping::LargeSize) {
        allocation.data = PageMapping::allocate(padded);
        allocation.reserved = allocation.data ? Mapped : 0;
    }
    if (!allocation.data)
        allocation.data = std::calloc(1, padded);
    allocation.size = allocation.data ? size : 0;
    if (!allocation.data)
        qWarning() << "BasicAllocator::allocate - out of memory for" << size << "bytes";
    return allocation;
}

void BasicAllocator::release(const Allocation &allocation)
{
    m_bytesInUse -= qint32(allocation.size);
    --m_count;
    report();
    if (allocation.reserved == Mapped)
        PageMapping::release(allocation.data, std::size_t(allocation.size) + TailPadding);
    else
        std::free(allocation.data);
}

void BasicAllocator::report() const
{
    if (m_verbose)
        qDebug().noquote() << name() << m_count << Util::fileSizeText(quint64(qMax(m_bytesInUse, 0)), 0, 2);
}

} // namespace Mem
