#pragma once

#include <QUuid>
#include <QtGlobal>

namespace Cache {

//! One block of one file: blocks are numbered from 0 in steps of the stack's
//! block size.
struct BlockId
{
    QUuid fileId;
    qint32 index = 0;

    bool operator<(const BlockId &other) const
    {
        if (fileId != other.fileId)
            return fileId < other.fileId;
        return index < other.index;
    }
    bool operator==(const BlockId &other) const { return fileId == other.fileId && index == other.index; }
    bool operator!=(const BlockId &other) const { return !(*this == other); }
};

//! A byte range of one file.
struct Range
{
    QUuid fileId;
    qint64 offset = 0;
    qint64 length = 0;

    qint64 end() const { return offset + length; }
    qint64 last() const { return offset + length - 1; }
    //! The range cut to a file of `size` bytes.
    Range bounded(qint64 size) const
    {
        Range r = *this;
        r.offset = qMin(size, offset);
        r.length = qMin(size - r.offset, length);
        return r;
    }
};

} // namespace Cache
