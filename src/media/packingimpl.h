#pragma once

#include "media/framesize.h"
#include "media/pixelpacking.h"
#include "util/rational.h"

#include <QVector>

namespace Media {

class Packing;

//! The plane layout of one pixel packing: planes, tight and padded bytes of
//! lines, planes and frames. One immutable object per packing, shared by
//! every picture of the process.
class PackingImpl
{
public:
    virtual ~PackingImpl() = default;
    virtual int planeCount() const = 0;
    virtual quint32 bytesForPlane(const FrameSize &size, int plane) const = 0;
    virtual quint32 bytesPerLine(int width, int plane) const = 0;
    virtual quint32 fullBytesForPlane(const FrameSize &size, int plane) const = 0;
    virtual quint32 fullBytesPerLine(const FrameSize &size, int plane) const = 0;
    virtual quint32 fullBytesForFrame(const FrameSize &size) const = 0;
    //! True when a pixel takes a fraction of a byte count, so pixels come in blocks.
    virtual bool hasBlocks() const = 0;
    virtual int pixelsPerBlock(int plane) const = 0;

    //! The layout of a packing; a packing without one is a fatal error, so
    //! packings from outside data are checked with hasLayout first.
    static Packing forPacking(PixelPacking packing);
    static bool hasLayout(int packing);
};

class PlanarPackingImpl : public PackingImpl
{
public:
    PlanarPackingImpl(PixelPacking packing, int bytesPerSample, int lumaH, int lumaV, int chromaH, int chromaV);
    int planeCount() const override { return m_horizontal.size(); }
    quint32 bytesForPlane(const FrameSize &size, int plane) const override;
    quint32 bytesPerLine(int width, int plane) const override;
    quint32 fullBytesForPlane(const FrameSize &size, int plane) const override { return bytesForPlane(size, plane); }
    quint32 fullBytesPerLine(const FrameSize &size, int plane) const override
    {
        return bytesPerLine(size.width(), plane);
    }
    quint32 fullBytesForFrame(const FrameSize &size) const override;
    bool hasBlocks() const override { return false; }
    int pixelsPerBlock(int) const override { return 1; }

private:
    PixelPacking m_packing;
    Rational m_bytesPerSample;
    QVector<int> m_horizontal;
    QVector<int> m_vertical;
};

class PackedPackingImpl : public PackingImpl
{
public:
    PackedPackingImpl(PixelPacking packing, Rational bytesPerPixel, int lineAlignment)
        : m_packing(packing), m_bytesPerPixel(bytesPerPixel), m_lineAlignment(lineAlignment)
    {
    }
    int planeCount() const override { return 1; }
    quint32 bytesForPlane(const FrameSize &size, int plane) const override;
    quint32 bytesPerLine(int width, int plane) const override;
    quint32 fullBytesForPlane(const FrameSize &size, int plane) const override;
    quint32 fullBytesPerLine(const FrameSize &size, int plane) const override;
    quint32 fullBytesForFrame(const FrameSize &size) const override { return fullBytesForPlane(size, 0); }
    bool hasBlocks() const override;
    int pixelsPerBlock(int plane) const override;

private:
    PixelPacking m_packing;
    Rational m_bytesPerPixel;
    qint32 m_lineAlignment;
};

//! The layout of the invalid packing: asking it anything is a programming error.
class NullPackingImpl : public PackingImpl
{
public:
    int planeCount() const override;
    quint32 bytesForPlane(const FrameSize &size, int plane) const override;
    quint32 bytesPerLine(int width, int plane) const override;
    quint32 fullBytesForPlane(const FrameSize &size, int plane) const override;
    quint32 fullBytesPerLine(const FrameSize &size, int plane) const override;
    quint32 fullBytesForFrame(const FrameSize &size) const override;
    bool hasBlocks() const override;
    int pixelsPerBlock(int plane) const override;
};

} // namespace Media
