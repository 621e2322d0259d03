#include "util/memsection.h"

#include <QDebug>

#include <cstring>

namespace Mem {

SectionBase::SectionBase(const WeakBlockPtr &block, const Range &range)
    : m_block(block)
    , m_range(range)
{
    if (m_block.expired())
        qWarning() << "Mem::SectionBase: making ref to deleted memory";
}

const uchar *SectionBase::constData() const
{
    return pointer("Mem::SectionBase: attempt to read deleted memory");
}

uchar *SectionBase::pointer(const char *warning) const
{
    // The strong reference lasts only for the call: enough to see the block
    // either whole or gone, never half-destroyed.
    const BlockPtr block = m_block.lock();
    if (!block || !block->data()) {
        qWarning() << warning;
        return nullptr;
    }
    return block->data() + m_range.offset;
}

Range SectionBase::clamped(quint32 start, quint32 length) const
{
    const qint64 parentLength = m_range.length;
    qint64 s = start;
    if (s > parentLength) {
        qWarning() << "Mem::SectionBase subsection start adjusted to" << parentLength;
        s = parentLength;
    }
    qint64 e = qint64(start) + qint64(length);
    if (e > parentLength) {
        qWarning() << "Mem::SectionBase subsection end adjusted to" << parentLength;
        e = parentLength;
    }
    if (m_block.expired())
        qWarning() << "Mem::SectionBase subsection pointer to data is null";
    Range range;
    range.offset = m_range.offset + quint32(s);
    range.length = quint32(e - s);
    return range;
}

Section::Section(const WeakBlockPtr &block, const Range &range)
    : SectionBase(block, range)
{
}

BlockPtr Section::allocate(quint32 size)
{
    return Block::allocate(size);
}

BlockPtr Section::wrap(void *data, quint32 size)
{
    return Block::wrap(data, size);
}

Section Section::whole(const BlockPtr &block)
{
    Range range;
    range.length = block ? block->size() : 0;
    return Section(block, range);
}

uchar *Section::data() const
{
    return pointer("Mem::Section: attempt to write deleted memory");
}

Section Section::mid(quint32 offset, quint32 length) const
{
    return Section(m_block, clamped(offset, length));
}

QByteArray Section::toByteArray() const
{
    const uchar *bytes = constData();
    if (!bytes)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(bytes), int(size()));
}

QByteArray Section::toRawByteArray() const
{
    const uchar *bytes = constData();
    if (!bytes)
        return QByteArray();
    return QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size()));
}

void Section::zero()
{
    if (uchar *bytes = data())
        std::memset(bytes, 0, size());
}

bool Section::setFrom(const SectionBase &other)
{
    if (size() != other.size()) {
        qWarning() << "Mem::Section::setFrom - sizes don't match" << size() << other.size();
        return false;
    }
    // Hold both blocks for the length of the copy, so another thread cannot
    // free either in the middle of it.
    const BlockPtr source = other.blockRef().lock();
    const BlockPtr target = m_block.lock();
    const uchar *from = other.constData();
    uchar *to = data();
    if (!from || !to)
        return false;
    if (size())
        std::memmove(to, from, size());
    return true;
}

SectionWriter::SectionWriter(const Section &target)
    : m_target(target)
{
}

bool SectionWriter::write(const SectionBase &section)
{
    Section slot = m_target.mid(m_position, section.size());
    if (!slot.setFrom(section))
        return false;
    m_position += section.size();
    return true;
}

} // namespace Mem
