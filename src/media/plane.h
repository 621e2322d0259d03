#pragma once

#include "util/memsection.h"

namespace Media {

//! One plane of pixel lines: a view of lines inside a block someone else keeps.
class Plane
{
public:
    Plane() = default;

    void init(const Mem::Section &data, int stride, int lineBytes);
    Plane withLineBytes(int lineBytes) const;

    bool isNull() const { return m_data.isNull(); }
    const Mem::Section &data() const { return m_data; }
    int stride() const { return m_stride; }
    int lineBytes() const { return m_lineBytes; }
    int lineCount() const { return m_stride > 0 ? int(m_data.size() / quint32(m_stride)) : 0; }
    //! The lineBytes bytes of line index, clamped to the plane.
    Mem::Section line(int index) const;
    //! True when lines [first, first + count) each hold bytes bytes from offset
    //! inside the plane's memory: the test a raw-pointer kernel needs.
    bool covers(int first, int count, int offset, int bytes) const;

    static void copy(const Plane &dest, const Plane &source);
    static void copyLines(const Plane &dest, int destFirst, const Plane &source, int sourceFirst, int count);
    //! A rectangle copy cut into bands of lines; returns when all bands are done.
    static void copyRectInBands(const Plane &dest, int destLine, int destOffset, const Plane &source, int sourceLine,
                                int sourceOffset, int lineCount, int byteCount);
    //! Lines 2i (even) or 2i + 1 of source into line i of a half-height dest.
    static void copyField(const Plane &dest, const Plane &source, bool even);

private:
    Mem::Section m_data;
    qint32 m_stride = 0;
    qint32 m_lineBytes = 0;
};

} // namespace Media
