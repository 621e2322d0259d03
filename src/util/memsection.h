#pragma once

#include "util/memblock.h"

#include <QByteArray>

namespace Mem {

//! A byte range inside a block.
struct Range
{
    quint32 offset = 0;
    quint32 length = 0;

    quint32 end() const { return offset + length; }
};

//! The read side of a section: a weak reference to a block and a range in it.
//! It never keeps the block alive; every access first checks the block is there.
class SectionBase
{
public:
    SectionBase() = default;
    //! Guarded copy: warns when the block is already gone.
    SectionBase(const WeakBlockPtr &block, const Range &range);

    //! Null (with a warning) once the block is gone. The pointer is valid only
    //! while some owner keeps the block alive.
    const uchar *constData() const;

    const WeakBlockPtr &blockRef() const { return m_block; }
    Range range() const { return m_range; }
    quint32 size() const { return m_range.length; }
    bool isNull() const { return m_block.expired(); }

protected:
    uchar *pointer(const char *warning) const;
    //! The range of the subsection [start, start + length) of this section,
    //! cut back to this section's end with a warning.
    Range clamped(quint32 start, quint32 length) const;

    WeakBlockPtr m_block;
    Range m_range;
};

//! A cheap view of bytes inside a shared block, with the writing operations.
class Section : public SectionBase
{
public:
    Section() = default;
    Section(const WeakBlockPtr &block, const Range &range);

    static BlockPtr allocate(quint32 size);
    static BlockPtr wrap(void *data, quint32 size);
    static Section whole(const BlockPtr &block);

    //! Null (with a warning) once the block is gone.
    uchar *data() const;

    Section mid(quint32 offset, quint32 length) const;
    Section clampedMid(const Range &range) const { return mid(range.offset, range.length); }
    Section left(quint32 n) const { return mid(0, n); }
    //! The last n bytes; n larger than the size gives the whole section.
    Section right(quint32 n) const { return mid(n < size() ? size() - n : 0, n); }
    Section from(quint32 n) const { return mid(n, n < size() ? size() - n : 0); }

    QByteArray toByteArray() const;
    //! Refers to the bytes without copying; valid only while the block lives.
    QByteArray toRawByteArray() const;
    void zero();
    //! Copies the other section's bytes into this one when the sizes match and
    //! both blocks are alive; returns whether it copied.
    bool setFrom(const SectionBase &other);
};

//! Writes sections one after another into a target section.
class SectionWriter
{
public:
    explicit SectionWriter(const Section &target);

    //! Appends the bytes of the section. A write that does not fit (or whose
    //! source or target is gone) copies nothing and leaves the position where it
    //! was, so written() never covers bytes that were not written.
    bool write(const SectionBase &section);
    Section written() const { return m_target.left(m_position); }
    quint32 position() const { return m_position; }

private:
    Section m_target;
    quint32 m_position = 0;
};

} // namespace Mem
