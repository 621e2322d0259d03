/*
 * Passes questions about the line, plane and frame sizes of one packing on to a shared
 * PackingImpl, so a handle is cheap to copy and holds no layout data of its own.
 */
#pragma once

#include "media/packingimpl.h"

namespace Media {

//! A handle on the process-wide layout of one pixel packing.
class Packing
{
public:
    Packing(PixelPacking packing, const PackingImpl *impl) : m_packing(packing), m_impl(impl) {}

    PixelPacking packing() const { return m_packing; }
    int planeCount() const { return m_impl->planeCount(); }
    quint32 bytesForPlane(const FrameSize &size, int plane) const { return m_impl->bytesForPlane(size, plane); }
    quint32 bytesPerLine(int width, int plane) const { return m_impl->bytesPerLine(width, plane); }
    quint32 bytesPerLine(const FrameSize &size, int plane) const { return m_impl->bytesPerLine(size.width(), plane); }
    quint32 fullBytesForPlane(const FrameSize &size, int plane) const
    {
        return m_impl->fullBytesForPlane(size, plane);
    }
    quint32 fullBytesPerLine(const FrameSize &size, int plane) const { return m_impl->fullBytesPerLine(size, plane); }
    quint32 fullBytesForFrame(const FrameSize &size) const { return m_impl->fullBytesForFrame(size); }
    bool hasBlocks() const { return m_impl->hasBlocks(); }
    int pixelsPerBlock(int plane) const { return m_impl->pixelsPerBlock(plane); }

private:
    PixelPacking m_packing;
    // Not owned, and used without a null test: PackingImpl::forPacking() points it at an entry of
    // a static table that is not changed once built.
    const PackingImpl *m_impl;
};

} // namespace Media
